#pragma once
// A node of the scene graph: name, tag, layer, active flag, a Transform, components and
// children.
//
// Ownership: a parent owns its children, a Scene owns its root objects, and a detached tree
// (built by the template loader or clone()) is owned by whoever holds its unique_ptr. A
// detached tree is dormant: no hook runs until it is added to a live scene (addChild on an
// object in one, or Scene::addRoot); then awake/onEnable run for everything active in it.
//
// destroy() is deferred: the object stays a child (childCount() still counts it) and keeps
// running until the end of the frame, when onDisable/onDestroy run for its subtree and it
// is freed. destroy() on a detached root does nothing (its holder frees it). Main thread only.

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;
class CloneMap;

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    static std::unique_ptr<GameObject> create(std::string name = "GameObject") {
        return std::make_unique<GameObject>(std::move(name));
    }

    // Identity.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    // Sets the layer by registered name; false (layer unchanged) when the name is unknown.
    bool setLayer(std::string_view layerName);
    // Slash-separated names from the root, e.g. "Canvas/Panel/okBtn".
    std::string path() const;

    // Activity.
    bool activeSelf() const { return active_; }
    void setActive(bool active);
    // Own flag and every ancestor's.
    bool activeInHierarchy() const;
    // Active in the hierarchy and part of a live scene: the state in which hooks run.
    bool isLive() const { return live_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    GameObject& root();
    Scene* scene() const { return scene_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Takes ownership of `child` (which must be detached) as the last child. keepWorld keeps
    // its world position/rotation/scale instead of its local values.
    GameObject& addChild(std::unique_ptr<GameObject> child, bool keepWorld = false);
    GameObject& createChild(std::string name = "GameObject");
    // Moves this object under `newParent` (nullptr: a root of its scene). Refused (false)
    // for a detached root, a move under itself or one of its descendants.
    bool setParent(GameObject* newParent, bool keepWorld = false);
    // Takes this object out of its parent or scene and hands it back (onDisable runs if it
    // was live). Cancels a pending destroy.
    std::unique_ptr<GameObject> detach();
    int siblingIndex() const;
    void setSiblingIndex(int index);  // clamped
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }

    // Lookup. find("a/b/c") walks names below this object (empty segments are skipped);
    // findChild looks at direct children only; findDeep searches the whole subtree
    // depth-first (this object excluded). All return the first match or nullptr.
    GameObject* find(std::string_view path) const;
    GameObject* findChild(std::string_view name) const;
    GameObject* findDeep(std::string_view name) const;

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> component) { return attachComponent(std::move(component)); }
    // T may also be an interface a component implements (dynamic_cast). Components
    // waiting for destruction are still returned until the end of the frame.
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its subtree depth-first; inactive objects are skipped unless
    // includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls every handler named `name` on this object's components; returns how many ran.
    int sendMessage(std::string_view name);
    // Event delivery, used by physics and the platform layer.
    void sendTriggerEnter(GameObject& other);
    void sendTriggerExit(GameObject& other);

    // Lifetime.
    void destroy();  // deferred to the end of the frame; children go with it
    bool isPendingDestroy() const { return pendingDestroy_; }
    // Moves this object to the scene of survivors (as a root, world pose kept): it then
    // lives until the engine ends.
    void dontDestroyOnLoad();
    // A token that expires when this object is freed (for callbacks that may outlive it).
    std::weak_ptr<const void> lifetime() const { return life_; }

    // Deep copy of this object, its components and children, detached. References inside
    // the copied tree are remapped through Component::remap.
    std::unique_ptr<GameObject> clone() const;
    // clone() added under `parent` (keepWorld as for addChild).
    static GameObject& instantiate(const GameObject& original, GameObject& parent, bool keepWorld = false);

private:
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend class Component;

    Component& attachComponent(std::unique_ptr<Component> component);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->template collectInChildren<T>(out, includeInactive);
    }
    std::unique_ptr<GameObject> cloneInto(CloneMap& map) const;
    void remapTree(const CloneMap& map);

    // Lifecycle plumbing (GameObject.cpp).
    bool wantsLive() const;
    void setScene(Scene* scene);
    void refreshLive();  // runs awake/onEnable/onDisable for this subtree after a change
    void goLive();
    void goDormant();
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void runDestroyHooks();  // onDisable (if live) and onDestroy for the subtree
    std::unique_ptr<GameObject> release();  // out of parent/scene, no hooks
    void purgeDestroyedComponents();

    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool active_ = true;
    bool live_ = false;  // hooks have been told it is live (awake/onEnable ran)
    bool pendingDestroy_ = false;
    bool hasPendingComponentDestroy_ = false;
    Transform transform_{*this};
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<const void> life_;
};

} // namespace engine
