/*
 * Registers the two giveaway components under their template names, each with a function that ties
 * its fields to the objects named in the template's JSON. link handles a single reference and
 * linkSlots an array of them.
 */
#include "rewards/giveway/GivewayComponents.h"

#include "engine/assets/TemplateFields.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "rewards/giveway/GivewayPopup.h"
#include "rewards/giveway/GivewayWining.h"

using namespace engine::fields;

void registerGivewayComponents() {
    reg<GivewayPopup>("GivewayPopup", [](GivewayPopup& g, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", g.titleLabel);
        link(r, p, "giveLabel", g.giveLabel);
        link(r, p, "WaitLabel", g.WaitLabel);
        // GivewayPopup uses one index across giftImg, gCoinPointLabel, gCoinNumIpt and
        // apllyBtnLabel, so these lists must name the prizes in the same order.
        linkSlots(r, p, "giftImg", g.giftImg);
        linkSlots(r, p, "gCoinPointLabel", g.gCoinPointLabel);
        linkSlots(r, p, "gCoinNumIpt", g.gCoinNumIpt);
        linkSlots(r, p, "apllyBtnLabel", g.apllyBtnLabel);
        link(r, p, "Give", g.Give);
        link(r, p, "Wait", g.Wait);
    });
    reg<GivewayWining>("GivewayWining", [](GivewayWining& w, const json& p, engine::TemplateRefs& r) {
        link(r, p, "titleLabel", w.titleLabel);
        link(r, p, "infoLabel", w.infoLabel);
        linkSlots(r, p, "givewayTex", w.givewayTex);
        linkSlots(r, p, "profilImg", w.profilImg);
        linkSlots(r, p, "badgeImg", w.badgeImg);
        linkSlots(r, p, "userNickName", w.userNickName);
    });
}
