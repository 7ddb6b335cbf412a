#pragma once
// The popup registry: every popup is made once from the template "Popup/" + name, kept as a
// child of the registry's object (which survives scene changes) and shown or hidden by name.
// `nowOpenPopup` lists names from first showing until hidden through the registry, oldest
// first, for the back key. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Resources;
class Scene;
}  // namespace engine

class PopupManager : public engine::Cloneable<PopupManager> {
public:
    static PopupManager* _instance;
    // The registry in use (the first one created), or nullptr.
    static PopupManager* instance() { return _instance; }

    // Makes the registry object "PopupManager" as a root of `scene`; it moves to the
    // survivors when it wakes. Its scale is the UI root's, so popups use design pixels, and
    // its panel depth puts popups in front of scene widgets.
    static PopupManager& create(engine::Scene& scene, const engine::Resources* resources = nullptr);

    std::map<std::string, engine::GameObject*> popups;
    std::vector<std::string> nowOpenPopup;

    // Shown popup, made from its template on first use; nullptr when there is no template.
    engine::GameObject* showPopup(const std::string& name);
    engine::GameObject* getPopup(const std::string& name) const;
    void hidePopup(const std::string& name);
    void hidePopup(const std::vector<std::string>& names);
    void hideAllPopup();
    // Destroys the popup and forgets it. An unregistered name is a caller error: logged, ignored.
    void removePopup(const std::string& name);
    // Hides the oldest open popup; false when none is open.
    bool escClosePopup();
    // Once a second: counts UserMenuData::chargeTime down to 0.
    void gameTimer();

    // Where templates are read from (nullptr: the packaged resources' default folder).
    void setResources(const engine::Resources* resources) { resources_ = resources; }

    // Plays the button sound "btn" on channel 0 when a sound player exists.
    static void playButtonSound();

    PopupManager();
    PopupManager(const PopupManager& o);
    ~PopupManager() override;
    void awake() override;
    void onDestroy() override;

    // How far above its template's panel depth a shown popup may be stacked.
    static constexpr int kMostStacked = 4;

private:
    void installHooks();
    // Puts a shown popup in front of the other shown popups of its layer (its template's
    // panel depth), a step above the highest of them: a box shown while another of the same
    // layer is up covers it whole instead of mixing their widgets.
    void stackOnTop(const std::string& name, engine::GameObject& popup);
    const engine::Resources* resources_ = nullptr;
    std::unique_ptr<engine::Resources> defaultResources_;
    std::map<std::string, int> layerOf_;  // each popup's template panel depth
};
