/*
 * Rebuilds the odds table from the global score tables whenever the popup is enabled, so a table
 * that changed while it was hidden shows up at the next opening. onEnable sets the localized
 * captions, discards the old rows, then adds an optional return-to-player row and one row per
 * paying record. Each record's key goes through pictureOf to find its symbol, and the finished
 * grid's extent sizes the scroll view.
 */
#include "lobby/OddsPopup.h"

#include <string>

#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "lobby/PopupManager.h"

void OddsPopup::awake() { registerHandler("clickClose", [this] { clickClose(); }); }

// Only deactivates the object; the rows stay until the next onEnable replaces them.
void OddsPopup::clickClose() {
    PopupManager::playButtonSound();
    gameObject().setActive(false);
}

double OddsPopup::returnToPlayer = 0;

// Negative reel entries are skipped, so reels {-1, 7, 7, -1} give 7. A matching board row with
// four negative entries does not end the search; later rows are still tried.
int OddsPopup::pictureOf(int listKey) {
    for (const auto& [key, board] : Global::gscBoardhData) {
        if (board.sbScoreList != listKey) continue;
        for (int pic : {board.reel1, board.reel2, board.reel3, board.reel4})
            if (pic >= 0) return pic;
    }
    return -1;
}

namespace {

// The parity of `i` picks the stripe colour, so callers pass one running index across all rows.
engine::GameObject& row(engine::GameObject& rows, int i) {
    engine::GameObject& r = rows.createChild("row" + std::to_string(i));
    auto& bg = r.addComponent<engine::Sprite>();
    bg.size = {590, 64};
    bg.look.radius = 12;
    bg.look.borderWidth = 0;
    bg.look.top = bg.look.bottom = (i % 2) ? engine::Color{18, 60, 96, 235} : engine::Color{12, 44, 76, 235};
    return r;
}

engine::Label& text(engine::GameObject& r, const std::string& t, float x, float width, engine::TextAlign align) {
    engine::GameObject& o = r.createChild("text");
    o.transform().setLocalPosition(x, 0, 0);
    auto& l = o.addComponent<engine::Label>();
    l.size = {width, 56};
    l.depth = 1;
    l.style.size = 28;
    l.style.outline = 2;
    l.style.align = align;
    l.wrap = false;
    l.text = t;
    return l;
}

}  // namespace

void OddsPopup::onEnable() {
    // The title and the button speak the player's language, not the template's words.
    if (engine::GameObject* box = gameObject().findChild("box")) {
        engine::GameObject* close = box->findChild("closeBtn");
        for (const auto& [o, key] : {std::pair{box->findChild("title"), "ODDS"},
                                     std::pair{close ? close->findChild("label") : nullptr, "OK"}})
            if (auto* l = o ? o->getComponent<engine::Label>() : nullptr) l->text = Global::localize(key);
    }
    // Without a content object the captions above are still localized; only the table is left out.
    if (!content) return;
    for (auto& ch : content->children()) ch->destroy();
    // a fresh holder, since destroyed rows still count as children until the frame ends
    engine::GameObject& rows = content->createChild("rows");
    auto& grid = rows.addComponent<engine::Grid>();
    grid.cell = {600, 70};
    grid.columns = 1;
    rows.transform().setLocalPosition(-300, 0, 0);
    int i = 0;
    if (returnToPlayer > 0) {
        engine::GameObject& r = row(rows, i++);
        // Rounds to tenths of a percent, then puts the point before the last digit: 0.9537 becomes
        // 954 and shows as "95.4".
        const std::string percent = std::to_string(static_cast<int>(returnToPlayer * 1000 + 0.5));
        text(r, Global::formatText(Global::localize("ODDS_RTP"), {percent.substr(0, percent.size() - 1) + "." + percent.back()}),
             0, 560, engine::TextAlign::Center);
    }
    // Paying runs only: the table's sentinel and "no win" records have no run or no pay.
    for (const auto& [key, rec] : Global::gscListData) {
        if (rec.slLine < 1 || rec.slScore <= 0) continue;
        // A record with no picture (-1) keeps its row and shows only the run length and pay.
        const int pic = pictureOf(key);
        engine::GameObject& r = row(rows, i++);
        if (pic >= 0) {
            engine::GameObject& icon = r.createChild("symbol");
            icon.transform().setLocalPosition(-230, 0, 0);
            auto& sp = icon.addComponent<engine::Sprite>();
            sp.image = Global::formatText("Texture/Odds/Symbol{0}", {pic});
            sp.size = {56, 56};
            sp.depth = 1;
        }
        text(r, "\u00d7 " + std::to_string(rec.slLine), -110, 140, engine::TextAlign::Left);
        text(r, "= " + Global::formatN0(rec.slScore), 120, 300, engine::TextAlign::Right);
    }
    // Runs after the last row is added, because the extent read below becomes the scrollable size.
    grid.reposition();
    if (auto* sv = gameObject().getComponentInChildren<engine::ScrollView>()) {
        sv->contentSize = grid.extent();
        sv->resetPosition();
    }
}

// A clone has to fill its own content object, not the one belonging to its template.
void OddsPopup::remap(const engine::CloneMap& map) { content = map.map(content); }
