/*
 * Runs the whole way into a room or the lobby as one coroutine that suspends at each request or
 * load. Steps leave their results in shared globals such as the user data, the web API base and
 * the server list, which later steps read, so their order matters. Web callbacks record success in
 * locals of the waiting coroutine, which tests them once it resumes. A missing essential ends the
 * run through fail(), while missing texts, asset groups or creatures only cause a warning.
 * Creatures load in a second routine that is joined through a shared flag.
 */
#include "play/PlaySession.h"

#include <nlohmann/json.hpp>

#include <random>

#include "boot/AnswerValues.h"
#include "boot/BundleTableLoader.h"
#include "boot/Company.h"
#include "boot/Title.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "lobby/Menu.h"
#include "lobby/PlayTemplates.h"
#include "net/SocketGameClient.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

constexpr const char* kObjectName = "PlaySession";

// Only these four stakes have a room. Another value, such as 200, gives nullopt, and run() then
// fails before it sends any request.
std::optional<COIN_DROP_TYPE> roomType(int stake) {
    switch (stake) {
    case 100: return COIN_DROP_TYPE::DROP_100;
    case 500: return COIN_DROP_TYPE::DROP_500;
    case 1000: return COIN_DROP_TYPE::DROP_1000;
    case 10000: return COIN_DROP_TYPE::DROP_10000;
    default: return std::nullopt;
    }
}

// Letters and digits from the system's random source (sign-in IDs and passwords of
// throw-away players: not guessable from the run's seeded random source).
std::string randomText(std::size_t n) {
    // Without l, o, 0 and 1, which are easily misread, 32 characters remain; the size less one
    // skips the terminating zero. As 32 is a power of two, the remainder favours no character, and
    // each one adds 5 random bits: 40 for an 8-character ID part, 60 for a 12-character password.
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device rd;
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(kChars[rd() % (sizeof kChars - 1)]);
    return s;
}

}  // namespace

PlaySession& PlaySession::begin(engine::Engine& engine, Options options) {
    // Placed among the survivors because run() itself waits for scene loads; an object of the
    // replaced scene would be destroyed along with its routine.
    engine::GameObject& go = engine.scenes().survivors().createObject(kObjectName);
    PlaySession& s = go.addComponent<PlaySession>();
    // The options go in before the routine is created, since run() reads the room from its first
    // statement on.
    s.options_ = std::move(options);
    s.startRoutine("run", s.run());
    return s;
}

PlaySession* PlaySession::find(engine::Engine& engine) {
    engine::GameObject* go = engine.scenes().survivors().find(kObjectName);
    return go ? go->getComponent<PlaySession>() : nullptr;
}

// Records the failure but cannot end the coroutine, so each caller follows it with co_return. The
// text is stored before the state, so whoever sees Failed also finds the reason.
void PlaySession::fail(std::string why) {
    Log::error("play session: ", why);
    error_ = std::move(why);
    state_ = State::Failed;
}

engine::Routine PlaySession::run() {
    const auto room = roomType(options_.room);
    if (!room) {
        fail("no machine room with a stake of " + std::to_string(options_.room));
        co_return;
    }
    if (!Global::loadKeyTable()) {
        fail("the cipher key resource is missing or malformed");
        co_return;
    }
    // The language as the maker's-logo scene picks it: the stored one, else the system's.
    if (engine::Platform* platform = engine::Platform::of(engine())) {
        const int stored = platform->settings().getInt("LANGUAGE", -1);
        // The system language "xx" wins over a stored choice. Otherwise a stored 0..2 is used, and
        // anything else, including the -1 for nothing stored, falls to the system language: a
        // stored 2 stays 2, a stored 7 is ignored.
        Global::gLang = platform->systemLanguage() == "xx" ? Global::kPseudoLang
                        : stored >= 0 && stored <= 2 ? stored
                                                     : Company::languageFor(platform->systemLanguage());
    } else if (Global::gLang < 0 || Global::gLang > 2) {
        // With no platform to ask, a language already in range is kept and only an invalid one is
        // replaced.
        Global::gLang = 1;
    }

    // Server info: the web API base and the game servers. The bootstrap is a complete URL,
    // so the base must be empty while it is asked.
    WebManager::APIURL.clear();
    // Emptied so that the check after the request sees only what this answer delivered, not
    // servers left from earlier.
    SocketGameClient::connectInfo.clear();
    bool answered = false;
    json infoRequest;
    infoRequest["gamever"] = Global::gGameVer;
    co_await WebManager::webEnumerator(WebManager::WEB_API_GET_SERVERINFO, WebManager::makeForm(infoRequest),
                                       [&answered](const std::string& body) {
                                           auto answer = WebManager::decodeAnswer(body);
                                           // An answer that cannot be decoded or has another code
                                           // leaves `answered` false, just like a request whose
                                           // callback never runs.
                                           if (!answer || AnswerValues::textOf(*answer, "code") != "S0") return;
                                           Title::readServerInfo(*answer);
                                           answered = true;
                                       });
    // An accepted answer is not enough: without a web API base or a game server the later steps
    // have nowhere to go.
    if (!answered || WebManager::APIURL.empty() || SocketGameClient::connectInfo.empty()) {
        fail("no usable server info from " + WebManager::WEB_API_GET_SERVERINFO);
        co_return;
    }

    bool localized = false;
    co_await WebManager::loadAdressFile<std::string>("localize", [&localized](AssetLoad<std::string>& l) {
        localized = TableReader::loadTable("localize", *l.result).has_value();
    });
    if (!localized) Log::warn("play session: the localised texts did not load");
    BundleTableLoader::start(engine().scenes().survivors());
    // The loader's object vanishing from the survivors is the sign that it has finished. It says
    // nothing about success, hence the separate test of the table data below.
    co_await engine::WaitUntil([this] { return !engine().scenes().survivors().find("BundleTableLoader"); });
    if (Global::gWhData.empty()) {
        fail("the data tables did not load from the asset catalogue");
        co_return;
    }

    // Sign-in.
    if (options_.userId.empty()) {
        // Written back into the options so that userId() and password() return the generated
        // account. With the prefix "dev" the ID has 3 + 8 = 11 characters. A password given
        // without an ID is overwritten.
        options_.userId = options_.freshPrefix + randomText(8);
        options_.password = randomText(12);
        std::string joinCode;
        json join;
        join["id"] = options_.userId;
        join["pwd"] = options_.password;
        join["email"] = options_.userId + "@example.com";
        co_await WebManager::call(
            WebManager::WEB_API_MEMBER_JOIN, std::move(join),
            [&joinCode](const std::string& code, const json&) { joinCode = code; }, WebManager::IGNORE_SAME_USER);
        // The code is still empty when the callback never ran, so a failed request stops here as
        // well as a refusal.
        if (joinCode != "S0") {
            fail("registering a fresh player was refused (" + joinCode + ")");
            co_return;
        }
    }
    // Stays empty unless the sign-in is accepted, which keeps "no ID" apart from every possible
    // number.
    std::optional<std::int64_t> uid;
    std::string grant;
    json login;
    login["id"] = options_.userId;
    login["pwd"] = options_.password;
    co_await WebManager::call(
        WebManager::WEB_API_LOGIN_IN, std::move(login),
        [&uid, &grant](const std::string& code, const json& answer) {
            if (code != "S0") return;
            uid = AnswerValues::int64Of(answer, "uniqid");
            grant = AnswerValues::textOf(answer, "grant");
        },
        WebManager::IGNORE_SAME_USER);
    if (!uid) {
        fail("sign-in of '" + options_.userId + "' was refused");
        co_return;
    }
    UserMenuData::uniqId = *uid;
    // Set before the user info request, which sends this key together with the grant from the
    // sign-in.
    Global::gLoginKey = Global::getUniqKey();
    bool userInfo = false;
    // (Tables built key by key: a braced list alive across a suspension trips the compiler.)
    json info;
    info["uid"] = UserMenuData::uniqId;
    info["loginkey"] = Global::gLoginKey;
    info["market"] = "google";
    info["grant"] = grant;
    co_await WebManager::call(
        WebManager::WEB_API_GET_USERINFO, std::move(info),
        [&userInfo](const std::string& code, const json& answer) {
            if (code != "S0") return;
            Title::readUserInfo(answer);
            UserMenuData::loginType = 0;
            userInfo = true;
        },
        WebManager::IGNORE_SAME_USER);
    if (!userInfo) {
        fail("the user's state could not be read");
        co_return;
    }

    // The asset groups the title keeps up to date (creature and fish strips among them).
    if (engine::AssetCatalogue* catalogue = WebManager::catalogue()) {
        // The local shared pointer keeps the download alive while the loop polls it once per
        // frame.
        std::shared_ptr<engine::CatalogueDownload> groups = catalogue->download(Title::kAssetGroups);
        while (!groups->isDone()) co_await engine::NextFrame();
        if (!groups->succeeded()) Log::warn("play session: some asset groups did not download");
    }

    // The play scene's remote templates, held where the lobby keeps them.
    PlayTemplates& keep = PlayTemplates::of(engine());
    PlayTemplates* holder = &keep;
    // Must come before the loading routine starts: creatures are appended and later picked by
    // position, so leftovers would shift every index.
    keep.clearCreatures();
    startRoutine("loadCreatures", loadCreatures());
    bool reel = false, hit = false;
    // Runs beside the HitAction load. Its callback writes to a local of this coroutine, so it is
    // tied to the lifetime of the object that owns the coroutine.
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        "Reel",
        [holder, &reel](AssetLoad<engine::TemplateBuild>& l) {
            holder->setReel(std::move(l.result->root));
            reel = true;
        },
        gameObject().lifetime());
    co_await WebManager::loadAdressFile<engine::TemplateBuild>("HitAction", [holder, &hit](AssetLoad<engine::TemplateBuild>& l) {
        holder->setHitAction(std::move(l.result->root));
        hit = true;
    });
    // HitAction has been awaited already; this joins the two loads still running beside it. The
    // creature flag is set after a failed load too, so a missing creature cannot hold up the wait.
    co_await engine::WaitUntil([this, &reel] { return reel && *creaturesDone_; });
    if (!reel || !hit || !Global::reelObjFaps || !Global::hitAction) {
        fail("the remote templates \"Reel\" and \"HitAction\" did not load");
        co_return;
    }
    if (Global::yesiItemObj.size() < Menu::creatureTemplates().size())
        Log::warn("play session: only ", Global::yesiItemObj.size(), " preview creatures loaded");

    if (options_.lobby) {
        auto lobby = engine().scenes().loadSceneAsync("Menu");
        while (!lobby->isDone()) co_await engine::NextFrame();
        if (lobby->failed()) {
            fail("the scene \"Menu\" could not be built");
            co_return;
        }
        // The lobby run ends here, before a room is chosen or a game connection opened.
        state_ = State::InLobby;
        co_return;
    }
    // Stored before the connection and the scene load, so both find the chosen room in place.
    UserMenuData::coinDropType = *room;
    co_await PlayTemplates::awaitReelPictures(engine());
    if (!Global::g_gameScoketManager.connectServer()) {
        fail("the game server could not be reached");
        co_return;
    }
    auto op = engine().scenes().loadSceneAsync("Game");
    while (!op->isDone()) co_await engine::NextFrame();  // no owning capture in a co_await (see Routine.h)
    if (op->failed()) {
        // The connection was opened before the scene load, so it has to be closed here or it would
        // stay open with no scene to serve.
        Global::g_gameScoketManager.disConnect();
        fail("the scene \"Game\" could not be built");
        co_return;
    }
    state_ = State::InGame;
}

// Each load is awaited before the next begins, which keeps the list in the order of the names. If
// the third load fails, two creatures remain and run() goes on with a warning.
engine::Routine PlaySession::loadCreatures() {
    // Set when this routine ends, whether every load succeeded or one ended it.
    struct Finished {
        // Holds its own reference to the flag, so the destructor can still write it when the
        // coroutine is destroyed together with the session object.
        std::shared_ptr<bool> flag;
        ~Finished() { *flag = true; }
    } finished{creaturesDone_};
    PlayTemplates* holder = &PlayTemplates::of(engine());
    // In order, as the play scene picks creatures by position; a failed load ends here.
    for (const std::string& name : Menu::creatureTemplates())
        co_await WebManager::loadAdressFile<engine::TemplateBuild>(
            name, [holder](AssetLoad<engine::TemplateBuild>& l) { holder->addCreature(std::move(l.result->root)); });
}
