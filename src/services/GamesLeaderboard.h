#pragma once
// The desktop's leaderboard screen: one board at a time as a ranked list, with a tab per
// board. The owner fills it (show) and is told which tab was picked (onSelect).
// Template refs: "titleLabel", "listLabel"; buttons send "showCCoin", "showGCoin",
// "clickClose".

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "services/GamesServiceClient.h"

namespace engine {
class Label;
}

class GamesLeaderboard : public engine::Cloneable<GamesLeaderboard> {
public:
    static constexpr std::size_t kRows = 10;

    engine::Label* titleLabel = nullptr;
    engine::Label* listLabel = nullptr;
    // Picked board: true for the C-Coin board.
    std::function<void(bool ccoin)> onSelect;

    // `entries` highest first; nullopt shows that the board could not be read.
    void show(const std::string& title, const std::optional<std::vector<GamesScore>>& entries);
    // "1. name  1,234" lines of the first kRows entries.
    static std::string formatRows(const std::vector<GamesScore>& entries);

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
