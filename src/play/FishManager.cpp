/*
 * Keeps the tank stocked by cloning a random dormant template under this object on a timer, and
 * passes chase and tint changes on to the fish. The child count is the record of how many fish
 * swim, while the slot flags decide their drawing depth. A fish is given a slot when added and
 * hands it back itself through freeSlot when it leaves.
 */
#include "play/FishManager.h"

#include "core/Global.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/ui/Widget.h"
#include "play/Fish.h"
#include "web/WebManager.h"

FishManager* FishManager::instance = nullptr;

FishManager::FishManager() { oderIidx.fill(true); }
// Templates are uniquely owned, so a copy begins without them and with its slots free; start loads
// what it lacks.
FishManager::FishManager(const FishManager& other)
    : engine::Cloneable<FishManager>(other), addFishTime(other.addFishTime), fishOut(other.fishOut) {
    oderIidx.fill(true);
}
FishManager::~FishManager() = default;

void FishManager::awake() { instance = this; }

void FishManager::onDestroy() {
    // A newer manager may already have registered itself, so only this object's own registration
    // is cleared.
    if (instance == this) instance = nullptr;
}

void FishManager::start() {
    oderIidx.fill(true);
    if (fishObjFaps.size() < kTemplates) fishObjFaps.resize(kTemplates);
    loadTemplates();
}

void FishManager::setTemplate(int idx, std::unique_ptr<engine::GameObject> tpl) {
    if (idx < 0 || idx >= kTemplates) return;
    if (fishObjFaps.size() < kTemplates) fishObjFaps.resize(kTemplates);
    if (tpl) tpl->setActive(false);
    fishObjFaps[idx] = std::move(tpl);
}

void FishManager::loadTemplates() {
    // All twelve are asked for at once, so one missing template does not hold up the rest.
    for (int i = 0; i < kTemplates; ++i) {
        if (fishObjFaps.size() > static_cast<std::size_t>(i) && fishObjFaps[i]) continue;
        // The number is padded to two digits: index 0 asks for Fish01, index 9 for Fish10.
        WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
            Global::formatText("Fish{0}", {(i + 1 < 10 ? "0" : "") + std::to_string(i + 1)}),
            [this, i](AssetLoad<engine::TemplateBuild>& load) { setTemplate(i, std::move(load.result->root)); },
            gameObject().lifetime());
    }
}

int FishManager::fishCount() const { return static_cast<int>(gameObject().childCount()); }

int FishManager::takeSlot() {
    for (int k = 0; k < kSlots; ++k)
        if (oderIidx[k]) {
            oderIidx[k] = false;
            return k;
        }
    return 0;
}

void FishManager::freeSlot(int idx) {
    if (idx >= 0 && idx < kSlots) oderIidx[idx] = true;
}

engine::Color FishManager::fishTint() {
    return Global::daynightType == Global::DAY_NIGHT::DN_NIGHT ? kNightTint : kDayTint;
}

void FishManager::update() { addFish(); }

void FishManager::addFish() {
    if (fishOut || fishCount() >= kSlots) return;
    addFishTime -= engine().time().smoothDeltaTime();
    if (addFishTime > 0) return;
    // The timer restarts before the template check, so drawing a template that has not loaded
    // costs a full 1.5 seconds.
    addFishTime = kAddInterval;
    const int idx = engine().random().range(0, kTemplates - 1);
    if (idx >= static_cast<int>(fishObjFaps.size()) || !fishObjFaps[idx]) return;

    engine::GameObject& obj = engine::GameObject::instantiate(*fishObjFaps[idx], gameObject());
    obj.transform().setLocalScale(kFishScale);
    Fish* fish = obj.getComponent<Fish>();
    if (!fish) fish = &obj.addComponent<Fish>();
    const int slot = takeSlot();
    fish->sortoderIdx = slot;
    for (auto* w : obj.getComponentsInChildren<engine::Widget>(true)) w->depth = slot + 1;
    fish->setTint(fishTint());
    obj.setActive(true);
}

void FishManager::runAwayFish() {
    // A fish on its way out can still be among the children; chasing it would free its slot a
    // second time, perhaps under a new fish.
    for (auto& ch : gameObject().children())
        if (auto* f = ch->getComponent<Fish>(); f && !ch->isPendingDestroy()) f->runAway();
}

void FishManager::changeFishColor() {
    const engine::Color c = fishTint();
    for (auto& ch : gameObject().children())
        if (auto* f = ch->getComponent<Fish>()) f->setTint(c);
}
