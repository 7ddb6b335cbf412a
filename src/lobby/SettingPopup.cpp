/*
 * Connects the settings widgets to the sound player, the language index, the reality check
 * interval and the settings store. awake() attaches the handlers once; onEnable() then loads the
 * current values into the widgets at each showing and ends in localizeLang(), which writes the
 * captions. User changes go through trigerVolume(), choiceListItem() and choiceReality(), which
 * apply the value first and then save it. `filling_` separates the two directions: while it is
 * true, widget changes come from code and the handlers ignore them.
 */
#include "lobby/SettingPopup.h"

#include "boot/StoredLogin.h"
#include "core/Global.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/DropDown.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "play/RealityCheck.h"
#include "web/WebManager.h"

#include <algorithm>

std::string SettingPopup::musicTeam = "Brinewick Sound Team";
std::string SettingPopup::musicTitle = "Brass Lagoon";
std::string SettingPopup::musicPageUrl;

const std::vector<std::string>& SettingPopup::languageNames() {
    static const std::vector<std::string> names{"한국어", "English", "日本語"};
    return names;
}

void SettingPopup::awake() {
    static const std::pair<const char*, void (SettingPopup::*)()> buttons[] = {
        {"clickLogOut", &SettingPopup::clickLogOut},
        {"clickChangePwd", &SettingPopup::clickChangePwd},
        {"clickClose", &SettingPopup::clickClose},
    };
    // The handler names are matched as strings by the template's buttons, so a renamed method must
    // keep its name here.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
    if (volumeSlider) volumeSlider->onValueChanged += [this](float) {
        if (!filling_) trigerVolume();
    };
    if (lngPopupList) lngPopupList->onValueChanged += [this](int) {
        if (!filling_) choiceListItem();
    };
    if (realityList) realityList->onValueChanged += [this](int) {
        if (!filling_) choiceReality();
    };
}

void SettingPopup::onEnable() {
    filling_ = true;
    if (volumeSlider) volumeSlider->setValue(SoundManager::instance().default_volume, false);
    if (lngPopupList) {
        // Options already in the list are kept, and listItems copies whatever the list holds, so
        // the index chosen in the widget and the index into listItems always mean the same entry.
        if (lngPopupList->options.empty()) lngPopupList->options = languageNames();
        listItems = lngPopupList->options;
        if (Global::gLang >= 0 && Global::gLang < static_cast<int>(listItems.size()))
            lngPopupList->setValue(Global::gLang, false);
    } else {
        listItems = languageNames();
    }
    // gLang is checked against both ends because it can hold kPseudoLang, which gets its own
    // branch. With the built-in names, gLang 2 shows the third entry.
    if (Global::gLang >= 0 && Global::gLang < static_cast<int>(listItems.size()))
        engine::setLabelText(langlistLabel, listItems[static_cast<std::size_t>(Global::gLang)]);
    else if (Global::gLang == Global::kPseudoLang && listItems.size() > 1)
        engine::setLabelText(langlistLabel, Global::pseudoLocalize(listItems[1]));  // the test mode reads as English
    engine::setLabelText(teamLabel, musicTeam);
    engine::setLabelText(musicLabel, musicTitle + " \u266A");
    // Lowered before localizeLang(), which raises the flag again by itself while it refills the
    // interval list.
    filling_ = false;
    localizeLang();
}

std::string SettingPopup::serverPage(const std::string& path) {
    // The web API's origin ("http://host:port") from its base address.
    const std::string& api = WebManager::APIURL;
    // With an "http" base, scheme is 4 and the search for the path starts at 7, past the two
    // slashes of "://". If no further slash exists, end is npos and substr keeps the whole base. A
    // base without "://" gives an empty page, which localizeLang() shows as text without a link.
    const std::size_t scheme = api.find("://");
    if (scheme == std::string::npos) return {};
    const std::size_t end = api.find('/', scheme + 3);
    return api.substr(0, end) + path;
}

void SettingPopup::localizeLang() {
    // Pairs each caption field with its text key, so a new caption needs one more row here besides
    // its place in remap().
    static const std::pair<engine::Label* SettingPopup::*, const char*> captions[] = {
        {&SettingPopup::titleLabel, "SET_TITLE"},         {&SettingPopup::volumeLabel, "VOLUME"},
        {&SettingPopup::langLabel, "LANGUAGE"},           {&SettingPopup::logoutLabel, "LOGOUT"},
        {&SettingPopup::changePwdLabel, "CHANGE_PASSWORD"}, {&SettingPopup::musicProvLabel, "GET_MUSIC"},
        {&SettingPopup::teamNameLabel, "TEAM_NAME"},      {&SettingPopup::musicNameLabel, "MUSIC_NAME"},
        {&SettingPopup::webPageLabel, "WEB_PAGE"},
    };
    for (const auto& [field, key] : captions) engine::setLabelText(this->*field, Global::localize(key));
    engine::setLabelText(realityLabel, Global::localize(RealityCheck::kSettingKey));
    if (engine::GameObject* close = gameObject().findDeep("closeBtn"))  // the template's "OK"
        if (engine::GameObject* label = close->findChild("label")) engine::setLabelText(label->getComponent<engine::Label>(), Global::localize("OK"));
    if (realityList) {
        // The old flag is restored, not simply cleared, so a caller that is itself filling widgets
        // keeps its guard. Without the flag, rebuilding the options could call choiceReality() and
        // save a value nobody chose.
        const bool wasFilling = filling_;
        filling_ = true;
        realityList->options.clear();
        for (int minutes : RealityCheck::kChoices) realityList->options.push_back(RealityCheck::choiceText(minutes));
        // The position in kChoices doubles as the option index, and choiceReality() turns it back
        // into minutes through the same array; both must keep one order.
        const auto* at = std::find(RealityCheck::kChoices.begin(), RealityCheck::kChoices.end(),
                                   RealityCheck::intervalMinutes());
        realityList->setValue(static_cast<int>(at - RealityCheck::kChoices.begin()), false);
        filling_ = wasFilling;
    }
    const std::string visit = Global::localize("WEB_VISIT");
    const std::string page = musicPageUrl.empty() ? serverPage("/music") : musicPageUrl;
    engine::setLabelText(webLabel, page.empty() ? visit : "[url=" + page + "]" + visit + "[/url]");
}

void SettingPopup::trigerVolume() {
    if (!volumeSlider) return;
    SoundManager& sm = SoundManager::instance();
    // default_volume must change before allSoundVolumeSet(), which copies it to the playing
    // channels. Without a settings store the new volume still applies, but only for this run.
    sm.default_volume = volumeSlider->value();
    sm.allSoundVolumeSet();
    if (engine::SettingsStore* s = engine::Platform::currentSettings()) {
        s->setFloat("VOLUME", sm.default_volume);
        s->save();
    }
}

void SettingPopup::choiceListItem() {
    if (!lngPopupList) return;
    const int chosen = lngPopupList->value();
    // Picking the current language again stops here, which avoids a needless save and a full
    // rewrite of the captions.
    if (chosen < 0 || chosen >= static_cast<int>(listItems.size()) || chosen == Global::gLang) return;
    // The index changes before the menu and this popup rewrite their texts below, so that both are
    // rebuilt for the new language.
    Global::gLang = chosen;
    engine::setLabelText(langlistLabel, listItems[static_cast<std::size_t>(chosen)]);
    if (engine::SettingsStore* s = engine::Platform::currentSettings()) {
        s->setInt("LANGUAGE", chosen);
        s->save();
    }
    if (Menu::instance) Menu::instance->setLocalaze();
    localizeLang();
}

void SettingPopup::choiceReality() {
    if (!realityList) return;
    const int chosen = realityList->value();
    if (chosen < 0 || chosen >= static_cast<int>(RealityCheck::kChoices.size())) return;
    RealityCheck::setIntervalMinutes(RealityCheck::kChoices[static_cast<std::size_t>(chosen)]);
    if (engine::SettingsStore* s = engine::Platform::currentSettings()) s->save();
}

void SettingPopup::clickLogOut() {
    PopupManager::playButtonSound();
    // The stored sign-in goes at the press, so the next launch asks even after CANCEL.
    StoredLogin::clear();
    // gotoTitle() is handed to the box and not called here, so the scene change waits for the
    // player's answer.
    LobbyDialogs::box("LOGOUT_MSS", "OK", "CANCEL", [this] { gotoTitle(); });
}

void SettingPopup::gotoTitle() {
    Global::logout_reloading = true;
    // Popups hang under an object that survives scene changes, so without this they would still be
    // showing over the title scene.
    if (PopupManager* pm = PopupManager::instance()) pm->hideAllPopup();
    engine().scenes().loadScene("Title");
}

void SettingPopup::clickChangePwd() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->showPopup("ChangePasswordPopup");
}

void SettingPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SettingPopup");
}

void SettingPopup::remap(const engine::CloneMap& map) {
    // A copied popup still points at the original's widgets until each pointer is fixed here. A
    // widget field left out would make the clone write into the original popup.
    for (engine::Label** l : {&titleLabel, &volumeLabel, &langLabel, &logoutLabel, &changePwdLabel, &musicProvLabel,
                              &teamNameLabel, &musicNameLabel, &webPageLabel, &langlistLabel, &teamLabel, &musicLabel,
                              &webLabel, &realityLabel})
        map.fix(*l);
    map.fix(volumeSlider);
    map.fix(lngPopupList);
    map.fix(realityList);
}
