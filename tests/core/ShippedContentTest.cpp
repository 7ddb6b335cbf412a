// Loads the shipped tables and resources the way the boot does and checks that
// they fit together: reel strips, score board and list, events, items, texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/FolderTextAssetLoader.h"
#include "core/Global.h"
#include "core/TableLoader.h"
#include "core/TableReader.h"
#include "CoreTestSupport.h"

namespace {

// Binary mode hands line ends to the parsers exactly as they are on disk. A path that cannot be
// opened yields an empty string, not an error, so callers see the problem only in later checks
// such as the row count.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tables live in Global and would outlast a test, so each test starts from a fresh load and
// clears everything afterwards. A fatal failure in SetUp makes gtest skip the test body, which may
// therefore rely on filled tables.
class ShippedContent : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobalTables();
        // Must be set before tables.start(), which also reads the packaged belt list from the
        // resources.
        Global::resourceRoot = sourcePath("content/resources");
        FolderTextAssetLoader loader(sourcePath("content/tables"));
        TableLoader tables(loader);
        bool finished = false;
        tables.start([&] { finished = true; });
        // The flag is checked right after start() returns, so this holds only because the folder
        // loader answers each request before load() returns.
        ASSERT_TRUE(finished);
        // front() is evaluated only when the assertion fails, that is, when the list has an
        // element.
        ASSERT_TRUE(tables.missing().empty()) << tables.missing().front();
        // TableLoader asks only for the names in remoteTableOrder(), so localize and inapp are
        // loaded by hand. A failed ASSERT inside the lambda leaves just the lambda; the next load
        // still runs.
        loader.load("localize", [](std::optional<std::string> t) {
            ASSERT_TRUE(t);
            EXPECT_TRUE(TableReader::loadTable("localize", *t)->complete());
        });
        loader.load("inapp", [](std::optional<std::string> t) {
            ASSERT_TRUE(t);
            EXPECT_TRUE(TableReader::loadTable("inapp", *t)->complete());
        });
    }
    void TearDown() override { resetGlobalTables(); }
};

bool hasAllTexts(const std::string& key) {
    const LocalizeData* d = Global::localizeData.find(key);
    // The size test is needed because the parser also stores rows with only two texts.
    if (!d || d->localize.size() != 3) return false;
    for (const auto& t : d->localize)
        if (t.empty()) return false;
    return true;
}

}  // namespace

TEST_F(ShippedContent, EveryTableLoadsCompletely) {
    for (const auto& name : TableReader::remoteTableOrder()) {
        const auto text = readFile(sourcePath("content/tables/" + name + ".txt"));
        // SetUp has already filled the containers. Without this reset the first row of a keyed
        // table would count as a duplicate key and end the load.
        resetGlobalTables();
        const auto r = TableReader::loadTable(name, text);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->complete()) << name << " ended at line " << r->stoppedAt.value_or(0) << ": " << r->reason;
        EXPECT_GT(r->rows, 0u) << name;
    }
}

TEST_F(ShippedContent, ReelStripsAndScoreTablesAreCoherent) {
    ASSERT_EQ(Global::gWhData.size(), 4u);
    for (const auto& [key, strip] : Global::gWhData) {
        ASSERT_EQ(strip.wdImg.size(), static_cast<std::size_t>(Global::IMAGE_PER_WHEEL)) << key;
        // Pictures run from 0 to JOKER inclusive, and each one also needs its own animation row.
        for (int p : strip.wdImg) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, static_cast<int>(Global::REEL_IMAGE::JOKER));
            EXPECT_TRUE(Global::gWhIgData.contains(p)) << "no animation data for picture " << p;
        }
    }
    // Key -1 is the no-win entry, which the parser adds only when the header line is wide enough.
    ASSERT_TRUE(Global::gscBoardhData.contains(-1));
    std::set<std::pair<int, int>> runs;  // (item, run length) that pay
    // Row -1 takes part too. Its sbScoreList is -1, so the score list must hold an entry under -1
    // as well.
    for (const auto& [key, row] : Global::gscBoardhData) {
        const ScoreList* rec = Global::gscListData.find(row.sbScoreList);
        ASSERT_NE(rec, nullptr) << "score board row " << key << " names missing list " << row.sbScoreList;
        // Entries with slLine of 0 or less are exempt from the sound and score checks and do not
        // count as paying runs.
        if (rec->slLine > 0) {
            EXPECT_FALSE(rec->soundName.empty()) << row.sbScoreList;
            EXPECT_GT(rec->slScore, 0);
            runs.insert({rec->slItem, rec->slLine});
        }
    }
    // Eleven items times the runs 2, 3 and 4 make 33 pairs that must all be reachable from the
    // board.
    for (int item = 0; item <= 10; ++item)
        for (int run = 2; run <= 4; ++run) EXPECT_TRUE(runs.count({item, run})) << item << " x" << run;
    // Later rows win the search: no row may be shadowed by an earlier, longer run.
    int lastRun = 0;
    for (const auto& [key, row] : Global::gscBoardhData) {
        if (key < 0) continue;
        // A negative reel value is not counted: 7,7,-1,-1 gives a run of 2. Equal neighbours are
        // allowed, so runs of 2,2,3,4 pass while a 2 after a 3 fails.
        const int run = (row.reel1 >= 0) + (row.reel2 >= 0) + (row.reel3 >= 0) + (row.reel4 >= 0);
        EXPECT_GE(run, lastRun) << key;
        lastRun = run;
    }
}

TEST_F(ShippedContent, EventsItemsAndTextsFitTogether) {
    std::set<std::string> names;
    for (const auto& [k, m] : Global::gEventMaster) names.insert(m.emName);
    EXPECT_EQ(names, (std::set<std::string>{"SPIN", "DRAGON", "SUBMARINE", "BOMB"}));
    for (const auto& opt : Global::eventOpt) EXPECT_TRUE(Global::gEventMaster.contains(opt.nEvent)) << opt.nIndex;
    // Fatal, because element 0 is read below.
    ASSERT_FALSE(Global::evtChgFileInfoOpt.empty());
    for (const auto& e : Global::evtChgFileInfoOpt)
        for (int cell : e.nChangeIndex) EXPECT_TRUE(cell >= 0 && cell < 12) << e.nIndex;
    EXPECT_TRUE(Global::evtChgFileInfoOpt[0].nChangeIndex.empty());

    for (int suit = 0; suit < 4; ++suit) EXPECT_GT(Global::gCollectReward.at(suit), 0);
    EXPECT_EQ(Global::giveways.size(), 4u);
    EXPECT_GE(Global::gItemFishData.size(), 12u);
    EXPECT_EQ(Global::gBGData.size(), 6u);
    EXPECT_EQ(Global::gBadgeData.size(), 8u);
    EXPECT_EQ(Global::gPropData.size(), 10u);
    EXPECT_FALSE(Global::girlTbData.empty());
    int nights = 0;
    for (const auto& [k, bg] : Global::gBGData) {
        // The flags are added up, so the total equals the number of night backgrounds as long as
        // each flag is 0 or 1.
        nights += bg.dayNnight;
        EXPECT_TRUE(hasAllTexts(bg.itemName)) << bg.itemName;
    }
    EXPECT_EQ(nights, 3);
    for (const auto& [k, p] : Global::gPropData) EXPECT_TRUE(hasAllTexts(p.itemName)) << p.itemName;
    for (const auto& [k, b] : Global::gBadgeData) EXPECT_TRUE(hasAllTexts(b.nameKey)) << b.nameKey;
    EXPECT_FALSE(Global::gInAppData.empty());
    // The parser keeps a blank line between ids as an empty id, so a stray blank line in the
    // shipped table shows up here.
    for (const auto& id : Global::gInAppData) EXPECT_FALSE(id.empty());
    for (const auto& [key, d] : Global::localizeData) EXPECT_TRUE(hasAllTexts(key)) << key;
}

TEST_F(ShippedContent, PackagedBeltListAndKey) {
    ASSERT_FALSE(Global::beltList.empty());
    for (int v : Global::beltList) EXPECT_TRUE(v >= 0 && v <= 5) << v;
    ASSERT_TRUE(Global::loadKeyTable());
    EXPECT_EQ(Global::cipherKey.size(), 32u);
    EXPECT_EQ(Global::cipherIV.size(), 16u);
}

// Every literal key passed to the localised-text lookup anywhere in src/ must
// have three non-empty texts in the shipped table.
TEST_F(ShippedContent, EveryLocalisedKeyUsedInTheSourceExists) {
    // The custom delimiter is needed because the pattern itself contains a bracket followed by a
    // quote. The closing bracket must follow the literal, so keys built at run time are not
    // matched.
    const std::regex call(R"re(\blocalize\s*\(\s*"([^"\\]+)"\s*\))re");
    // Covers direct access by [], at() and find(). Nothing after the literal is examined, so the
    // captured text is taken as the whole key.
    const std::regex index(R"re(\blocalizeData\s*(?:\[|\.at\(|\.find\()\s*"([^"\\]+)")re");
    std::set<std::string> missing;
    std::size_t found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourcePath("src"))) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string text = readFile(entry.path());
        // The iterator refers to both the text and the regex without copying them, so the text is
        // a named local and the patterns are passed by pointer.
        for (const std::regex* re : {&call, &index})
            for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it) {
                ++found;
                if (!hasAllTexts((*it)[1])) missing.insert((*it)[1].str() + " (" + entry.path().filename().string() + ")");
            }
    }
    std::string list;
    for (const auto& m : missing) list += m + " ";
    EXPECT_TRUE(missing.empty()) << "missing localised keys: " << list;
    // Counts matches, not distinct keys, and goes into the test report without being asserted.
    RecordProperty("localisedKeysChecked", static_cast<int>(found));
}

TEST(TableLoaderOrder, LoadsOneAfterAnotherAndSurvivesMissingAssets) {
    resetGlobalTables();
    // A loader that completes later, as the remote catalogue does.
    struct Deferred : TextAssetLoader {
        std::vector<std::string> asked;
        std::function<void(std::optional<std::string>)> pending;
        void load(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
            asked.push_back(name);
            pending = std::move(done);
        }
    } loader;
    Global::hooks.readResource = [](std::string_view path) -> std::optional<std::string> {
        if (path == "Table/BeltList") return std::string("BELT\n1\n\r\n2\n");
        return std::nullopt;
    };
    TableLoader tables(loader);
    tables.start();
    // The belt list is complete although the remote loader has not answered yet, since it comes
    // from the packaged resource. The line holding only a CR is skipped.
    EXPECT_EQ(Global::beltList, (std::vector<int>{1, 2}));
    // One request is outstanding at a time; the next name is asked for only after the pending
    // callback has run.
    ASSERT_EQ(loader.asked, std::vector<std::string>{"CycleOption"});
    loader.pending(std::nullopt);  // missing asset: container stays empty, next one starts
    ASSERT_EQ(loader.asked.size(), 2u);
    EXPECT_EQ(loader.asked[1], "EventOption");
    loader.pending(std::string("H\n1,1,1,10,1,0,0,1\n"));
    EXPECT_EQ(Global::eventOpt.size(), 1u);
    EXPECT_TRUE(Global::cycleOpt.empty());
    while (!tables.done()) loader.pending(std::nullopt);
    EXPECT_EQ(loader.asked, TableReader::remoteTableOrder());
    // Everything except EventOption was answered with nothing, so 14 missing names mean 15 in the
    // whole order.
    EXPECT_EQ(tables.missing().size(), 14u);
    resetGlobalTables();
}
