#include "play/PlayExtrasComponents.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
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

template <class T>
void link(engine::TemplateRefs& refs, const json& p, const char* key, T*& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return;
    std::string path = it->get<std::string>();
    refs.defer([&out, path](const engine::TemplateRefs& r) {
        engine::GameObject* o = r.object(path);
        if (!o) r.addError(path + ": not found");
        if constexpr (std::is_same_v<T, engine::GameObject>) {
            out = o;
        } else {
            out = o ? o->getComponent<T>() : nullptr;
            if (o && !out) r.addError(path + ": missing component");
        }
    });
}

void linkList(engine::TemplateRefs& refs, const json& p, const char* key, std::vector<engine::GameObject*>& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_array()) return;
    std::vector<std::string> paths;
    for (const auto& v : *it)
        if (v.is_string()) paths.push_back(v.get<std::string>());
    out.assign(paths.size(), nullptr);
    refs.defer([&out, paths](const engine::TemplateRefs& r) {
        for (std::size_t i = 0; i < paths.size() && i < out.size(); ++i) {
            out[i] = r.object(paths[i]);
            if (!out[i]) r.addError(paths[i] + ": not found");
        }
    });
}

template <class T, class Fn>
void reg(const char* name, Fn fill) {
    engine::ComponentRegistry::add(name, [fill](engine::GameObject& go, const json& p, engine::TemplateRefs& refs) {
        auto& c = go.addComponent<T>();
        fill(c, p, refs);
        return static_cast<engine::Component*>(&c);
    });
}

template <class T>
void regPlain(const char* name) {
    reg<T>(name, [](T&, const json&, engine::TemplateRefs&) {});
}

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
        linkList(r, p, "eventThunder", e.eventThunder);
        link(r, p, "eventSubMarine", e.eventSubMarine);
        link(r, p, "eventBoomMarine", e.eventBoomMarine);
        link(r, p, "boomObject", e.boomObject);
    });
    reg<MarineMss>("MarineMss", [](MarineMss& m, const json& p, R& r) {
        link(r, p, "boomObject", m.boomObject);
        linkList(r, p, "missailObject", m.missailObject);
    });
    reg<MarineBoom>("MarineBoom", [](MarineBoom& m, const json& p, R& r) { linkList(r, p, "boomObject", m.boomObject); });
    regPlain<Lighting>("Lighting");
    regPlain<YesiManager>("YesiManager");
    regPlain<FishManager>("FishManager");
    reg<Fish>("Fish", [](Fish& f, const json& p, R& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<Plankton>("Plankton", [](Plankton& c, const json& p, R& r) { linkList(r, p, "plankObj", c.plankObj); });
    reg<Hepari>("Hepari", [](Hepari& c, const json& p, R& r) { linkList(r, p, "hepariObject", c.hepariObject); });
    reg<Girl>("Girl", [](Girl& c, const json& p, R& r) {
        linkList(r, p, "girlItemObj", c.girlItemObj);
        linkList(r, p, "girlFrontItemObj", c.girlFrontItemObj);
    });
    reg<Shark>("Shark", [](Shark& c, const json& p, R& r) {
        linkList(r, p, "sharkItemObj", c.itemObj);
        link(r, p, "brokenGlassObj", c.brokenGlassObj);
    });
    reg<Dolphin>("Dolphin", [](Dolphin& c, const json& p, R& r) {
        linkList(r, p, "dolphinItemObj", c.itemObj);
        link(r, p, "brokenGlassObj", c.brokenGlassObj);
    });
    regPlain<DragonBlue>("DragonBlue");
    regPlain<Dragon>("Dragon");
}
