/*
 * Shows the giveaway's prizes and sends applications for them, paid in gift coins. Opening fills
 * the captions and picks the application or the waiting panel; the prize table is filled in once,
 * on the first opening that finds Global::giveways loaded. An apply button leads through
 * clickApply to sendApply, which checks the field and the balance, posts the request and takes the
 * new balance from the answer. The position in Global::giveways, the slot in the label arrays and
 * the index sent to the server are all the same number.
 */
#include "rewards/giveway/GivewayPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

namespace {

// Applied in sendApply; entryCount itself lets three digits through.
constexpr int kMaxEntries = 99;

// The entry count of a field: digits only (spaces around allowed), else nullopt.
std::optional<int> entryCount(const std::string& text) {
    // For " 12 " b is 1 and e is 2, so two digits are read. Blank text finds no start and gives
    // nullopt. The length limit also keeps the sum far from overflow: "100" is parsed and refused
    // later, "1000" is refused here.
    auto b = text.find_first_not_of(" \t");
    auto e = text.find_last_not_of(" \t");
    if (b == std::string::npos || e - b + 1 > 3) return std::nullopt;
    int n = 0;
    for (std::size_t i = b; i <= e; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

}  // namespace

void GivewayPopup::awake() {
    static const std::pair<const char*, void (GivewayPopup::*)()> buttons[] = {
        {"clickApply1", &GivewayPopup::clickApply1}, {"clickApply2", &GivewayPopup::clickApply2},
        {"clickApply3", &GivewayPopup::clickApply3}, {"clickApply4", &GivewayPopup::clickApply4},
        {"clcikClose", &GivewayPopup::clcikClose},
    };
    // fn = fn copies the method pointer into the handler, which outlives this loop.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void GivewayPopup::onEnable() {
    fillPrizes();
    if (titleLabel) titleLabel->text = Global::localize("GIVEWAY_TITLE");
    if (giveLabel) giveLabel->text = Global::localize("GIVEWAY_INFO");
    if (WaitLabel) WaitLabel->text = Global::localize("CHANGE_GIVEWAY");
    for (std::size_t i = 0; i < kPrizes; ++i) {
        if (apllyBtnLabel[i]) apllyBtnLabel[i]->text = Global::localize("GIVEWAY_BUTTON");
        if (gCoinNumIpt[i]) gCoinNumIpt[i]->setText("1");
    }
    // Staff (ids up to 3) always get the application panel, to try the giveaway while closed.
    const bool waiting = !Global::openGiveway && UserMenuData::uniqId > 3;
    // Both panels follow one flag with opposite values, so one is shown and the other hidden.
    if (Give) Give->setActive(!waiting);
    if (Wait) Wait->setActive(waiting);
}

void GivewayPopup::fillPrizes() {
    // The table loads in the background at boot: a popup opened before it arrives fills later.
    if (prizesFilled_ || Global::giveways.empty()) return;
    // Later openings return early, so the images are not requested again.
    prizesFilled_ = true;
    for (std::size_t i = 0; i < kPrizes && i < Global::giveways.size(); ++i) {
        const GiveWayList& prize = Global::giveways[i];
        if (gCoinPointLabel[i]) gCoinPointLabel[i]->text = Global::formatN0(prize.gCoin);
        // The callback holds a bare pointer to the image, so the load is given this object's
        // lifetime as well.
        if (engine::UITexture* target = giftImg[i])
            WebManager::loadAdressAsyncFile<std::string>(
                prize.imageName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
                gameObject().lifetime());
    }
}

void GivewayPopup::clickApply(std::size_t idx) {
    PopupManager::playButtonSound();
    sendApply(idx);
}

void GivewayPopup::sendApply(std::size_t idx) {
    // The table may still be empty or shorter than the slots, so the index is checked against both
    // before use.
    if (idx >= kPrizes || idx >= Global::giveways.size() || !gCoinNumIpt[idx]) return;
    auto n = entryCount(gCoinNumIpt[idx]->text());
    if (!n || *n < 1 || *n > kMaxEntries) return;
    // Three entries at 50 coins cost 150, and a balance of exactly 150 is enough.
    const std::int64_t total = *n * Global::giveways[idx].gCoin;
    if (UserMenuData::GCoin < total) {
        LobbyDialogs::box("EMPTY_GIFT", "OK");
        return;
    }
    // Shown after the last check that can return, because the answer's callback is what hides it.
    LobbyDialogs::showLoading();
    nlohmann::json table = {{"uniqid", std::to_string(UserMenuData::uniqId)},
                            {"gcoin", std::to_string(total)},
                            {"index", std::to_string(idx)},
                            {"nation", ""},
                            {"loginkey", Global::gLoginKey}};
    WebManager::CallbackPost onAnswer = [this, idx](const std::string& body) {
        LobbyDialogs::hideLoading();  // also for an answer without a code
        auto answer = WebManager::decodeAnswer(body);
        // An undecodable body gives an empty code and leaves at the S0 test without a log line, so
        // answer is known to hold a value below it.
        const std::string code = answer ? AnswerValues::textOf(*answer, "code") : std::string();
        if (code == "ES") return LobbyDialogs::sameUser();
        if (code != "S0") {
            if (!code.empty()) Log::info("giveaway: application refused (", code, ")");
            return;
        }
        // Replaces the balance with the server's figure instead of subtracting total; without the
        // field the old balance stays.
        if (auto gift = AnswerValues::int64Of(*answer, "gcoin")) UserMenuData::GCoin = *gift;
        if (Menu::instance && Menu::instance->userGiftLabel)
            Menu::instance->userGiftLabel->text = Global::ConvertDisplayNumber(UserMenuData::GCoin);
        Global::giveway_wait = true;  // the server holds this player's entries until the draw
        LobbyDialogs::notice("GIVEWAY_OK");
        if (gCoinNumIpt[idx]) gCoinNumIpt[idx]->setText("1");
    };
    startRoutine(WebManager::webEnumerator(WebManager::WEB_API_PRIZES_APPLY, WebManager::makeForm(table), std::move(onAnswer)));
}

void GivewayPopup::clcikClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("GivewayPopUp");
}

// Each pointer is replaced by its counterpart from the map, one by one, so a pointer field added
// to the class needs its own line here.
void GivewayPopup::remap(const engine::CloneMap& map) {
    titleLabel = map.map(titleLabel);
    giveLabel = map.map(giveLabel);
    WaitLabel = map.map(WaitLabel);
    for (auto& p : giftImg) p = map.map(p);
    for (auto& p : gCoinPointLabel) p = map.map(p);
    for (auto& p : gCoinNumIpt) p = map.map(p);
    for (auto& p : apllyBtnLabel) p = map.map(p);
    Give = map.map(Give);
    Wait = map.map(Wait);
}
