#pragma once
// Builders of the client's game-server requests. Each sends at once through
// Global::g_gameScoketManager.SendMessage; results are ignored (a lost request is
// noticed by the play scene's link watch). Main thread only.

#include <cstdint>
#include <functional>

class GameSend {
public:
    GameSend() = delete;

    // When set, every game request but the ping and the user-data request goes to this
    // instead of the server (type, and the call for a double-up); a replay of a recorded
    // cycle answers them itself. Main thread only.
    using Divert = std::function<void(std::int32_t type, int call)>;
    static Divert divert;

    static void sendClientPing();
    static void sendGetUserData();
    // Hides the play scene's in-game tip first.
    static void sendMedalDropStart();
    static void sendMedalDropFinish();
    static void sendWheelSpin();
    static void sendWUPBigSmall(int bigOrsmall);  // 1 big, 2 small
    static void sendWUPTake();
    static void sendGetRich();
    // Broadcast "nickName;score" (score with thousands separators).
    static void sendLine4Message(std::int64_t score);
};
