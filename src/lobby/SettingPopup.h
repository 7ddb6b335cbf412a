#pragma once
// The lobby's settings popup ("SettingPopup"): volume (applied to the playing channels at
// once and stored), language (switched live and stored), log-out, password change and the
// lobby music's credit with a link to its page, and the reality check's interval. Main
// thread only.

#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class DropDown;
class Label;
class Slider;
}  // namespace engine

class SettingPopup : public engine::Cloneable<SettingPopup> {
public:
    // The lobby music's credit (settings; the defaults name the built-in track). An empty
    // page address shows the link text without a link.
    static std::string musicTeam;
    static std::string musicTitle;
    static std::string musicPageUrl;

    // Language names in the order of the localised-text table's columns.
    static const std::vector<std::string>& languageNames();

    engine::Label* titleLabel = nullptr;
    engine::Label* volumeLabel = nullptr;
    engine::Label* langLabel = nullptr;
    engine::Label* logoutLabel = nullptr;
    engine::Label* changePwdLabel = nullptr;
    engine::Label* musicProvLabel = nullptr;
    engine::Label* teamNameLabel = nullptr;
    engine::Label* musicNameLabel = nullptr;
    engine::Label* webPageLabel = nullptr;
    engine::Label* langlistLabel = nullptr;
    engine::Label* teamLabel = nullptr;
    engine::Label* musicLabel = nullptr;
    engine::Label* webLabel = nullptr;
    engine::Slider* volumeSlider = nullptr;
    engine::DropDown* lngPopupList = nullptr;
    // The reality check's interval: its caption and the choice list (off, 15, 30, 60 minutes).
    engine::Label* realityLabel = nullptr;
    engine::DropDown* realityList = nullptr;
    std::vector<std::string> listItems;

    void localizeLang();
    void trigerVolume();
    void choiceListItem();
    void choiceReality();
    void clickLogOut();
    void gotoTitle();
    void clickChangePwd();
    void clickClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    bool filling_ = false;  // widgets are being set from the stored values
};
