#pragma once
// Reel events of a spin: once the four reels have stopped on a result naming an event, the
// slot wheel calls startEvent(); a lightning strike re-spins one reel, a submarine or a bomb
// boat fires missiles at the window, restores the true pictures and hands back to the
// wheel's presentation. One per play scene (EventManager::instance, set when the scene
// starts). The animation events of the event objects call Lighting, MarineMss and
// MarineBoom. Main thread only.
//
// Template fields: "eventThunder" (four paths, one per reel), "eventSubMarine",
// "eventBoomMarine", "boomObject".
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}
class EventWheel;

class EventManager : public engine::Cloneable<EventManager> {
public:
    static EventManager* instance;
    static constexpr float kSubMarineRestoreSeconds = 1.5f;
    static constexpr float kBoomRestoreSeconds = 0.5f;

    std::vector<engine::GameObject*> eventThunder;  // one per reel: animator "Light" + Lighting
    engine::GameObject* eventSubMarine = nullptr;   // MarineMss
    engine::GameObject* eventBoomMarine = nullptr;  // MarineBoom
    engine::GameObject* boomObject = nullptr;       // explosion group of the bomb boat
    int evtspinIdx = 0;                             // reel the event acts on (set by the wheel)

    EventManager();
    EventManager(const EventManager& other);
    ~EventManager() override;

    // Starts the event named by the spin's evtChgOpt (through eventOpt and gEventMaster).
    void startEvent();
    // Name of the event master row the spin's evtChgOpt selects ("" when none).
    static std::string eventName(int evtChgOpt);
    void subMarineHide();
    // Reconnection: explosion group and submarine hidden.
    void hideAll();

    // The wheel side; defaults to WheelPnnel::instance. Tests replace it.
    EventWheel& wheel() { return *wheel_; }
    void setWheel(std::unique_ptr<EventWheel> wheel);

    void awake() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    void startMissile(engine::GameObject* obj, const char* top, const char* middle, const char* bottom);
    std::unique_ptr<EventWheel> wheel_;
};

// On each lightning object: the end event of "Light" ends the strike and re-spins the reel.
class Lighting : public engine::Cloneable<Lighting> {
public:
    void aniFinish();
    void awake() override;
};

// The submarine: animation events "subMarineMissail", "missailBoomStart", "missailBoomFinish".
class MarineMss : public engine::Cloneable<MarineMss> {
public:
    engine::GameObject* boomObject = nullptr;          // its own explosion group
    std::vector<engine::GameObject*> missailObject;    // marker k places explosion child k

    void subMarineMissail();
    void missailBoomStart();
    void missailBoomFinish();
    void awake() override;
    void remap(const engine::CloneMap& map) override;
};

// The bomb boat: animation events "missailBoomStart0".."missailBoomStart3" (the hit index)
// and "missailBoomFinish".
class MarineBoom : public engine::Cloneable<MarineBoom> {
public:
    std::vector<engine::GameObject*> boomObject;  // marker k places child k of EventManager::boomObject

    void missailBoomStart(int idx);
    void missailBoomFinish();
    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
