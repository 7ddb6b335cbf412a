#pragma once
// Easing curves: map linear progress t in [0,1] to eased progress (back curves overshoot).

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine, InBack, OutBack, InOutBack, OutBounce,
};

float applyEase(Ease ease, float t);
// "Linear", "OutBack", ... (as the enumerators); nullopt for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);

} // namespace engine
