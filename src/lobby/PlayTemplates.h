#pragma once
// Owner of the play-scene templates the lobby loads ("Reel", "HitAction", the preview
// creatures). Global::reelObjFaps, Global::hitAction and Global::yesiItemObj point into the
// trees held here; they stay valid across scene changes because the holder lives on an
// object that survives them. Main thread only.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class PlayTemplates : public engine::Component {
public:
    // The holder of the running engine, made on first use (needs a running engine).
    static PlayTemplates& of(engine::Engine& engine);

    // Takes `tree` and makes it Global::reelObjFaps (the previous "Reel" tree is freed), and
    // has the catalogue fetch every picture a reel cell can show that is not cached yet, so
    // the play scene draws the symbols from its first frame.
    void setReel(std::unique_ptr<engine::GameObject> tree);
    // True once each reel picture is cached or its fetch has answered (failed ones too).
    bool reelPicturesReady() const { return *reelPicturesPending_ == 0; }
    // Waits (at most `maxSeconds`) for reelPicturesReady(): the room entry's last step.
    static engine::Routine awaitReelPictures(engine::Engine& engine, double maxSeconds = 10);
    void setHitAction(std::unique_ptr<engine::GameObject> tree);
    // Empties Global::yesiItemObj (freeing the creatures) for a fresh ordered load.
    void clearCreatures();
    // Appends `tree` to Global::yesiItemObj.
    void addCreature(std::unique_ptr<engine::GameObject> tree);

    ~PlayTemplates() override;

private:
    void fetchPictures(const engine::GameObject& tree);

    std::unique_ptr<engine::GameObject> reel_;
    std::shared_ptr<int> reelPicturesPending_ = std::make_shared<int>(0);
    std::unique_ptr<engine::GameObject> hitAction_;
    std::vector<std::unique_ptr<engine::GameObject>> creatures_;
};
