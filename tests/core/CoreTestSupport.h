#pragma once
#include "core/Global.h"
#include "core/UserMenuData.h"

// Empties every table container and restores the hooks, so tests that fill
// Global's statics do not see each other's data.
inline void resetGlobalTables() {
    Global::gWhIgData.clear();
    Global::gWhData.clear();
    Global::gscBoardhData.clear();
    Global::gscListData.clear();
    Global::gEventMaster.clear();
    Global::gCollectReward.clear();
    Global::girlTbData.clear();
    Global::localizeData.clear();
    Global::cycleOpt.clear();
    Global::eventOpt.clear();
    Global::evtChgFileInfoOpt.clear();
    Global::beltList.clear();
    Global::giveways.clear();
    Global::gInAppData.clear();
    Global::gItemFishData.clear();
    Global::gEmoData.clear();
    Global::gBadgeData.clear();
    Global::gBGData.clear();
    Global::gPropData.clear();
    Global::hooks = Global::Hooks{};
    Global::gLang = 0;
    Global::cipherKey.clear();
    Global::cipherIV.clear();
}

inline std::string sourcePath(const std::string& rel) { return std::string(BRINEWICK_SOURCE_DIR) + "/" + rel; }
