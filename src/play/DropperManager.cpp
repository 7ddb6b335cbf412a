/*
 * Asks the server for medal drops, by touch or on a timer, and builds the falling medal once
 * coinDropStart() is called with the belt and amount. Both ways of asking check the link, the
 * medals in flight and the player's coins against the stake, and offer the shop when the coins
 * fall short. The medal carries its belt and amount in its name.
 */
#include "play/DropperManager.h"

#include <array>

#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "engine/ui/Toggle.h"
#include "lobby/SoundManager.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "play/Game.h"

DropperManager* DropperManager::instance = nullptr;

std::int64_t DropperManager::stake(COIN_DROP_TYPE type) {
    switch (type) {
        case COIN_DROP_TYPE::DROP_500: return 500;
        case COIN_DROP_TYPE::DROP_1000: return 1000;
        case COIN_DROP_TYPE::DROP_10000: return 10000;
        default: return 100;
    }
}

// Type 4 with 300 gives "Medal;Belt50;300"; type 9 is outside the table and gives "Medal;9;300".
// The field order matters, since Belt reads the amount as field 2.
std::string DropperManager::medalName(int beltType, std::int64_t beltMoney) {
    static constexpr std::array<const char*, 6> names{"BeltX", "BeltSpin", "BeltDrug", "Belt10", "Belt50", "Belt100"};
    const std::string belt = (beltType >= 0 && beltType < static_cast<int>(names.size()))
                                 ? names[beltType]
                                 : std::to_string(beltType);
    return Global::formatText("Medal;{0};{1}", {belt, beltMoney});
}

bool DropperManager::linkUp() const { return Global::g_gameScoketManager.isConnected(); }

bool DropperManager::tooManyMedals() const { return gameObject().childCount() > kMaxMedalsInFlight; }

void DropperManager::turnToggleOff() {
    if (autoToggle) autoToggle->setIsOn(false, false);
}

void DropperManager::clickScreenTouch() {
    if (tooManyMedals()) return;
    if (!linkUp() || dropTime > 0) return;
    // The guard starts before the coin check, so a tap without enough coins also waits 3 s before
    // the shop question can come up again.
    dropTime = kTouchGuardSeconds;
    if (UserMenuData::CCoin < stake(UserMenuData::coinDropType)) {
        chargeGCoinShop();
        return;
    }
    GameSend::sendMedalDropStart();
}

void DropperManager::startAutoPlay() {
    if (Game::instance) Game::instance->toggleSideMenu();
    if (UserMenuData::CCoin < stake(UserMenuData::coinDropType)) {
        chargeGCoinShop();
        turnToggleOff();
        return;
    }
    autoPlay = true;
    // Ends a loop left from an earlier start; two at once would ask for drops twice as often.
    stopRoutine("autoPlay");
    // The lambda takes the manager as a parameter instead of capturing it: the lambda object is
    // gone when the routine resumes, but coroutine parameters live on in its frame.
    startRoutine("autoPlay", [](DropperManager& d) -> engine::Routine {
        while (d.autoPlay) {
            co_await engine::WaitSeconds(kAutoPlaySeconds);
            // Auto-play may have been switched off during the wait. The wait comes first, so the
            // first drop is asked for 3.5 s after the start.
            if (!d.autoPlay) co_return;
            // A full field or a lost link skips this tick but keeps the loop going; too few coins
            // end it.
            if (!d.tooManyMedals() && d.linkUp()) {
                if (UserMenuData::CCoin < stake(UserMenuData::coinDropType)) {
                    d.autoPlay = false;
                    d.chargeGCoinShop();
                    d.turnToggleOff();
                } else {
                    GameSend::sendMedalDropStart();
                }
            }
        }
    }(*this));
}

void DropperManager::stopAutoPlay() {
    if (auto* sound = SoundManager::existing()) sound->Play(0, "btn", false);
    autoPlay = false;
    stopRoutine("autoPlay");
}

void DropperManager::chargeGCoinShop() {
    Game::showMessageBox(Global::localize("INGAME_CHARGE_OPEN"), Global::localize("OK"), Global::localize("CANCEL"),
                         [] { Global::shopOpen(); });
}

void DropperManager::coinDropStart(std::int32_t beltType, std::int64_t beltmoney) {
    if (medalObjFaps) {
        auto medal = medalObjFaps->clone();
        // Kept inactive until scale, position and name are set and it has a parent, so it does not
        // start falling half prepared.
        medal->setActive(false);
        medal->transform().setLocalScale(100.f);
        medal->transform().setLocalPosition(dropperMain ? dropperMain->transform().localPosition() : engine::Vec3{});
        medal->setName(medalName(beltType, beltmoney));
        gameObject().addChild(std::move(medal)).setActive(true);
    }
    if (Game::instance) Game::instance->setMedalText(Global::formatN0(UserMenuData::CCoin));
}

void DropperManager::awake() {
    instance = this;
    // Medals pass through each other (a medal ignores another's touch): no contacts to keep.
    if (auto medals = engine::Layers::index("MEDAL")) engine::PhysicsWorld::of(engine()).ignoreLayerCollision(*medals, *medals);
}

void DropperManager::start() { instance = this; }

void DropperManager::update() {
    if (dropTime > 0) {
        // Clamped at 0, and a touch is accepted again once it gets there.
        dropTime -= engine().time().smoothDeltaTime();
        if (dropTime < 0) dropTime = 0;
    }
}

// The routine sees the cleared flag when it next resumes, and ends without a drop.
void DropperManager::onDisable() { autoPlay = false; }

void DropperManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void DropperManager::remap(const engine::CloneMap& map) {
    medalObjFaps = map.map(medalObjFaps);
    dropperMain = map.map(dropperMain);
    autoToggle = map.map(autoToggle);
}
