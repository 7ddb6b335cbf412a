#pragma once
// The ticker band of the play scene (popup "ServerNotice"): queued notices scroll across one
// after another, each from x = 1030 to x = -830 over 20 s.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

struct sNoticeData {
    std::int32_t type = 0;
    std::string tLabel;
};

class ServerNotice : public engine::Cloneable<ServerNotice> {
public:
    engine::Label* scllLabel = nullptr;
    engine::GameObject* noticeBG = nullptr;
    std::vector<sNoticeData> contentData;
    int runType = 0;  // 0 idle, 2 start next, 3 scrolling, 4 finished one

    ServerNotice() = default;
    ServerNotice(const ServerNotice& o) : Cloneable(o) {}
    void setServerNotice(std::int32_t type, const std::string& notice);
    void update() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

    // "LINE_CONG" with {0} and {1} filled from "name;amount".
    static std::string congratulation(const std::string& tLabel);
};
