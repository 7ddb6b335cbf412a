/*
 * Turns hook calls into data a test can compare: hooks append to a vector owned by the test, so
 * the order of entries is the order of calls.
 */
#pragma once
// Test component that writes "<object>.<hook>" lines into a shared log.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

using Log = std::vector<std::string>;

class Recorder : public engine::Cloneable<Recorder> {
public:
    explicit Recorder(Log* log) : log_(log) {}
    std::function<void()> onUpdate;

    void awake() override { put("awake"); }
    void onEnable() override { put("onEnable"); }
    void start() override { put("start"); }
    void update() override {
        put("update");
        // Runs after the line is logged and may be left empty.
        if (onUpdate) onUpdate();
    }
    // Counted instead of logged, so fixed steps do not disturb exact log comparisons.
    void fixedUpdate() override { ++fixedCount; }
    void onDisable() override { put("onDisable"); }
    void onDestroy() override { put("onDestroy"); }

    int fixedCount = 0;

private:
    void put(const char* hook) { log_->push_back(gameObject().name() + "." + hook); }
    // Borrowed: the log must outlive the component, onDestroy included.
    Log* log_;
};

inline int countOf(const Log& log, const std::string& line) {
    int n = 0;
    for (auto& l : log) n += l == line;
    return n;
}

} // namespace enginetest
