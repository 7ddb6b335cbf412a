/*
 * Shows popups by name, building each from its template at first use and afterwards switching the
 * same object on and off. showPopup() is the main path: it looks in `popups`, loads the template
 * when the name is missing and lets stackOnTop() choose the panel depth. create() makes the
 * object; awake() claims `_instance`, starts the one-second timer and installs the hooks through
 * which the web error box, the alarm text and the back key reach the registry.
 */
#include "lobby/PopupManager.h"

#include <algorithm>

#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Input.h"
#include "engine/ui/Panel.h"
#include "lobby/AlramNotice.h"
#include "lobby/MessageBox.h"
#include "lobby/SoundManager.h"
#include "web/WebManager.h"

PopupManager* PopupManager::_instance = nullptr;

PopupManager::PopupManager() = default;
// A copy takes over only the template source. The popup pointers, the open list and the layers
// describe children of the original object, so the copy starts with none.
PopupManager::PopupManager(const PopupManager& o) : Cloneable(o), resources_(o.resources_) {}
PopupManager::~PopupManager() = default;

PopupManager& PopupManager::create(engine::Scene& scene, const engine::Resources* resources) {
    auto root = engine::GameObject::create("PopupManager");
    root->transform().setLocalScale(engine::RenderBackend::kUnitsPerPixel);
    auto& panel = root->addComponent<engine::Panel>();
    panel.depth = 1000;  // popups draw over every scene's widgets
    auto& pm = root->addComponent<PopupManager>();
    pm.resources_ = resources;
    // Moved to the survivors here rather than in awake(): awake runs while the scene walks
    // its roots, which must not change under it.
    scene.addRoot(std::move(root)).dontDestroyOnLoad();
    return pm;
}

void PopupManager::awake() {
    // Returning here also keeps a second registry from starting its own timer, which would count
    // chargeTime down twice a second.
    if (_instance && _instance != this) {
        // A later scene's registry is not used; the first one stays in charge.
        setEnabled(false);
        return;
    }
    _instance = this;
    invokeRepeating("gameTimer", 1.0f, 1.0f, [this] { gameTimer(); });
    installHooks();
}

void PopupManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

void PopupManager::installHooks() {
    // The hooks capture nothing and look `_instance` up at each call, so they do nothing once
    // onDestroy() has cleared it.
    Global::hooks.showPopup = [](const std::string& name) {
        if (_instance) _instance->showPopup(name);
    };
    Global::hooks.alramMessage = [](const std::string& text) {
        if (!_instance) return;
        if (engine::GameObject* go = _instance->showPopup("AlramNotice"))
            if (auto* notice = go->getComponent<AlramNotice>()) notice->alramStringData.push_back(text);
    };
    // Error boxes of the web channel: one OK button whose handler the caller gives.
    WebManager::showErrorBox = [](const std::string& key, std::function<void()> onOk) {
        if (!_instance) return;
        // The busy box is drawn above message boxes: it would cover the box's only button.
        _instance->hidePopup("LoadingPopup");
        engine::GameObject* go = _instance->showPopup("MessageBox");
        auto* box = go ? go->getComponent<MessageBox>() : nullptr;
        if (!box) return;
        box->initMessageBox(Global::localize(key), Global::localize("OK"), "");
        if (onOk) box->onOk += std::move(onOk);
    };
    // A back handler that is already installed is kept; the registry only fills an empty place.
    if (engine::Input* in = engine::Input::current(); in && !in->hasBackHandler())
        in->setBackHandler([] {
            if (_instance) _instance->escClosePopup();
        });
}

void PopupManager::stackOnTop(const std::string& name, engine::GameObject& popup) {
    auto* panel = popup.getComponent<engine::Panel>();
    if (!panel) return;
    // try_emplace stores the depth at the first showing only. panel->depth is overwritten below,
    // so reading it again later would give a stacked depth, not the template's.
    const int layer = layerOf_.try_emplace(name, panel->depth).first->second;
    int depth = layer;
    for (const auto& [other, go] : popups) {
        // The popup itself is skipped, or each repeated showing would lift it above its own last
        // depth.
        if (other == name || !go->activeSelf()) continue;
        auto found = layerOf_.find(other);
        auto* p = go->getComponent<engine::Panel>();
        if (found != layerOf_.end() && found->second == layer && p) depth = std::max(depth, p->depth + 1);
    }
    // With a layer of 10, a popup shown alone gets 10, a second one 11 and a third 12. The cap of
    // layer + 4 stops at 14, so a long stack cannot climb without limit into higher layers.
    panel->depth = std::min(depth, layer + kMostStacked);
}

engine::GameObject* PopupManager::showPopup(const std::string& name) {
    if (auto it = popups.find(name); it != popups.end()) {
        it->second->setActive(true);
        stackOnTop(name, *it->second);
        return it->second;
    }
    const engine::Resources* res = resources_;
    if (!res) {
        if (!defaultResources_) defaultResources_ = std::make_unique<engine::Resources>();
        res = defaultResources_.get();
    }
    engine::TemplateBuild build = engine::TemplateLoader::load(*res, "Popup/" + name);
    for (const auto& e : build.errors) BW_LOG_WARN("popup ", name, ": ", e);
    if (!build.root) return nullptr;
    // The registry's root already carries the units-per-pixel scale; a local scale of 1 makes the
    // popup inherit it once.
    build.root->transform().setLocalScale(1.0f);
    build.root->setActive(true);
    engine::GameObject& popup = gameObject().addChild(std::move(build.root));
    popups[name] = &popup;
    nowOpenPopup.push_back(name);
    stackOnTop(name, popup);
    return &popup;
}

engine::GameObject* PopupManager::getPopup(const std::string& name) const {
    auto it = popups.find(name);
    return it == popups.end() ? nullptr : it->second;
}

void PopupManager::hidePopup(const std::string& name) {
    auto it = popups.find(name);
    if (it == popups.end()) return;
    it->second->setActive(false);
    std::erase(nowOpenPopup, name);
}

void PopupManager::hidePopup(const std::vector<std::string>& names) {
    for (const auto& n : names) hidePopup(n);
}

void PopupManager::hideAllPopup() {
    for (auto& [name, go] : popups) go->setActive(false);
    nowOpenPopup.clear();
}

void PopupManager::removePopup(const std::string& name) {
    auto it = popups.find(name);
    if (it == popups.end()) {
        BW_LOG_WARN("removePopup: no popup named ", name);
        return;
    }
    // The layerOf_ entry stays, so a popup built again under this name keeps the layer recorded
    // the first time.
    it->second->destroy();
    popups.erase(it);
    std::erase(nowOpenPopup, name);
}

bool PopupManager::escClosePopup() {
    if (nowOpenPopup.empty()) return false;
    // Copied, not referenced: hidePopup() erases the name from nowOpenPopup, which would change
    // the string while it is still being compared.
    std::string oldest = nowOpenPopup.front();
    hidePopup(oldest);
    return true;
}

void PopupManager::gameTimer() {
    if (UserMenuData::chargeTime > 0) --UserMenuData::chargeTime;
}

void PopupManager::playButtonSound() {
    // existing() is used so that a button press never creates a sound player just to click.
    if (SoundManager* sm = SoundManager::existing()) sm->Play(0, "btn", false);
}
