/*
 * Turns a list of entries into a JSON manifest and a map of file bodies, which a test can make
 * disagree on purpose. The manifest is written anew for each request from `entries`, while files
 * come from `served`; handlers run on server threads, so one mutex guards both. SetUp adds the
 * routes, the test adds entries, starts the server and makes catalogues, and TearDown stops the
 * server before deleting the folder.
 */
#pragma once
// A catalogue served from memory by a real loopback server, and a temporary cache folder.

#include "TestHttpServer.h"
#include "engine/assets/AssetCatalogue.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

// SHA-256 as 64 lowercase hex digits, high half of each byte first: byte 10 becomes "0a".
inline std::string testSha256(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

class CatalogueFixture : public ::testing::Test {
protected:
    struct Entry {
        std::string group, name, file, bytes;
        std::string sha;  // empty: the bytes' real hash
    };

    void SetUp() override {
        // Static, so tests in one process get different folders; the process id separates parallel
        // processes.
        static int counter = 0;
        tmp = std::filesystem::temp_directory_path() /
              ("bw_web_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(tmp);
        cacheDir = tmp / "cache";
        // Must be registered before the pattern below, which also matches this path: the server
        // takes the first route that fits.
        srv.server.Get("/catalogue/manifest.json", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.set_content(manifestText(), "application/json");
        });
        srv.server.Get(R"(/catalogue/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = served.find(req.matches[1]);
            if (it == served.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
    }
    void TearDown() override {
        srv.stop();
        std::error_code ec;
        // The error_code form does not throw when something cannot be deleted.
        std::filesystem::remove_all(tmp, ec);
    }

    // Adds an asset (served under its file path) before start().
    void add(Entry e) {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied before the entry is moved away in the next step.
        served[e.file] = e.bytes;
        entries.push_back(std::move(e));
    }
    // Leaves the entry alone, so the manifest keeps the old size and hash.
    void serveBytes(const std::string& file, std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        served[file] = std::move(bytes);
    }
    // Takes no lock itself: the manifest route already holds the mutex, and locking it twice on
    // one thread is not allowed.
    std::string manifestText() const {
        nlohmann::json groups = nlohmann::json::array();
        std::map<std::string, nlohmann::json> byGroup;
        for (const auto& e : entries)
            byGroup[e.group].push_back({{"name", e.name},
                                        {"file", e.file},
                                        {"size", e.bytes.size()},
                                        {"sha256", e.sha.empty() ? testSha256(e.bytes) : e.sha}});
        for (auto& [g, list] : byGroup) groups.push_back({{"name", g}, {"assets", list}});
        return nlohmann::json{{"version", 1}, {"groups", groups}}.dump();
    }
    std::unique_ptr<engine::AssetCatalogue> makeCatalogue() {
        return std::make_unique<engine::AssetCatalogue>(http, srv.url("/catalogue"), cacheDir);
    }
    int fileHits() { return srv.totalHits() - srv.hits("/catalogue/manifest.json"); }

    std::filesystem::path tmp, cacheDir;
    std::mutex mutex;
    std::vector<Entry> entries;
    std::map<std::string, std::string> served;
    // Declared after the data its handlers use, so it is destroyed before them.
    TestHttpServer srv;
    engine::HttpClient http;
};
