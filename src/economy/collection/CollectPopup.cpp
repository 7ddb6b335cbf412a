/*
 * Shows the card collection one suit at a time and claims the reward for a full suit. The server's
 * answer is sorted into four number lists, and userCollectSet rebuilds the grid from the list of
 * the chosen suit, so changing tabs needs no request. A claim empties its suit locally, turns the
 * visible cards over and reads the collection again. tapType says which suit is on show, while an
 * answer to a claim works with the suit it was sent for.
 */
#include "economy/collection/CollectPopup.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/collection/CollectItem.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

json collectKeys() { return json{{"uniqid", UserMenuData::uniqId}, {"loginkey", Global::gLoginKey}}; }

}  // namespace

void CollectPopup::awake() {
    // The strings are the names the handlers are registered under, so they must match what the
    // buttons send, letter for letter, "clcikClose" included.
    static const std::pair<const char*, void (CollectPopup::*)()> buttons[] = {
        {"clickCloverTap", &CollectPopup::clickCloverTap}, {"clickSpaceTap", &CollectPopup::clickSpaceTap},
        {"clickHeartTap", &CollectPopup::clickHeartTap},   {"clickDiaTap", &CollectPopup::clickDiaTap},
        {"clickReward", &CollectPopup::clickReward},       {"clcikClose", &CollectPopup::clcikClose},
    };
    // The capture fn = fn makes a plain copy, since C++17 does not let a lambda capture a
    // structured binding by name.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void CollectPopup::remap(const engine::CloneMap& map) {
    collectItem = map.map(collectItem);
    collectParent = map.map(collectParent);
    map.fix(collectScrollView);
    map.fix(rewardBtnLabel);
    map.fix(rewardLabel);
}

void CollectPopup::onEnable() {
    // The cards are requested on the first opening; later ones show the lists and grid already
    // held, which a successful claim refreshes through initCard.
    if (loaded_) return;
    loaded_ = true;
    initCard();
}

std::vector<std::int16_t>* CollectPopup::listOf(Global::COLLECT_TYPE type) {
    switch (type) {
        case Global::COLLECT_TYPE::CLOVER: return &collectACardList;
        case Global::COLLECT_TYPE::SPACE: return &collectBCardList;
        case Global::COLLECT_TYPE::HEART: return &collectCCardList;
        case Global::COLLECT_TYPE::DIA: return &collectDCardList;
        case Global::COLLECT_TYPE::NONE: break;
    }
    // NONE has no list. The callers here dereference the result untested, so they must pass one of
    // the four suits.
    return nullptr;
}

std::string CollectPopup::cardPicture(Global::COLLECT_TYPE type, int number, bool held) {
    static const char* letters[] = {"c", "s", "h", "d"};
    const int suit = static_cast<int>(type);
    // The range test also guards the index into letters, as NONE names no suit. A held card with
    // suit value 2 and number 5 gives "h5"; one not held gives "card_back".
    if (!held || suit < 0 || suit > 3) return "card_back";
    return letters[suit] + std::to_string(number);
}

void CollectPopup::initCard() {
    for (auto* list : {&collectACardList, &collectBCardList, &collectCCardList, &collectDCardList}) list->clear();
    startRoutine(WebManager::call(
        WebManager::WEB_API_GET_COLLECTION, collectKeys(),
        [this](const std::string& code, const json& answer) { onCardsAnswer(code, answer); }, WebManager::IGNORE_SAME_USER));
}

void CollectPopup::onCardsAnswer(const std::string& code, const json& answer) {
    // With another code the lists stay as initCard left them, empty, and the grid is not redrawn.
    if (code != "S0") return;
    // Cleared again although initCard did so: a reload after a claim can overlap an earlier
    // request, and the second answer would otherwise be appended to the first.
    for (auto* list : {&collectACardList, &collectBCardList, &collectCCardList, &collectDCardList}) list->clear();
    if (auto it = answer.find("collect"); it != answer.end() && it->is_array())
        for (const json& e : *it) {
            if (!e.is_object()) continue;
            auto type = AnswerValues::int32Of(e, "type");
            auto index = AnswerValues::int32Of(e, "index");
            // The type is checked before the cast because listOf is dereferenced at once; an entry
            // that fails is dropped and the rest still count.
            if (!type || !index || *type < 0 || *type > 3) continue;
            listOf(static_cast<Global::COLLECT_TYPE>(*type))->push_back(static_cast<std::int16_t>(*index));
        }
    // Draws the suit on show now, which may not be the one shown when the request left.
    userCollectSet(tapType);
}

void CollectPopup::userCollectSet(Global::COLLECT_TYPE type) {
    if (!collectParent || !collectItem) return;
    // The rows are rebuilt from nothing, so the cards of the previous suit go first. A row is then
    // made for each number up to kSuitSize, held or not, and the list decides just the picture.
    EconomyUi::clearRows(*collectParent);
    const std::vector<std::int16_t>& held = *listOf(type);
    for (int n = 1; n <= kSuitSize; ++n) {
        auto* card = EconomyUi::addRow(*collectItem, *collectParent).getComponent<CollectItem>();
        card->collType = type;
        const bool has = std::find(held.begin(), held.end(), n) != held.end();
        card->showPicture(cardPicture(type, n, has));
    }
    EconomyUi::relayout(*collectParent, collectScrollView, true, false);
    const int* reward = Global::gCollectReward.find(static_cast<int>(type));
    // A suit without an entry in the reward table shows 0.
    EconomyUi::setText(rewardLabel, Global::formatText(Global::localize("ALL_COLLECTION_REWARD"), {reward ? *reward : 0}));
    EconomyUi::setText(rewardBtnLabel, Global::localize("REWARD"));
}

// Turns the cards of one suit face down in place, keeping the rows. The grid holds a single suit
// at a time, so if the player has moved to another tab nothing matches and the view is left alone.
void CollectPopup::userCollectInit(Global::COLLECT_TYPE type) {
    if (!collectParent) return;
    for (const auto& child : collectParent->children())
        if (auto* card = child->getComponent<CollectItem>(); card && card->collType == type && child->activeSelf())
            card->showPicture("card_back");
}

void CollectPopup::chooseSuit(Global::COLLECT_TYPE type) {
    // Pressing the tab already shown does nothing, not even the sound, and spares a rebuild of the
    // grid.
    if (type == tapType) return;
    tapType = type;
    PopupManager::playButtonSound();
    userCollectSet(type);
}

void CollectPopup::clickReward() {
    PopupManager::playButtonSound();
    if (static_cast<int>(listOf(tapType)->size()) < kSuitSize) {
        LobbyDialogs::box("NOT_ALL_COLLECTION", "OK");
        return;
    }
    json keys = collectKeys();
    keys["type"] = static_cast<int>(tapType);
    // Copied now because the player may change tabs before the answer comes; the claim must clear
    // the suit it was sent for.
    const Global::COLLECT_TYPE suit = tapType;
    startRoutine(WebManager::call(
        WebManager::WEB_API_COLLECTION_REWARD, std::move(keys),
        [this, suit](const std::string& code, const json&) { onClaimAnswer(code, suit); }, WebManager::IGNORE_SAME_USER));
}

void CollectPopup::onClaimAnswer(const std::string& code, Global::COLLECT_TYPE type) {
    if (code != "S0") return;
    LobbyDialogs::notice("COLLECT_REWARD");
    // The count is raised here, up to Menu::kCountCap, so the lobby's figure changes without
    // asking the server for it.
    UserMenuData::giftSmsCount = std::min(UserMenuData::giftSmsCount + 1, Menu::kCountCap);
    if (Menu::instance) Menu::showCount(Menu::instance->giftCntLabel, UserMenuData::giftSmsCount);
    // Emptied before the reload, so another press of the reward button meets the
    // "NOT_ALL_COLLECTION" box until the new answer has filled the list.
    listOf(type)->clear();
    userCollectInit(type);
    // Copies held beyond the one of each number the claim used stay: read the cards again.
    initCard();
}

void CollectPopup::clcikClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("CollectPopUp");
}
