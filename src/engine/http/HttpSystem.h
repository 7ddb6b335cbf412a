#pragma once
// Plugs an HttpClient into the frame loop: its step() runs in the engine's pump phase, so
// completions arrive on the main thread after tweens and before destruction.
//
//   auto& http = static_cast<HttpSystem&>(engine.addSystem(std::make_unique<HttpSystem>())).client();

#include "engine/core/EngineSystem.h"
#include "engine/http/HttpClient.h"

namespace engine {

class HttpSystem : public EngineSystem {
public:
    HttpClient& client() { return client_; }
    void pump(Engine&) override { client_.step(); }
    // Transfers only move while stepped: full rate while any is under way.
    double idleFor(Engine&) override { return client_.pendingCount() > 0 ? 0 : kForever; }

private:
    HttpClient client_;
};

} // namespace engine
