/*
 * Runs the special events of the wheel. startEvent looks up the name of the wheel's current option
 * and starts the lightning, submarine or bomb animation. From there the handlers that Lighting,
 * MarineMss and MarineBoom register by name carry the event on: they show explosions, schedule the
 * return of the wheel's pictures and hand control back with wheelStartOne or wheelEnd. They share
 * no pointers with each other and reach the wheel through EventManager::instance, so a manager
 * must be awake by then. For a "SPIN" event evtspinIdx has to be set before startEvent and kept
 * until the lightning ends, because both steps read it.
 */
#include "play/EventManager.h"

#include "core/Global.h"
#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "lobby/SoundManager.h"
#include "play/EventWheel.h"
#include "play/PlayWheelEvents.h"

EventManager* EventManager::instance = nullptr;

namespace {

// Without an existing SoundManager the event simply runs silent.
void playEventSound(int channel, const char* name) {
    if (auto* s = SoundManager::existing()) s->Play(channel, name, false);
}

void vibrate() {
    if (auto* e = engine::Engine::current())
        if (auto* p = engine::Platform::of(*e)) p->vibrate();
}

// Rebinds the object's animator and plays `state` from its start.
void playState(engine::GameObject* obj, const char* state) {
    // A null object is skipped, and a null state only rebinds the animator without choosing a
    // state to play.
    if (!obj) return;
    if (auto* a = obj->getComponent<engine::Animator>()) {
        a->rebind();
        if (state) a->play(state, 0.f);
    }
}

// Moves child k of `group` to the world position of marker k and replays its particles.
void burstAt(engine::GameObject& group, const std::vector<engine::GameObject*>& markers) {
    for (std::size_t k = 0; k < group.childCount(); ++k) {
        engine::GameObject* ch = group.child(k);
        // A child without a marker, by count or by a null entry, stays where it is but still
        // replays its particles.
        if (k < markers.size() && markers[k]) ch->transform().setPosition(markers[k]->transform().position());
        for (auto* p : ch->getComponentsInChildren<engine::ParticleEmitter>(true)) p->play();
    }
}

}  // namespace

EventManager::EventManager() : wheel_(makePlayWheelEvents()) {}
// A clone gets a fresh wheel from makePlayWheelEvents, so one installed with setWheel is not
// carried over. The object pointers are copied as they are and still name the source's objects
// until remap runs.
EventManager::EventManager(const EventManager& other)
    : engine::Cloneable<EventManager>(other),
      eventThunder(other.eventThunder),
      eventSubMarine(other.eventSubMarine),
      eventBoomMarine(other.eventBoomMarine),
      boomObject(other.boomObject),
      evtspinIdx(other.evtspinIdx),
      wheel_(makePlayWheelEvents()) {}
EventManager::~EventManager() = default;

void EventManager::setWheel(std::unique_ptr<EventWheel> wheel) {
    // Null is ignored because the other methods use wheel_ without a check.
    if (wheel) wheel_ = std::move(wheel);
}

void EventManager::awake() { instance = this; }

void EventManager::onDestroy() {
    // Clears the pointer only if it is still this object's, so a manager that woke later stays
    // registered.
    if (instance == this) instance = nullptr;
}

void EventManager::remap(const engine::CloneMap& map) {
    for (auto*& t : eventThunder) map.fix(t);
    map.fix(eventSubMarine);
    map.fix(eventBoomMarine);
    map.fix(boomObject);
}

std::string EventManager::eventName(int evtChgOpt) {
    int key = 0;
    // The first row with a matching nIndex wins. With no match the key stays 0 and is still looked
    // up; a key absent from gEventMaster gives an empty name, which startEvent logs as unknown.
    for (const auto& row : Global::eventOpt)
        if (row.nIndex == evtChgOpt) {
            key = row.nEvent;
            break;
        }
    const EventMaster* m = Global::gEventMaster.find(key);
    return m ? m->emName : std::string();
}

void EventManager::startMissile(engine::GameObject* obj, const char* top, const char* middle, const char* bottom) {
    if (!obj) return;
    obj->setActive(true);
    const char* state = nullptr;
    if (wheel_->scoreLine(0) == 1)
        state = top;
    else if (wheel_->scoreLine(1) == 1)
        state = middle;
    else if (wheel_->scoreLine(2) == 1)
        state = bottom;
    playState(obj, state);
    playEventSound(5, "SubMarine");
}

void EventManager::startEvent() {
    const std::string name = eventName(wheel_->evtChgOpt());
    if (name == "SPIN") {
        if (evtspinIdx < 0 || evtspinIdx >= static_cast<int>(eventThunder.size()) || !eventThunder[evtspinIdx]) {
            BW_LOG_WARN("lightning on reel ", evtspinIdx, " has no object");
            return;
        }
        eventThunder[evtspinIdx]->setActive(true);
        playState(eventThunder[evtspinIdx], "Light");
        playEventSound(5, "Thunder");
    } else if (name == "DRAGON" || name == "SUBMARINE") {
        startMissile(eventSubMarine, "MissailMarine_Top", "MissailMarine_Middle", "MissailMarine_Bottom");
    } else if (name == "BOMB") {
        startMissile(eventBoomMarine, "BoomMarine_Top", "BoomMarine_Middle", "BoomMarine_Bottom");
    } else {
        BW_LOG_WARN("wheel event \"", name, "\" is unknown; nothing runs");
    }
}

void EventManager::subMarineHide() {
    if (eventSubMarine) eventSubMarine->setActive(false);
}

void EventManager::hideAll() {
    if (boomObject) boomObject->setActive(false);
    subMarineHide();
}

// ---- Lighting ----

void Lighting::awake() {
    registerHandler("aniFinish", [this] { aniFinish(); });
}

void Lighting::aniFinish() {
    // Hidden before the manager check, so the lightning disappears even when no manager is left.
    gameObject().setActive(false);
    EventManager* em = EventManager::instance;
    if (!em) return;
    // The event data is cleared before the reel is started again.
    em->wheel().clearEvtChgInfo();
    em->wheel().wheelStartOne(em->evtspinIdx);
}

// ---- MarineMss ----

void MarineMss::awake() {
    registerHandler("subMarineMissail", [this] { subMarineMissail(); });
    registerHandler("missailBoomStart", [this] { missailBoomStart(); });
    registerHandler("missailBoomFinish", [this] { missailBoomFinish(); });
}

void MarineMss::remap(const engine::CloneMap& map) {
    map.fix(boomObject);
    for (auto*& m : missailObject) map.fix(m);
}

void MarineMss::subMarineMissail() { playEventSound(6, "Missile"); }

void MarineMss::missailBoomStart() {
    if (boomObject) boomObject->setActive(true);
    playEventSound(6, "Explosion");
    vibrate();
    // The restore belongs to the event manager: the submarine object is hidden at the end
    // of its animation, which must not cancel the pending restore.
    if (EventManager* em = EventManager::instance)
        em->invoke("changeWheelOriginImg", EventManager::kSubMarineRestoreSeconds,
                   [em] { em->wheel().changeWheelOriginImg(); });
    if (boomObject) burstAt(*boomObject, missailObject);
}

void MarineMss::missailBoomFinish() {
    if (boomObject) boomObject->setActive(false);
    if (EventManager* em = EventManager::instance) {
        em->subMarineHide();
        em->wheel().wheelEnd();
    }
}

// ---- MarineBoom ----

void MarineBoom::awake() {
    // Registers "missailBoomStart0" to "missailBoomStart3"; each handler captures its own copy of
    // i.
    for (int i = 0; i < 4; ++i)
        registerHandler("missailBoomStart" + std::to_string(i), [this, i] { missailBoomStart(i); });
    registerHandler("missailBoomFinish", [this] { missailBoomFinish(); });
}

void MarineBoom::remap(const engine::CloneMap& map) {
    for (auto*& m : boomObject) map.fix(m);
}

void MarineBoom::missailBoomStart(int idx) {
    EventManager* em = EventManager::instance;
    if (!em) return;
    // Only the last of the four blasts schedules the picture change, while only the first shows
    // the shared explosion object, sounds and vibrates.
    if (idx == 3)
        em->invoke("changeWheelOriginImg", EventManager::kBoomRestoreSeconds,
                   [em] { em->wheel().changeWheelOriginImg(); });
    if (idx == 0) {
        if (em->boomObject) em->boomObject->setActive(true);
        playEventSound(6, "Explosion");
        vibrate();
    }
    // Runs for each of the four blasts, moving the same children to the markers and replaying
    // their particles.
    if (em->boomObject) burstAt(*em->boomObject, boomObject);
}

void MarineBoom::missailBoomFinish() {
    EventManager* em = EventManager::instance;
    if (!em) return;
    if (em->boomObject) em->boomObject->setActive(false);
    em->subMarineHide();
    em->wheel().wheelEnd();
}
