/*
 * Shows one owned prop as an inventory row and carries its two server actions, placing or taking
 * back and selling. Taps reach the click handlers registered in awake(); the use path runs
 * clickUse(), sendUse() and onUseAnswer(), and the answer then updates the row's caption, its
 * toggles and the PropManager. Selling asks first, and the row goes only after the server accepts.
 * The fields propCode, propIdx and use must be filled before setPropItem(), which reads the last
 * two to draw the row.
 */
#include "economy/inventory/InvenPropItem.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/aquarium/PropManager.h"
#include "economy/inventory/InvenPopup.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"

void InvenPropItem::awake() {
    registerHandler("clickUse", [this] { clickUse(); });
    registerHandler("clickSell", [this] { clickSell(); });
    registerHandler("clickLayer1Toggle", [this] { clickLayer1Toggle(); });
    registerHandler("clickLayer2Toggle", [this] { clickLayer2Toggle(); });
}

void InvenPropItem::onEnable() {
    busy_ = false;  // a request of a hidden row was dropped with it
    EconomyUi::setText(sellBtnLabel, Global::localize("INVEN_BADGE_SELL"));
}

// Each widget pointer goes through the map, so a pointer added to the class needs an entry here as
// well.
void InvenPropItem::remap(const engine::CloneMap& map) {
    map.fix(propIcon);
    map.fix(layer1Toggle);
    map.fix(layer2Toggle);
    for (engine::Label** l : {&nameLabel, &buyLabel, &useBtnLabel, &sellBtnLabel}) map.fix(*l);
}

void InvenPropItem::showToggles(bool show) {
    for (engine::Toggle* t : {layer1Toggle, layer2Toggle})
        if (t) t->gameObject().setActive(show);
}

// The record is looked up by propIdx, the key of the prop table; propCode instead names the owned
// piece to the server. With no record the row keeps its former texts and layer.
void InvenPropItem::setPropItem(int) {
    const ItemPropData* rec = Global::gPropData.find(propIdx);
    if (!rec) return;
    EconomyUi::setText(nameLabel, Global::localize(rec->itemName));
    EconomyUi::setText(buyLabel, Global::formatText("ⓖ {0:N0}", {rec->buyPrice}));
    EconomyUi::setText(useBtnLabel, Global::localize(use != 0 ? "INVEN_RECOVERY" : "INVEN_USE"));
    // The layer can be chosen only before placing, so a prop already in use shows no toggles.
    showToggles(use == 0);
    EconomyUi::loadPicture(propIcon, rec->iconFileName, gameObject().lifetime());
    // The layer and both toggles are reset together, so what the player sees matches the layer
    // that clickUse() will send.
    layer = 0;
    if (layer1Toggle) layer1Toggle->setIsOn(true, false);
    if (layer2Toggle) layer2Toggle->setIsOn(false, false);
}

// A report from a toggle that is off is ignored. When the second toggle takes over, this handler
// leaves the layer alone and clickLayer2Toggle() sets it to 1; the sent value counts from 0.
void InvenPropItem::clickLayer1Toggle() {
    if (!layer1Toggle || !layer1Toggle->isOn()) return;
    PopupManager::playButtonSound();
    layer = 0;
}

void InvenPropItem::clickLayer2Toggle() {
    if (!layer2Toggle || !layer2Toggle->isOn()) return;
    PopupManager::playButtonSound();
    layer = 1;
}

// Placing and taking back send the same request; the answer's usetype, not the row's own state,
// decides which of the two happened.
void InvenPropItem::clickUse() {
    if (busy_) return;  // the answer to the last tap is still on its way
    PopupManager::playButtonSound();
    // Set before the routine starts, so a second tap cannot slip in ahead of the answer.
    busy_ = true;
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["propkey"] = std::to_string(propCode);
    keys["layer"] = std::to_string(layer);
    startRoutine(sendUse(std::move(keys)));
}

engine::Routine InvenPropItem::sendUse(nlohmann::json keys) {
    co_await EconomyUi::request(WebManager::WEB_API_USE_PROP, std::move(keys),
                                [this](const std::string& code, const nlohmann::json& answer) {
                                    // An answer without a usetype reads as 0, which onUseAnswer()
                                    // takes as a prop brought back.
                                    auto type = AnswerValues::int64Of(answer, "usetype");
                                    onUseAnswer(code, static_cast<std::uint8_t>(static_cast<std::int16_t>(type.value_or(0))));
                                },
                                false);
    busy_ = false;  // also after an answer without a code
}

// Any code but S0 leaves use, caption and toggles as they were, so the player can tap again.
void InvenPropItem::onUseAnswer(const std::string& code, std::uint8_t usetype) {
    busy_ = false;
    if (code != "S0") return;
    use = usetype;
    if (usetype == 1) {
        EconomyUi::setText(useBtnLabel, Global::localize("INVEN_RECOVERY"));
        if (PropManager::instance) PropManager::instance->addProp(propCode, propIdx, layer);
        showToggles(false);
        // The player sees the aquarium, where the prop waits to be moved.
        if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("InvenPopup");
    } else if (usetype == 0) {
        EconomyUi::setText(useBtnLabel, Global::localize("INVEN_USE"));
        if (PropManager::instance) PropManager::instance->removeProp(propCode, propIdx);
        showToggles(true);
    }
}

void InvenPropItem::clickSell() {
    PopupManager::playButtonSound();
    const ItemPropData* rec = Global::gPropData.find(propIdx);
    // The question names the prop as the label shows it; a missing record gives a price of 0.
    const std::string name = nameLabel ? nameLabel->text : std::string();
    LobbyDialogs::textBox(Global::formatText(Global::localize("SELL_QUESTION"), {name, rec ? rec->sellPrice : 0}), "OK",
                          "CANCEL", [this] { sellPropItem(); });
}

void InvenPropItem::sellPropItem() {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["propkey"] = std::to_string(propCode);
    startRoutine(EconomyUi::request(WebManager::WEB_API_SELL_PROP, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json& answer) {
                                        if (code != "S0") return;
                                        // A prop standing in the aquarium is taken out there too,
                                        // while propCode and propIdx can still be read from the
                                        // row.
                                        if (use == 1 && PropManager::instance) PropManager::instance->removeProp(propCode, propIdx);
                                        // The answer carries the new balance, not the gain, so it
                                        // replaces the old one; without the field the balance
                                        // stays.
                                        if (auto v = AnswerValues::int64Of(answer, "ccoin")) UserMenuData::CCoin = *v;
                                        EconomyUi::showBalances();
                                        // The row goes now, and its request with it: the box first.
                                        LobbyDialogs::hideLoading();
                                        if (auto* popup = gameObject().getComponentInParent<InvenPopup>())
                                            popup->removeRow(gameObject(), InvenPopup::Tab::PROP);
                                    },
                                    true));
}
