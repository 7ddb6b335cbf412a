/*
 * Holds the root objects of one scene and passes changes of its live state down to their trees.
 * New roots go through insertRoot, which links them to the scene, and then refreshLive, which may
 * run their hooks. Searches visit the roots in list order and return the first match. Clearing
 * runs the destroy hooks of the trees before they are freed.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() { clear(); }

GameObject& Scene::createObject(std::string name) { return addRoot(GameObject::create(std::move(name))); }

GameObject& Scene::addRoot(std::unique_ptr<GameObject> root) {
    if (!root) throw std::invalid_argument("Scene::addRoot: null object");
    GameObject& r = *root;
    // The root must be in the list and know its scene before refreshLive, because hooks started
    // there may look it up or add more roots.
    insertRoot(std::move(root), roots_.size());
    r.refreshLive();
    return r;
}

GameObject& Scene::instantiate(const GameObject& original) { return addRoot(original.clone()); }

void Scene::insertRoot(std::unique_ptr<GameObject> root, std::size_t index) {
    GameObject& r = *root;
    r.parent_ = nullptr;
    r.setScene(this);
    // An index past the end is clamped, so the root is appended.
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots_.size())), std::move(root));
    r.transform().markDirty();
}

std::unique_ptr<GameObject> Scene::takeRoot(GameObject& root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &root; });
    if (it == roots_.end()) return nullptr;
    auto out = std::move(*it);
    roots_.erase(it);
    return out;
}

GameObject* Scene::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // For "Canvas//okBtn", first is "Canvas" and rest is "/okBtn"; GameObject::find skips the
    // empty segment. With "Canvas/" rest is empty and the root itself is the match.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (first.empty()) return nullptr;
    for (auto& r : roots_) {
        if (r->name() != first) continue;
        if (rest.find_first_not_of('/') == std::string_view::npos) return r.get();
        // A miss doesn't end the search, since a later root may have the same name and contain the
        // path.
        if (auto* f = r->find(rest)) return f;
    }
    return nullptr;
}

GameObject* Scene::findDeep(std::string_view name) const {
    for (auto& r : roots_) {
        if (r->name() == name) return r.get();
        if (auto* f = r->findDeep(name)) return f;
    }
    return nullptr;
}

namespace {
GameObject* findTag(GameObject& o, std::string_view tag) {
    if (o.compareTag(tag)) return &o;
    for (auto& c : o.children())
        if (auto* f = findTag(*c, tag)) return f;
    return nullptr;
}
} // namespace

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& r : roots_)
        if (auto* f = findTag(*r, tag)) return f;
    return nullptr;
}

void Scene::setLive(bool live) {
    if (live_ == live) return;
    live_ = live;
    // Hooks may add roots and reallocate the vector, so this loop uses an index and rereads the
    // size instead of holding iterators.
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->refreshLive();
}

void Scene::clear() {
    // onDestroy hooks may add roots; go round until none are left (bounded).
    for (int round = 0; round < 16 && !roots_.empty(); ++round) {
        // The roots move to a local list first, so a root added by a hook lands in roots_ for the
        // next round and doesn't disturb this iteration.
        auto dying = std::move(roots_);
        roots_.clear();
        for (auto& r : dying) r->runDestroyHooks();
        dying.clear();
    }
    // Roots still being added after 16 rounds are freed here without a runDestroyHooks call from
    // this function.
    roots_.clear();
}

} // namespace engine
