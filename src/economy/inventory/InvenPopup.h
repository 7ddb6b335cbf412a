#pragma once
// The inventory ("InvenPopup"): what the player owns in four tabs (fish, backgrounds, props,
// badges), each list asked of the server when its tab is chosen. It opens on badges the
// first time; later showings keep the tab and rows. Rows act on their own copy (put in the
// aquarium, use, place, wear, sell) and change the screen only after the server's "S0".
// Kept by the popup registry for the run. Main thread only.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class ScrollView;
}  // namespace engine

class InvenPopup : public engine::Cloneable<InvenPopup> {
public:
    static constexpr int kStillRows = 8;  // a list of this many rows or fewer does not scroll

    enum class Tab { FISH, BG, PROP, BADGE };

    engine::Label* fishTapLabel = nullptr;
    engine::Label* bgTapLabel = nullptr;
    engine::Label* propTapLabel = nullptr;
    engine::Label* badgeTapLabel = nullptr;
    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* fishItemObj = nullptr;
    engine::GameObject* bgItemObj = nullptr;
    engine::GameObject* propItemObj = nullptr;
    engine::GameObject* badgeItemObj = nullptr;
    engine::ScrollView* fishScrollView = nullptr;
    engine::ScrollView* bgScrollView = nullptr;
    engine::ScrollView* propScrollView = nullptr;
    engine::ScrollView* badgeScrollView = nullptr;
    engine::GameObject* fishTrans = nullptr;
    engine::GameObject* bgTrans = nullptr;
    engine::GameObject* propTrans = nullptr;
    engine::GameObject* badgeTrans = nullptr;

    void clickFishTap() { openTab(Tab::FISH); }
    void clickBGTap() { openTab(Tab::BG); }
    void clickPropTap() { openTab(Tab::PROP); }
    void clickBadgeTap() { openTab(Tab::BADGE); }
    void clickClose();

    // The first background row in use / the first badge row worn loses its mark.
    void normalBg();
    void unEquipBadge();

    void resetFishTrans() { resetTab(Tab::FISH); }
    void resetBgTrans() { resetTab(Tab::BG); }
    void resetPropTrans() { resetTab(Tab::PROP); }
    void resetBadgeTrans() { resetTab(Tab::BADGE); }
    // A sold row goes: destroyed, and its list laid out again.
    void removeRow(engine::GameObject& row, Tab tab);
    // The list answer of a tab (public for tests of odd answers).
    void onListAnswer(Tab tab, const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void openTab(Tab tab);
    void resetTab(Tab tab);
    engine::GameObject* grid(Tab tab) const;
    engine::ScrollView* view(Tab tab) const;
    bool opened_ = false;
};
