/*
 * Carries the social popups' web calls and the upkeep of their lists. request() and requestGet()
 * wait on the WebManager and send every body through dispatch(), which decodes it, runs the
 * handler and then checks for "ES". For lists, clearRows() and addRow() change what is under a
 * parent, and relayout() then has to run to fit the grid and the scroll view to the new rows.
 */
#include "social/SocialView.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace SocialView {

namespace {

void dispatch(const std::string& body, const Handler& handler) {
    auto answer = WebManager::decodeAnswer(body);
    // Stays empty unless "code" is a string: an answer of {"code": 5} reaches the handler with ""
    // as its code.
    std::string code;
    if (answer)
        if (auto it = answer->find("code"); it != answer->end() && it->is_string()) code = it->get<std::string>();
    try {
        if (handler) handler(code, answer ? *answer : json::object());
    } catch (const std::exception& e) {
        // A malformed answer must not take the frame down; the action simply does not happen.
        Log::warn("social: answer handler failed: ", e.what());
    }
    // Outside the try, so the box appears even when the handler threw.
    if (code == "ES") LobbyDialogs::sameUser();
}

}  // namespace

// The id travels as text, so player 42 is sent as "42" and not as a number.
json signedInKeys() { return json{{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}}; }

// The parameters are taken by value because they must outlive the caller's arguments while the
// coroutine is suspended.
engine::Routine request(std::string endpoint, json table, Handler handler) {
    WebForm form = WebManager::makeForm(table);
    // An empty form means nothing is sent, so the handler does not run on this path.
    if (form.empty()) {
        Log::error("social: cannot encipher the request for ", endpoint);
        WebManager::showDisconnect();
        co_return;
    }
    // A named local, not a temporary of the co_await expression (see engine/time/Routine.h).
    WebManager::CallbackPost onBody = [handler = std::move(handler)](const std::string& body) { dispatch(body, handler); };
    co_await WebManager::webEnumerator(std::move(endpoint), std::move(form), std::move(onBody));
}

engine::Routine requestGet(std::string endpoint, Handler handler) {
    WebManager::CallbackGet onBody = [handler = std::move(handler)](const std::string& body) { dispatch(body, handler); };
    co_await WebManager::webEnumerator(std::move(endpoint), std::move(onBody));
}

void setText(engine::Label* label, const std::string& text) {
    if (label) label->text = text;
}

void setPlainText(engine::Label* label, const std::string& text) {
    if (label) label->text = engine::TextRenderer::escapeMarkup(text);
}

void showBadge(engine::Component& owner, engine::UITexture* target, int badgeIdx) {
    if (!target) return;
    // Cleared before the checks, so a reused row does not keep the previous player's badge when
    // there is none to show.
    target->clearImage();
    if (badgeIdx <= 0) return;
    const BadgeData* rec = Global::gBadgeData.find(badgeIdx);
    if (!rec) return;
    WebManager::loadAdressAsyncFile<std::string>(
        rec->fileName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
        owner.gameObject().lifetime());
}

void showUserPicture(engine::Component& owner, engine::UITexture* target, std::int64_t uid) {
    if (!target) return;
    // Unlike showBadge(), this clears nothing first: the target keeps its image until bytes
    // arrive.
    owner.startRoutine(WebManager::GetUserPicture(WebManager::IMGURL + std::to_string(uid) + ".jpg",
                                                  [target](const std::vector<std::uint8_t>& bytes) {
                                                      target->setImageBytes(std::string(bytes.begin(), bytes.end()));
                                                  }));
}

engine::GameObject& addRow(const engine::GameObject& prototype, engine::GameObject& parent) {
    engine::GameObject& row = engine::GameObject::instantiate(prototype, parent);
    row.transform().setLocalPosition(0, 0, 0);
    row.transform().setLocalScale({1, 1, 1});
    row.setActive(true);
    return row;
}

void clearRows(engine::GameObject* parent) {
    if (!parent) return;
    for (auto& child : parent->children()) {
        // Hidden as well as destroyed, so rowCount() stops counting the row even while it is still
        // among the children.
        child->setActive(false);
        child->destroy();
    }
}

int rowCount(engine::GameObject* parent) {
    int n = 0;
    if (parent)
        for (auto& child : parent->children()) n += child->activeSelf() ? 1 : 0;
    return n;
}

void relayout(engine::GameObject* parent, bool toTop, int dragAbove) {
    if (!parent) return;
    auto* grid = parent->getComponent<engine::Grid>();
    // Reposition first, as the extent read below should describe the new layout.
    if (grid) grid->reposition();
    engine::ScrollView* view = nullptr;
    // Takes the nearest ScrollView above the parent; one on the parent itself is not considered.
    for (engine::GameObject* o = parent->parent(); o && !view; o = o->parent()) view = o->getComponent<engine::ScrollView>();
    if (!view) return;
    if (grid) view->contentSize = grid->extent();
    // With dragAbove 4, four shown rows stay fixed and a fifth allows dragging.
    view->vertical = rowCount(parent) > dragAbove;
    if (toTop) view->resetPosition();
}

}  // namespace SocialView
