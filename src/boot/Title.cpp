/*
 * Drives the boot from the title scene to the menu as a chain of routines, each starting or
 * awaiting the next. Where the player must decide, the running routine ends and a box or form
 * handler picks the chain up again through Title::instance. Server answers are copied into the
 * statics of Global, WebManager, SocketGameClient and UserMenuData, which later steps read. Each
 * sign-in route must set UserMenuData::uniqId and signInGrant before runGetUser, since
 * connectLobbyServer sends both.
 */
#include "boot/Title.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/BootPopups.h"
#include "boot/BundleTableLoader.h"
#include "boot/GooglePlayManager.h"
#include "boot/LoginPopup.h"
#include "boot/NickNamePopup.h"
#include "boot/StoredLogin.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"
#include "engine/anim/TweenManager.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Random.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"
#include "net/SocketGameClient.h"
#include "rewards/purchase/IAPManager.h"
#include "web/WebManager.h"

// Set in awake and cleared in onDestroy. Handlers on boxes and forms go through it and test it, so
// one that fires after the title is gone does nothing.
Title* Title::instance = nullptr;

using nlohmann::json;

void Title::awake() {
    instance = this;
    // A roll of 51 or more shows the second background, 50 or less the first, so the first is
    // slightly more likely.
    const bool second = engine().random().range(0, 99) > 50;
    if (bgTitle1Img) bgTitle1Img->setActive(!second);
    if (bgTitle2Img) bgTitle2Img->setActive(second);
}

void Title::start() { startRoutine("nextScene", nextScene()); }

void Title::onDestroy() {
    // The test keeps the pointer of a newer Title that awoke before this one was destroyed.
    if (instance == this) instance = nullptr;
}

// Whole units, rounded down: 2047999 bytes give no question, 2048000 give 2, and 3000000 also give
// 2. The number shown is therefore at least 2.
std::optional<std::uint64_t> Title::patchQuestionSize(std::uint64_t bytes) {
    if (bytes <= kPatchQuestionBytes) return std::nullopt;
    return bytes / kPatchUnitBytes;
}

void Title::readServerInfo(const json& answer) {
    auto list = answer.find("serverinfo");
    if (list != answer.end() && list->is_array()) {
        bool first = true;
        for (const json& e : *list) {
            if (!e.is_object()) continue;
            const std::string host = AnswerValues::textOf(e, "gameip");
            auto port = AnswerValues::int32Of(e, "gameport");
            // An entry without a host or a readable port adds no game server, but it can still
            // supply the web addresses below.
            if (!host.empty() && port) {
                // A repeated host keeps its first port.
                if (!SocketGameClient::connectInfo.insert(host, *port)) Log::warn("boot: game host ", host, " listed twice");
            }
            // Only the first object in the list sets the web addresses and the giveway flag;
            // entries that are not objects are passed over without using up that turn.
            if (first) {
                WebManager::APIURL = AnswerValues::textOf(e, "weburl");
                WebManager::IMGURL = AnswerValues::textOf(e, "imgurl");
                Global::openGiveway = AnswerValues::int64Of(e, "giveway").value_or(0) != 0;
                first = false;
            }
        }
    }
    // Unlike the fields of readUserInfo, a missing number here resets the value to 0.
    Global::gFreeCoin = AnswerValues::int64Of(answer, "freecharge").value_or(0);
    Global::gFreeADCoin = AnswerValues::int64Of(answer, "freeads").value_or(0);
    Global::gAndroidUrl = AnswerValues::textOf(answer, "androidurl");
    Global::gIOSUrl = AnswerValues::textOf(answer, "iosurl");
}

void Title::readUserInfo(const json& a) {
    using namespace AnswerValues;
    // The nickname is overwritten by every answer, and connectLobbyServer decides by it whether to
    // ask for one. The numbers below keep their old value when the field is absent or unreadable.
    UserMenuData::nickName = textOf(a, "nick");
    if (auto v = int64Of(a, "spin")) UserMenuData::spinCount = *v;
    if (auto v = int64Of(a, "medal")) UserMenuData::CCoin = *v;
    if (auto v = int64Of(a, "gift")) UserMenuData::GCoin = *v;
    if (auto v = int32Of(a, "adscnt")) UserMenuData::adsCount = *v;
    if (auto v = int64Of(a, "chargetime")) UserMenuData::chargeTime = *v;
    if (auto v = int32Of(a, "sendGCoin")) UserMenuData::adsSendGCount = *v;
    if (auto v = int64Of(a, "daily")) UserMenuData::dailyReward = *v != 0;
    if (auto v = int32Of(a, "spinFree")) UserMenuData::adsSpinCount = *v;
    if (auto v = int64Of(a, "dailySpin")) UserMenuData::baseSpin = *v == 0;  // the sense is inverted
    if (auto v = int32Of(a, "badge")) UserMenuData::equipBadgeIndex = *v;
    // "wup": five double-up cards separated by ';'; a short or broken list keeps the rest.
    const std::string wup = textOf(a, "wup");
    std::size_t pos = 0;
    // For "3;x;7" card 0 becomes 3, card 1 keeps its value and card 2 becomes 7; pos is then 6,
    // past the length of 5, and the loop ends with the other cards untouched.
    for (std::size_t i = 0; i < UserMenuData::wupCardNum.size() && pos <= wup.size(); ++i) {
        std::size_t end = wup.find(';', pos);
        if (end == std::string::npos) end = wup.size();
        if (auto v = TableReader::parseInt32(std::string_view(wup).substr(pos, end - pos))) UserMenuData::wupCardNum[i] = *v;
        pos = end + 1;
    }
}

engine::Routine Title::nextScene() {
    if (Global::logout_reloading) {
        startLogin();
        co_return;
    }
    // Raised before the load starts, so a callback that runs at once is not overwritten and the
    // wait below can end.
    localizeLoading = true;
    WebManager::loadAdressAsyncFile<std::string>(
        "localize",
        [this](AssetLoad<std::string>& load) {
            if (load.result) TableReader::loadTable("localize", *load.result);
            // Lowered even when the load gave no result, so a missing table does not hold up the
            // boot.
            localizeLoading = false;
        },
        gameObject().lifetime());
    co_await engine::WaitUntil([this] { return !localizeLoading; });

    if (verLabel) verLabel->text = Global::formatText(Global::localize("VER"), {Global::gGameVer});

    errorType = 0;
    bool answered = false;
    // Handled here rather than through the standard answer: an unreadable answer, or one
    // without a code, still lets the boot go on to the download check.
    WebForm serverInfoForm = WebManager::makeForm(json{{"gamever", Global::gGameVer}});
    // The callback may write to answered by reference because this routine's frame keeps it while
    // the call is awaited.
    co_await WebManager::webEnumerator(WebManager::WEB_API_GET_SERVERINFO, std::move(serverInfoForm),
                                       [this, &answered](const std::string& body) {
                                           answered = true;
                                           auto answer = WebManager::decodeAnswer(body);
                                           if (!answer) return;
                                           const std::string code = AnswerValues::textOf(*answer, "code");
                                           if (code == "S0") readServerInfo(*answer);
                                           else if (code == "E3") errorType = 3;
                                           else if (code == "E4") errorType = 4;
                                       });
    if (!answered) co_return;  // transport failure: the disconnect box is up

    // Codes 4 and 3 both end the boot here; the box's button either opens the store address and
    // quits or just quits.
    if (errorType == 4) {
        if (MessageBox* box = BootPopups::box("VER_DIFFERENT", "UPDATE")) box->onOk += [] {
                if (Title::instance) Title::instance->openURL();
            };
        co_return;
    }
    if (errorType == 3) {
        if (MessageBox* box = BootPopups::box("SERVER_MAINTENANCE", "OK")) box->onOk += [] { Global::quitApplication(); };
        co_return;
    }

    engine::AssetCatalogue* catalogue = WebManager::catalogue();
    std::optional<std::uint64_t> bytes;
    bool sized = false;
    if (catalogue) {
        // The callback writes into this routine's frame, which goes away with the object. An
        // answer that comes later finds the lifetime expired and must leave bytes and sized alone.
        std::weak_ptr<const void> alive = gameObject().lifetime();
        catalogue->downloadSize(list, [&bytes, &sized, alive](std::optional<std::uint64_t> n) {
            if (alive.expired()) return;
            bytes = n;
            sized = true;
        });
        co_await engine::WaitUntil([&sized] { return sized; });
    }
    // An unknown size (no catalogue answer) downloads nothing now: the pieces come when used.
    const auto question = patchQuestionSize(bytes.value_or(0));
    if (!question) {
        co_await goLogin();
        co_return;
    }
    // The routine ends with the box on screen; its OK button continues the boot in a new routine
    // through runPatch.
    MessageBox* box = BootPopups::box("DOWNLOAD_PATCH_QUEST", "OK", "CANCEL");
    if (!box) co_return;
    // Replaces the box's text with the same text carrying the size, which the box call has no
    // argument for.
    if (box->mssText) box->mssText->text = Global::formatText(Global::localize("DOWNLOAD_PATCH_QUEST"), {static_cast<std::int64_t>(*question)});
    box->onOk += [] {
        if (Title::instance) Title::instance->runPatch();
    };
}

void Title::runPatch() { startRoutine("waitLoadingLocal", waitLoadingLocal()); }

engine::Routine Title::waitLoadingLocal() {
    if (loadingLabel) loadingLabel->text = "0%";
    if (downloadBar) downloadBar->setValue(0);
    engine::AssetCatalogue* catalogue = WebManager::catalogue();
    if (!catalogue) co_return;
    // Held in a member, so the download handle outlives this routine's frame.
    download_ = catalogue->download(list);
    while (true) {
        // Full progress is tested before isDone, so a complete download is never logged as a
        // failed one. The label cuts off decimals: 0.457 shows as 45%.
        const double fraction = download_->progress();
        if (downloadBar) downloadBar->setValue(static_cast<float>(fraction));
        if (fraction >= 1.0) break;
        if (loadingLabel) loadingLabel->text = std::to_string(static_cast<int>(fraction * 100.0)) + "%";
        if (download_->isDone()) {
            // A failed piece leaves the bar short of 1 for good; the pieces are fetched
            // again when first used, so the boot goes on instead of waiting forever.
            Log::warn("boot: ", download_->failedAssets().size(), " remote pieces did not download");
            break;
        }
        co_await engine::NextFrame();
    }
    if (downloadBar) downloadBar->setValue(1);
    if (loadingLabel) loadingLabel->text = "100%";
    co_await engine::WaitSeconds(0.5);
    co_await goLogin();
}

engine::Routine Title::goLogin() {
    if (titleLabel) titleLabel->text = Global::localize("TITLE");
    if (downloadBar) downloadBar->gameObject().setActive(false);
    if (loadingLabel) loadingLabel->gameObject().setActive(false);
    co_await engine::WaitSeconds(0.5);
    if (titlePanel) engine().tweens().fade(titlePanel->gameObject(), *titlePanel, 1.0f, 1.0f);
    co_await engine::WaitSeconds(1.5);
    // The tables are only started here and not awaited, so sign-in goes on beside them.
    loadBundleTable();
    IAPManager* iap = IAPManager::instance;
    // A manager that already exists is reused; in both cases its set-up is awaited before sign-in
    // starts.
    if (!iap) {
        iap = &IAPManager::create(*gameObject().scene());
    }
    co_await iap->initIAP();
    startLogin();
}

// Reached from goLogin and, after a log-out, straight from nextScene. The second path skips
// goLogin, so the loading label has to be hidden here as well.
void Title::startLogin() {
    if (loadingLabel) loadingLabel->gameObject().setActive(false);
    if (StoredLogin::loginType() != 0) startRoutine("GoogleLogin", GoogleLogin());
    else startRoutine("StartLogin", StartLogin());
}

namespace {

// Shows the sign-in form with the boot's continuation attached.
void showLoginForm() {
    // The handler holds a plain pointer to the form, which works because the form itself raises
    // the event and so exists during the call. The grant is copied to the title, where
    // connectLobbyServer takes it from.
    engine::GameObject* go = BootPopups::show("LoginPopup");
    auto* form = go ? go->getComponent<LoginPopup>() : nullptr;
    if (form) form->onCallBack += [form] {
            if (!Title::instance) return;
            Title::instance->signInGrant = form->grant;
            Title::instance->runGetUser();
        };
}

}  // namespace

engine::Routine Title::StartLogin() {
    co_await engine::WaitSeconds(3.0);
    const std::string id = StoredLogin::userId(), pwd = StoredLogin::password();
    // The form comes up at once only when both are empty. If just one is stored, the pair is still
    // sent and a refusal brings up the form.
    if (id.empty() && pwd.empty()) {
        showLoginForm();
        co_return;
    }
    json request{{"id", id}, {"pwd", pwd}};
    co_await WebManager::call(
        WebManager::WEB_API_LOGIN_IN, std::move(request),
        [this](const std::string& code, const json& answer) {
            // A refusal and a "S0" without a readable "uniqid" are treated alike: both leave uid
            // empty and lead to the form.
            auto uid = code == "S0" ? AnswerValues::int64Of(answer, "uniqid") : std::nullopt;
            if (uid) {
                UserMenuData::uniqId = *uid;
                signInGrant = AnswerValues::textOf(answer, "grant");
                runGetUser();
            } else {
                showLoginForm();
            }
        },
        WebManager::IGNORE_SAME_USER);
}

engine::Routine Title::GoogleLogin() {
    GooglePlayManager* gpm = GooglePlayManager::instance();
    if (gpm) gpm->OnLogin();
    const double until = engine().time().time() + kGamesSignInWait;
    // Ends at sign-in or after 60 seconds, looking the manager up afresh at each check.
    co_await engine::WaitUntil([this, until] {
        GooglePlayManager* m = GooglePlayManager::instance();
        return (m && m->isSignedIn()) || engine().time().time() >= until;
    });
    gpm = GooglePlayManager::instance();
    if (!gpm || !gpm->isSignedIn()) {
        // The pending sign-in is called off before the form offers both routes again.
        if (gpm) gpm->cancelSignIn();
        showLoginForm();
        co_return;
    }
    json request{{"id", gpm->loginID}, {"name", gpm->loginName}, {"token", gpm->loginToken}};
    co_await WebManager::call(
        WebManager::WEB_API_BUY_GOOGLE_LOGIN, std::move(request),
        [this](const std::string& code, const json& answer) {
            if (code != "S0") return;
            if (auto uid = AnswerValues::int64Of(answer, "uniqid")) {
                UserMenuData::uniqId = *uid;
                signInGrant = AnswerValues::textOf(answer, "grant");
                runGetUser();
            }
        },
        WebManager::IGNORE_SAME_USER);
}

// Runs as a routine of the title, not of the sign-in form, so hiding the form does not stop it.
void Title::runGetUser() { startRoutine("connectLobbyServer", connectLobbyServer()); }

engine::Routine Title::connectLobbyServer() {
    co_await engine::WaitSeconds(2.0);
    // The new key must be in Global before the request is built, since the nickname call later
    // sends the same one.
    Global::gLoginKey = Global::getUniqKey();
    json request{{"uid", UserMenuData::uniqId}, {"loginkey", Global::gLoginKey}, {"market", "google"}, {"grant", signInGrant}};
    // The request already holds its own copy, so clearing here means that the grant goes out once.
    signInGrant.clear();
    co_await WebManager::call(
        WebManager::WEB_API_GET_USERINFO, std::move(request),
        [this](const std::string& code, const json& answer) {
            if (code != "S0") return;
            readUserInfo(answer);
            UserMenuData::loginType = 0;
            // Accounts numbered below 4 need no nickname: number 3 with an empty name goes to the
            // menu, number 4 with an empty name gets the form.
            if (UserMenuData::uniqId < 4 || !UserMenuData::nickName.empty()) {
                loadMenu();
                return;
            }
            BootPopups::show("NickNamePopup");
            // Attaching after the form is shown is early enough, because the event is raised only
            // once the server has accepted a name.
            NickNamePopup::OnLoadGameScene += [] {
                if (Title::instance) Title::instance->loadMenu();
            };
        },
        WebManager::IGNORE_SAME_USER);
}

void Title::loadBundleTable() {
    if (engine::Scene* scene = gameObject().scene()) BundleTableLoader::start(*scene);
}

void Title::loadMenu() { startRoutine("nextSceneMenu", nextSceneMenu()); }

engine::Routine Title::nextSceneMenu() {
    if (PopupManager* pm = PopupManager::instance()) pm->hideAllPopup();
    // The handle stays in this routine's frame while it polls once a frame; a null handle ends the
    // routine at once.
    std::shared_ptr<engine::AsyncOperation> op = engine().scenes().loadSceneAsync("Menu");
    while (op && !op->isDone()) co_await engine::NextFrame();  // no owning capture in a co_await (see Routine.h)
}

// Quits whether or not an address could be opened, since an outdated version does not go on to
// sign-in.
void Title::openURL() {
    engine::Platform* platform = engine::Platform::of(engine());
    if (platform && !Global::gAndroidUrl.empty()) platform->openURL(Global::gAndroidUrl);
    Global::quitApplication();
}

// Points a clone's fields at the clone's own objects. A new scene pointer needs a line here too.
void Title::remap(const engine::CloneMap& map) {
    map.fix(titlePanel);
    map.fix(titleLabel);
    map.fix(loadingLabel);
    map.fix(verLabel);
    map.fix(downloadBar);
    map.fix(bgTitleImg);
    map.fix(bgTitle1Img);
    map.fix(bgTitle2Img);
}
