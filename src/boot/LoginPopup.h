#pragma once
// The sign-in form ("LoginPopup"): ID and password, or the games service. `onCallBack` is
// raised once after a successful sign-in by either route and then cleared; a form closed
// without success keeps its handlers for the next success. Hiding the form by any means
// stops its games-service routine (routines end with their object).

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class GameObject;
class InputField;
class Label;
class Routine;
}  // namespace engine

class LoginPopup : public engine::Cloneable<LoginPopup> {
public:
    using OnCallBack = std::function<void()>;
    // How long the games-service route waits for the player to be signed in.
    static constexpr double kGamesSignInWait = 60.0;

    engine::Label* TitleLabel = nullptr;
    engine::Label* IDLabel = nullptr;
    engine::Label* PwdLabel = nullptr;
    engine::Label* LoginLabel = nullptr;
    engine::Label* JoinLabel = nullptr;
    engine::Label* FindPwdLabel = nullptr;
    engine::InputField* IdInput = nullptr;
    engine::InputField* PwdInput = nullptr;
    engine::GameObject* googleBtn = nullptr;

    engine::UiEvent<> onCallBack;
    // The one-time grant of the last successful sign-in (read by the handlers of onCallBack).
    std::string grant;

    void clickLogin();
    void clickLoginGoogle();
    void clickJoin();
    void clickFindPassWord();
    engine::Routine loginGoogle();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void signedIn();
};
