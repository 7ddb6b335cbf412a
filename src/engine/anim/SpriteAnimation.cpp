/*
 * Turns JSON descriptions of sprite strips and template entries into Animator states whose stepped
 * "frame" tracks select the strip's frames. A StripSource supplies a strip's text, parse() turns
 * it into states, and makePlan() lays the template's overrides, events and default over them. Bad
 * input throws while the plan is being made; only a finished plan reaches applyPlan(), which
 * changes the Animator and defers setting the Sprite's frame count through TemplateRefs.
 */
#include "engine/anim/SpriteAnimation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"

namespace engine {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A missing key gives the fallback, but a present one of the wrong type throws instead of being
// ignored. It is a template because strips are read as ordered JSON and template entries as plain
// JSON.
template <class J>
float number(const J& o, const char* key, float fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) fail(std::string("\"") + key + "\" is not a number");
    const float v = it->template get<float>();
    if (!std::isfinite(v)) fail(std::string("\"") + key + "\" is not finite");
    return v;
}

template <class J>
int integer(const J& o, const char* key, int fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    // A number written as 8.0 is parsed as floating point and refused too.
    if (!it->is_number_integer() && !it->is_number_unsigned()) fail(std::string("\"") + key + "\" is not a whole number");
    const auto v = it->template get<long long>();
    // The limit keeps the narrowing to int and later sums such as to - from + 1 from overflowing.
    if (v < -1000000 || v > 1000000) fail(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(v);
}

template <class J>
bool flag(const J& o, const char* key, bool fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_boolean()) fail(std::string("\"") + key + "\" is not true or false");
    return it->template get<bool>();
}

// Frame range [from, to] of a state, checked against the strip.
void checkRange(const std::string& state, int from, int to, int frames) {
    if (from < 0 || to < from || to >= frames)
        fail("state \"" + state + "\" plays frames " + std::to_string(from) + ".." + std::to_string(to) +
             " of a strip of " + std::to_string(frames));
}

// The pointer is valid only until the vector next grows.
AnimatorState* findState(std::vector<AnimatorState>& states, std::string_view name) {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Event time in seconds; "end" or a time past the end is the state's end.
float eventTime(const json& e, const AnimatorState& s) {
    auto it = e.find("time");
    if (it != e.end() && it->is_string()) {
        if (*it != "end") fail("event time \"" + it->get<std::string>() + "\" is neither a number nor \"end\"");
        return s.duration;
    }
    const float t = number(e, "time", 0.f);
    return std::clamp(t, 0.f, s.duration);
}

// The time is resolved against the duration the state has now, so the duration must be final
// before events are added.
void addEvent(AnimatorState& s, const json& e) {
    if (!e.is_object()) fail("an event is not an object");
    auto h = e.find("handler");
    if (h == e.end() || !h->is_string() || h->get<std::string>().empty()) fail("an event has no handler");
    s.events.push_back({eventTime(e, s), h->get<std::string>()});
}

// Frame range currently covered by the state's frame track (from, to).
std::pair<int, int> trackRange(const AnimatorState& s) {
    for (auto& tr : s.tracks)
        if (tr.property == "frame" && !tr.keys.empty())
            return {static_cast<int>(tr.keys.front().value), static_cast<int>(tr.keys.back().value)};
    // A state without frame keys counts as showing frame 0 alone.
    return {0, 0};
}

}  // namespace

// Spreads the frames evenly: 2..5 over 1 s gives keys at 0, 0.25, 0.5 and 0.75, and the last frame
// holds until the end. With duration 0 the keys all sit at 0 and the Animator shows the first
// frame.
AnimatorTrack SpriteAnimation::frameTrack(int from, int to, float duration, const std::string& path) {
    AnimatorTrack track;
    track.path = path;
    track.property = "frame";
    track.stepped = true;
    const int count = std::max(1, to - from + 1);
    for (int i = 0; i < count; ++i)
        track.keys.push_back({duration * static_cast<float>(i) / static_cast<float>(count), static_cast<float>(from + i)});
    return track;
}

StripAnimation SpriteAnimation::parse(std::string_view text) {
    // Ordered JSON keeps the states in the order they are written, which matters because the first
    // one can become the default. With exceptions turned off, malformed text yields a discarded
    // value, which the object check then reports.
    const ordered doc = ordered::parse(text, nullptr, false);
    if (!doc.is_object()) fail("strip description is not a JSON object");
    StripAnimation strip;
    strip.frameWidth = integer(doc, "frameWidth", 0);
    strip.frameHeight = integer(doc, "frameHeight", 0);
    strip.frames = integer(doc, "frames", 0);
    if (strip.frames < 1) fail("strip has no frames");
    const float fps = number(doc, "fps", 8.f);
    const bool loop = flag(doc, "loop", false);
    // 12 frames at 8 fps last 1.5 s; an fps of 0 or less gives 1 s whatever the count.
    auto defaultDuration = [&](int count) { return fps > 0 ? static_cast<float>(count) / fps : 1.f; };

    auto states = doc.find("states");
    // A strip without states gets a single one, "Play", that runs over all its frames.
    if (states == doc.end() || (states->is_object() && states->empty())) {
        AnimatorState s;
        s.name = "Play";
        s.loop = loop;
        s.duration = defaultDuration(strip.frames);
        s.tracks.push_back(frameTrack(0, strip.frames - 1, s.duration));
        strip.states.push_back(std::move(s));
        return strip;
    }
    if (!states->is_object()) fail("\"states\" is not an object");
    for (const auto& [name, st] : states->items()) {
        if (!st.is_object()) fail("state \"" + name + "\" is not an object");
        AnimatorState s;
        s.name = name;
        const int from = integer(st, "from", 0);
        const int to = integer(st, "to", strip.frames - 1);
        checkRange(name, from, to, strip.frames);
        s.loop = flag(st, "loop", loop);
        // A negative duration becomes 0, which the Animator plays as one instantaneous pass.
        s.duration = std::max(0.f, number(st, "duration", defaultDuration(to - from + 1)));
        s.tracks.push_back(frameTrack(from, to, s.duration));
        strip.states.push_back(std::move(s));
    }
    return strip;
}

// The returned function keeps a reference, so the Resources object must outlive it.
SpriteAnimation::StripSource SpriteAnimation::resourceSource(const Resources& resources) {
    return [&resources](std::string_view name) { return findStrip(&resources, nullptr, name); };
}

// Resources are asked first, then the catalogue, and there only a file that is already cached is
// read. Every miss, including a file that cannot be opened, gives nullopt rather than an
// exception.
std::optional<std::string> SpriteAnimation::findStrip(const Resources* resources, const AssetCatalogue* catalogue,
                                                      std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string key = std::string(name) + ".anim";
    if (resources)
        if (auto text = resources->loadText(key)) return text;
    if (!catalogue) return std::nullopt;
    const CatalogueAsset* asset = catalogue->find(key);
    if (!asset || !catalogue->isCached(*asset)) return std::nullopt;
    std::ifstream in(catalogue->cacheDir() / asset->file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// Everything a template entry asks for, read and checked before any component changes.
struct AnimatorPlan {
    std::vector<AnimatorState> states;  // the default first
    std::string def;
    std::string target;
    int frames = 0;  // 0: no strip
    float speed = 1;
    bool ignoreTimeScale = false;
};

// The order of the steps matters: strip states come first, then the entry's own states change or
// extend them, then the top-level events, which may name any state made so far, and last the
// default is chosen.
AnimatorPlan makePlan(const json& props, const SpriteAnimation::StripSource& source) {
    AnimatorPlan plan;
    std::vector<AnimatorState> states;
    std::string firstName;
    bool hasIdle = false;
    int frames = 0;
    const std::string target = props.value("target", std::string());

    const std::string stripName = props.value("strip", std::string());
    if (!stripName.empty()) {
        // An empty source counts as not finding the strip, so an entry that names one fails.
        std::optional<std::string> text = source ? source(stripName) : std::nullopt;
        if (!text) fail("strip \"" + stripName + "\" has no animation description");
        StripAnimation strip;
        try {
            strip = SpriteAnimation::parse(*text);
        } catch (const std::exception& e) {
            // The error is thrown again with the strip's name in front, as parse() does not know
            // it.
            fail("strip \"" + stripName + "\": " + e.what());
        }
        frames = strip.frames;
        states = std::move(strip.states);
        for (auto& s : states) {
            // parse() leaves the path empty, meaning the animator's own object; here the tracks
            // are pointed at the target.
            for (auto& tr : s.tracks) tr.path = target;
            hasIdle = hasIdle || s.name == "Idle";
        }
        if (!states.empty()) firstName = states.front().name;
    }

    // Overrides and new states.
    if (auto it = props.find("states"); it != props.end()) {
        if (!it->is_object()) fail("\"states\" is not an object");
        // Plain JSON objects iterate in key order, so without a strip the first state is the
        // alphabetically first name, not the first one written.
        for (const auto& [name, st] : it->items()) {
            if (!st.is_object()) fail("state \"" + name + "\" is not an object");
            AnimatorState* s = findState(states, name);
            if (!s) {
                states.push_back(AnimatorState{});
                s = &states.back();
                s->name = name;
                s->duration = 1;
                if (firstName.empty()) firstName = name;
            }
            // The old range and duration are read before anything is overwritten, as they are the
            // fallbacks and decide whether the track must be rebuilt.
            const auto [oldFrom, oldTo] = trackRange(*s);
            const float oldDuration = s->duration;
            s->duration = std::max(0.f, number(st, "duration", s->duration));
            s->loop = flag(st, "loop", s->loop);
            s->speed = std::max(0.f, number(st, "speed", s->speed));
            s->next = st.value("next", s->next);
            const bool newRange = st.contains("from") || st.contains("to");
            // Keys are stored in seconds, so a new duration alone also needs a new track: frames
            // 0..3 stretched from 0.5 s to 1 s move from steps of 0.125 to 0.25.
            if (newRange || s->tracks.empty() || s->duration != oldDuration) {
                const int from = integer(st, "from", oldFrom);
                // If only "from" is given and lies past the old end, the range shrinks to that one
                // frame: 0..3 with from 5 becomes 5..5. An explicit "to" below "from" is still
                // refused.
                const int to = integer(st, "to", newRange ? std::max(from, oldTo) : oldTo);
                // Without a strip the number of frames is unknown, so only the order and the sign
                // can be checked.
                if (frames > 0) checkRange(name, from, to, frames);
                else if (from < 0 || to < from) fail("state \"" + name + "\" has a bad frame range");
                std::erase_if(s->tracks, [](const AnimatorTrack& t) { return t.property == "frame"; });
                s->tracks.push_back(SpriteAnimation::frameTrack(from, to, s->duration, target));
            }
            // Handled after the duration so that "end" means the overridden end. The events are
            // added to those the state already has.
            if (auto ev = st.find("events"); ev != st.end()) {
                if (!ev->is_array()) fail("events of state \"" + name + "\" are not a list");
                for (const auto& e : *ev) addEvent(*s, e);
            }
        }
    }

    if (auto it = props.find("events"); it != props.end()) {
        if (!it->is_array()) fail("\"events\" is not a list");
        for (const auto& e : *it) {
            const std::string stateName = e.is_object() ? e.value("state", std::string()) : std::string();
            AnimatorState* s = findState(states, stateName);
            if (!s) fail("event on unknown state \"" + stateName + "\"");
            addEvent(*s, e);
        }
    }

    std::string def = props.value("default", std::string());
    if (!def.empty() && !findState(states, def)) fail("default state \"" + def + "\" is not a state");
    // With no default named, the strip's "Idle" is preferred over the first state.
    if (def.empty()) def = hasIdle ? "Idle" : firstName;

    plan.speed = number(props, "speed", 1.f);
    plan.ignoreTimeScale = flag(props, "ignoreTimeScale", false);
    plan.def = def;
    plan.target = target;
    plan.frames = frames;
    // The default goes first because a live Animator without states enters the first one it is
    // given; any other order would briefly play the wrong state. It is copied, and the loop below
    // skips it by name.
    if (AnimatorState* d = findState(states, def)) plan.states.push_back(*d);
    for (auto& s : states)
        if (s.name != def) plan.states.push_back(std::move(s));
    return plan;
}

void applyPlan(Animator& animator, AnimatorPlan plan, TemplateRefs& refs) {
    for (auto& s : plan.states) animator.addState(std::move(s));
    // Needed when the Animator already had states, since addState() sets the default only if there
    // is none.
    animator.setDefaultState(plan.def);
    animator.setSpeed(plan.speed);
    animator.ignoreTimeScale = plan.ignoreTimeScale;
    if (plan.frames > 0) {
        // The target is looked up when the deferred function runs, not here. The animator is
        // captured by reference and must still exist then; a missing target or Sprite is recorded
        // as an error instead of thrown.
        refs.defer([&animator, target = plan.target, frames = plan.frames](const TemplateRefs& r) {
            GameObject* o = target.empty() ? &animator.gameObject() : animator.gameObject().find(target);
            if (!o) {
                r.addError("Animator target \"" + target + "\" not found");
                return;
            }
            if (auto* sprite = o->getComponent<Sprite>()) sprite->frameCount = frames;
            else r.addError("Animator target \"" + (target.empty() ? o->name() : target) + "\" has no Sprite");
        });
    }
}

}  // namespace

// The plan is complete before applyPlan() starts, so a bad entry throws and leaves the animator as
// it was.
void SpriteAnimation::configure(Animator& animator, const json& props, const StripSource& source, TemplateRefs& refs) {
    applyPlan(animator, makePlan(props, source), refs);
}

// The registered function keeps the source, so whatever the source refers to must live as long as
// that registration is used.
void SpriteAnimation::registerComponent(StripSource source) {
    ComponentRegistry::add("Animator", [source = std::move(source)](GameObject& go, const json& props,
                                                                    TemplateRefs& refs) -> Component* {
        AnimatorPlan plan = makePlan(props, source);  // throws before anything is added
        auto& animator = go.addComponent<Animator>();
        applyPlan(animator, std::move(plan), refs);
        return &animator;
    });
}

} // namespace engine
