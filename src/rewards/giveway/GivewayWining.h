#pragma once
// The waiting panel of the giveaway popup: the prizes and the winners of their last draw,
// asked of "GetGivewayList.php" each time the panel shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class GivewayWining : public engine::Cloneable<GivewayWining> {
public:
    static constexpr std::size_t kSlots = 4;

    engine::Label* titleLabel = nullptr;
    engine::Label* infoLabel = nullptr;
    std::array<engine::UITexture*, kSlots> givewayTex{};
    std::array<engine::UITexture*, kSlots> profilImg{};
    std::array<engine::UITexture*, kSlots> badgeImg{};
    std::array<engine::Label*, kSlots> userNickName{};
    // Winner ids by slot (0 while a slot has no winner).
    std::array<std::int64_t, kSlots> winingUserID{};

    // Fills slot `giveIdx` (0..3): the winner's name, badge and picture.
    void setWinUser(std::size_t giveIdx, std::int64_t userId, int badgeIdx, const std::string& nickname);

    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void clearSlots();
};
