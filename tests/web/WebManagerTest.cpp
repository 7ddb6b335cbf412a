/*
 * Runs the web layer against a real loopback server and checks what its handlers, its error box
 * and the quit hook saw. SetUp fills the cipher globals, registers the routes, starts the server
 * and then attaches the HTTP client, catalogue and resources to WebManager. A test starts a
 * routine on the caller object and steps engine frames until a condition holds, since answers
 * arrive only while frames run. Boxes, quits and upload events land in one vector, so their order
 * can be compared as well as their presence. The static hooks are shared by the whole process, so
 * TearDown has to undo them.
 */
#include "CatalogueFixture.h"

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/Image.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "engine/time/RoutineScheduler.h"
#include "web/Des.h"
#include "web/WebManager.h"

#include <fstream>
#include <random>
#include <set>

using nlohmann::json;

namespace {

// Wraps an answer as the routes send it: the table is dumped to JSON text and then enciphered, so
// the client has to decipher the body before it can parse it.
std::string reply(const json& j) { return Des::Encrypt(j.dump()); }

// Engine + HTTP system + a loopback web API and catalogue, with the boxes and quits recorded.
class WebManagerTest : public CatalogueFixture {
protected:
    // The order matters: the key and IV come before the routes, whose fixed bodies are enciphered
    // during registration, and the routes come before the server starts.
    void SetUp() override {
        CatalogueFixture::SetUp();
        savedKey = Global::cipherKey;
        savedIV = Global::cipherIV;
        // A fixed seed repeats the same key and IV from run to run. The characters run from '0' to
        // 'z', all printable ASCII, 32 for the key and 16 for the IV.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> ch('0', 'z');
        Global::cipherKey.clear();
        Global::cipherIV.clear();
        for (int i = 0; i < 32; ++i) Global::cipherKey += static_cast<char>(ch(rng));
        for (int i = 0; i < 16; ++i) Global::cipherIV += static_cast<char>(ch(rng));

        auto& s = srv.server;
        // Sends back the deciphered table and the number of form fields, so a test can see both
        // what arrived and that nothing was posted beside "json". A body that can't be deciphered
        // gives a null table, and bad JSON gives a discarded value instead of an exception.
        s.Post("/api/Echo.php", [](const httplib::Request& req, httplib::Response& res) {
            auto plain = Des::Decrypt(req.get_param_value("json"));
            json table = plain ? json::parse(*plain, nullptr, false) : json();
            res.set_content(reply({{"code", "S0"}, {"echo", table}, {"fields", req.params.size()}}), "text/plain");
        });
        s.Post("/Brinewick/GetServerInfo.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(reply({{"code", "S0"}, {"where", "bootstrap"}}), "text/plain");
        });
        // The inner handler copies body and status because it runs on later requests, after SetUp
        // has returned. The reference to s is used only during registration.
        auto fixed = [&s](const std::string& path, std::string body, int status = 200) {
            s.Post(path, [body, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/plain");
            });
        };
        // Three answers without a usable code: an empty string, no code field, and a number where
        // text is expected.
        fixed("/api/Empty.php", reply({{"code", ""}, {"smscnt", "3"}}));
        fixed("/api/NoCode.php", reply({{"smscnt", "3"}}));
        fixed("/api/NumberCode.php", reply({{"code", 0}}));
        fixed("/api/Garbage.php", "<html>oops</html>");
        fixed("/api/Array.php", reply(json::array({1, 2})));
        fixed("/api/NotJson.php", Des::Encrypt("code=S0"));
        // The body is a valid S0 answer, so only the status 500 can make the call fail.
        fixed("/api/Fail.php", reply({{"code", "S0"}}), 500);
        fixed("/api/Same.php", reply({{"code", "ES"}}));
        fixed("/api/Other.php", reply({{"code", "E10"}}));
        // The delay keeps the request in flight for some frames, and is shorter than the 200 ms a
        // test later waits to see that nothing arrives.
        s.Post("/api/Slow.php", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            res.set_content(reply({{"code", "S0"}}), "text/plain");
        });
        // Runs on a server thread, so the captured parts are written under the mutex that the test
        // also takes to read them. The parts are stored even when the answer is going to be 503.
        s.Post("/api/Upload.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            uploadImage = req.get_file_value("image");
            uploadJson = req.get_file_value("json").content;
            if (failUpload) res.status = 503;
            res.set_content("ignored", "text/plain");
        });
        // Reads jpeg when a request comes in, so it may be filled after the server has started, as
        // long as that happens before the first request.
        s.Get("/pic/1.jpg", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        s.Get("/pic/bad.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content("nope", "image/jpeg"); });
        add({"table", "CycleOption", "table/CycleOption.txt", "h\n1,2\n", ""});
        srv.start();

        // An 8 by 8 picture of 4 bytes a pixel, 256 bytes all set to 90. It is encoded once, and
        // the same bytes serve as the route's body and as the expected result.
        engine::Image img;
        img.width = img.height = 8;
        img.rgba.assign(8 * 8 * 4, 90);
        jpeg = img.encodeJpeg(75);
        picture = img;

        // The default picture is ten plain characters, not a real PNG; the tests compare bytes, so
        // a fallback is easy to tell from the JPEG. The stream's own block closes the file before
        // Resources is created.
        std::filesystem::create_directories(tmp / "res/Texture/Menu");
        { std::ofstream(tmp / "res/Texture/Menu/base.png", std::ios::binary) << "DEFAULTPIC"; }
        resources = std::make_unique<engine::Resources>(tmp / "res");

        // The engine owns the HTTP system, so this pointer is good only while eng lives.
        http = &static_cast<engine::HttpSystem&>(eng.addSystem(std::make_unique<engine::HttpSystem>())).client();
        catalogue = std::make_unique<engine::AssetCatalogue>(*http, srv.url("/catalogue/"), cacheDir);
        WebManager::attach(http, catalogue.get(), resources.get());
        WebManager::APIURL = srv.url("/api/");
        // OK is pressed inside the stub, so a quit tied to the button is recorded straight after
        // its box, as in "box:SERVER_DISCONNECT", "quit".
        WebManager::showErrorBox = [this](const std::string& key, std::function<void()> onOk) {
            events.push_back("box:" + key);
            onOk();  // the player presses OK at once
        };
        Global::hooks.quitApplication = [this] { events.push_back("quit"); };
        caller = &eng.scenes().activeScene().createObject("Caller");
    }
    // WebManager and Global keep their statics after the fixture is gone, and the box and quit
    // lambdas capture this. They are dropped here, before the members they use are destroyed, and
    // the cipher globals get their earlier values back.
    void TearDown() override {
        WebManager::detach();
        WebManager::showErrorBox = nullptr;
        WebManager::APIURL.clear();
        WebManager::onFinishUploadImg.clear();
        Global::hooks.quitApplication = nullptr;
        Global::cipherKey = savedKey;
        Global::cipherIV = savedIV;
        CatalogueFixture::TearDown();
    }

    // Tests the condition before the clock, so one that already holds returns true without running
    // a frame. The limit is real time, while each step gives the engine a fixed 1/60 s; the 1 ms
    // sleep leaves the server thread room to answer.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng.runFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.runFrame(1.0 / 60.0);
    }
    void start(engine::Routine r) { eng.routines().start(*caller, std::move(r)); }

    // Runs one standard call and returns the codes its handler saw.
    std::vector<std::string> callAndWait(const std::string& endpoint, bool treatSameUser) {
        // Waits for both signs. The pending count alone could be zero before the request is sent,
        // and the hit count alone doesn't show that the client has finished the transfer. Unknown
        // paths count as hits too, so a 404 ends the wait as well.
        std::vector<std::string> codes;
        int before = srv.totalHits();
        start(WebManager::call(endpoint, {{"uniqid", "7"}}, [&](const std::string& code, const json&) { codes.push_back(code); },
                               treatSameUser));
        EXPECT_TRUE(runUntil([&] { return srv.totalHits() > before && http->pendingCount() == 0; }));
        frames(3);  // the answer is handled in the routine phase after the transfer ended
        return codes;
    }

    // Declared before the catalogue and the resources, so it is destroyed after them; the
    // catalogue is built on this engine's HTTP client.
    engine::Engine eng;
    engine::HttpClient* http = nullptr;
    std::unique_ptr<engine::AssetCatalogue> catalogue;
    std::unique_ptr<engine::Resources> resources;
    engine::GameObject* caller = nullptr;
    // Boxes, quits and finished uploads in the order they happened.
    std::vector<std::string> events;
    std::vector<std::uint8_t> jpeg;
    engine::Image picture;
    // Filled by the upload route on a server thread; hold the mutex to read this and uploadJson.
    httplib::MultipartFormData uploadImage;
    std::string uploadJson;
    bool failUpload = false;
    std::string savedKey, savedIV;
};

// The echoed table must equal the one sent, number and non-ASCII nick included, which covers both
// directions of the cipher. A field count of 1 shows that the values travelled inside "json" and
// not as separate form fields.
TEST_F(WebManagerTest, StandardCallEnciphersOneJsonFieldAndDecodesTheAnswer) {
    json got;
    std::string code;
    json table = {{"uniqid", "12"}, {"loginkey", "k-1"}, {"n", 3}, {"nick", "바다 ⓖ"}};
    start(WebManager::call("Echo.php", table,
                           [&](const std::string& c, const json& a) {
                               code = c;
                               got = a;
                           },
                           WebManager::TREAT_SAME_USER));
    // The handler sets code and got in one call, and this condition is tested between frames, so
    // got is filled once code is.
    ASSERT_TRUE(runUntil([&] { return !code.empty(); }));
    EXPECT_EQ(code, "S0");
    EXPECT_EQ(got["echo"], table);
    EXPECT_EQ(got["fields"], 1);
    EXPECT_TRUE(events.empty());
}

// Base and endpoint are joined as they stand, so whoever sets APIURL must end it with a slash.
// With an empty base the endpoint has to be a full address.
TEST_F(WebManagerTest, UrlsAreAppendedWithoutASeparator) {
    struct Case {
        std::string apiurl, endpoint;
        bool answered;
    } cases[] = {
        {"", srv.url("/Brinewick/GetServerInfo.php"), true},  // the bootstrap before APIURL is known
        {srv.url("/api/"), "Echo.php", true},
        {srv.url("/api"), "Echo.php", false},  // "/apiEcho.php": 404, the failure box
    };
    for (const auto& c : cases) {
        events.clear();
        WebManager::APIURL = c.apiurl;
        auto codes = callAndWait(c.endpoint, WebManager::IGNORE_SAME_USER);
        EXPECT_EQ(codes.size(), c.answered ? 1u : 0u) << c.apiurl << c.endpoint;
        std::vector<std::string> expected;
        if (!c.answered) expected = {"box:SERVER_DISCONNECT", "quit"};
        EXPECT_EQ(events, expected);
    }
}

// For each endpoint, codes is what the handler received and events is what the player would see.
// Answers that can't be read as a table with a text code reach neither. "ES" depends on the flag:
// with true it becomes the SAME_USER box and a quit, with false it goes to the handler like
// another code.
TEST_F(WebManagerTest, AnswerHandlingTable) {
    using V = std::vector<std::string>;
    struct Case {
        const char* endpoint;
        bool treatSameUser;
        V codes, events;
    } cases[] = {
        {"Empty.php", true, {}, {}},
        {"NoCode.php", true, {}, {}},
        {"NumberCode.php", true, {}, {}},
        {"Garbage.php", true, {}, {}},
        {"Array.php", true, {}, {}},
        {"NotJson.php", true, {}, {}},
        {"Other.php", true, {"E10"}, {}},
        {"Fail.php", true, {}, {"box:SERVER_DISCONNECT", "quit"}},
        {"Same.php", true, {}, {"box:SAME_USER", "quit"}},
        {"Same.php", false, {"ES"}, {}},
    };
    for (const auto& c : cases) {
        events.clear();
        EXPECT_EQ(callAndWait(c.endpoint, c.treatSameUser), c.codes) << c.endpoint;
        EXPECT_EQ(events, c.events) << c.endpoint;
    }
}

// The first pass hides the owner, the second destroys it. Each pass creates its own object,
// because the hidden one stays in the scene inactive.
TEST_F(WebManagerTest, ARequestEndsWithItsOwnerHiddenOrDestroyed) {
    for (bool destroy : {false, true}) {
        auto& owner = eng.scenes().activeScene().createObject("Popup");
        int handled = 0;
        eng.routines().start(owner, WebManager::call("Slow.php", {{"uniqid", "1"}},
                                                     [&](const std::string&, const json&) { ++handled; }, true));
        // One frame gets the request going. The route sleeps 150 ms, so its answer can't be what
        // empties the pending count after the next frame.
        frames(1);
        if (destroy) owner.destroy();
        else owner.setActive(false);
        frames(1);
        EXPECT_EQ(http->pendingCount(), 0u);
        // Give the server time to answer; nothing may arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // These frames would deliver a late answer if one were still waiting to be handled.
        frames(5);
        EXPECT_EQ(handled, 0);
        EXPECT_TRUE(events.empty());
    }
}

// Covers one upload that succeeds and one answered with 503. The finish event is raised in both,
// and on failure it comes before the box.
TEST_F(WebManagerTest, UploadSendsJpegAndKeysAndRaisesTheEventBeforeTheBox) {
    UserMenuData::uniqId = 4321;
    Global::gLoginKey = "LK";
    int subscriberCalls = 0;
    int token = 0;
    // The address of token is the subscription's key: add and remove must be given the same one.
    WebManager::onFinishUploadImg.add(&token, [&] {
        ++subscriberCalls;
        events.push_back("uploaded");
        // Leaves the list while the event is being raised, so raising it has to cope with a
        // subscriber removed during its own call.
        WebManager::onFinishUploadImg.remove(&token);  // the popup removes itself
    });
    start(WebManager::updateLoadImg(picture));
    ASSERT_TRUE(runUntil([&] { return subscriberCalls == 1; }));
    EXPECT_EQ(events, std::vector<std::string>{"uploaded"});
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(uploadImage.filename, "4321.jpg");
        EXPECT_EQ(uploadImage.content_type, "image/jpg");
        ASSERT_GE(uploadImage.content.size(), 2u);
        // FF D8 is the marker that opens a JPEG, so the content was really encoded and isn't raw
        // pixels.
        EXPECT_EQ(static_cast<unsigned char>(uploadImage.content[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(uploadImage.content[1]), 0xD8);
        auto keys = Des::Decrypt(uploadJson);
        ASSERT_TRUE(keys);
        // The id was set as the number 4321 but must arrive as text, beside the login key.
        EXPECT_EQ(json::parse(*keys), (json{{"uniqid", "4321"}, {"loginkey", "LK"}}));
    }

    events.clear();
    failUpload = true;
    // Subscribed again, since the first subscriber removed itself. The wait is for three entries:
    // the event, the box and the quit.
    WebManager::onFinishUploadImg.add(&token, [&] { events.push_back("uploaded"); });
    start(WebManager::updateLoadImg(picture));
    ASSERT_TRUE(runUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"uploaded", "box:SERVER_DISCONNECT", "quit"}));
}

// Four cases: a real picture, a 404, a 200 whose body is no image, and an address where no test
// server listens. The third shows that a good status isn't enough; the body has to be a picture
// too.
TEST_F(WebManagerTest, PicturesFallBackToTheDefaultSilently) {
    std::string defaultBytes = "DEFAULTPIC";
    struct Case {
        std::string url;
        bool real;
    } cases[] = {{srv.url("/pic/1.jpg"), true}, {srv.url("/pic/404.jpg"), false}, {srv.url("/pic/bad.jpg"), false},
                 {"http://127.0.0.1:1/none.jpg", false}};
    for (const auto& c : cases) {
        // An empty optional means the callback hasn't run yet, which stays distinct from a
        // callback that delivered no bytes.
        std::optional<std::vector<std::uint8_t>> viaRoutine, viaGlobal;
        start(WebManager::GetUserPicture(c.url, [&](const std::vector<std::uint8_t>& b) { viaRoutine = b; }));
        Global::GetUserPicture(c.url, [&](const std::vector<std::uint8_t>& b) { viaGlobal = b; });
        ASSERT_TRUE(runUntil([&] { return viaRoutine && viaGlobal; })) << c.url;
        auto expected = c.real ? jpeg : std::vector<std::uint8_t>(defaultBytes.begin(), defaultBytes.end());
        EXPECT_EQ(*viaRoutine, expected) << c.url;
        EXPECT_EQ(*viaGlobal, expected) << c.url;
    }
    EXPECT_TRUE(events.empty());
}

// The name is taken by value, so the coroutine keeps its own copy across the suspension. The log
// is only referenced and must outlive the routine. "after" is logged only if the routine resumes
// after the load.
engine::Routine loadThenMark(std::string name, std::vector<std::string>& log) {
    co_await WebManager::loadAdressFile<std::string>(name, [&log](AssetLoad<std::string>& l) { log.push_back("act:" + *l.result); });
    log.push_back("after");
}

// A load that succeeds runs its action and then resumes the routine, so two entries appear. A load
// that fails ends the routine at the co_await, so its log stays empty.
TEST_F(WebManagerTest, AwaitableAssetLoadContinuesOrEndsTheRoutine) {
    std::vector<std::string> ok, missing;
    start(loadThenMark("CycleOption", ok));
    start(loadThenMark("NoSuchTable", missing));
    ASSERT_TRUE(runUntil([&] { return ok.size() == 2; }));
    frames(10);
    EXPECT_EQ(ok, (std::vector<std::string>{"act:h\n1,2\n", "after"}));
    EXPECT_TRUE(missing.empty());
    // Zero routines left shows that the failed one ended and isn't still waiting.
    EXPECT_EQ(eng.routines().count(), 0u);

    std::vector<std::string> async;
    // The same load in callback form, with no routine started by the test.
    WebManager::loadAdressAsyncFile<std::string>("CycleOption", [&](AssetLoad<std::string>& l) { async.push_back(*l.result); });
    ASSERT_TRUE(runUntil([&] { return async.size() == 1; }));
}

// The name is given without its extension, and BeltList.txt is found. The path with ".." would
// lead to that same existing file, so its refusal comes from the path and not from a missing file.
TEST_F(WebManagerTest, PackagedReadsGoThroughTheResources) {
    std::filesystem::create_directories(tmp / "res/Table");
    { std::ofstream(tmp / "res/Table/BeltList.txt") << "belt\n10\n20\n"; }
    ASSERT_TRUE(Global::hooks.readResource);
    EXPECT_EQ(Global::hooks.readResource("Table/BeltList"), "belt\n10\n20\n");
    EXPECT_FALSE(Global::hooks.readResource("../res/Table/BeltList"));
}

// Needs no fixture, since only static data is touched. A set drops duplicates, so 66 entries in
// both containers means no field name occurs twice.
TEST(WebManagerStatics, EndpointTableAndBootstrapAddress) {
    const auto& table = WebManager::endpointTable();
    EXPECT_EQ(table.size(), 66u);
    std::set<std::string> fields;
    for (auto& [field, file] : table) {
        fields.insert(field);
        EXPECT_TRUE(std::string(file).ends_with(".php")) << field;
    }
    EXPECT_EQ(fields.size(), 66u);

    // The address is static and shared with other tests, so it is saved here and put back at the
    // end.
    std::string saved = WebManager::WEB_API_GET_SERVERINFO;
    EXPECT_EQ(saved, "http://127.0.0.1:9090/Brinewick/GetServerInfo.php");
    EXPECT_TRUE(WebManager::setServerInfoHost("game.example"));
    EXPECT_EQ(WebManager::WEB_API_GET_SERVERINFO, "http://game.example:9090/Brinewick/GetServerInfo.php");
    // An empty host, a path with a query, a user part, a port and a space are all refused, and a
    // refusal leaves the last accepted address in place.
    for (const char* bad : {"", "evil.com/x?", "a@b", "host:1", "sp ace"}) EXPECT_FALSE(WebManager::setServerInfoHost(bad)) << bad;
    EXPECT_EQ(WebManager::WEB_API_GET_SERVERINFO, "http://game.example:9090/Brinewick/GetServerInfo.php");
    WebManager::WEB_API_GET_SERVERINFO = saved;
}

} // namespace
