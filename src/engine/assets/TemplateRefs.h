#pragma once
// References between objects of one template, resolved after the whole tree is built.
//
// A reference is a path from the template's root: "@" is the root itself, "@panel/okBtn"
// is the child "okBtn" of the root's child "panel". A path may also be written without the
// leading '@'. Factories hand work that needs other objects to `defer`; the loader runs the
// deferred steps in registration order once every object and component exists.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class TemplateRefs {
public:
    explicit TemplateRefs(GameObject* root = nullptr) : root_(root) {}

    // The object at `ref`, or nullptr (an empty ref gives nullptr; an unknown path is also
    // recorded as an error so a broken template shows up in the load's error list).
    GameObject* object(std::string_view ref) const;

    // First component of type T on the object at `ref`, or nullptr. (G defers the use of
    // GameObject until the caller has included it.)
    template <class T, class G = GameObject>
    T* component(std::string_view ref) const {
        G* go = object(ref);
        return go ? go->template getComponent<T>() : nullptr;
    }

    void defer(std::function<void(const TemplateRefs&)> step) { deferred_.push_back(std::move(step)); }

    // Called by the loader: runs every deferred step once (steps added meanwhile run too).
    void resolveAll();

    void setRoot(GameObject* root) { root_ = root; }
    GameObject* root() const { return root_; }

    void addError(std::string message) const { errors_.push_back(std::move(message)); }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    GameObject* root_;
    std::vector<std::function<void(const TemplateRefs&)>> deferred_;
    mutable std::vector<std::string> errors_;
};

} // namespace engine
