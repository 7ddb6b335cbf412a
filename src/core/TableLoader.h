#pragma once
// Boot-time table loading: reads the packaged belt list at once, then fetches the
// 15 remote tables one after another through a TextAssetLoader, each fetch
// starting only after the previous table has been parsed into Global. A missing
// asset leaves its container empty and the next table still loads.
//
// Destroying the TableLoader mid-way stops the chain (later completions are ignored).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TextAssetLoader;

class TableLoader {
public:
    explicit TableLoader(TextAssetLoader& loader);
    ~TableLoader();
    TableLoader(const TableLoader&) = delete;
    TableLoader& operator=(const TableLoader&) = delete;

    // Starts loading; onDone runs once after the last table. Calling start twice is ignored.
    void start(std::function<void()> onDone = {});

    bool done() const;
    // Tables handled so far (loaded or missing).
    std::size_t handledCount() const;
    // Remote tables whose asset was missing.
    const std::vector<std::string>& missing() const;

private:
    struct State;
    static void next(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};
