#pragma once
// Rewarded adverts as the game sees them: three slots, each loaded with a fresh advert and
// then shown full screen. While an advert plays the application has lost focus; it regains
// it when the advert closes. An advert watched to the end reports its reward (the slot and
// the reward type the advert carries) through `onEarned` before focus returns, so the scene
// regaining focus finds the pending reward. A phone build puts the platform's advert client
// behind this interface; the desktop uses ReferenceRewardedAds.
//
// Main thread only; callbacks run later on the main thread.

#include <functional>
#include <string>

class RewardedAdService {
public:
    enum class Slot { FREE_COIN = 0, FREE_SPIN = 1, SEND_COIN = 2 };
    static constexpr int kSlots = 3;
    using Earned = std::function<void(Slot slot, const std::string& rewardType)>;

    virtual ~RewardedAdService() = default;

    // Starts loading a fresh advert into the slot (an advert already loaded is replaced).
    virtual void load(Slot slot) = 0;
    virtual bool isLoaded(Slot slot) const = 0;
    // The last load of the slot failed (nothing will load until the next load()).
    virtual bool loadFailed(Slot slot) const = 0;
    // Shows the slot's loaded advert; does nothing when none is loaded.
    virtual void show(Slot slot) = 0;
    virtual bool showing() const = 0;

    Earned onEarned;
};
