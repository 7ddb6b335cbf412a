#pragma once
// The ranking ("RankPopup"): the ten players with the most G-Coin, read with a GET at every
// showing. Ten rows are always built; rows beyond the answer show only their rank.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

class RankPopup : public engine::Cloneable<RankPopup> {
public:
    static constexpr int kRows = 10;

    struct rankData {
        std::int64_t uniqid = 0;
        std::string nick;
        std::int64_t giftCoin = 0;
        std::uint8_t loginType = 0;
        std::int32_t badgeIx = 0;
    };

    engine::Label* titleLabel = nullptr;
    engine::GameObject* rankItem = nullptr;  // row prototype
    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* parentTrm = nullptr;
    std::vector<rankData> rkData;

    void clcikClose();
    void onRankAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
