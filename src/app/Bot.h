#pragma once
// `brinewick --bot`: a headless player on the real client. It signs up a fresh account
// through the forms, signs in, names itself, enters the chosen room from the lobby, plays
// a number of wheel cycles with a take-or-gamble policy, goes back to the lobby, asks the
// web API for the stored balances, quits through the lobby's exit, and prints one JSON line
// (see BotReport). Every action is a tap or typed text through the headless input.
// With --tour rewards it tours the lobby's rewards instead of a room (see RewardsTour) and
// prints {"tour":"rewards","ok":...,"rewards":[...]}. With --tour social it starts a second
// client of itself (--partner) and leads both players through the social popups (see
// SocialScript); only the leader prints, its line carrying both players' checks.

#include "app/bot/BotReport.h"

class ClientApp;

class Bot {
public:
    explicit Bot(ClientApp& app);
    // Runs the session; prints the JSON line on stdout. Process exit code: 0 when every step
    // finished in time and the client's totals equal the server's, else 1.
    int run();

    const BotReport& report() const { return report_; }

private:
    ClientApp& app_;
    BotReport report_;
};
