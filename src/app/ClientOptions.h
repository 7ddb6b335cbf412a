#pragma once
// Command line of the `brinewick` client.

#include <string>
#include <vector>

struct ClientOptions {
    std::string demo;            // "popups": the dialogs demo instead of the game
    std::string screenshot;      // PNG of the last frame
    int frames = 0;              // 0: run on the real clock until the window closes
    bool headless = false;       // draw into memory (no window)
    bool nullRenderer = false;   // draw nothing, no SDL video at all
    bool mute = false;           // null audio backend
    bool playLobby = false;      // --lobby: signed in straight into the lobby
    bool alwaysRender = false;   // no idle sleep: every frame drawn at the full rate
    int windowWidth = 450;
    int windowHeight = 800;
    std::string bootstrapHost;   // host:port of the server-info endpoint; empty = the built-in one
    std::string catalogueUrl;    // empty = derived from the bootstrap host
    std::string configDir;       // empty = the user's config folder
    std::string dataDir;         // empty = the user's data folder
    std::string cacheDir;        // empty = the user's cache folder
    std::string storeKeyFile;    // the store's public key (PEM); empty = no coin packs on sale
    std::string lang;            // "ko", "en", "ja": overrides the system language
    unsigned seed = 0;           // 0 = from the clock
    std::string firstScene;      // empty = the normal road from the maker's logo
    int playRoom = 0;            // --play: stake of the machine room to open directly; 0 = off
    std::string playUser;        // --play: sign-in ID; empty = register a fresh player
    std::string playPasswordFile;  // --play: the password of playUser, first line of this file
    bool playAuto = false;       // --play: dropper and wheel on auto play from the start
    bool playCreature = false;   // --play: show a preview creature (the field's double tap)
    // --play: take the --screenshot when this first shows ("win", "choice", "gamble",
    // "creature"), a moment later, and exit; --frames stays the limit. "choice" and "gamble"
    // keep the wheel off auto play so wins are offered; "gamble" calls once.
    std::string shotWhen;
    std::string playShow;        // --play with --frames: "history", "replay" or "reality" before the end

    // --bot: a headless player drives the client through boot, lobby and one room.
    bool bot = false;
    int botRoom = 500;               // stake per drop: 100, 500, 1000 or 10000
    int botSpins = 30;               // wheel cycles to play before leaving the room
    int botGambleCalls = 0;          // 0 = take every win; K = gamble up to K calls
    std::string botShots;            // folder for a PNG at each step (drawing offscreen only)
    std::string botTour;             // "rewards": the lobby's rewards instead of a room; "economy": after
                                     // the room, shop, aquarium and inventory; "store": after the room,
                                     // a coin pack and a giveaway entry; "social": two players through
                                     // friends, mail, coins, the ranking and a card
    bool botPartner = false;         // --tour social: the second player, ordered over stdin/stdout
    std::vector<std::string> args;   // the command line after the program name, as given

    // Driving a real window from outside (see WindowProbe).
    std::string windowState;         // state file rewritten a few times a second
    std::string shotDir;             // F12 saves a PNG here
};

// Parses argv into `out`. Returns 0 to go on, 1 when --help/--version was answered, 2 on a
// bad command line (after printing why).
int parseClientOptions(int argc, char** argv, ClientOptions& out);
