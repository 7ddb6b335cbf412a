/*
 * Shows the player's recorded wheel cycles and starts a replay of the one picked. Enabling the
 * popup empties the list and asks the server again; fill turns the answer into entries_ and makes
 * a row for each. A row's button knows its entry by index, so the entries and the rows have to be
 * rebuilt together. replay passes the entry's detail to CycleReplay and hides the popup once the
 * replay has started.
 */
#include "play/HistoryPopup.h"

#include <ctime>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "play/CycleReplay.h"
#include "web/WebManager.h"

namespace {

constexpr const char* kPopup = "HistoryPopup";
constexpr std::int64_t kRoomStakes[] = {100, 500, 1000, 10000};

std::int64_t field(const nlohmann::json& row, const char* key) { return AnswerValues::int64Of(row, key).value_or(0); }

std::string signedN0(std::int64_t v) { return (v > 0 ? "+" : "") + Global::formatN0(v); }

// What the double-up did: not played, lost after some right calls, or won (taken).
std::string gambleText(const HistoryPopup::Entry& e) {
    // A detail that was never set is a null JSON value, on which find() returns end(), so the row
    // reads as not played.
    const auto it = e.detail.find("gamble");
    if (it == e.detail.end() || !it->is_array() || it->empty()) return Global::localize("HISTORY_NO_GAMBLE");
    int right = 0;
    bool lost = false;
    // One failed call decides the result wherever it stands, and an element that is no object
    // counts as failed. Values 1, 1, 0 give the lost text; 1, 1 give the won text with the number
    // 2.
    for (const auto& c : *it) {
        if (c.is_object() && c.value("right", 0) != 0) ++right;
        else lost = true;
    }
    if (lost) return Global::localize("HISTORY_GAMBLE_LOST");
    return Global::formatText(Global::localize("HISTORY_GAMBLE_WON"), {right});
}

}  // namespace

std::string HistoryPopup::rowText(const Entry& e) {
    std::time_t t = static_cast<std::time_t>(e.at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[16];
    std::strftime(when, sizeof when, "%m-%d %H:%M", &tm);
    // The room number picks the room's own stake, which is separate from e.stake. Room 1 gives
    // 500; a number outside 0 to 3 gives 0 instead of reading past the array, so this check must
    // follow the size of kRoomStakes.
    const std::int64_t stake = e.room >= 0 && e.room < 4 ? kRoomStakes[e.room] : 0;
    std::string line1 = std::string(when) + "  " + Global::formatText(Global::localize("HISTORY_ROOM"), {stake}) + "  " +
                        Global::formatText(Global::localize("HISTORY_STAKE"), {Global::formatN0(e.stake)});
    // Net is counted from what was taken, not from the win: with stake 500, taken 1,200 gives
    // +700, while a win of 1,200 with nothing taken gives a net of -500.
    std::string line2 = Global::formatText(Global::localize("HISTORY_WIN"), {Global::formatN0(e.win)}) + "  " +
                        gambleText(e) + "  " +
                        Global::formatText(Global::localize("HISTORY_NET"), {signedN0(e.taken - e.stake)});
    return line1 + "\n" + line2;
}

void HistoryPopup::awake() {
    registerHandler("clickClose", [this] { clickClose(); });
    if (rowTemplate) rowTemplate->setActive(false);
}

void HistoryPopup::onEnable() {
    if (titleLabel) titleLabel->text = Global::localize("HISTORY_TITLE");
    if (closeLabel) closeLabel->text = Global::localize("CLOSE");
    // Blank until the answer is in, so the popup does not claim an empty history while it is still
    // waiting.
    if (emptyLabel) emptyLabel->text = "";
    loaded_ = false;
    for (engine::GameObject* row : rows_) row->destroy();
    rows_.clear();
    entries_.clear();
    nlohmann::json keys;
    keys["uniqid"] = std::to_string(UserMenuData::uniqId);
    keys["loginkey"] = Global::gLoginKey;
    LobbyDialogs::showLoading();
    startRoutine(WebManager::call(
        kEndpoint, std::move(keys),
        [this](const std::string& code, const nlohmann::json& answer) {
            // The loading sign is removed whatever the code. With a code other than "S0" the list
            // and the empty label stay blank and loaded_ stays false.
            LobbyDialogs::hideLoading();
            if (code == "S0") fill(answer);
        },
        WebManager::TREAT_SAME_USER));
}

void HistoryPopup::fill(const nlohmann::json& answer) {
    // Set even if the answer has no "history" array, which then counts as an empty list.
    loaded_ = true;
    const auto list = answer.find("history");
    if (list != answer.end() && list->is_array()) {
        for (const auto& row : *list) {
            if (!row.is_object()) continue;
            Entry e;
            e.id = field(row, "id");
            e.at = field(row, "at");
            e.room = static_cast<int>(field(row, "room"));
            e.stake = field(row, "stake");
            e.win = field(row, "win");
            e.taken = field(row, "taken");
            if (auto d = row.find("detail"); d != row.end() && d->is_object()) e.detail = *d;
            entries_.push_back(std::move(e));
        }
    }
    if (emptyLabel && entries_.empty()) emptyLabel->text = Global::localize("HISTORY_EMPTY");
    if (!content || !rowTemplate) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        engine::GameObject& row = engine::GameObject::instantiate(*rowTemplate, *content);
        row.setName("Row" + std::to_string(i));
        row.setActive(true);
        if (engine::GameObject* text = row.find("Text"))
            if (auto* label = text->getComponent<engine::Label>()) label->text = rowText(entries_[i]);
        if (engine::GameObject* label = row.find("ReplayBtn/Label"))
            if (auto* l = label->getComponent<engine::Label>()) l->text = Global::localize("REPLAY_BTN");
        if (engine::GameObject* btn = row.find("ReplayBtn"))
            if (auto* b = btn->getComponent<engine::Button>()) b->onClick += [this, i] { replay(i); };
        rows_.push_back(&row);
    }
    if (auto* grid = content->getComponent<engine::Grid>()) grid->reposition();
    if (engine::GameObject* view = content->parent())
        if (auto* scroll = view->getComponent<engine::ScrollView>()) {
            // The height is 112 units per row, so five rows give 560; the width stays. It is set
            // before the reset so that the scroll position is worked out for the new list.
            scroll->contentSize = {scroll->contentSize.x, 112.f * static_cast<float>(entries_.size())};
            scroll->resetPosition();
        }
}

void HistoryPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup(kPopup);
}

void HistoryPopup::replay(std::size_t index) {
    PopupManager::playButtonSound();
    if (index >= entries_.size()) return;
    auto record = CycleReplay::parse(entries_[index].detail);
    // The checks run left to right: a record that does not parse, an absent CycleReplay and a
    // refused start all end in the same notice, and the popup stays open for another choice.
    if (!record || !CycleReplay::instance || !CycleReplay::instance->start(std::move(*record))) {
        LobbyDialogs::notice("REPLAY_BUSY");
        return;
    }
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup(kPopup);
}

// In a clone these pointers must lead to the copy's own objects, so a new pointer into the
// template needs a line here too.
void HistoryPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(emptyLabel);
    map.fix(closeLabel);
    map.fix(content);
    map.fix(rowTemplate);
}
