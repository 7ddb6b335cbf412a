/*
 * Answers what the lobby aquarium shows and saves the positions of props the player has dragged. A
 * read holds a pooled connection only for its three lists and builds the JSON after giving it
 * back. A save parses the whole text before it touches the database, then checks and updates in
 * one job on the write queue. Both requests start with signedIn, which supplies the player id for
 * the ownership lookups.
 */
#include "lobby/AquariumFeature.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "lobby/ItemTables.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/OwnedItems.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Half sizes around an origin in the middle of the tank: x = -360 is still inside, x = 360.5 is
// not.
constexpr double kHalfWidth = 360, kHalfHeight = 640;
constexpr std::size_t kMaxAquariumEntries = 64;
// Until a player picks a background, the aquarium shows the table's first one.
constexpr int kDefaultBackground = 1;

// True only when the number uses up the whole text: "12" passes, while "12px" stops at the p and
// fails. from_chars ignores the locale, so the decimal sign is a point everywhere, and it skips no
// leading blanks.
template <class T>
bool parseWhole(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Keeps empty parts: "1;0;;5" gives four, and parseWhole then refuses the third. The views point
// into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

class AquariumFeature : public LobbyFeature {
public:
    AquariumFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items)
        : ctx_(context), t_(std::move(items)) {}

    std::vector<Route> routes() override {
        return {
            {"GetItemUseInfo.php", [this](const json& r) { return itemUseInfo(r); }},
            {"MoveProp.php", [this](const json& r) { return moveProp(r); }},
        };
    }

private:
    json itemUseInfo(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        std::vector<OwnedItem> bgs, fish, props;
        {
            auto db = ctx_.store.pool().lease();
            bgs = listOwned(*db, id, "bg", true);
            fish = listOwned(*db, id, "fish", true);
            props = listOwned(*db, id, "prop", true);
        }
        int bg = kDefaultBackground;
        // The last background listed wins, but only if the table knows its code.
        if (!bgs.empty() && t_->backgrounds.find(bgs.back().code)) bg = bgs.back().code;
        // The default may be absent from the table too; then the first entry stands in. With an
        // empty table the default number goes out as it is.
        if (!t_->backgrounds.find(bg) && !t_->backgrounds.empty()) bg = t_->backgrounds.entryAt(0).first;
        json fishList = json::array(), propList = json::array();
        for (const OwnedItem& f : fish) fishList.push_back({{"fishix", numText(f.code)}});
        for (const OwnedItem& p : props)
            propList.push_back({{"key", numText(p.id)},
                                {"idx", numText(p.code)},
                                {"layer", numText(p.layer)},
                                {"posx", positionText(p.posX)},
                                {"posy", positionText(p.posY)}});
        return json{{"code", "S0"}, {"bgix", numText(bg)}, {"fish", std::move(fishList)}, {"prop", std::move(propList)}};
    }

    json moveProp(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        auto moves = parsePropList(jsonText(req, "proplist"));
        if (!moves) return answerCode("E1");
        bool stored = ctx_.store.writes().run([&](Database& db) {
            // Every entry is checked before the first row is written, so one bad entry leaves all
            // positions as they were.
            for (const PropMove& m : *moves) {
                auto owned = findOwned(db, id, "prop", m.key);
                if (!owned || !owned->inUse || owned->layer != m.layer) return false;
            }
            // Updating by row id alone is enough here, since the loop above has tied each key to
            // this player. If a key is listed twice, the later position stays.
            for (const PropMove& m : *moves)
                db.prepare("UPDATE items_owned SET pos_x = ?, pos_y = ? WHERE id = ?")
                    .bindReal(1, m.x)
                    .bindReal(2, m.y)
                    .bind(3, m.key)
                    .exec();
            return true;
        });
        return answerCode(stored ? "S0" : "E2");
    }

    LobbyContext& ctx_;
    std::shared_ptr<const ItemTables> t_;
};

}  // namespace

std::unique_ptr<LobbyFeature> makeAquariumFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items) {
    return std::make_unique<AquariumFeature>(context, std::move(items));
}

std::optional<std::vector<PropMove>> parsePropList(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::vector<PropMove> out;
    for (std::string_view entry : split(text, ',')) {
        auto f = split(entry, ';');
        PropMove m;
        // The field count has to be known before f[0] to f[3] are read. A trailing comma yields an
        // entry with one empty field and so refuses the whole list, as does a 65th entry.
        if (f.size() != 4 || out.size() >= kMaxAquariumEntries) return std::nullopt;
        if (!parseWhole(f[0], m.key) || !parseWhole(f[1], m.layer) || !parseWhole(f[2], m.x) || !parseWhole(f[3], m.y))
            return std::nullopt;
        if (m.layer != 0 && m.layer != 1) return std::nullopt;
        // from_chars also reads "inf" and "nan". NaN compares false with any bound, so only the
        // isfinite test catches it.
        if (!std::isfinite(m.x) || !std::isfinite(m.y) || std::fabs(m.x) > kHalfWidth || std::fabs(m.y) > kHalfHeight)
            return std::nullopt;
        out.push_back(m);
    }
    return out;
}

std::string positionText(double v) {
    char buf[32];
    // Going through float keeps the text short: a stored 0.30000000000000004 comes out as "0.3".
    // The buffer has room for any float in its shortest form, so the result's error code needs no
    // test.
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, r.ptr);
}

}  // namespace server
