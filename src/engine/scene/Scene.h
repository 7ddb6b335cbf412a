#pragma once
// A named list of root objects. Objects in a live scene run their hooks; a scene being
// built by an asynchronous load is not live yet, so nothing in it awakes until it becomes
// the active scene. Owned by the SceneManager. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class SceneManager;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLive() const { return live_; }

    GameObject& createObject(std::string name = "GameObject");
    // Takes a detached tree as the last root.
    GameObject& addRoot(std::unique_ptr<GameObject> root);
    // A clone of `original` as a new root.
    GameObject& instantiate(const GameObject& original);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // "Root/child/grandchild" (the first segment names a root), first match or nullptr.
    GameObject* find(std::string_view path) const;
    // Depth-first search of every object by name.
    GameObject* findDeep(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;

    // Turns hooks on (awake/onEnable for active objects) or off (onDisable).
    void setLive(bool live);
    // Destroys every root now (onDisable/onDestroy run), e.g. when the scene is unloaded.
    void clear();

private:
    friend class GameObject;
    std::unique_ptr<GameObject> takeRoot(GameObject& root);
    void insertRoot(std::unique_ptr<GameObject> root, std::size_t index);

    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

} // namespace engine
