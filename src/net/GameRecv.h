#pragma once
// Drains the receive queue on the main thread and applies each game-server answer to
// Global / UserMenuData, then tells the play scene through its GameLinkListener.

#include <cstdint>
#include <span>

#include "net/RecvQueue.h"

class GameLinkListener;

class GameRecv {
public:
    GameRecv() = delete;

    // Appended by the receive thread, drained here; survives scene changes.
    static RecvQueue g_recvData;

    // Non-owning; the play scene sets itself while it runs and nullptr when it ends.
    // Without a listener the state updates still happen; scene calls are skipped.
    static void setListener(GameLinkListener* listener);
    static GameLinkListener* listener();

    // Handles at most one queued message. Returns at once when the game socket is missing
    // or not connected, or after Global::sameUser_Out. A payload that is not BZip2 or too
    // short for its type is dropped with a log line.
    static void getRecvData();

    // Dispatches one decompressed message by type; false when it was dropped (unknown
    // type or malformed).
    static bool handleMessage(std::span<const std::uint8_t> message);

    // One handler per answer type; each returns false on a malformed message.
    static bool recvClientPing(std::span<const std::uint8_t> message);
    static bool recvGetUserData(std::span<const std::uint8_t> message);
    static bool recvStartMedalDrop(std::span<const std::uint8_t> message);
    static bool recvMedalDropFinish(std::span<const std::uint8_t> message);
    static bool recvWheelSpin(std::span<const std::uint8_t> message);
    static bool recvWheelEvent(std::span<const std::uint8_t> message);
    static bool recvWUPResult(std::span<const std::uint8_t> message);
    static bool recvTake(std::span<const std::uint8_t> message);
    static bool recvRich(std::span<const std::uint8_t> message);
    static bool recvServerMessage(std::span<const std::uint8_t> message);
    static bool recvErrorMessage(std::span<const std::uint8_t> message);
};
