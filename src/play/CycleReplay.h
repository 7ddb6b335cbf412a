#pragma once
// Replays one recorded wheel cycle on the real wheel: the spin answer the server sent, then
// the same double-up calls with the same cards, the take and the rich card, handed to the
// game-link handlers as if the server had sent them, so the reels, the line presentation,
// the gamble and the bonus play exactly as they did. While it runs no game request reaches
// the server (GameSend::divert answers them; pings and the user-data request still go), no
// achievement or score is reported, the counters keep today's values and a "REPLAY" band
// shows. Starts only while the machine is at rest. Lives on the play scene's controller
// object; main thread only.

#include <cstdint>
#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class CycleReplay : public engine::Cloneable<CycleReplay> {
public:
    static CycleReplay* instance;
    static bool active() { return instance && instance->running_; }

    struct Call {
        int call = 1;    // 1 big, 2 small
        int card = 0;
        bool right = false;
    };
    struct Record {
        std::vector<std::uint8_t> spin;  // the spin answer's message as sent
        std::vector<Call> calls;
        std::int64_t taken = 0;
        std::optional<std::pair<int, int>> rich;  // card type, number
    };
    // The record of one "GetCycleHistory.php" row's "detail"; nullopt when unreadable.
    static std::optional<Record> parse(const nlohmann::json& detail);

    // False (and nothing happens) while a cycle, a gamble, a bonus, a drop or a reconnect is
    // under way, or when the record's spin cannot be read.
    bool start(Record record);
    bool running() const { return running_; }
    // Requests the replay answered itself (for tests: nothing of these reached the server).
    int answeredRequests() const { return answered_; }

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void onRequest(std::int32_t type, int call);
    void drive();
    void finish();
    void showBand(bool on);

    Record record_;
    bool running_ = false;
    bool spun_ = false;         // the wheel took up the spin answer
    std::size_t nextCall_ = 0;  // calls made so far
    int answered_ = 0;
    float beat_ = 0;            // seconds before the replay's next press
    bool keptAutoPlay_ = false;
    bool keptHold_ = false;
    std::deque<std::vector<std::uint8_t>> answers_;  // delivered one per frame
    engine::GameObject* band_ = nullptr;
};
