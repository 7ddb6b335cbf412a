#pragma once
// Builders of the client's game-server requests. Each sends at once through
// Global::g_gameScoketManager.SendMessage; results are ignored (a lost request is
// noticed by the play scene's link watch). Main thread only.

#include <cstdint>

class GameSend {
public:
    GameSend() = delete;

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
