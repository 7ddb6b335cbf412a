#pragma once
// What the social popups share: the web call that reaches its handler with every answer (so a
// popup's loading mark is hidden whatever comes back), player names and messages shown as
// typed, pictures and badges of players, and the rows made from a popup's row prototype.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {
class Component;
class GameObject;
class Label;
class Routine;
class UITexture;
}  // namespace engine

namespace SocialView {

using Handler = std::function<void(const std::string& code, const nlohmann::json& answer)>;

// "uniqid" and "loginkey" of the signed-in player.
nlohmann::json signedInKeys();
// POSTs `table` to `endpoint`. `handler` runs for every answer that arrives: with its "code"
// ("" when it has none or cannot be read) and the answer object. After it, an "ES" answer
// shows "SAME_USER" whose OK quits. A transport failure is the channel's quit box.
engine::Routine request(std::string endpoint, nlohmann::json table, Handler handler);
// The same for a GET without a body.
engine::Routine requestGet(std::string endpoint, Handler handler);

void setText(engine::Label* label, const std::string& text);
// A player's nickname or message: shown exactly as typed, never as link markup.
void setPlainText(engine::Label* label, const std::string& text);
// Clears `target`, then shows the badge `badgeIdx` when it is above 0 and in the table.
void showBadge(engine::Component& owner, engine::UITexture* target, int badgeIdx);
// The player's picture "<IMGURL><id>.jpg" into `target` (the built-in picture on failure);
// the download belongs to `owner`.
void showUserPicture(engine::Component& owner, engine::UITexture* target, std::int64_t uid);

// A copy of the (inactive) row prototype under `parent`, active, at scale 1 and local 0.
engine::GameObject& addRow(const engine::GameObject& prototype, engine::GameObject& parent);
// Hides and destroys every row under `parent` (the grid skips them at once).
void clearRows(engine::GameObject* parent);
// Lays the grid on `parent` out again and fits the scroll view above it; with `toTop` the
// list scrolls back to its start. Dragging is allowed only beyond `dragAbove` rows.
void relayout(engine::GameObject* parent, bool toTop, int dragAbove);
// Rows under `parent` that are still shown.
int rowCount(engine::GameObject* parent);

}  // namespace SocialView
