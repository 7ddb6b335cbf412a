/*
 * Draws one background row and carries out its use and sale. The popup fills bgCode, bgidx and
 * use, then setBGItem() draws the row from the Global::gBGData record. Using and selling send
 * bgCode to the server, and the row, the lobby picture and UserMenuData change only in the answer
 * callback, on "S0". A use goes through InvenPopup to clear the row used before, and a sale ends
 * with the popup destroying this row.
 */
#include "economy/inventory/InvenBGItem.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PropManager.h"
#include "economy/inventory/InvenPopup.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"

namespace {

// The aquarium's fish and props take the colours of the current background.
void recolourAquarium() {
    // Callers store the new UserMenuData::useBGDaynNight before coming here, because neither
    // manager is told by argument which colours to take. Either manager may be absent, so each is
    // checked on its own.
    if (LobbyFishManager::instance) LobbyFishManager::instance->changeFishColor();
    if (PropManager::instance) PropManager::instance->changePropColor();
}

}  // namespace

void InvenBGItem::awake() {
    registerHandler("clickUse", [this] { clickUse(); });
    registerHandler("clickSell", [this] { clickSell(); });
}

void InvenBGItem::onEnable() { EconomyUi::setText(sellBtnLabel, Global::localize("INVEN_BADGE_SELL")); }

// The loop walks the addresses of the label members, so map.fix() rewrites the members themselves.
// A new pointer member has to be added here as well, or it is left unmapped in a clone.
void InvenBGItem::remap(const engine::CloneMap& map) {
    map.fix(bgIcon);
    for (engine::Label** l : {&nameLabel, &daysLabel, &useBtnLabel, &sellBtnLabel}) map.fix(*l);
}

// Needs bgidx and use filled in first. An index with no record returns early and leaves the labels
// and picture untouched.
void InvenBGItem::setBGItem() {
    const ItemBGData* rec = Global::gBGData.find(bgidx);
    if (!rec) return;
    EconomyUi::setText(nameLabel, Global::localize(rec->itemName));
    EconomyUi::setText(daysLabel, Global::localize(rec->dayNnight ? "SHOP_BG_NIGHT" : "SHOP_BG_DAY"));
    EconomyUi::setText(useBtnLabel, Global::localize("INVEN_USE"));
    EconomyUi::showButton(useBtnLabel, use == 0);
    EconomyUi::loadPicture(bgIcon, rec->iconFileName, gameObject().lifetime());
}

void InvenBGItem::normalBG() {
    use = 0;
    EconomyUi::showButton(useBtnLabel, true);
}

void InvenBGItem::clickUse() {
    PopupManager::playButtonSound();
    nlohmann::json keys = EconomyUi::signedInKeys();
    // bgCode tells the server which owned background is meant; bgidx only finds the shared record
    // with the name, files and price.
    keys["bgkey"] = std::to_string(bgCode);
    startRoutine(EconomyUi::request(WebManager::WEB_API_USE_BG, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json&) {
                                        if (code != "S0") return;
                                        // The popup clears the old mark before this row sets its
                                        // own. In the other order normalBg() could meet this row
                                        // first, see use == 1 and clear the new choice instead of
                                        // the old one.
                                        if (auto* popup = gameObject().getComponentInParent<InvenPopup>()) popup->normalBg();
                                        use = 1;
                                        EconomyUi::showButton(useBtnLabel, false);
                                        const ItemBGData* rec = Global::gBGData.find(bgidx);
                                        if (!rec) return;
                                        // The picture goes to the lobby, so the load gets the
                                        // menu's lifetime; this row may be sold while the menu
                                        // lives on.
                                        if (Menu::instance)
                                            EconomyUi::loadPicture(Menu::instance->backgroundImg, rec->fileName,
                                                                   Menu::instance->gameObject().lifetime());
                                        // Two night backgrounds in a row leave the aquarium as it
                                        // is; only a change between day and night recolours it.
                                        if (rec->dayNnight != UserMenuData::useBGDaynNight) {
                                            UserMenuData::useBGDaynNight = rec->dayNnight;
                                            recolourAquarium();
                                        }
                                    },
                                    true));
}

void InvenBGItem::clickSell() {
    PopupManager::playButtonSound();
    const ItemBGData* rec = Global::gBGData.find(bgidx);
    const std::string name = nameLabel ? nameLabel->text : std::string();
    LobbyDialogs::textBox(Global::formatText(Global::localize("SELL_QUESTION"), {name, rec ? rec->sellPrice : 0}), "OK",
                          "CANCEL", [this] { sellBgItem(); });
}

void InvenBGItem::sellBgItem() {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["bgkey"] = std::to_string(bgCode);
    startRoutine(EconomyUi::request(WebManager::WEB_API_SELL_BG, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json& answer) {
                                        if (code != "S0") return;
                                        // Only the sale of the background in use touches the
                                        // lobby. The day value 0 goes with the built-in picture,
                                        // matching the "SHOP_BG_DAY" branch of setBGItem().
                                        if (use == 1) {
                                            if (Menu::instance && Menu::instance->backgroundImg)
                                                Menu::instance->backgroundImg->setImageFile(kBuiltInBackground);
                                            UserMenuData::useBGDaynNight = 0;
                                            recolourAquarium();
                                        }
                                        // An answer without a readable "ccoin" keeps the balance
                                        // already held.
                                        if (auto v = AnswerValues::int64Of(answer, "ccoin")) UserMenuData::CCoin = *v;
                                        EconomyUi::showBalances();
                                        // The row goes now, and its request with it: the box first.
                                        LobbyDialogs::hideLoading();
                                        if (auto* popup = gameObject().getComponentInParent<InvenPopup>())
                                            popup->removeRow(gameObject(), InvenPopup::Tab::BG);
                                    },
                                    true));
}
