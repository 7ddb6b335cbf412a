/*
 * Builds a row of belts by cloning templates once at start, then shifts them left every frame and
 * sends those past the left limit back to the right end. The wrap distance comes from the number
 * of belts made, so it is set after the last one is added.
 */
#include "play/BeltManager.h"

#include "core/Global.h"
#include "core/Log.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "play/PinForm.h"

void BeltManager::setItem(int index) {
    if (index < 0 || index >= static_cast<int>(beltList.size()) || !beltList[index]) {
        Log::warn("belt list value ", index, " has no belt template; skipped");
        return;
    }
    const engine::GameObject& original = *beltList[index];
    auto copy = original.clone();
    copy->setName(original.name());
    copy->transform().setLocalScale(100.f);
    // Positions follow the last belt made, so a skipped index leaves no gap: -355, -255, -155 and
    // so on.
    const float x = beltItem.empty() ? kFirstX : beltItem.back()->transform().localPosition().x + kBeltWidth;
    copy->transform().setLocalPosition(x, 0.f, 0.f);
    copy->setActive(true);
    beltItem.push_back(&gameObject().addChild(std::move(copy)));
}

void BeltManager::setupBelts() {
    for (int v : Global::beltList) setItem(v);
    if (!beltItem.empty() && PinForm::instance) PinForm::instance->beltPosY = beltItem.front()->transform().position().y;
    itemTotalWidth = static_cast<float>(beltItem.size()) * kBeltWidth;
}

void BeltManager::advance(float dt) {
    for (auto* belt : beltItem) {
        engine::Vec3 p = belt->transform().localPosition();
        p.x -= kSpeed * dt;
        // Adding the whole width, not jumping to a fixed x, keeps the spacing: with 8 belts,
        // -500.3 becomes 299.7.
        if (p.x < kWrapX) p.x += itemTotalWidth;
        belt->transform().setLocalPosition(p);
    }
}

void BeltManager::start() { setupBelts(); }

void BeltManager::update() { advance(engine().time().deltaTime()); }

void BeltManager::remap(const engine::CloneMap& map) {
    for (auto*& t : beltList) t = map.map(t);
    for (auto*& b : beltItem) b = map.map(b);
}
