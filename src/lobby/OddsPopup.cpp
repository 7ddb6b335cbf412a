#include "lobby/OddsPopup.h"

#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "lobby/PopupManager.h"

void OddsPopup::awake() { registerHandler("clickClose", [this] { clickClose(); }); }

void OddsPopup::clickClose() {
    PopupManager::playButtonSound();
    gameObject().setActive(false);
}

void OddsPopup::onEnable() {
    if (!content) return;
    for (auto& ch : content->children()) ch->destroy();
    // a fresh holder, since destroyed rows still count as children until the frame ends
    engine::GameObject& rows = content->createChild("rows");
    auto& grid = rows.addComponent<engine::Grid>();
    grid.cell = {600, 56};
    grid.columns = 1;
    rows.transform().setLocalPosition(-300, 0, 0);
    int i = 0;
    for (const auto& [key, row] : Global::gscListData) {
        engine::GameObject& r = rows.createChild("row" + std::to_string(i));
        auto& bg = r.addComponent<engine::Sprite>();
        bg.size = {590, 50};
        bg.look.radius = 10;
        bg.look.borderWidth = 0;
        bg.look.top = bg.look.bottom = (i % 2) ? engine::Color{18, 60, 96, 220} : engine::Color{12, 44, 76, 220};
        auto& l = r.addComponent<engine::Label>();
        l.size = {560, 50};
        l.depth = 1;
        l.style.size = 24;
        l.style.align = engine::TextAlign::Left;
        l.text = "#" + std::to_string(row.slItem) + "  x" +
                 std::to_string(row.slLine) + "   " + Global::formatN0(row.slScore);
        ++i;
    }
    grid.reposition();
    if (auto* sv = gameObject().getComponentInChildren<engine::ScrollView>()) {
        sv->contentSize = grid.extent();
        sv->resetPosition();
    }
}

void OddsPopup::remap(const engine::CloneMap& map) { content = map.map(content); }
