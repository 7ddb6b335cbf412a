#pragma once
// The notice band (popup "AlramNotice"): shows the queued texts one after another. The
// first text shows during a 1 s fade-in plus 3 s, each later one for 3 s, then the band
// fades out over 1 s, empties its queue and hides.

#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class Panel;
}  // namespace engine

class AlramNotice : public engine::Cloneable<AlramNotice> {
public:
    engine::Panel* mainpanel = nullptr;
    engine::Label* alramLabel = nullptr;
    std::vector<std::string> alramStringData;
    int runType = 0;  // 0 idle, 1 fading in, 2 showing, 3 about to fade out, 4 fading out
    float waitTime = 3;
    int strIdx = 0;

    AlramNotice() = default;
    AlramNotice(const AlramNotice& o) : Cloneable(o) {}
    void update() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void fadeTo(float alpha, int runTypeWhenDone);
    void showText(int index);
};
