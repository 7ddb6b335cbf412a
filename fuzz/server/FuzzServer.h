#pragma once
// One reference server per fuzz process: loopback ports picked by the system, a throwaway
// data folder (removed at exit), the source tree's key and tables, a fixed clock.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Server.h"
#include "core/Log.h"

namespace fuzzing {

class FuzzServer {
public:
    static server::Server& get() {
        static FuzzServer instance;
        return *instance.server_;
    }

private:
    FuzzServer() {
        // Memory-backed when there is one: every request commits a transaction.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                  : std::filesystem::temp_directory_path();
        dir_ = base / ("bw-fuzz-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        server::ServerConfig c;
        c.httpHost = "127.0.0.1";
        c.httpPort = 0;
        c.gameHosts = {{"127.0.0.1", 0}};
        c.dataDir = dir_.string();
        c.contentDir = BRINEWICK_SOURCE_DIR "/content";
        c.tablesDir = BRINEWICK_SOURCE_DIR "/content/tables";
        c.catalogueDir = (dir_ / "catalogue").string();
        c.passwordIterations = 1;
        c.seed = 99;
        server_ = std::make_unique<server::Server>(c, [] { return std::int64_t{1790000000}; });
        std::string error;
        if (!server_->start(error)) {
            std::fprintf(stderr, "fuzz server did not start: %s\n", error.c_str());
            std::abort();
        }
    }
    ~FuzzServer() {
        server_->stop();
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::unique_ptr<server::Server> server_;
};

}  // namespace fuzzing
