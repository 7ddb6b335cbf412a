#pragma once
// The desktop's full-screen rewarded advert: the advert's card (headline, tint, a little
// animation) under a countdown of the advert's length and a close button. The countdown
// reaching zero reports the advert watched (`onWatched`); the close button ends the advert
// at any time (`onClosed`), and a close before the end gives nothing. Hiding the sheet any
// other way counts as a close. Template refs: "headlineLabel", "countdownLabel",
// "closeLabel", "card", "bubbles"; the close button sends "clickClose".

#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class Sprite;
}  // namespace engine

class RewardedAdSheet : public engine::Cloneable<RewardedAdSheet> {
public:
    struct Advert {
        std::string headline;
        std::string tint = "#2E8BC0";
        float seconds = 5;
    };

    engine::Label* headlineLabel = nullptr;
    engine::Label* countdownLabel = nullptr;
    engine::Label* closeLabel = nullptr;
    engine::Sprite* card = nullptr;
    engine::GameObject* bubbles = nullptr;

    std::function<void()> onWatched;
    std::function<void()> onClosed;

    // Call after the sheet is shown.
    void play(const Advert& advert);
    // Shown once the watch is confirmed (or refused) while the sheet is still up.
    void setStatus(const std::string& text);
    float remaining() const { return remaining_; }
    bool playing() const { return playing_; }

    void clickClose();

    void awake() override;
    void update() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void showCountdown();
    bool playing_ = false;
    bool watched_ = false;
    float remaining_ = 0;
    float elapsed_ = 0;
};
