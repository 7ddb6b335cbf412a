/*
 * Ties the component names used in template JSON to their C++ types. For a type that holds
 * references, a callback takes the component, its JSON fields and the reference resolver, and
 * passes each key with its member to link for a single object or to linkSlots for an array. Types
 * without such references are registered by name alone. This has to run before a template that
 * carries one of these components is built.
 */
#include "play/PlayExtrasComponents.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Panel.h"
#include "play/EventManager.h"
#include "play/Fish.h"
#include "play/FishManager.h"
#include "play/RichForm.h"
#include "play/YesiManager.h"
#include "play/creatures/Creatures.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

}  // namespace

void registerPlayExtrasComponents() {
    using R = engine::TemplateRefs;
    reg<RichForm>("RichForm", [](RichForm& f, const json& p, R& r) {
        link(r, p, "richWheelForm", f.richWheelForm);
        link(r, p, "richCoverAni", f.richCoverAni);
        link(r, p, "richMainPanel", f.richMainPanel);
        link(r, p, "ui2DSprite", f.ui2DSprite);
        link(r, p, "cardRewardAni", f.cardRewardAni);
        link(r, p, "cardRewardSpr", f.cardRewardSpr);
    });
    reg<EventManager>("EventManager", [](EventManager& e, const json& p, R& r) {
        linkSlots(r, p, "eventThunder", e.eventThunder);
        link(r, p, "eventSubMarine", e.eventSubMarine);
        link(r, p, "eventBoomMarine", e.eventBoomMarine);
        link(r, p, "boomObject", e.boomObject);
    });
    // "boomObject" is a single path for MarineMss but an array for MarineBoom below, so the same
    // key needs a different helper in each.
    reg<MarineMss>("MarineMss", [](MarineMss& m, const json& p, R& r) {
        link(r, p, "boomObject", m.boomObject);
        linkSlots(r, p, "missailObject", m.missailObject);
    });
    reg<MarineBoom>("MarineBoom", [](MarineBoom& m, const json& p, R& r) { linkSlots(r, p, "boomObject", m.boomObject); });
    reg<Lighting>("Lighting");
    reg<YesiManager>("YesiManager");
    reg<FishManager>("FishManager");
    reg<Fish>("Fish", [](Fish& f, const json& p, R& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<Plankton>("Plankton", [](Plankton& c, const json& p, R& r) { linkSlots(r, p, "plankObj", c.plankObj); });
    reg<Hepari>("Hepari", [](Hepari& c, const json& p, R& r) { linkSlots(r, p, "hepariObject", c.hepariObject); });
    reg<Girl>("Girl", [](Girl& c, const json& p, R& r) {
        linkSlots(r, p, "girlItemObj", c.girlItemObj);
        linkSlots(r, p, "girlFrontItemObj", c.girlFrontItemObj);
    });
    reg<Shark>("Shark", [](Shark& c, const json& p, R& r) {
        // The key carries the creature's name while the member is plain itemObj, as for Dolphin
        // below. The key has to match the templates, so renaming the member must leave the string
        // alone.
        linkSlots(r, p, "sharkItemObj", c.itemObj);
        link(r, p, "brokenGlassObj", c.brokenGlassObj);
    });
    reg<Dolphin>("Dolphin", [](Dolphin& c, const json& p, R& r) {
        linkSlots(r, p, "dolphinItemObj", c.itemObj);
        link(r, p, "brokenGlassObj", c.brokenGlassObj);
    });
    reg<DragonBlue>("DragonBlue");
    reg<Dragon>("Dragon");
}
