#include "economy/EconomyComponents.h"

#include <nlohmann/json.hpp>

#include "economy/aquarium/LobbyFish.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PopupFish.h"
#include "economy/aquarium/PopupFishManager.h"
#include "economy/aquarium/PopupPropManager.h"
#include "economy/aquarium/PropDrag.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TemplateFields.h"
#include "engine/ui/Label.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

void registerAquarium() {
    reg<LobbyFish>("LobbyFish", [](LobbyFish& f, const json& p, engine::TemplateRefs& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<PopupFish>("PopupFish", [](PopupFish& f, const json& p, engine::TemplateRefs& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<LobbyFishManager>("LobbyFishManager");
    reg<PopupFishManager>("PopupFishManager");
    reg<PropDrag>("PropDrag", [](PropDrag& d, const json& p, engine::TemplateRefs&) {
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            d.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    });
    reg<PropItem>("PropItem", [](PropItem& i, const json& p, engine::TemplateRefs& r) { link(r, p, "dragObj", i.dragObj); });
    reg<PropManager>("PropManager", [](PropManager& m, const json& p, engine::TemplateRefs& r) {
        link(r, p, "propLayer1", m.propLayer1);
        link(r, p, "propLayer2", m.propLayer2);
        link(r, p, "moveBtnLabel", m.moveBtnLabel);
        link(r, p, "layerBtnForm", m.layerBtnForm);
    });
    reg<PopupPropManager>("PopupPropManager", [](PopupPropManager& m, const json& p, engine::TemplateRefs& r) {
        link(r, p, "propLayer1", m.propLayer1);
        link(r, p, "propLayer2", m.propLayer2);
    });
}

}  // namespace

void registerEconomyComponents() { registerAquarium(); }
