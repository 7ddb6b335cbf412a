#include "services/ReferenceRewardedAds.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "core/Log.h"
#include "services/JsonExchange.h"
#include "services/RewardedAdSheet.h"

using nlohmann::json;
using services::textOf;

const char* ReferenceRewardedAds::slotName(Slot slot) {
    switch (slot) {
    case Slot::FREE_COIN: return "freecoin";
    case Slot::FREE_SPIN: return "freespin";
    case Slot::SEND_COIN: return "sendcoin";
    }
    return "";
}

ReferenceRewardedAds::ReferenceRewardedAds(Host host) : host_(std::move(host)) {}
ReferenceRewardedAds::~ReferenceRewardedAds() = default;

std::string ReferenceRewardedAds::text(const char* key) const { return host_.text ? host_.text(key) : std::string(key); }

void ReferenceRewardedAds::load(Slot slot) {
    Loaded& s = slots_[static_cast<std::size_t>(slot)];
    // The counter survives the reset and marks this request. After two quick loads the slot holds
    // generation 2, so a late answer to generation 1 is dropped.
    const int generation = s.generation + 1;
    s = Loaded{};
    s.generation = generation;
    s.state = Loaded::State::LOADING;
    if (!host_.post) {
        s.state = Loaded::State::FAILED;
        return;
    }
    std::weak_ptr<int> alive = alive_;
    host_.post("GetRewardAd.php", json{{"slot", slotName(slot)}},
               [this, alive, slot, generation](const std::string& code, const json& answer) {
                   if (alive.expired()) return;
                   Loaded& s = slots_[static_cast<std::size_t>(slot)];
                   if (s.generation != generation) return;  // a later load replaced this one
                   s.adId = textOf(answer, "adid");
                   if (code != "S0" || s.adId.empty()) {
                       s.state = Loaded::State::FAILED;
                       return;
                   }
                   s.rewardType = textOf(answer, "rewardtype");
                   s.headline = textOf(answer, "headline");
                   s.tint = textOf(answer, "tint");
                   // atoi gives 0 for an empty or non-numeric string. "30" plays for 30 seconds,
                   // while "0" and "90" fall outside 1 to 60 and give 5.
                   const int secs = std::atoi(textOf(answer, "seconds").c_str());
                   s.seconds = secs > 0 && secs <= 60 ? static_cast<float>(secs) : 5.f;
                   s.state = Loaded::State::READY;
               });
}

bool ReferenceRewardedAds::isLoaded(Slot slot) const {
    return slots_[static_cast<std::size_t>(slot)].state == Loaded::State::READY;
}

bool ReferenceRewardedAds::loadFailed(Slot slot) const {
    return slots_[static_cast<std::size_t>(slot)].state == Loaded::State::FAILED;
}

void ReferenceRewardedAds::show(Slot slot) {
    Loaded& s = slots_[static_cast<std::size_t>(slot)];
    if (showing_ || s.state != Loaded::State::READY) return;
    RewardedAdSheet* sheet = host_.showSheet ? host_.showSheet() : nullptr;
    if (!sheet) return;
    // A copy is kept because the slot may be loaded again while this advert is still playing.
    playing_ = s;
    playingSlot_ = slot;
    s = Loaded{};  // an advert plays once
    // Were the counter to restart at 0, the next load would be generation 1 again and could accept
    // a late answer to the first one.
    s.generation = playing_.generation;
    showing_ = true;
    confirming_ = confirmed_ = closeWaiting_ = false;
    sheet_ = sheet;
    if (host_.setFocus) host_.setFocus(false);
    sheet->onWatched = [this] { watched(); };
    sheet->onClosed = [this] { closed(); };
    sheet->play({playing_.headline, playing_.tint, playing_.seconds});
}

void ReferenceRewardedAds::watched() {
    if (!showing_ || confirming_) return;
    confirming_ = true;
    if (sheet_) sheet_->setStatus(text("WAIT"));
    std::weak_ptr<int> alive = alive_;
    // post is known to be set here, since a slot becomes READY through an answer to it.
    host_.post("RewardAdDone.php", json{{"adid", playing_.adId}}, [this, alive](const std::string& code, const json&) {
        if (alive.expired()) return;
        confirming_ = false;
        confirmed_ = code == "S0";
        if (!confirmed_) Log::warn("ads: the watch of ", playing_.adId, " was not confirmed (", code, ")");
        // The sheet was closed while the answer was on its way, so finish, put off by closed, runs
        // now.
        if (closeWaiting_) {
            finish();
            return;
        }
        if (sheet_) sheet_->setStatus(text(confirmed_ ? "AD_REWARD_EARNED" : "AD_NO_REWARD"));
    });
}

void ReferenceRewardedAds::closed() {
    sheet_ = nullptr;  // the sheet hid itself
    if (confirming_) {
        closeWaiting_ = true;  // focus returns with the server's answer
        return;
    }
    // Either the confirmation has already been answered or the advert was closed before its end.
    // In the second case confirmed_ is still false, so finish gives back the focus without a
    // reward.
    finish();
}

void ReferenceRewardedAds::finish() {
    if (!showing_) return;
    showing_ = false;
    closeWaiting_ = false;
    // The reward is handed over before the focus returns, and confirmed_ is cleared so that it
    // can't count for the next advert.
    if (confirmed_ && onEarned) onEarned(playingSlot_, playing_.rewardType);
    confirmed_ = false;
    if (host_.setFocus) host_.setFocus(true);
}
