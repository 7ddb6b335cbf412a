/*
 * Plays out the timelines of the preview creatures. Each update first adds the frame's time
 * through step(), then compares elapsed with the thresholds of its show. Objects made by spawn()
 * are children of the creature; Plankton and Hepari destroy themselves once no active child is
 * left, while the others end on an animation or a countdown. The glass creatures and the dragons
 * share FishManager::fishOut, which fishFlee() sets and fishReturn() clears just before the
 * creature destroys itself. A missing template or animator shortens a show instead of halting it.
 */
#include "play/creatures/Creatures.h"

#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/ui/Widget.h"
#include "lobby/SoundManager.h"
#include "play/FishManager.h"
#include "play/Game.h"

namespace {

engine::Random& rnd() { return engine::Engine::get().random(); }

void turnAround(engine::GameObject& obj) {
    // The yaw is set to 180 degrees, not added to, so an already turned object stays turned.
    auto e = obj.transform().localEulerAngles();
    obj.transform().setLocalEulerAngles({e.x, 180.f, e.z});
}

void bgState(const char* state) {
    if (Game::instance && Game::instance->bgShakeAni) Game::instance->bgShakeAni->play(state, 0.f);
}

}  // namespace

// ---- shared ----

void CreatureBase::fishFlee() {
    if (FishManager* fm = FishManager::instance) {
        fm->fishOut = true;
        fm->runAwayFish();
    }
}

void CreatureBase::fishReturn() {
    if (FishManager* fm = FishManager::instance) fm->fishOut = false;
}

float CreatureBase::step() {
    const float dt = engine().time().smoothDeltaTime();
    elapsed += dt;
    return dt;
}

engine::GameObject* CreatureBase::spawn(engine::GameObject* tpl, float x, float y, float scale) {
    if (!tpl) return nullptr;
    engine::GameObject& obj = engine::GameObject::instantiate(*tpl, gameObject());
    obj.transform().setLocalPosition(x, y, 0);
    obj.transform().setLocalScale(scale);
    // spawnedCount() sees only active children; an inactive one would let its creature end too
    // early.
    obj.setActive(true);
    return &obj;
}

int CreatureBase::spawnedCount() const {
    int n = 0;
    for (const auto& ch : gameObject().children())
        if (ch->activeSelf()) ++n;
    return n;
}

void CreatureBase::swimTo(engine::GameObject& obj, float x, float y, float seconds) {
    engine::GameObject* o = &obj;
    engine().tweens().localMove(obj, {x, y, 0}, seconds).setEase(engine::Ease::Linear).onComplete([o] { o->destroy(); });
}

void CreatureBase::remapList(std::vector<engine::GameObject*>& list, const engine::CloneMap& map) {
    // Entries are replaced in place, so the order that pick() and frontOrder() index by survives
    // cloning.
    for (auto*& o : list) map.fix(o);
}

namespace {
template <class T>
engine::GameObject* pick(const std::vector<T*>& list, int a, int b) {
    const int i = rnd().range(a, b);
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : nullptr;
}
}  // namespace

// ---- Plankton: one a second for 50 s after a 10 s wait ----

void Plankton::remap(const engine::CloneMap& map) { remapList(plankObj, map); }

void Plankton::update() {
    const float dt = step();
    if (elapsed < delayTime) return;
    if (elapsed - delayTime < totalPlayTime) {
        // createTime starts at 0, so the first plankton comes on the first frame past delayTime
        // and the others a second apart.
        createTime -= dt;
        if (createTime > 0) return;
        createTime = 1;
        engine::GameObject* tpl = pick(plankObj, 0, 2);
        const float scale = rnd().range(1.f, 5.f);
        const float x0 = rnd().range(-275.f, 275.f);
        if (auto* p = spawn(tpl, x0, -520, scale)) swimTo(*p, rnd().range(-275.f, 275.f), 485, rnd().range(20.f, 25.f));
        return;
    }
    // Past 60 s nothing new is made, but the last plankton may need up to 25 s to arrive and be
    // destroyed.
    if (spawnedCount() == 0) gameObject().destroy();
}

// ---- Hepari: bursts of 8 jellyfish, 10 s apart, for 20 s after a 10 s wait ----

void Hepari::remap(const engine::CloneMap& map) { remapList(hepariObject, map); }

void Hepari::update() {
    const float dt = step();
    if (elapsed < delayTime) return;
    if (elapsed - delayTime < totalPlayTime) {
        // One jellyfish per frame until kBurst is reached, then a pause of kBurstGap. With 20 s of
        // play that gives two bursts, at about 10 s and 20 s, since the second pause ends past 30
        // s.
        if (burstWait > 0) {
            burstWait -= dt;
            return;
        }
        engine::GameObject* tpl = pick(hepariObject, 0, 3);
        const float scale = rnd().range(1.f, 2.f);
        const float x0 = rnd().range(-275.f, 275.f);
        if (auto* h = spawn(tpl, x0, -600, scale)) swimTo(*h, rnd().range(-275.f, 275.f), 600, 35.f);
        if (++makeCount >= kBurst) {
            makeCount = 0;
            burstWait = kBurstGap;
        }
        return;
    }
    if (spawnedCount() == 0) gameObject().destroy();
}

// ---- Girl: five swimmers, then a front show of three steps ----

std::array<int, 3> Girl::frontOrder(int a) {
    // Five orders take 15 draws each and the last takes the remaining 25: a = 50 gives {2, 1, 0},
    // a = 80 gives {1, 2, 0}.
    if (a < 15) return {0, 2, 1};
    if (a < 30) return {2, 0, 1};
    if (a < 45) return {1, 0, 2};
    if (a < 60) return {2, 1, 0};
    if (a < 75) return {0, 1, 2};
    return {1, 2, 0};
}

void Girl::remap(const engine::CloneMap& map) {
    remapList(girlItemObj, map);
    remapList(girlFrontItemObj, map);
}

void Girl::start() {
    const auto order = frontOrder(rnd().range(0, 99));
    for (int i = 0; i < 3; ++i) aniData[i] = {order[i], rnd().range(0, 1) == 1};
}

// Removes the step just shown and starts the next one from aniData; once all three are used it
// destroys the creature instead. A step without a template leaves frontGrilAni null, so update()
// moves on in the next frame.
void Girl::nextFront() {
    if (frontObj) frontObj->destroy();
    frontObj = nullptr;
    frontGrilAni = nullptr;
    if (frontGirlIdx >= 3) {
        frontGirlAniPlaying = false;
        gameObject().destroy();
        return;
    }
    const GirlAni step = aniData[frontGirlIdx++];
    engine::GameObject* tpl =
        step.aniIndex < static_cast<int>(girlFrontItemObj.size()) ? girlFrontItemObj[step.aniIndex] : nullptr;
    frontObj = spawn(tpl, 0, 0, 1);
    if (!frontObj) return;
    // spawn() has set the scale to 1; the template's own scale is put back here.
    frontObj->transform().setLocalScale(tpl->transform().localScale());
    if (step.filp) turnAround(*frontObj);
    frontGrilAni = frontObj->getComponent<engine::Animator>();
}

void Girl::update() {
    const float dt = step();
    if (elapsed < delayTime) return;
    if (createGirlCnt < kSwimmers) {
        createTime -= dt;
        if (createTime > 0) return;
        createTime = 1;
        const int serial = createGirlCnt++;
        const bool last = createGirlCnt == kSwimmers;
        const float y = rnd().range(-212.f, 261.f);
        auto* g = spawn(pick(girlItemObj, 0, 2), -737, y, rnd().range(0.5f, 1.f));
        if (!g) {
            // Without a fifth swimmer there is no arrival to start the countdown, so it starts
            // here; otherwise the front show would never come.
            if (last) frontWait = 0.5f;
            return;
        }
        for (auto* w : g->getComponentsInChildren<engine::Widget>(true)) w->depth = serial;
        engine::GameObject* gp = g;
        engine().tweens().localMove(*g, {615, y, 0}, 25.f).setEase(engine::Ease::Linear).onComplete([this, gp, last] {
            gp->destroy();
            if (last) frontWait = 0.5f;
        });
        return;
    }
    // frontWait stays at -1 until the last swimmer arrives, so neither this branch nor the final
    // check acts before then.
    if (frontWait >= 0 && !frontGirlAni) {
        frontWait -= dt;
        if (frontWait < 0) {
            frontGirlAni = true;
            frontGirlAniPlaying = true;
            nextFront();
        }
        return;
    }
    // A step ends when its animation has reached its end (or at once without one).
    if (frontGirlAniPlaying && (!frontGrilAni || frontGrilAni->normalizedTime() >= 1)) nextFront();
}

// ---- Shark and Dolphin ----

GlassCreature::GlassCreature(const GlassCreature& o)
    : CreatureBase(o),
      itemObj(o.itemObj),
      brokenGlassObj(o.brokenGlassObj),
      itemAni(o.itemAni),
      shortEnd(o.shortEnd),
      fleeAt_(o.fleeAt_),
      showAt_(o.showAt_) {}

void GlassCreature::remap(const engine::CloneMap& map) {
    remapList(itemObj, map);
    map.fix(brokenGlassObj);
    map.fix(itemAni);
}

void GlassCreature::crackGlass() {
    int count = 0;
    // The limit is drawn anew on each pass, from 2 to 4: two cracks always come, a third or fourth
    // only while the draw exceeds the count so far.
    while (count < rnd().range(2, 4)) {
        ++count;
        const float scale = rnd().range(0.7f, 2.f);
        const float x = rnd().range(-250.f, 250.f);
        const float y = rnd().range(-150.f, 150.f);
        spawn(brokenGlassObj, x, y, scale);
    }
}

void GlassCreature::update() {
    const float dt = step();
    // Fleeing runs beside the phases because it falls due while still in WAIT: Shark flees the
    // fish at 13 s and shows at 17 s, Dolphin at 17 s and 23 s.
    if (!fled_ && elapsed >= fleeAt_) {
        fled_ = true;
        fishFlee();
    }
    switch (phase_) {
        case Phase::WAIT:
            if (elapsed < showAt_) return;
            shown_ = shortEnd ? pick(itemObj, 2, 3) : pick(itemObj, 0, 1);
            // shown_ holds the template up to here and the spawned instance afterwards; SHOWING
            // destroys it, so it must never still be the template.
            shown_ = spawn(shown_, 0, 0, 1);
            if (shown_ && rnd().range(0, 1) == 1) turnAround(*shown_);
            itemAni = shown_ ? shown_->getComponent<engine::Animator>() : nullptr;
            phase_ = Phase::SHOWING;
            return;
        case Phase::SHOWING:
            if (itemAni && itemAni->normalizedTime() < 1) return;
            if (shown_) shown_->destroy();
            shown_ = nullptr;
            itemAni = nullptr;
            if (!shortEnd) {
                crackGlass();
                bgState("BgShake");
                if (auto* p = engine::Platform::of(engine())) p->vibrate();
                if (auto* s = SoundManager::existing()) s->Play(7, "Strike", false);
            }
            endWait_ = shortEnd ? 0.5f : 3.f;
            phase_ = Phase::ENDING;
            return;
        case Phase::ENDING:
            endWait_ -= dt;
            if (endWait_ > 0) return;
            fishReturn();
            if (!shortEnd) bgState("New State");
            phase_ = Phase::DONE;
            gameObject().destroy();
            return;
        case Phase::DONE: return;
    }
}

// ---- DragonBlue and Dragon ----

void DragonShow::awake() {
    registerHandler(endEvent_, [this] { finish(); });
}

// Switches the widgets and not the object, which stays active so that update() can count on to the
// show.
void DragonShow::setVisible(bool on) {
    for (auto* w : gameObject().getComponentsInChildren<engine::Widget>(true)) w->setEnabled(on);
}

void DragonShow::start() {
    if (rnd().range(0, 1) == 1) turnAround(gameObject());
    setVisible(false);
    if (auto* a = gameObject().getComponent<engine::Animator>()) a->stop();
}

void DragonShow::update() {
    step();
    if (finished_) return;
    // Gives the fish 3.5 s to leave before the dragon appears at 11 s.
    if (!fled_ && elapsed >= 7.5f) {
        fled_ = true;
        fishFlee();
    }
    auto* a = gameObject().getComponent<engine::Animator>();
    if (!shown_) {
        if (elapsed < 11.f) return;
        shown_ = true;
        setVisible(true);
        if (a) {
            a->rebind();
            a->play(state_, 0.f);
        }
        return;
    }
    // The end event normally ends the show; an animation without one (or no animator at
    // all) ends it when it has played out, so the preview queue is never held up.
    if (!a || (!a->isPlaying() && a->normalizedTime() >= 1)) finish();
}

void DragonShow::finish() {
    // Both the end event and update() can lead here; only the first call gets through.
    if (finished_) return;
    finished_ = true;
    fishReturn();
    gameObject().destroy();
}
