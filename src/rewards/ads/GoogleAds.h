#pragma once
// The game's one rewarded-advert client (`instance`): three slots, for free coins, the free
// daily spin and coin sending, each loaded and shown through the advert service. An earned
// reward is only recorded as pending (`Global.adType`, by the slot whose advert earned it);
// the scene that regains focus when the advert closes claims it from the server.
//
// The service is ReferenceRewardedAds over the web API unless a test or a platform build
// hands another one to setService before the object wakes. The first object becomes
// `instance` and survives scene changes; a later duplicate does nothing. Main thread only.

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "services/RewardedAdService.h"

namespace engine {
class Scene;
}

class GoogleAds : public engine::Cloneable<GoogleAds> {
public:
    using Slot = RewardedAdService::Slot;
    // How long a popup waits for an advert to load before giving up.
    static constexpr float kLoadTimeout = 10.f;

    static GoogleAds* instance;
    // Makes the advert object in `scene` unless one exists; it survives scene changes.
    static GoogleAds& create(engine::Scene& scene);

    GoogleAds() = default;
    // A copy (template clone) gets no service: it wakes as a duplicate or makes its own.
    GoogleAds(const GoogleAds& o) : Cloneable(o) {}

    void setService(std::unique_ptr<RewardedAdService> service);
    RewardedAdService* service() const { return service_.get(); }

    void loadFreeCoinAd() { load(Slot::FREE_COIN); }
    bool isFreeCoinLoadAD() const { return isLoaded(Slot::FREE_COIN); }
    void freeCoinToWatchAd() { show(Slot::FREE_COIN); }
    void loadFreeSpinAd() { load(Slot::FREE_SPIN); }
    bool isFreeSpinLoadAD() const { return isLoaded(Slot::FREE_SPIN); }
    void freeSpinToWatchAd() { show(Slot::FREE_SPIN); }
    void loadSendCoinAd() { load(Slot::SEND_COIN); }
    bool isSendCoinLoadAD() const { return isLoaded(Slot::SEND_COIN); }
    void sendCoinToWatchAd() { show(Slot::SEND_COIN); }

    void load(Slot slot);
    bool isLoaded(Slot slot) const;
    bool loadFailed(Slot slot) const;
    void show(Slot slot);

    // Records the pending reward of an advert of `slot` that was watched to the end.
    static void HandleUserEarnedReward(Slot slot, const std::string& rewardType);

    void awake() override;
    void onDestroy() override;

private:
    std::unique_ptr<RewardedAdService> service_;
};
