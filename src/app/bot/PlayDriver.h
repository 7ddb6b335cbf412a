#pragma once
// The bot at the machine: each frame it looks at what the play scene shows (the wheel's
// cycle, the balances, the choice box, the double-up popup) and does at most one thing a
// player would: tap the field for a medal while the wheel lacks credit for the cycles still
// to play, answer the choice box by its policy, call BIG or SMALL, go on or take, open a
// bonus card, and finally leave through the exit button once enough cycles ran.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "app/bot/BotReport.h"

class UiDriver;
namespace engine {
class Engine;
}

class PlayDriver {
public:
    struct Policy {
        int spins = 30;        // wheel cycles before leaving
        int gambleCalls = 0;   // 0 = take every win
        std::int64_t stake = 500;
    };

    PlayDriver(engine::Engine& engine, UiDriver& ui, Policy policy, std::uint32_t seed);

    // Looks and acts once; call after every frame while the play scene runs.
    void frame();
    // True once the bot confirmed leaving; `leftWith` holds the balances it saw then.
    bool left() const { return left_; }
    const std::optional<BotTotals>& leftWith() const { return leftWith_; }
    // Why the bot gave up here ("" while all is well), e.g. the server was lost for good.
    const std::string& trouble() const { return trouble_; }
    // What the bot is waiting on, in a few words, for the report of a step that timed out.
    std::string describe() const;

    int spins = 0;
    int wins = 0;
    int gamblesWon = 0;
    int gamblesLost = 0;
    int drops = 0;
    bool outOfMedals = false;

private:
    void observe();
    bool act();
    bool answerChoiceBox();
    bool playDoubleUp();
    bool handleMessageBox();
    bool leaveWhenSettled();
    bool settled() const;
    double now() const;

    engine::Engine& engine_;
    UiDriver& ui_;
    Policy policy_;
    std::mt19937 random_;

    bool spinning_ = false;
    bool cycleWon_ = false;
    std::int64_t lastMedal_ = -1;
    int dropperBase_ = -1;       // the dropper's children before any medal
    bool leaving_ = false;
    bool left_ = false;
    std::optional<BotTotals> leftWith_;
    std::string trouble_;

    // Double-up: a call is out until the card is shown.
    bool callOut_ = false;
    int callsThisWin_ = 0;
    bool takeSent_ = false;

    double nextAction_ = 0;      // engine time before which no tap is made
    double nextDrop_ = 0;
    double settledSince_ = -1;
};
