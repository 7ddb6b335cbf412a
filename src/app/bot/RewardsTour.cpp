/*
 * Plays the lobby's rewards by taps on the client's own screens and, after a reward, asks the
 * server for the player's state to set beside what the client shows. run() chains the steps, which
 * depend on the screen the step before left open or closed, and the first failed step ends the
 * tour. A difference between client and server doesn't end it; it only leaves match false in that
 * step's Record. prizesShown_ grows over both spins and is compared with the whole gift box, so
 * game prizes already in the box at the start would show up as a difference.
 */
#include "app/bot/RewardsTour.h"

#include <cstdlib>

#include "app/bot/StepRunner.h"
#include "app/bot/UiDriver.h"
#include "boot/GooglePlayManager.h"
#include "rewards/missions/MissionItem.h"
#include "rewards/missions/MissionPopup.h"
#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "rewards/dailyspin/SpinPopup.h"
#include "rewards/dailyspin/WheelRotator.h"
#include "services/RewardedAdSheet.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

constexpr double kStepSeconds = 30;
// Allowed for each phase of a spin on its own: the cruise and the stop can take this long one
// after the other.
constexpr double kSpinSeconds = 60;

SpinPopup* spinPopup(const UiDriver& ui) {
    engine::GameObject* go = ui.shownPopup("SpinPopup");
    return go ? go->getComponent<SpinPopup>() : nullptr;
}

// The amount a prize segment's label promises; 0 for "next again".
std::int64_t labelledAmount(int segment) { return std::atoll(SpinPopup::prizeLabel(segment).c_str()); }

}  // namespace

// The order matters: advertSpin() taps inside the popup that dailySpin() leaves open, then closes
// it so that mission() can reach the lobby's button. mission() also counts the prizes of both
// spins.
bool RewardsTour::run() {
    return gamesSignIn() && dailySpin() && advertSpin() && mission() && freeCreditAdvert();
}

// A tour that recorded nothing counts as no match. Only the records made so far are judged, so a
// tour that stopped early can still give true here, and run()'s result has to be looked at as
// well.
bool RewardsTour::allMatch() const {
    for (const Record& r : records_)
        if (!r.match) return false;
    return !records_.empty();
}

// Inside the class this method's name hides the json alias, which is why the member bodies spell
// out nlohmann::json.
json RewardsTour::json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Record& r : records_) list.push_back({{"reward", r.reward}, {"client", r.client}, {"server", r.server}, {"match", r.match}});
    return list;
}

// Waits for a state while treating a message box as a failure that carries the box's text. done()
// is tested first, so a step that has reached its goal passes even if a box is up at that moment.
bool RewardsTour::await(const std::string& step, double seconds, const std::function<bool()>& done) {
    return steps_.waitFor(step, seconds, [&] {
        if (done()) return true;
        if (ui_.shownPopup("MessageBox")) steps_.fail(step, "message box: " + ui_.messageBoxText());
        return false;
    });
}

// Looks the object up afresh on each check, so it may appear late, and ends once a tap is
// accepted. An accepted tap says nothing about its effect; callers wait for that separately.
bool RewardsTour::tapIn(const std::string& step, const std::string& popup, const std::string& path) {
    return steps_.waitFor(step, kStepSeconds, [&] {
        engine::GameObject* go = ui_.inPopup(popup, path);
        return go && ui_.tap(*go);
    });
}

bool RewardsTour::tapLobby(const std::string& step, const std::string& name) {
    return steps_.waitFor(step, kStepSeconds, [&] {
        engine::GameObject* go = ui_.activeObject(name);
        return go && ui_.tap(*go);
    });
}

// Returns the answer only for the code "S0". `answered` and `out` are kept apart so that a request
// with no answer in time and one the server refused are reported as different failures.
std::optional<json> RewardsTour::ask(const std::string& step, const char* endpoint) {
    bool answered = false;
    std::optional<nlohmann::json> out;
    nlohmann::json request{{"uniqid", std::to_string(UserMenuData::uniqId)},
                           {"uid", std::to_string(UserMenuData::uniqId)},
                           {"loginkey", Global::gLoginKey}};
    eng_.routines().startUnowned(WebManager::call(
        endpoint, std::move(request),
        [&](const std::string& code, const nlohmann::json& answer) {
            answered = true;
            if (code == "S0") out = answer;
        },
        WebManager::IGNORE_SAME_USER));
    if (!steps_.waitFor(step, StepRunner::kAnswerSeconds, [&] { return answered; })) return std::nullopt;
    // The wait itself succeeded here, so the refusal has to be marked as a failure explicitly.
    if (!out) steps_.fail(step, std::string(endpoint) + " was refused");
    return out;
}

// nullopt means the request failed, while an answer without a "gift" array gives an empty list. An
// entry counts as a game prize only if its "fromuid" is 0; an absent one reads as -1 and is left
// out. The amounts keep the order of the server's list.
std::optional<std::vector<std::int64_t>> RewardsTour::gamePrizes(const std::string& step) {
    auto list = ask(step, WebManager::WEB_API_GET_GIFT_LIST);
    if (!list) return std::nullopt;
    std::vector<std::int64_t> amounts;
    auto it = list->find("gift");
    if (it != list->end() && it->is_array())
        for (const auto& g : *it)
            if (AnswerValues::int64Of(g, "fromuid").value_or(-1) == 0) amounts.push_back(AnswerValues::int64Of(g, "gcredit").value_or(0));
    return amounts;
}

// Makes one full spin and leaves the popup open. The popup pointer found by the first wait is used
// by all the later ones, so the popup must stay alive until the wheel has stopped. `stop` is
// written only on success.
bool RewardsTour::spinTheWheel(const std::string& step, int& stop) {
    SpinPopup* popup = nullptr;
    if (!steps_.waitFor(step + ": popup", kStepSeconds, [&] { return (popup = spinPopup(ui_)) && popup->swipeController; }))
        return false;
    // A quick flick to the left across the wheel.
    if (!steps_.waitFor(step + ": flick", kStepSeconds, [&] {
            // The flick counts only once the wheel has left STOP, so one that didn't start it is
            // made again on the next check. Without this test the wait for STOP below could be met
            // by a wheel that never turned.
            return ui_.drag(popup->swipeController->gameObject(), -400, 0) &&
                   popup->wheelRotator->spinSpeedType != WheelRotator::Speed::STOP;
        }))
        return false;
    if (!await(step + ": cruise", kSpinSeconds, [&] { return popup->wheelRotator->isStopStart; })) return false;
    if (!await(step + ": stop", kSpinSeconds, [&] { return popup->wheelRotator->spinSpeedType == WheelRotator::Speed::STOP; }))
        return false;
    // The index is read after the wheel has halted, as the final segment is known only then.
    stop = popup->indicator->stopPrizeIndex;
    // A segment that pays nothing puts no gift in the box, so it is left out: stops on labels
    // reading 500 and then "next again" leave {500}.
    if (const std::int64_t amount = labelledAmount(stop); amount > 0) prizesShown_.push_back(amount);
    return true;
}

// Returns false only when a step failed; a mismatch is recorded and the tour goes on.
bool RewardsTour::dailySpin() {
    int stop = -1;
    if (!tapLobby("open the daily spin", "DailySpinBtn") || !spinTheWheel("daily spin", stop)) return false;
    auto prizes = gamePrizes("daily spin: gift box");
    auto info = ask("daily spin: user info", WebManager::WEB_API_GET_USERINFO);
    if (!prizes || !info) return false;
    Record r{"daily spin", {{"stopidx", stop}, {"label", SpinPopup::prizeLabel(stop)}, {"prizes", prizesShown_}},
             {{"prizes", *prizes}, {"dailySpin", AnswerValues::textOf(*info, "dailySpin")}}};
    // The lists are compared element by element, so the order counts too. A stop on a label of 500
    // needs a gift box of exactly {500}, and the user info must give "dailySpin" as "1".
    r.match = *prizes == prizesShown_ && AnswerValues::textOf(*info, "dailySpin") == "1";
    records_.push_back(std::move(r));
    return true;
}

// Sees an advert through to the end: the sheet appears, its status label reads the localized
// "earned" text exactly, and only then is it closed. Paying the reward is not covered, so both
// callers wait for their own counter to rise.
bool RewardsTour::watchAdvert(const std::string& step) {
    RewardedAdSheet* sheet = nullptr;
    if (!await(step + ": advert", kStepSeconds, [&] {
            engine::GameObject* go = ui_.shownPopup("RewardedAdSheet");
            return go && (sheet = go->getComponent<RewardedAdSheet>());
        }))
        return false;
    const std::string earned = Global::localize("AD_REWARD_EARNED");
    if (!await(step + ": watched", kStepSeconds, [&] {
            engine::GameObject* status = ui_.inPopup("RewardedAdSheet", "countdown/label");
            auto* label = status ? status->getComponent<engine::Label>() : nullptr;
            return label && label->text == earned;
        }))
        return false;
    return tapIn(step + ": close the advert", "RewardedAdSheet", "closeBtn");
}

bool RewardsTour::advertSpin() {
    int stop = -1;
    // Taken before the advert starts, so that the credit can be recognised as a rise: from 0, the
    // wait ends at 1 or more.
    const int before = UserMenuData::adsSpinCount;
    if (!tapIn("advert spin: button", "SpinPopup", "box/freeSpin") || !watchAdvert("advert spin") ||
        !await("advert spin: credit", kStepSeconds, [&] { return UserMenuData::baseSpin && UserMenuData::adsSpinCount > before; }) ||
        !spinTheWheel("advert spin", stop))
        return false;
    auto prizes = gamePrizes("advert spin: gift box");
    auto info = ask("advert spin: user info", WebManager::WEB_API_GET_USERINFO);
    if (!prizes || !info) return false;
    Record r{"advert spin", {{"adsSpinCount", UserMenuData::adsSpinCount}, {"stopidx", stop}, {"prizes", prizesShown_}},
             {{"spinFree", AnswerValues::int64Of(*info, "spinFree").value_or(-1)}, {"prizes", *prizes}}};
    // prizesShown_ now holds the prizes of both spins, as the gift box does, since nothing is
    // collected in between. An absent "spinFree" reads as -1, which a count that has risen from 0
    // can't equal.
    r.match = *prizes == prizesShown_ && AnswerValues::int64Of(*info, "spinFree").value_or(-1) == UserMenuData::adsSpinCount;
    records_.push_back(std::move(r));
    return closeSpinPopup();
}

bool RewardsTour::closeSpinPopup() {
    // The tap alone doesn't prove that the popup has gone, and the next step needs the lobby's
    // buttons, so its disappearance is awaited too.
    return tapIn("close the daily spin", "SpinPopup", "box/closeBtn") &&
           await("daily spin closed", kStepSeconds, [&] { return !ui_.shownPopup("SpinPopup"); });
}

bool RewardsTour::freeCreditAdvert() {
    const int before = UserMenuData::adsCount;
    if (!tapLobby("open free credit", "FreeBtn") || !tapIn("free credit: advert button", "FreeChargePopup", "box/adBtn") ||
        !watchAdvert("free credit") ||
        !await("free credit: paid", kStepSeconds, [&] { return UserMenuData::adsCount > before; }))
        return false;
    auto info = ask("free credit: user info", WebManager::WEB_API_GET_USERINFO);
    if (!info) return false;
    Record r{"free credit advert", {{"adscnt", UserMenuData::adsCount}, {"medal", UserMenuData::CCoin}},
             {{"adscnt", AnswerValues::int64Of(*info, "adscnt").value_or(-1)}, {"medal", AnswerValues::int64Of(*info, "medal").value_or(-1)}}};
    // Both sides use the same keys, so the two objects can be compared whole: "adscnt" and "medal"
    // must both agree, and an absent server value shows as -1.
    r.match = r.client == r.server;
    records_.push_back(std::move(r));
    return true;
}

bool RewardsTour::gamesSignIn() {
    // The missions button asks for the games service; the sign-in sheet takes a name.
    if (!tapLobby("missions: games sign-in", "MissionBtn")) return false;
    bool asked = false;
    // Uses the plain wait instead of await(), which would take the expected question for a failure
    // as soon as its box came up.
    if (!steps_.waitFor("games sign-in: question", kStepSeconds, [&] {
            if (ui_.messageBoxText() != Global::localize("NEED_GOOGLE_LOGIN")) return false;
            engine::GameObject* ok = ui_.messageBoxOk();
            return ok && (asked = ui_.tap(*ok));
        }))
        return false;
    return steps_.waitFor("games sign-in: name", kStepSeconds, [&] {
               engine::GameObject* field = ui_.inPopup("GamesSignInSheet", "box/nameInput");
               return field && ui_.type(*field, "Rewards Bot");
           }) &&
           tapIn("games sign-in: ok", "GamesSignInSheet", "box/okBtn") &&
           await("games sign-in: done", kStepSeconds, [&] {
               // Being signed in is not enough: the achievement list must have arrived as well
               // before the missions are opened.
               GooglePlayManager* gp = GooglePlayManager::instance();
               return gp && gp->isSignedIn() && !Global::gAchievList.empty();
           });
}

// Collects the daily-spin mission, so a spin has to come first. The row found by the first wait is
// used again by the tap and by the wait after it, so the popup must keep that row alive meanwhile.
bool RewardsTour::mission() {
    const std::string key = "ACHIEV_DAILY_SPIN";
    MissionItem* row = nullptr;
    if (!tapLobby("open missions", "MissionBtn") ||
        !await("missions: list", kStepSeconds, [&] {
            engine::GameObject* go = ui_.shownPopup("MissionPopup");
            // While the loading popup is up, the row counts as not found, so that no row is taken
            // from a list still being loaded.
            row = go && !ui_.shownPopup("LoadingPopup") ? go->getComponent<MissionPopup>()->row(key) : nullptr;
            return row && row->aType == MissionItem::ACHIEV_TYPE::COMPLTE;
        }) ||
        !steps_.waitFor("missions: collect", kStepSeconds, [&] { return row->rewardBtn && ui_.tap(row->rewardBtn->gameObject()); }) ||
        !await("missions: collected", kStepSeconds, [&] { return row->aType == MissionItem::ACHIEV_TYPE::REWARD; }))
        return false;
    auto list = ask("missions: server list", WebManager::WEB_API_GET_ACHIEV_LIST);
    auto prizes = gamePrizes("missions: gift box");
    if (!list || !prizes) return false;
    // Stays empty if no entry has the key, which makes the comparison below fail instead of
    // passing unnoticed.
    std::string rwd;
    if (auto it = list->find("achiev"); it != list->end() && it->is_array())
        for (const auto& a : *it)
            if (AnswerValues::textOf(a, "akey") == key) rwd = AnswerValues::textOf(a, "rwd");
    const std::size_t shown = prizesShown_.size() + 1;  // the spins' prizes and this reward
    Record r{"mission " + key, {{"state", "collected"}, {"gifts", shown}}, {{"rwd", rwd}, {"gifts", prizes->size()}}};
    // Only the number of gifts is compared, not their amounts. With two paying spins `shown` is 3;
    // if one spin landed on a segment that pays nothing, it is 2.
    r.match = rwd == "1" && prizes->size() == shown;
    records_.push_back(std::move(r));
    return tapIn("close missions", "MissionPopup", "box/closeBtn");
}
