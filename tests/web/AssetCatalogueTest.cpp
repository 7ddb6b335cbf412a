/*
 * Exercises the asset catalogue over loopback HTTP: size queries, group downloads, single loads,
 * the cache on disk and the refusal of bad manifest entries. Results arrive through callbacks, so
 * a test starts a request and then pumps the HTTP client until the callback has left its mark.
 * Most tests add their own entries to those of SetUp, start the server and only then make a
 * catalogue. Server hit counts and the catalogue's own fetch count show whether bytes came from
 * the network or from the cache.
 */
#include "CatalogueFixture.h"

#include "engine/assets/Image.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <fstream>

using engine::AssetCatalogue;
using engine::CatalogueDownload;

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AssetCatalogueTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The sizes feed the totals expected below: "table" holds 8 + 5000 bytes and "fish" holds
        // 20000 + 30000.
        add({"table", "CycleOption", "table/CycleOption.txt", "h\n1,2,3\n", ""});
        add({"table", "localize", "table/localize.txt", std::string(5000, 'L'), ""});
        add({"fish", "Fish01", "fish/Fish01.png", std::string(20000, 'F'), ""});
        add({"fish", "Fish02", "fish/Fish02.png", std::string(30000, 'G'), ""});
        add({"ui", "Reel", "ui/Reel.json", R"({"name":"Reel","children":[{"name":"cell"}]})", ""});
    }

    // Turns the callback into a return value. `done` is kept apart from the result because an
    // empty optional is a real answer, meaning the size could not be found out.
    std::optional<std::uint64_t> sizeOf(AssetCatalogue& cat, std::vector<std::string> groups) {
        bool done = false;
        std::optional<std::uint64_t> result;
        cat.downloadSize(std::move(groups), [&](std::optional<std::uint64_t> n) {
            result = n;
            done = true;
        });
        EXPECT_TRUE(pumpUntil(http, [&] { return done; }));
        return result;
    }
    // Same waiting scheme as sizeOf; an empty result means the load failed.
    std::optional<std::string> text(AssetCatalogue& cat, const std::string& name) {
        bool done = false;
        std::optional<std::string> result;
        cat.loadText(name, [&](std::optional<std::string> t) {
            result = std::move(t);
            done = true;
        });
        EXPECT_TRUE(pumpUntil(http, [&] { return done; }));
        return result;
    }
};

TEST_F(AssetCatalogueTest, SizeDownloadWithProgressAndRestart) {
    srv.start();
    auto cat = makeCatalogue();
    cat->setMaxParallel(1);  // one file at a time so progress has several steps
    // 20000 + 30000 + 5000 + 8; a group the manifest does not have adds nothing and does not make
    // the query fail.
    EXPECT_EQ(sizeOf(*cat, {"fish", "table", "nosuchgroup"}), 55000u + 8u);
    EXPECT_EQ(sizeOf(*cat, {"fish"}), 50000u);

    auto op = cat->download({"fish", "table"});
    int doneCalls = 0;
    op->onDone = [&](const CatalogueDownload&) { ++doneCalls; };
    std::vector<double> seen;
    // The condition is evaluated over and over while waiting, so it also serves to sample the
    // progress along the way.
    ASSERT_TRUE(pumpUntil(http, [&] {
        seen.push_back(op->progress());
        return op->isDone();
    }));
    EXPECT_TRUE(op->succeeded());
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(op->progress(), 1.0);
    EXPECT_EQ(op->bytesTotal(), 55008u);
    // Progress may stand still between two samples but must not go back.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_LT(seen.front(), 1.0);
    // Two files from "fish" and two from "table"; the "ui" group was not asked for.
    EXPECT_EQ(cat->filesFetched(), 4u);
    EXPECT_EQ(readAll(cacheDir / "fish/Fish02.png"), std::string(30000, 'G'));
    EXPECT_EQ(sizeOf(*cat, {"fish", "table"}), 0u);

    // A new catalogue over the same cache (a restart) downloads nothing again.
    int hitsBefore = fileHits();
    // The first catalogue is still alive, but the second shares only the cache folder and the HTTP
    // client with it, so what it knows about files must come from disk and the manifest.
    auto again = makeCatalogue();
    EXPECT_EQ(sizeOf(*again, {"fish", "table"}), 0u);
    auto op2 = again->download({"fish", "table"});
    ASSERT_TRUE(pumpUntil(http, [&] { return op2->isDone(); }));
    EXPECT_TRUE(op2->succeeded());
    EXPECT_EQ(op2->progress(), 1.0);
    EXPECT_EQ(text(*again, "CycleOption"), "h\n1,2,3\n");
    EXPECT_EQ(again->filesFetched(), 0u);
    // Manifest requests are left out of this count, so fetching the manifest again is allowed.
    EXPECT_EQ(fileHits(), hitsBefore);
}

TEST_F(AssetCatalogueTest, LoadsOnDemandAndRefetchesACorruptedCacheFile) {
    srv.start();
    auto cat = makeCatalogue();
    // Two loads of an uncached asset at once share one transfer.
    int early = 0;
    // Adds 1 only when the text is right, so `early` checks both the number of calls and the
    // content.
    cat->loadText("CycleOption", [&](std::optional<std::string> t) { early += t == "h\n1,2,3\n"; });
    EXPECT_EQ(text(*cat, "CycleOption"), "h\n1,2,3\n");
    // Waiting for the second load was enough to complete the first one too.
    EXPECT_EQ(early, 1);
    EXPECT_EQ(text(*cat, "CycleOption"), "h\n1,2,3\n");
    // Three loads, one request: two shared the transfer and the third was served without the
    // network.
    EXPECT_EQ(srv.hits("/catalogue/table/CycleOption.txt"), 1);

    // Same size, different bytes: only the hash can tell.
    { std::ofstream(cacheDir / "table/CycleOption.txt", std::ios::binary | std::ios::trunc) << "h\n9,9,9\n"; }
    // A fresh catalogue has to judge the file anew, where the old one has already loaded it once.
    auto restarted = makeCatalogue();
    // The altered file has the right length but still counts as missing, so its 8 bytes are added
    // to the 5000.
    EXPECT_EQ(sizeOf(*restarted, {"table"}), 5000u + 8u);  // "localize" was never loaded
    EXPECT_EQ(text(*restarted, "CycleOption"), "h\n1,2,3\n");
    // The load noticed the mismatch, fetched the file a second time and put the right bytes back
    // in the cache.
    EXPECT_EQ(srv.hits("/catalogue/table/CycleOption.txt"), 2);
    EXPECT_EQ(readAll(cacheDir / "table/CycleOption.txt"), "h\n1,2,3\n");
}

TEST_F(AssetCatalogueTest, FailedLoadsAreReported) {
    // Both versions of this file are ten bytes long, so the size agrees with the manifest and the
    // hash is what gives the swap away.
    add({"table", "Broken", "table/Broken.txt", "good bytes", ""});
    add({"table", "Gone", "table/Gone.txt", "x", ""});
    srv.start();
    serveBytes("table/Broken.txt", "evil bytes");  // does not match its manifest entry
    {
        // The server is already running and its handlers read this map on other threads. "Gone"
        // stays in the manifest while its file now answers 404.
        std::lock_guard<std::mutex> lock(mutex);
        served.erase("table/Gone.txt");
    }
    auto cat = makeCatalogue();
    EXPECT_FALSE(text(*cat, "NoSuchAsset"));
    EXPECT_FALSE(text(*cat, "Broken"));
    EXPECT_FALSE(text(*cat, "Gone"));
    // Bytes that fail the check must not stay under the asset's cache path, where a later load
    // could pick them up.
    EXPECT_FALSE(std::filesystem::exists(cacheDir / "table/Broken.txt"));

    auto op = cat->download({"table"});
    ASSERT_TRUE(pumpUntil(http, [&] { return op->isDone(); }));
    EXPECT_FALSE(op->succeeded());
    EXPECT_LT(op->progress(), 1.0);  // a failed download never reads as complete
    // "Broken" and "Gone". The other two files of the group are still fetched, so one failure does
    // not end the whole download.
    EXPECT_EQ(op->failedAssets().size(), 2u);

    // No server at all: the size query and loads fail instead of hanging.
    srv.stop();
    // A new catalogue is needed, since the old one already holds the manifest.
    auto offline = makeCatalogue();
    EXPECT_EQ(sizeOf(*offline, {"table"}), std::nullopt);
    // The download above left this file in the cache, but without a manifest the catalogue does
    // not hand it out.
    EXPECT_FALSE(text(*offline, "CycleOption"));
}

TEST_F(AssetCatalogueTest, UnsafeNamesAndFilesAreRefused) {
    // Parent steps, an absolute path, a backslash, an empty segment and a leading dot segment:
    // each is refused as written, even where it would resolve to a place inside the cache, as
    // "table//x.txt" does.
    const char* badFiles[] = {"../escape.txt", "/tmp/abs.txt", "table\\win.txt", "table/../../up.txt", "table//x.txt", "./x"};
    int i = 0;
    for (const char* f : badFiles) add({"table", "Bad" + std::to_string(i++), f, "payload", ""});
    // From here the file paths are fine and the asset names are bad, so names are checked
    // separately.
    add({"table", "..", "table/dots.txt", "payload", ""});
    add({"table", "a/b", "table/ab.txt", "payload", ""});
    // The explicit length keeps the zero byte and the "x" after it; a plain literal would end at
    // "nul".
    add({"table", std::string("nul\0x", 5), "table/nul.txt", "payload", ""});
    add({"table", "Sea Star", "table/Sea Star 바다%.txt", "star", ""});
    srv.start();
    auto cat = makeCatalogue();
    EXPECT_EQ(text(*cat, "CycleOption"), "h\n1,2,3\n");  // the good entries still work
    EXPECT_EQ(text(*cat, "Sea Star"), "star");           // odd but safe file names are escaped in the URL
    // `i` is now 6, the number of bad paths, so this covers Bad0 to Bad5.
    for (int k = 0; k < i; ++k) {
        EXPECT_EQ(cat->find("Bad" + std::to_string(k)), nullptr);
        EXPECT_FALSE(text(*cat, "Bad" + std::to_string(k)));
    }
    EXPECT_EQ(cat->find(".."), nullptr);
    EXPECT_EQ(cat->find("a/b"), nullptr);
    auto op = cat->download({"table"});
    ASSERT_TRUE(pumpUntil(http, [&] { return op->isDone(); }));
    // Refused entries are not part of the group, so they do not count as failed files.
    EXPECT_TRUE(op->succeeded());
    // The cache folder lies directly under `tmp`, so "../escape.txt" and "table/../../up.txt"
    // would both have landed there.
    EXPECT_FALSE(std::filesystem::exists(tmp / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "up.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/abs.txt"));
}

TEST(AssetCatalogueManifest, MalformedEntriesAreSkippedAndGarbageFailsCleanly) {
    TestHttpServer srv;
    std::string manifest = R"({"version":1,"groups":[{"name":"t","assets":[
        {"name":"NoSize","file":"t/a.txt","sha256":"00"},
        {"name":"Negative","file":"t/b.txt","size":-1,"sha256":"00"},
        {"name":"Good","file":"t/c.txt","size":1,"sha256":"00"}]}]})";
    srv.server.Get("/ok/manifest.json", [&](const httplib::Request&, httplib::Response& res) { res.set_content(manifest, "application/json"); });
    // The JSON is cut off, so parsing the manifest fails as a whole, unlike the other one, where
    // single entries are dropped.
    srv.server.Get("/bad/manifest.json", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"groups\":7", "application/json"); });
    srv.start();
    engine::HttpClient http;
    auto dir = std::filesystem::temp_directory_path() / ("bw_manifest_" + std::to_string(::getpid()));
    // These base addresses end in a slash while the fixture's has none; both forms must lead to
    // manifest.json.
    AssetCatalogue good(http, srv.url("/ok/"), dir), bad(http, srv.url("/bad/"), dir);
    std::optional<bool> okGood, okBad;
    good.fetchManifest([&](bool ok) { okGood = ok; });
    bad.fetchManifest([&](bool ok) { okBad = ok; });
    // Tests that both optionals are set, not what they hold, so a reported failure also ends the
    // wait.
    ASSERT_TRUE(pumpUntil(http, [&] { return okGood && okBad; }));
    EXPECT_TRUE(*okGood);
    EXPECT_FALSE(*okBad);
    EXPECT_NE(good.find("Good"), nullptr);
    EXPECT_EQ(good.find("NoSize"), nullptr);
    EXPECT_EQ(good.find("Negative"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(AssetCatalogueTest, TemplatesImagesAndOwnerTokens) {
    engine::Image img;
    img.width = 4;
    img.height = 2;
    // Four bytes per pixel: 4 * 2 * 4 = 32.
    img.rgba.assign(4 * 2 * 4, 200);
    auto jpg = img.encodeJpeg(75);
    ASSERT_FALSE(jpg.empty());
    add({"fish", "Pic", "fish/Pic.jpg", std::string(jpg.begin(), jpg.end()), ""});
    srv.start();
    auto cat = makeCatalogue();

    std::optional<engine::TemplateBuild> tpl;
    cat->loadTemplate("Reel", [&](engine::TemplateBuild b) { tpl = std::move(b); });
    // The outer optional tells whether the callback ran, the inner one whether there is an image.
    std::optional<std::optional<engine::Image>> pic, notPic;
    cat->loadImage("Pic", [&](std::optional<engine::Image> i) { pic = std::move(i); });
    // This asset is text, so the transfer succeeds and the decoding fails.
    cat->loadImage("CycleOption", [&](std::optional<engine::Image> i) { notPic = std::move(i); });
    auto owner = std::make_shared<int>(0);
    int ownedCalls = 0;
    cat->loadText("localize", [&](std::optional<std::string>) { ++ownedCalls; }, owner);
    // The token dies before the client is stepped, so the callback must be dropped although the
    // load was accepted.
    owner.reset();
    ASSERT_TRUE(pumpUntil(http, [&] { return tpl && pic && notPic; }));
    ASSERT_TRUE(tpl->root);
    EXPECT_EQ(tpl->root->name(), "Reel");
    EXPECT_NE(tpl->root->find("cell"), nullptr);
    ASSERT_TRUE(*pic);
    EXPECT_EQ((*pic)->width, 4);
    EXPECT_EQ((*pic)->height, 2);
    EXPECT_FALSE(*notPic);
    // Gives the "localize" transfer time to finish; without these steps a count of zero might only
    // mean it was still under way.
    for (int k = 0; k < 50; ++k) http.step();
    EXPECT_EQ(ownedCalls, 0);
}

// A template's frame strips come into the cache before it is built, whatever group they are
// in; a strip the catalogue lacks does not hold the template back.
TEST_F(AssetCatalogueTest, TemplateStripsAreCachedBeforeTheBuild) {
    // Templates name the strip "Spin", while the asset behind it carries the suffix: "Spin.anim".
    add({"play", "Spin.anim", "play/Spin.anim.json", R"({"frameWidth":8,"frameHeight":8,"frames":2})", ""});
    // The strip is named at two depths, to show that children are searched and that a repeated
    // name costs one fetch.
    add({"ui", "Spinner", "ui/Spinner.json",
         R"({"name":"Spinner","components":[{"type":"X","strip":"Spin"}],"children":[{"name":"a","components":[{"strip":"Spin"},{"strip":"Gone"}]}]})",
         ""});
    srv.start();
    auto cat = makeCatalogue();
    std::optional<bool> stripCachedAtBuild;
    // Checked inside the callback, because afterwards it could no longer be told whether the strip
    // arrived before or after the build.
    cat->loadTemplate("Spinner", [&](engine::TemplateBuild) {
        stripCachedAtBuild = cat->isCached(*cat->find("Spin.anim"));
    });
    ASSERT_TRUE(pumpUntil(http, [&] { return stripCachedAtBuild.has_value(); }));
    EXPECT_TRUE(*stripCachedAtBuild);
    EXPECT_EQ(cat->filesFetched(), 2u);  // the template and its one strip, fetched once
}

} // namespace
