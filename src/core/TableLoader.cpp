/*
 * Loads the belt list, then walks TableReader's remote order one table at a time. Each completion
 * parses its text, advances the shared index and calls next again, until the order is used up and
 * onDone runs. The asset loader is held by plain pointer, so it must outlive the chain.
 */
#include "core/TableLoader.h"

#include "core/Global.h"
#include "core/Log.h"
#include "core/TableReader.h"
#include "core/TextAssetLoader.h"

struct TableLoader::State {
    TextAssetLoader* loader = nullptr;
    std::function<void()> onDone;
    std::size_t index = 0;
    bool started = false;
    bool finished = false;
    std::vector<std::string> missing;
};

TableLoader::TableLoader(TextAssetLoader& loader) : state_(std::make_shared<State>()) { state_->loader = &loader; }

TableLoader::~TableLoader() = default;

void TableLoader::start(std::function<void()> onDone) {
    if (state_->started) return;
    state_->started = true;
    state_->onDone = std::move(onDone);
    Global::loadBeltTable();
    next(state_);
}

void TableLoader::next(const std::shared_ptr<State>& state) {
    const auto& order = TableReader::remoteTableOrder();
    if (state->index >= order.size()) {
        // Set before the callback, so done() is already true inside onDone.
        state->finished = true;
        if (state->onDone) state->onDone();
        return;
    }
    const std::string name = order[state->index];
    // The completion holds only a weak reference, so it does not keep the state alive after the
    // TableLoader is destroyed.
    std::weak_ptr<State> weak = state;
    state->loader->load(name, [weak, name](std::optional<std::string> text) {
        auto s = weak.lock();
        if (!s || s->finished || s->index >= TableReader::remoteTableOrder().size() ||
            TableReader::remoteTableOrder()[s->index] != name)
            return;  // loader gone, or a stray second completion
        if (text)
            TableReader::loadTable(name, *text);
        else {
            Log::warn("table asset '", name, "' missing");
            s->missing.push_back(name);
        }
        // Must move on before next, which picks the table to request by this index.
        ++s->index;
        next(s);
    });
}

bool TableLoader::done() const { return state_->finished; }
std::size_t TableLoader::handledCount() const { return state_->index; }
const std::vector<std::string>& TableLoader::missing() const { return state_->missing; }
