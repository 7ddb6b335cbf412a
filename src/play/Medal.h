#pragma once
// The behaviour of one dropped medal (tag "Medal", named "Medal;<belt name>;<amount>").
// It falls onto the pin under the drop point, then hops from pin to pin along short
// Catmull-Rom paths (0.7 s each, one hop per pin contact) with random choices, until a
// bottom-row pin sees the medal's own belt below it; it then jumps onto that belt and
// ignores pins from there on. The belt it touches destroys it. The route is presentation
// only: the server chose the belt and amount before the medal existed.
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

class Medal : public engine::Cloneable<Medal> {
public:
    enum class Bounce { DOWN, UP, ACROSS };
    // Inclusive random integer in lo..hi (the engine's seeded source in play).
    using Draw = std::function<int(int lo, int hi)>;

    struct HopPlan {
        Bounce kind = Bounce::DOWN;
        bool toBelt = false;  // the jump onto the medal's own belt
        bool right = false;
        engine::Vec3 target;
    };

    static constexpr float kFirstDropSeconds = 1.0f;
    static constexpr float kHopSeconds = 0.7f;
    static constexpr float kPinMatchX = 0.05f;   // world units
    static constexpr float kRayDistance = 0.15f;  // world units

    bool noCollider = false;

    // Target column of a hop from column o (columns 0..lastColumn). rowChange: the hop goes
    // to another row (up or down); otherwise it runs across the same row and f picks the
    // long (4) or short (2) step.
    static int targetColumn(int o, bool rowChange, bool right, int f, int lastColumn);
    // The row after a hop of kind b from row m (0..3); a hop that cannot go up or down
    // turns into ACROSS.
    static int nextRow(int m, Bounce& b);
    // Middle point of the P -> M -> T path.
    static engine::Vec3 middlePoint(engine::Vec3 p, engine::Vec3 t, Bounce b);

    // Decides the hop for a contact with `pin` (bottom-row pins look for the medal's belt
    // with two short rays on layer "BELT"). Sets noCollider for the jump onto the belt.
    HopPlan planHop(const engine::GameObject& pin, const Draw& draw);
    // Runs the hop: stops the medal's tweens and moves it along P -> M -> T.
    void runHop(const HopPlan& plan);

    // True the first time only: the belt that first sees the medal reports the landing.
    bool claimLanding();

    void start() override;
    void onTriggerEnter(engine::GameObject& other) override;

private:
    std::optional<float> findBeltX(const engine::GameObject& pin, const std::string& beltName, bool leftRay) const;
    Draw engineDraw() const;
    bool landed_ = false;
    // The pin that planned the running hop. A hop starts beside that pin and may curve back
    // through it; bouncing off it again would replan the same hop for ever, so it is ignored
    // until another pin is touched. Compared only, never dereferenced.
    const engine::GameObject* hopPin_ = nullptr;
};
