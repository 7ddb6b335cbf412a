#pragma once
// The collection cards ("CollectPopUp"): one suit of 13 at a time, face up for the numbers
// held. The cards held are asked of the server once per popup object; a claim of a complete
// suit is the server's to check and pay (into the gift box), after which the suit is read
// again so the copies still held show. Kept by the popup registry. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class ScrollView;
}  // namespace engine

class CollectPopup : public engine::Cloneable<CollectPopup> {
public:
    static constexpr int kSuitSize = 13;

    engine::GameObject* collectItem = nullptr;
    engine::GameObject* collectParent = nullptr;
    engine::ScrollView* collectScrollView = nullptr;
    engine::Label* rewardBtnLabel = nullptr;
    engine::Label* rewardLabel = nullptr;
    Global::COLLECT_TYPE tapType = Global::COLLECT_TYPE::SPACE;
    std::vector<std::int16_t> collectACardList;  // CLOVER
    std::vector<std::int16_t> collectBCardList;  // SPACE
    std::vector<std::int16_t> collectCCardList;  // HEART
    std::vector<std::int16_t> collectDCardList;  // DIA

    void initCard();
    void userCollectSet(Global::COLLECT_TYPE type);
    void userCollectInit(Global::COLLECT_TYPE type);
    void clickCloverTap() { chooseSuit(Global::COLLECT_TYPE::CLOVER); }
    void clickSpaceTap() { chooseSuit(Global::COLLECT_TYPE::SPACE); }
    void clickHeartTap() { chooseSuit(Global::COLLECT_TYPE::HEART); }
    void clickDiaTap() { chooseSuit(Global::COLLECT_TYPE::DIA); }
    void clickReward();
    void clcikClose();

    std::vector<std::int16_t>* listOf(Global::COLLECT_TYPE type);
    // The picture of card `number` of a suit: "card_back" when not held, else "c5", "s5", ...
    static std::string cardPicture(Global::COLLECT_TYPE type, int number, bool held);
    void onCardsAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void chooseSuit(Global::COLLECT_TYPE type);
    void onClaimAnswer(const std::string& code, Global::COLLECT_TYPE type);
    bool loaded_ = false;
};
