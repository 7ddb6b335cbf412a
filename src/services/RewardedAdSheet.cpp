/*
 * Runs one advert from play() to its close. play() resets the timers and fills the card, update()
 * counts the time down and fires onWatched once per run, and clickClose() hides the sheet and
 * fires onClosed. While playing_ is false, update() and clickClose() do nothing.
 */
#include "services/RewardedAdSheet.h"

#include <cmath>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

namespace {

engine::Color colorOf(const std::string& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() != 7 || hex[0] != '#') return {46, 139, 192, 255};
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = digit(hex[static_cast<std::size_t>(i) + 1])) < 0) return {46, 139, 192, 255};
    // Two hex digits make one byte: "#2E8BC0" gives 2*16+14 = 46, 8*16+11 = 139 and 12*16+0 = 192,
    // the same colour malformed text falls back to.
    return {static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
            static_cast<std::uint8_t>(v[4] * 16 + v[5]), 255};
}

}  // namespace

void RewardedAdSheet::awake() { registerHandler("clickClose", [this] { clickClose(); }); }

void RewardedAdSheet::play(const Advert& advert) {
    playing_ = true;
    watched_ = false;
    remaining_ = advert.seconds > 0 ? advert.seconds : 0;
    elapsed_ = 0;
    if (headlineLabel) headlineLabel->text = advert.headline;
    if (card) card->color = colorOf(advert.tint);
    if (closeLabel) closeLabel->text = "X";
    showCountdown();
}

void RewardedAdSheet::setStatus(const std::string& text) {
    if (countdownLabel) countdownLabel->text = text;
}

void RewardedAdSheet::showCountdown() {
    if (!countdownLabel) return;
    // Rounded up, so 4.2 s left shows 5, and 0 appears only once the time is used up.
    countdownLabel->text = watched_ ? std::string() : std::to_string(static_cast<int>(std::ceil(remaining_)));
}

void RewardedAdSheet::update() {
    if (!playing_) return;
    const float dt = engine().time().deltaTime();
    elapsed_ += dt;
    if (bubbles) {  // the card's bubbles drift up and sway
        int i = 0;
        for (auto& b : bubbles->children()) {
            const float phase = elapsed_ * 1.3f + static_cast<float>(i) * 0.9f;
            // A bubble climbs 60 units a second from -180 and wraps after 360, so every 6 s;
            // bubble 1 starts 70 higher, at -110.
            const float y = std::fmod(elapsed_ * 60.f + static_cast<float>(i) * 70.f, 360.f) - 180.f;
            b->transform().setLocalPosition({static_cast<float>(i * 90 - 225) + 14.f * std::sin(phase), y, 0});
            ++i;
        }
    }
    // Past this point the countdown is no longer written, so a text from setStatus() stays.
    if (watched_) return;
    remaining_ = std::max(0.f, remaining_ - dt);
    showCountdown();
    if (remaining_ > 0) return;
    watched_ = true;
    if (onWatched) onWatched();
}

void RewardedAdSheet::clickClose() {
    if (!playing_) return;
    // Cleared before hiding, so an onDisable() caused by the hiding does not close a second time.
    playing_ = false;
    gameObject().setActive(false);
    // Moved out and emptied before the call, so it runs once and may itself set a new onClosed.
    if (auto closed = std::move(onClosed)) {
        onClosed = nullptr;
        closed();
    }
}

void RewardedAdSheet::onDisable() {
    if (playing_) clickClose();
}

void RewardedAdSheet::remap(const engine::CloneMap& map) {
    map.fix(headlineLabel);
    map.fix(countdownLabel);
    map.fix(closeLabel);
    map.fix(card);
    map.fix(bubbles);
}
