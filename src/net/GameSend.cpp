/*
 * Builds the client's requests in a local buffer and hands the finished bytes to the game socket.
 * Play requests first ask diverted(), and when a divert function is set nothing is built or sent;
 * the ping and the user-data request skip that check. sendBuilt is the common last step, so a
 * request that could not be built is logged and does not reach the socket.
 */
#include "net/GameSend.h"

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "net/GameLinkListener.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"

namespace {

// Callers may run the builder inside the argument list: msg is taken by reference and read only in
// this body, after the builder has filled it.
void sendBuilt(bool built, const GameMessages::MessageBuffer& msg, const char* what) {
    if (!built) {
        Log::warn("game request ", what, " not sent: login key or text too long");
        return;
    }
    Global::g_gameScoketManager.SendMessage(msg.bytes());
}

// True when the request went to GameSend::divert instead of the server.
bool diverted(std::int32_t type, int call = 0) {
    // An empty std::function tests false, so requests go to the server by default.
    if (!GameSend::divert) return false;
    GameSend::divert(type, call);
    return true;
}

// For requests that consist of just a type and the login key, which is read from Global at the
// moment of sending.
void sendKeyed(std::int32_t type, const char* what) {
    if (diverted(type)) return;
    GameMessages::MessageBuffer msg;
    sendBuilt(GameMessages::buildKeyedRequest(msg, type, Global::gLoginKey), msg, what);
}

}  // namespace

GameSend::Divert GameSend::divert;

void GameSend::sendClientPing() {
    GameMessages::MessageBuffer msg;
    sendBuilt(GameMessages::buildClientPing(msg), msg, "ping");
}

void GameSend::sendGetUserData() {
    GameMessages::MessageBuffer msg;
    // This request identifies the player by uniqId, not by the login key the other requests carry.
    const bool built = GameMessages::buildGetUserData(
        msg, UserMenuData::uniqId, static_cast<std::uint8_t>(UserMenuData::coinDropType));
    sendBuilt(built, msg, "user data");
}

void GameSend::sendMedalDropStart() {
    // Runs before the divert check inside sendKeyed, so the tip disappears for a diverted request
    // too.
    if (GameLinkListener* l = GameRecv::listener()) l->inGameTipHide();
    sendKeyed(GameMessages::MEDAL_DROP_START, "medal drop start");
}

void GameSend::sendMedalDropFinish() { sendKeyed(GameMessages::MEDAL_DROP_FINISH, "medal drop finish"); }
void GameSend::sendWheelSpin() { sendKeyed(GameMessages::WHEEL_SPIN, "wheel spin"); }
void GameSend::sendWUPTake() { sendKeyed(GameMessages::TAKE, "take"); }
void GameSend::sendGetRich() { sendKeyed(GameMessages::RICH, "rich"); }

void GameSend::sendWUPBigSmall(int bigOrsmall) {
    if (diverted(GameMessages::WUP, bigOrsmall)) return;
    GameMessages::MessageBuffer msg;
    // The call travels as one byte, while divert above receives the whole int.
    const bool built = GameMessages::buildWUPBigSmall(msg, Global::gLoginKey, static_cast<std::uint8_t>(bigOrsmall));
    sendBuilt(built, msg, "double-up");
}

void GameSend::sendLine4Message(std::int64_t score) {
    if (diverted(GameMessages::SERVER_MESSAGE)) return;
    GameMessages::MessageBuffer msg;
    // Composed after the divert check, so a divert function sees neither name nor score. A text
    // too long for the message makes the build fail, and nothing is sent.
    const std::string text = GameMessages::line4Text(UserMenuData::nickName, score);
    sendBuilt(GameMessages::buildLine4Message(msg, Global::gLoginKey, text), msg, "line-4 message");
}
