#pragma once
// The player's own recent wheel cycles ("GetCycleHistory.php"), newest first, as the game
// server recorded them: time, room, stake, win, what the cycle paid and its details (the
// spin answer, the double-up calls, the rich card, the drops, balances before and after).

#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

std::unique_ptr<LobbyFeature> makeHistoryFeature(LobbyContext& context);

}  // namespace server
