#pragma once
// The gift box ("GiftPopup"): the gifts waiting for the player, loaded again at every
// showing, and the collecting of the ticked ones into the balances.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine
class GiftItem;

class GiftPopup : public engine::Cloneable<GiftPopup> {
public:
    enum class GIFT_TYPE { NORMAL = -1, CREDIT = 0, GIFT = 1, SPIN = 2, ITEM = 3, RANDOM_BOX = 4 };

    engine::Label* titleLabel = nullptr;
    engine::Label* getBtnLabel = nullptr;
    engine::GameObject* itemObj = nullptr;  // row prototype
    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* parentTrm = nullptr;

    static constexpr int kDragAbove = 3;

    // The three-line text of a gift row; nullopt when the kind (or the item kind) is not one
    // the box knows, so the row keeps its template text.
    static std::optional<std::string> giftText(const std::string& sender, int gtype, std::int64_t gcredit, int gcnt,
                                               int gitemtype);

    void getGiftList();
    void clickGetGift();
    void collectGiftList();
    void SendGiftMail(const std::string& giftList);
    void clcikClose();

    void onListAnswer(const std::string& code, const nlohmann::json& answer);
    void onCollectAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    std::vector<GiftItem*> ticked() const;
    void requestList();
};
