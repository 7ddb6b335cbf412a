#pragma once
// The settings every load bench starts its in-process server with: a throwaway data folder,
// the repository's content, cheap password hashing and a fixed seed; ports picked by the kernel.

#include <filesystem>
#include <string>

#include "config/ServerConfig.h"

inline server::ServerConfig benchServerConfig(const std::filesystem::path& dataDir) {
    server::ServerConfig cfg;
    cfg.httpPort = 0;
    cfg.dataDir = dataDir.string();
    cfg.contentDir = std::string(BRINEWICK_SOURCE_DIR) + "/content";
    cfg.tablesDir = cfg.contentDir + "/tables";
    cfg.catalogueDir = dataDir.string() + "/none";
    cfg.passwordIterations = 1000;
    cfg.seed = 99;
    return cfg;
}
