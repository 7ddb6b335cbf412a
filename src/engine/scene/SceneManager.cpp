/*
 * Maps scene names to build steps and replaces the active scene at the end of a frame. A load call
 * only records a single pending request; endOfFrame later runs the steps and activates the result.
 * A synchronous request is built in one go, while an asynchronous one fills a staging scene step
 * by step and reports through its AsyncOperation. The survivors scene stays live beside the active
 * one and isn't touched by a switch.
 */
#include "engine/scene/SceneManager.h"

#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <exception>

namespace engine {

namespace {
// A builder that throws leaves a partly built scene; the error is logged and the load goes on.
void runStep(const SceneBuilder& step, Scene& scene) {
    try {
        step(scene);
    } catch (const std::exception& e) {
        Log::error("scene '", scene.name(), "': build step failed: ", e.what());
    }
}
} // namespace

void AsyncOperation::finish(bool ok) {
    // The first outcome wins, so completed can't be called twice for one operation.
    if (done_) return;
    done_ = true;
    failed_ = !ok;
    if (ok) progress_ = 1;
    if (completed) {
        // The call goes through a copy, so the handler may reassign or clear completed while it
        // runs.
        auto fn = completed;
        fn(*this);
    }
}

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled")), survivors_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    active_->setLive(true);
    survivors_->setLive(true);
}

SceneManager::~SceneManager() { shutdown(); }

void SceneManager::registerScene(std::string name, SceneBuilder builder) {
    std::vector<SceneBuilder> steps;
    if (builder) steps.push_back(std::move(builder));
    registerScene(std::move(name), std::move(steps));
}

void SceneManager::registerScene(std::string name, std::vector<SceneBuilder> steps) {
    // Registering a known name again replaces its steps.
    registry_[std::move(name)] = Entry{std::move(steps)};
}

bool SceneManager::hasScene(std::string_view name) const { return registry_.count(std::string(name)) > 0; }

bool SceneManager::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        Log::error("loadScene: no scene named '", name, "'");
        return false;
    }
    if (pending_ && pending_->op) pending_->op->finish(false);
    pending_ = std::make_unique<Pending>();
    pending_->name = std::string(name);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::string(name);
    if (!hasScene(name)) {
        Log::error("loadSceneAsync: no scene named '", name, "'");
        // The caller doesn't have the operation yet, so no completed handler is set; it has to
        // check isDone() or failed() on the result.
        op->finish(false);
        return op;
    }
    if (pending_ && pending_->op) pending_->op->finish(false);
    pending_ = std::make_unique<Pending>();
    pending_->name = std::string(name);
    pending_->op = op;
    // The staging scene isn't live, so objects added by the build steps stay dormant until
    // activate().
    pending_->staging = std::make_unique<Scene>(pending_->name);
    return op;
}

const std::string& SceneManager::activeSceneName() const { return active_->name(); }

GameObject* SceneManager::find(std::string_view path) const {
    if (auto* f = active_->find(path)) return f;
    return survivors_->find(path);
}

GameObject* SceneManager::findDeep(std::string_view name) const {
    if (auto* f = active_->findDeep(name)) return f;
    return survivors_->findDeep(name);
}

GameObject* SceneManager::findWithTag(std::string_view tag) const {
    if (auto* f = active_->findWithTag(tag)) return f;
    return survivors_->findWithTag(tag);
}

std::vector<Scene*> SceneManager::liveScenes() const { return {active_.get(), survivors_.get()}; }

void SceneManager::activate(std::unique_ptr<Scene> scene) {
    // The old scene goes first (its onDestroy hooks see the survivors but not the newcomer).
    active_->clear();
    active_ = std::move(scene);
    // Going live comes after the assignment, so awake and onEnable hooks already see the new scene
    // as the active one.
    active_->setLive(true);
}

void SceneManager::endOfFrame(unsigned long long frameCount) {
    if (!pending_) return;
    // The first call after a request only stamps an asynchronous load. Requested in frame 10, a
    // one-step load builds at the end of frame 11 and, if allowed, switches there too.
    if (!pending_->requestedFrameSet) {
        pending_->requestedFrame = frameCount;
        pending_->requestedFrameSet = true;
        if (pending_->op) return;  // asynchronous loads start building in the next frame
    }
    const auto it = registry_.find(pending_->name);
    if (it == registry_.end()) {  // cannot happen after the checks above, kept for safety
        if (pending_->op) pending_->op->finish(false);
        pending_.reset();
        return;
    }
    const auto& steps = it->second.steps;

    if (!pending_->op) {
        // Synchronous: build everything now; the scene turns live when activated.
        auto owned = std::move(pending_);
        auto scene = std::make_unique<Scene>(owned->name);
        for (auto& step : steps) runStep(step, *scene);
        activate(std::move(scene));
        return;
    }

    Pending& p = *pending_;
    if (p.nextStep < steps.size()) {
        runStep(steps[p.nextStep], *p.staging);
        ++p.nextStep;
        // With four steps progress goes 0.225, 0.45, 0.675, 0.9; the last tenth is left for
        // activation.
        p.op->progress_ = 0.9f * static_cast<float>(p.nextStep) / static_cast<float>(steps.size());
        if (p.nextStep < steps.size()) return;  // one step per frame
    } else {
        // Reached when the scene has no steps, or on later frames while a finished build waits for
        // allowSceneActivation.
        p.op->progress_ = 0.9f;
    }
    if (!p.op->allowSceneActivation) return;
    auto owned = std::move(pending_);
    activate(std::move(owned->staging));
    // The operation finishes after activation, so its completed handler finds the new scene active
    // and its awake and onEnable hooks already run.
    owned->op->finish(true);
}

void SceneManager::shutdown() {
    if (pending_ && pending_->op) pending_->op->finish(false);
    pending_.reset();
    // The scenes are emptied but not released, so activeScene() and survivors() stay valid and the
    // destructor can call shutdown() again. The active scene goes first, while the survivors still
    // exist for its destroy hooks.
    if (active_) active_->clear();
    if (survivors_) survivors_->clear();
}

} // namespace engine
