// brinewick-server: serves the client's boot, web and play traffic on loopback, or
// (with "simulate") plays spins through the rules and prints the measured return.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>
#include <chrono>
#include <random>

#include "Server.h"
#include "config/ServerConfig.h"
#include "game/GameRules.h"
#include "game/MachineTables.h"
#include "lobby/GiveawayFeature.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "sim/Simulator.h"

namespace {

// A signal handler may do very little, so it only sets this flag. The loop at the end of main sees
// it and does the real shutdown.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    // The thresholds steer later allocations, so they are set before the configuration or any
    // server part takes memory.
    server::tuneAllocator();
    server::ServerConfig config;
    std::vector<std::string> args(argv + 1, argv + argc);
    server::ParseResult parsed = server::parseArguments(args, config);
    // Exit code 2 means a bad command line. Failures while running return 1, so a script can tell
    // the two apart.
    if (!parsed.ok) {
        std::cerr << "brinewick-server: " << parsed.error << "\n" << server::usageText();
        return 2;
    }
    // Help and version come before the commands: "simulate --help" prints the usage and plays
    // nothing.
    if (parsed.help) {
        std::cout << server::usageText();
        return 0;
    }
    if (parsed.version) {
        std::cout << "brinewick-server " << BRINEWICK_SERVER_VERSION << "\n";
        return 0;
    }

    // This mode needs only the tables and the rules. It opens no database, no key and no listener.
    if (parsed.command == "simulate") {
        server::MachineTables tables;
        std::string error;
        if (!tables.load(server::defaultTablesDir(config), server::defaultBeltFile(config), error)) {
            std::cerr << "brinewick-server: " << error << "\n";
            return 1;
        }
        server::GameRules rules(tables, config.rtp);
        const server::GamblePolicy policy = server::GamblePolicy::parse(parsed.simPolicy).value_or(server::GamblePolicy{});
        // Seed 0 becomes 1 here, so a run without a seed uses a fixed one. The giveaway draw and
        // the server take a random seed instead.
        auto report = server::simulate(rules, parsed.simSpins, parsed.simRoom, config.seed ? config.seed : 1, policy);
        std::cout << "room " << parsed.simRoom << ", policy " << policy.name() << ", target return " << config.rtp << "\n"
                  << "tables: uniform-stop spin return " << rules.naturalSpinReturn() << ", spin return needed "
                  << rules.spinReturnTarget() << ", belt gift " << rules.dropGiftReturn() << " and spin credits "
                  << rules.dropSpinRate() << " per medal\n"
                  << report.text();
        return 0;
    }

    if (parsed.command == "giveaway") {
        // Runs beside a serving process on the same data folder (the database takes both).
        try {
            server::DatabasePool pool(config.resolvedDataDir() + "/brinewick.db", 2);
            server::PlayerStore store(pool, config.newPlayerMedals);
            const std::uint64_t seed = config.seed ? config.seed : std::random_device{}();
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
            auto draw = server::GiveawayFeature::draw(store, parsed.giveawayIndex, seed, now);
            // With no open entries stdout still gets one JSON line, with winner 0, for a program
            // reading it. The explanation goes to stderr and the exit code is 1.
            if (!draw) {
                std::cout << "{\"index\":" << parsed.giveawayIndex << ",\"winner\":0,\"entries\":0}\n";
                std::cerr << "brinewick-server: prize " << parsed.giveawayIndex << " has no open entries\n";
                return 1;
            }
            std::cout << "{\"index\":" << parsed.giveawayIndex << ",\"draw\":" << draw->drawId << ",\"winner\":" << draw->winner
                      << ",\"entries\":" << draw->entries << "}\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "brinewick-server: " << e.what() << "\n";
            return 1;
        }
    }

    server::Server srv(config);
    std::string error;
    // A failed start can leave some parts running. The destructor of srv calls stop() when main
    // returns.
    if (!srv.start(error)) {
        std::cerr << "brinewick-server: " << error << "\n";
        return 1;
    }
    // Installed after the start: until here an interrupt takes its default action and ends the
    // process at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The flush of std::endl matters when stdout is a pipe: a parent process waiting for this line
    // sees it once the listeners are up.
    std::cout << "brinewick-server listening: " << srv.webUrl() << "GetServerInfo.php" << std::endl;
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The loop wakes every 200 ms, so a signal can wait about that long before the stop begins.
    srv.stop();
    return 0;
}
