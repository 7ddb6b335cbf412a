#pragma once
#include "core/Global.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"

// Empties every table container and restores the hooks, so tests that fill
// Global's statics do not see each other's data.
inline void resetGlobalTables() {
    TableReader::clearTables();
    Global::hooks = Global::Hooks{};
    Global::gLang = 0;
    Global::cipherKey.clear();
    Global::cipherIV.clear();
}

inline std::string sourcePath(const std::string& rel) { return std::string(BRINEWICK_SOURCE_DIR) + "/" + rel; }
