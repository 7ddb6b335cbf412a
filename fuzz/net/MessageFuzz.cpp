// Arbitrary bytes through the frame cutter (as both ends read them, in uneven pieces)
// and through every decoder and the client's answer dispatch: nothing may crash or read
// out of bounds.

#include <cstddef>
#include <cstdint>

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/WheelResult.h"
#include "net/GameRecv.h"
#include "FuzzSeeds.h"
#include <string>
#include <vector>

using namespace GameMessages;

namespace {

// Hands the same bytes to every decoder, whatever type the message claims, so each one also meets
// messages meant for the others.
void decodeAll(Bytes m) {
    (void)decodeRequest(m);
    UserDataAnswer a2; DropStartAnswer a3; DropFinishAnswer a4; WheelSpinAnswer a5;
    WheelEventAnswer a6; WUPResultAnswer a7; TakeAnswer a8; RichAnswer a9; NoticeAnswer a1000;
    decode(m, a2); decode(m, a3); decode(m, a4);
    // The result is filled only from an answer that decode accepted.
    if (decode(m, a5)) {
        WheelResult r;
        fillWheelResult(a5, r);
    }
    decode(m, a6); decode(m, a7); decode(m, a8); decode(m, a9); decode(m, a1000);
    GameRecv::handleMessage(m);  // no listener, no socket: state only
    // This flag is process-wide, so it is cleared here to keep one message from influencing the
    // next.
    Global::sameUser_Out = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // First the input as a bare message, with no framing; the loop below then treats the same
    // bytes as a stream, once per direction.
    decodeAll(Bytes(data, size));
    for (auto kind : {FrameCutter::Kind::ServerFrames, FrameCutter::Kind::ClientFrames}) {
        FrameCutter cutter(kind);
        // The first byte sets the piece length, 1 to 7: a value of 9 gives 9 % 7 + 1 = 3, so ten
        // bytes arrive as 3, 3, 3 and 1. Empty input never reads data[0].
        std::size_t at = 0, step = size ? (data[0] % 7) + 1 : 1;
        while (at < size) {
            const std::size_t n = std::min(step, size - at);
            cutter.append(Bytes(data + at, n));
            at += n;
            // Frames are popped until the cutter reports anything else, and each payload is
            // decoded before more bytes are appended.
            Bytes payload;
            while (cutter.pop(payload) == FrameCutter::Status::Frame) decodeAll(payload);
        }
    }
    return 0;
}

namespace {

std::string text(const MessageBuffer& m) { return std::string(reinterpret_cast<const char*>(m.data.data()), m.size); }

// Compresses each message by itself and wraps it in its own frame, then joins the frames into one
// stream; server picks the framing of that direction.
std::string framed(const std::vector<MessageBuffer>& ms, bool server) {
    std::string out;
    for (const auto& m : ms) {
        auto packed = Global::Compress(Bytes(m.data.data(), m.size));
        auto f = server ? frameServer(packed) : frameClient(packed);
        out.append(f.begin(), f.end());
    }
    return out;
}

}  // namespace

// One of each answer and request, bare and as framed streams in both directions.
std::vector<std::string> fuzzSeeds() {
    // The sizes must match the indexes filled below, as the loops at the end turn every element
    // into a seed.
    std::vector<MessageBuffer> answers(9), requests(4);
    buildPing(answers[0]);
    buildSameUser(answers[1]);
    buildAnswer(answers[2], UserDataAnswer{12, 3400, 56, 1, 2});
    DropStartAnswer drop;
    drop.beltType = 2;
    drop.beltMoney = 500;
    drop.medals = 9000;
    buildAnswer(answers[3], drop);
    buildAnswer(answers[4], DropFinishAnswer{});
    buildAnswer(answers[5], WheelSpinAnswer{});
    buildAnswer(answers[6], TakeAnswer{});
    NoticeAnswer notice;
    notice.text = "big win";
    buildAnswer(answers[7], notice);
    buildAnswer(answers[8], RichAnswer{});
    buildClientPing(requests[0]);
    buildGetUserData(requests[1], 7, 1);
    buildKeyedRequest(requests[2], MEDAL_DROP_START, "0123456789abcdef");
    buildLine4Message(requests[3], "0123456789abcdef", "hello");
    std::vector<std::string> seeds;
    for (const auto& m : answers) seeds.push_back(text(m));
    for (const auto& m : requests) seeds.push_back(text(m));
    seeds.push_back(framed(answers, true));
    seeds.push_back(framed(requests, false));
    return seeds;
}
