/*
 * Adds one factory per sheet to the ComponentRegistry, under the sheet's class name. A factory
 * puts the component on the object it is given, hands each reference field to link() with the
 * template's JSON and the TemplateRefs, and returns the component as its base type. The factories
 * keep no state of their own.
 */
#include "services/ServiceComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "services/GamesLeaderboard.h"
#include "services/GamesSignInSheet.h"
#include "services/RewardedAdSheet.h"
#include "services/StorePurchaseSheet.h"

namespace {

using json = nlohmann::json;
using engine::fields::link;

}  // namespace

void registerServiceComponents() {
    // The registry name and the reference keys are plain strings shared with the templates, so
    // renaming one here means renaming it there too.
    engine::ComponentRegistry::add("GamesSignInSheet", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<GamesSignInSheet>();
        link(r, p, "nameInput", c.nameInput);
        // The cast makes the lambda return the base pointer, so the factories have one return type
        // whatever sheet they create.
        return static_cast<engine::Component*>(&c);
    });
    engine::ComponentRegistry::add("GamesLeaderboard", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<GamesLeaderboard>();
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "listLabel", c.listLabel);
        return static_cast<engine::Component*>(&c);
    });
    engine::ComponentRegistry::add("RewardedAdSheet", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<RewardedAdSheet>();
        link(r, p, "headlineLabel", c.headlineLabel);
        link(r, p, "countdownLabel", c.countdownLabel);
        link(r, p, "closeLabel", c.closeLabel);
        link(r, p, "card", c.card);
        link(r, p, "bubbles", c.bubbles);
        return static_cast<engine::Component*>(&c);
    });
    engine::ComponentRegistry::add("StorePurchaseSheet", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<StorePurchaseSheet>();
        // Pairs each key with the address of its field, so *field is the component's own pointer
        // and not a copy. The pairs must have one common type, which works because all five fields
        // are Label pointers.
        for (auto [key, field] : {std::pair{"titleLabel", &c.titleLabel}, std::pair{"descLabel", &c.descLabel},
                                  std::pair{"priceLabel", &c.priceLabel}, std::pair{"buyLabel", &c.buyLabel},
                                  std::pair{"cancelLabel", &c.cancelLabel}})
            link(r, p, key, *field);
        return static_cast<engine::Component*>(&c);
    });
}
