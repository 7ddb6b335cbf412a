#pragma once
// The medal slot: a touch on the play field or the auto-play timer asks the game server
// for a drop; the drop-granted answer makes the medal that the field steers to the
// server's belt. Falling medals are the dropper object's children (at most 3 in flight
// before touches and ticks are skipped). Main thread only.
#include <cstdint>
#include <string>

#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class Sprite;
class Toggle;
}

class DropperManager : public engine::Cloneable<DropperManager> {
public:
    static DropperManager* instance;
    static constexpr float kTouchGuardSeconds = 3.f;
    static constexpr float kAutoPlaySeconds = 3.5f;
    static constexpr std::size_t kMaxMedalsInFlight = 3;

    bool autoPlay = false;
    engine::GameObject* medalObjFaps = nullptr;  // the medal template (kept inactive)
    engine::GameObject* dropperMain = nullptr;   // drop point: medals start at its local position
    engine::Toggle* autoToggle = nullptr;
    // Ring around the drop point: lit while a tap drops, else the cool-down left
    // (strip frame 0 ready, 1..kRingSteps the twelfths of the guard still to run).
    engine::Sprite* dropRing = nullptr;
    static constexpr int kRingSteps = 12;
    float dropTime = 0;

    // Medals per drop on the machine of `type`: 100, 500, 1000, 10000 (100 for anything else).
    static std::int64_t stake(COIN_DROP_TYPE type);
    // "Medal;<BELT_INDEX name or the digits>;<amount>".
    static std::string medalName(int beltType, std::int64_t beltMoney);

    void clickScreenTouch();
    void startAutoPlay();
    void stopAutoPlay();
    void chargeGCoinShop();
    void coinDropStart(std::int32_t beltType, std::int64_t beltmoney);

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    bool linkUp() const;
    // A tap that the guard or the medals in flight turn away: a soft sound and a ring pulse.
    void tapRefused();
    void showRing();
    bool tooManyMedals() const;
    void turnToggleOff();
};
