#pragma once
// Message boxes and short notices of the lobby's popups, with localised texts. Every
// function does nothing (and returns nullptr) when there is no popup registry.

#include <functional>
#include <string>

class MessageBox;

namespace LobbyDialogs {

// The message box: two buttons when `cancelKey` is not empty, else one. `onOk` (optional)
// joins the box's OK handlers.
MessageBox* box(const std::string& messageKey, const std::string& okKey, const std::string& cancelKey = {},
                std::function<void()> onOk = {});
// The same with a text already localised and formatted ("SELL_QUESTION" with its name).
MessageBox* textBox(const std::string& text, const std::string& okKey, const std::string& cancelKey = {},
                    std::function<void()> onOk = {});
// "SAME_USER" with one OK that quits the application.
void sameUser();
// The short notice band with the localised text of `key`.
void notice(const std::string& key);
void showLoading();
void hideLoading();

}  // namespace LobbyDialogs
