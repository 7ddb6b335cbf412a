#include "social/card/OtherUserPopup.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/aquarium/PopupFishManager.h"
#include "economy/aquarium/PopupPropManager.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/friends/FriendRequest.h"
#include "web/WebManager.h"

using nlohmann::json;

OtherUserPopup* OtherUserPopup::open(std::int64_t uid, const std::string& nick, const engine::UITexture* picture,
                                     const engine::UITexture* badge, bool showAddFriend) {
    // Refused ids return before the sound plays, so tapping one's own row stays silent.
    if (uid <= 0 || uid == UserMenuData::uniqId) return nullptr;
    PopupManager::playButtonSound();
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup("OtherUserPopup") : nullptr;
    // Filled before it shows, so the aquarium request names this player.
    if (!go) {
        // A card that does not exist yet is created by showing it, then switched off so that the
        // fields below are filled while it is hidden.
        go = pm ? pm->showPopup("OtherUserPopup") : nullptr;
        if (go) go->setActive(false);
    }
    auto* card = go ? go->getComponent<OtherUserPopup>() : nullptr;
    if (!card) return nullptr;
    card->userUId = uid;
    SocialView::setPlainText(card->nameLabel, nick);
    if (card->userIMg) {
        // getPopup() may hand back a card filled earlier, so a missing picture has to be cleared
        // or the previous player's would stay. The badge follows the same rule.
        if (picture) card->userIMg->copyImageFrom(*picture);
        else card->userIMg->clearImage();
    }
    if (card->badgeImg) {
        if (badge) card->badgeImg->copyImageFrom(*badge);
        else card->badgeImg->clearImage();
    }
    card->showAddFriendBtn(showAddFriend);
    // pm cannot be null here: without it go and card would be null too, and the function would
    // have returned.
    pm->showPopup("OtherUserPopup");
    return card;
}

void OtherUserPopup::awake() {
    registerHandler("clickAddFriend", [this] { clickAddFriend(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void OtherUserPopup::onEnable() {
    SocialView::setText(addFrLabel, Global::localize("ADD_FRIEND"));
    if (fishParent) PopupFishManager::clearFish(*fishParent);
    aquaBg = -1;
    aquaFish.clear();
    aquaProps.clear();
    if (bgAquaImg) {
        if (bgAquaBaseImg) bgAquaImg->copyImageFrom(*bgAquaBaseImg);
        else bgAquaImg->clearImage();
    }
    if (loadingGage) loadingGage->setActive(true);
    invoke("loadAquarium", kLoadDelay, [this] { requestAquarium(); });
}

void OtherUserPopup::showAddFriendBtn(bool show) {
    // The whole button is switched, not just its caption, and the caption's parent is the only
    // link to it.
    if (engine::GameObject* button = addFrLabel ? addFrLabel->gameObject().parent() : nullptr) button->setActive(show);
}

void OtherUserPopup::clickAddFriend() { FriendRequest::send(*this, userUId); }

void OtherUserPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("OtherUserPopup");
}

void OtherUserPopup::requestAquarium() {
    // "meuniqkey" is the player asking and "uniqkey" the player on the card, both sent as decimal
    // text.
    json keys{{"meuniqkey", std::to_string(UserMenuData::uniqId)},
              {"uniqkey", std::to_string(userUId)},
              {"loginkey", Global::gLoginKey}};
    startRoutine(SocialView::request(WebManager::WEB_API_USER_OTHER, std::move(keys),
                                     [this](const std::string& code, const json& answer) { onAquariumAnswer(code, answer); }));
}

void OtherUserPopup::onAquariumAnswer(const std::string& code, const json& answer) {
    if (loadingGage) loadingGage->setActive(false);
    if (code != "S0") return;
    if (auto bg = AnswerValues::int32Of(answer, "bgix"); bg && *bg >= 0 && bgAquaImg)
        if (const ItemBGData* rec = Global::gBGData.find(*bg)) {
            aquaBg = *bg;
            engine::UITexture* target = bgAquaImg;
            WebManager::loadAdressAsyncFile<std::string>(
                rec->fileName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
                gameObject().lifetime());
        }
    if (auto it = answer.find("fish"); it != answer.end() && it->is_array())
        for (const json& f : *it)
            if (auto ix = f.is_object() ? AnswerValues::int32Of(f, "fishix") : std::nullopt) aquaFish.push_back(*ix);
    if (auto it = answer.find("prop"); it != answer.end() && it->is_array())
        for (const json& p : *it) {
            if (!p.is_object()) continue;
            PropPlace place;
            place.key = AnswerValues::int64Of(p, "key").value_or(0);
            place.idx = AnswerValues::int32Of(p, "idx").value_or(0);
            place.layer = AnswerValues::int32Of(p, "layer").value_or(0);
            place.posx = AnswerValues::realOf(p, "posx");
            place.posy = AnswerValues::realOf(p, "posy");
            aquaProps.push_back(place);
        }
    placeAquarium();
}

void OtherUserPopup::placeAquarium() {
    if (PopupFishManager::instance && fishParent)
        for (int fish : aquaFish) PopupFishManager::instance->addFish(fish, *fishParent);
    if (PopupPropManager::instance)
        for (const PropPlace& p : aquaProps)
            PopupPropManager::instance->addProp(p.key, p.idx, static_cast<std::uint8_t>(p.layer), p.posx, p.posy, 0);
}

// Scene pointers of the class pass through here when it is cloned; a new one has to be added or it
// will not be remapped.
void OtherUserPopup::remap(const engine::CloneMap& map) {
    map.fix(userIMg);
    map.fix(badgeImg);
    map.fix(nameLabel);
    map.fix(addFrLabel);
    loadingGage = map.map(loadingGage);
    fishParent = map.map(fishParent);
    map.fix(bgAquaImg);
    map.fix(bgAquaBaseImg);
}
