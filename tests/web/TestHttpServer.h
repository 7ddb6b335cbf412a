#pragma once
// A real HTTP server on 127.0.0.1 (ephemeral port) running on its own thread for a test,
// plus a helper that steps an HttpClient like frames until a condition holds.

#include "engine/http/HttpClient.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class TestHttpServer {
public:
    httplib::Server server;

    TestHttpServer() {
        // One request per connection, so stop() never waits on an idle keep-alive socket.
        server.set_keep_alive_max_count(1);
        server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[req.path];
        });
    }
    ~TestHttpServer() { stop(); }

    // Call after the routes are set up.
    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_[path];
    }
    int totalHits() {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (auto& [p, c] : hits_) n += c;
        return n;
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> hits_;
};

// Steps `http` as the frame loop would until `done()` or the deadline; true when done.
inline bool pumpUntil(engine::HttpClient& http, const std::function<bool()>& done, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        http.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
