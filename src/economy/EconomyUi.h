#pragma once
// Pieces every economy popup and row uses: texts, buttons shown through their label's
// parent, remote pictures, row lists under a grid, the signed-in request keys and a web
// request that takes "LoadingPopup" down once it has ended, whatever the answer was.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "web/WebManager.h"

namespace engine {
class GameObject;
class Label;
class Routine;
class ScrollView;
class UITexture;
}  // namespace engine

namespace EconomyUi {

void setText(engine::Label* label, const std::string& text);
// A button's visibility is its label's parent object's.
void showButton(engine::Label* buttonLabel, bool show);
// Starts loading the remote picture `name` into `target`; a failed load keeps the picture.
void loadPicture(engine::UITexture* target, const std::string& name, std::weak_ptr<const void> owner);

// A row made from the dormant template `tpl` under `grid`: scale 1, position 0, active.
engine::GameObject& addRow(const engine::GameObject& tpl, engine::GameObject& grid);
// Takes every row out at once (hidden now, destroyed at the end of the frame).
void clearRows(engine::GameObject& grid);
// Lays the grid out again and fits its scroll view to it; `scrollable` false keeps the list still.
void relayout(engine::GameObject& grid, engine::ScrollView* view, bool backToTop, bool scrollable = true);

// {"uniqid": id as text, "loginkey": the key}.
nlohmann::json signedInKeys();
// Both lobby balance labels from UserMenuData.
void showBalances();

// The standard call; with `loading`, "LoadingPopup" shows first and hides once the request
// has ended, also after an answer without a code. "ES" is the same-user box.
engine::Routine request(std::string endpoint, nlohmann::json table, WebManager::AnswerHandler handler, bool loading);

}  // namespace EconomyUi
