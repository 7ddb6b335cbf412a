/*
 * Draws one badge row and carries out wearing, taking off and selling. The popup fills the key,
 * index and state fields before setBadgeItem() picks the caption and button for a packed, expired
 * or running badge. Both clicks ask the player first, then send badgeKey, and the row, the lobby
 * badge and UserMenuData change only on "S0". One request serves both wearing and taking off, and
 * the answer says which of them happened.
 */
#include "economy/inventory/InvenBadgeItem.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/inventory/InvenPopup.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"

void InvenBadgeItem::awake() {
    registerHandler("clickEquip", [this] { clickEquip(); });
    registerHandler("clickSell", [this] { clickSell(); });
}

void InvenBadgeItem::onEnable() { EconomyUi::setText(sellBtnLabel, Global::localize("INVEN_BADGE_SELL")); }

// Each pointer member goes through the clone map; one that is added to the class but not here
// would stay unmapped in a cloned row.
void InvenBadgeItem::remap(const engine::CloneMap& map) {
    map.fix(badgeImg);
    for (engine::Label** l : {&badgeNameLabel, &badgeUseDateLabel, &equipBtnLabel, &sellBtnLabel}) map.fix(*l);
}

// Reads badgeDate, so the field has to be up to date before the call. With 7 days left the text is
// the localized caption followed by ":7".
void InvenBadgeItem::showDaysLeft() {
    EconomyUi::setText(badgeUseDateLabel, Global::formatText("{0}:{1}", {Global::localize("INVEN_BADGE_USE"), badgeDate}));
}

void InvenBadgeItem::setBadgeItem() {
    const BadgeData* rec = Global::gBadgeData.find(badgeIndex);
    if (!rec) return;
    EconomyUi::setText(badgeNameLabel, Global::localize(rec->nameKey));
    EconomyUi::setText(equipBtnLabel, Global::localize(badgeEquip ? "INVEN_BADGE_UNEQUIP" : "INVEN_BADGE_EQUIP"));
    // The pack is tested before the date, so a packed badge with badgeDate 0 shows its full
    // useDays and not the expired text. Only an unpacked badge with no days left loses its equip
    // button.
    if (badgePack == 1) {
        EconomyUi::setText(badgeUseDateLabel, Global::formatText("{0} {1}", {rec->useDays, Global::localize("SHOP_DAYS")}));
    } else if (badgeDate <= 0) {
        EconomyUi::setText(badgeUseDateLabel, Global::localize("ITEM_EXPIRATION"));
        EconomyUi::showButton(equipBtnLabel, false);
    } else {
        showDaysLeft();
        EconomyUi::showButton(equipBtnLabel, true);
    }
    EconomyUi::loadPicture(badgeImg, rec->fileName, gameObject().lifetime());
}

// Reached through InvenPopup::unEquipBadge() when another badge is put on. It changes this row
// only and sends nothing; the days shown stay, since badgeDate is not touched.
void InvenBadgeItem::unEquipBadge() {
    badgeEquip = 0;
    EconomyUi::setText(equipBtnLabel, Global::localize("INVEN_BADGE_EQUIP"));
}

void InvenBadgeItem::clickEquip() {
    PopupManager::playButtonSound();
    // The pack decides first, then the worn state: pack 1 asks "EQUIP_BADGE_PACK" whatever
    // badgeEquip holds, pack 0 with equip 1 asks "EQUIP_BADGE_UNEQUIP", and 0 with 0 asks
    // "EQUIP_BADGE_UNPACK".
    const char* question = badgePack == 1 ? "EQUIP_BADGE_PACK" : badgeEquip ? "EQUIP_BADGE_UNEQUIP" : "EQUIP_BADGE_UNPACK";
    LobbyDialogs::box(question, "OK", "CANCEL", [this] { equipBadgeItem(); });
}

void InvenBadgeItem::equipBadgeItem() {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["badkey"] = std::to_string(badgeKey);
    startRoutine(EconomyUi::request(
        WebManager::WEB_API_EQUIP_BADGE, std::move(keys),
        [this](const std::string& code, const nlohmann::json& answer) {
            if (code != "S0") return;
            // The new state is taken from the answer and not by flipping badgeEquip. A missing
            // "equiptype" counts as 0, which is handled as taken off.
            const bool worn = AnswerValues::int64Of(answer, "equiptype").value_or(0) != 0;
            engine::UITexture* lobbyBadge = Menu::instance ? Menu::instance->badgeImg : nullptr;
            if (worn) {
                // The badge worn before is cleared while this row still has its old state. Were
                // badgeEquip set to 1 first, the popup's search could stop at this row and leave
                // the other one marked.
                if (auto* popup = gameObject().getComponentInParent<InvenPopup>()) popup->unEquipBadge();
                UserMenuData::equipBadgeIndex = badgeIndex;
                if (const BadgeData* rec = Global::gBadgeData.find(badgeIndex); rec && Menu::instance)
                    EconomyUi::loadPicture(lobbyBadge, rec->fileName, Menu::instance->gameObject().lifetime());
                badgeEquip = 1;
                // Wearing takes the badge out of its pack, so the full-length text gives way to
                // the days in the answer. badgeDate is stored before showDaysLeft() reads it.
                badgePack = 0;
                badgeDate = AnswerValues::int32Of(answer, "date").value_or(0);
                EconomyUi::setText(equipBtnLabel, Global::localize("INVEN_BADGE_UNEQUIP"));
                showDaysLeft();
            } else {
                UserMenuData::equipBadgeIndex = 0;
                if (lobbyBadge) lobbyBadge->setImageFile("");
                badgeEquip = 0;
                EconomyUi::setText(equipBtnLabel, Global::localize("INVEN_BADGE_EQUIP"));
            }
        },
        true));
}

void InvenBadgeItem::clickSell() {
    PopupManager::playButtonSound();
    // A worn badge is refused here, before the price question, and no request is sent.
    if (badgeEquip == 1) {
        LobbyDialogs::box("NO_SELL_BADGE", "OK");
        return;
    }
    const BadgeData* rec = Global::gBadgeData.find(badgeIndex);
    const std::string name = badgeNameLabel ? badgeNameLabel->text : std::string();
    LobbyDialogs::textBox(Global::formatText(Global::localize("SELL_QUESTION"), {name, rec ? rec->sellPrice : 0}), "OK",
                          "CANCEL", [this] { sellBadgeItem(); });
}

void InvenBadgeItem::sellBadgeItem() {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["badkey"] = std::to_string(badgeKey);
    startRoutine(EconomyUi::request(WebManager::WEB_API_SELL_BADGE, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json& answer) {
                                        if (code != "S0") return;
                                        // The balance is replaced only if "credit" can be read.
                                        // The display and the leaderboard come after it so that
                                        // both get the new amount.
                                        if (auto v = AnswerValues::int64Of(answer, "credit")) UserMenuData::CCoin = *v;
                                        EconomyUi::showBalances();
                                        GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
                                        // The row goes now, and its request with it: the box first.
                                        LobbyDialogs::hideLoading();
                                        if (auto* popup = gameObject().getComponentInParent<InvenPopup>())
                                            popup->removeRow(gameObject(), InvenPopup::Tab::BADGE);
                                    },
                                    true));
}
