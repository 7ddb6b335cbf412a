#pragma once
// The friends popup ("FriendPopup"): the friend list, the requests waiting for the player's
// answer with the search by nickname, and two social-network tabs that only show a sign-in
// notice. Lists come from the server each time their tab is chosen; while a list loads the
// tab buttons and the search ignore taps. Main thread only.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class InputField;
class Label;
class UITexture;
}  // namespace engine

class FriendPopup : public engine::Cloneable<FriendPopup> {
public:
    enum class TAP { NONE = 0, VIEW_FRIEND = 1, FIND_FRIEND = 2 };

    engine::GameObject* loadingObj = nullptr;
    // Row prototypes (inactive in the template).
    engine::GameObject* gameFrItemObj = nullptr;
    engine::GameObject* fbFrItemObj = nullptr;
    engine::GameObject* fbIvtItemObj = nullptr;
    engine::GameObject* fndItemObj = nullptr;
    engine::Label* titleLabel = nullptr;
    engine::Label* gameFrLabel = nullptr;
    engine::Label* fbFrLabel = nullptr;
    engine::Label* fbFrIntLabel = nullptr;
    engine::Label* findFrLabel = nullptr;
    engine::Label* findTitleLabel = nullptr;
    engine::Label* fintInpLabel = nullptr;  // caption of the search input (its parent)
    engine::Label* fbLoginInfoLabel = nullptr;
    // Grid parents of the four lists, and the panel of each tab.
    engine::GameObject* gameFrTrans = nullptr;
    engine::GameObject* findFrTrans = nullptr;
    engine::GameObject* fbFrTrans = nullptr;
    engine::GameObject* fbFrIntTrans = nullptr;
    engine::GameObject* gameFrPanel = nullptr;
    engine::GameObject* findFrPanel = nullptr;
    engine::GameObject* fbFrPanel = nullptr;
    engine::GameObject* fbFrIntPanel = nullptr;
    engine::GameObject* fbNeedLoginObj = nullptr;
    // The search result.
    engine::GameObject* findForm = nullptr;
    engine::UITexture* findUserImg = nullptr;
    engine::UITexture* findBadgeImg = nullptr;
    engine::Label* findUserNickLabel = nullptr;
    engine::Label* findAddBtnLabel = nullptr;
    std::int64_t finduid = 0;
    std::string findNick;
    TAP tapStatus = TAP::NONE;

    static constexpr float kRowWidth = 200.f;

    void setMyFriend();
    void setFindFriend();
    void setFacebookFriend();
    void setFacebookInviteFriend();
    void clickTapGameFriend();
    void clickTapFindFriend();
    void clickTapFBFriend();
    void clickTapFBInviteFriend();
    void clickFindFriend();
    void clickRequestFriend();
    void OnOtherUserInfo();
    void clickClose();
    void FacebookLogin() { clickClose(); }
    void allRemoveChildItem();
    // The search input (the parent of `fintInpLabel`).
    engine::InputField* searchInput() const;

    void onListAnswer(bool waiting, const std::string& code, const nlohmann::json& answer);
    void onFindAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    bool loading() const;
    void showTab(engine::GameObject* panel);
    void loadList(TAP tab);
    bool firstShown_ = false;
};
