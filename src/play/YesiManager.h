#pragma once
// The preview creatures announced by the game server (and the double tap on the play
// scene): requests queue up and run one at a time, in order. A running preview is a child
// of the manager's object; when it has destroyed itself the next one starts in the
// following frame. One per play scene (YesiManager::instance). Main thread only.
#include <array>
#include <deque>
#include <string>

#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class YesiManager : public engine::Cloneable<YesiManager> {
public:
    static YesiManager* instance;
    static const std::array<const char*, 7> yesiName;  // creature and template order

    std::deque<Global::STATE_FLAG> yesiTypeList;  // queued previews

    // Queues a preview; types outside PREVIEW_AREA1..PREVIEW_AREA7_1 (6..12) are dropped.
    void startYesi(Global::STATE_FLAG type);
    void startYesi(int type) { startYesi(static_cast<Global::STATE_FLAG>(type)); }
    bool isRunning() const;

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void launch(Global::STATE_FLAG type);
};
