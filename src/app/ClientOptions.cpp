/*
 * Turns the command line into a ClientOptions through two tables: one for options that take a
 * value, one for plain switches. The parser walks the arguments from left to right and looks each
 * up in both tables; a matching row stores its result straight into the caller's struct. The help
 * text is printed from the same tables, so a new row is parsed and listed without further code.
 * Parsing stops at the first help or version request or the first error, and by then the options
 * before it have already been stored.
 */
#include "app/ClientOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#ifndef BRINEWICK_VERSION
// The build may define this itself; it has to be a string, since --version prints it with %s.
#define BRINEWICK_VERSION "dev"
#endif

namespace {

// One row per option taking a value: name, what it takes, help text, how it is stored.
struct ValueOption {
    // Compared whole, dashes included, so "--room=100" matches no row and ends as an unknown
    // option.
    const char* name;
    // Shown in the help and also in the error when the value is absent or refused, so it should
    // describe what the setter accepts.
    const char* what;
    const char* help;
    // Returns false to refuse the value, which makes the parser report the option and stop. The
    // text passed in is never null, because the parser first checks that another argument follows.
    std::function<bool(ClientOptions&, const char*)> set;
};

// Accepts whole decimal numbers from 1 to 100000 and leaves the output untouched on failure, so a
// default already in the options survives a refused value.
bool positiveInt(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The end pointer must reach the terminator, so "30x" fails. Empty text also ends there but
    // yields 0, which the lower bound refuses. A number too big for long comes back clamped to the
    // type's limit and fails the range test, so the cast to int cannot lose digits.
    if (!end || *end != '\0' || v <= 0 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

const std::vector<ValueOption>& valueOptions() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for the parser and the help alike.
    static const std::vector<ValueOption> options = {
        {"--server", "HOST:PORT", "server-info host (default 127.0.0.1:9090)",
         [](ClientOptions& o, const char* v) { o.bootstrapHost = v; return true; }},
        {"--catalogue", "URL", "remote asset catalogue (default http://<server>/catalogue/)",
         [](ClientOptions& o, const char* v) { o.catalogueUrl = v; return true; }},
        {"--config-dir", "DIR", "settings folder (default ~/.config/brinewick)",
         [](ClientOptions& o, const char* v) { o.configDir = v; return true; }},
        {"--data-dir", "DIR", "data folder (default ~/.local/share/brinewick)",
         [](ClientOptions& o, const char* v) { o.dataDir = v; return true; }},
        {"--cache-dir", "DIR", "asset cache folder (default ~/.cache/brinewick)",
         [](ClientOptions& o, const char* v) { o.cacheDir = v; return true; }},
        {"--store-key", "FILE", "the store's public key (PEM, the server's <data>/store-key.pem.pub)",
         [](ClientOptions& o, const char* v) { o.storeKeyFile = v; return true; }},
        {"--lang", "ko|en|ja|xx", "interface language on first start (xx: the pseudo-locale, every run)",
         [](ClientOptions& o, const char* v) { o.lang = v; return true; }},
        {"--width", "PIXELS", "window width (default 450)",
         [](ClientOptions& o, const char* v) { return positiveInt(v, o.windowWidth); }},
        {"--height", "PIXELS", "window height (default 800)",
         [](ClientOptions& o, const char* v) { return positiveInt(v, o.windowHeight); }},
        {"--frames", "N", "run N frames of 1/60 s and exit",
         [](ClientOptions& o, const char* v) { return positiveInt(v, o.frames); }},
        {"--screenshot", "FILE", "write the last frame to FILE (PNG)",
         [](ClientOptions& o, const char* v) { o.screenshot = v; return true; }},
        {"--seed", "N", "seed of the random source",
         [](ClientOptions& o, const char* v) { int s = 0; if (!positiveInt(v, s)) return false; o.seed = unsigned(s); return true; }},
        {"--scene", "NAME", "start in this scene instead of the maker's logo",
         [](ClientOptions& o, const char* v) { o.firstScene = v; return true; }},
        {"--room", "100|500|1000|10000", "bot: the machine room to play",
         [](ClientOptions& o, const char* v) {
             // Parsed into a local first, because a number can pass positiveInt and still be no
             // room: 250 is refused here and botRoom keeps its earlier value.
             int r = 0;
             if (!positiveInt(v, r) || (r != 100 && r != 500 && r != 1000 && r != 10000)) return false;
             o.botRoom = r;
             return true;
         }},
        {"--spins", "N", "bot: wheel cycles to play (default 30)",
         [](ClientOptions& o, const char* v) { return positiveInt(v, o.botSpins); }},
        {"--policy", "take|gamble:K", "bot: take each win, or gamble it up to K calls (1-5)",
         [](ClientOptions& o, const char* v) {
             // The view makes the comparisons below go by content; comparing the raw pointer with
             // a literal would compare addresses.
             const std::string_view p = v;
             if (p == "take") {
                 // Zero calls stands for plain "take", which is why the gamble form starts at 1.
                 o.botGambleCalls = 0;
                 return true;
             }
             // Exactly eight characters: the seven of "gamble:" and one digit. Testing the size
             // first keeps p[7] within the text. "gamble:3" gives 3, while "gamble:10" fails on
             // its length and "gamble:6" on its digit.
             if (p.size() != 8 || p.substr(0, 7) != "gamble:" || p[7] < '1' || p[7] > '5') return false;
             o.botGambleCalls = p[7] - '0';
             return true;
         }},
        {"--tour", "rewards|economy|store|social", "bot: tour the lobby's rewards instead of a room (rewards), or after the room buy, place, wear and sell (economy), or buy a coin pack and enter the giveaway (store), or two players through friends, mail, coins, ranking and cards (social)",
         [](ClientOptions& o, const char* v) {
             const std::string_view t = v;
             if (t != "rewards" && t != "economy" && t != "store" && t != "social") return false;
             o.botTour = v;
             return true;
         }},
        {"--shots", "DIR", "bot: a PNG of each step into DIR (with --headless)",
         [](ClientOptions& o, const char* v) { o.botShots = v; return true; }},
        {"--play", "ROOM", "open the machine room of this stake (100, 500, 1000, 10000) directly",
         [](ClientOptions& o, const char* v) {
             int room = 0;
             if (!positiveInt(v, room) || (room != 100 && room != 500 && room != 1000 && room != 10000)) return false;
             o.playRoom = room;
             return true;
         }},
        {"--shot-when", "win|choice|gamble|creature", "--play: take --screenshot when this first shows, then exit",
         [](ClientOptions& o, const char* v) {
             const std::string w = v;
             if (w != "win" && w != "choice" && w != "gamble" && w != "creature") return false;
             o.shotWhen = w;
             return true;
         }},
        {"--show", "history|replay|reality", "--play with --frames: open the cycle history, replay the newest cycle or "
                                             "bring the reality check up before the last frame",
         [](ClientOptions& o, const char* v) {
             const std::string s = v;
             if (s != "history" && s != "replay" && s != "reality") return false;
             o.playShow = s;
             return true;
         }},
        {"--user", "ID", "--play: sign-in ID (default: a freshly registered player)",
         [](ClientOptions& o, const char* v) { o.playUser = v; return true; }},
        // No password on the command line, where every user of the machine could read it.
        {"--password-file", "FILE", "--play: read the password of --user from FILE",
         [](ClientOptions& o, const char* v) { o.playPasswordFile = v; return true; }},
        {"--window-state", "FILE", "rewrite FILE with the scene and the usable widgets' window positions",
         [](ClientOptions& o, const char* v) { o.windowState = v; return true; }},
        {"--shot-dir", "DIR", "F12 saves the window as DIR/shot-NNN.png",
         [](ClientOptions& o, const char* v) { o.shotDir = v; return true; }},
        {"--demo", "popups", "show the dialogs and notice bands in three languages",
         [](ClientOptions& o, const char* v) { o.demo = v; return true; }},
    };
    return options;
}

struct FlagOption {
    const char* name;
    const char* help;
    // Pointer to the bool member that the switch turns on, which lets one line in the parser serve
    // every row.
    bool ClientOptions::*field;
};

// Switches can only set their field to true; there is no form that turns one off, and repeating
// one changes nothing.
constexpr FlagOption kFlags[] = {
    {"--headless", "draw into memory (no window)", &ClientOptions::headless},
    {"--null-renderer", "draw nothing (no SDL video at all)", &ClientOptions::nullRenderer},
    {"--mute", "no sound device", &ClientOptions::mute},
    {"--always-render", "draw every frame at the full rate, even when nothing changes", &ClientOptions::alwaysRender},
    {"--auto", "--play: dropper and wheel on auto play", &ClientOptions::playAuto},
    {"--creature", "--play: show a preview creature once in the room", &ClientOptions::playCreature},
    {"--lobby", "sign in as --play does (--user/--password-file or a fresh player) and open the lobby", &ClientOptions::playLobby},
    {"--bot", "play headless: sign up, enter --room, play --spins, print a JSON summary", &ClientOptions::bot},
    {"--partner", "bot: the second player of --tour social (started by the tour itself)", &ClientOptions::botPartner},
};

void printHelp() {
    std::puts("usage: brinewick [options]");
    // The widths are minimums, so a longer name or value list pushes its help text to the right
    // instead of being cut.
    for (const auto& o : valueOptions()) std::printf("  %-14s %-10s %s\n", o.name, o.what, o.help);
    // 25 is the 14 and 10 of the line above plus the space between them, which lines up the help
    // texts of both tables.
    for (const auto& f : kFlags) std::printf("  %-25s %s\n", f.name, f.help);
    std::puts("  --help, --version");
}

} // namespace

// Returns 0 to carry on, 1 when help or the version was printed, and 2 after an error message on
// stderr. When a value option is repeated, the last one wins.
int parseClientOptions(int argc, char** argv, ClientOptions& out) {
    // Keeps all arguments after the program name, values included, before any is parsed. The min
    // makes the range empty when argc is 0, where argv + 1 would lie past the end.
    out.args.assign(argv + std::min(argc, 1), argv + argc);
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Acts at once, so an error earlier on the line is reported instead of the help, and
        // anything after it is not looked at.
        if (a == "--help" || a == "-h") {
            printHelp();
            return 1;
        }
        if (a == "--version") {
            std::printf("brinewick %s\n", BRINEWICK_VERSION);
            return 1;
        }
        bool known = false;
        for (const auto& f : kFlags)
            if (a == f.name) {
                out.*f.field = true;
                known = true;
            }
        for (const auto& o : valueOptions()) {
            if (a != o.name) continue;
            known = true;
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with dashes. The bounds test must come first, as it guards the read of argv[i + 1].
            if (i + 1 >= argc || !o.set(out, argv[i + 1])) {
                std::fprintf(stderr, "%s needs %s (see --help)\n", o.name, o.what);
                return 2;
            }
            // Steps over the value so that the outer loop does not read it as an option. The inner
            // loop runs on, but the name it compares was taken before the step and matches no
            // second row.
            ++i;
        }
        if (!known) {
            std::fprintf(stderr, "unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
