#pragma once
// "MissionPopup": the games service's achievements as missions, one row each in table
// order, with the signed-in player's completed and collected ones from "GetAchievList.php".
// Main thread only.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class Routine;
class ScrollView;
}  // namespace engine
class MissionItem;

class MissionPopup : public engine::Cloneable<MissionPopup> {
public:
    engine::Label* titleLabel = nullptr;
    MissionItem* missionItem = nullptr;  // the row template (inactive)
    engine::GameObject* loadingObj = nullptr;
    engine::ScrollView* missSclView = nullptr;
    engine::GameObject* parentTrm = nullptr;

    void setAchievLise();
    void setMission();
    void clcikClose();
    void onListAnswer(const std::string& code, const nlohmann::json& answer);
    // The row of `key`, or nullptr.
    MissionItem* row(const std::string& key) const;

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    engine::Routine requestList();
};
