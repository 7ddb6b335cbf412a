// Arbitrary bytes through the frame cutter (as both ends read them, in uneven pieces)
// and through every decoder and the client's answer dispatch: nothing may crash or read
// out of bounds.

#include <cstddef>
#include <cstdint>

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/WheelResult.h"
#include "net/GameRecv.h"

using namespace GameMessages;

namespace {

void decodeAll(Bytes m) {
    (void)decodeRequest(m);
    UserDataAnswer a2; DropStartAnswer a3; DropFinishAnswer a4; WheelSpinAnswer a5;
    WheelEventAnswer a6; WUPResultAnswer a7; TakeAnswer a8; RichAnswer a9; NoticeAnswer a1000;
    decode(m, a2); decode(m, a3); decode(m, a4);
    if (decode(m, a5)) {
        WheelResult r;
        fillWheelResult(a5, r);
    }
    decode(m, a6); decode(m, a7); decode(m, a8); decode(m, a9); decode(m, a1000);
    GameRecv::handleMessage(m);  // no listener, no socket: state only
    Global::sameUser_Out = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeAll(Bytes(data, size));
    for (auto kind : {FrameCutter::Kind::ServerFrames, FrameCutter::Kind::ClientFrames}) {
        FrameCutter cutter(kind);
        std::size_t at = 0, step = size ? (data[0] % 7) + 1 : 1;
        while (at < size) {
            const std::size_t n = std::min(step, size - at);
            cutter.append(Bytes(data + at, n));
            at += n;
            Bytes payload;
            while (cutter.pop(payload) == FrameCutter::Status::Frame) decodeAll(payload);
        }
    }
    return 0;
}
