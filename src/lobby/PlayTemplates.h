#pragma once
// Owner of the play-scene templates the lobby loads ("Reel", "HitAction", the preview
// creatures). Global::reelObjFaps, Global::hitAction and Global::yesiItemObj point into the
// trees held here; they stay valid across scene changes because the holder lives on an
// object that survives them. Main thread only.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class PlayTemplates : public engine::Component {
public:
    // The holder of the running engine, made on first use (needs a running engine).
    static PlayTemplates& of(engine::Engine& engine);

    // Takes `tree` and makes it Global::reelObjFaps (the previous "Reel" tree is freed).
    void setReel(std::unique_ptr<engine::GameObject> tree);
    void setHitAction(std::unique_ptr<engine::GameObject> tree);
    // Empties Global::yesiItemObj (freeing the creatures) for a fresh ordered load.
    void clearCreatures();
    // Appends `tree` to Global::yesiItemObj.
    void addCreature(std::unique_ptr<engine::GameObject> tree);

    ~PlayTemplates() override;

private:
    std::unique_ptr<engine::GameObject> reel_;
    std::unique_ptr<engine::GameObject> hitAction_;
    std::vector<std::unique_ptr<engine::GameObject>> creatures_;
};
