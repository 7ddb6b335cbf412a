#pragma once
// The seven preview creatures. Each runs its own timeline on the smoothed frame time,
// spawns short-lived children or plays one animation, and destroys its object at the end.
// Those that chase the aquarium fish away set FishManager::fishOut and call runAwayFish().
// Template fields are listed per class. Main thread only.
#include <array>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

// Shared helpers of the creatures.
class CreatureBase : public engine::Component {
public:
    static void fishFlee();
    static void fishReturn();
protected:
    CreatureBase() = default;
    CreatureBase(const CreatureBase& o) : engine::Component(o) {}
    float elapsed = 0;  // seconds since start (smoothed frame time)
    float step();       // advances `elapsed`, returns the frame's time
    // Instantiates `tpl` under this object at `pos` with uniform `scale`; null for no template.
    engine::GameObject* spawn(engine::GameObject* tpl, float x, float y, float scale);
    // Tweens `obj` to (x, y) in `seconds` and destroys it on arrival.
    void swimTo(engine::GameObject& obj, float x, float y, float seconds);
    static void remapList(std::vector<engine::GameObject*>& list, const engine::CloneMap& map);
    // Children spawned and still present; the inactive prototypes a template keeps under
    // the creature do not count.
    int spawnedCount() const;
};

// "plankObj": 3 templates.
class Plankton : public engine::Cloneable<Plankton, CreatureBase> {
public:
    std::vector<engine::GameObject*> plankObj;
    float delayTime = 10, createTime = 0, totalPlayTime = 50;
    void update() override;
    void remap(const engine::CloneMap& map) override;
};

// "hepariObject": 4 templates.
class Hepari : public engine::Cloneable<Hepari, CreatureBase> {
public:
    static constexpr int kBurst = 8;
    static constexpr float kBurstGap = 10.f;
    std::vector<engine::GameObject*> hepariObject;
    float delayTime = 10, createTime = 0, totalPlayTime = 20;
    int makeCount = 0;
    void update() override;
    void remap(const engine::CloneMap& map) override;
private:
    float burstWait = 0;
};

// "girlItemObj": 3 swimmer templates; "girlFrontItemObj": 3 front-show templates with an
// animator each.
class Girl : public engine::Cloneable<Girl, CreatureBase> {
public:
    struct GirlAni {
        int aniIndex = 0;
        bool filp = false;
    };
    static constexpr int kSwimmers = 5;
    std::vector<engine::GameObject*> girlItemObj;
    std::vector<engine::GameObject*> girlFrontItemObj;
    float delayTime = 15, createTime = 0;
    int createGirlCnt = 0;
    int frontGirlIdx = 0;
    bool frontGirlAni = false;
    bool frontGirlAniPlaying = false;
    engine::Animator* frontGrilAni = nullptr;
    std::array<GirlAni, 3> aniData{};
    // The order of the three front templates for a draw a in 0..99.
    static std::array<int, 3> frontOrder(int a);
    void start() override;
    void update() override;
    void remap(const engine::CloneMap& map) override;
private:
    float frontWait = -1;  // counting down to the front show once the fifth swimmer arrived
    engine::GameObject* frontObj = nullptr;
    void nextFront();
};

// Shark and Dolphin share one timeline: fish flee, the creature crosses, glass cracks and
// a shake, fish return. "itemObj" variants 0..1 are used (2..3 are the short variants).
class GlassCreature : public CreatureBase {
public:
    std::vector<engine::GameObject*> itemObj;  // "sharkItemObj" / "dolphinItemObj"
    engine::GameObject* brokenGlassObj = nullptr;
    engine::Animator* itemAni = nullptr;       // "sharkAni" / "dolphinAni"
    bool shortEnd = false;                     // the short variants: 0.5 s end, no glass, no shake
    void update() override;
    void remap(const engine::CloneMap& map) override;
protected:
    GlassCreature(float fleeAt, float showAt) : fleeAt_(fleeAt), showAt_(showAt) {}
    GlassCreature(const GlassCreature& o);
private:
    enum class Phase { WAIT, SHOWING, ENDING, DONE };
    void crackGlass();
    float fleeAt_, showAt_;
    Phase phase_ = Phase::WAIT;
    bool fled_ = false;
    engine::GameObject* shown_ = nullptr;
    float endWait_ = 0;
};

class Shark : public engine::Cloneable<Shark, GlassCreature> {
public:
    Shark() : engine::Cloneable<Shark, GlassCreature>(13.f, 17.f) {}
};

class Dolphin : public engine::Cloneable<Dolphin, GlassCreature> {
public:
    Dolphin() : engine::Cloneable<Dolphin, GlassCreature>(17.f, 23.f) {}
};

// DragonBlue and Dragon: the object is the animation; hidden until shown, the end event
// ("finishDragonBlueAni" / "finishDragonAni") ends them.
class DragonShow : public CreatureBase {
public:
    void start() override;
    void update() override;
    void finish();
protected:
    DragonShow(const char* state, const char* endEvent) : state_(state), endEvent_(endEvent) {}
    DragonShow(const DragonShow& o) : CreatureBase(o), state_(o.state_), endEvent_(o.endEvent_) {}
    void awake() override;
private:
    void setVisible(bool on);
    const char* state_;
    const char* endEvent_;
    bool fled_ = false, shown_ = false, finished_ = false;
};

class DragonBlue : public engine::Cloneable<DragonBlue, DragonShow> {
public:
    DragonBlue() : engine::Cloneable<DragonBlue, DragonShow>("DragonBlue", "finishDragonBlueAni") {}
    void finishDragonBlueAni() { finish(); }
};

class Dragon : public engine::Cloneable<Dragon, DragonShow> {
public:
    Dragon() : engine::Cloneable<Dragon, DragonShow>("Dragon", "finishDragonAni") {}
    void finishDragonAni() { finish(); }
};
