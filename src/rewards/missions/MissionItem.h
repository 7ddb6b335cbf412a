#pragma once
// One row of the mission list: the achievement's title, description and points, and the
// collect button, whose caption and state follow `aType`. The collect button asks
// "AchievReward.php"; the reward arrives in the gift box. Main thread only.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

class MissionItem : public engine::Cloneable<MissionItem> {
public:
    enum class ACHIEV_TYPE { PLAYING = 0, COMPLTE = 1, REWARD = 2 };

    std::string missionKey;
    ACHIEV_TYPE aType = ACHIEV_TYPE::PLAYING;
    engine::Label* titleLabel = nullptr;
    engine::Label* descLabel = nullptr;
    engine::Label* xpLabel = nullptr;
    engine::Label* rewardBtnLabel = nullptr;
    engine::Button* rewardBtn = nullptr;

    void localize();
    void clickReward();
    void onRewardAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
