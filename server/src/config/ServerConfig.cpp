/*
 * Turns command-line flags and an optional JSON file into a filled ServerConfig, and works out the
 * paths that the settings leave open. parseArguments walks the flags once and writes each value
 * straight into the caller's config; on --config it calls loadConfigFile, which overlays the keys
 * found in the file on the same object. Both routes share the host-list parser, the database check
 * and one table of listener limits, so flag and key obey the same bounds. Errors travel back as
 * text plus a failure flag, and the caller must test that flag before using the config. The
 * resolved... methods run later on the finished settings and change nothing.
 */
#include "config/ServerConfig.h"
#include "core/InstallPaths.h"
#include "sim/Simulator.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#ifndef BRINEWICK_CONTENT_DIR
// The build may define both content folders; without a definition they fall back to a path
// relative to the working directory, so the process then has to start beside its content folder.
#define BRINEWICK_CONTENT_DIR "content"
#endif
#ifndef BRINEWICK_SOURCE_CONTENT
#define BRINEWICK_SOURCE_CONTENT "content"
#endif

namespace server {

// Picks the first source that gives a value: the configured folder, XDG_DATA_HOME, HOME, then a
// folder under the working directory. With only HOME=/home/u set the result is
// /home/u/.local/share/brinewick-server. The environment is read again on each call and the folder
// is not created here.
std::string ServerConfig::resolvedDataDir() const {
    if (!dataDir.empty()) return dataDir;
    // A variable that is set but empty counts as unset; otherwise the data folder would become
    // /brinewick-server at the file system root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/brinewick-server";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brinewick-server";
    return "./brinewick-data";
}

// Gives either a file path or a connection URI. "sqlite:/var/game" loses its seven-character
// prefix and becomes /var/game/brinewick.db, any other non-empty text passes through unchanged,
// and an empty setting puts the database file in the data folder.
std::string ServerConfig::resolvedDatabase() const {
    // rfind with start position 0 can only match at the very beginning, which makes it a prefix
    // test that does not scan the rest of the text.
    if (database.rfind("sqlite:", 0) == 0) return database.substr(7) + "/brinewick.db";
    if (!database.empty()) return database;
    return resolvedDataDir() + "/brinewick.db";
}

// Decides by the URI scheme alone and opens no connection. Both spellings of the scheme that libpq
// accepts count; an empty setting or a sqlite: folder gives false.
bool ServerConfig::sharedDatabase() const {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// An explicit key file wins, then the content folder, then the source content folder. The last
// step lets a server run from its build tree before anything has been installed.
std::string ServerConfig::resolvedKeyFile() const {
    if (!keyFile.empty()) return keyFile;
    std::string built = (contentDir.empty() ? InstallPaths::contentRoot("brinewick-server", BRINEWICK_CONTENT_DIR)
                                            : contentDir) +
                        "/resources/key.txt";
    // A configured content folder is returned without looking for the file, so a wrong folder
    // shows up under its own name when the key is read instead of being replaced by another key.
    // Only the built-in location is probed, by opening the file, before the source folder takes
    // over.
    if (!contentDir.empty() || std::ifstream(built).good()) return built;
    return std::string(BRINEWICK_SOURCE_CONTENT) + "/resources/key.txt";
}

namespace {

// Accepts the two forms that resolvedDatabase understands and sets `error` only on refusal. An
// empty value is refused too, so the default database is chosen by leaving the setting out.
bool checkDatabase(const std::string& value, std::string& error) {
    // The size test refuses a bare "sqlite:". Its folder part would be empty, and resolvedDatabase
    // would then name /brinewick.db at the file system root.
    const bool sqlite = value.rfind("sqlite:", 0) == 0 && value.size() > 7;
    const bool pg = value.rfind("postgresql://", 0) == 0 || value.rfind("postgres://", 0) == 0;
    if (sqlite || pg) return true;
    error = "database must be sqlite:DIR or postgresql://...";
    return false;
}

// The listeners' limits: one flag and one settings-file key each, and their bounds.
struct ListenerLimit {
    const char* flag;
    const char* key;
    // Pointer to member: the table names a field of ServerConfig without having an object, and
    // each parser applies it to its own config with `.*`. This works for int fields only.
    int ServerConfig::*field;
    // Both bounds are inclusive: --web-threads takes 0 and 64 and refuses 65.
    int min;
    int max;
};
// A new listener limit needs its row here, a field in ServerConfig and a line in usageText; the
// two parsers pick it up by themselves. Thread count alone may be 0, which stands for the
// automatic choice, while the other limits must be positive.
const ListenerLimit kListenerLimits[] = {
    {"--web-threads", "webThreads", &ServerConfig::webThreads, 0, 64},
    {"--web-connections", "maxWebConnections", &ServerConfig::maxWebConnections, 1, 1000000},
    {"--web-per-address", "maxWebConnectionsPerAddress", &ServerConfig::maxWebConnectionsPerAddress, 1, 1000000},
    {"--web-read-deadline", "webReadDeadlineSeconds", &ServerConfig::webReadDeadlineSeconds, 1, 3600},
    {"--web-idle", "webIdleSeconds", &ServerConfig::webIdleSeconds, 1, 3600},
    {"--game-connections", "maxGameConnections", &ServerConfig::maxGameConnections, 1, 1000000},
    {"--game-per-address", "maxGameConnectionsPerAddress", &ServerConfig::maxGameConnectionsPerAddress, 1, 1000000},
    {"--game-sign-in-ms", "signInTimeoutMs", &ServerConfig::signInTimeoutMs, 100, 3600000},
};

// Returns a pointer into the static table, so it stays valid for the life of the process, or null
// when the flag is not a listener limit. parseArguments relies on the null to go on to its
// remaining branches.
const ListenerLimit* listenerLimitFlag(const std::string& flag) {
    for (const ListenerLimit& limit : kListenerLimits)
        if (flag == limit.flag) return &limit;
    return nullptr;
}

}  // namespace

bool parseHostList(const std::string& text, std::vector<HostPort>& out, std::string& error) {
    std::vector<HostPort> hosts;
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        // The last colon separates the port, so a host may itself contain colons: "[::1]:7001"
        // gives host "[::1]" and port 7001. A colon at position 0 means the host is missing. An
        // empty item, as in "a:1,,b:2", has no colon and is refused here as well.
        auto colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "game host must be HOST:PORT: " + item;
            return false;
        }
        HostPort hp;
        hp.host = item.substr(0, colon);
        try {
            // std::stoi throws both on text without a number, such as the empty port of "host:",
            // and on a number too large for int. Either case becomes the same message.
            hp.port = std::stoi(item.substr(colon + 1));
        } catch (...) {
            error = "bad port in " + item;
            return false;
        }
        // Port 0 is allowed on purpose: it asks for any free port, which the tests read back after
        // binding.
        if (hp.port < 0 || hp.port > 65535) {
            error = "bad port in " + item;
            return false;
        }
        hosts.push_back(hp);
    }
    // Empty text yields no items at all, so the loop above raises no error and this check has to
    // catch it.
    if (hosts.empty()) {
        error = "no game hosts given";
        return false;
    }
    out = hosts;
    return true;
}

std::string usageText() {
    return "usage: brinewick-server [simulate --spins N --room R --policy take|gamble:K | giveaway draw --index I] [options]\n"
           "  --config FILE         JSON settings file (flags override it)\n"
           "  --http-host HOST      web listener address (default 127.0.0.1)\n"
           "  --http-port PORT      web listener port (default 9090)\n"
           "  --web-threads N       web listener threads (default: one per core, 4 to 16)\n"
           "  --web-connections N   web connections in all (default 1024; held below the descriptor limit)\n"
           "  --web-per-address N   web connections per client address (default 64)\n"
           "  --web-read-deadline S seconds a web request may take to arrive whole (default 10)\n"
           "  --web-idle S          seconds a kept-alive web connection may stay silent (default 5)\n"
           "  --public-host HOST    host named in weburl/imgurl (default: the web listener address)\n"
           "  --game-hosts LIST     game listeners, HOST:PORT,... (default 127.0.0.1:7001,127.0.0.2:7001,127.0.0.3:7001)\n"
           "  --game-connections N  game connections in all (default 4096; held below the descriptor limit)\n"
           "  --game-per-address N  game connections per client address (default 64)\n"
           "  --game-sign-in-ms MS  a game connection that has not asked for its player by then is closed\n"
           "                        (default 10000)\n"
           "  --data DIR            data folder holding pictures (and the SQLite database)\n"
           "  --database DB         sqlite:DIR (default: the data folder) or a PostgreSQL URI\n"
           "                        postgresql://... shared by several server processes\n"
           "  --db-connections N    pooled database connections (default 64 SQLite, 32 PostgreSQL)\n"
           "  --db-writers N        PostgreSQL group-commit writers (default 4)\n"
           "  --game-workers N      threads serving game requests (default 8 per core, 32-128)\n"
           "  --timing-trace FILE   append write-batch and request timings to FILE (off by default)\n"
           "  --process-lease S     seconds after which a silent process's cycles are settled (default 10)\n"
           "  --content DIR         content folder (resources/key.txt, tables)\n"
           "  --catalogue DIR       remote asset catalogue folder\n"
           "  --tables DIR          folder of the machine tables (*.txt)\n"
           "  --key FILE            key resource shared with the client\n"
           "  --rtp R               return to player (default 0.95)\n"
           "  --maintenance         answer server info with maintenance (E3)\n"
           "  --min-version V       refuse clients older than V (E4)\n"
           "  --seed-demo           create the demo accounts (ids 1..3)\n"
           "  --demo-password P     their password (default: random, kept in <data>/demo-password.txt)\n"
           "  --seed N              random seed (0: from the clock)\n"
           "  --giveaway-closed     the giveaway takes no entries (its winners are shown)\n"
           "  --store-key FILE      store signing key, private PEM (default <data>/store-key.pem, made\n"
           "                        on first start; clients get FILE.pub as their store key)\n"
           "  giveaway draw --index I  draws the winner of prize I (0..3) from its open entries,\n"
           "                        weighted by entries, and prints it as one JSON line\n"
           "  --help, --version\n";
}

// Values go into `out` as they are read, and several are range-checked only after being stored.
// When `ok` is false, `out` may therefore hold some of the new settings and must not be used to
// start a server.
ParseResult parseArguments(const std::vector<std::string>& args, ServerConfig& out) {
    ParseResult result;
    std::size_t i = 0;
    // A command is recognised only as the first argument. `i` then starts behind it: at 1 for
    // "simulate", at 2 for "giveaway draw", and at 0 when the server is to run normally.
    if (!args.empty() && args[0] == "simulate") {
        result.command = "simulate";
        i = 1;
    } else if (!args.empty() && args[0] == "giveaway") {
        result.command = "giveaway";
        if (args.size() < 2 || args[1] != "draw") {
            result.ok = false;
            result.error = "giveaway needs an action: draw --index I";
            return result;
        }
        result.giveawayAction = args[1];
        i = 2;
    }
    // Marks the shared result as failed and returns a copy of it, so each branch can leave the
    // function with a single `return fail(...)`.
    auto fail = [&](std::string msg) {
        result.ok = false;
        result.error = std::move(msg);
        return result;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument as the flag's value and moves `i` onto it, so the loop's
        // own increment then steps past it. Returns false when the flag is the last argument. `a`
        // stays bound to the flag itself, which is why later messages still name the flag and not
        // its value.
        auto next = [&](std::string& value) {
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        std::string v;
        try {
            if (a == "--help" || a == "-h") {
                result.help = true;
            } else if (a == "--version") {
                result.version = true;
            } else if (a == "--maintenance") {
                out.maintenance = true;
            } else if (a == "--seed-demo") {
                out.seedDemo = true;
            } else if (a == "--demo-password") {
                if (!next(v)) return fail("--demo-password needs a value");
                out.demoPassword = v;
            } else if (a == "--config") {
                if (!next(v)) return fail("--config needs a file");
                std::string err;
                // The file is applied at the point where --config stands. Flags to its right
                // override its keys, while a key in the file replaces what a flag to its left has
                // set, so --config belongs first.
                if (!loadConfigFile(v, out, err)) return fail(err);
            } else if (a == "--http-host") {
                if (!next(v)) return fail("--http-host needs a value");
                out.httpHost = v;
            } else if (a == "--http-port") {
                if (!next(v)) return fail("--http-port needs a value");
                out.httpPort = std::stoi(v);
            } else if (const ListenerLimit* limit = listenerLimitFlag(a)) {
                if (!next(v)) return fail(a + " needs a value");
                out.*(limit->field) = std::stoi(v);
                if (out.*(limit->field) < limit->min || out.*(limit->field) > limit->max) return fail(a + " out of range");
            } else if (a == "--public-host") {
                if (!next(v)) return fail("--public-host needs a value");
                out.publicHost = v;
            } else if (a == "--game-hosts") {
                if (!next(v)) return fail("--game-hosts needs a value");
                std::string err;
                if (!parseHostList(v, out.gameHosts, err)) return fail(err);
            } else if (a == "--data") {
                if (!next(v)) return fail("--data needs a folder");
                out.dataDir = v;
            } else if (a == "--database") {
                if (!next(v)) return fail("--database needs a value");
                std::string err;
                if (!checkDatabase(v, err)) return fail(err);
                out.database = v;
            } else if (a == "--db-connections") {
                if (!next(v)) return fail("--db-connections needs a value");
                out.databaseConnections = std::stoi(v);
                // Zero, the field's own default for an automatic pool size, is not accepted as a
                // flag value; leaving the flag out keeps it.
                if (out.databaseConnections < 1 || out.databaseConnections > 1000) return fail("--db-connections out of range");
            } else if (a == "--db-writers") {
                if (!next(v)) return fail("--db-writers needs a value");
                out.databaseWriters = std::stoi(v);
                if (out.databaseWriters < 1 || out.databaseWriters > 64) return fail("--db-writers out of range");
            } else if (a == "--game-workers") {
                if (!next(v)) return fail("--game-workers needs a value");
                out.gameWorkers = std::stoi(v);
                if (out.gameWorkers < 1 || out.gameWorkers > 4096) return fail("--game-workers out of range");
            } else if (a == "--timing-trace") {
                if (!next(v)) return fail("--timing-trace needs a file");
                out.timingTrace = v;
            } else if (a == "--process-lease") {
                if (!next(v)) return fail("--process-lease needs a value");
                out.processLeaseSeconds = std::stoi(v);
                if (out.processLeaseSeconds < 1) return fail("--process-lease out of range");
            } else if (a == "--content") {
                if (!next(v)) return fail("--content needs a folder");
                out.contentDir = v;
            } else if (a == "--catalogue") {
                if (!next(v)) return fail("--catalogue needs a folder");
                out.catalogueDir = v;
            } else if (a == "--tables") {
                if (!next(v)) return fail("--tables needs a folder");
                out.tablesDir = v;
            } else if (a == "--key") {
                if (!next(v)) return fail("--key needs a file");
                out.keyFile = v;
            } else if (a == "--rtp") {
                if (!next(v)) return fail("--rtp needs a value");
                out.rtp = std::stod(v);
                // Written as a negated range so that NaN fails too: std::stod accepts "nan", every
                // comparison with it is false, and the negation turns that into a refusal.
                if (!(out.rtp > 0.0 && out.rtp < 10.0)) return fail("--rtp out of range");
            } else if (a == "--min-version") {
                if (!next(v)) return fail("--min-version needs a value");
                out.minVersion = v;
            } else if (a == "--seed") {
                if (!next(v)) return fail("--seed needs a value");
                out.seed = std::stoull(v);
            } else if (a == "--giveaway-closed") {
                out.giveway = false;
            } else if (a == "--store-key") {
                if (!next(v)) return fail("--store-key needs a file");
                out.storeKeyFile = v;
            } else if (a == "--index" && result.command == "giveaway") {
                // The command is part of the condition here and for the simulate options below.
                // Without the matching command the flag falls through to "unknown option", so
                // --room 2 on a normal start is an error and is not silently ignored.
                if (!next(v)) return fail("--index needs a value");
                result.giveawayIndex = std::stoi(v);
                if (result.giveawayIndex < 0 || result.giveawayIndex > 3) return fail("--index must be 0..3");
            } else if (a == "--spins" && result.command == "simulate") {
                if (!next(v)) return fail("--spins needs a value");
                result.simSpins = std::stoll(v);
            } else if (a == "--room" && result.command == "simulate") {
                if (!next(v)) return fail("--room needs a value");
                result.simRoom = std::stoi(v);
                if (result.simRoom < 0 || result.simRoom > 3) return fail("--room must be 0..3");
            } else if (a == "--policy" && result.command == "simulate") {
                if (!next(v)) return fail("--policy needs a value");
                // The parse serves only as a check; the text itself is kept in simPolicy and has
                // to be parsed again by whoever runs the simulation.
                if (!GamblePolicy::parse(v)) return fail("--policy must be take or gamble:K with K 1..5");
                result.simPolicy = v;
            } else {
                return fail("unknown option: " + a);
            }
        } catch (const std::exception&) {
            return fail("bad value for " + a);
        }
    }
    // The index starts at -1 and the option accepts only 0 to 3, so a negative value means it was
    // not given. A request for help is let through without it.
    if (result.command == "giveaway" && result.giveawayIndex < 0 && !result.help) return fail("giveaway draw needs --index I");
    return result;
}

// Only keys present in the file touch `out`; the others keep the value they already had, and
// unknown keys are ignored. Keys are applied one after another, so a failure halfway leaves the
// earlier ones in place.
bool loadConfigFile(const std::string& path, ServerConfig& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read config file " + path;
        return false;
    }
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value. The
    // object test then also refuses valid JSON of another kind, such as a bare array.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "config file is not a JSON object: " + path;
        return false;
    }
    // A value of the wrong type, for example "httpPort": "9090" as a string, makes get throw. The
    // single handler at the end turns each of these into an error text.
    try {
        if (j.contains("httpHost")) out.httpHost = j["httpHost"].get<std::string>();
        if (j.contains("httpPort")) out.httpPort = j["httpPort"].get<int>();
        for (const ListenerLimit& limit : kListenerLimits) {
            if (!j.contains(limit.key)) continue;
            // Same rows as the flags, looked up by key. Here the value is checked before it is
            // stored, so an out-of-range number does not reach the config.
            const int value = j[limit.key].get<int>();
            if (value < limit.min || value > limit.max) {
                error = std::string("out of range in config file: ") + limit.key;
                return false;
            }
            out.*(limit.field) = value;
        }
        if (j.contains("publicHost")) out.publicHost = j["publicHost"].get<std::string>();
        if (j.contains("gameHosts")) {
            std::string err;
            if (!parseHostList(j["gameHosts"].get<std::string>(), out.gameHosts, err)) {
                error = err;
                return false;
            }
        }
        if (j.contains("data")) out.dataDir = j["data"].get<std::string>();
        if (j.contains("database")) {
            if (!checkDatabase(j["database"].get<std::string>(), error)) return false;
            out.database = j["database"].get<std::string>();
        }
        if (j.contains("databaseConnections")) out.databaseConnections = j["databaseConnections"].get<int>();
        if (j.contains("databaseWriters")) out.databaseWriters = j["databaseWriters"].get<int>();
        if (j.contains("gameWorkers")) out.gameWorkers = j["gameWorkers"].get<int>();
        if (j.contains("timingTrace")) out.timingTrace = j["timingTrace"].get<std::string>();
        if (j.contains("processLeaseSeconds")) out.processLeaseSeconds = j["processLeaseSeconds"].get<int>();
        // Has no command-line flag, like the charge, advert, mission, daily spin, friend, mail,
        // app link and product settings below; these can be changed only through the file.
        if (j.contains("heartbeatMs")) out.heartbeatMs = j["heartbeatMs"].get<int>();
        if (j.contains("content")) out.contentDir = j["content"].get<std::string>();
        if (j.contains("catalogue")) out.catalogueDir = j["catalogue"].get<std::string>();
        if (j.contains("tables")) out.tablesDir = j["tables"].get<std::string>();
        if (j.contains("key")) out.keyFile = j["key"].get<std::string>();
        if (j.contains("rtp")) out.rtp = j["rtp"].get<double>();
        if (j.contains("maintenance")) out.maintenance = j["maintenance"].get<bool>();
        if (j.contains("minVersion")) out.minVersion = j["minVersion"].get<std::string>();
        if (j.contains("seedDemo")) out.seedDemo = j["seedDemo"].get<bool>();
        if (j.contains("demoPassword")) out.demoPassword = j["demoPassword"].get<std::string>();
        if (j.contains("freeCharge")) out.freeCharge = j["freeCharge"].get<std::int64_t>();
        if (j.contains("freeAdCharge")) out.freeAdCharge = j["freeAdCharge"].get<std::int64_t>();
        if (j.contains("adSeconds")) out.adSeconds = j["adSeconds"].get<int>();
        if (j.contains("adWatchLimit")) out.adWatchLimit = j["adWatchLimit"].get<int>();
        if (j.contains("adSecret")) out.adSecret = j["adSecret"].get<std::string>();
        if (j.contains("missionReward")) out.missionReward = j["missionReward"].get<std::int64_t>();
        if (j.contains("dailySpinOdds")) {
            auto odds = j["dailySpinOdds"].get<std::vector<int>>();
            bool any = false;
            for (int w : odds) {
                if (w < 0) odds.clear();
                any = any || w > 0;
            }
            // Needs one weight for each of the ten prize segments and at least one above zero,
            // since ten zeros would leave nothing to draw. The defaults add up to 100, but no
            // particular sum is demanded.
            if (odds.size() != 10 || !any) {
                error = "dailySpinOdds needs ten weights, none negative, not all zero";
                return false;
            }
            out.dailySpinOdds = odds;
        }
        if (j.contains("friendLimit")) out.friendLimit = j["friendLimit"].get<int>();
        if (j.contains("mailMaxChars")) out.mailMaxChars = j["mailMaxChars"].get<int>();
        if (j.contains("androidUrl")) out.androidUrl = j["androidUrl"].get<std::string>();
        if (j.contains("iosUrl")) out.iosUrl = j["iosUrl"].get<std::string>();
        if (j.contains("giveway")) out.giveway = j["giveway"].get<bool>();
        if (j.contains("storeKeyFile")) out.storeKeyFile = j["storeKeyFile"].get<std::string>();
        if (j.contains("storeProducts")) {
            // Collected apart and moved into the config only once every entry has passed. The list
            // replaces the default packs as a whole, so a file that wants to add one pack has to
            // repeat the others.
            std::vector<StoreProduct> products;
            for (const auto& p : j["storeProducts"]) {
                // `at` throws when id or medals is missing, which rejects the file; title,
                // description and price are display texts and fall back to empty.
                StoreProduct sp{p.at("id").get<std::string>(), p.value("title", std::string()),
                                p.value("description", std::string()), p.value("price", std::string()),
                                p.at("medals").get<std::int64_t>()};
                // An entry needs an id to be found by and a positive number of medals: 0 or -500
                // would make a purchase that credits nothing or takes medals away.
                if (sp.id.empty() || sp.medals <= 0) {
                    error = "bad store product in config file: " + sp.id;
                    return false;
                }
                products.push_back(std::move(sp));
            }
            out.storeProducts = std::move(products);
        }
    } catch (const std::exception& e) {
        error = std::string("bad value in config file: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace server
