#pragma once
// "HistoryPopup", opened from the play scene's side menu: the player's last wheel cycles as
// the server recorded them, newest first (time, room, stake, win, double-up, net), each with
// a "Replay" button that re-presents it on the wheel. Main thread only.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

class HistoryPopup : public engine::Cloneable<HistoryPopup> {
public:
    static constexpr const char* kEndpoint = "GetCycleHistory.php";

    struct Entry {
        std::int64_t id = 0;
        std::int64_t at = 0;
        int room = 0;
        std::int64_t stake = 0;
        std::int64_t win = 0;
        std::int64_t taken = 0;
        nlohmann::json detail;
    };

    engine::Label* titleLabel = nullptr;
    engine::Label* emptyLabel = nullptr;
    engine::Label* closeLabel = nullptr;
    engine::GameObject* content = nullptr;      // the scroll view's content (a grid)
    engine::GameObject* rowTemplate = nullptr;  // inactive: "Text" and "ReplayBtn/Label"

    const std::vector<Entry>& entries() const { return entries_; }
    bool loaded() const { return loaded_; }
    // "12-24 16:05 · 500 room · stake 500\nwin 1,200 · double-up won x2 · net +700"
    static std::string rowText(const Entry& e);

    void clickClose();
    void replay(std::size_t index);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void fill(const nlohmann::json& answer);

    std::vector<Entry> entries_;
    std::vector<engine::GameObject*> rows_;
    bool loaded_ = false;
};
