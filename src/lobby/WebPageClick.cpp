/*
 * Maps the click position to the link under it on the label of the same game object and passes its
 * URL to the platform; without a label or a link there, nothing happens.
 */
#include "lobby/WebPageClick.h"

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"

void WebPageClick::OnClick(engine::Vec2 world) {
    auto* label = gameObject().getComponent<engine::Label>();
    if (!label) return;
    std::string url = label->linkAt(world);
    if (url.empty()) return;
    if (engine::Platform* p = engine::Platform::of(engine())) p->openURL(url);  // refuses non-web schemes
}
