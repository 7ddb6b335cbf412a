/*
 * Turns a contact on a belt into the end of a drop: server report and sound first, then the amount
 * from the object's name and the crash animation. Label and animator may be missing; the report
 * does not depend on them.
 */
#include "play/Belt.h"

#include "engine/anim/Animator.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "lobby/SoundManager.h"
#include "net/GameSend.h"
#include "play/Medal.h"

// With "Medal;Belt50;300" and index 2, begin goes from 0 to 6 to 13 and "300" is returned; index 3
// finds no further separator and gives "".
std::string Belt::nameField(std::string_view name, std::size_t index) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i) {
        std::size_t sep = name.find(';', begin);
        if (sep == std::string_view::npos) return {};
        begin = sep + 1;
    }
    std::size_t end = name.find(';', begin);
    return std::string(name.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

void Belt::awake() {
    if (scoreText) scoreText->text.clear();
}

void Belt::onTriggerEnter(engine::GameObject& other) { landed(other); }

void Belt::landed(engine::GameObject& other) {
    // A medal straddling two belts touches both: only the first contact counts, so one
    // drop is reported to the server exactly once.
    if (auto* medal = other.getComponent<Medal>(); medal && !medal->claimLanding()) return;
    GameSend::sendMedalDropFinish();
    if (auto* sound = SoundManager::existing()) sound->Play(kSoundChannel, "BetCrash", false);
    if (scoreText) {
        scoreText->text = nameField(other.name(), 2);
        engine::Label* label = scoreText;
        // Without this, hits at 0 s and 1 s would let the first timer blank the second amount at
        // 1.5 s instead of 2.5 s.
        cancelInvoke("clearScore");
        invoke("clearScore", kScoreSeconds, [label] { label->text.clear(); });
    }
    if (beltAnimator) {
        beltAnimator->rebind();
        beltAnimator->play("BeltCrash", 0.f);
    }
}

void Belt::remap(const engine::CloneMap& map) {
    beltAnimator = map.map(beltAnimator);
    scoreText = map.map(scoreText);
}
