/*
 * Builds and refreshes the four inventory lists. Choosing a tab runs openTab, which shows that
 * tab's view, empties its grid and requests its list; onListAnswer then turns the entries into
 * rows and leaves the closing layout to resetTab. removeRow, normalBg and unEquipBadge later work
 * on the rows built this way. The numeric value of Tab ties the steps together, since it indexes
 * both the endpoint table and the table of answer keys.
 */
#include "economy/inventory/InvenPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "economy/inventory/InvenBGItem.h"
#include "economy/inventory/InvenBadgeItem.h"
#include "economy/inventory/InvenFishItem.h"
#include "economy/inventory/InvenPropItem.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

constexpr float kResetDelay = 0.02f;

// A missing or unreadable value becomes 0, which the callers store as not in use, not worn or not
// in a pack.
std::uint8_t byteOf(const json& o, const char* key) {
    return static_cast<std::uint8_t>(AnswerValues::int64Of(o, key).value_or(0));
}

}  // namespace

void InvenPopup::awake() {
    // The table holds member pointers rather than bound calls, so one static copy serves all
    // instances; the loop binds them to this object.
    static const std::pair<const char*, void (InvenPopup::*)()> buttons[] = {
        {"clickFishTap", &InvenPopup::clickFishTap}, {"clickBGTap", &InvenPopup::clickBGTap},
        {"clickPropTap", &InvenPopup::clickPropTap}, {"clickBadgeTap", &InvenPopup::clickBadgeTap},
        {"clickClose", &InvenPopup::clickClose},
    };
    // The init capture copies fn because a structured binding cannot be captured directly before
    // C++20.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

// A cloned popup starts with pointers into its source, and this turns them to the clone's own
// counterparts. A new pointer field has to be listed here too, or the clone would go on driving
// the source's object.
void InvenPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&fishTapLabel, &bgTapLabel, &propTapLabel, &badgeTapLabel}) map.fix(*l);
    for (engine::GameObject** o : {&loadingObj, &fishItemObj, &bgItemObj, &propItemObj, &badgeItemObj, &fishTrans, &bgTrans,
                                   &propTrans, &badgeTrans})
        *o = map.map(*o);
    for (engine::ScrollView** v : {&fishScrollView, &bgScrollView, &propScrollView, &badgeScrollView}) map.fix(*v);
}

void InvenPopup::onEnable() {
    // The captions are written at every showing, so a language change made while the popup was
    // hidden is picked up.
    EconomyUi::setText(fishTapLabel, Global::localize("SHOP_TAP_FISH"));
    EconomyUi::setText(bgTapLabel, Global::localize("SHOP_TAP_BG"));
    EconomyUi::setText(propTapLabel, Global::localize("SHOP_TAP_PROP"));
    EconomyUi::setText(badgeTapLabel, Global::localize("SHOP_TAP_BADGE"));
    // Only the first showing requests a list; afterwards the flag keeps the tab and rows as they
    // were left.
    if (!opened_) {
        opened_ = true;
        clickBadgeTap();
    }
}

void InvenPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("InvenPopup");
}

engine::GameObject* InvenPopup::grid(Tab tab) const {
    switch (tab) {
        case Tab::FISH: return fishTrans;
        case Tab::BG: return bgTrans;
        case Tab::PROP: return propTrans;
        case Tab::BADGE: return badgeTrans;
    }
    return nullptr;
}

engine::ScrollView* InvenPopup::view(Tab tab) const {
    switch (tab) {
        case Tab::FISH: return fishScrollView;
        case Tab::BG: return bgScrollView;
        case Tab::PROP: return propScrollView;
        case Tab::BADGE: return badgeScrollView;
    }
    return nullptr;
}

void InvenPopup::openTab(Tab tab) {
    // The order must follow the Tab enum: Tab::PROP is 2 and so picks the third endpoint. The
    // arrays table in onListAnswer depends on the same order.
    static const char* endpoints[] = {WebManager::WEB_API_GET_USER_FISH, WebManager::WEB_API_GET_USER_BG,
                                      WebManager::WEB_API_GET_USER_PROP, WebManager::WEB_API_GET_USER_BADGE};
    PopupManager::playButtonSound();
    if (loadingObj) loadingObj->setActive(true);
    for (Tab t : {Tab::FISH, Tab::BG, Tab::PROP, Tab::BADGE})
        if (engine::ScrollView* v = view(t)) v->gameObject().setActive(t == tab);
    // Old rows go now because onListAnswer only appends; otherwise choosing the same tab twice
    // would list its entries twice.
    if (engine::GameObject* g = grid(tab)) EconomyUi::clearRows(*g);
    // The tab is captured with the request, so a late answer still fills the grid it was asked
    // for, even if the player has moved to another tab.
    startRoutine(EconomyUi::request(
        endpoints[static_cast<int>(tab)], EconomyUi::signedInKeys(),
        [this, tab](const std::string& code, const json& answer) { onListAnswer(tab, code, answer); }, false));
}

void InvenPopup::onListAnswer(Tab tab, const std::string& code, const json& answer) {
    static const char* arrays[] = {"fish", "bg", "prop", "badge"};
    engine::GameObject* g = grid(tab);
    if (code != "S0" || !g) return;  // the indicator stays until a later list arrives
    auto it = answer.find(arrays[static_cast<int>(tab)]);
    // Counts the object entries, whether or not a row could be built; prop rows take it as their
    // group number, so no two of them share one.
    int index = 0;
    if (it != answer.end() && it->is_array())
        for (const json& e : *it) {
            if (!e.is_object()) continue;
            switch (tab) {
                case Tab::FISH: {
                    if (!fishItemObj) break;
                    // The template must carry an InvenFishItem. The setter takes no arguments, so
                    // the fields are filled before it is called; the other tabs follow the same
                    // pattern.
                    auto* row = EconomyUi::addRow(*fishItemObj, *g).getComponent<InvenFishItem>();
                    row->fishKey = AnswerValues::int64Of(e, "key").value_or(0);
                    row->fishIdx = AnswerValues::int32Of(e, "index").value_or(0);
                    row->use = byteOf(e, "use");
                    row->buyDate = AnswerValues::textOf(e, "date");
                    row->todayDate = AnswerValues::textOf(e, "today");
                    row->setFishItem();
                    break;
                }
                case Tab::BG: {
                    if (!bgItemObj) break;
                    auto* row = EconomyUi::addRow(*bgItemObj, *g).getComponent<InvenBGItem>();
                    row->bgCode = AnswerValues::int64Of(e, "key").value_or(0);
                    row->bgidx = AnswerValues::int32Of(e, "index").value_or(0);
                    row->use = byteOf(e, "use");
                    row->setBGItem();
                    break;
                }
                case Tab::PROP: {
                    if (!propItemObj) break;
                    auto* row = EconomyUi::addRow(*propItemObj, *g).getComponent<InvenPropItem>();
                    row->propCode = AnswerValues::int64Of(e, "key").value_or(0);
                    row->propIdx = AnswerValues::int32Of(e, "index").value_or(0);
                    row->use = byteOf(e, "use");
                    row->setPropItem(index);
                    break;
                }
                case Tab::BADGE: {
                    if (!badgeItemObj) break;
                    auto* row = EconomyUi::addRow(*badgeItemObj, *g).getComponent<InvenBadgeItem>();
                    row->badgeKey = AnswerValues::int64Of(e, "key").value_or(0);
                    row->badgeIndex = AnswerValues::int32Of(e, "index").value_or(0);
                    row->badgeEquip = byteOf(e, "equip");
                    row->badgePack = byteOf(e, "pack");
                    row->badgeDate = AnswerValues::int32Of(e, "date").value_or(0);
                    row->setBadgeItem();
                    break;
                }
            }
            ++index;
        }
    // Also reached when the array is absent or empty, so an empty list still gets its layout and
    // the indicator goes away.
    resetTab(tab);
    if (loadingObj) loadingObj->setActive(false);
}

// Lays the tab out after a short delay and decides whether it scrolls. The tab number in the
// timer's name gives each tab its own, such as "reset3" for badges.
void InvenPopup::resetTab(Tab tab) {
    invoke("reset" + std::to_string(static_cast<int>(tab)), kResetDelay, [this, tab] {
        engine::GameObject* g = grid(tab);
        if (!g) return;
        int rows = 0;
        // Hidden rows and rows awaiting destruction can still be among the children. With nine
        // children, one of them just removed, the count is 8, which does not exceed kStillRows, so
        // the list stays still.
        for (const auto& child : g->children())
            if (child->activeSelf() && !child->isPendingDestroy()) ++rows;
        EconomyUi::relayout(*g, view(tab), true, rows > kStillRows);
    });
}

void InvenPopup::removeRow(engine::GameObject& row, Tab tab) {
    // Hidden before being destroyed, so that code walking the children, such as normalBg and
    // unEquipBadge, already passes over it.
    row.setActive(false);
    row.destroy();
    // The first layout happens at once; the delayed one from resetTab then counts the remaining
    // rows and settles scrolling.
    if (engine::GameObject* g = grid(tab)) EconomyUi::relayout(*g, view(tab), false);
    resetTab(tab);
}

void InvenPopup::normalBg() {
    if (!bgTrans) return;
    for (const auto& child : bgTrans->children())
        if (auto* row = child->getComponent<InvenBGItem>(); row && row->use == 1 && child->activeSelf()) {
            row->normalBG();
            return;
        }
}

void InvenPopup::unEquipBadge() {
    if (!badgeTrans) return;
    for (const auto& child : badgeTrans->children())
        if (auto* row = child->getComponent<InvenBadgeItem>(); row && row->badgeEquip == 1 && child->activeSelf()) {
            row->unEquipBadge();
            return;
        }
}
