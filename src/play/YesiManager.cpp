/*
 * Runs queued creature previews one at a time. startYesi() only queues a request; update() takes
 * the front entry once the manager's object has no child, and launch() plays the sound and
 * instantiates the template as that child, which blocks the queue until it is gone.
 */
#include "play/YesiManager.h"

#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "lobby/SoundManager.h"

YesiManager* YesiManager::instance = nullptr;

const std::array<const char*, 7> YesiManager::yesiName{"Plankton", "Hepari", "Girl", "Shark",
                                                      "Dolphin", "DragonBlue", "Dragon"};

namespace {
constexpr int kFirst = static_cast<int>(Global::STATE_FLAG::PREVIEW_AREA1);
constexpr int kLast = static_cast<int>(Global::STATE_FLAG::PREVIEW_AREA7_1);
// Sound on channel 8 for each creature, in creature order.
constexpr std::array<const char*, 7> kSounds{"Plankton", "hepari", "Girl", "Shark", "Dolphin", "DragonBlue", "Dragon"};
}  // namespace

void YesiManager::awake() { instance = this; }

void YesiManager::onDestroy() {
    // Leaves the pointer alone when another manager has registered itself since.
    if (instance == this) instance = nullptr;
}

void YesiManager::startYesi(Global::STATE_FLAG type) {
    const int t = static_cast<int>(type);
    if (t < kFirst || t > kLast) return;
    yesiTypeList.push_back(type);
}

bool YesiManager::isRunning() const { return gameObject().childCount() > 0; }

void YesiManager::update() {
    if (yesiTypeList.empty() || isRunning()) return;
    const Global::STATE_FLAG type = yesiTypeList.front();
    // Removed before launch(), so a preview without a template is dropped and the next one gets
    // its turn in the following frame.
    yesiTypeList.pop_front();
    launch(type);
}

void YesiManager::launch(Global::STATE_FLAG type) {
    // Types count from PREVIEW_AREA1, so type 8 gives index 2, "Girl".
    const int idx = static_cast<int>(type) - kFirst;
    if (auto* s = SoundManager::existing()) s->Play(8, kSounds[idx], false);
    engine::GameObject* tpl = idx < static_cast<int>(Global::yesiItemObj.size()) ? Global::yesiItemObj[idx] : nullptr;
    if (!tpl) {
        BW_LOG_WARN("preview ", yesiName[idx], " has no template");
        return;
    }
    engine::GameObject& obj = engine::GameObject::instantiate(*tpl, gameObject());
    obj.transform().setLocalScale(1.f);
    obj.transform().setLocalPosition(0, 0, 0);
    obj.setActive(true);
}
