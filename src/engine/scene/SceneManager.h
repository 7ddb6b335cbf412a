#pragma once
// Scenes by name and the change from one to the next.
//
//   scenes.registerScene("Game", [](Scene& s) { s.createObject("WheelPnnel")...; });
//   scenes.loadScene("Game");                 // applied at the end of this frame
//   auto op = scenes.loadSceneAsync("Game");  // built over the next frames, see below
//
// A change destroys every object of the active scene (onDisable, onDestroy), then the new
// scene becomes active and live (awake/onEnable; start before its first update in the next
// frame). Objects moved to the survivors scene (GameObject::dontDestroyOnLoad) are kept.
//
// Asynchronous load: from the frame after the call, one build step runs per frame at the
// end of the frame, into a scene that is not live yet; progress goes 0 -> 0.9 over the
// steps. When every step is done and allowSceneActivation is true, the switch happens at
// the end of that or a later frame; then progress is 1 and isDone is true (never within the
// frame of the call). An unknown name fails: logged, isDone and failed true, scene kept.
// A later loadScene/loadSceneAsync replaces a pending one (the replaced operation fails).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene;
class GameObject;

using SceneBuilder = std::function<void(Scene&)>;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return sceneName_; }
    // When false, the load stops at 0.9 until it is set again.
    bool allowSceneActivation = true;
    // Called once when done (successfully or not).
    std::function<void(AsyncOperation&)> completed;

private:
    friend class SceneManager;
    void finish(bool ok);
    std::string sceneName_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

class SceneManager {
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // One builder, or several steps that an asynchronous load spreads over frames.
    void registerScene(std::string name, SceneBuilder builder);
    void registerScene(std::string name, std::vector<SceneBuilder> steps);
    bool hasScene(std::string_view name) const;

    // Returns false (and logs) for an unknown name; the change happens at the end of the frame.
    bool loadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);

    // The scene that is running (an empty "Untitled" scene before any load).
    Scene& activeScene() { return *active_; }
    const std::string& activeSceneName() const;
    Scene& survivors() { return *survivors_; }
    // Searched in the active scene, then the survivors.
    GameObject* find(std::string_view path) const;
    GameObject* findDeep(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    // Live scenes in update order (active, then survivors).
    std::vector<Scene*> liveScenes() const;

    // Called by the engine at the end of each frame: advances and applies scene changes.
    void endOfFrame(unsigned long long frameCount);
    // Destroys all scenes now (engine shutdown).
    void shutdown();

private:
    struct Entry {
        std::vector<SceneBuilder> steps;
    };
    struct Pending {
        std::string name;
        std::shared_ptr<AsyncOperation> op;  // null for loadScene
        std::unique_ptr<Scene> staging;
        std::size_t nextStep = 0;
        unsigned long long requestedFrame = 0;
        bool requestedFrameSet = false;
    };
    void activate(std::unique_ptr<Scene> scene);

    std::unordered_map<std::string, Entry> registry_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> survivors_;
    std::unique_ptr<Pending> pending_;
};

} // namespace engine
