/*
 * Shared helpers for the economy's popups and rows. A list is typically rebuilt with clearRows,
 * then addRow for each entry, then relayout, while request wraps a web call in the loading popup.
 * The label, button and picture helpers accept null targets, so callers needn't check optional
 * template fields.
 */
#include "economy/EconomyUi.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"

namespace EconomyUi {

void setText(engine::Label* label, const std::string& text) {
    if (label) label->text = text;
}

void showButton(engine::Label* buttonLabel, bool show) {
    if (buttonLabel && buttonLabel->gameObject().parent()) buttonLabel->gameObject().parent()->setActive(show);
}

void loadPicture(engine::UITexture* target, const std::string& name, std::weak_ptr<const void> owner) {
    if (!target || name.empty()) return;
    // The callback holds target as a raw pointer, so pass an owner that expires no later than the
    // target does.
    WebManager::loadAdressAsyncFile<std::string>(
        name, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); }, std::move(owner));
}

engine::GameObject& addRow(const engine::GameObject& tpl, engine::GameObject& grid) {
    engine::GameObject& row = engine::GameObject::instantiate(tpl, grid);
    row.transform().setLocalScale(1.f);
    row.transform().setLocalPosition(0, 0, 0);
    row.setActive(true);
    return row;
}

void clearRows(engine::GameObject& grid) {
    // Destruction waits for the end of the frame, so rows are deactivated first; otherwise old and
    // new ones would show together.
    for (const auto& child : grid.children()) {
        child->setActive(false);
        child->destroy();
    }
}

void relayout(engine::GameObject& grid, engine::ScrollView* view, bool backToTop, bool scrollable) {
    auto* g = grid.getComponent<engine::Grid>();
    if (g) g->reposition();
    if (!view) return;
    // The extent is read after reposition so that it reflects the current rows.
    if (g) view->contentSize = g->extent();
    view->vertical = scrollable;
    if (backToTop) view->resetPosition();
}

nlohmann::json signedInKeys() {
    return nlohmann::json{{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}};
}

void showBalances() {
    if (Menu::instance) Menu::instance->refreshBalances();
}

// The parameters are taken by value because the coroutine outlives the caller's statement and must
// own them while it is suspended.
engine::Routine request(std::string endpoint, nlohmann::json table, WebManager::AnswerHandler handler, bool loading) {
    if (loading) LobbyDialogs::showLoading();
    co_await WebManager::call(std::move(endpoint), std::move(table), std::move(handler), WebManager::TREAT_SAME_USER);
    if (loading) LobbyDialogs::hideLoading();
}

}  // namespace EconomyUi
