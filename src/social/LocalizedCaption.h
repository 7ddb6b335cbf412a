#pragma once
// A fixed caption of a popup (a row's button, a tab) given as a localised-text key in the
// template: the Label on the same object shows the key's text each time it is enabled, so a
// language change shows at the next opening.

#include <string>

#include "engine/scene/Component.h"

class LocalizedCaption : public engine::Cloneable<LocalizedCaption> {
public:
    std::string key;
    void onEnable() override;
};
