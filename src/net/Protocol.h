/*
 * Offers the message type numbers of GameMessages under a second set of names, as compile-time
 * constants.
 */
#pragma once
// Message types of the game-server link (first int32 of every message, both directions).

#include <cstdint>

#include "core/GameMessages.h"

// Each constant takes its value from GameMessages, so a number changed there changes here as well
// and the two sets cannot drift apart. A type added there needs its own line here to be reachable
// under this naming.
class Protocol {
public:
    Protocol() = delete;
    static constexpr std::int32_t GAME_PROTOCOL_PING = GameMessages::PING;
    static constexpr std::int32_t GAME_PROTOCOL_GET_USERDATA = GameMessages::GET_USERDATA;
    static constexpr std::int32_t GAME_PROTOCOL_MEDAL_DROP_START = GameMessages::MEDAL_DROP_START;
    static constexpr std::int32_t GAME_PROTOCOL_MEDAL_DROP_FINISH = GameMessages::MEDAL_DROP_FINISH;
    static constexpr std::int32_t GAME_PROTOCOL_WHEEL_SPIN = GameMessages::WHEEL_SPIN;
    static constexpr std::int32_t GAME_PROTOCOL_WHEEL_EVENT = GameMessages::WHEEL_EVENT;
    static constexpr std::int32_t GAME_PROTOCOL_WUP = GameMessages::WUP;
    static constexpr std::int32_t GAME_PROTOCOL_TAKE = GameMessages::TAKE;
    static constexpr std::int32_t GAME_PROTOCOL_RICH = GameMessages::RICH;
    static constexpr std::int32_t GAME_PROTOCOL_SERVER_MESSAGE = GameMessages::SERVER_MESSAGE;
    static constexpr std::int32_t GAME_PROTOCOL_ERROR_MESSAGE = GameMessages::ERROR_MESSAGE;
};
