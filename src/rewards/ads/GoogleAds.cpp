/*
 * Passes each advert request, by slot, to one replaceable service and records what an advert
 * earned. awake claims the shared instance and, if no service was set, builds the default one from
 * callbacks for web calls, the advert sheet, focus and text. Without a service, load and show do
 * nothing and loadFailed reports true, so a waiting popup stops at its next step.
 */
#include "rewards/ads/GoogleAds.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/time/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "lobby/PopupManager.h"
#include "services/ReferenceRewardedAds.h"
#include "services/RewardedAdSheet.h"
#include "web/WebManager.h"

using nlohmann::json;

GoogleAds* GoogleAds::instance = nullptr;

GoogleAds& GoogleAds::create(engine::Scene& scene) {
    if (instance) return *instance;
    auto& go = scene.createObject("GoogleAds");
    auto& ads = go.addComponent<GoogleAds>();
    go.dontDestroyOnLoad();
    return ads;
}

void GoogleAds::setService(std::unique_ptr<RewardedAdService> service) {
    service_ = std::move(service);
    // The callback captures nothing and calls a static function, so it does not depend on this
    // object's lifetime.
    if (service_) service_->onEarned = [](Slot slot, const std::string& type) { HandleUserEarnedReward(slot, type); };
}

void GoogleAds::awake() {
    // A second object only disables itself; the first keeps the instance and its service.
    if (instance && instance != this) {
        setEnabled(false);
        return;
    }
    instance = this;
    if (service_) return;
    ReferenceRewardedAds::Host host;
    host.post = [this](const std::string& endpoint, const json& keys, ReferenceRewardedAds::Answer answer) {
        // The user's id and login key are written into a copy last, so they replace any entries of
        // the same name.
        json table = keys;
        table["uniqid"] = std::to_string(UserMenuData::uniqId);
        table["loginkey"] = Global::gLoginKey;
        startRoutine(WebManager::call(endpoint, table, std::move(answer), WebManager::TREAT_SAME_USER));
    };
    host.showSheet = []() -> RewardedAdSheet* {
        PopupManager* pm = PopupManager::instance();
        // Null at either step means no sheet: no popup manager, or no popup from it.
        engine::GameObject* go = pm ? pm->showPopup("RewardedAdSheet") : nullptr;
        return go ? go->getComponent<RewardedAdSheet>() : nullptr;
    };
    host.setFocus = [this](bool focused) {
        if (engine::Platform* p = engine::Platform::of(engine()))
            p->setFocused(focused);
        else
            engine().sendApplicationFocus(focused);
    };
    host.text = [](const std::string& key) { return Global::localize(key); };
    setService(std::make_unique<ReferenceRewardedAds>(std::move(host)));
}

void GoogleAds::onDestroy() {
    // Only the current instance clears the pointer, so destroying a duplicate leaves the working
    // client reachable.
    if (instance == this) instance = nullptr;
}

void GoogleAds::load(Slot slot) {
    if (service_) service_->load(slot);
}

bool GoogleAds::isLoaded(Slot slot) const { return service_ && service_->isLoaded(slot); }

bool GoogleAds::loadFailed(Slot slot) const { return !service_ || service_->loadFailed(slot); }

void GoogleAds::show(Slot slot) {
    if (service_) service_->show(slot);
}

void GoogleAds::HandleUserEarnedReward(Slot slot, const std::string& rewardType) {
    // By the slot that earned it: the reward types configured for the slots are "coins",
    // "spindaily" and "sendcoin" (and "freecharge" for free coins on older units).
    switch (slot) {
    case Slot::FREE_COIN: Global::adType = Global::AD_VIEW_TYPE::AD_FREE_CHARGE; break;
    case Slot::FREE_SPIN: Global::adType = Global::AD_VIEW_TYPE::AD_FREE_SPIN; break;
    case Slot::SEND_COIN: Global::adType = Global::AD_VIEW_TYPE::AD_SEND_COIN; break;
    }
    Log::info("ads: reward \"", rewardType, "\" pending");
}
