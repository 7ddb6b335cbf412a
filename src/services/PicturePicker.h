#pragma once
// The desktop's stand-in for the phone's gallery picker: a pick waits for a picture file,
// given as a path (typed or chosen by the caller's form) or dropped on the window. The
// answer comes back on the main thread in a later frame: the path, or nothing when the pick
// is cancelled. There is no camera on the desktop.
//
// The engine owns it as a system (PicturePicker::of(engine)); the window's events reach it
// through handleEvent. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/assets/Image.h"
#include "engine/core/EngineSystem.h"

union SDL_Event;

class PicturePicker final : public engine::EngineSystem {
public:
    using Picked = std::function<void(std::optional<std::string> path)>;
    // Pictures larger than this are refused before they are read.
    static constexpr std::uintmax_t kMaxFileBytes = 32u * 1024u * 1024u;

    // The running engine's picker, added on first use.
    static PicturePicker& of(engine::Engine& engine);

    // Starts a pick; a pick still waiting is cancelled first (its callback gets nothing).
    void pick(Picked done);
    bool picking() const { return static_cast<bool>(pending_); }
    // Answers the waiting pick with `path` (ignored when no pick waits).
    void choosePath(std::string path);
    void cancel();
    // A file dropped on the window answers the waiting pick; true when the event was a drop.
    bool handleEvent(const SDL_Event& event);
    // No camera on this device.
    static bool hasCamera() { return false; }

    // The picture at `path`, scaled down (bilinear) to at most `maxSide` pixels on its longer
    // side; nullopt for a missing, oversized or unreadable file.
    static std::optional<engine::Image> loadPicture(const std::filesystem::path& path, int maxSide = 512);

    void pump(engine::Engine&) override;

private:
    Picked pending_;
    std::optional<std::optional<std::string>> answer_;  // delivered in the next pump
};
