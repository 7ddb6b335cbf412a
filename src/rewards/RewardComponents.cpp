/*
 * Describes to the component registry how each reward popup, and each part of the daily wheel, is
 * filled from its template entry. Every registration pairs a type name with a function that
 * receives the new component, its JSON and the reference table. Scene references go through link
 * or linkSlots; the few plain values are read directly, with a fallback when the key is absent.
 */
#include "rewards/RewardComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "rewards/dailyspin/SpinHandleObject.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "rewards/dailyspin/SpinPopup.h"
#include "rewards/dailyspin/SpinPrizeObject.h"
#include "rewards/dailyspin/SpinSwipeController.h"
#include "rewards/dailyspin/WheelRotator.h"
#include "rewards/freecharge/FreeChargePopup.h"
#include "rewards/missions/MissionItem.h"
#include "rewards/missions/MissionPopup.h"

using nlohmann::json;
using namespace engine::fields;

void registerRewardComponents() {
    reg<FreeChargePopup>("FreeChargePopup", [](FreeChargePopup& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "freeBtnLabel", c.freeBtnLabel);
        link(r, p, "freeAdsBtnLabel", c.freeAdsBtnLabel);
    });
    reg<SpinPopup>("SpinPopup", [](SpinPopup& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "freeSpinBtnLabel", c.freeSpinBtnLabel);
        link(r, p, "wheelRotator", c.wheelRotator);
        link(r, p, "indicator", c.indicator);
        link(r, p, "swipeController", c.swipeController);
        // Position in this list matters, so an entry must not be removed or moved without changing
        // which prize it stands for.
        linkSlots(r, p, "spinPrizeList", c.spinPrizeList);
    });
    // The rotator and the indicator refer to each other, and each link fills one side only, so a
    // template has to name both.
    reg<WheelRotator>("WheelRotator", [](WheelRotator& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "indicator", c.indicator);
    });
    reg<SpinIndicator>("SpinIndicator", [](SpinIndicator& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "rotator", c.rotator);
        // The component's current value is the fallback, so the default is kept in one place, the
        // class itself.
        c.contactDegrees = p.value("contactDegrees", c.contactDegrees);
    });
    reg<SpinSwipeController>("SpinSwipeController", [](SpinSwipeController& c, const json& p, engine::TemplateRefs& r) {
        // The size is taken only from an array of exactly two entries, width before height; with
        // [300] or no "size" the component keeps the size it has.
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            c.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        // Unlike the size, a missing depth is set to 0 whatever the component held before.
        c.depth = p.value("depth", 0);
        link(r, p, "pingerObj", c.pingerObj);
        link(r, p, "freeSpinObj", c.freeSpinObj);
        link(r, p, "wheelRotator", c.wheelRotator);
    });
    reg<SpinHandleObject>("SpinHandleObject", [](SpinHandleObject& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "prizeObject", c.prizeObject);
    });
    reg<SpinPrizeObject>("SpinPrizeObject", [](SpinPrizeObject& c, const json& p, engine::TemplateRefs& r) {
        // Without "index" the component keeps its initial value.
        c.index_ = p.value("index", c.index_);
        link(r, p, "uiText", c.uiText);
    });
    reg<MissionPopup>("MissionPopup", [](MissionPopup& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "missionItem", c.missionItem);
        link(r, p, "loadingObj", c.loadingObj);
        link(r, p, "missSclView", c.missSclView);
        link(r, p, "parentTrm", c.parentTrm);
    });
    reg<MissionItem>("MissionItem", [](MissionItem& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "descLabel", c.descLabel);
        link(r, p, "xpLabel", c.xpLabel);
        link(r, p, "rewardBtnLabel", c.rewardBtnLabel);
        link(r, p, "rewardBtn", c.rewardBtn);
    });
}
