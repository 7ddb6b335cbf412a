#pragma once
// Small helpers over the popup registry for the boot and the account forms. Every text is
// a localised key. All of them do nothing when there is no registry.

#include <functional>
#include <string>

namespace engine {
class GameObject;
}
class MessageBox;

namespace BootPopups {

engine::GameObject* show(const std::string& name);
void hide(const std::string& name);
// The message box with localised texts; an empty cancel key gives the one-button layout.
MessageBox* box(const std::string& messageKey, const std::string& okKey, const std::string& cancelKey = {});
// A refusal: the message and one "OK"; the form stays open.
void refusal(const std::string& messageKey);
void showLoading();
void hideLoading();

}  // namespace BootPopups
