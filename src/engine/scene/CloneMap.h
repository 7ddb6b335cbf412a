#pragma once
// Original -> copy, for the objects and components of one cloned tree. Passed to
// Component::remap() after the whole copy exists.

#include <unordered_map>

namespace engine {

class GameObject;
class Component;

class CloneMap {
public:
    void add(const GameObject* original, GameObject* copy) { objects_[original] = copy; }
    void add(const Component* original, Component* copy) { components_[original] = copy; }

    // The copy of `original` when it was part of the cloned tree; otherwise `original`
    // itself (a reference to something outside the tree keeps pointing there).
    GameObject* map(GameObject* original) const {
        auto it = objects_.find(original);
        return it == objects_.end() ? original : it->second;
    }
    template <class T>
    T* map(T* original) const {
        auto it = components_.find(original);
        return it == components_.end() ? original : static_cast<T*>(it->second);
    }
    // Remaps in place: `ref = map(ref)`.
    template <class T>
    void fix(T*& ref) const { ref = map(ref); }

private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

} // namespace engine
