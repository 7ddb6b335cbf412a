/*
 * Teaches the component registry how to build each wheel and double-up type from a template's JSON
 * entry. Plain numbers are read at once, while references to other objects go through
 * TemplateRefs. The animator entry differs: its "kind" picks a set of states, and for reels and
 * hits its "strip" is looked up in a cache that its factory keeps alive. The type and field names
 * here are the template format, so renaming one breaks templates without any compile error.
 */
#include "play/wheel/WheelComponents.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "play/Reel.h"
#include "play/ReelLine.h"
#include "play/W_UPChoiceMssBox.h"
#include "play/WUPPopup.h"
#include "play/WheelPnnel.h"
#include "play/wheel/WUPEvent.h"
#include "play/wheel/WheelAnimations.h"
#include "play/wheel/WheelStrips.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

}  // namespace

void registerWheelComponents(WheelStrips::Source strips) {
    reg<WheelPnnel>("WheelPnnel", [](WheelPnnel& w, const json& p, engine::TemplateRefs& r) {
        linkSlots(r, p, "lineObj", w.lineObj);
        linkSlots(r, p, "weelParent", w.weelParent);
        linkSlots(r, p, "lineAni", w.lineAni);
        link(r, p, "scorelabel", w.scorelabel);
        link(r, p, "autoToggle", w.autoToggle);
    });
    // "reelObject": the cell's picture objects in picture-id order.
    engine::ComponentRegistry::add("Reel", [](engine::GameObject& go, const json& p, engine::TemplateRefs& refs) {
        auto& reel = go.addComponent<Reel>();
        reel.reelIndex = p.value("reelIndex", 0);
        if (auto it = p.find("reelObject"); it != p.end() && it->is_array()) {
            std::vector<std::string> paths;
            // An entry that is not a string becomes an empty path instead of being dropped, so
            // later pictures keep their ids: in ["a", null, "b"], "b" stays at index 2.
            for (const auto& e : *it) paths.push_back(e.is_string() ? e.get<std::string>() : std::string());
            // The list gets its full size now, with null in each place, so its length is right
            // before the references are resolved.
            reel.reelObject.assign(paths.size(), nullptr);
            // The paths are captured by value because the local list is gone when this runs. The
            // reel is captured by reference, so it must still exist then.
            refs.defer([&reel, paths](const engine::TemplateRefs& r) {
                for (std::size_t i = 0; i < paths.size() && i < reel.reelObject.size(); ++i)
                    reel.reelObject[i] = resolve<engine::GameObject>(r, paths[i]);
            });
        }
        return static_cast<engine::Component*>(&reel);
    });
    reg<ReelLine>("ReelLine", [](ReelLine& l, const json& p, engine::TemplateRefs&) {
        l.lineIndex = p.value("lineIndex", 0);
    });
    reg<W_UPChoiceMssBox>("W_UPChoiceMssBox", [](W_UPChoiceMssBox& b, const json& p, engine::TemplateRefs& r) {
        link(r, p, "okBtnText", b.okBtnText);
        link(r, p, "cancelBtnText", b.cancelBtnText);
        link(r, p, "winText", b.winText);
        link(r, p, "mssText", b.mssText);
    });
    reg<WUPPopup>("WUPPopup", [](WUPPopup& w, const json& p, engine::TemplateRefs& r) {
        link(r, p, "cardBackImg", w.cardBackImg);
        linkSlots(r, p, "card5THImg", w.card5THImg);
        link(r, p, "winCoinAni", w.winCoinAni);
        link(r, p, "giftLabel", w.giftLabel);
        link(r, p, "winLabel", w.winLabel);
        link(r, p, "x50Label", w.x50Label);
        link(r, p, "winLoseLabel", w.winLoseLabel);
        link(r, p, "bigLabel", w.bigLabel);
        link(r, p, "lowLabel", w.lowLabel);
        link(r, p, "wupLabel", w.wupLabel);
        link(r, p, "getLabel", w.getLabel);
        link(r, p, "ruleLabel", w.ruleLabel);
        link(r, p, "betBtnObj", w.betBtnObj);
        link(r, p, "playBtnObj", w.playBtnObj);
    });
    reg<WUPEvent>("WUPEvent", [](WUPEvent&, const json&, engine::TemplateRefs&) {});
    // Strips are parsed once per registration and shared by every reel cell and hit effect.
    auto shared = std::make_shared<WheelStrips>(std::move(strips));
    engine::ComponentRegistry::add("WheelAnimator", [shared](engine::GameObject& go, const json& p,
                                                             engine::TemplateRefs&) {
        const std::string kind = text(p, "kind");
        const std::string stripName = text(p, "strip");
        // For "reel" and "hit" the chosen function is not called here; the choice still serves to
        // check the kind, and the bind functions call the ensure functions themselves.
        void (*make)(engine::Animator&) = kind == "reel"       ? &WheelAnimations::ensureReelStates
                                          : kind == "line"     ? &WheelAnimations::ensureLineStates
                                          : kind == "board"    ? &WheelAnimations::ensureBoardStates
                                          : kind == "hit"      ? &WheelAnimations::ensureHitStates
                                          : kind == "coinrain" ? &WheelAnimations::ensureCoinRainStates
                                                               : nullptr;
        // Thrown before the Animator is added, so a misspelled kind leaves no half-built component
        // on the object.
        if (!make) throw std::runtime_error("WheelAnimator: unknown kind \"" + kind + "\"");
        auto& a = go.addComponent<engine::Animator>();
        const engine::StripAnimation* strip = stripName.empty() ? nullptr : shared->find(stripName);
        // A missing strip is not an error: the bind functions accept nullptr and use the plain
        // states.
        if (!stripName.empty() && !strip) Log::debug("WheelAnimator: no strip \"", stripName, "\", plain animation");
        // Only these two kinds use the strip; for "line", "board" and "coinrain" a given name is
        // looked up but has no effect on the states.
        if (kind == "reel") WheelAnimations::bindReelStrip(a, strip);
        else if (kind == "hit") WheelAnimations::bindHitStrip(a, strip);
        else make(a);
        return static_cast<engine::Component*>(&a);
    });
}
