/*
 * Connects the boot screens to the template system and the scene manager. Component factories are
 * registered first, under the type names the templates use; each adds its component to the object
 * being built and links the named template references to the component's pointer fields. The scene
 * builders run later, when a scene is made: they create the objects that outlive scenes, then load
 * the packaged template and hang its root in the scene. Factories must therefore be registered
 * before a builder runs, which registerBootScenes ensures.
 */
#include "boot/BootScenes.h"

#include <nlohmann/json.hpp>

#include <type_traits>

#include "boot/ChangePasswordPopup.h"
#include "boot/Company.h"
#include "boot/FindPwdPopup.h"
#include "boot/GooglePlayManager.h"
#include "rewards/ads/GoogleAds.h"
#include "boot/JoinPopup.h"
#include "boot/LoginPopup.h"
#include "boot/NickNamePopup.h"
#include "boot/Title.h"
#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "lobby/PopupManager.h"
#include "services/ServiceComponents.h"

namespace {

using json = nlohmann::json;
using engine::fields::link;

// A factory that adds C and links each named field.
template <class C, class... Fields>
void regLinked(const char* type, std::pair<const char*, Fields C::*>... fields) {
    // Captures by value, because the factory is kept in the registry and runs long after the pairs
    // passed in are gone. The fold below calls link once for each pair, in the order given.
    engine::ComponentRegistry::add(type, [=](engine::GameObject& go, const json& p, engine::TemplateRefs& refs) {
        auto& c = go.addComponent<C>();
        (link(refs, p, fields.first, c.*(fields.second)), ...);
        // The cast makes the lambda return the base pointer instead of the concrete component
        // type.
        return static_cast<engine::Component*>(&c);
    });
}

// Pairs a template key with a member pointer. It exists so that C and F are deduced from the
// member, which keeps the lists below free of written-out types. A key has to match the template's
// spelling, including its case: LoginPopup uses "IdInput" where JoinPopup uses "IDInput".
template <class C, class F>
std::pair<const char*, F C::*> f(const char* key, F C::*member) {
    return {key, member};
}

// Loads the template at path and gives its root to the scene. Without a root the scene stays as it
// was and the failure is logged.
void buildFromTemplate(engine::Scene& scene, const engine::Resources& resources, const char* path) {
    engine::TemplateBuild t = engine::TemplateLoader::load(resources, path);
    // These are only warnings: a template with errors is still used as long as it has a root.
    for (const auto& e : t.errors) Log::warn(path, ": ", e);
    if (!t.root) {
        Log::error("boot: template \"", path, "\" missing or unreadable");
        return;
    }
    // Scene templates are laid out in design pixels, like the popups.
    t.root->transform().setLocalScale(engine::RenderBackend::kUnitsPerPixel);
    // Hands over ownership and leaves t.root null, so the scale has to be set before this.
    scene.addRoot(std::move(t.root));
}

}  // namespace

// A new pointer field in one of these classes needs its pair here as well, or the template's
// reference never reaches it and the field keeps its null default.
void registerBootComponents() {
    registerServiceComponents();
    // The Animator field comAni has no pair; only aniObj is linked from the template.
    regLinked<Company>("Company", f("aniObj", &Company::aniObj));
    regLinked<Title>("Title", f("titlePanel", &Title::titlePanel), f("titleLabel", &Title::titleLabel),
                     f("loadingLabel", &Title::loadingLabel), f("verLabel", &Title::verLabel),
                     f("downloadBar", &Title::downloadBar), f("bgTitleImg", &Title::bgTitleImg),
                     f("bgTitle1Img", &Title::bgTitle1Img), f("bgTitle2Img", &Title::bgTitle2Img));
    regLinked<LoginPopup>("LoginPopup", f("TitleLabel", &LoginPopup::TitleLabel), f("IDLabel", &LoginPopup::IDLabel),
                          f("PwdLabel", &LoginPopup::PwdLabel), f("LoginLabel", &LoginPopup::LoginLabel),
                          f("JoinLabel", &LoginPopup::JoinLabel), f("FindPwdLabel", &LoginPopup::FindPwdLabel),
                          f("IdInput", &LoginPopup::IdInput), f("PwdInput", &LoginPopup::PwdInput),
                          f("googleBtn", &LoginPopup::googleBtn));
    regLinked<JoinPopup>("JoinPopup", f("TitleLabel", &JoinPopup::TitleLabel), f("IDLabel", &JoinPopup::IDLabel),
                         f("PwdLabel", &JoinPopup::PwdLabel), f("EmailLabel", &JoinPopup::EmailLabel),
                         f("JoinLabel", &JoinPopup::JoinLabel), f("CloseLabel", &JoinPopup::CloseLabel),
                         f("IDInput", &JoinPopup::IDInput), f("Pwd1Input", &JoinPopup::Pwd1Input),
                         f("Pwd2Input", &JoinPopup::Pwd2Input), f("EmailInput", &JoinPopup::EmailInput));
    regLinked<FindPwdPopup>("FindPwdPopup", f("TitleLabel", &FindPwdPopup::TitleLabel),
                            f("IDLabel", &FindPwdPopup::IDLabel), f("EmailLabel", &FindPwdPopup::EmailLabel),
                            f("FdPwdLabel", &FindPwdPopup::FdPwdLabel), f("CloseLabel", &FindPwdPopup::CloseLabel),
                            f("IdInput", &FindPwdPopup::IdInput), f("EmailInput", &FindPwdPopup::EmailInput));
    regLinked<ChangePasswordPopup>(
        "ChangePasswordPopup", f("TitleLabel", &ChangePasswordPopup::TitleLabel),
        f("OldPwdLabel", &ChangePasswordPopup::OldPwdLabel), f("NewPwdLabel", &ChangePasswordPopup::NewPwdLabel),
        f("ChangeLabel", &ChangePasswordPopup::ChangeLabel), f("OldPwdInput", &ChangePasswordPopup::OldPwdInput),
        f("NewPwd1Input", &ChangePasswordPopup::NewPwd1Input), f("NewPwd2Input", &ChangePasswordPopup::NewPwd2Input));
    regLinked<NickNamePopup>("NickNamePopup", f("contentText", &NickNamePopup::contentText),
                             f("nameInputText", &NickNamePopup::nameInputText),
                             f("okBtnText", &NickNamePopup::okBtnText), f("nameInput", &NickNamePopup::nameInput));
}

// The builders keep a reference to resources and use it each time a scene is built, so resources
// must outlive the scene manager's use of them.
void registerBootScenes(engine::SceneManager& scenes, const engine::Resources& resources) {
    registerBootComponents();
    scenes.registerScene("Company", [&resources](engine::Scene& s) {
        // The registry outlives the scene, so it is made only when none exists. It comes before
        // the template so that popups are available to the components built from it.
        if (!PopupManager::instance()) PopupManager::create(s, &resources);
        // Needs no guard of its own: create returns the existing manager when there is one.
        GooglePlayManager::create(s);
        buildFromTemplate(s, resources, "Scene/Company");
    });
    scenes.registerScene("Title", [&resources](engine::Scene& s) {
        // Repeated from "Company" so that "Title" also works as the first scene of a run.
        if (!PopupManager::instance()) PopupManager::create(s, &resources);
        GooglePlayManager::create(s);
        GoogleAds::create(s);
        buildFromTemplate(s, resources, "Scene/Title");
    });
}
