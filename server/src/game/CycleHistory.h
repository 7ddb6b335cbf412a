#pragma once
// Each player's last wheel cycles as the server decided them, for the player's own look
// back and replay: the spin answer exactly as sent, the double-up calls and cards, the take,
// the rich card, the belts of the drops made while the cycle was the newest, and the
// balances before and after. One row per cycle; the details are JSON. Every kTrimEvery-th
// cycle a player adds on this process also drops the player's rows beyond kKept (the list
// shows kKept; a few more may wait for the next drop). Every call runs on the writer (one
// transaction each) and is safe from any connection thread; the forms that take a Database
// run inside the caller's writer operation instead, so the record commits with the change.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/GameMessages.h"

namespace server {

class Database;
class PlayerStore;

class CycleHistory {
public:
    static constexpr int kKept = 50;
    static constexpr int kTrimEvery = 8;
    static constexpr std::size_t kDropsKept = 64;  // belts kept per row; later drops are only counted

    struct Balances {
        std::int64_t spin = 0;
        std::int64_t medal = 0;
        std::int64_t gift = 0;
    };
    struct Row {
        std::int64_t id = 0;
        std::int64_t at = 0;     // unix seconds of the spin
        int room = 0;
        std::int64_t stake = 0;  // spin credits the spin cost
        std::int64_t win = 0;    // the spin's win, doubled by the gamble as it went
        std::int64_t taken = 0;  // G-Coin the cycle paid
        std::string detail;      // JSON text (see CycleHistory.cpp)
    };

    explicit CycleHistory(PlayerStore& store) : store_(store) {}

    void spin(Database& db, std::int64_t player, int room, std::int64_t stake,
              const GameMessages::WheelSpinAnswer& answer, const Balances& before, const Balances& after,
              std::int64_t now);
    void gamble(std::int64_t player, int call, int card, bool right, std::int64_t winAfter);
    void take(std::int64_t player, std::int64_t taken, const Balances& after);
    void take(Database& db, std::int64_t player, std::int64_t taken, const Balances& after);
    void richCard(std::int64_t player, int type, int number);
    void drop(std::int64_t player, int belt, std::int64_t money);

    // Newest first.
    std::vector<Row> list(std::int64_t player);

private:
    // Counts the player's cycle; true on its first and every kTrimEvery-th since (the drop of
    // old rows, an index walk past kKept rows, costs more than the rest of the write).
    bool trimDue(std::int64_t player);

    // Applies `edit` to the JSON of the player's newest cycle (nothing without one).
    template <class Edit>
    void editNewest(std::int64_t player, Edit&& edit);
    template <class Edit>
    static void editNewest(Database& db, std::int64_t player, Edit&& edit);

    PlayerStore& store_;
    std::mutex trimMutex_;
    std::unordered_map<std::int64_t, int> sinceTrim_;  // players' cycles since their last drop
};

}  // namespace server
