/*
 * Answers a signed-in player's request for recent wheel cycles. It reads the rows that
 * CycleHistory keeps under that player's id and turns each into a JSON object, with the numbers as
 * text. Nothing is written here.
 */
#include "lobby/HistoryFeature.h"

#include <nlohmann/json.hpp>

#include "game/CycleHistory.h"
#include "lobby/LobbyAnswers.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

class HistoryFeature : public LobbyFeature {
public:
    explicit HistoryFeature(LobbyContext& context) : ctx_(context), history_(context.store) {}

    std::vector<Route> routes() override {
        return {{"GetCycleHistory.php", [this](const json& r) { return list(r); }}};
    }

private:
    json list(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        json rows = json::array();
        // The id comes from the sign-in check and not from a request field, so players see their
        // own cycles. The order is the one CycleHistory returns.
        for (const CycleHistory::Row& row : history_.list(id)) {
            // With exceptions switched off, broken text parses to a discarded value instead of
            // throwing. That value is not an object, so the row goes out with an empty detail and
            // the rest of the list survives.
            json detail = json::parse(row.detail, nullptr, false);
            rows.push_back({{"id", numText(row.id)},
                            {"at", numText(row.at)},
                            {"room", numText(row.room)},
                            {"stake", numText(row.stake)},
                            {"win", numText(row.win)},
                            {"taken", numText(row.taken)},
                            {"detail", detail.is_object() ? detail : json::object()}});
        }
        return json{{"code", "S0"}, {"history", rows}};
    }

    LobbyContext& ctx_;
    CycleHistory history_;
};

}  // namespace

std::unique_ptr<LobbyFeature> makeHistoryFeature(LobbyContext& context) {
    return std::make_unique<HistoryFeature>(context);
}

}  // namespace server
