/*
 * Runs one spin from the swipe to the announced prize as a set of flags advanced by turn.
 * StartRotate sets the speed and requests the prize; the wheel keeps full speed until
 * onPrizeAnswer stores the winning segment in the indicator and starts the first slow-down. From
 * the cruise on, the indicator's contacts call StartStopSpinProcess and then StopSpinProcess, and
 * the next turn acts on each. spinSpeedType at STOP means idle: turn does nothing and a late
 * answer is dropped.
 */
#include "rewards/dailyspin/WheelRotator.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "web/WebManager.h"

using nlohmann::json;

// Halts the wheel where it stands; the phase flags are left for StartRotate to clear.
void WheelRotator::initSpinWheel() {
    spinSpeedType = Speed::STOP;
    spinSpeed = 0;
    moveDelta = 0;
}

void WheelRotator::StartRotate(Speed speed) {
    if (speed != Speed::FAST && speed != Speed::SLOW) return;
    spinSpeed = speed == Speed::FAST ? 600.f : 200.f;
    spinSpeedType = speed;
    // stop() leaves isStopStart and isWhileStopStart set, so without this the next spin would
    // begin at the cruise speed, already in its last slow-down.
    isWhileReduceSpeed = isWhileGoingStop = isWhileStopStart = isStopStart = isGoingtoStop = false;
    firstReduceRatio = secondReduceRatio = 1;
    elpasedTimeAfterReduceSpeedSign = 0;
    startRoutine("prize", requestPrize());
}

engine::Routine WheelRotator::requestPrize() {
    // Lives in the coroutine's frame, so the callback's reference to it holds across the co_await.
    bool answered = false;
    json keys{{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}};
    co_await WebManager::call(
        WebManager::WEB_API_GET_DAILYSPIN_EVENT, std::move(keys),
        [this, &answered](const std::string& code, const json& answer) {
            answered = true;
            onPrizeAnswer(code, answer);
        },
        WebManager::IGNORE_SAME_USER);
    // An answer without a code reaches no handler: the wheel must not cruise for ever.
    if (!answered && spinSpeedType != Speed::STOP) onPrizeAnswer("", json::object());
}

void WheelRotator::onPrizeAnswer(const std::string& code, const json& answer) {
    if (spinSpeedType == Speed::STOP) return;  // the popup was shown again meanwhile
    if (code == "S0") {
        const auto stop = AnswerValues::int32Of(answer, "stopidx");
        // With ten segments, 9 is accepted and 10 refused: an index that no pin carries would
        // leave the wheel cruising without a stop.
        if (stop && *stop >= 0 && *stop < kSegments) {
            if (indicator) indicator->stopPrizeIndex = *stop;
            isWhileReduceSpeed = true;
            elpasedTimeAfterReduceSpeedSign = 0;
            return;
        }
        refuse("SPIN_FAILED");
        return;
    }
    if (code == "S1") {
        UserMenuData::baseSpin = false;  // the server has no spin left for today
        refuse("ALREADY_REWARD");
    } else if (code == "ES") {
        initSpinWheel();
        LobbyDialogs::sameUser();
    } else {
        refuse("SPIN_FAILED");
    }
}

void WheelRotator::refuse(const std::string& messageKey) {
    initSpinWheel();
    LobbyDialogs::box(messageKey, "OK");
}

float WheelRotator::angle() const { return gameObject().transform().localEulerAngles().z; }

void WheelRotator::update() { turn(engine().time().deltaTime()); }

void WheelRotator::turn(float dt) {
    if (spinSpeedType == Speed::STOP) return;
    if (isWhileReduceSpeed) {
        elpasedTimeAfterReduceSpeedSign += dt;
        // Falls from 1 to 0 over firstReduceSpeedSec; with 4 s it is 0.5 after 2 s.
        firstReduceRatio = std::max(0.f, 1.f - elpasedTimeAfterReduceSpeedSign / firstReduceSpeedSec);
    }
    moveDelta = spinSpeed * firstReduceRatio;
    // Before the answer the ratio is 1, and both 600 and 200 exceed 80, so the cruise cannot begin
    // early. With the default values FAST drops below 80 after about 3.5 s and SLOW after 2.4 s.
    // From the next turn the speed is held at the limit.
    if (isStopStart)
        moveDelta = firstLimitSpeed;
    else if (firstLimitSpeed > spinSpeed * firstReduceRatio)
        isStopStart = true;
    if (isWhileStopStart) {
        if (isWhileReduceSpeed) {
            isWhileReduceSpeed = false;
            moveDelta = firstLimitSpeed;
        }
        if (!isGoingtoStop) {
            isGoingtoStop = true;
            // The timer is shared by both slow-downs, so it restarts once as the second begins.
            elpasedTimeAfterReduceSpeedSign = 0;
        }
        elpasedTimeAfterReduceSpeedSign += dt;
        secondReduceRatio = 1.f - elpasedTimeAfterReduceSpeedSign / secondReduceSpeedSec;
        // moveDelta is set afresh to the cruise speed each turn, so the ratio does not compound.
        // With the defaults, 1.5 s gives 40 and 2.25 s gives 20. The floor also covers ratios
        // below zero after 3 s, which would turn the wheel backwards.
        moveDelta = std::max(secondLimitSpeed, moveDelta * secondReduceRatio);
        if (isWhileGoingStop) {
            stop();
            return;
        }
    }
    engine::Transform& t = gameObject().transform();
    engine::Vec3 e = t.localEulerAngles();
    e.z = std::fmod(e.z - dt * moveDelta, 360.f);
    t.setLocalEulerAngles(e);
    // Checked after the move, so a flag raised by a contact takes effect in the next turn.
    if (indicator) indicator->checkContacts(e.z);
}

void WheelRotator::stop() {
    isGoingtoStop = isWhileReduceSpeed = isWhileGoingStop = false;
    spinSpeed = 0;
    moveDelta = 0;
    spinSpeedType = Speed::STOP;
    elpasedTimeAfterReduceSpeedSign = 0;
    Global::alramMessage(Global::localize("SPIN_REWARD"));
    const int stopIndex = indicator ? indicator->stopPrizeIndex : 0;
    // Segments 0 and 6 are the "next again" ones in SpinPopup::prizeLabel, and the lobby is told
    // whether one was hit. Without a lobby the spin is simply marked used.
    if (Menu::instance)
        Menu::instance->dailySpinFinish(stopIndex == 0 || stopIndex == 6);
    else
        UserMenuData::baseSpin = false;
    GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_DAILY_SPIN), 100);
}

void WheelRotator::remap(const engine::CloneMap& map) { map.fix(indicator); }
