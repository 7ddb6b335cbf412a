#pragma once
// Outcomes of the machine, decided from the shared tables: the belt of a drop, the stops
// of a spin and its win (through the shared line search), events, the rich flag, the
// double-up card and the rich-bonus card. Pure and deterministic for a given random source.
//
// The return to player is measured as G-Coin paid (belt gifts and spin wins) per medal
// staked. Stops are drawn from a mixture of the uniform distribution over every stop
// combination and the uniform distribution over the losing (or the winning) ones, with
// the weight solved so the expected return equals the setting.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/GameMessages.h"
#include "game/MachineTables.h"

namespace server {

using Rng = std::mt19937_64;

class GameRules {
public:
    GameRules(const MachineTables& tables, double rtp);

    // Stake per drop and cost per spin of a room (coin drop type 0..3; others count as 0).
    static std::int64_t stakeOf(int room);

    struct Drop {
        int belt = 0;
        std::int64_t money = 0;  // the amount the belt shows
        std::int64_t gift = 0;
        std::int64_t spin = 0;
    };
    Drop drawDrop(int room, Rng& rng) const;

    struct Spin {
        GameMessages::WheelSpinAnswer answer;  // spinCount left for the caller
        std::int64_t win = 0;
        bool rich = false;                     // a rich card may be requested
    };
    Spin drawSpin(int room, Rng& rng) const;
    // The win and winning rows of given stops (reel i uses the i-th wheel key).
    Spin evaluate(const std::array<int, 4>& stops, int room) const;

    struct Card {
        int card = 0;
        bool right = false;
    };
    // call: 1 big, 2 small; `rightSoFar`: right calls already made in this gamble (0..4).
    // Cards 1..13 without 7: 1..6 are small, 8..13 big. The first four calls are fair (a
    // doubling keeps the value); the fifth turns 16x the stake into 50x and is right with
    // chance 16/50, so every way to play the gamble is worth exactly the win put into it
    // and the machine returns its setting whatever the player does.
    Card drawWup(int call, int rightSoFar, Rng& rng) const;
    static double wupRightChance(int rightSoFar);
    static constexpr int kWupCalls = 5;
    static constexpr std::int64_t kWupJackpot = 50;
    // Collection card: type 0..3, number 1..13.
    std::pair<int, int> drawRichCard(Rng& rng) const;
    // Now and then a scene change with a preview creature; nullopt most of the time.
    std::optional<GameMessages::WheelEventAnswer> drawSceneEvent(Rng& rng) const;

    double naturalSpinReturn() const { return naturalReturn_; }
    double spinReturnTarget() const { return spinTarget_; }
    double dropGiftReturn() const { return dropGift_; }
    double dropSpinRate() const { return dropSpin_; }
    const std::array<int, 4>& wheelKeys() const { return wheelKeys_; }

private:
    std::int64_t comboScore(std::size_t combo) const;
    std::array<int, 4> decode(std::size_t combo) const;
    void chooseEvent(Spin& spin, Rng& rng) const;

    const MachineTables& tables_;
    std::array<int, 4> wheelKeys_{};
    std::array<int, 4> rings_{};
    std::vector<std::uint32_t> winners_;
    std::vector<std::uint32_t> losers_;
    std::vector<std::int64_t> scores_;  // per combo, before the stake multiplier
    double naturalReturn_ = 0;           // per 100 spin credits, uniform stops
    double winnersReturn_ = 0;
    double spinTarget_ = 0;
    double pUniform_ = 1.0;             // weight of the uniform draw
    bool mixWithWinners_ = false;        // the other part: winners (true) or losers (false)
    double dropGift_ = 0;                // gift per medal staked
    double dropSpin_ = 0;                // spin credits per medal staked
    std::vector<int> belts_;
    std::vector<double> beltWeights_;
    // Event picture changes usable as-is: (change entry, event option nIndex, needs origin check)
    struct EventChoice {
        int change;
        int option;
        bool restores;
    };
    std::vector<EventChoice> events_;
};

}  // namespace server
