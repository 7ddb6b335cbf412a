#pragma once
// "FreeChargePopup": free medals for a player running short, either the hourly free charge
// (below 300 medals, "FreeCharge.php") or a rewarded advert (up to five a day), whose reward
// the scene in front claims when the application regains focus after the advert. Reached
// through Global::shopOpen (the lobby's "+", the 100 room's and the dropper's charge
// questions). Main thread only.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"
#include "rewards/ads/AdWait.h"

namespace engine {
class Label;
}

class FreeChargePopup : public engine::Cloneable<FreeChargePopup> {
public:
    static constexpr std::int64_t kBalanceBelow = 300;
    static constexpr std::int64_t kWaitSeconds = 3600;
    static constexpr int kAdLimit = 4;  // ads used above this: none left

    engine::Label* titleLabel = nullptr;
    engine::Label* freeBtnLabel = nullptr;
    engine::Label* freeAdsBtnLabel = nullptr;
    bool adShow = false;

    // "1h 2m 3s": each part only when above zero.
    static std::string waitText(std::int64_t seconds);

    void freeChargeCredit();
    void freeAdChargeCredit();
    void clickCose();
    void onFreeChargeAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void remap(const engine::CloneMap& map) override;

private:
    void hide();
    AdWait adWait_{GoogleAds::Slot::FREE_COIN};
};
