#pragma once
// The player card ("OtherUserPopup"): another player's picture, badge and nickname, a view of
// that player's aquarium (background, fish and props, asked for 0.5 s after the card shows)
// and, where the opener allows it, a button that sends a friend request.
//
// Every opener (rank, friend, mail and gift rows) goes through open(), which ignores ids of 0
// or less and the player's own id. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class UITexture;
}  // namespace engine

class OtherUserPopup : public engine::Cloneable<OtherUserPopup> {
public:
    static constexpr float kLoadDelay = 0.5f;

    engine::UITexture* userIMg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* nameLabel = nullptr;
    std::int64_t userUId = 0;
    engine::Label* addFrLabel = nullptr;  // its parent is the friend-request button
    engine::GameObject* loadingGage = nullptr;
    engine::GameObject* fishParent = nullptr;
    engine::UITexture* bgAquaImg = nullptr;
    engine::UITexture* bgAquaBaseImg = nullptr;

    // The aquarium of the last answer, as placed.
    struct PropPlace {
        std::int64_t key = 0;
        int idx = 0;
        int layer = 0;
        float posx = 0, posy = 0;
    };
    int aquaBg = -1;  // the background's code (-1: none answered)
    std::vector<int> aquaFish;
    std::vector<PropPlace> aquaProps;

    // Shows the card for `uid` with the opener's picture, badge and name (nullptr: none).
    // Nothing happens for an id of 0 or less or one's own id. Returns the card, or nullptr.
    static OtherUserPopup* open(std::int64_t uid, const std::string& nick, const engine::UITexture* picture,
                                const engine::UITexture* badge, bool showAddFriend);

    void showAddFriendBtn(bool show);
    void clickAddFriend();
    void clickClose();
    // Reads a "GetUserOther.php" answer into the aquarium view.
    void onAquariumAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void requestAquarium();
    void placeAquarium();
};
