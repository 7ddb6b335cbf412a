#pragma once
// The rewarded adverts of the reference server: a load asks "GetRewardAd.php" for an advert
// of the slot; showing it plays it on the desktop's RewardedAdSheet, and a countdown that
// runs out reports it with "RewardAdDone.php", where the server's stand-in network confirms
// the watch and records the pending reward. The reward reaches `onEarned` only once the
// server has confirmed it, and focus returns only after that answer.
//
// The host supplies the web channel (signed-in requests), the sheet and the focus changes,
// so this class knows no scene. Answers arriving after it is destroyed are dropped.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "services/RewardedAdService.h"

class RewardedAdSheet;

class ReferenceRewardedAds final : public RewardedAdService {
public:
    using Answer = std::function<void(const std::string& code, const nlohmann::json& answer)>;
    struct Host {
        // POSTs `endpoint` with the sign-in keys added to `keys`.
        std::function<void(const std::string& endpoint, const nlohmann::json& keys, Answer answer)> post;
        // Shows the sheet; nullptr when it cannot be shown.
        std::function<RewardedAdSheet*()> showSheet;
        std::function<void(bool focused)> setFocus;
        // The player's text of a message key ("AD_REWARD_EARNED", "AD_NO_REWARD", "WAIT").
        std::function<std::string(const std::string& key)> text;
    };

    static const char* slotName(Slot slot);  // "freecoin", "freespin", "sendcoin"

    explicit ReferenceRewardedAds(Host host);
    ~ReferenceRewardedAds() override;

    void load(Slot slot) override;
    bool isLoaded(Slot slot) const override;
    bool loadFailed(Slot slot) const override;
    void show(Slot slot) override;
    bool showing() const override { return showing_; }

private:
    struct Loaded {
        enum class State { EMPTY, LOADING, READY, FAILED } state = State::EMPTY;
        int generation = 0;
        std::string adId;
        std::string rewardType;
        std::string headline;
        std::string tint;
        float seconds = 5;
    };
    void watched();
    void closed();
    void finish();
    std::string text(const char* key) const;

    Host host_;
    std::array<Loaded, kSlots> slots_;
    bool showing_ = false;
    // The advert on the sheet: its slot and reward, and where its confirmation stands.
    Slot playingSlot_ = Slot::FREE_COIN;
    Loaded playing_;
    bool confirming_ = false;
    bool confirmed_ = false;
    bool closeWaiting_ = false;
    RewardedAdSheet* sheet_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
