#pragma once
// The colours of fish and props in an aquarium: night blue on a night background (the
// lobby's and the player card's `UserMenuData::useBGDaynNight` = 1), white otherwise.
#include "core/UserMenuData.h"
#include "engine/render/Color.h"

namespace AquariumTint {

inline constexpr engine::Color kNight{68, 68, 148, 255};
inline constexpr engine::Color kDay{255, 255, 255, 255};

inline engine::Color current() { return UserMenuData::useBGDaynNight == 1 ? kNight : kDay; }

}  // namespace AquariumTint
