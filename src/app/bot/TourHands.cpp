/*
 * Supplies the taps, scrolling and popup handling that the tours build their steps from. Each tap
 * is retried inside wait_ until it lands or kTapSeconds pass, so a button that is not ready yet
 * only delays a step.
 */
#include "app/bot/TourHands.h"

#include <algorithm>

#include "app/bot/UiDriver.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollView.h"

bool TourHands::idle() const { return !ui_.shownPopup("LoadingPopup"); }

bool TourHands::tapIn(const std::string& step, const std::string& popup, const std::string& path) {
    return wait_(step, kTapSeconds, [&] {
        engine::GameObject* go = ui_.inPopup(popup, path);
        return go && ui_.tap(*go);
    });
}

bool TourHands::tapObject(const std::string& step, engine::GameObject* object) {
    // The list may still be settling (it returns to its top just after it loads): scroll to
    // the row before every try.
    return wait_(step, kTapSeconds, [&] {
        // A null object, such as a button find() did not return, fails every try until the time is
        // up.
        if (!object || !object->activeInHierarchy()) return false;
        reveal(*object);
        return ui_.tap(*object);
    });
}

void TourHands::reveal(engine::GameObject& object) {
    auto* view = object.getComponentInParent<engine::ScrollView>();
    if (!view || !view->content) return;
    // Climbs to the list entry, which sits two levels below the content (content, grid, row), so a
    // button inside a row scrolls by its row's position.
    engine::GameObject* row = &object;
    while (row->parent() && row->parent()->parent() != view->content) row = row->parent();
    if (!row->parent()) return;
    const float y = row->transform().localPosition().y;  // rows run downwards from 0
    const engine::Vec2 max = view->maxOffset();
    // Puts the row's origin mid-view where possible: y = -600 in a view 400 high gives 400, while
    // y = -100 gives -100, raised to 0.
    view->setOffset({0, std::clamp(-y - view->size.y / 2, 0.f, max.y)});
}

bool TourHands::confirm(const std::string& step) {
    lastBox_.clear();
    return wait_(step, kTapSeconds, [&] {
        engine::GameObject* ok = ui_.messageBoxOk();
        if (!ok) return false;
        // Read before the tap, which may close the box.
        lastBox_ = ui_.messageBoxText();
        return ui_.tap(*ok);
    });
}

bool TourHands::openPopup(const std::string& step, const std::string& popup, const std::string& lobbyButton) {
    if (ui_.shownPopup(popup)) return true;
    return wait_(step, kTapSeconds, [&] {
        if (ui_.shownPopup(popup)) return true;
        if (engine::GameObject* btn = ui_.activeObject(lobbyButton)) ui_.tap(*btn);
        return false;
    });
}

bool TourHands::closePopup(const std::string& step, const std::string& popup) {
    if (!ui_.shownPopup(popup)) return true;
    return tapIn(step, popup, "box/closeBtn") && wait_(step + ": closed", kTapSeconds, [&] { return !ui_.shownPopup(popup); });
}
