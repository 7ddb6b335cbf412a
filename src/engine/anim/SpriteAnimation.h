#pragma once
// Animators built from frame strips: a picture `<Name>.png` with its frames side by side and
// a description `<Name>.anim.json`
//   {"frameWidth":160,"frameHeight":120,"frames":16,"fps":8,"loop":true,
//    "states":{"Swim":{"from":0,"to":7,"loop":true,"duration":1.0}, ...}}
// Each state becomes an AnimatorState with one stepped "frame" track that shows frames
// from..to evenly over `duration` and then holds the last frame (or loops).
//
// Template entry (registered as "Animator"):
//   {"type":"Animator","strip":"Fish01Sprite",
//    "states":{"Light":{"loop":true,"duration":2,"speed":1,"next":"Idle","from":0,"to":3,
//              "events":[{"time":1.2,"handler":"aniFinish"}]}},
//    "events":[{"state":"Turn","time":0.6,"handler":"endTurnAni"}],
//    "default":"Swim","target":"Body","speed":1,"ignoreTimeScale":false}
// Every key but "type" is optional. "states" overrides fields of strip states or adds new
// ones; an event "time" is in seconds, "end" (or any time past the end) means the state's
// end. "target" is the object below the animator whose Sprite shows the frames ("" = the
// animator's own); that Sprite's frameCount is set from the strip. The default state is
// "default", else the strip's "Idle", else its first state in file order. A strip that
// cannot be found or read, an unknown default or an event on an unknown state makes the
// factory throw, so the template load reports it. Main thread only.

#include "engine/anim/AnimatorState.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;
class AssetCatalogue;
class Resources;
class TemplateRefs;

// A parsed strip description.
struct StripAnimation {
    int frameWidth = 0;
    int frameHeight = 0;
    int frames = 1;
    std::vector<AnimatorState> states;  // file order
};

class SpriteAnimation {
public:
    // The description text of strip `name`, or nullopt when there is none.
    using StripSource = std::function<std::optional<std::string>(std::string_view name)>;

    // Parses a description; throws std::runtime_error when it is malformed (not an object,
    // no frames, a state whose range leaves the strip). A strip without states gets one
    // state "Play" over all frames.
    static StripAnimation parse(std::string_view text);
    // The "frame" track of frames from..to over `duration` seconds.
    static AnimatorTrack frameTrack(int from, int to, float duration, const std::string& path = {});

    // Packaged strips by resource path ("Texture/Game/Pin" -> Texture/Game/Pin.anim.json).
    static StripSource resourceSource(const Resources& resources);
    // Packaged strips first, then remote ones by asset name ("Fish01Sprite" -> the cached
    // asset "Fish01Sprite.anim"); either pointer may be null. Remote descriptions are read
    // only from the catalogue's cache, so their group must have been downloaded.
    static std::optional<std::string> findStrip(const Resources* resources, const AssetCatalogue* catalogue,
                                                std::string_view name);

    // Adds the states of a template entry (see above) to `animator`; the Sprite's frame
    // count is set once the template's objects exist (through `refs`).
    static void configure(Animator& animator, const nlohmann::json& props, const StripSource& source,
                          TemplateRefs& refs);

    // Registers the "Animator" template factory reading strips through `source`. Safe to
    // call again (the last source wins).
    static void registerComponent(StripSource source);
};

} // namespace engine
