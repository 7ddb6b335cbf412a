#pragma once
// The scene "Game": built from the packaged template "Scene/Game", with the wheel, bonus,
// event and fish sub-templates ("Scene/GameWheel", "Scene/GameRich", "Scene/GameEvents",
// "Scene/GameFish") placed under the anchors of the same names in "UIRoot" when they exist.
#include <string_view>

namespace engine {
class Resources;
class Scene;
class SceneManager;
class GameObject;
}  // namespace engine

class GameScene {
public:
    // Factories of the play-scene components ("Game", "DropperManager", "PinForm", "Pin",
    // "Medal", "Belt", "BeltManager", "HitAction", "HitItem", "PlayFieldTouch",
    // "Animator" from frame strips), the rich, event, creature and fish
    // components (registerPlayExtrasComponents) and the "BELT" and "MEDAL" layers. `resources` (kept,
    // must outlive the templates) is where strip animations are read from. Safe to call
    // more than once.
    static void registerComponents(const engine::Resources& resources);
    // Builds the scene into `scene`; false (logged) when "Scene/Game" cannot be built.
    static bool build(engine::Scene& scene, const engine::Resources& resources);
    // registerComponents + registers "Game" with the scene manager.
    static void registerScene(engine::SceneManager& scenes, const engine::Resources& resources);
};
