#pragma once
// The fish swimming in the lobby aquarium: each is made from the remote template named by
// its record's `prefapFileName`, named "fish" + catalogue code, under this object. One per
// lobby (`instance`, set in awake, cleared in onDestroy). Main thread only.
#include <string>

#include "engine/scene/Component.h"

class LobbyFishManager : public engine::Cloneable<LobbyFishManager> {
public:
    static LobbyFishManager* instance;

    // Starts loading the fish's template; it swims in once it arrives. Unknown codes: nothing.
    void addFish(int fishIdx);
    // Destroys the first fish of that code; none: nothing.
    void removeFish(int fishIdx);
    // Fish swimming now (loads still on their way not counted).
    int getCountFish() const;
    void changeFishColor();

    void awake() override;
    void onDestroy() override;

    static std::string fishName(int fishIdx) { return "fish" + std::to_string(fishIdx); }
};
