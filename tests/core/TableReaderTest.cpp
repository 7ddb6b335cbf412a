/*
 * Feeds small hand-written tables to the parsers and checks which rows are kept and where reading
 * stops. The central distinction is between a line with too few columns, which many parsers skip,
 * and a line that passes that threshold but has a missing or unreadable column, which ends the
 * table with the earlier rows kept. stoppedAt counts lines from 0, header included. The last two
 * tests work on Global and reset it around their work; the others parse into local containers.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Global.h"
#include "core/TableReader.h"
#include "CoreTestSupport.h"

using namespace TableReader;

namespace {

// Puts a CR before each LF. A last line without LF stays bare, and input that already has CRs
// would get them doubled.
std::string crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Gives values + 1 columns, since the key comes first: row(2, 3) is "2,0,1,2". The modulo keeps
// the values between 0 and 10.
std::string row(int key, int values) {
    std::string s = std::to_string(key);
    for (int i = 0; i < values; ++i) s += "," + std::to_string(i % 11);
    return s;
}

}  // namespace

TEST(TableColumns, NumbersToleranceAndRanges) {
    // A leading blank and a trailing CR are tolerated, while a blank between digits is refused
    // below.
    EXPECT_EQ(parseInt32(" 42\r"), 42);
    EXPECT_EQ(parseInt32("-7"), -7);
    EXPECT_EQ(parseInt32("+7"), 7);
    // One more than the largest 32-bit value: overflow gives no value instead of wrapping round.
    EXPECT_EQ(parseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(parseInt32("4 2"), std::nullopt);
    EXPECT_EQ(parseInt32(""), std::nullopt);
    EXPECT_EQ(parseInt32("0x10"), std::nullopt);
    EXPECT_EQ(parseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseByte("255"), 255);
    EXPECT_EQ(parseByte("256"), std::nullopt);
    EXPECT_EQ(parseByte("-1"), std::nullopt);
    EXPECT_EQ(cutAtCR("se_line1\r"), "se_line1");
    // An empty column still counts, so later columns keep their positions.
    EXPECT_EQ(splitColumns("a,,b").size(), 3u);
    // The final newline yields a third, empty line, which parsers have to cope with.
    EXPECT_EQ(splitLines("a\nb\n").size(), 3u);
}

TEST(TableReader, CrlfLoadsSameNumbersAndCutsOnlyMarkedColumns) {
    const std::string list = "K,I,L,S,C,SND\n1,0,1,20,0,se_line1\n2,0,2,50,0,se_line2\n";
    // The second row ends in a comma, so its ninth column exists but is empty.
    const std::string fish = "K,F,P,B,U,S,T,M,I\n1,f1,Fish01,500,50,0,1,3,prod.a\n2,f2,Fish02,800,80,0,1,3,\n";
    for (const std::string& text : {list, crlf(list)}) {
        OrderedMap<int, ScoreList> out;
        EXPECT_TRUE(parseScoreList(text, out).complete());
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out.at(2).slScore, 50);
        EXPECT_EQ(out.at(2).soundName, "se_line2");
    }
    OrderedMap<int, ItemFishData> lf, cr;
    parseItemFish(fish, lf);
    parseItemFish(crlf(fish), cr);
    EXPECT_EQ(lf.at(1).upgradeMax, cr.at(1).upgradeMax);
    EXPECT_EQ(lf.at(1).inappCode, "prod.a");
    // The store code ends its line: a CRLF table must not turn an empty code into "\r"
    // (which would send a G-Coin fish down the store path).
    EXPECT_EQ(cr.at(1).inappCode, "prod.a");
    EXPECT_EQ(cr.at(2).inappCode, "");
    OrderedMap<int, ItemBGData> bg;
    // The trailing comma makes the last column a lone CR, which must be read as empty.
    parseItemBG(crlf("K,I,F,N,B,S,D,A\n1,i,f,n,2000,1000,0,\n"), bg);
    EXPECT_EQ(bg.at(1).inappCode, "");
    OrderedMap<int, ItemPropData> prop;
    parseItemProp(crlf("K,I,P,N,B,S,A\n1,i,Prop01,n,500,250,\n"), prop);
    EXPECT_EQ(prop.at(1).inappCode, "");

    std::vector<std::string> ids;
    parseInApp(crlf("ID\nprod.a\n\nprod.b"), ids);
    // The blank line stays as an empty id, so prod.b keeps index 2.
    EXPECT_EQ(ids, (std::vector<std::string>{"prod.a", "", "prod.b"}));
}

TEST(TableReader, WheelDataNeedsTwentyFiveColumns) {
    OrderedMap<int, WheelData> out;
    // Key 1 comes with 24 columns and is skipped without ending the table; key 2 has the required
    // 25, one key and 24 pictures.
    const auto r = parseWheelData("HEADER\n" + row(1, 23) + "\n" + row(2, 24) + "\n", out);
    EXPECT_TRUE(r.complete());
    EXPECT_FALSE(out.contains(1));
    ASSERT_TRUE(out.contains(2));
    EXPECT_EQ(out.at(2).wdImg.size(), 24u);
}

TEST(TableReader, EventChangeInfoGroupsOfThree) {
    std::vector<EventChangeFileInfo> out;
    // Ten columns are a full row without changes; the last four, 5 to 8, become nReelNo.
    const std::string ten = "0,0,1,2,3,4,5,6,7,8";
    // The extra 3,6,10 form one group: changed cell 3, original item 6, new item 10.
    const auto r = parseEventChangeInfo("H\n" + ten + "\n" + ten + ",3,6,10\n1,2,3\n", out);
    EXPECT_TRUE(r.complete());  // the 3-column line is under the threshold and skipped
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].nChangeIndex.empty());
    EXPECT_EQ(out[0].nReelNo, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(out[1].nChangeIndex, std::vector<int>{3});
    EXPECT_EQ(out[1].nOriginItem, std::vector<int>{6});
    EXPECT_EQ(out[1].nChangeItem, std::vector<int>{10});
    // A line past the threshold that lacks a column it must carry ends the table.
    std::vector<EventChangeFileInfo> partial;
    const auto p = parseEventChangeInfo("H\n" + ten + "\n1,1,1,1,1,1\n" + ten + "\n", partial);
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_EQ(p.stoppedAt, 2u);
}

TEST(TableReader, CollectRewardHasNoHeader) {
    OrderedMap<int, int> out;
    EXPECT_TRUE(parseCollectReward("0,50000\n1,70000\n", out).complete());
    EXPECT_EQ(out.at(0), 50000);
    OrderedMap<int, int> headed;
    const auto r = parseCollectReward("SUIT,REWARD\n0,50000\n", headed);
    EXPECT_EQ(r.stoppedAt, 0u);
    EXPECT_TRUE(headed.empty());
}

TEST(TableReader, ScoreBoardLineZeroBecomesNoWinEntry) {
    OrderedMap<int, ScoreBoard> out;
    // The header passes the same column threshold as a data row and becomes the entry under -1,
    // ahead of the real rows.
    parseScoreBoard("K,R1,R2,R3,R4,AB,BC\n1,7,7,7,7,0,0,74\n", out);  // header of 7 columns
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.entryAt(0).first, -1);
    EXPECT_EQ(out.at(-1).sbScoreList, -1);
    EXPECT_EQ(out.at(-1).reel1, -1);
    EXPECT_EQ(out.at(1).sbScoreList, 74);

    OrderedMap<int, ScoreBoard> shortHeader;
    // Two header columns are below the threshold, so no -1 entry is made.
    parseScoreBoard("K,R1\n1,7,7,7,7,0,0,74\n", shortHeader);
    EXPECT_FALSE(shortHeader.contains(-1));
    // Seven columns pass the threshold, but column 7 must be there.
    OrderedMap<int, ScoreBoard> missing;
    const auto r = parseScoreBoard("K,R1,R2,R3,R4,AB,BC\n1,7,7,7,7,0,0\n", missing);
    EXPECT_EQ(r.stoppedAt, 1u);
    // The one entry left is the -1 entry from the header.
    EXPECT_EQ(missing.size(), 1u);
}

TEST(TableReader, DuplicateKeyOrBadNumberEndsTableKeepingEarlierRows) {
    struct Case {
        const char* text;
        std::size_t kept;
        std::size_t stoppedAt;
    };
    for (const Case& c : {Case{"H\n1,a,2\n2,b,3\n1,c,4\n3,d,5\n", 2, 3}, Case{"H\n1,a,2\n2,b,x\n3,d,5\n", 1, 2},
                          Case{"H\n1,a,2\n\nshort\n2,b,3\n", 2, 0}}) {
        OrderedMap<int, GirlDataTb> out;
        const auto r = parseAlbumGirl(c.text, out);
        EXPECT_EQ(out.size(), c.kept) << c.text;
        if (c.stoppedAt) EXPECT_EQ(r.stoppedAt, c.stoppedAt) << c.text;
        else EXPECT_TRUE(r.complete()) << c.text;
    }
}

TEST(TableReader, LocalizeColumnsAndGiveWayWithoutThreshold) {
    OrderedMap<std::string, LocalizeData> loc;
    // Two texts are enough for a row to be stored, so TWO has a shorter list; ONE has a single
    // text and is skipped.
    parseLocalize("KEY,KO,EN,JA\nOK,확인,OK,OK\nTWO,하나,one\nONE,only\n", loc);
    EXPECT_EQ(loc.at("OK").localize.size(), 3u);
    EXPECT_EQ(loc.at("TWO").localize.size(), 2u);
    EXPECT_FALSE(loc.contains("ONE"));

    std::vector<GiveWayList> gw;
    const auto r = parseGiveWayData("IMG,COIN\ngw1,1000\n\ngw2,500\n", gw);
    EXPECT_EQ(gw.size(), 1u);  // the empty line has no coin column and ends the table
    EXPECT_EQ(r.stoppedAt, 2u);
}

TEST(TableReader, LoadTableFillsGlobalContainersByName) {
    resetGlobalTables();
    ASSERT_TRUE(loadTable("EventMaster", "K,N,MIN,MAX,T\n1,SPIN,0,0,1\n2,BOMB,5,9,3\n"));
    EXPECT_EQ(Global::gEventMaster.at(2).emName, "BOMB");
    EXPECT_EQ(Global::gEventMaster.at(2).emMaxScore, 9);
    // An unknown name gives an empty result, which callers must test before using it.
    EXPECT_FALSE(loadTable("NoSuchTable", "x"));
    resetGlobalTables();
}

TEST(PackagedTables, KeyAndBeltResourcesAndTheirFailures) {
    struct Case {
        std::optional<std::string> text;
        bool ok;
        std::string key, iv;
    };
    // The key column is in the middle of its line yet also loses its CR. In the failing cases both
    // key and IV must stay empty.
    for (const Case& c : {Case{std::string("NAME,KEY,IV\r\nKEY,abc\r,vec\r\n"), true, "abc", "vec"},
                          Case{std::string("NAME,KEY,IV\nKEY\n"), false, "", ""},
                          Case{std::string("only a header"), false, "", ""}, Case{std::nullopt, false, "", ""}}) {
        resetGlobalTables();
        // Captures the loop's case by reference, so this hook is valid only within its own
        // iteration and is replaced before the next read.
        Global::hooks.readResource = [&](std::string_view path) -> std::optional<std::string> {
            return path == "key" ? c.text : std::nullopt;
        };
        EXPECT_EQ(Global::loadKeyTable(), c.ok);
        EXPECT_EQ(Global::cipherKey, c.key);
        EXPECT_EQ(Global::cipherIV, c.iv);
    }
    // A bad belt value keeps the values before it.
    Global::hooks.readResource = [](std::string_view) -> std::optional<std::string> {
        // The blank line is skipped, x ends the table with false, and 5 is never read.
        return std::string("BELT\n3\n\n4\nx\n5\n");
    };
    EXPECT_FALSE(Global::loadBeltTable());
    EXPECT_EQ(Global::beltList, (std::vector<int>{3, 4}));
    // Without a hook the packaged file under resourceRoot is read.
    resetGlobalTables();
    // resourceRoot is shared by the whole process, so the old value is kept and put back for later
    // tests.
    const std::string root = Global::resourceRoot;
    Global::resourceRoot = sourcePath("content/resources");
    Global::hooks.readResource = nullptr;
    EXPECT_TRUE(Global::loadBeltTable());
    EXPECT_FALSE(Global::beltList.empty());
    Global::resourceRoot = root;
    resetGlobalTables();
}
