#pragma once
// Constants of the game-server link shared by the client and the reference server.

#include <cstddef>
#include <cstdint>

namespace NetConfig {

// Placed at offset 4 of every client frame; the server drops a client stream whose
// frames do not carry it. Any fixed value works as long as both ends agree.
inline constexpr std::int32_t CHECK_SUM = 0x4B4E5742;

// One received payload buffer (Global::NET_RECVBUFFERSIZE has the same value).
inline constexpr std::size_t NET_RECVBUFFERSIZE = 4096;
// Largest compressed payload a frame may announce; a larger or negative N breaks the stream.
inline constexpr std::int32_t MAX_FRAME_PAYLOAD = 4096;

inline constexpr std::size_t CLIENT_FRAME_HEADER = 8;  // int32 N, int32 CHECK_SUM
inline constexpr std::size_t SERVER_FRAME_HEADER = 4;  // int32 N

// Request sizes before compression.
inline constexpr std::size_t PING_REQUEST_SIZE = 10;
inline constexpr std::size_t USERDATA_REQUEST_SIZE = 20;
inline constexpr std::size_t KEYED_REQUEST_SIZE = 200;
// Largest uncompressed message either side builds (a keyed request).
inline constexpr std::size_t MAX_MESSAGE_SIZE = KEYED_REQUEST_SIZE;

// Longest notice text the client shows (type 1000).
inline constexpr std::size_t MAX_NOTICE_TEXT = 100;

// Receive time-outs and the connect bound of the client socket.
inline constexpr int SEND_TIMEOUT_MS = 3000;
inline constexpr int RECV_TIMEOUT_MS = 30000;
inline constexpr int CONNECT_TIMEOUT_MS = 5000;

}  // namespace NetConfig
