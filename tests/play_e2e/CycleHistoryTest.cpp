// The history of recent cycles against the reference server: the list the side menu opens
// equals the database, and a replayed cycle shows the same stops and win as the original,
// sends no game request and leaves every balance where it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "net/SocketGameClient.h"
#include "play/CycleReplay.h"
#include "play/DropperManager.h"
#include "play/HistoryPopup.h"
#include "play/WUPPopup.h"
#include "play/WheelPnnel.h"
#include "play_e2e/PlayClient.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"

namespace {

using play_e2e::PlayClient;

// One row of cycle_history, read straight from the server's store so the popup's list has an
// independent reference. The detail stays raw text here and is parsed only when compared.
struct StoredCycle {
    std::int64_t id, win, taken;
    std::string detail;
};

// Newest first by id, because the test compares these rows with the popup's entries index by
// index.
std::vector<StoredCycle> storedCycles(PlayClient& c) {
    auto db = c.server().srv().store().pool().lease();
    server::Statement& s = db->prepare("SELECT id, win, taken, detail FROM cycle_history WHERE player_id = ? ORDER BY id DESC");
    s.bind(1, c.playerId());
    std::vector<StoredCycle> out;
    while (s.step()) out.push_back({s.columnInt(0), s.columnInt(1), s.columnInt(2), s.columnText(3)});
    s.reset();
    return out;
}

// A null object counts as inactive, and an object under an inactive parent does too.
bool active(engine::GameObject* o) { return o && o->activeInHierarchy(); }

TEST(CycleHistory, TheListEqualsTheDatabaseAndAReplayChangesNothing) {
    constexpr int kCycles = 8;
    play_e2e::Options o;
    // The budget is exactly eight spins' cost, so play ends by itself when spinCount falls below
    // the cost of one more spin.
    o.spin = kCycles * WheelPnnel::spinCost(COIN_DROP_TYPE::DROP_100);  // the wheel plays these and stops
    PlayClient c(o);
    ASSERT_TRUE(c.enter());
    WheelPnnel* wheel = WheelPnnel::instance;
    ASSERT_NE(wheel, nullptr);

    // Played by hand: every win goes into the double-up, one BIG call, taken when right.
    const bool done = c.runUntil(
        [&] {
            // This lambda runs again on every poll. While the choice box or the double-up is up it
            // handles that popup and returns false, so the end condition is not looked at in the
            // middle of a win.
            if (engine::GameObject* box = c.shownPopup("W_UPChoiceMssBox")) {
                c.frame();
                c.tap(*box->find("box/okBtn"));
                return false;
            }
            if (WUPPopup* wup = WUPPopup::find(true)) {
                // The two check flags hold back a tap while they are set, so repeated polls do not
                // press the same button again.
                if (active(wup->betBtnObj) && !wup->bigsmallCheck) c.tap(*wup->betBtnObj->find("bigBtn"));
                else if (active(wup->playBtnObj) && !wup->wuptakeCheck) c.tap(*wup->playBtnObj->find("takeBtn"));
                return false;
            }
            // A low spin count alone does not show that the last cycle is over: the wheel must
            // also be at rest, no request may be waiting for its answer, and the double-up must be
            // closed.
            return UserMenuData::spinCount < WheelPnnel::spinCost(UserMenuData::coinDropType) && !wheel->nowSpinWheel &&
                   !SocketGameClient::sendWaitTime && !c.shownPopup("WUPPopup");
        },
        1500);
    ASSERT_TRUE(done) << "the spins did not run out";
    c.runSeconds(2);
    // The result of this wait is not tested; on a time-out the size check below reports the
    // failure.
    c.runUntil([&] { return storedCycles(c).size() >= static_cast<std::size_t>(kCycles); }, 5);  // the last write
    const auto stored = storedCycles(c);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kCycles));

    // The side menu's History, by taps: the list is the database's, newest first.
    engine::GameObject* menu = c.eng().scenes().findDeep("MenuForm");
    ASSERT_NE(menu, nullptr);
    c.tap(*menu->find("OpenBtn"));
    c.runSeconds(1);
    c.tap(*menu->find("Buttons/HistoryBtn"));
    engine::GameObject* popup = nullptr;
    ASSERT_TRUE(c.runUntil(
        [&] {
            popup = c.shownPopup("HistoryPopup");
            return popup && popup->getComponent<HistoryPopup>()->loaded();
        },
        30));
    const auto& entries = popup->getComponent<HistoryPopup>()->entries();
    ASSERT_EQ(entries.size(), stored.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, stored[i].id);
        EXPECT_EQ(entries[i].win, stored[i].win);
        EXPECT_EQ(entries[i].taken, stored[i].taken);
        // Compared as parsed JSON, so spacing and key order in the stored text do not matter.
        EXPECT_EQ(entries[i].detail, nlohmann::json::parse(stored[i].detail));
    }

    // Replay the gambled cycle when it is in view, else one that won.
    std::size_t pick = entries.size();
    // pick equal to entries.size() means nothing found yet. A gambled cycle always replaces the
    // pick, a plain win only while the pick is not a gambled one. With wins in rows 0 and 4 and a
    // gamble in row 2, pick goes 0, 2 and stays 2.
    for (std::size_t i = 0; i < entries.size() && i < 6; ++i) {
        if (!entries[i].detail["gamble"].empty()) pick = i;
        else if (entries[i].win > 0 && (pick == entries.size() || entries[pick].detail["gamble"].empty())) pick = i;
    }
    ASSERT_LT(pick, entries.size()) << "no winning cycle in view";
    // The stored spin answer is Base64 text of the message bytes; decoding it gives the stops and
    // win the replay has to reproduce.
    auto raw = Global::Base64Decode(entries[pick].detail["spin"].get<std::string>());
    ASSERT_TRUE(raw);
    GameMessages::WheelSpinAnswer original;
    ASSERT_TRUE(GameMessages::decode({reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size()}, original));

    std::printf("[ history ] replaying cycle %zu of %zu: win %lld, %zu double-up calls\n", pick, entries.size(),
                static_cast<long long>(entries[pick].win), entries[pick].detail["gamble"].size());
    // Everything the replay must leave alone is recorded before the tap: stored balances, the
    // pending win, the count of sent requests and the client's own counters.
    const auto before = c.stored();
    const auto owedBefore = c.server().srv().store().pending(c.playerId());
    const std::uint64_t sentBefore = Global::g_gameScoketManager.requestsSent();
    const std::int64_t medal = UserMenuData::CCoin, gift = UserMenuData::GCoin, spin = UserMenuData::spinCount;
    c.frame();
    // Rows are named by their index in entries, so pick 2 taps Row2.
    c.tap(*popup->find("box/list/content/Row" + std::to_string(pick) + "/ReplayBtn"));
    c.frame();
    ASSERT_TRUE(CycleReplay::active()) << "the replay did not start";
    EXPECT_NE(c.eng().scenes().findDeep("ReplayBand"), nullptr);
    ASSERT_TRUE(c.runUntil([] { return !CycleReplay::active(); }, 120)) << "the replay did not end";

    // The wheel's result is read after the replay has ended, so ending it must leave these values
    // in place.
    EXPECT_EQ(wheel->wheelResult.wheel, std::vector<int>(original.wheel.begin(), original.wheel.end()));
    EXPECT_EQ(wheel->wheelResult.reel, std::vector<int>(original.reel.begin(), original.reel.end()));
    EXPECT_EQ(wheel->wheelResult.resultScoreBak, original.resultScore);
    // Read after active() has turned false, so the instance must outlive the replay. A count above
    // zero shows that the replay did ask for something, which gives the unchanged sent count below
    // its meaning.
    EXPECT_GT(CycleReplay::instance->answeredRequests(), 0) << "the replay's take was not answered by itself";
    EXPECT_EQ(Global::g_gameScoketManager.requestsSent(), sentBefore) << "a game request reached the server";
    // The extra second lets the band go away and gives any stray write time to reach the store
    // before the second snapshot.
    c.runSeconds(1);
    EXPECT_EQ(c.eng().scenes().findDeep("ReplayBand"), nullptr);
    const auto after = c.stored();
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->medal, before->medal);
    EXPECT_EQ(after->gift, before->gift);
    EXPECT_EQ(after->spin, before->spin);
    EXPECT_EQ(c.server().srv().store().pending(c.playerId()).win, owedBefore.win);
    EXPECT_EQ(UserMenuData::CCoin, medal);
    EXPECT_EQ(UserMenuData::GCoin, gift);
    EXPECT_EQ(UserMenuData::spinCount, spin);
    // A replay must not be recorded as a cycle of its own.
    EXPECT_EQ(storedCycles(c).size(), stored.size());
    EXPECT_EQ(c.quits, 0);
}

}  // namespace
