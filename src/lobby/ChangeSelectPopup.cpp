/*
 * Keeps one chosen amount, selectCGoinValue, in step between a slider and a text field, then sends
 * it to the server for conversion. Slider movement and accepted typed text both end in showAmount,
 * which rewrites the field from the stored number. The balances change only when the server's
 * answer brings new ones, after which the lobby labels and the leaderboards are updated from them.
 * awake wires the handlers, and onEnable puts the amount back to zero.
 */
#include "lobby/ChangeSelectPopup.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

using nlohmann::json;

std::int64_t ChangeSelectPopup::amountForShare(float share, std::int64_t gcoin) {
    // Written as !(share > 0) so that a NaN share also gives 0. Between the two limits the product
    // is cut, not rounded: half of 7 is 3.5 and gives 3.
    if (gcoin <= 0 || !(share > 0)) return 0;
    if (share >= 1) return gcoin;
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(share) * static_cast<double>(gcoin)));
}

std::optional<std::int64_t> ChangeSelectPopup::parseAmount(const std::string& text, std::int64_t gcoin) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // from_chars reports a number too large for 64 bits as an error, and a stop before `last`
    // means trailing text such as "12a"; both are refused, and so is "-5". With a balance of 100,
    // "250" passes this test and is held to 100 below.
    if (ec != std::errc() || ptr != last || v < 0) return std::nullopt;
    return std::min(v, std::max<std::int64_t>(gcoin, 0));
}

void ChangeSelectPopup::awake() {
    registerHandler("changeClick", [this] { changeClick(); });
    registerHandler("closeClick", [this] { closeClick(); });
    if (cCoinSlider) cCoinSlider->onValueChanged += [this](float) {
        if (!filling_) onSliderUpdate();
    };
    if (selectCCoinInput) selectCCoinInput->onSubmit += [this](const std::string&) { onInputSubmit(); };
}

void ChangeSelectPopup::onEnable() {
    engine::setLabelText(titleLabel, Global::localize("GIFT_CHANGE"));
    engine::setLabelText(changeBtnLabel, Global::localize("OK"));
    engine::setLabelText(myGCoinTitleLabel, Global::localize("GIFT_TYPE_GIFT"));
    engine::setLabelText(gCoinLabel, Global::ConvertDisplayNumber(UserMenuData::GCoin));
    selectCGoinValue = 0;
    filling_ = true;
    if (cCoinSlider) cCoinSlider->setValue(0, false);
    filling_ = false;
    showAmount();
}

void ChangeSelectPopup::showAmount() {
    if (selectCCoinInput) selectCCoinInput->setText(std::to_string(selectCGoinValue));
}

void ChangeSelectPopup::onSliderUpdate() {
    selectCGoinValue = amountForShare(cCoinSlider ? cCoinSlider->value() : 0.f, UserMenuData::GCoin);
    showAmount();
}

void ChangeSelectPopup::onInputSubmit() {
    if (!selectCCoinInput) return;
    auto v = parseAmount(selectCCoinInput->text(), UserMenuData::GCoin);
    if (!v) return;
    selectCGoinValue = *v;
    float share = UserMenuData::GCoin > 0
                      ? static_cast<float>(static_cast<double>(*v) / static_cast<double>(UserMenuData::GCoin))
                      : 0.f;
    // While filling_ is set the slider's handler does nothing. Otherwise it could recompute the
    // amount from the rounded share: 7 of 10 becomes a float just under 0.7, which amountForShare
    // would cut to 6.
    filling_ = true;
    if (cCoinSlider) cCoinSlider->setValue(share, false);
    filling_ = false;
    showAmount();
}

void ChangeSelectPopup::changeClick() {
    PopupManager::playButtonSound();
    if (selectCGoinValue <= 0) return;
    json keys{{"uniqid", std::to_string(UserMenuData::uniqId)},
              {"ccoin", std::to_string(selectCGoinValue)},
              {"loginkey", Global::gLoginKey}};
    startRoutine(WebManager::call(
        WebManager::WEB_API_GIFTTOCREDIT, keys,
        [this](const std::string& code, const json& answer) { onChangeAnswer(code, answer); },
        WebManager::TREAT_SAME_USER));
}

void ChangeSelectPopup::onChangeAnswer(const std::string& code, const json& answer) {
    if (code != "S0") return;
    auto medal = AnswerValues::int64Of(answer, "medal");
    auto gift = AnswerValues::int64Of(answer, "gift");
    // A balance that the answer leaves out keeps its present value. Both are stored before the
    // refresh and the leaderboard calls, which read them.
    if (medal) UserMenuData::CCoin = *medal;
    if (gift) UserMenuData::GCoin = *gift;
    if (Menu::instance) Menu::instance->refreshBalances();
    GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
    GooglePlayManager::addLeaderBoard(UserMenuData::GCoin, false);
    LobbyDialogs::box("GIFT_CONVERT", "OK");
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("ChangeSelectPopup");
}

void ChangeSelectPopup::closeClick() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("ChangeSelectPopup");
}

// A clone starts with copies of the source's pointers, so they have to be redirected to the
// clone's own widgets.
void ChangeSelectPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&titleLabel, &myGCoinTitleLabel, &gCoinLabel, &changeBtnLabel}) map.fix(*l);
    map.fix(cCoinSlider);
    map.fix(selectCCoinInput);
}
