/*
 * Sends coins to one friend, from the choice of coin to the server's answer. openTo shows the
 * popup, stores the receiver and asks for the friend's balances. Credit leads straight to
 * showAmountForm, while gift coins first pass a confirm box and the advert in showAd, and their
 * form opens when callbackReward fires. showAmountForm sets sendType, which clickSendServer later
 * uses both to pick the balance it checks and to tell the server the coin. The player's own
 * balances live in UserMenuData and change here just from the values in a successful answer.
 */
#include "social/gifts/SendPopup.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "rewards/ads/AdWait.h"
#include "social/SocialView.h"
#include "web/WebManager.h"

using nlohmann::json;

// Returns nullptr when there is no popup manager, popup or component. The receiver is stored after
// showPopup, which works because onEnable reads neither uniqid nor nickname. getUserCoin must come
// after uniqid is set, since it puts that id in the request.
SendPopup* SendPopup::openTo(std::int64_t uid, const std::string& nick) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("SendPopup") : nullptr;
    auto* form = go ? go->getComponent<SendPopup>() : nullptr;
    if (!form) return nullptr;
    form->uniqid = uid;
    form->nickname = nick;
    form->getUserCoin();
    return form;
}

// from_chars skips no blanks and takes no plus sign, and the ptr check refuses leftovers: "250"
// gives 250, while "12a", "1,000" and " 5" give nullopt. A number too big for 64 bits comes back
// as an error, so it is refused rather than wrapped. "-5" does parse, so the caller has to check
// the range.
std::optional<std::int64_t> SendPopup::parseAmount(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// The table is static and holds member pointers without an object, so all instances share it. Each
// lambda adds its own this and copies fn, as the loop variable is gone by the time a button is
// pressed.
void SendPopup::awake() {
    static const std::pair<const char*, void (SendPopup::*)()> buttons[] = {
        {"clickSendCredit", &SendPopup::clickSendCredit}, {"clickSendGift", &SendPopup::clickSendGift},
        {"clickSendServer", &SendPopup::clickSendServer}, {"clickClose", &SendPopup::clickClose},
        {"callbackReward", &SendPopup::callbackReward},
    };
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

// Puts the form back to its first step, with the choice buttons shown and the amount part hidden.
// sendType 0 goes with the CCoin value put in the input, so the two must change together. Clearing
// adShow lets a new showing start an advert again.
void SendPopup::onEnable() {
    SocialView::setText(titleLabel, Global::localize("SEND_CHAT"));
    SocialView::setText(sendBtnLabel, Global::localize("SEND_CHAT"));
    SocialView::setText(creditBtnLabel, Global::localize("GIFT_TYPE_CREDIT"));
    SocialView::setText(giftBtnLabel, Global::localize("GIFT_TYPE_GIFT"));
    if (coinInput) coinInput->setText(std::to_string(UserMenuData::CCoin));
    if (choiceBtnObj) choiceBtnObj->setActive(true);
    if (sendFormObj) sendFormObj->setActive(false);
    sendType = 0;
    adShow = 0;
}

void SendPopup::getUserCoin() {
    // Asked as the signed-in player: the server tells only a friend's balances.
    json keys{{"uniqid", std::to_string(uniqid)},
              {"myuniqid", std::to_string(UserMenuData::uniqId)},
              {"loginkey", Global::gLoginKey}};
    startRoutine(SocialView::request(WebManager::WEB_API_GET_OTHERUSER_COIN, std::move(keys),
                                     [this](const std::string& code, const json& answer) {
                                         if (code != "S0") return;
                                         // A value the answer lacks leaves its field as it was.
                                         // The answer comes in later than the call, and
                                         // showAmountForm reads these fields at the moment it
                                         // runs.
                                         if (auto v = AnswerValues::int64Of(answer, "usecredit")) creditCoin = *v;
                                         if (auto v = AnswerValues::int64Of(answer, "usergift")) giftCoin = *v;
                                     }));
}

// Switches from the choice to the amount step: true means GCoin and sendType 1, false means CCoin
// and sendType 0. The input starts with the player's whole balance, which is also the largest
// amount clickSendServer accepts.
void SendPopup::showAmountForm(bool gcoin) {
    if (choiceBtnObj) choiceBtnObj->setActive(false);
    if (sendFormObj) sendFormObj->setActive(true);
    const std::string kind = Global::localize(gcoin ? "GIFT_TYPE_GIFT" : "GIFT_TYPE_CREDIT");
    const std::int64_t mine = gcoin ? UserMenuData::GCoin : UserMenuData::CCoin;
    // Nicknames are escaped because the label reads markup, so a name holding tag characters would
    // otherwise change how the line is drawn.
    SocialView::setText(otherUserCoinInfoLabel,
                        Global::formatText("{0} : {1} {2:N0}", {engine::TextRenderer::escapeMarkup(nickname), kind,
                                                                gcoin ? giftCoin : creditCoin}));
    SocialView::setText(myCoinInfoLabel,
                        Global::formatText("{0} : {1} {2:N0}", {engine::TextRenderer::escapeMarkup(UserMenuData::nickName), kind, mine}));
    SocialView::setText(conInfoLabel, Global::localize(gcoin ? "SEND_GCOIN_INFO" : "SEND_CCOIN_INFO"));
    if (coinInput) coinInput->setText(std::to_string(mine));
    sendType = gcoin ? 1 : 0;
}

// An empty balance stops here, since no amount of at least 1 could pass the check in
// clickSendServer.
void SendPopup::clickSendCredit() {
    PopupManager::playButtonSound();
    if (UserMenuData::CCoin == 0) {
        LobbyDialogs::box("EMPTY_CREDIT", "OK");
        return;
    }
    showAmountForm(false);
}

void SendPopup::clickSendGift() {
    PopupManager::playButtonSound();
    if (UserMenuData::GCoin == 0) {
        LobbyDialogs::box("EMPTY_GIFT", "OK");
        return;
    }
    // The box can still be open when this popup is gone. The lifetime token is tested before this
    // is used, so a late OK does nothing instead of touching a destroyed object.
    LobbyDialogs::box("SEND_ADS_G_COIN", "OK", "CANCEL", [this, life = gameObject().lifetime()] {
        if (!life.expired()) showAds();
    });
}

void SendPopup::showAds() {
    PopupManager::playButtonSound();
    // adShow stays 1 while showAd runs, so a second confirmation cannot start a second wait.
    if (adShow) return;
    adShow = 1;
    startRoutine("showAd", showAd());
}

// Looks at the wait once per frame, feeding it the frame time. Every way out sets adShow back to
// 0, or showAds would ignore the player until the next onEnable. When start() refuses, the loop is
// skipped and the player gets the same box as after a failed load.
engine::Routine SendPopup::showAd() {
    // Shows the coin-sending advert once it has loaded; a load that fails or takes too long
    // gives up (the wait never lasts for ever).
    AdWait wait(GoogleAds::Slot::SEND_COIN);
    if (wait.start()) {
        for (;;) {
            co_await engine::NextFrame();
            const AdWait::Step step = wait.step(engine().time().deltaTime());
            if (step == AdWait::Step::SHOWN) {
                // The advert being shown earns nothing by itself: this leaves without opening the
                // amount form, which is the job of callbackReward.
                adShow = 0;
                co_return;
            }
            if (step == AdWait::Step::FAILED) break;
        }
    }
    adShow = 0;
    LobbyDialogs::box("AD_NOT_READY", "OK");
}

void SendPopup::callbackReward() { showAmountForm(true); }

void SendPopup::clickSendServer() {
    PopupManager::playButtonSound();
    // A missing input field counts as empty text, which parseAmount refuses.
    auto amount = parseAmount(coinInput ? coinInput->text() : std::string());
    const std::int64_t balance = sendType == 1 ? UserMenuData::GCoin : UserMenuData::CCoin;
    // The null test stands first because the other two read the value. With a balance of 500,
    // "500" passes while "0", "-5" and "501" get the box. The balance is read again at this press,
    // so a change since the form opened is respected.
    if (!amount || *amount < 1 || *amount > balance) {
        LobbyDialogs::box("BUY_SEND_USE_COINS", "OK");
        return;
    }
    LobbyDialogs::showLoading();
    json keys = SocialView::signedInKeys();
    keys["othuniqid"] = std::to_string(uniqid);
    keys["sendtype"] = std::to_string(sendType);
    // The amount travels under "ccoin" for both kinds of coin; "sendtype" is what tells them
    // apart.
    keys["ccoin"] = std::to_string(*amount);
    startRoutine(SocialView::request(WebManager::WEB_API_SEND_TO_COIN, std::move(keys),
                                     [this](const std::string& code, const json& answer) { onSendAnswer(code, answer); }));
}

void SendPopup::onSendAnswer(const std::string& code, const json& answer) {
    // Hidden whatever the answer: a refused send must not leave the game behind a busy box.
    LobbyDialogs::hideLoading();
    if (code == "S0") {
        // "medal" is the new CCoin and "gift" the new GCoin, and a missing one keeps the old
        // balance. Both are stored before the menu and the leaderboards below read them.
        if (auto v = AnswerValues::int64Of(answer, "medal")) UserMenuData::CCoin = *v;
        if (auto v = AnswerValues::int64Of(answer, "gift")) UserMenuData::GCoin = *v;
        if (Menu::instance) Menu::instance->refreshBalances();
        GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
        GooglePlayManager::addLeaderBoard(UserMenuData::GCoin, false);
        if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SendPopup");
        LobbyDialogs::box("SMS_SEND_OK", "OK");
    } else if (code == "E10") {
        LobbyDialogs::box("BUY_SEND_USE_COINS", "OK");
    } else if (!code.empty() && code != "ES") {
        LobbyDialogs::box("SEND_COIN_FAILED", "OK");
    }
}

void SendPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SendPopup");
}

// Points the copied fields at the clone's own children. A new pointer field needs its line here,
// or a clone would go on using the objects of its source.
void SendPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&titleLabel, &creditBtnLabel, &giftBtnLabel, &conInfoLabel, &otherUserCoinInfoLabel,
                              &myCoinInfoLabel, &sendBtnLabel})
        map.fix(*l);
    choiceBtnObj = map.map(choiceBtnObj);
    sendFormObj = map.map(sendFormObj);
    map.fix(coinInput);
}
