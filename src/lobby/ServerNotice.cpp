/*
 * Runs a queue of notices through a small state machine that update() advances once per call. A
 * record stays at the front of the queue while its label scrolls and is erased only after the move
 * ends, which lets an interrupted scroll start over with the same record. When the queue runs dry
 * the object hides itself.
 */
#include "lobby/ServerNotice.h"

#include "core/Global.h"
#include "engine/anim/Tween.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"

namespace {
// `from` must not be empty. Stepping past the inserted text keeps a replacement that contains
// `from` from being matched again: "a" to "aa" turns "aba" into "aabaa" and stops.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}
}  // namespace

// "Ann;500;x" gives "Ann" for {0} and "500" for {1}; anything after a second semicolon is dropped.
// Without a semicolon the whole text goes to {0} and {1} becomes empty.
std::string ServerNotice::congratulation(const std::string& tLabel) {
    std::size_t cut = tLabel.find(';');
    std::string first = tLabel.substr(0, cut);
    std::string second = cut == std::string::npos ? std::string() : tLabel.substr(cut + 1);
    if (std::size_t more = second.find(';'); more != std::string::npos) second.resize(more);
    std::string text = Global::localize("LINE_CONG");
    // fill {1} first so a name containing "{1}" is not filled again
    replaceAll(text, "{1}", second);
    replaceAll(text, "{0}", first);
    return text;
}

void ServerNotice::setServerNotice(std::int32_t type, const std::string& notice) {
    contentData.push_back({type, notice});
}

void ServerNotice::update() {
    if (contentData.empty()) return;
    switch (runType) {
    case 0:
        runType = 2;
        break;
    case 2: {
        if (!scllLabel) {
            // Without a label there is nothing to scroll, so the record counts as finished and the
            // queue still drains.
            runType = 4;
            break;
        }
        engine::Transform& t = scllLabel->transform();
        t.setLocalPosition(1030, t.localPosition().y, 0);
        if (contentData.front().type == 0) scllLabel->text = congratulation(contentData.front().tLabel);
        // The state changes before the move starts, so the completion callback's 4 cannot be
        // overwritten by this 3.
        runType = 3;
        engine().tweens()
            .localMove(scllLabel->gameObject(), {-830, t.localPosition().y, 0}, 20.0f)
            .onComplete([this] { runType = 4; });
        break;
    }
    case 4:
        contentData.erase(contentData.begin());
        if (contentData.empty()) {
            gameObject().setActive(false);
            runType = 0;
        } else {
            runType = 2;
        }
        break;
    default:
        break;  // scrolling
    }
}

// When case 4 hides the object the state is 4, not 3, so this restart applies only to a scroll
// that was cut short.
void ServerNotice::onDisable() {
    // Hidden mid-scroll: the move is gone with the object's tweens; restart that record.
    if (runType == 3) {
        if (scllLabel && engine::Engine::current()) engine().tweens().killAll(scllLabel->gameObject());
        runType = 2;
    }
}

void ServerNotice::remap(const engine::CloneMap& map) {
    scllLabel = map.map(scllLabel);
    noticeBG = map.map(noticeBG);
}
