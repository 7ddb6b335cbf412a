#pragma once
// Random fish swimming behind the machine in the play scene: a new fish every 1.5 s while
// fewer than 15 swim and they have not been chased away; each holds one of 15 drawing
// slots (drawing orders 1..15). Templates "Fish01".."Fish12" load from the asset catalogue
// one after the other when the scene starts. One per play scene (FishManager::instance).
// Main thread only.
#include <array>
#include <memory>
#include <vector>

#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class FishManager : public engine::Cloneable<FishManager> {
public:
    static FishManager* instance;
    static constexpr int kSlots = 15;
    static constexpr int kTemplates = 12;
    static constexpr float kAddInterval = 1.5f;
    static constexpr float kFishScale = 100.f;
    static constexpr engine::Color kNightTint{68, 68, 148, 255};
    static constexpr engine::Color kDayTint{255, 255, 255, 255};

    // Loaded templates by number - 1 (null until loaded); dormant, owned here.
    std::vector<std::unique_ptr<engine::GameObject>> fishObjFaps;
    float addFishTime = 0;
    bool fishOut = false;
    std::array<bool, kSlots> oderIidx{};  // true = free

    FishManager();
    FishManager(const FishManager& other);
    ~FishManager() override;

    void addFish();
    void runAwayFish();
    void changeFishColor();
    // Tint of the current day/night value of the play scene.
    static engine::Color fishTint();
    // Takes the first free slot (0 when none is free); frees a slot.
    int takeSlot();
    void freeSlot(int idx);
    int fishCount() const;
    // Hands a template over (used by the loader and by tests); index 0..11.
    void setTemplate(int idx, std::unique_ptr<engine::GameObject> tpl);
    // Loads "Fish01".."Fish12" in turn from the asset catalogue.
    void loadTemplates();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
};
