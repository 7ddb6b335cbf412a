#pragma once
// The scene "Menu" and the lobby's components for templates: "Menu",
// "SettingPopup", "ChangeSelectPopup", "UploadPicPopup", "PicDrag" and "ButtonAnimator"
// (an Animator whose states the template lists). References are template paths ("@a/b").

namespace engine {
class Resources;
class Scene;
class SceneManager;
}  // namespace engine

class LobbyScene {
public:
    // Safe to call more than once.
    static void registerComponents();
    // Builds "Scene/Menu" into `scene` (with the popup registry when none exists yet);
    // false (logged) when the template cannot be built.
    static bool build(engine::Scene& scene, const engine::Resources& resources);
    // registerComponents + "Menu" with the scene manager. `resources` must outlive the run.
    static void registerScene(engine::SceneManager& scenes, const engine::Resources& resources);
};
