#pragma once
// The slot wheel panel of the play scene: four reels of picture cells, the spin cycle
// (request, spin, stop, presentation of the winning rows, settlement, gift flight, end of
// the cycle) and what the cells show. The game server decides every outcome; the panel
// animates the WheelResult it delivered. Everything runs on the main thread: the frame
// step, the panel's named timers, tween callbacks and the game-link handlers.
//
// Cycle: idle (nowSpinWheel false) -> spin requested (SocketGameClient::sendWaitTime) ->
// wheelStart -> reels stop one by one -> wheelEnd (or the reel event first) ->
// FinishEndScoreAni -> automatic take (auto play) or the choice box -> take answer ->
// startGiftAni -> loseResult -> 0.5 s -> restartWheelSpin (or the rich bonus) -> idle.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/ScoreLines.h"
#include "core/TableRecords.h"
#include "core/WheelResult.h"
#include "engine/scene/Component.h"
#include "play/Wheel.h"

namespace engine {
class Animator;
class GameObject;
class Label;
class Toggle;
}  // namespace engine

class WheelLinks;
class Reel;

class WheelPnnel : public engine::Cloneable<WheelPnnel> {
public:
    static WheelPnnel* instance;

    static constexpr float kCellHeight = 130;
    static constexpr float kReelSpacing = 170;
    static constexpr float kCentreY = 200;
    static constexpr float kSpinAnswerWait = 10;   // s before an unanswered spin request may be re-sent
    static constexpr float kRestartDelay = 0.5f;   // s between the end of a cycle and the next request
    static constexpr float kSilentWinPause = 1.0f; // s a win without a row sound stays presented

    // Scene fields (set by the template).
    std::array<engine::GameObject*, 3> lineObj{};   // 0 upper, 1 centre, 2 lower row
    std::array<engine::GameObject*, 4> weelParent{};
    std::array<engine::Animator*, 3> lineAni{};
    engine::Label* scorelabel = nullptr;            // parent = score board with "Score"/"None"
    engine::Toggle* autoToggle = nullptr;

    std::vector<Wheel> wheelDb;
    float totalWidth = 0;
    int sFinishCnt = 0;
    int richItem = -1;
    bool autoPlay = false;
    bool nowSpinWheel = false;
    // While set, no new cycle is requested (the one under way finishes).
    bool holdCycles = false;
    WheelResult wheelResult;
    // Presentation data kept beside the result: the score-list record found per row
    // (0 lower, 1 centre, 2 upper; slLine -1 = none) and the cell animators started.
    std::array<ScoreList, 3> scoreList{};
    std::vector<engine::Animator*> wheelAni;

    // Medals a spin costs on the machine of `type` (100 for an unknown type).
    static std::int64_t spinCost(COIN_DROP_TYPE type);

    // ---- the cycle ----
    void wheelStart();
    void wheelStartOne();          // re-spins reel links().evtspinIdx() after the thunder event
    void wheelStartOne(int reel);  // re-spins `reel` (same stop); sFinishCnt goes back by one
    void checkWheelTime();
    void startAutoPlay();
    void stopAutoPlay();
    void startW_UP();
    void take();
    void startGiftAni(std::int64_t gift);
    void loseResult();
    void restartWheelSpin();

    // ---- line scoring and imagery ----
    void changeWheelImg();
    void changeWheelOriginImg();
    ScoreLines::Grid pictureGrid() const;  // picture ids of the 12 window cells (-1 when unknown)
    ScoreLines::Grid getAnimationIndex();
    ScoreLines::Grid MakeLineAnimationIndex(const ScoreLines::Grid& pReelArray, int pos, int listIdx);
    static bool check(const ScoreBoard& sBoard, const ScoreLines::Grid& pReel, int pos);
    static bool checkReverse(const ScoreBoard& sBoard, const ScoreLines::Grid& pReel, int pos);
    void wheelEnd();
    void FinishEndScoreAni(int channel);
    void lineScoreAni(int idx);
    void clearScore();
    // A presentation runs (between wheelEnd and FinishEndScoreAni).
    bool presenting() const { return presenting_; }

    // Cell of reel `reel` at ring position `pos`, or nullptr.
    Reel* cell(int reel, int pos) const;
    // The score board (parent of scorelabel), or nullptr.
    engine::GameObject* scoreBoard() const;

    // The rest of the play scene; PlayWheelLinks unless replaced (tests).
    WheelLinks& links();
    void setLinks(std::unique_ptr<WheelLinks> links);

    WheelPnnel();
    WheelPnnel(const WheelPnnel& other);
    ~WheelPnnel() override;

    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

    // Builds the reels from Global::gWhData under weelParent (scene start). Safe to call again:
    // old cells are destroyed first.
    void buildReels();

private:
    void requestSpin();
    void stepReels(float dt, float smoothDt);
    void stepReel(int i, float dt);
    void snapAndReport(int i);
    void showWindow(bool origin);
    void fourOfAKind(int item);
    void startHit(int h);
    void settle();
    void resetReel(Wheel& w);

    std::unique_ptr<WheelLinks> links_;
    bool presenting_ = false;  // between wheelEnd and FinishEndScoreAni
    // The score label's place on its board, taken at start: each win puts the label back
    // there, whatever a flight to the G-Coin counter left behind.
    engine::Vec3 scoreHome_{};
    int soundChannel_ = -1;    // channel whose end finishes the presentation, -1 = none
};
