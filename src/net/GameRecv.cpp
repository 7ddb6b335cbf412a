/*
 * Takes compressed game-server answers off the receive queue, one per call, and turns them into
 * changes of the shared game state and calls to the play scene. getRecvData unpacks a payload, and
 * handleMessage picks the handler by the leading type number. A handler that needs fields decodes
 * them first and returns before changing anything if that fails; it then stores the new totals and
 * tells the listener last, so the scene sees the updated values. The ping also sends a reply, and
 * the error message sets the flag that stops later draining.
 */
#include "net/GameRecv.h"

#include "core/BZip2Error.h"
#include "core/BZip2Scratch.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "net/GameLinkListener.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"

namespace {

// Plain pointer without a lock: registration and the handlers have to stay on the same thread.
GameLinkListener* g_listener = nullptr;

// Logs and returns false, so a handler can reject a message in a single return statement.
bool malformed(const char* what) {
    Log::warn("game answer ", what, " dropped: too short");
    return false;
}

}  // namespace

void GameRecv::setListener(GameLinkListener* listener) { g_listener = listener; }
GameLinkListener* GameRecv::listener() { return g_listener; }

void GameRecv::getRecvData() {
    const SocketGameClient& link = Global::g_gameScoketManager;
    // Leaving before the pop keeps waiting answers in the queue instead of discarding them.
    if (!link.isConnected() || Global::sameUser_Out) return;
    std::unique_ptr<recvBuffer> entry = g_recvData.pop();
    if (!entry) return;
    // Reused across calls (main thread only) so a steady stream of answers allocates nothing.
    static std::vector<std::uint8_t> message;
    static BZip2Scratch scratch;
    try {
        // The stream's end is found by the decompressor; the zero tail is never read.
        GameMessages::decompressInto({entry->recvData.data(), entry->length}, message, NetConfig::NET_RECVBUFFERSIZE,
                                     &scratch);
    } catch (const BZip2Error& e) {
        Log::warn("game answer dropped: not a BZip2 stream (", e.what(), ")");
        // The failure path hands the buffer back too; otherwise every bad payload would cost a new
        // allocation later.
        g_recvData.recycle(std::move(entry));
        return;
    }
    // The unpacked bytes are in `message` by now, so the queue buffer can go back before the
    // handler runs.
    g_recvData.recycle(std::move(entry));
    // Handlers get a view of the static vector, so they must not keep the span beyond this call:
    // the next answer overwrites it.
    handleMessage(message);
}

bool GameRecv::handleMessage(std::span<const std::uint8_t> message) {
    const auto type = GameMessages::peekType(message);
    if (!type) return malformed("without type");
    switch (*type) {
        case GameMessages::PING: return recvClientPing(message);
        case GameMessages::GET_USERDATA: return recvGetUserData(message);
        case GameMessages::MEDAL_DROP_START: return recvStartMedalDrop(message);
        case GameMessages::MEDAL_DROP_FINISH: return recvMedalDropFinish(message);
        case GameMessages::WHEEL_SPIN: return recvWheelSpin(message);
        case GameMessages::WHEEL_EVENT: return recvWheelEvent(message);
        case GameMessages::WUP: return recvWUPResult(message);
        case GameMessages::TAKE: return recvTake(message);
        case GameMessages::RICH: return recvRich(message);
        case GameMessages::SERVER_MESSAGE: return recvServerMessage(message);
        case GameMessages::ERROR_MESSAGE: return recvErrorMessage(message);
        default:
            Log::debug("game answer of unknown type ", *type, " ignored");
            return false;
    }
}

// The type alone matters, so the payload is ignored. The receive thread sets the same counter to 2
// when the connection is reset; a ping from the server puts it back to 0. The reply goes out even
// while GameSend::divert is set.
bool GameRecv::recvClientPing(std::span<const std::uint8_t>) {
    Global::pingGameCount = 0;
    GameSend::sendClientPing();
    return true;
}

// A full snapshot: the three totals and both scenery settings are replaced, whatever they held
// before.
bool GameRecv::recvGetUserData(std::span<const std::uint8_t> message) {
    GameMessages::UserDataAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("user data");
    UserMenuData::spinCount = a.spinCount;
    UserMenuData::CCoin = a.medals;
    UserMenuData::GCoin = a.gift;
    Global::bggroundType = static_cast<Global::BACK_GROUND>(a.background);
    Global::daynightType = static_cast<Global::DAY_NIGHT>(a.dayNight);
    if (GameLinkListener* l = g_listener) {
        l->setSpinText(Global::formatN0(UserMenuData::spinCount));
        l->setMedalText(Global::formatN0(UserMenuData::CCoin));
        l->setGiftText(Global::formatN0(UserMenuData::GCoin));
        l->setScreenView();
        l->checkInGameInfo();
        // Comes last, after the texts and the view have been set from the new state.
        l->hideLoadingPopup();
    }
    return true;
}

// The answer carries the medal total after the stake, not a difference, so it is assigned. The
// scene gets the belt type and amount to start the drop; the medal text is not refreshed here.
bool GameRecv::recvStartMedalDrop(std::span<const std::uint8_t> message) {
    GameMessages::DropStartAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("drop granted");
    UserMenuData::CCoin = a.medals;
    if (GameLinkListener* l = g_listener) {
        l->addLeaderBoard(UserMenuData::CCoin, true);
        l->coinDropStart(a.beltType, a.beltMoney);
    }
    return true;
}

// Both numbers are totals and are assigned, not added, so receiving the same answer twice leaves
// the same credits. The false passed to addLeaderBoard marks the value as gift, where the drop
// start passes true for medals.
bool GameRecv::recvMedalDropFinish(std::span<const std::uint8_t> message) {
    GameMessages::DropFinishAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("credits after the belt");
    UserMenuData::GCoin = a.gift;
    UserMenuData::spinCount = a.spinCount;
    if (GameLinkListener* l = g_listener) {
        l->addLeaderBoard(UserMenuData::GCoin, false);
        l->setSpinText(Global::formatN0(UserMenuData::spinCount));
        l->setGiftText(Global::formatN0(UserMenuData::GCoin));
    }
    return true;
}

bool GameRecv::recvWheelSpin(std::span<const std::uint8_t> message) {
    GameMessages::WheelSpinAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("spin result");
    UserMenuData::spinCount = a.spinCount;
    if (GameLinkListener* l = g_listener) {
        // The scene's own result object is filled in place, which has to happen before wheelStart
        // sets the wheel going.
        GameMessages::fillWheelResult(a, l->wheelResult());
        l->setSpinText(Global::formatN0(UserMenuData::spinCount));
        l->wheelStart();
    }
    // Cleared with or without a listener, but not for a malformed answer, which has already
    // returned above. connectServer clears the flag as well.
    SocketGameClient::sendWaitTime = false;
    return true;
}

bool GameRecv::recvWheelEvent(std::span<const std::uint8_t> message) {
    GameMessages::WheelEventAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("event");
    GameLinkListener* l = g_listener;
    // Nothing from this answer is stored in Global, so without a scene there is nothing left to
    // do; the message still counts as handled.
    if (!l) return true;
    l->checkScreenDaynNight(a.background, a.dayNight);
    using EF = Global::EVENT_FLAG;
    // A preview passes on the kind sent by the server, while shark and dolphin pass their own flag
    // value. Other kinds change only the scenery set above.
    switch (static_cast<EF>(a.eventKind)) {
        case EF::EF_PREVIEW: l->startYesi(a.previewKind); break;
        case EF::EF_SHARK: l->startYesi(static_cast<int>(EF::EF_SHARK)); break;
        case EF::EF_DOLPHIN: l->startYesi(static_cast<int>(EF::EF_DOLPHIN)); break;
        default: break;
    }
    return true;
}

bool GameRecv::recvWUPResult(std::span<const std::uint8_t> message) {
    GameMessages::WUPResultAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("double-up result");
    // A result that arrives when the popup is closed is dropped, yet true is returned because the
    // message itself was well formed.
    if (GameLinkListener* l = g_listener; l && l->isWUPPopupActive()) l->resultWUP(a.cardIdx, a.result);
    return true;
}

bool GameRecv::recvTake(std::span<const std::uint8_t> message) {
    GameMessages::TakeAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("amount taken");
    // The total reaches UserMenuData::GCoin when the chosen animation ends.
    if (GameLinkListener* l = g_listener) {
        // Exactly one of the two animations gets the amount: the popup's when it is open,
        // otherwise the wheel panel's.
        if (l->isWUPPopupActive())
            l->takeRunCorutine(a.gift);
        else
            l->startGiftAni(a.gift);
    }
    return true;
}

bool GameRecv::recvRich(std::span<const std::uint8_t> message) {
    GameMessages::RichAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("rich bonus card");
    if (GameLinkListener* l = g_listener) l->richResultAni(a.cardType, a.cardNum);
    return true;
}

bool GameRecv::recvServerMessage(std::span<const std::uint8_t> message) {
    GameMessages::NoticeAnswer a;
    if (!GameMessages::decode(message, a)) return malformed("notice (or its text is over 100 bytes)");
    // A registered listener is not enough here: the scene's objects must exist too, or the notice
    // is dropped.
    if (GameLinkListener* l = g_listener; l && l->gameSceneExists()) l->showServerNotice(a.kind, a.text);
    return true;
}

// Whatever the payload holds, this is treated as the same-user case. The flag is set before the
// box is shown: from then on getRecvData returns at once and SendMessage refuses, even when no
// listener can show the box.
bool GameRecv::recvErrorMessage(std::span<const std::uint8_t>) {
    Global::sameUser_Out = true;
    if (GameLinkListener* l = g_listener)
        l->showMessageBox(Global::localize("SAME_USER"), Global::localize("OK"), [] { Global::quitApplication(); });
    return true;
}
