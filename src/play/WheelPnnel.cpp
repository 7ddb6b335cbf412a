/*
 * Runs a four-reel slot cycle from spin request to settlement. While nowSpinWheel is false and
 * holdCycles is not set, update asks the server for a spin; wheelStart releases the reels, and
 * stepReel moves each one through its states until its stop cell is centred. The fourth stop
 * starts an event or calls wheelEnd, which shows the winning rows with their sounds. A win passes
 * through FinishEndScoreAni to settle, to be taken or gambled; a loss goes straight to loseResult,
 * which starts a bonus or schedules the next spin. wheelResult feeds all these steps, so it must
 * hold the answer before the reels reach full speed.
 */
#include "play/WheelPnnel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/HitAction.h"
#include "play/Reel.h"
#include "play/W_UPChoiceMssBox.h"
#include "play/WUPPopup.h"
#include "play/wheel/PlayWheelLinks.h"
#include "play/wheel/WheelAnimations.h"

using WS = Global::WHEEL_STATUS;

WheelPnnel* WheelPnnel::instance = nullptr;

namespace {

// The % operator keeps the sign of its left side, so a negative remainder is lifted by n: wrap(-1,
// 20) gives 19. An empty ring gives 0, which is not a valid index into it.
int wrap(int pos, int n) {
    if (n <= 0) return 0;
    pos %= n;
    return pos < 0 ? pos + n : pos;
}

// A row without pictures counts as missing. wrap returns 0 for an empty ring, so callers that
// index wdImg with it rely on this check.
const WheelData* wheelRow(const WheelResult& r, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= r.wheel.size()) return nullptr;
    const WheelData* w = Global::gWhData.find(r.wheel[static_cast<std::size_t>(i)]);
    return w && !w->wdImg.empty() ? w : nullptr;
}

// A reel without a stop in the answer uses ring position 0.
int stopOf(const WheelResult& r, int i) {
    return static_cast<std::size_t>(i) < r.reel.size() ? r.reel[static_cast<std::size_t>(i)] : 0;
}

// Four-of-a-kind effects by symbol item: hit effect (-1 = none) and achievement.
struct FourKind {
    int hit;
    const char* achiev;
};
// The index is the symbol item, so the order of the entries matters. Item 4, for example, starts
// hit effect 7 and adds "ACHIEV_DRUM_4", while items 0 to 3 add an achievement only.
constexpr FourKind kFourKind[] = {
    {-1, "ACHIEV_DEA_SQUIRT_4"}, {-1, "ACHIEV_BLUE_TANG_4"}, {-1, "ACHIEV_TURTLES_4"}, {-1, "ACHIEV_BELL_4"},
    {7, "ACHIEV_DRUM_4"},        {6, "ACHIEV_FLOWER_4"},     {5, "ACHIEV_SEVEN_4"},    {0, "ACHIEV_BAR1_4"},
    {1, "ACHIEV_BAR2_4"},        {2, "ACHIEV_BAR3_4"},       {4, "ACHIEV_DRAGON_4"},
};

// A stand-in reel cell when the remote "Reel" template is not loaded: one picture per reel
// picture id, so the wheel still spins and presents.
std::unique_ptr<engine::GameObject> makeFallbackCell() {
    auto cell = engine::GameObject::create("Reel");
    auto& reel = cell->addComponent<Reel>();
    // Picture k is pushed at index k of reelObject, which covers picture ids 0 to 14. All of them
    // start hidden.
    for (int k = 0; k < 15; ++k) {
        auto& pic = cell->createChild("Pic" + std::to_string(k));
        auto& s = pic.addComponent<engine::Sprite>();
        s.image = "ReelSprite" + std::to_string(k);
        s.size = {120, 120};
        WheelAnimations::ensureReelStates(pic.addComponent<engine::Animator>());
        pic.setActive(false);
        reel.reelObject.push_back(&pic);
    }
    return cell;
}

}  // namespace

WheelPnnel::WheelPnnel() : links_(std::make_unique<PlayWheelLinks>()) {}

// The copy gets its own links_ and starts without reels or spin state. The scene pointers still
// refer to the source's objects until remap runs.
WheelPnnel::WheelPnnel(const WheelPnnel& o)
    : Cloneable(o),
      lineObj(o.lineObj),
      weelParent(o.weelParent),
      lineAni(o.lineAni),
      scorelabel(o.scorelabel),
      autoToggle(o.autoToggle),
      links_(std::make_unique<PlayWheelLinks>()) {}

WheelPnnel::~WheelPnnel() = default;

std::int64_t WheelPnnel::spinCost(COIN_DROP_TYPE type) { return DropperManager::stake(type); }

WheelLinks& WheelPnnel::links() { return *links_; }
void WheelPnnel::setLinks(std::unique_ptr<WheelLinks> links) {
    // A null argument is ignored, because links() dereferences links_ without a check.
    if (links) links_ = std::move(links);
}

// Covers the same five members that the copy constructor takes over. A new scene pointer has to be
// added in both places, or a clone would lose it or drive the source's object.
void WheelPnnel::remap(const engine::CloneMap& map) {
    for (auto*& o : lineObj) o = map.map(o);
    for (auto*& o : weelParent) o = map.map(o);
    for (auto*& a : lineAni) a = map.map(a);
    scorelabel = map.map(scorelabel);
    autoToggle = map.map(autoToggle);
}

// The board is found as the parent of the score label, so moving the label elsewhere in the
// hierarchy changes what is shown, hidden and animated as the board.
engine::GameObject* WheelPnnel::scoreBoard() const { return scorelabel ? scorelabel->gameObject().parent() : nullptr; }

// Returns null for an unknown reel, a position outside the ring or an empty slot. Positions are
// not wrapped here; callers with a raw stop position wrap it first.
Reel* WheelPnnel::cell(int reel, int pos) const {
    if (reel < 0 || static_cast<std::size_t>(reel) >= wheelDb.size()) return nullptr;
    const auto& items = wheelDb[static_cast<std::size_t>(reel)].wheelItem;
    if (pos < 0 || static_cast<std::size_t>(pos) >= items.size() || !items[static_cast<std::size_t>(pos)]) return nullptr;
    return items[static_cast<std::size_t>(pos)]->getComponent<Reel>();
}

// ---------------------------------------------------------------- lifecycle

void WheelPnnel::awake() {
    instance = this;
    // The line and board states are set up before wheelEnd, clearScore or FinishEndScoreAni play
    // them by name.
    for (auto* a : lineAni)
        if (a) WheelAnimations::ensureLineStates(*a);
    if (auto* board = scoreBoard())
        if (auto* a = board->getComponent<engine::Animator>()) WheelAnimations::ensureBoardStates(*a);
}

void WheelPnnel::start() {
    instance = this;
    wheelResult.wheel.reserve(4);
    wheelResult.reel.reserve(4);
    for (auto& rec : scoreList) rec.slLine = -1;
    // The auto-play toggle sits in the play scene's bottom bar, outside the wheel's template.
    if (!autoToggle)
        if (engine::GameObject* t = engine().scenes().findDeep("WheelAutoToggle")) autoToggle = t->getComponent<engine::Toggle>();
    // Remembers the label's resting place before any flight moves it. wheelEnd and startGiftAni
    // put the label back here.
    if (scorelabel) scoreHome_ = scorelabel->gameObject().transform().localPosition();
    buildReels();
}

// A spin cut off by hiding the panel is not resumed: the next update sees an idle wheel and may
// request a new one.
void WheelPnnel::onEnable() { nowSpinWheel = false; }

void WheelPnnel::onDestroy() {
    // The sound manager holds a handler that captures this panel, so it is dropped here.
    if (SoundManager* sm = SoundManager::existing(); sm && soundChannel_ >= 0)
        sm->OnSoundFinish[static_cast<std::size_t>(soundChannel_)] = nullptr;
    // Cleared only when it still points to this panel, so destroying an old one does not unset its
    // successor.
    if (instance == this) instance = nullptr;
}

void WheelPnnel::buildReels() {
    // Destroys the cells of an earlier build first, so that calling this again does not leave two
    // sets on screen.
    for (auto& w : wheelDb)
        for (auto* c : w.wheelItem)
            if (c) c->destroy();
    wheelDb.clear();
    const std::size_t rows = std::min<std::size_t>(Global::gWhData.size(), weelParent.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const WheelData& row = Global::gWhData.entryAt(i).second;
        engine::GameObject* parent = weelParent[i];
        if (!parent) continue;
        Wheel w;
        const int n = static_cast<int>(row.wdImg.size());
        for (int j = 0; j < n; ++j) {
            engine::GameObject& c = Global::reelObjFaps ? engine::GameObject::instantiate(*Global::reelObjFaps, *parent)
                                                        : parent->addChild(makeFallbackCell());
            c.setActive(true);
            c.transform().setLocalScale(1);
            // Lays the ring out as if stopped at position 0. With n = 20, cells 0 to 17 go upwards
            // from the centre, cell 18 lies at -60 and cell 19 one cell height above it.
            const float y = j < n - 2 ? kCentreY + kCellHeight * j : -60 + kCellHeight * (j - (n - 2));
            c.transform().setLocalPosition(kReelSpacing * static_cast<float>(i) + 50, y, 0);
            if (auto* r = c.getComponent<Reel>()) {
                for (auto* pic : r->reelObject)
                    if (pic)
                        if (auto* a = pic->getComponent<engine::Animator>()) WheelAnimations::ensureReelStates(*a);
                r->showPicture(row.wdImg[static_cast<std::size_t>(j)]);
            }
            w.wheelItem.push_back(&c);
        }
        // The height of the whole ring, despite the name. stepReels adds it to a cell that leaves
        // at the bottom, which brings the cell back in at the top.
        totalWidth = static_cast<float>(n) * kCellHeight;
        wheelDb.push_back(std::move(w));
    }
}

// ---------------------------------------------------------------- frame step

void WheelPnnel::update() {
    const engine::Time& t = engine().time();
    if (!nowSpinWheel) {
        // Runs on every idle frame, so requestSpin has to do its own limiting.
        if (!holdCycles) requestSpin();
    } else {
        stepReels(t.deltaTime(), t.smoothDeltaTime());
    }
}

void WheelPnnel::requestSpin() {
    // Checked before anything is sent. Without enough credit auto-play ends and its toggle goes
    // off, so neither stays on while no spin can follow.
    if (UserMenuData::spinCount < spinCost(UserMenuData::coinDropType)) {
        autoPlay = false;
        if (autoToggle && autoToggle->isOn()) autoToggle->setIsOn(false, false);
        return;
    }
    // Without reels an answer could never be shown: keep the credit for a working panel.
    if (wheelDb.size() < 4) return;
    // One request at a time: the flag blocks further ones until it is cleared, by checkWheelTime
    // at the latest after kSpinAnswerWait. Without that timer a lost answer would block spinning
    // for good.
    if (SocketGameClient::sendWaitTime) return;
    GameSend::sendWheelSpin();
    SocketGameClient::sendWaitTime = true;
    cancelInvoke("checkWheelTime");
    invoke("checkWheelTime", kSpinAnswerWait, [this] { checkWheelTime(); });
}

void WheelPnnel::checkWheelTime() { SocketGameClient::sendWaitTime = false; }

// Puts a reel at the start of its motion: 0.2 s of WHEEL_BACK, a short move upwards before it runs
// down. The cells stay where they are, so the spin starts from the last stop.
void WheelPnnel::resetReel(Wheel& w) {
    w.wheelSpinType = WS::WHEEL_BACK;
    w.decStop = false;
    w.spinFinish = false;
    w.moveTimer = 0.2f;
    w.wSpeedAcc = 0;
    w.wSpeed = 0;
}

void WheelPnnel::wheelStart() {
    for (auto& w : wheelDb) resetReel(w);
    sFinishCnt = 0;
    nowSpinWheel = true;
}

void WheelPnnel::wheelStartOne() { wheelStartOne(links().evtspinIdx()); }

// Spins a single reel again after all four have stopped. The count drops from 4 to 3, so this
// reel's next stop brings it back to 4 and snapAndReport decides anew between an event and
// wheelEnd.
void WheelPnnel::wheelStartOne(int reel) {
    if (reel < 0 || static_cast<std::size_t>(reel) >= wheelDb.size()) {
        Log::warn("wheel: re-spin of unknown reel ", reel);
        return;
    }
    resetReel(wheelDb[static_cast<std::size_t>(reel)]);
    sFinishCnt -= 1;
}

void WheelPnnel::stepReels(float dt, float smoothDt) {
    for (int i = 0; i < static_cast<int>(wheelDb.size()); ++i) {
        Wheel& w = wheelDb[static_cast<std::size_t>(i)];
        // The state step comes first because it sets the wSpeed applied to the cells below. A reel
        // that becomes WHEEL_COMPLETE here is no longer moved and is snapped in the same pass.
        stepReel(i, dt);
        if (w.wheelSpinType != WS::WHEEL_STOP && w.wheelSpinType != WS::WHEEL_COMPLETE) {
            for (auto* c : w.wheelItem) {
                engine::Vec3 p = c->transform().localPosition();
                p.y += w.wSpeed;
                // Adding the full ring height keeps the spacing between cells. A cell at -95
                // returns at totalWidth - 95, so the overshoot is not lost.
                if (p.y <= -90) p.y += totalWidth;
                c->transform().setLocalPosition(p);
            }
        }
        // The timer uses the smoothed frame time while movement uses the real one. It stops at 0,
        // which the states test for with <= 0.
        w.moveTimer = std::max(0.f, w.moveTimer - smoothDt);
        if (w.wheelSpinType == WS::WHEEL_COMPLETE) {
            snapAndReport(i);
            if (!nowSpinWheel || wheelDb.empty()) return;  // the report may have ended the cycle
        }
    }
}

void WheelPnnel::stepReel(int i, float dt) {
    Wheel& w = wheelDb[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(w.wheelItem.size());
    if (n == 0) return;
    // Braking follows the real position of the stop cell, read before this frame's movement, so
    // wheelResult.reel has to be final before WHEEL_DECREASE.
    engine::GameObject* stopCell = w.wheelItem[static_cast<std::size_t>(wrap(stopOf(wheelResult, i), n))];
    const engine::Vec3 sp = stopCell->transform().localPosition();
    switch (w.wheelSpinType) {
        case WS::WHEEL_BACK:
            // Upwards at 40 units per second, about 8 units over the 0.2 s set by resetReel.
            w.wSpeed = 40 * dt;
            if (w.moveTimer <= 0) {
                w.wheelSpinType = WS::WHEEL_INCREASE;
                w.wSpeedAcc = -40;
            }
            break;
        case WS::WHEEL_INCREASE:
            w.wSpeed = w.wSpeedAcc * dt;
            // Grows per frame, not per second: from -40 it passes -500 at the 14th step (40 *
            // 1.2^14 is about 514). The length of this phase therefore depends on the frame rate.
            w.wSpeedAcc *= 1.2f;
            if (w.wSpeedAcc < -500) {
                w.wheelSpinType = WS::WHEEL_ING;
                // Each reel runs 0.25 s longer than the one before, so they stop from left to
                // right: reel 0 gets 0.75 s and reel 3 gets 1.5 s.
                w.moveTimer = 0.75f + 0.25f * static_cast<float>(i);
                // Paints the result's pictures while the reel is at full speed. This must happen
                // before braking, or the stop window would still show the pictures of the last
                // spin.
                changeWheelImg();
            }
            break;
        case WS::WHEEL_ING:
            w.wSpeed = -1500 * dt;
            if (w.moveTimer <= 0) {
                w.wheelSpinType = WS::WHEEL_DECREASE;
                w.moveTimer = 0;
                w.decStop = false;
            }
            break;
        case WS::WHEEL_DECREASE:
            // The reel runs on with its last wSpeed until the stop cell is at 500 or higher, which
            // leaves the same braking distance each time. A ring too short to carry a cell to that
            // height would never brake.
            if (!w.decStop) {
                if (sp.y >= 500) w.decStop = true;
            } else {
                // Speed falls with the distance left: 800 units per second at y = 500, 300 at y =
                // 300, and 0 at y = 180. The cast ends the phase once d is below 1, at about y =
                // 180.4, as the cell would otherwise only creep closer.
                const float d = 2.5f * sp.y - 450;
                w.wSpeed = -d * dt;
                if (static_cast<int>(d) <= 0) {
                    w.wheelSpinType = WS::WHEEL_OVER;
                    w.targetPos = {sp.x, kCentreY, sp.z};
                }
            }
            break;
        case WS::WHEEL_OVER:
            // Rises slowly at 20 units per second until the cell has passed kCentreY;
            // snapAndReport then removes the small overshoot.
            w.wSpeed = 20 * dt;
            if (sp.y - kCentreY > 0) w.wheelSpinType = WS::WHEEL_COMPLETE;
            break;
        case WS::WHEEL_COMPLETE:
        case WS::WHEEL_STOP:
            break;
    }
}

// Sets the exact resting positions, marks the reel stopped and, on the fourth stop, hands over to
// the event or the result.
void WheelPnnel::snapAndReport(int i) {
    Wheel& w = wheelDb[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(w.wheelItem.size());
    const int r = wrap(stopOf(wheelResult, i), n);
    auto place = [&](int pos, float y) {
        engine::GameObject* c = w.wheelItem[static_cast<std::size_t>(wrap(pos, n))];
        engine::Vec3 p = c->transform().localPosition();
        c->transform().setLocalPosition(p.x, y, p.z);
    };
    // The two cells below the centre are r - 1 and r - 2. With the loop below, which covers r to r
    // + n - 3, each cell of the ring is placed once.
    place(r - 1, 70);
    place(r - 2, -60);
    // Every other cell goes above the centre in ring order, so no cell keeps a position
    // drifted by an earlier spin.
    for (int j = 0; j <= n - 3; ++j) place(r + j, kCentreY + kCellHeight * static_cast<float>(j));
    if (SoundManager* sm = SoundManager::existing()) sm->Play(5, "WheelStop", false);
    w.spinFinish = true;
    w.wheelSpinType = WS::WHEEL_STOP;
    sFinishCnt += 1;
    if (sFinishCnt == 4) {
        if (wheelResult.evtChgInfo == -1) {
            // May run on into loseResult or a bonus, so stepReels checks its state again after
            // this call returns.
            wheelEnd();
        } else if (!links().startEvent()) {
            // No event objects in this scene: show the result without the event.
            wheelResult.evtChgInfo = -1;
            changeWheelImg();
            wheelEnd();
        }
    }
}

// ---------------------------------------------------------------- imagery

void WheelPnnel::showWindow(bool origin) {
    const int info = wheelResult.evtChgInfo;
    const EventChangeFileInfo* evt =
        info >= 0 && static_cast<std::size_t>(info) < Global::evtChgFileInfoOpt.size()
            ? &Global::evtChgFileInfoOpt[static_cast<std::size_t>(info)]
            : nullptr;
    for (int i = 0; i < static_cast<int>(wheelDb.size()); ++i) {
        int over[3] = {-1, -1, -1};
        if (evt) {
            const auto& items = origin ? evt->nOriginItem : evt->nChangeItem;
            for (std::size_t j = 0; j < evt->nChangeIndex.size(); ++j) {
                // The index counts cells in rows of four from the bottom: 6 is reel 2 (6 % 4) in
                // row 1 (6 / 4), the centre. The reel is also stored through links(), where
                // wheelStartOne() reads it to know which one to spin again.
                const int a = evt->nChangeIndex[j];
                if (a < 0 || a > 11 || a % 4 != i) continue;
                links().setEvtspinIdx(i);
                if (j < items.size()) over[a / 4] = items[j];
            }
        }
        const WheelData* row = wheelRow(wheelResult, i);
        if (!row) continue;
        const int n = static_cast<int>(wheelDb[static_cast<std::size_t>(i)].wheelItem.size());
        const int pn = static_cast<int>(row->wdImg.size());
        const int r = stopOf(wheelResult, i);
        for (int k = 0; k < 3; ++k) {
            // Row 0 is the cell before the stop, row 1 the stop and row 2 the cell after it. The
            // position is wrapped separately for the cells and for the picture row, as their sizes
            // may differ.
            const int pos = r + k - 1;
            Reel* c = cell(i, wrap(pos, n));
            if (!c) continue;
            c->showPicture(over[k] >= 0 ? over[k] : row->wdImg[static_cast<std::size_t>(wrap(pos, pn))]);
        }
    }
}

void WheelPnnel::changeWheelImg() { showWindow(false); }

void WheelPnnel::changeWheelOriginImg() {
    // Entry 0's change pictures stay: only later entries are restored.
    if (wheelResult.evtChgInfo >= 1) showWindow(true);
}

// Cells are -1 throughout when the result cannot be resolved to pictures.
ScoreLines::Grid WheelPnnel::pictureGrid() const {
    ScoreLines::Grid g;
    g.fill(-1);
    if (auto p = ScoreLines::pictureGrid(Global::gWhData, wheelResult.wheel, wheelResult.reel)) g = *p;
    return g;
}

namespace {
ScoreLines::RingSizes ringsOf(const WheelResult& r) {
    ScoreLines::RingSizes rings{};
    for (int i = 0; i < 4; ++i) {
        const WheelData* w = wheelRow(r, i);
        // A reel without a valid row gets the standard ring size, so the matching code does not
        // receive a ring of 0.
        rings[static_cast<std::size_t>(i)] = w ? static_cast<int>(w->wdImg.size()) : Global::IMAGE_PER_WHEEL;
    }
    return rings;
}
}  // namespace

ScoreLines::Grid WheelPnnel::MakeLineAnimationIndex(const ScoreLines::Grid& pReelArray, int pos, int listIdx) {
    ScoreLines::RowMatch m = ScoreLines::makeLineAnimationIndex(pReelArray, pos, wheelResult.reel, ringsOf(wheelResult),
                                                                Global::gscBoardhData, Global::gscListData);
    // Storing the record is a needed side effect: wheelEnd reads the sound, item and run length of
    // each row from scoreList.
    if (listIdx >= 0 && listIdx < 3) scoreList[static_cast<std::size_t>(listIdx)] = m.record;
    return m.anim;
}

// Returns, for each of the 12 window cells, the ring position to animate, or -1. It also fills
// scoreList through MakeLineAnimationIndex, so it must run before that list is read.
ScoreLines::Grid WheelPnnel::getAnimationIndex() {
    ScoreLines::Grid anim;
    anim.fill(-1);
    const auto& sl = wheelResult.scoreLine;
    if (sl[0] == 0 && sl[1] == 0 && sl[2] == 0) return anim;
    auto pictures = ScoreLines::pictureGrid(Global::gWhData, wheelResult.wheel, wheelResult.reel);
    if (!pictures || wheelResult.reel.size() < 4) return anim;
    // scoreLine[2] is the lower row, [1] the centre, [0] the upper.
    for (int row = 0; row < 3; ++row) {
        if (sl[static_cast<std::size_t>(2 - row)] != 1) continue;
        const ScoreLines::Grid m = MakeLineAnimationIndex(*pictures, row * 4, row);
        // Each row copies from its own first cell onwards, so it cannot overwrite a row handled
        // earlier; whatever it writes past its own four cells is replaced when the next row wins
        // too.
        for (int c = row * 4; c < 12; ++c) anim[static_cast<std::size_t>(c)] = m[static_cast<std::size_t>(c)];
    }
    return anim;
}

bool WheelPnnel::check(const ScoreBoard& sBoard, const ScoreLines::Grid& pReel, int pos) {
    // The grid has 12 cells, and 8 is the first cell of its last row.
    return pos >= 0 && pos <= 8 && ScoreLines::check(sBoard, pReel, pos);
}

bool WheelPnnel::checkReverse(const ScoreBoard& sBoard, const ScoreLines::Grid& pReel, int pos) {
    return pos >= 0 && pos <= 8 && ScoreLines::checkReverse(sBoard, pReel, pos);
}

// ---------------------------------------------------------------- presentation

void WheelPnnel::startHit(int h) {
    if (!HitAction::instance || h < 0 || static_cast<std::size_t>(h) >= HitAction::instance->hitAnimator.size()) return;
    engine::Animator* a = HitAction::instance->hitAnimator[static_cast<std::size_t>(h)];
    if (!a) return;
    a->gameObject().setActive(true);
    WheelAnimations::ensureHitStates(*a);
    a->rebind();
    a->play("HitAction");
}

void WheelPnnel::fourOfAKind(int item) {
    if (item < 0 || item >= static_cast<int>(std::size(kFourKind))) return;
    const FourKind& k = kFourKind[item];
    if (k.hit >= 0) startHit(k.hit);
    links().addAchievement(k.achiev, 100);
}

// Presents the result: shows the winning lines, animates their cells, plays the row sounds and
// sets up what ends the presentation. A win waits for FinishEndScoreAni, while a result without an
// amount goes to loseResult at once.
void WheelPnnel::wheelEnd() {
    for (int k = 0; k < 3; ++k) {
        engine::GameObject* line = lineObj[static_cast<std::size_t>(k)];
        if (!line) continue;
        if (wheelResult.scoreLine[static_cast<std::size_t>(k)] == 1) {
            line->setActive(true);
            if (auto* a = lineAni[static_cast<std::size_t>(k)]) a->play("ScoreLine", 0.f);
        } else {
            line->setActive(false);
        }
    }

    richItem = -1;
    wheelAni.clear();
    const ScoreLines::Grid anim = getAnimationIndex();
    SoundManager* sm = SoundManager::existing();
    float longest = -1;
    int channel = -1;
    bool rowStarted[3] = {false, false, false};
    bool runHandled = false;
    for (int c = 0; c < 12; ++c) {
        const int p = anim[static_cast<std::size_t>(c)];
        if (p < 0) continue;
        const int row = c / 4;
        const ScoreList& rec = scoreList[static_cast<std::size_t>(row)];
        Reel* r = cell(c % 4, p);
        engine::Animator* a = r ? r->shownAnimator() : nullptr;
        if (!rowStarted[row]) {
            rowStarted[row] = true;
            // slLine serves as the sound channel as well as the kind of win. The longest row sound
            // is tracked because its end closes the presentation; with 1.2 s on channel 2 and 2.0
            // s on channel 3, channel 3 is waited for.
            if (rec.slLine > 0 && rec.slLine < SoundManager::kChannels && sm) {
                sm->Play(rec.slLine, rec.soundName, false);
                const float len = sm->getSoundLenth(rec.slLine);
                if (len > longest) {
                    longest = len;
                    channel = rec.slLine;
                }
            }
        }
        // The first marked cell, from the lower row upwards, decides the item passed to the bonus
        // in loseResult.
        if (richItem == -1) richItem = rec.slItem;
        const char* state = nullptr;
        switch (rec.slLine) {
            case 1: state = "Ani1"; break;
            case 2: state = "Ani2"; break;
            case 3:
                // runHandled lets only the first run of three or four start a hit effect or add an
                // achievement; otherwise each cell of the run would do it again.
                if (!runHandled && rec.slItem == 10) startHit(3);
                runHandled = true;
                state = "Ani3";
                break;
            case 4:
                if (!runHandled) fourOfAKind(rec.slItem);
                runHandled = true;
                state = "Ani4";
                break;
            default: break;
        }
        if (a) {
            if (state) {
                a->rebind();
                a->play(state);
            }
            wheelAni.push_back(a);
        }
    }

    // Set before the end is arranged, as FinishEndScoreAni returns early without it. It also lets
    // a presentation be closed only once.
    presenting_ = true;
    cancelInvoke("FinishEndScoreAni");
    soundChannel_ = -1;
    if (channel >= 0 && longest > 0) {
        soundChannel_ = channel;
        // The lifetime is tested before the panel is touched, since the sound manager can hold the
        // handler longer than the panel exists.
        sm->OnSoundFinish[static_cast<std::size_t>(channel)] = [this, life = gameObject().lifetime()](int ch) {
            if (!life.expired()) FinishEndScoreAni(ch);
        };
    } else if (wheelResult.resultScore >= 1) {
        // A win without a row sound: end its presentation after a short pause instead.
        invoke("FinishEndScoreAni", kSilentWinPause, [this] { FinishEndScoreAni(-1); });
    }

    if (wheelResult.resultScore < 1) {
        // With a sound still running, presenting_ stays set so that its end returns the lines and
        // cells to rest. Without one nothing would call back, so the flag is cleared now.
        if (channel < 0 || longest <= 0) presenting_ = false;
        loseResult();
        return;
    }
    if (engine::GameObject* board = scoreBoard()) {
        board->setActive(true);
        if (auto* a = board->getComponent<engine::Animator>()) {
            a->rebind();
            a->play("Score");
        }
    }
    if (scorelabel) {
        engine::GameObject& label = scorelabel->gameObject();
        // An earlier flight may have left the label moved and shrunk, so its tweens are stopped
        // before position and scale are restored.
        engine().tweens().killAll(label);
        label.transform().setLocalPosition(scoreHome_);
        label.transform().setLocalScale(1);
        scorelabel->text = std::to_string(wheelResult.resultScore);
    }
}

// Ends a presentation, called with the channel whose sound finished or with -1 from the timer of a
// silent win. It returns lines, cells and board to rest, then settles if there is an amount.
void WheelPnnel::FinishEndScoreAni(int channel) {
    if (SoundManager* sm = SoundManager::existing(); sm && channel >= 0 && channel < SoundManager::kChannels)
        sm->OnSoundFinish[static_cast<std::size_t>(channel)] = nullptr;
    if (channel == soundChannel_) soundChannel_ = -1;
    cancelInvoke("FinishEndScoreAni");
    if (!presenting_) return;
    presenting_ = false;
    for (auto* a : lineAni)
        if (a) {
            a->rebind();
            a->play("ScoreLineHide");
        }
    for (auto* a : wheelAni)
        if (a) {
            a->rebind();
            a->play("Ani0");
        }
    if (engine::GameObject* board = scoreBoard())
        if (auto* a = board->getComponent<engine::Animator>()) {
            a->rebind();
            a->play("None");
        }
    // A presentation whose cycle already ended (no amount) has nothing to settle.
    if (wheelResult.resultScore >= 1) settle();
}

// Decides what happens to a win. Auto-play takes it without asking; otherwise the choice box leads
// to startW_UP or take.
void WheelPnnel::settle() {
    if (autoPlay) {
        GameSend::sendWUPTake();
        return;
    }
    PopupManager* popups = PopupManager::instance();
    engine::GameObject* box = popups ? popups->showPopup("W_UPChoiceMssBox") : nullptr;
    W_UPChoiceMssBox* choice = box ? box->getComponent<W_UPChoiceMssBox>() : nullptr;
    if (!choice) {
        // Without the choice box the win cannot be gambled: take it.
        Log::warn("wheel: no \"W_UPChoiceMssBox\", taking the win");
        GameSend::sendWUPTake();
        return;
    }
    choice->initWUPBox();
    choice->setWin(wheelResult.resultScore);
    // Old handlers are removed first, or one press could also run those added for an earlier win.
    choice->onOk.clear();
    choice->onCancel.clear();
    auto life = gameObject().lifetime();
    choice->onOk.add([this, life] {
        if (!life.expired()) startW_UP();
    });
    choice->onCancel.add([this, life] {
        if (!life.expired()) take();
    });
    box->setActive(true);
}

void WheelPnnel::lineScoreAni(int idx) {
    if (idx < 0 || idx > 2 || !lineAni[static_cast<std::size_t>(idx)]) return;
    lineAni[static_cast<std::size_t>(idx)]->rebind();
    lineAni[static_cast<std::size_t>(idx)]->play("ScoreLineAll");
}

void WheelPnnel::clearScore() {
    // Stops the pending end of a silent win. With presenting_ false, a row sound that finishes now
    // only clears its handler and does not settle.
    cancelInvoke("FinishEndScoreAni");
    presenting_ = false;
    for (auto* a : lineAni)
        if (a) {
            a->rebind();
            a->play("ScoreLineHide");
        }
    // Cells of a presentation cut short go back to rest, or they would keep playing the win.
    for (auto* a : wheelAni)
        if (a) {
            a->rebind();
            a->play("Ani0");
        }
    wheelAni.clear();
    if (HitAction::instance)
        for (auto* a : HitAction::instance->hitAnimator)
            if (a) a->gameObject().setActive(false);
    if (engine::GameObject* board = scoreBoard()) board->setActive(false);
    if (scorelabel) scorelabel->text.clear();
    wheelResult.resultScore = 0;
}

// ---------------------------------------------------------------- settlement and end

void WheelPnnel::startW_UP() {
    PopupManager* popups = PopupManager::instance();
    engine::GameObject* popup = popups ? popups->showPopup("WUPPopup") : nullptr;
    if (WUPPopup* wup = popup ? popup->getComponent<WUPPopup>() : nullptr) {
        wup->setWUP(wheelResult.resultScore);
    } else {
        Log::warn("wheel: no \"WUPPopup\", taking the win");
        take();
    }
}

// Only sends the request. The next spin is scheduled later by loseResult, at the end of
// startGiftAni.
void WheelPnnel::take() { GameSend::sendWUPTake(); }

// Flies the won amount to the gift text and then books the new total. gift is the total after the
// win, not the amount won.
void WheelPnnel::startGiftAni(std::int64_t gift) {
    // A prize answer that lands during the flight carries a newer total (the take included):
    // the flight then leaves that total standing instead of writing its older one over it.
    const std::int64_t before = UserMenuData::GCoin;
    auto arrive = [this, gift, before] {
        // Example: the total is 1000 at take-off and gift is 1500. If it is still 1000 on arrival
        // it becomes 1500; if another answer made it 1700 meanwhile, 1700 stays and is shown.
        if (UserMenuData::GCoin == before) UserMenuData::GCoin = gift;
        links().setGiftText(Global::formatN0(UserMenuData::GCoin));
        links().addLeaderBoard(UserMenuData::GCoin, false);
        if (scorelabel) {
            scorelabel->gameObject().transform().setLocalPosition(scoreHome_);
            scorelabel->gameObject().transform().setLocalScale(1);
        }
        if (engine::GameObject* board = scoreBoard()) board->setActive(false);
        loseResult();
    };
    // Without a label there is nothing to fly, but the total still has to be booked and the cycle
    // continued.
    if (!scorelabel) {
        arrive();
        return;
    }
    engine::GameObject& label = scorelabel->gameObject();
    auto& tw = engine().tweens();
    tw.killAll(label);
    label.transform().setLocalPosition(scoreHome_);  // a flight cut short starts from home too
    const engine::Vec3 home = label.transform().position();
    engine::GameObject* target = links().giftTextObject();
    // Without a target the label shrinks in place, and arrival still follows when the move ends.
    const engine::Vec3 to = target ? target->transform().position() : home;
    tw.scale(label, 0.1f, 0.7f);
    tw.move(label, to, 0.7f).onComplete([arrive, life = gameObject().lifetime()] {
        if (!life.expired()) arrive();
    });
}

// Closes the result and picks what follows. The amount is zeroed first, so a late
// FinishEndScoreAni has nothing to settle; the bonus gets its amount from resultScoreBak instead.
void WheelPnnel::loseResult() {
    if (engine::GameObject* board = scoreBoard()) board->setActive(false);
    if (scorelabel) scorelabel->text.clear();
    wheelResult.resultScore = 0;
    const auto flag = static_cast<Global::RICH_FLAG>(wheelResult.richFlag);
    bool started = false;
    if (flag == Global::RICH_FLAG::RF_OK)
        started = links().startRichAni(wheelResult.resultScoreBak, richItem, wheelResult.cardType, wheelResult.cardNum,
                                       true, autoPlay);
    else if (flag == Global::RICH_FLAG::RF_FAULT)
        started = links().startRichAni(0, richItem, -1, 0, false, autoPlay);
    // No bonus (or an unknown flag, or no bonus form in the scene): the next spin follows,
    // so the machine never stalls on a flag it cannot show.
    if (!started) {
        // Cancelling first keeps a single restart pending. When a bonus did start, no restart is
        // scheduled here.
        cancelInvoke("restartWheelSpin");
        invoke("restartWheelSpin", kRestartDelay, [this] { restartWheelSpin(); });
    }
}

// Releases the wheel: the next update sees it idle and requests a spin.
void WheelPnnel::restartWheelSpin() { nowSpinWheel = false; }

void WheelPnnel::startAutoPlay() {
    links().openSideMenu();
    // The side menu opens even when credit is too low; only auto-play itself is refused and its
    // toggle set back.
    if (UserMenuData::spinCount < spinCost(UserMenuData::coinDropType)) {
        if (autoToggle) autoToggle->setIsOn(false, false);
        autoPlay = false;
        return;
    }
    autoPlay = true;
}

// The spin under way is not stopped. If it wins, settle finds autoPlay false and offers the choice
// box.
void WheelPnnel::stopAutoPlay() {
    if (SoundManager* sm = SoundManager::existing()) sm->Play(0, "btn", false);
    autoPlay = false;
}
