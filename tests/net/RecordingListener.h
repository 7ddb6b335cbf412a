/*
 * Turns the calls the game link makes on its scene into text lines, so that a test can compare
 * both what was called and in which order. LinkFixture hands its listener to GameRecv before each
 * test and takes it away afterwards. The link keeps its state in statics, so reset() runs on both
 * sides of a test and nothing carries over into the next.
 */
#pragma once
// A play-scene stand-in that records every call as one text line, plus a fixture that
// resets the link's shared state around each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "core/WheelResult.h"
#include "net/GameLinkListener.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"

// The questions the link asks, such as whether the scene exists, are not recorded. They are
// answered from the public fields, which a test sets beforehand.
class RecordingListener : public GameLinkListener {
public:
    std::vector<std::string> calls;
    WheelResult result;
    bool sceneExists = true;
    bool wupActive = false;
    // The action of the latest message box, kept but not run, so a test decides when OK is
    // pressed. It is empty until a box has been shown.
    std::function<void()> lastOk;

    bool gameSceneExists() const override { return sceneExists; }
    void setSpinText(const std::string& t) override { calls.push_back("spinText " + t); }
    void setMedalText(const std::string& t) override { calls.push_back("medalText " + t); }
    void setGiftText(const std::string& t) override { calls.push_back("giftText " + t); }
    void setScreenView() override { calls.push_back("setScreenView"); }
    void checkInGameInfo() override { calls.push_back("checkInGameInfo"); }
    void checkScreenDaynNight(int bg, int day) override { calls.push_back(line("checkScreenDaynNight", bg, day)); }
    void inGameTipHide() override { calls.push_back("inGameTipHide"); }
    void hideLoadingPopup() override { calls.push_back("hideLoadingPopup"); }
    void coinDropStart(int belt, std::int64_t money) override { calls.push_back(line("coinDropStart", belt, money)); }
    void addLeaderBoard(std::int64_t v, bool medals) override { calls.push_back(line("addLeaderBoard", v, medals)); }
    WheelResult& wheelResult() override { return result; }
    void wheelStart() override { calls.push_back("wheelStart"); }
    void startGiftAni(std::int64_t gift) override { calls.push_back(line("startGiftAni", gift)); }
    bool isWUPPopupActive() const override { return wupActive; }
    void resultWUP(int card, int res) override { calls.push_back(line("resultWUP", card, res)); }
    void takeRunCorutine(std::int64_t gift) override { calls.push_back(line("takeRunCorutine", gift)); }
    void richResultAni(int type, int num) override { calls.push_back(line("richResultAni", type, num)); }
    void startYesi(int kind) override { calls.push_back(line("startYesi", kind)); }
    void showServerNotice(int kind, const std::string& text) override {
        calls.push_back("showServerNotice " + std::to_string(kind) + " " + text);
    }
    void showMessageBox(const std::string& text, const std::string& ok, std::function<void()> onOk) override {
        calls.push_back("showMessageBox " + text + " " + ok);
        lastOk = std::move(onOk);
    }

private:
    // Numbers are joined with blanks and a bool is written as 1 or 0: addLeaderBoard(500, true)
    // gives "addLeaderBoard 500 1".
    template <class... A>
    static std::string line(const char* name, A... args) {
        std::string s = name;
        ((s += " " + std::to_string(args)), ...);
        return s;
    }
};

// Resets the statics the link touches and installs a recording listener.
class LinkFixture : public ::testing::Test {
protected:
    RecordingListener listener;

    void SetUp() override { reset(); GameRecv::setListener(&listener); }
    // GameRecv holds the address of this fixture's member, so the listener is taken out before the
    // reset and before the fixture is destroyed.
    void TearDown() override { GameRecv::setListener(nullptr); reset(); }

    static void reset() {
        // The connection is closed before the received data is cleared, so that it cannot fill up
        // again.
        Global::g_gameScoketManager.disConnect();
        GameRecv::g_recvData.clear();
        SocketGameClient::connectInfo.clear();
        SocketGameClient::sendWaitTime = false;
        Global::sameUser_Out = false;
        Global::pingGameTime = 3;
        Global::pingGameCount = 0;
        Global::gLoginKey = "2212202619443";
        Global::bggroundType = Global::BACK_GROUND::BG_1;
        Global::daynightType = Global::DAY_NIGHT::DN_DAY;
        UserMenuData::spinCount = UserMenuData::CCoin = UserMenuData::GCoin = 0;
        UserMenuData::uniqId = 0;
        UserMenuData::nickName.clear();
        UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
    }
};
