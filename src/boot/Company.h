#pragma once
// The first scene's controller ("Company"): applies the stored volume and language (choosing
// the language from the system's once), reads the cipher key, plays the maker's logo and
// then loads "Title", once.

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

class Company : public engine::Cloneable<Company> {
public:
    static Company* instance;
    static constexpr const char* kLogoState = "Logo";
    static constexpr float kLogoSeconds = 2.5f;

    engine::GameObject* aniObj = nullptr;
    engine::Animator* comAni = nullptr;
    bool googleLogin = false;  // the scene change has been made

    // Column of the localised texts for a system language code: 0 Korean, 2 Japanese, else 1.
    static int languageFor(const std::string& systemLanguage);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;
};
