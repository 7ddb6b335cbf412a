#pragma once
// `brinewick --bot --tour rewards`: after the bot's sign-up, the lobby's rewards through
// taps: the games-service sign-in (missions need it), the day's prize wheel (a flick, the
// cruise, the stop), an advert spin, the daily-spin mission collected, a free-credit advert
// watched to the end and claimed. Each reward the client shows is printed beside what the
// server then reports for the player (user info, gift box); any difference fails the tour.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class StepRunner;
class UiDriver;
namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class RewardsTour {
public:
    struct Record {
        std::string reward;
        nlohmann::json client;
        nlohmann::json server;
        bool match = false;
    };

    RewardsTour(engine::Engine& engine, UiDriver& ui, StepRunner& steps) : eng_(engine), ui_(ui), steps_(steps) {}

    // The tour's steps; false once one failed (the StepRunner says which).
    bool run();
    const std::vector<Record>& records() const { return records_; }
    bool allMatch() const;
    nlohmann::json json() const;

private:
    bool tapIn(const std::string& step, const std::string& popup, const std::string& path);
    bool tapLobby(const std::string& step, const std::string& name);
    bool await(const std::string& step, double seconds, const std::function<bool()>& done);
    // One signed-in web request; the answer (or nullopt) once it came.
    std::optional<nlohmann::json> ask(const std::string& step, const char* endpoint);
    bool spinTheWheel(const std::string& step, int& stop);
    bool watchAdvert(const std::string& step);
    bool dailySpin();
    bool freeCreditAdvert();
    bool advertSpin();
    bool closeSpinPopup();
    bool gamesSignIn();
    bool mission();
    // Prizes the server holds for the player from the game, with their amounts.
    std::optional<std::vector<std::int64_t>> gamePrizes(const std::string& step);

    engine::Engine& eng_;
    UiDriver& ui_;
    StepRunner& steps_;
    std::vector<Record> records_;
    std::vector<std::int64_t> prizesShown_;  // amounts of the paying segments the wheel stopped on
};
