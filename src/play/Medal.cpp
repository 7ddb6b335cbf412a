/*
 * Lets a medal fall through the pins by tweens that its own trigger contacts keep going. start
 * sends it to a first pin; touching a pin makes planHop choose the next target and runHop replace
 * the running tween, until a hop from the bottom row aims at a belt. From then on pins are
 * ignored, and the belt contact reports the landing and destroys the medal. Random numbers reach
 * the planning through Draw.
 */
#include "play/Medal.h"

#include <cmath>
#include <vector>

#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "play/Belt.h"
#include "play/PinForm.h"

// A row change moves one column, a bounce across moves two, or four when f is 1, so odd and even
// columns keep fitting their rows. At an edge the move falls back: with last column 8, going right
// across from 6 with f = 1 gives 8, since 10 does not exist, and from 8 it gives 6.
int Medal::targetColumn(int o, bool rowChange, bool right, int f, int lastColumn) {
    auto exists = [lastColumn](int c) { return c >= 0 && c <= lastColumn; };
    if (rowChange) {
        if (right) return exists(o + 1) ? o + 1 : o - 1;
        return o == 0 ? 1 : o - 1;
    }
    if (right) {
        if (f == 1 && exists(o + 4)) return o + 4;
        return exists(o + 2) ? o + 2 : o - 2;
    }
    if (f == 1 && o >= 4) return o - 4;
    return o >= 2 ? o - 2 : o + 2;
}

// b is also an output: UP from the top row or DOWN from the bottom row keeps the row and turns b
// into ACROSS.
int Medal::nextRow(int m, Bounce& b) {
    if (b == Bounce::UP) {
        if (m == 0) b = Bounce::ACROSS;
        else return m - 1;
    } else if (b == Bounce::DOWN) {
        if (m == PinForm::kRows - 1) b = Bounce::ACROSS;
        else return m + 1;
    }
    return m;
}

// Gives the middle point of the hop's path. For p.x 0 and t.x 1, ACROSS puts it at x 0.5, while UP
// and DOWN put it at 0.75, closer to the target.
engine::Vec3 Medal::middlePoint(engine::Vec3 p, engine::Vec3 t, Bounce b) {
    engine::Vec3 m;
    m.x = (p.x + t.x) * 0.5f;
    if (b != Bounce::ACROSS) m.x = (m.x + t.x) * 0.5f;
    switch (b) {
        case Bounce::DOWN: m.y = p.y + 0.03f; break;
        case Bounce::UP: m.y = t.y + 0.08f; break;
        case Bounce::ACROSS: m.y = (p.y + t.y) * 0.5f + 0.06f; break;
    }
    m.z = (p.z + t.z) * 0.5f;
    return m;
}

std::optional<float> Medal::findBeltX(const engine::GameObject& pin, const std::string& beltName, bool leftRay) const {
    auto layer = engine::Layers::index("BELT");
    if (!layer || !engine::Engine::current()) return std::nullopt;
    const engine::Vec2 origin = pin.transform().position().xy();
    const engine::Vec2 dir = leftRay ? engine::Vec2{-0.08f, -0.1f} : engine::Vec2{0.07f, -0.1f};
    auto& world = engine::PhysicsWorld::of(engine::Engine::get());
    for (const auto& hit : world.raycastAll(origin, dir, kRayDistance, engine::Layers::mask(*layer)))
        if (hit.gameObject && hit.gameObject->name() == beltName) return hit.gameObject->transform().position().x;
    return std::nullopt;
}

Medal::HopPlan Medal::planHop(const engine::GameObject& pin, const Draw& draw) {
    HopPlan plan;
    const std::string& tag = pin.tag();
    const std::string& name = pin.name();
    const int r = draw(0, 99);
    // 0 to 59 means DOWN, 60 to 69 UP and 70 to 99 ACROSS; a pin of the first line gives DOWN
    // whatever the number.
    plan.kind = (r < 60 || tag == "PinLine1") ? Bounce::DOWN : r < 70 ? Bounce::UP : Bounce::ACROSS;
    plan.right = draw(0, 1) == 1;
    // The pins at the two ends override the drawn side, so the medal heads back into the field.
    if (name == "PinL" || name == "Pin4L") plan.right = true;
    if (name == "PinR" || name == "Pin4R") plan.right = false;

    const engine::Vec3 here = transform().position();
    // In the bottom row the kind drawn above is replaced: a belt found by the rays makes it DOWN,
    // otherwise a new draw picks UP or ACROSS.
    if (tag == "PinLine4") {
        const std::string beltName = Belt::nameField(gameObject().name(), 1);
        std::optional<float> leftX, rightX;
        if (name != "Pin4L") leftX = findBeltX(pin, beltName, true);
        if (name != "Pin4R") rightX = findBeltX(pin, beltName, false);
        if (!leftX && !rightX) {
            plan.kind = draw(0, 99) >= 70 ? Bounce::UP : Bounce::ACROSS;
        } else {
            // With a single belt in reach, its side replaces the earlier choice, which also makes
            // sure that the optional read below holds a value.
            if (leftX && rightX) plan.right = draw(0, 99) <= 50;
            else plan.right = rightX.has_value();
            const float beltY = PinForm::instance ? PinForm::instance->beltPosY : here.y;
            plan.target = {plan.right ? *rightX : *leftX, beltY, here.z};
            plan.kind = Bounce::DOWN;
            plan.toBelt = true;
            // From here onTriggerEnter ignores pins, so none can divert the medal on its way to
            // the belt.
            noCollider = true;
            return plan;
        }
    }

    const int m = PinForm::rowOfTag(tag);
    const bool evenRow = (m % 2) == 1;  // rows 2 and 4 (indices 1 and 3) hold even columns
    const int o = PinForm::columnOf(name, evenRow);
    // This has to come before targetColumn, because nextRow may change plan.kind.
    const int newRow = nextRow(m, plan.kind);
    const int f = draw(0, 1);
    const int last = static_cast<int>(PinForm::pinXpos.size()) - 1;
    const int t = targetColumn(o, plan.kind != Bounce::ACROSS, plan.right, f, last < 0 ? 0 : last);
    // A column outside pinXpos, or an empty pinXpos, leaves the medal at its present x.
    const float tx = (t >= 0 && t <= last) ? PinForm::pinXpos[t] : here.x;
    plan.target = {tx, PinForm::pinYpos[newRow], 0.f};
    return plan;
}

void Medal::runHop(const HopPlan& plan) {
    auto& tweens = engine().tweens();
    const engine::Vec3 p = transform().position();
    // The old tween is stopped first, or both would move the medal.
    tweens.killAll(gameObject());
    tweens.path(gameObject(), {p, middlePoint(p, plan.target, plan.kind), plan.target}, kHopSeconds)
        .setEase(engine::Ease::Linear);
}

bool Medal::claimLanding() {
    if (landed_) return false;
    landed_ = true;
    return true;
}

Medal::Draw Medal::engineDraw() const {
    return [](int lo, int hi) { return engine::Engine::get().random().range(lo, hi); };
}

void Medal::start() {
    if (!PinForm::instance) return;
    const engine::Vec3 here = transform().position();
    const engine::Transform* target = nullptr;
    for (int r = 0; r < 2 && !target; ++r)
        for (auto* pin : PinForm::instance->row(r))
            if (pin && std::fabs(pin->position().x - here.x) <= kPinMatchX) {
                target = pin;
                break;
            }
    // A drop point that lies over no pin would leave the medal hanging forever (and block
    // the dropper): fall onto the nearest pin of the top row instead.
    if (!target) {
        float best = 0;
        for (auto* pin : PinForm::instance->row(0))
            if (pin && (!target || std::fabs(pin->position().x - here.x) < best)) {
                target = pin;
                best = std::fabs(pin->position().x - here.x);
            }
    }
    if (!target) return;
    const engine::Vec3 to = target->position();
    engine().tweens().move(gameObject(), {to.x, to.y, 0.f}, kFirstDropSeconds).setEase(engine::Ease::Linear);
}

void Medal::onTriggerEnter(engine::GameObject& other) {
    if (other.compareTag("Medal")) return;
    // Belts are checked before noCollider, otherwise the last hop could not land.
    if (other.compareTag("Belt")) {
        // Report before going: the contact's other side may not hear of a medal that is
        // already on its way out.
        if (auto* belt = other.getComponent<Belt>()) belt->landed(gameObject());
        gameObject().destroy();
        return;
    }
    // A repeated contact with the pin of the current hop starts no second hop; once another pin
    // has been touched, the earlier one counts again.
    if (noCollider || &other == hopPin_) return;
    hopPin_ = &other;
    runHop(planHop(other, engineDraw()));
}
