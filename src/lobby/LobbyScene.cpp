/*
 * Teaches the template loader how to fill the lobby's components from JSON, and builds the menu
 * scene from its template. Each registration pairs a type name with a function that copies plain
 * values at once and hands references to TemplateRefs, to be resolved from template paths.
 * registerScene runs these registrations first and then gives the scene manager a builder, because
 * the types must be known before build loads "Scene/Menu". build itself makes sure the popup
 * registry and the adverts object exist before the menu's root joins the scene.
 */
#include "lobby/LobbyScene.h"

#include <nlohmann/json.hpp>

#include <type_traits>

#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/DropDown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "economy/EconomyComponents.h"
#include "social/SocialComponents.h"
#include "lobby/ChangeSelectPopup.h"
#include "lobby/Menu.h"
#include "lobby/PicDrag.h"
#include "lobby/PopupManager.h"
#include "lobby/SettingPopup.h"
#include "lobby/UploadPicPopup.h"
#include "rewards/RewardComponents.h"
#include "rewards/ads/GoogleAds.h"
#include "rewards/giveway/GivewayComponents.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

// Turns one entry of "states" into an animator state, with defaults for missing fields. `s` must
// be a JSON object, since value() throws on other kinds; the caller checks this.
engine::AnimatorState readState(const json& s) {
    engine::AnimatorState st;
    st.name = s.value("name", std::string());
    st.duration = s.value("duration", 1.f);
    // A zero or negative duration is replaced, so that a state has a positive length whatever the
    // template says.
    if (st.duration <= 0) st.duration = 0.1f;
    st.loop = s.value("loop", false);
    if (auto t = s.find("tracks"); t != s.end() && t->is_array())
        for (const json& tj : *t) {
            engine::AnimatorTrack track;
            track.path = tj.value("path", std::string());
            track.property = tj.value("property", std::string());
            // A key is a pair of numbers, as in [0.5,1.1]. Entries that are not arrays of exactly
            // two elements are skipped, and the rest keep the order of the template.
            if (auto k = tj.find("keys"); k != tj.end() && k->is_array())
                for (const json& kj : *k)
                    if (kj.is_array() && kj.size() == 2) track.keys.push_back({kj[0].get<float>(), kj[1].get<float>()});
            st.tracks.push_back(std::move(track));
        }
    return st;
}

// The strings are the JSON keys used by the templates, so renaming a field of Menu does not by
// itself call for a new key here.
void registerMenu() {
    reg<Menu>("Menu", [](Menu& m, const json& p, engine::TemplateRefs& r) {
        link(r, p, "userImg", m.userImg);
        link(r, p, "badgeImg", m.badgeImg);
        link(r, p, "backgroundImg", m.backgroundImg);
        link(r, p, "userCreditLabel", m.userCreditLabel);
        link(r, p, "userGiftLabel", m.userGiftLabel);
        link(r, p, "userNickLabel", m.userNickLabel);
        link(r, p, "smsCntLabel", m.smsCntLabel);
        link(r, p, "giftCntLabel", m.giftCntLabel);
        link(r, p, "menuObj", m.menuObj);
        link(r, p, "leaderboardSubMenuObj", m.leaderboardSubMenuObj);
        link(r, p, "canFreeChargeObj", m.canFreeChargeObj);
        link(r, p, "picBtnLabel", m.picBtnLabel);
        link(r, p, "giftBtnLabel", m.giftBtnLabel);
        link(r, p, "freeBtnLabel", m.freeBtnLabel);
        link(r, p, "invenBtnLabel", m.invenBtnLabel);
        link(r, p, "rankBtnLabel", m.rankBtnLabel);
        link(r, p, "oddsBtnLabel", m.oddsBtnLabel);
        link(r, p, "collectBtnLabel", m.collectBtnLabel);
        link(r, p, "chatBtnLabel", m.chatBtnLabel);
        link(r, p, "exitBtnLabel", m.exitBtnLabel);
        link(r, p, "dailyAni", m.dailyAni);
        link(r, p, "dailySpinAni", m.dailySpinAni);
        // The component's own value serves as the default, so a template without this key leaves
        // the initial countdown as the class sets it.
        m.getMailCountTime = p.value("getMailCountTime", m.getMailCountTime);
    });
}

void registerPopups() {
    reg<SettingPopup>("SettingPopup", [](SettingPopup& s, const json& p, engine::TemplateRefs& r) {
        // Pairs each JSON key with a pointer to the member it fills, so one loop can link them
        // all. A new label needs one more row here.
        static const std::pair<const char*, engine::Label* SettingPopup::*> labels[] = {
            {"titleLabel", &SettingPopup::titleLabel},       {"volumeLabel", &SettingPopup::volumeLabel},
            {"langLabel", &SettingPopup::langLabel},         {"logoutLabel", &SettingPopup::logoutLabel},
            {"changePwdLabel", &SettingPopup::changePwdLabel}, {"musicProvLabel", &SettingPopup::musicProvLabel},
            {"teamNameLabel", &SettingPopup::teamNameLabel}, {"musicNameLabel", &SettingPopup::musicNameLabel},
            {"webPageLabel", &SettingPopup::webPageLabel},   {"langlistLabel", &SettingPopup::langlistLabel},
            {"teamLabel", &SettingPopup::teamLabel},         {"musicLabel", &SettingPopup::musicLabel},
            {"webLabel", &SettingPopup::webLabel},           {"realityLabel", &SettingPopup::realityLabel},
        };
        for (const auto& [key, field] : labels) link(r, p, key, s.*field);
        link(r, p, "volumeSlider", s.volumeSlider);
        link(r, p, "lngPopupList", s.lngPopupList);
        link(r, p, "realityList", s.realityList);
    });
    reg<ChangeSelectPopup>("ChangeSelectPopup", [](ChangeSelectPopup& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "myGCoinTitleLabel", c.myGCoinTitleLabel);
        link(r, p, "gCoinLabel", c.gCoinLabel);
        link(r, p, "changeBtnLabel", c.changeBtnLabel);
        link(r, p, "cCoinSlider", c.cCoinSlider);
        link(r, p, "selectCCoinInput", c.selectCCoinInput);
    });
    reg<UploadPicPopup>("UploadPicPopup", [](UploadPicPopup& u, const json& p, engine::TemplateRefs& r) {
        link(r, p, "choiceObj", u.choiceObj);
        link(r, p, "selectObj", u.selectObj);
        link(r, p, "loadingObj", u.loadingObj);
        link(r, p, "pathObj", u.pathObj);
        link(r, p, "pathInput", u.pathInput);
        link(r, p, "galleryBtnLabel", u.galleryBtnLabel);
        link(r, p, "cameraBtnLabel", u.cameraBtnLabel);
        link(r, p, "cropBtnObj", u.cropBtnObj);
        link(r, p, "pathHintLabel", u.pathHintLabel);
        link(r, p, "copyImg", u.copyImg);
        link(r, p, "userImg", u.userImg);
        link(r, p, "frameDrag", u.frameDrag);
        // Fills the slots by position: entry i of the array goes to slot i. Entries beyond the
        // number of slots are ignored, and a shorter array leaves the remaining slots as they
        // were.
        if (auto it = p.find("cropPostionObj"); it != p.end() && it->is_array())
            for (std::size_t i = 0; i < it->size() && i < u.cropPostionObj.size(); ++i) {
                // A non-string entry is skipped without closing the gap, so in ["@a", null, "@b"]
                // the last path still belongs to slot 2.
                if (!(*it)[i].is_string()) continue;
                std::string path = (*it)[i].get<std::string>();
                // The path is looked up when the deferred function runs, not here. The function
                // keeps the address of the slot, so the component has to stay in place until then;
                // the path is copied because the local string is gone by that time.
                engine::GameObject** slot = &u.cropPostionObj[i];
                r.defer([slot, path](const engine::TemplateRefs& refs) { *slot = refs.object(path); });
            }
    });
    reg<PicDrag>("PicDrag", [](PicDrag& d, const json& p, engine::TemplateRefs& r) {
        // Both plain values keep the component's defaults when absent, and "size" is also ignored
        // unless it is an array of exactly two elements.
        d.moveType = p.value("moveType", d.moveType);
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            d.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        link(r, p, "mainMaskPanel", d.mainMaskPanel);
        link(r, p, "maskCollider", d.maskCollider);
        link(r, p, "ltMoveBtn", d.ltMoveBtn);
        link(r, p, "rtMoveBtn", d.rtMoveBtn);
        link(r, p, "lbMoveBtn", d.lbMoveBtn);
        link(r, p, "rbMoveBtn", d.rbMoveBtn);
        link(r, p, "picturePopup", d.picturePopup);
    });
    // {"type":"ButtonAnimator","states":[{"name":"Default","duration":1,"loop":true,
    //   "tracks":[{"property":"scale","keys":[[0,1],[0.5,1.1],[1,1]]}]}]}; the first is the default.
    engine::ComponentRegistry::add("ButtonAnimator", [](engine::GameObject& go, const json& p,
                                                        engine::TemplateRefs&) -> engine::Component* {
        // The states are read before the Animator is added, so a JSON type error thrown by
        // readState leaves the object without a half-filled component. Entries that are not
        // objects are dropped.
        std::vector<engine::AnimatorState> states;
        if (auto it = p.find("states"); it != p.end() && it->is_array())
            for (const json& s : *it)
                if (s.is_object()) states.push_back(readState(s));
        auto& a = go.addComponent<engine::Animator>();
        a.ambient = true;  // attention loops: they may run at the lower idle rate
        // Added in template order, which matters because the first state is the default one.
        for (auto& s : states) a.addState(std::move(s));
        return &a;
    });
}

}  // namespace

// Covers the economy, social, reward and giveway components as well as the lobby's own, so that
// templates can name types from all of these groups.
void LobbyScene::registerComponents() {
    registerMenu();
    registerEconomyComponents();
    registerSocialComponents();
    registerPopups();
    registerRewardComponents();
    registerGivewayComponents();
}

bool LobbyScene::build(engine::Scene& scene, const engine::Resources& resources) {
    // An existing registry is kept, so its popups are not created a second time when the menu is
    // built again. A new one receives the address of `resources`.
    if (!PopupManager::instance()) PopupManager::create(scene, &resources);
    GoogleAds::create(scene);
    engine::TemplateBuild menu = engine::TemplateLoader::load(resources, "Scene/Menu");
    // Errors in parts of the template are only logged, and the scene is still built from what
    // could be read. Only a missing root makes the build fail.
    for (const auto& e : menu.errors) Log::warn("scene Menu: ", e);
    if (!menu.root) {
        Log::error("scene Menu: template \"Scene/Menu\" missing or unreadable");
        return false;
    }
    scene.addRoot(std::move(menu.root));
    return true;
}

void LobbyScene::registerScene(engine::SceneManager& scenes, const engine::Resources& resources) {
    registerComponents();
    // The builder runs later, whenever the scene is loaded, so it keeps a pointer to the resources
    // and not a copy.
    const engine::Resources* res = &resources;
    scenes.registerScene("Menu", [res](engine::Scene& s) { build(s, *res); });
}
