/*
 * Registers a template factory for each social popup and row under its class name. Each callback
 * receives a component and the template's JSON, and passes the component's reference fields to
 * link() along with the TemplateRefs; LocalizedCaption reads a plain text instead. Every key is
 * spelled exactly like the field it fills, so a field renamed in its class needs the key here and
 * in the templates changed with it, or the two spellings drift apart.
 */
#include "social/SocialComponents.h"

#include "engine/assets/TemplateFields.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "social/LocalizedCaption.h"
#include "social/card/OtherUserPopup.h"
#include "social/friends/FindItem.h"
#include "social/friends/FriendItem.h"
#include "social/friends/FriendPopup.h"
#include "social/gifts/GiftItem.h"
#include "social/gifts/GiftPopup.h"
#include "social/gifts/SendPopup.h"
#include "social/mail/SMSItem.h"
#include "social/mail/SMSPopup.h"
#include "social/mail/SMSReadPopup.h"
#include "social/mail/SMSSendPopup.h"
#include "social/rank/RankItem.h"
#include "social/rank/RankPopup.h"

namespace {

using json = nlohmann::json;
using engine::TemplateRefs;
using namespace engine::fields;

// Friend and request rows share their fields.
template <class Row>
void playerRow(Row& row, const json& p, TemplateRefs& r) {
    // Works for any Row that has these three members; a row type lacking one fails to compile.
    // Mail and ranking rows cannot use it, as their picture field is userPic and not frImg.
    link(r, p, "frImg", row.frImg);
    link(r, p, "badgeImg", row.badgeImg);
    link(r, p, "nameLabel", row.nameLabel);
}

}  // namespace

void registerSocialComponents() {
    // The key is a value and not a reference to another object, so the TemplateRefs parameter goes
    // unused. A caption whose key is empty leaves its label's text alone.
    reg<LocalizedCaption>("LocalizedCaption", [](LocalizedCaption& c, const json& p, TemplateRefs&) { c.key = text(p, "key"); });
    reg<FriendPopup>("FriendPopup", [](FriendPopup& f, const json& p, TemplateRefs& r) {
        // The first std::pair fixes the element type of the whole list, and the braced pairs after
        // it must convert to that type. A field of another pointer type therefore cannot join this
        // loop and needs its own link() call.
        for (auto [key, field] : {std::pair{"loadingObj", &f.loadingObj}, {"gameFrItemObj", &f.gameFrItemObj},
                                  {"fbFrItemObj", &f.fbFrItemObj}, {"fbIvtItemObj", &f.fbIvtItemObj},
                                  {"fndItemObj", &f.fndItemObj}, {"gameFrTrans", &f.gameFrTrans},
                                  {"findFrTrans", &f.findFrTrans}, {"fbFrTrans", &f.fbFrTrans},
                                  {"fbFrIntTrans", &f.fbFrIntTrans}, {"gameFrPanel", &f.gameFrPanel},
                                  {"findFrPanel", &f.findFrPanel}, {"fbFrPanel", &f.fbFrPanel},
                                  {"fbFrIntPanel", &f.fbFrIntPanel}, {"fbNeedLoginObj", &f.fbNeedLoginObj},
                                  {"findForm", &f.findForm}})
            link(r, p, key, *field);
        // A second loop, because these fields form a list with its own element type. The key
        // "fintInpLabel" follows the field's spelling, so keep the two alike.
        for (auto [key, field] : {std::pair{"titleLabel", &f.titleLabel}, {"gameFrLabel", &f.gameFrLabel},
                                  {"fbFrLabel", &f.fbFrLabel}, {"fbFrIntLabel", &f.fbFrIntLabel},
                                  {"findFrLabel", &f.findFrLabel}, {"findTitleLabel", &f.findTitleLabel},
                                  {"fintInpLabel", &f.fintInpLabel}, {"fbLoginInfoLabel", &f.fbLoginInfoLabel},
                                  {"findUserNickLabel", &f.findUserNickLabel}, {"findAddBtnLabel", &f.findAddBtnLabel}})
            link(r, p, key, *field);
        // Linked singly, so these two need not have the type of either list above.
        link(r, p, "findUserImg", f.findUserImg);
        link(r, p, "findBadgeImg", f.findBadgeImg);
    });
    // FriendItem and FindItem are registered apart, though they are filled alike: a field added to
    // playerRow() must exist in both classes.
    reg<FriendItem>("FriendItem", [](FriendItem& i, const json& p, TemplateRefs& r) { playerRow(i, p, r); });
    reg<FindItem>("FindItem", [](FindItem& i, const json& p, TemplateRefs& r) { playerRow(i, p, r); });

    reg<SMSPopup>("SMSPopup", [](SMSPopup& s, const json& p, TemplateRefs& r) {
        link(r, p, "titleLabel", s.titleLabel);
        link(r, p, "sendBtnLabel", s.sendBtnLabel);
        link(r, p, "delBtnLabel", s.delBtnLabel);
        link(r, p, "itemObj", s.itemObj);
        link(r, p, "loadingObj", s.loadingObj);
        link(r, p, "deleteBtn", s.deleteBtn);
        link(r, p, "parentTrm", s.parentTrm);
    });
    // The player's picture is userPic here but userImg in SMSReadPopup, so lines copied between
    // the two need their key and field changed together.
    reg<SMSItem>("SMSItem", [](SMSItem& s, const json& p, TemplateRefs& r) {
        link(r, p, "nameLabel", s.nameLabel);
        link(r, p, "dateLabel", s.dateLabel);
        link(r, p, "userPic", s.userPic);
        link(r, p, "badgeImg", s.badgeImg);
        link(r, p, "toggleObj", s.toggleObj);
        link(r, p, "newPin", s.newPin);
    });
    reg<SMSReadPopup>("SMSReadPopup", [](SMSReadPopup& s, const json& p, TemplateRefs& r) {
        link(r, p, "userImg", s.userImg);
        link(r, p, "badgeImg", s.badgeImg);
        link(r, p, "userNameLabel", s.userNameLabel);
        link(r, p, "smsContentLabel", s.smsContentLabel);
        link(r, p, "delBtnLabel", s.delBtnLabel);
        link(r, p, "writeBtnLabel", s.writeBtnLabel);
        link(r, p, "loadingObj", s.loadingObj);
    });
    // nameInput, nameLabel and nameInpLabel are three separate fields, and the content fields
    // follow the same pattern. The key and the field on a line must name the same one, since the
    // compiler does not compare the string with the member.
    reg<SMSSendPopup>("SMSSendPopup", [](SMSSendPopup& s, const json& p, TemplateRefs& r) {
        link(r, p, "nameInput", s.nameInput);
        link(r, p, "contentInput", s.contentInput);
        link(r, p, "nameLabel", s.nameLabel);
        link(r, p, "contentLabel", s.contentLabel);
        link(r, p, "nameInpLabel", s.nameInpLabel);
        link(r, p, "contentInpLabel", s.contentInpLabel);
        link(r, p, "sendBtnLabel", s.sendBtnLabel);
    });

    reg<GiftPopup>("GiftPopup", [](GiftPopup& g, const json& p, TemplateRefs& r) {
        link(r, p, "titleLabel", g.titleLabel);
        link(r, p, "getBtnLabel", g.getBtnLabel);
        link(r, p, "itemObj", g.itemObj);
        link(r, p, "loadingObj", g.loadingObj);
        link(r, p, "parentTrm", g.parentTrm);
    });
    // The key "giftInfolabel" has a small l, as the field does; JSON keys are case-sensitive, so a
    // template has to write it the same way.
    reg<GiftItem>("GiftItem", [](GiftItem& g, const json& p, TemplateRefs& r) {
        link(r, p, "toggleBtn", g.toggleBtn);
        link(r, p, "userImg", g.userImg);
        link(r, p, "badgeImg", g.badgeImg);
        link(r, p, "giftInfolabel", g.giftInfolabel);
        link(r, p, "giftDate", g.giftDate);
    });
    reg<SendPopup>("SendPopup", [](SendPopup& s, const json& p, TemplateRefs& r) {
        // As in FriendPopup, the list takes its type from its first pair, so only fields of
        // titleLabel's type belong in it.
        for (auto [key, field] : {std::pair{"titleLabel", &s.titleLabel}, {"creditBtnLabel", &s.creditBtnLabel},
                                  {"giftBtnLabel", &s.giftBtnLabel}, {"conInfoLabel", &s.conInfoLabel},
                                  {"otherUserCoinInfoLabel", &s.otherUserCoinInfoLabel},
                                  {"myCoinInfoLabel", &s.myCoinInfoLabel}, {"sendBtnLabel", &s.sendBtnLabel}})
            link(r, p, key, *field);
        // These stay outside the list, so each may have a pointer type of its own.
        link(r, p, "choiceBtnObj", s.choiceBtnObj);
        link(r, p, "sendFormObj", s.sendFormObj);
        link(r, p, "coinInput", s.coinInput);
    });

    reg<RankPopup>("RankPopup", [](RankPopup& k, const json& p, TemplateRefs& r) {
        link(r, p, "titleLabel", k.titleLabel);
        link(r, p, "rankItem", k.rankItem);
        link(r, p, "loadingObj", k.loadingObj);
        link(r, p, "parentTrm", k.parentTrm);
    });
    // Both pictures end in Pic here, userPic and badgePic, while the mail and gift rows call the
    // badge badgeImg.
    reg<RankItem>("RankItem", [](RankItem& k, const json& p, TemplateRefs& r) {
        link(r, p, "rankLabel", k.rankLabel);
        link(r, p, "nameLabel", k.nameLabel);
        link(r, p, "giftLabel", k.giftLabel);
        link(r, p, "userPic", k.userPic);
        link(r, p, "badgePic", k.badgePic);
    });
    // The key "userIMg" keeps the field's unusual capitals, and the template must match them.
    reg<OtherUserPopup>("OtherUserPopup", [](OtherUserPopup& o, const json& p, TemplateRefs& r) {
        link(r, p, "userIMg", o.userIMg);
        link(r, p, "badgeImg", o.badgeImg);
        link(r, p, "nameLabel", o.nameLabel);
        link(r, p, "addFrLabel", o.addFrLabel);
        link(r, p, "loadingGage", o.loadingGage);
        link(r, p, "fishParent", o.fishParent);
        link(r, p, "bgAquaImg", o.bgAquaImg);
        link(r, p, "bgAquaBaseImg", o.bgAquaBaseImg);
    });
}
