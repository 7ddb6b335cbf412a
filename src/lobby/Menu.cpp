/*
 * Runs the lobby screen: it shows the player's balances and counters, opens popups from the
 * buttons, and leads into a game room. awake publishes the instance and registers the button
 * handlers, then start fills the labels and begins the loads of templates, pictures and aquarium
 * contents. Web answers arrive in callbacks that write to UserMenuData first and then redraw the
 * labels from it, so that shared data is the source for what is shown. update repeats the counter
 * request on a timer. A room press passes through roomEntry, which checks templates and balance,
 * to gotoGame, which connects before it changes the scene.
 */
#include "lobby/Menu.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PropManager.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/MessageBox.h"
#include "lobby/PlayTemplates.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "net/SocketGameClient.h"
#include "web/WebManager.h"

using nlohmann::json;

// Set in awake and cleared in onDestroy, so it is null while no menu exists; users such as
// ChangeSelectPopup test it first.
Menu* Menu::instance = nullptr;

namespace {

// awake starts the lobby music on this channel and gotoGame stops the same one, so both must use
// this constant.
constexpr int kMusicChannel = 5;


// Built anew for each request, so it carries the login key current at that moment. The id travels
// as a string.
json signedInKeys() {
    return json{{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}};
}

// Can be null when no registry exists, so callers check the result before using it.
PopupManager* popups() { return PopupManager::instance(); }


}  // namespace

// The order is part of the contract: loadCreatures adds the templates in this sequence and the
// play scene picks them by position. Inserting a name in the middle would shift the ones after it.
const std::vector<std::string>& Menu::creatureTemplates() {
    static const std::vector<std::string> names{"Plankton", "Hepari", "Girl", "Shark",
                                                "Dolphin",  "DragonBlue", "Dragon"};
    return names;
}

// ---------------------------------------------------------------- lifecycle

void Menu::awake() {
    instance = this;
    SoundManager::instance().Play(kMusicChannel, "bgm_lobby", true);
    Global::pingLobbyTime = 10;

    // Links handler names to methods. The strings are separate from the method names, so renaming
    // a method does not change the name under which it is called, and odd spellings have to stay
    // the same on both sides.
    static const std::pair<const char*, void (Menu::*)()> buttons[] = {
        {"mainClickUserImage", &Menu::mainClickUserImage},   {"mainClickSMSOpen", &Menu::mainClickSMSOpen},
        {"mainClickGiftOpen", &Menu::mainClickGiftOpen},     {"mainClickFriendOpen", &Menu::mainClickFriendOpen},
        {"mainClickSetting", &Menu::mainClickSetting},       {"mainClickShop", &Menu::mainClickShop},
        {"clickFreeCharge", &Menu::clickFreeCharge},         {"clickInventory", &Menu::clickInventory},
        {"clickCollect", &Menu::clickCollect},               {"clickOdds", &Menu::clickOdds},
        {"clickRank", &Menu::clickRank},                     {"mainClickLeader", &Menu::mainClickLeader},
        {"leaderSubMenuCCoin", &Menu::leaderSubMenuCCoin},   {"leaderSubMenuGCoin", &Menu::leaderSubMenuGCoin},
        {"closeLeaderSubMenu", &Menu::closeLeaderSubMenu},
        {"mainClickMission", &Menu::mainClickMission},       {"mainDailySpinEvent", &Menu::mainDailySpinEvent},
        {"mainDailyEvent", &Menu::mainDailyEvent},           {"clikGiftToCreate", &Menu::clikGiftToCreate},
        {"clickGiveway", &Menu::clickGiveway},               {"clickEmoticon", &Menu::clickEmoticon},
        {"mainClickGameStart100", &Menu::mainClickGameStart100},
        {"mainClickGameStart500", &Menu::mainClickGameStart500},
        {"mainClickGameStart1000", &Menu::mainClickGameStart1000},
        {"mainClickGameStart10000", &Menu::mainClickGameStart10000},
        {"clickQuitGame", &Menu::clickQuitGame},
    };
    // The init-capture `fn = fn` stores a copy of the member pointer in the handler; the loop's
    // own binding is gone once the loop ends.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void Menu::start() {
    engine::setLabelText(userNickLabel, UserMenuData::nickName);
    refreshBalances();
    if (leaderboardSubMenuObj) leaderboardSubMenuObj->setActive(false);
    setLocalaze();
    showCount(smsCntLabel, UserMenuData::smsCount);
    showCount(giftCntLabel, UserMenuData::giftSmsCount);

    // These loads run side by side and start does not wait for them. Until the reel and hit
    // templates have arrived, roomEntry ignores room presses.
    loadPlayTemplates();
    startRoutine("setCollection", setCollection());
    loadUserPicture();
    loadBadge();
    playDailyAnimations();

    // The handler goes through the static instance and captures no pointer, so it does nothing if
    // the key arrives after this menu has gone.
    if (auto* input = engine::Input::current()) input->setBackHandler([] {
            if (instance) instance->onBackKey();
        });
}

void Menu::onDestroy() {
    // Replaces the menu's back handler with one that only closes popups, so the key keeps working
    // in scenes without a menu.
    if (auto* input = engine::Input::current()) input->setBackHandler([] {
            if (auto* pm = PopupManager::instance()) pm->escClosePopup();
        });
    // If a newer menu has already put itself into `instance` in its awake, the old one must not
    // clear that.
    if (instance == this) instance = nullptr;
}

void Menu::update() {
    // Counts down by frame time. The first request comes after the initial value of
    // getMailCountTime, later ones after kCounterPeriod each.
    getMailCountTime -= engine().time().smoothDeltaTime();
    if (getMailCountTime <= 0) {
        getMailCountTime = kCounterPeriod;
        getcountSMSnGift();
    }
    // Checked every frame, so the button reacts to a changed advert count or charge time without
    // being told. Both conditions must hold: the count is at most kAdLimit and no charge time
    // remains.
    if (canFreeChargeObj)
        canFreeChargeObj->setActive(UserMenuData::adsCount <= kAdLimit && UserMenuData::chargeTime == 0);
}

void Menu::onBackKey() {
    // The back key undoes one layer per press: first an open popup, then the leaderboard sub-menu,
    // and only when neither is open does it ask about quitting.
    PopupManager* pm = popups();
    if (pm && pm->escClosePopup()) return;
    if (leaderboardSubMenuObj && leaderboardSubMenuObj->activeSelf()) {
        closeLeaderSubMenu();
        return;
    }
    clickQuitGame();
}

void Menu::remap(const engine::CloneMap& map) {
    map.fix(userImg);
    map.fix(badgeImg);
    map.fix(backgroundImg);
    for (engine::Label** l : {&userCreditLabel, &userGiftLabel, &userNickLabel, &smsCntLabel, &giftCntLabel,
                              &picBtnLabel, &giftBtnLabel, &freeBtnLabel, &invenBtnLabel, &rankBtnLabel,
                              &oddsBtnLabel, &collectBtnLabel, &chatBtnLabel, &exitBtnLabel})
        map.fix(*l);
    // For objects, map returns the counterpart, which has to be assigned back; fix changes the
    // component pointers in place.
    menuObj = map.map(menuObj);
    leaderboardSubMenuObj = map.map(leaderboardSubMenuObj);
    canFreeChargeObj = map.map(canFreeChargeObj);
    map.fix(dailyAni);
    map.fix(dailySpinAni);
}

// ---------------------------------------------------------------- start-up loads

void Menu::loadPlayTemplates() {
    // The callbacks keep a pointer to the holder and not to this menu, because the templates are
    // stored for the play scene. Passing the object's lifetime ties the loads themselves to the
    // menu.
    PlayTemplates& keep = PlayTemplates::of(engine());
    PlayTemplates* holder = &keep;
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        "Reel", [holder](AssetLoad<engine::TemplateBuild>& l) { holder->setReel(std::move(l.result->root)); },
        gameObject().lifetime());
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        "HitAction",
        [holder](AssetLoad<engine::TemplateBuild>& l) { holder->setHitAction(std::move(l.result->root)); },
        gameObject().lifetime());
    // Has to come before loadCreatures. The holder belongs to the engine and not to the menu, so
    // on a second visit to the lobby the creatures would otherwise be added behind those of the
    // first visit and the positions would no longer match.
    keep.clearCreatures();
    startRoutine("loadCreatures", loadCreatures());
}

engine::Routine Menu::loadCreatures() {
    // Looked up once before the first suspension. The names looped over live in a function-local
    // static, so the loop's reference stays valid across each wait.
    PlayTemplates* holder = &PlayTemplates::of(engine());
    // Each is awaited before the next: the play scene picks creatures by position. A load
    // that fails ends the sequence rather than shifting the later creatures down.
    for (const std::string& name : creatureTemplates())
        co_await WebManager::loadAdressFile<engine::TemplateBuild>(
            name, [holder](AssetLoad<engine::TemplateBuild>& l) { holder->addCreature(std::move(l.result->root)); });
}

engine::Routine Menu::setCollection() {
    co_await engine::WaitSeconds(0.5);
    // The answer handled after this wait looks up its background in gBGData, so asking before the
    // tables are filled would find no record. All three tables must hold data before the routine
    // goes on.
    co_await engine::WaitUntil(
        [] { return !Global::gBGData.empty() && !Global::gItemFishData.empty() && !Global::gPropData.empty(); });
    if (auto* platform = engine::Platform::of(engine())) platform->keepScreenAwake(false);
    co_await WebManager::call(
        WebManager::WEB_API_GET_ITEM_USE_INFO, signedInKeys(),
        [this](const std::string& code, const json& answer) { onItemUseAnswer(code, answer); },
        WebManager::TREAT_SAME_USER);
}

void Menu::onItemUseAnswer(const std::string& code, const json& answer) {
    if (code != "S0") return;
    auto bg = AnswerValues::int32Of(answer, "bgix");
    // A missing or negative "bgix" leaves the present background alone and carries on with the
    // fish and props.
    if (bg && *bg >= 0) {
        const ItemBGData* rec = Global::gBGData.find(*bg);
        if (!rec) {
            Log::warn("aquarium: background ", *bg, " is not in the table");
            return;
        }
        // The day or night setting takes effect at once, while the picture follows when its load
        // finishes.
        UserMenuData::useBGDaynNight = rec->dayNnight;
        engine::UITexture* target = backgroundImg;
        if (target)
            WebManager::loadAdressAsyncFile<std::string>(
                rec->fileName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
                gameObject().lifetime());
    }
    // The answer replaces the earlier list. Entries that are not objects or lack a readable
    // "fishix" are left out, while repeated indices are kept, so two fish of one kind stay two.
    aquariumFish.clear();
    if (auto it = answer.find("fish"); it != answer.end() && it->is_array())
        for (const json& f : *it)
            if (auto ix = f.is_object() ? AnswerValues::int32Of(f, "fishix") : std::nullopt) aquariumFish.push_back(*ix);
    aquariumProps.clear();
    if (auto it = answer.find("prop"); it != answer.end() && it->is_array())
        for (const json& p : *it) {
            if (!p.is_object()) continue;
            PropPlacement pp;
            // Unlike a fish, a prop with missing fields is still added: key, idx and layer fall
            // back to 0.
            pp.key = AnswerValues::int64Of(p, "key").value_or(0);
            pp.idx = AnswerValues::int32Of(p, "idx").value_or(0);
            pp.layer = static_cast<std::uint8_t>(AnswerValues::int32Of(p, "layer").value_or(0));
            pp.posx = AnswerValues::realOf(p, "posx");
            pp.posy = AnswerValues::realOf(p, "posy");
            aquariumProps.push_back(pp);
        }
    // The managers are optional. Without them the contents are still kept in aquariumFish and
    // aquariumProps.
    if (LobbyFishManager* fish = LobbyFishManager::instance)
        for (int ix : aquariumFish) fish->addFish(ix);
    if (PropManager* props = PropManager::instance)
        for (const PropPlacement& pp : aquariumProps)
            props->addProp(pp.key, pp.idx, static_cast<std::uint8_t>(pp.layer), pp.posx, pp.posy, 0.f);
}

void Menu::loadUserPicture() {
    if (!userImg) return;
    engine::UITexture* target = userImg;
    // Only the target texture is captured, since the callback needs nothing else from the menu.
    // The received bytes are copied into a string because setImageBytes is given one.
    startRoutine("userPicture",
                 WebManager::GetUserPicture(WebManager::IMGURL + std::to_string(UserMenuData::uniqId) + ".jpg",
                                            [target](const std::vector<std::uint8_t>& bytes) {
                                                target->setImageBytes(std::string(bytes.begin(), bytes.end()));
                                            }));
}

void Menu::loadBadge() {
    // An index of 0 or below means that no badge is worn. An index without a record in the badge
    // table also leaves the image as it is.
    if (UserMenuData::equipBadgeIndex <= 0 || !badgeImg) return;
    const BadgeData* rec = Global::gBadgeData.find(UserMenuData::equipBadgeIndex);
    if (!rec) return;
    engine::UITexture* target = badgeImg;
    WebManager::loadAdressAsyncFile<std::string>(
        rec->fileName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
        gameObject().lifetime());
}

// Each button is rebound before its state is played from time 0, so the animation starts from the
// beginning. The daily button shakes only while today's reward is still open.
void Menu::playDailyAnimations() {
    if (dailyAni) {
        dailyAni->rebind();
        dailyAni->play(UserMenuData::dailyReward ? "Default" : "DailyBtnShake", 0.f);
    }
    if (dailySpinAni) {
        dailySpinAni->rebind();
        // A spin is left if the basic one is unused or the number of advert spins has not passed
        // kAdLimit; either is enough to keep the button moving.
        bool spinLeft = UserMenuData::baseSpin || UserMenuData::adsSpinCount <= kAdLimit;
        dailySpinAni->play(spinLeft ? "DailySpinBtn" : "Default", 0.f);
    }
}

// ---------------------------------------------------------------- labels and counters

void Menu::setLocalaze() {
    static const std::pair<engine::Label* Menu::*, const char*> captions[] = {
        {&Menu::picBtnLabel, "IMAGE_BTN"}, {&Menu::giftBtnLabel, "GIFT_CHANGE"},  {&Menu::freeBtnLabel, "FREE_CREDIT"},
        {&Menu::invenBtnLabel, "ITEM_COLLECT"}, {&Menu::rankBtnLabel, "RANK"},    {&Menu::oddsBtnLabel, "ODDS"},
        {&Menu::collectBtnLabel, "COLLECT"}, {&Menu::exitBtnLabel, "QUIT"},       {&Menu::chatBtnLabel, "SEND_CHAT"},
    };
    for (const auto& [field, key] : captions) engine::setLabelText(this->*field, Global::localize(key));
    // The other feature tiles and the leaderboard sub-menu's buttons carry a caption of their
    // own in the lobby template (a child "Caption" or "label").
    struct TileCaption {
        // Name of the tile object, searched for at any depth below the menu.
        const char* tile;
        // Name of the child that carries the label; it must match the template.
        const char* child;
        const char* key;
    };
    static const TileCaption tileCaptions[] = {
        {"MailBtn", "Caption", "SMS_LIST_TITLE"},  {"GiftBtn", "Caption", "GIFT_POP_TITLE"},
        {"FriendBtn", "Caption", "FRIEND_TITLE"},  {"ShopBtn", "Caption", "SHOP_TITLE"},
        {"MissionBtn", "Caption", "TITLE_ACHIVE"}, {"DailyBtn", "Caption", "LOBBY_DAILY"},
        {"DailySpinBtn", "Caption", "LOBBY_DAILY_SPIN"}, {"GivewayBtn", "Caption", "LOBBY_GIVEWAY"},
        {"Room100", "Caption", "LOBBY_ROOM"},      {"Room500", "Caption", "LOBBY_ROOM"},
        {"Room1000", "Caption", "LOBBY_ROOM"},     {"Room10000", "Caption", "LOBBY_ROOM"},
        {"CCoinBoard", "label", "LEADER_CCOIN_TOP"}, {"GCoinBoard", "label", "LEADER_GCOIN_TOP"},
        {"RankList", "label", "RANK"},
    };
    for (const auto& [tile, child, key] : tileCaptions) {
        // Found in two steps because many tiles use the same child name "Caption", so a search for
        // that name alone could not tell them apart. If either object is missing, a null label is
        // passed on.
        engine::GameObject* caption = gameObject().findDeep(tile);
        if (caption) caption = caption->findChild(child);
        engine::setLabelText(caption ? caption->getComponent<engine::Label>() : nullptr, Global::localize(key));
    }
}

// Reads both balances from UserMenuData, so callers must store new values there first. Also used
// from outside, after a G-Coin conversion.
void Menu::refreshBalances() {
    engine::setLabelText(userCreditLabel, Global::ConvertDisplayNumber(UserMenuData::CCoin));
    engine::setLabelText(userGiftLabel, Global::ConvertDisplayNumber(UserMenuData::GCoin));
}

void Menu::showCount(engine::Label* label, int count) {
    if (!label) return;
    // At 0 the old text stays, which is not seen because the badge around it is hidden below.
    // Going from 3 to 0 leaves "3" in a hidden label, and the next positive count overwrites it.
    if (count > 0) label->text = std::to_string(count);
    // The label's direct parent is switched as the badge, so the label has to sit immediately
    // inside the object that should disappear.
    if (engine::GameObject* badge = label->gameObject().parent()) badge->setActive(count > 0);
}

void Menu::getcountSMSnGift() {
    startRoutine(WebManager::call(
        WebManager::WEB_API_GET_SMS_GIFT_CNT, signedInKeys(),
        [this](const std::string& code, const json& answer) { onCountAnswer(code, answer); },
        WebManager::TREAT_SAME_USER));
}

void Menu::onCountAnswer(const std::string& code, const json& answer) {
    if (code != "S0") return;
    // Clamped as a 64-bit number before it is narrowed, so an answer of 5000000000 gives kCountCap
    // and not a wrapped int. Missing and negative counts become 0.
    auto capped = [](std::optional<std::int64_t> v) {
        return static_cast<int>(std::clamp<std::int64_t>(v.value_or(0), 0, kCountCap));
    };
    UserMenuData::smsCount = capped(AnswerValues::int64Of(answer, "smscnt"));
    UserMenuData::giftSmsCount = capped(AnswerValues::int64Of(answer, "giftcnt"));
    Global::giveway_wait = AnswerValues::int64Of(answer, "givewaywait").value_or(0) != 0;
    showCount(smsCntLabel, UserMenuData::smsCount);
    showCount(giftCntLabel, UserMenuData::giftSmsCount);
}

void Menu::dailySpinFinish(bool next) {
    // With neither a basic nor an advert spin left there is nothing to finish, so the counters
    // stay untouched.
    if (!UserMenuData::baseSpin && UserMenuData::adsSpinCount > kAdLimit) return;
    UserMenuData::baseSpin = false;
    if (dailySpinAni) dailySpinAni->play("Default", 0.f);
    // When `next` is true the gift counter is not raised. Otherwise one gift is added locally, up
    // to kCountCap, and the next counter answer replaces the estimate.
    if (next) return;
    UserMenuData::giftSmsCount = std::min(UserMenuData::giftSmsCount + 1, kCountCap);
    showCount(giftCntLabel, UserMenuData::giftSmsCount);
}

// ---------------------------------------------------------------- buttons

void Menu::open(const std::string& popup) {
    PopupManager::playButtonSound();
    if (PopupManager* pm = popups()) pm->showPopup(popup);
}

// Feature popups that have no template in this build yet give a short notice instead.
void Menu::openOrSoon(const std::string& popup) {
    // The sound is played here and not in showOrSoon, so handlers that have already played it can
    // call showOrSoon without a second click sound.
    PopupManager::playButtonSound();
    showOrSoon(popup);
}

void Menu::showOrSoon(const std::string& popup) {
    PopupManager* pm = popups();
    // The notice also appears when there is no registry at all, since the first test then skips
    // showPopup; in that case the notice itself does nothing.
    if (!pm || !pm->showPopup(popup)) LobbyDialogs::notice("COMING_SOON");
}

void Menu::mainClickUserImage() { open("UploadPicPopup"); }
void Menu::mainClickSMSOpen() { openOrSoon("SMSPopup"); }
void Menu::mainClickGiftOpen() { openOrSoon("GiftPopup"); }
void Menu::mainClickFriendOpen() { openOrSoon("FriendPopup"); }
void Menu::mainClickSetting() { open("SettingPopup"); }
void Menu::mainClickShop() {
    // The shop button always shows the whole shop, whatever a charge question set before.
    if (Global::hooks.setShopType) Global::hooks.setShopType(Global::SHOP_OPEN_TYPE::NORMAL);
    openOrSoon("ShopPopup");
}
void Menu::clickInventory() { openOrSoon("InvenPopup"); }
void Menu::clickCollect() { openOrSoon("CollectPopUp"); }
void Menu::clickOdds() { open("OddsPopup"); }

void Menu::clickFreeCharge() { openOrSoon("FreeChargePopup"); }

void Menu::clickRank() {
    openOrSoon("RankPopup");
    // Rank can be reached from the sub-menu, so that is closed whether the popup opened or the
    // notice was shown.
    if (leaderboardSubMenuObj) leaderboardSubMenuObj->setActive(false);
}

void Menu::mainClickLeader() {
    PopupManager::playButtonSound();
    if (leaderboardSubMenuObj) leaderboardSubMenuObj->setActive(true);
}

void Menu::closeLeaderSubMenu() {
    if (leaderboardSubMenuObj) leaderboardSubMenuObj->setActive(false);
}

void Menu::leaderSubMenuCCoin() { showLeaderBoard(true); }
void Menu::leaderSubMenuGCoin() { showLeaderBoard(false); }

void Menu::showLeaderBoard(bool ccoin) {
    PopupManager::playButtonSound();
    if (leaderboardSubMenuObj) leaderboardSubMenuObj->setActive(false);
    GooglePlayManager* gp = GooglePlayManager::instance();
    // The board can only be shown to a signed-in player; others are asked to sign in. After
    // signing in they have to press the button again, as the request is not remembered.
    if (gp && gp->isSignedIn())
        gp->OnShowLeaderBoard(ccoin ? 1 : 0, 0);
    else
        askGamesSignIn();
}

void Menu::askGamesSignIn() {
    LobbyDialogs::box("NEED_GOOGLE_LOGIN", "LOGIN_TITLE", "CANCEL", [] {
        // The manager is fetched again when OK is pressed, because the box may stay open for a
        // long time and a pointer taken earlier could be out of date.
        if (GooglePlayManager* gp = GooglePlayManager::instance()) gp->OnLogin();
    });
}

void Menu::mainClickMission() {
    PopupManager::playButtonSound();
    GooglePlayManager* gp = GooglePlayManager::instance();
    if (gp && gp->isSignedIn())
        showOrSoon("MissionPopup");
    else
        askGamesSignIn();
}

void Menu::mainDailySpinEvent() {
    PopupManager::playButtonSound();
    if (UserMenuData::baseSpin || UserMenuData::adsSpinCount < 5)
        showOrSoon("SpinPopup");
    else
        LobbyDialogs::box("ALREADY_REWARD", "OK");
}

void Menu::mainDailyEvent() {
    PopupManager::playButtonSound();
    // A reward already taken is answered locally without a request. Otherwise GoDaily runs only
    // after the player confirms.
    if (UserMenuData::dailyReward) {
        LobbyDialogs::box("ALREADY_DAILY_REWARD", "OK");
        return;
    }
    LobbyDialogs::box("DAILY_CHECKED", "OK", "CANCEL", [this] { GoDaily(); });
}

void Menu::GoDaily() {
    startRoutine(WebManager::call(
        WebManager::WEB_API_DAILY_EVENT, signedInKeys(),
        [this](const std::string& code, const json&) {
            // "S1" means the server has already given today's reward, even if the local flag did
            // not say so. Codes other than "S1" and "S0" change nothing here.
            if (code == "S1") {
                LobbyDialogs::box("ALREADY_DAILY_REWARD", "OK");
                return;
            }
            if (code != "S0") return;
            LobbyDialogs::notice("DAILY_REWARD");
            GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_DAILY_CHECK), 100);
            // Set only after the server's success, so a failed request leaves the player free to
            // try again.
            UserMenuData::dailyReward = true;
            // The reward arrives as a gift.
            UserMenuData::giftSmsCount = std::min(UserMenuData::giftSmsCount + 1, kCountCap);
            showCount(giftCntLabel, UserMenuData::giftSmsCount);
            if (dailyAni) dailyAni->play("Default", 0.f);
        },
        WebManager::TREAT_SAME_USER));
}

void Menu::clikGiftToCreate() {
    // The conversion popup is opened only with a positive G-Coin balance, as there would be no
    // amount to choose otherwise.
    if (UserMenuData::GCoin > 0) {
        if (PopupManager* pm = popups()) pm->showPopup("ChangeSelectPopup");
    } else {
        LobbyDialogs::box("EMPTY_GIFT", "OK");
    }
}

void Menu::clickGiveway() {
    PopupManager::playButtonSound();
    if (Global::openGiveway && Global::giveway_wait && UserMenuData::uniqId >= 4)
        LobbyDialogs::notice("GIVEWAY_WINING_WAIT");
    else
        showOrSoon("GivewayPopUp");
}

void Menu::clickEmoticon() {
    PopupManager::playButtonSound();
    PopupManager* pm = popups();
    // An existing popup is switched between shown and hidden, so the same button opens and closes
    // it. Only when none exists yet is it requested through the registry.
    if (engine::GameObject* emo = pm ? pm->getPopup("EmoticonPopup") : nullptr)
        emo->setActive(!emo->activeSelf());
    else
        showOrSoon("EmoticonPopup");
}

void Menu::clickQuitGame() {
    PopupManager::playButtonSound();
    LobbyDialogs::box("APP_QUITMSS", "QUIT_GAME", "CANCEL", [] { Global::quitApplication(); });
}

// ---------------------------------------------------------------- rooms

void Menu::roomEntry(COIN_DROP_TYPE type) {
    if (!Global::reelObjFaps || !Global::hitAction) return;  // templates still on their way
    // Stored before the low-balance question, so the chosen room is known whichever way the player
    // reaches gotoGame.
    UserMenuData::coinDropType = type;
    if (type == COIN_DROP_TYPE::DROP_100 && UserMenuData::CCoin < kLowBalance) {
        // The low-balance question applies to the 100 room only. OK leads to the shop, while
        // cancelling means playing on with the present balance and therefore starts the game.
        MessageBox* b = LobbyDialogs::box("INGAME_CHARGE_OPEN", "OK", "CANCEL", [] { Global::shopOpen(); });
        // Without a popup registry box returns null, so the handler is added only when there is a
        // box.
        if (b) b->onCancel += [this] { startRoutine("gotoGame", gotoGame()); };
        return;
    }
    startRoutine("gotoGame", gotoGame());
}

engine::Routine Menu::gotoGame() {
    // Room presses can arrive while an earlier entry is still waiting. The flag is set before the
    // first co_await, so a second routine ends here and does not open another connection.
    if (entering_) co_return;
    entering_ = true;
    PopupManager::playButtonSound();
    LobbyDialogs::showLoading();
    co_await engine::WaitSeconds(1.0);
    // The pictures of the reel are awaited while the loading display is up, before the connection
    // is opened.
    co_await PlayTemplates::awaitReelPictures(engine());
    // Connecting comes before the scene load, so a failure leaves the player in the lobby. The
    // flag is cleared to allow another try, and the loading display is taken away before the box
    // appears.
    if (!Global::g_gameScoketManager.connectServer()) {
        entering_ = false;
        LobbyDialogs::hideLoading();
        LobbyDialogs::box("SERVER_DISCONNECT", "OK");  // only closes: the player stays here
        co_return;
    }
    // Stopped only after the connection succeeded, so the lobby music plays on if the server
    // cannot be reached.
    if (SoundManager* sm = SoundManager::existing()) sm->Stop(kMusicChannel);
    auto op = engine().scenes().loadSceneAsync("Game");
    while (!op->isDone()) co_await engine::NextFrame();  // no owning capture in a co_await (see Routine.h)
    // The connection was opened above, so a failed scene load has to close it again. On success
    // entering_ stays set, which blocks further presses during the change of scene.
    if (op->failed()) {
        entering_ = false;
        Global::g_gameScoketManager.disConnect();
        LobbyDialogs::hideLoading();
    }
}

// ---------------------------------------------------------------- adverts

void Menu::onApplicationFocus(bool focused) {
    // Only the return to the application counts, because that is when an advert shown over it has
    // ended. Losing focus does nothing.
    if (!focused) return;
    postAdReward();
}

void Menu::postAdReward() {
    // adType records which kind of advert was being shown and so decides who receives the reward.
    // With AD_NORMAL, an ordinary return to the application claims nothing.
    switch (Global::adType) {
    case Global::AD_VIEW_TYPE::AD_FREE_CHARGE: {
        json keys = signedInKeys();
        // Sends the local advert count along with the usual keys; the count in the answer then
        // replaces it.
        keys["checkcnt"] = std::to_string(UserMenuData::adsCount);
        startRoutine(WebManager::call(
            WebManager::WEB_API_FREEADSCHARGE, keys,
            [this](const std::string& code, const json& answer) {
                // This request passes IGNORE_SAME_USER and deals with "ES" in its own callback, so
                // that the popup below is closed in that case too.
                if (code == "ES") LobbyDialogs::sameUser();
                if (code == "S0") {
                    if (auto n = AnswerValues::int32Of(answer, "adscnt")) UserMenuData::adsCount = *n;
                    if (auto m = AnswerValues::int64Of(answer, "medal")) UserMenuData::CCoin = *m;
                    refreshBalances();
                    GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
                    LobbyDialogs::notice("FREECREDIT");
                }
                // Runs for every code, so the popup closes after a refused charge as well as a
                // successful one.
                if (PopupManager* pm = popups()) pm->hidePopup("FreeChargePopup");
            },
            WebManager::IGNORE_SAME_USER));
        break;
    }
    case Global::AD_VIEW_TYPE::AD_SEND_COIN:
        // No request is made here: the popup is told by message and carries on by itself. If it
        // does not exist, nothing happens.
        if (PopupManager* pm = popups())
            if (engine::GameObject* send = pm->getPopup("SendPopup")) send->sendMessage("callbackReward");
        break;
    case Global::AD_VIEW_TYPE::AD_FREE_SPIN:
        startRoutine(WebManager::call(
            WebManager::WEB_API_AD_FREE_DAILYSPIN, signedInKeys(),
            [](const std::string& code, const json& answer) {
                if (code != "S0") return;
                // Stored before the message is sent, so the spin popup finds the new count when it
                // updates itself.
                if (auto n = AnswerValues::int32Of(answer, "freeCount")) UserMenuData::adsSpinCount = *n;
                if (PopupManager* pm = popups())
                    if (engine::GameObject* spin = pm->getPopup("SpinPopup")) spin->sendMessage("updateSpinPopup");
            },
            WebManager::TREAT_SAME_USER));
        break;
    case Global::AD_VIEW_TYPE::AD_NORMAL:
        break;
    }
    // Reset as soon as the request has been started, without waiting for the answer. Otherwise the
    // next return to the application would claim the same reward again.
    Global::adType = Global::AD_VIEW_TYPE::AD_NORMAL;
}
