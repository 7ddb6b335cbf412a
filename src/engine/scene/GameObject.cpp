/*
 * Keeps a tree of owned objects with components and decides when their hooks run. Whether an
 * object is live follows from its own active flag and its parent's live state, or the scene's for
 * a root; a change of parent or active flag is followed by refreshLive, which fires hooks only
 * when the live state really changes. Removal has two stages: destroy marks and queues, while
 * hooks and erasing come later. Cloning copies the tree first and redirects inner references
 * second. Hooks can change the tree during a walk, so the walks that run them use indexes.
 */
#include "engine/scene/GameObject.h"

#include "core/Log.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Invoker.h"
#include "engine/time/RoutineScheduler.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
struct WorldPose {
    Vec3 position;
    float rotation;
    Vec3 scale;
};

WorldPose worldPose(const Transform& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

// World scale is divided by the parent's, so 2 under a parent of 4 becomes a local 0.5; an axis
// where the parent is 0 keeps the world value. Call it after the new parent is set.
void applyWorldPose(Transform& t, const WorldPose& pose) {
    Vec3 parentScale{1, 1, 1};
    if (const Transform* p = t.parent()) parentScale = p->lossyScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    t.setLocalScale({div(pose.scale.x, parentScale.x), div(pose.scale.y, parentScale.y),
                     div(pose.scale.z, parentScale.z)});
    t.setRotation(pose.rotation);
    t.setPosition(pose.position);
}
} // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)), life_(std::make_shared<char>(0)) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    if (layer >= 0 && layer < Layers::kCount) layer_ = layer;
}

bool GameObject::setLayer(std::string_view layerName) {
    auto index = Layers::index(layerName);
    if (!index) return false;
    layer_ = *index;
    return true;
}

std::string GameObject::path() const {
    std::string out = name_;
    for (const GameObject* p = parent_; p; p = p->parent_) out = p->name_ + "/" + out;
    return out;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// Looks only one level up: the parent's live_ already stands for its ancestors and scene, so
// parents have to be refreshed before children.
bool GameObject::wantsLive() const {
    if (!active_) return false;
    if (parent_) return parent_->live_;
    return scene_ && scene_->isLive();
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshLive();
}

// Sets the pointer for the whole subtree but fires no hooks; callers refresh the live state
// afterwards.
void GameObject::setScene(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->setScene(scene);
}

void GameObject::refreshLive() {
    const bool want = wantsLive();
    if (want && !live_) goLive();
    else if (!want && live_) goDormant();
}

// awake for every component first, then onEnable, then the children; any hook may change
// activity, so the walk stops as soon as this object is no longer live.
void GameObject::goLive() {
    // Set before the hooks, because children and components attached from a hook read it.
    live_ = true;
    for (std::size_t i = 0; i < components_.size() && live_; ++i) {
        Component& c = *components_[i];
        if (!c.awoken_ && !c.pendingDestroy_) {
            // Marked first, so a hook that switches the object off and on again does not wake this
            // component twice.
            c.awoken_ = true;
            c.awake();
        }
    }
    for (std::size_t i = 0; i < components_.size() && live_; ++i) {
        Component& c = *components_[i];
        if (c.enabled_ && !c.enabledCalled_ && !c.pendingDestroy_) enableComponent(c);
    }
    for (std::size_t i = 0; i < children_.size() && live_; ++i) children_[i]->refreshLive();
}

void GameObject::goDormant() {
    live_ = false;
    if (Engine* e = Engine::current()) {
        // Stopped before onDisable runs, and for the whole object, not per component.
        e->routines().stopAll(*this);
        e->invoker().cancelAll(*this);
    }
    for (std::size_t i = 0; i < components_.size() && !live_; ++i) {
        Component& c = *components_[i];
        if (c.enabledCalled_) disableComponent(c);
    }
    for (std::size_t i = 0; i < children_.size() && !live_; ++i)
        if (children_[i]->live_) children_[i]->goDormant();
}

void GameObject::enableComponent(Component& c) {
    // Set before the call, so disabling the component inside onEnable is noticed and answered with
    // onDisable.
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_ && !c.startQueued_) {
        if (Engine* e = Engine::current()) {
            // The flag prevents a second entry in the queue; without an engine it stays unset, and
            // a later enable can still queue the start.
            c.startQueued_ = true;
            e->queueStart(c);
        }
    }
}

void GameObject::disableComponent(Component& c) {
    c.enabledCalled_ = false;
    c.onDisable();
}

Component& GameObject::attachComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("GameObject::addComponent: null component");
    component->owner_ = this;
    Component& c = *component;
    components_.push_back(std::move(component));
    if (live_) {
        c.awoken_ = true;
        c.awake();
        // awake may have switched the object off, or already caused onEnable, so both are checked
        // again.
        if (live_ && c.enabled_ && !c.enabledCalled_) enableComponent(c);
    }
    return c;
}

GameObject& GameObject::addChild(std::unique_ptr<GameObject> child, bool keepWorld) {
    if (!child) throw std::invalid_argument("GameObject::addChild: null child");
    // Taken before the parent changes, since world values are worked out through the parent.
    const WorldPose pose = worldPose(child->transform_);
    GameObject& c = *child;
    c.parent_ = this;
    c.setScene(scene_);
    children_.push_back(std::move(child));
    c.transform_.markDirty();
    if (keepWorld) applyWorldPose(c.transform_, pose);
    // Comes last, so hooks see the final parent, scene and position.
    c.refreshLive();
    return c;
}

GameObject& GameObject::createChild(std::string name) { return addChild(create(std::move(name))); }

// Hands over ownership and clears parent and scene but leaves live_ alone, so a move between two
// live places fires no onDisable or onEnable. The caller has to refresh afterwards. A detached
// root gives null, as its owner is elsewhere.
std::unique_ptr<GameObject> GameObject::release() {
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
        if (it != siblings.end()) {
            self = std::move(*it);
            siblings.erase(it);
        }
    } else if (scene_) {
        self = scene_->takeRoot(*this);
    }
    parent_ = nullptr;
    setScene(nullptr);
    transform_.markDirty();
    return self;
}

bool GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_ && (newParent || scene_)) return true;
    if (!parent_ && !scene_) {
        Log::warn("setParent: '", name_, "' is a detached root; use addChild");
        return false;
    }
    // Walks up from the new parent; meeting this object there would close a loop and cut the tree
    // off from its root.
    for (GameObject* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::warn("setParent: '", name_, "' cannot go under itself");
            return false;
        }
    }
    // Read now, because release clears scene_.
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (!newParent && !targetScene) {
        Log::warn("setParent: '", name_, "' has no scene to become a root of");
        return false;
    }
    const WorldPose pose = worldPose(transform_);
    auto self = release();
    if (!self) return false;
    if (newParent) {
        parent_ = newParent;
        setScene(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        targetScene->insertRoot(std::move(self), targetScene->roots().size());
    }
    transform_.markDirty();
    if (keepWorld) applyWorldPose(transform_, pose);
    refreshLive();
    return true;
}

std::unique_ptr<GameObject> GameObject::detach() {
    auto self = release();
    if (!self) return nullptr;
    pendingDestroy_ = false;
    // With no parent or scene the object cannot be live, so a live one goes dormant here and its
    // onDisable hooks run.
    refreshLive();
    return self;
}

int GameObject::siblingIndex() const {
    const std::vector<std::unique_ptr<GameObject>>* list =
        parent_ ? &parent_->children_ : scene_ ? &scene_->roots() : nullptr;
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    std::vector<std::unique_ptr<GameObject>>* list =
        parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
    if (!list || list->empty()) return;
    const int from = siblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    auto self = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    // The index is the final place: moving a to 2 in a b c d first leaves b c d, then gives b c a
    // d.
    list->insert(list->begin() + to, std::move(self));
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Follows one name per level and takes the first match without going back. Empty parts are
// skipped, so "/a//b/" means "a/b", and an empty path gives nullptr.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        at = at->findChild(part);
        if (!at) return nullptr;
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

// Depth first: a match below the first child wins over the second child itself.
GameObject* GameObject::findDeep(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (auto* f = c->findDeep(name)) return f;
    }
    return nullptr;
}

// Reaches disabled components and dormant objects as well, unlike the trigger calls below.
int GameObject::sendMessage(std::string_view name) {
    int count = 0;
    for (std::size_t i = 0; i < components_.size(); ++i) count += components_[i]->callHandler(name);
    return count;
}

void GameObject::sendTriggerEnter(GameObject& other) {
    for (std::size_t i = 0; i < components_.size() && live_; ++i) {
        Component& c = *components_[i];
        // Tests enabledCalled_ rather than enabled_, so only components whose onEnable has run get
        // the event.
        if (c.enabledCalled_ && !c.pendingDestroy_) c.onTriggerEnter(other);
    }
}

void GameObject::sendTriggerExit(GameObject& other) {
    for (std::size_t i = 0; i < components_.size() && live_; ++i) {
        Component& c = *components_[i];
        if (c.enabledCalled_ && !c.pendingDestroy_) c.onTriggerExit(other);
    }
}

void GameObject::destroy() {
    if (pendingDestroy_) return;
    pendingDestroy_ = true;
    if (Engine* e = Engine::current()) e->queueDestroy(*this);
}

// Takes a live tree dormant first, so onDisable comes before onDestroy; then parents go before
// children. Nothing is freed here.
void GameObject::runDestroyHooks() {
    if (live_) goDormant();
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.awoken_ && !c.destroyHooked_) {
            c.destroyHooked_ = true;
            c.onDestroy();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->runDestroyHooks();
}

void GameObject::purgeDestroyedComponents() {
    hasPendingComponentDestroy_ = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (!c.pendingDestroy_) continue;
        if (c.enabledCalled_) disableComponent(c);
        if (c.awoken_ && !c.destroyHooked_) {
            c.destroyHooked_ = true;
            c.onDestroy();
        }
        // Its routines and delayed calls usually capture it: they end with it.
        if (Engine* e = Engine::current()) {
            e->routines().stopAllOf(c);
            e->invoker().cancelAllOf(c);
        }
    }
    // Erased only after the loop, so a hook can still reach components removed in the same pass
    // and the indexes stay right.
    std::erase_if(components_, [](const std::unique_ptr<Component>& c) { return c->pendingDestroy_; });
}

void GameObject::dontDestroyOnLoad() {
    Engine* e = Engine::current();
    if (!e) return;
    Scene& survivors = e->scenes().survivors();
    // A child of a surviving object does not return here and is still lifted out to become a root.
    if (scene_ == &survivors && !parent_) return;
    if (!parent_ && !scene_) {
        Log::warn("dontDestroyOnLoad: '", name_, "' is detached; add it to a scene first");
        return;
    }
    const WorldPose pose = worldPose(transform_);
    auto self = release();
    survivors.insertRoot(std::move(self), survivors.roots().size());
    applyWorldPose(transform_, pose);
    refreshLive();
}

// The copy has no parent or scene, so it is not live and attaching components to it runs no hooks.
std::unique_ptr<GameObject> GameObject::cloneInto(CloneMap& map) const {
    auto copy = create(name_);
    map.add(this, copy.get());
    copy->tag_ = tag_;
    copy->layer_ = layer_;
    copy->active_ = active_;
    copy->transform_.copyLocalFrom(transform_);
    for (auto& c : components_) {
        auto cc = c->clone();
        if (!cc) {
            Log::warn("clone: a component of '", name_, "' cannot be copied and is left out");
            continue;
        }
        map.add(c.get(), cc.get());
        copy->attachComponent(std::move(cc));
    }
    for (auto& ch : children_) copy->addChild(ch->cloneInto(map));
    return copy;
}

void GameObject::remapTree(const CloneMap& map) {
    for (auto& c : components_) c->remap(map);
    for (auto& ch : children_) ch->remapTree(map);
}

std::unique_ptr<GameObject> GameObject::clone() const {
    CloneMap map;
    auto copy = cloneInto(map);
    // Needs the finished map: a component on the first child may refer to the second, whose copy
    // did not exist when the first was copied.
    copy->remapTree(map);
    return copy;
}

GameObject& GameObject::instantiate(const GameObject& original, GameObject& parent, bool keepWorld) {
    // If parent is live and the copy is active, its hooks run inside addChild, after its
    // references were redirected.
    return parent.addChild(original.clone(), keepWorld);
}

} // namespace engine
