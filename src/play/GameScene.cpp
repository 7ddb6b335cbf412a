/*
 * Ties the names used in the packaged templates to component classes and puts the play scene
 * together from those templates. registerScene fills the registry first and hands the scene
 * manager a builder; build then loads the main tree, hangs the sub-templates under its anchors and
 * gives the result to the scene. The factories have to be in place before a template that names
 * them is loaded. The strip lookups and the scene builder hold `resources` by reference, so it has
 * to outlive their use.
 */
#include "play/GameScene.h"

#include <nlohmann/json.hpp>

#include <array>

#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SpriteAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "lobby/MenuForm.h"
#include "lobby/PopupManager.h"
#include "rewards/ads/GoogleAds.h"
#include "play/Belt.h"
#include "play/BeltManager.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/HistoryPopup.h"
#include "play/HitAction.h"
#include "play/HitItem.h"
#include "play/Medal.h"
#include "play/Pin.h"
#include "play/PinForm.h"
#include "play/PlayExtrasComponents.h"
#include "play/PlayFieldTouch.h"
#include "play/wheel/WheelComponents.h"
#include "web/WebManager.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;
const engine::Resources* g_resources = nullptr;

}  // namespace

void GameScene::registerComponents(const engine::Resources& resources) {
    g_resources = &resources;
    // A layer is added only when none of that name exists yet, so a second call adds nothing.
    // Medal::findBeltX looks up "BELT" by name and finds no belt without it.
    for (const char* layer : {"BELT", "MEDAL"})
        if (!engine::Layers::index(layer)) engine::Layers::add(layer);
    // Reel pictures and hit effects read their frame strips like the "Animator" entries below.
    registerWheelComponents([&resources](std::string_view strip) {
        // The catalogue is asked for at each lookup instead of being captured at registration, so
        // a strip sought later is searched in the catalogue as it stands then.
        return engine::SpriteAnimation::findStrip(&resources, WebManager::catalogue(), strip);
    });

    // Strings are read straight from the entry, while pointers to other objects go through link
    // and `r`. The keys must match the template letter by letter, odd spellings such as
    // "weelParentTrans" included.
    reg<Game>("Game", [](Game& g, const json& p, engine::TemplateRefs& r) {
        g.day1Img = text(p, "day1Img");
        g.day2Img = text(p, "day2Img");
        g.day3Img = text(p, "day3Img");
        g.dayNg1Img = text(p, "dayNg1Img");
        g.dayNg2Img = text(p, "dayNg2Img");
        g.dayNg3Img = text(p, "dayNg3Img");
        link(r, p, "dayBg1", g.dayBg1);
        link(r, p, "dayBg2", g.dayBg2);
        link(r, p, "sunshineObj", g.sunshineObj);
        link(r, p, "bubbleObj", g.bubbleObj);
        link(r, p, "inGameTips", g.inGameTips);
        linkChildren(r, p, "day1BubbleSpr", g.day1BubbleSpr);
        linkChildren(r, p, "day2BubbleSpr", g.day2BubbleSpr);
        linkChildren(r, p, "day3BubbleSpr", g.day3BubbleSpr);
        link(r, p, "weelParentTrans", g.weelParentTrans);
        link(r, p, "bgShakeAni", g.bgShakeAni);
        link(r, p, "spinText", g.spinText);
        link(r, p, "medalText", g.medalText);
        link(r, p, "giftText", g.giftText);
        link(r, p, "exitBtnText", g.exitBtnText);
        link(r, p, "coinAutoBtnText", g.coinAutoBtnText);
        link(r, p, "coinAutoCheckBtnText", g.coinAutoCheckBtnText);
        link(r, p, "WheelAutoBtnText", g.WheelAutoBtnText);
        link(r, p, "WheelAutoCheckBtnText", g.WheelAutoCheckBtnText);
    });
    reg<DropperManager>("DropperManager", [](DropperManager& d, const json& p, engine::TemplateRefs& r) {
        link(r, p, "medalObjFaps", d.medalObjFaps);
        link(r, p, "dropperMain", d.dropperMain);
        link(r, p, "autoToggle", d.autoToggle);
    });
    reg<MenuForm>("MenuForm", [](MenuForm& f, const json& p, engine::TemplateRefs& r) {
        link(r, p, "buttonBG", f.buttonBG);
        f.btnOpen = p.value("btnOpen", f.btnOpen);
    });
    reg<PinForm>("PinForm", [](PinForm& f, const json& p, engine::TemplateRefs& r) {
        linkList(r, p, "pinLin1", f.pinLin1);
        linkList(r, p, "pinLin2", f.pinLin2);
        linkList(r, p, "pinLin3", f.pinLin3);
        linkList(r, p, "pinLin4", f.pinLin4);
    });
    reg<Pin>("Pin", [](Pin& pin, const json& p, engine::TemplateRefs& r) { link(r, p, "pinAnimator", pin.pinAnimator); });
    reg<Medal>("Medal", [](Medal&, const json&, engine::TemplateRefs&) {});
    reg<Belt>("Belt", [](Belt& b, const json& p, engine::TemplateRefs& r) {
        link(r, p, "beltAnimator", b.beltAnimator);
        link(r, p, "scoreText", b.scoreText);
    });
    reg<BeltManager>("BeltManager", [](BeltManager& m, const json& p, engine::TemplateRefs& r) {
        linkList(r, p, "beltList", m.beltList);
    });
    reg<HitAction>("HitAction", [](HitAction& h, const json& p, engine::TemplateRefs& r) {
        linkList(r, p, "hitAnimator", h.hitAnimator);
    });
    reg<HitItem>("HitItem", [](HitItem&, const json&, engine::TemplateRefs&) {});
    reg<PlayFieldTouch>("PlayFieldTouch", [](PlayFieldTouch& t, const json& p, engine::TemplateRefs&) {
        // The size is taken only from an array of exactly two entries: [4, 3] is used, while [4]
        // or a missing key leaves the default. An entry that is not a number makes get<float>()
        // throw.
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            t.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        t.depth = p.value("depth", 0);
    });

    reg<HistoryPopup>("HistoryPopup", [](HistoryPopup& h, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", h.titleLabel);
        link(r, p, "emptyLabel", h.emptyLabel);
        link(r, p, "closeLabel", h.closeLabel);
        link(r, p, "content", h.content);
        link(r, p, "rowTemplate", h.rowTemplate);
    });

    // Rich bonus, reel events, creatures and fish; "Animator" entries read their frame strips
    // from the packaged resources, else from the downloaded catalogue.
    registerPlayExtrasComponents();
    engine::SpriteAnimation::registerComponent([&resources](std::string_view strip) {
        return engine::SpriteAnimation::findStrip(&resources, WebManager::catalogue(), strip);
    });
}

bool GameScene::build(engine::Scene& scene, const engine::Resources& resources) {
    // An existing popup manager is kept. It and the ad object are set up before the template is
    // loaded, so they stay in place even when build returns false.
    if (!PopupManager::instance()) PopupManager::create(scene, &resources);
    GoogleAds::create(scene);
    engine::TemplateBuild game = engine::TemplateLoader::load(resources, "Scene/Game");
    // Loader errors alone do not stop the build: with a root present they are logged and the scene
    // goes ahead. A missing root ends it before this template has added anything to the scene.
    for (const auto& e : game.errors) Log::warn("scene Game: ", e);
    if (!game.root) {
        Log::error("scene Game: template \"Scene/Game\" missing or unreadable");
        return false;
    }
    // Each pair holds a resource path and the path of its anchor below the root of "Scene/Game". A
    // further sub-template needs a pair here, a larger array size and an anchor in the main
    // template.
    static constexpr std::array<std::pair<const char*, const char*>, 4> parts{{
        {"Scene/GameWheel", "UIRoot/WheelAnchor"},
        {"Scene/GameRich", "UIRoot/RichAnchor"},
        {"Scene/GameEvents", "UIRoot/EventAnchor"},
        {"Scene/GameFish", "UIRoot/FishAnchor"},
    }};
    for (const auto& [path, anchorPath] : parts) {
        engine::GameObject* anchor = game.root->find(anchorPath);
        // Parts are optional. A missing anchor or resource skips the pair without a log line, and
        // a part that loads without a root leaves its anchor as it was; neither makes build return
        // false.
        if (!anchor || !resources.exists(path)) continue;
        engine::TemplateBuild part = engine::TemplateLoader::load(resources, path);
        for (const auto& e : part.errors) Log::warn(path, ": ", e);
        if (part.root) anchor->addChild(std::move(part.root));
    }
    // This comes last because it gives `game.root` away, and the anchors above are looked up
    // through that pointer. The scene thus receives the tree with its parts already attached.
    scene.addRoot(std::move(game.root));
    return true;
}

void GameScene::registerScene(engine::SceneManager& scenes, const engine::Resources& resources) {
    registerComponents(resources);
    scenes.registerScene("Game", [&resources](engine::Scene& s) { build(s, resources); });
}
