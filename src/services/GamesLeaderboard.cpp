/*
 * Shows one ranked board as plain text and passes tab picks to the owner through `onSelect`.
 * Picking a tab does not change the list by itself: the owner has to call show again with the
 * other board's entries.
 */
#include "services/GamesLeaderboard.h"

#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"

void GamesLeaderboard::awake() {
    registerHandler("showCCoin", [this] {
        if (onSelect) onSelect(true);
    });
    registerHandler("showGCoin", [this] {
        if (onSelect) onSelect(false);
    });
    registerHandler("clickClose", [this] { gameObject().setActive(false); });
}

void GamesLeaderboard::show(const std::string& title, const std::optional<std::vector<GamesScore>>& entries) {
    if (titleLabel) titleLabel->text = title;
    if (!listLabel) return;
    if (!entries) listLabel->text = "-";
    else listLabel->text = entries->empty() ? "-" : formatRows(*entries);
}

std::string GamesLeaderboard::formatRows(const std::vector<GamesScore>& entries) {
    std::string out;
    // Ranks are positions in the given order, without sorting, and equal scores still get
    // different numbers. Of 12 entries the first 10 are listed.
    for (std::size_t i = 0; i < entries.size() && i < kRows; ++i) {
        if (!out.empty()) out += '\n';
        // An entry without a name is listed under its player id, so its row is not left blank.
        const std::string& name = entries[i].name.empty() ? entries[i].playerId : entries[i].name;
        out += std::to_string(i + 1) + ". " + name + "  " + Global::formatN0(entries[i].score);
    }
    return out;
}

void GamesLeaderboard::remap(const engine::CloneMap& map) {
    titleLabel = map.map(titleLabel);
    listLabel = map.map(listLabel);
}
