/*
 * Answers the /games/ routes from a database and a fixed achievement table. Signing in stores or
 * checks a name's secret and hands out a session token; the progress and score routes turn that
 * token back into a player id through sessionOwner before they write, so they take no id from the
 * request body. Secrets and tokens are stored as digests, not as text. The handlers run inside
 * guarded, which turns an exception into a 400 answer.
 */
#include "web/GamesService.h"

#include <openssl/evp.h>

#include <array>
#include <nlohmann/json.hpp>

#include "crypto/SecretToken.h"
#include "storage/DatabasePool.h"
#include "web/HttpListener.h"

namespace server {

using nlohmann::json;

namespace {

// An entry's position in the table below is its public number, which gs_progress stores as achiev.
// Reordering or removing entries would change the meaning of rows already saved, so new ones
// belong at the end.
struct Achievement {
    const char* id;
    int point;
    // Indexed by the lang number: 0 Korean, 1 English, 2 Japanese; desc uses the same order.
    std::array<const char*, 3> title;
    std::array<const char*, 3> desc;
};

// Titles and achieved descriptions: Korean, English, Japanese.
const std::array<Achievement, 18> kAchievements = {{
    {"ACHIEV_BUY_BADGE", 10, {"첫 배지", "First Badge", "初めてのバッジ"}, {"배지를 구입했습니다", "Bought a badge", "バッジを購入しました"}},
    {"ACHIEV_W_UP_WIN5", 50, {"더블업 달인", "Double-Up Master", "ダブルアップの達人"}, {"더블업 5연승", "Won five double-up calls in a row", "ダブルアップ5連勝"}},
    {"ACHIEV_SEVEN_4", 30, {"세븐 넷", "Four Sevens", "セブン4つ"}, {"세븐 네 개를 맞췄습니다", "Lined up four sevens", "セブンを4つ揃えました"}},
    {"ACHIEV_BUY_CCOIN", 10, {"첫 구매", "First Purchase", "初めての購入"}, {"C-Coin을 구입했습니다", "Bought C-Coin", "C-Coinを購入しました"}},
    {"ACHIEV_COLLECT_CARD", 10, {"카드 수집가", "Card Collector", "カードコレクター"}, {"수집 카드를 얻었습니다", "Won a collection card", "コレクションカードを獲得しました"}},
    {"ACHIEV_DAILY_SPIN", 10, {"오늘의 행운", "Daily Luck", "今日の運試し"}, {"데일리 스핀을 돌렸습니다", "Spun the daily wheel", "デイリースピンを回しました"}},
    {"ACHIEV_DAILY_CHECK", 10, {"출석 체크", "Daily Visit", "出席チェック"}, {"출석 보상을 받았습니다", "Claimed the daily reward", "出席報酬を受け取りました"}},
    {"ACHIEV_CHANGE_IMAGE", 10, {"새 얼굴", "New Face", "新しい顔"}, {"프로필 사진을 바꿨습니다", "Changed the profile picture", "プロフィール写真を変更しました"}},
    {"ACHIEV_DEA_SQUIRT_4", 20, {"해삼 넷", "Four Sea Squirts", "ホヤ4つ"}, {"해삼 네 개를 맞췄습니다", "Lined up four sea squirts", "ホヤを4つ揃えました"}},
    {"ACHIEV_BLUE_TANG_4", 20, {"블루탱 넷", "Four Blue Tangs", "ナンヨウハギ4つ"}, {"블루탱 네 개를 맞췄습니다", "Lined up four blue tangs", "ナンヨウハギを4つ揃えました"}},
    {"ACHIEV_TURTLES_4", 20, {"거북이 넷", "Four Turtles", "カメ4つ"}, {"거북이 네 개를 맞췄습니다", "Lined up four turtles", "カメを4つ揃えました"}},
    {"ACHIEV_BELL_4", 20, {"벨 넷", "Four Bells", "ベル4つ"}, {"벨 네 개를 맞췄습니다", "Lined up four bells", "ベルを4つ揃えました"}},
    {"ACHIEV_DRUM_4", 20, {"북 넷", "Four Drums", "太鼓4つ"}, {"북 네 개를 맞췄습니다", "Lined up four drums", "太鼓を4つ揃えました"}},
    {"ACHIEV_FLOWER_4", 20, {"꽃 넷", "Four Flowers", "花4つ"}, {"꽃 네 개를 맞췄습니다", "Lined up four flowers", "花を4つ揃えました"}},
    {"ACHIEV_BAR1_4", 30, {"바 넷", "Four Bars", "バー4つ"}, {"바 네 개를 맞췄습니다", "Lined up four single bars", "バーを4つ揃えました"}},
    {"ACHIEV_BAR2_4", 40, {"더블 바 넷", "Four Double Bars", "ダブルバー4つ"}, {"더블 바 네 개를 맞췄습니다", "Lined up four double bars", "ダブルバーを4つ揃えました"}},
    {"ACHIEV_BAR3_4", 50, {"트리플 바 넷", "Four Triple Bars", "トリプルバー4つ"}, {"트리플 바 네 개를 맞췄습니다", "Lined up four triple bars", "トリプルバーを4つ揃えました"}},
    {"ACHIEV_DRAGON_4", 100, {"용 넷", "Four Dragons", "ドラゴン4つ"}, {"용 네 개를 맞췄습니다", "Lined up four dragons", "ドラゴンを4つ揃えました"}},
}};

// The result is an object whatever the client sent, so handlers can call value() on it without a
// check. A body that is not a JSON object falls back to the request's parameters, query and form
// fields together. These arrive as strings, so a handler that asks for a number gets an exception,
// and guarded answers 400.
json parseBody(const HttpRequest& req) {
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        j = json::object();
        // For a repeated parameter the last one in the map wins.
        for (const auto& [k, v] : req.params) j[k] = v;
    }
    return j;
}

// The same name gives the same id each time: "g" and the first 8 bytes of the name's SHA-256 in
// lower-case hex, 17 characters in all. A byte 0xAF becomes "af", high half first.
std::string identityFor(const std::string& name) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(name.data(), name.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out = "g";
    for (unsigned i = 0; i < 8; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

void sendJson(HttpResponse& res, const json& j, int status = 200) {
    res.status = status;
    // dump() throws on text that is not valid UTF-8; guarded then replaces the status set above as
    // well.
    res.set(j.dump(), "application/json");
}

// A field of the wrong type answers 400 instead of escaping the handler.
HttpListener::Handler guarded(HttpListener::Handler inner) {
    return [inner = std::move(inner)](const HttpRequest& req, HttpResponse& res) {
        try {
            inner(req, res);
        } catch (const std::exception&) {
            // Database exceptions derived from std::exception end here too, so they answer 400 and
            // do not reach the listener's own 500 handling.
            sendJson(res, {{"error", "bad request"}}, 400);
        }
    };
}

}  // namespace

const char* GamesService::achievementId(int number) {
    // An unknown number gives an empty string, never null, so callers may build a std::string from
    // the result directly.
    if (number < 0 || number >= static_cast<int>(kAchievements.size())) return "";
    return kAchievements[static_cast<std::size_t>(number)].id;
}

json GamesService::achievements(int lang) const {
    // Any number outside the three languages reads as English, which also keeps the array index
    // below in range.
    if (lang < 0 || lang > 2) lang = 1;
    json list = json::array();
    for (std::size_t i = 0; i < kAchievements.size(); ++i) {
        const Achievement& a = kAchievements[i];
        list.push_back({{"id", a.id},
                        {"number", i},
                        {"title", a.title[static_cast<std::size_t>(lang)]},
                        {"desc", a.desc[static_cast<std::size_t>(lang)]},
                        {"point", a.point}});
    }
    return json{{"achievements", list}};
}

// An unknown or expired token has no owner and fails before the comparison; a live token of
// another identity fails in it.
bool GamesService::sessionValid(const std::string& gid, const std::string& token) {
    auto owner = sessionOwner(token);
    return owner && SecretToken::same(*owner, gid);
}

std::optional<std::string> GamesService::sessionOwner(const std::string& token) {
    // Turns away empty and oversized tokens before a database lease or a digest is spent on them.
    if (token.empty() || token.size() > 128) return std::nullopt;
    auto db = pool_.lease();
    // The lookup goes by digest, the form in which newSession stored the token. A session still
    // counts in the very second it expires.
    Statement& s = db->prepare("SELECT google_id FROM gs_tokens WHERE token_hash = ? AND expires >= ?");
    s.bind(1, SecretToken::digest(token)).bind(2, clock_());
    std::optional<std::string> owner;
    if (s.step()) owner = s.columnText(0);
    // The owner has been copied out by now, so the statement can be reset before its lease ends.
    s.reset();
    return owner;
}

// The caller gets the one readable copy of the token, since the table keeps its digest. A token
// made at second 1000 expires at 87400: sessionOwner accepts it at 87400, and the cleanup here
// removes it from 87401 on.
std::string GamesService::newSession(const std::string& gid) {
    const std::string token = SecretToken::make();
    const std::int64_t now = clock_();
    auto db = pool_.lease();
    // Each sign-in clears the expired sessions of all players, which keeps the table from growing
    // without a separate job.
    db->prepare("DELETE FROM gs_tokens WHERE expires < ?").bind(1, now).exec();
    db->prepare("INSERT INTO gs_tokens(token_hash, google_id, expires) VALUES (?,?,?)")
        .bind(1, SecretToken::digest(token))
        .bind(2, gid)
        .bind(3, now + kSessionSeconds)
        .exec();
    return token;
}

// The handlers capture this, so the service has to outlive the listener's use of its routes.
void GamesService::install(HttpListener& http) {
    // Sign-in: a new name registers its identity and gets a secret; a known name must show it.
    http.post("/games/signin", guarded([this](const HttpRequest& req, HttpResponse& res) {
        json body = parseBody(req);
        std::string name = body.value("name", std::string()), secret = body.value("secret", std::string());
        if (name.empty() || name.size() > 64 || secret.size() > 128) return sendJson(res, {{"error", "name required"}}, 400);
        // A provisional id for a new name; a known name takes its stored id further down.
        std::string gid = identityFor(name);
        std::string issued;
        {
            // This block ends the lease before newSession takes its own, so one request does not
            // hold two connections at a time.
            auto db = pool_.lease();
            Statement& s = db->prepare("SELECT google_id, secret_hash FROM gs_identities WHERE name = ?");
            s.bind(1, name);
            const bool known = s.step();
            // Both columns are copied before the reset, which gives up the row they come from.
            const std::string id = known ? s.columnText(0) : std::string(), hash = known ? s.columnText(1) : std::string();
            s.reset();
            if (known) {
                if (!SecretToken::same(SecretToken::digest(secret), hash))
                    return sendJson(res, {{"error", "this name belongs to another player"}}, 403);
                gid = id;
            } else {
                // The secret is made here and leaves in this one answer; afterwards the table has
                // just its digest, so it cannot be shown again.
                issued = SecretToken::make();
                Statement& add = db->prepare(
                    "INSERT INTO gs_identities(google_id, name, secret_hash) VALUES (?,?,?) ON CONFLICT DO NOTHING "
                    "RETURNING google_id");
                add.bind(1, gid).bind(2, name).bind(3, SecretToken::digest(issued));
                // RETURNING yields a row when the insert took place. If another request registered
                // the name between the select and this insert, the conflict gives no row, and this
                // player is refused instead of sharing the identity.
                const bool added = add.step();
                add.reset();
                if (!added) return sendJson(res, {{"error", "this name belongs to another player"}}, 403);
            }
        }
        json answer{{"id", gid}, {"name", name}, {"token", newSession(gid)}};
        if (!issued.empty()) answer["secret"] = issued;
        sendJson(res, answer);
    }));
    http.get("/games/achievements", guarded([this](const HttpRequest& req, HttpResponse& res) {
        int lang = 1;
        // atoi reads text that is not a number as 0, so "lang=en" selects Korean, while a number
        // out of range such as 7 becomes English in achievements().
        if (req.hasParam("lang")) lang = std::atoi(req.param("lang").c_str());
        sendJson(res, achievements(lang));
    }));
    http.post("/games/progress", guarded([this](const HttpRequest& req, HttpResponse& res) {
        json body = parseBody(req);
        auto owner = sessionOwner(body.value("token", std::string()));
        if (!owner) return sendJson(res, {{"error", "sign in first"}}, 403);
        const std::string id = *owner;
        // A missing field becomes -1, which the range check below rejects.
        int achiev = body.value("achiev", -1);
        double value = body.value("value", 0.0);
        if (id.empty() || achiev < 0 || achiev >= static_cast<int>(kAchievements.size()))
            return sendJson(res, {{"error", "bad progress"}}, 400);
        // Progress is kept within 0 to 100.
        if (value < 0) value = 0;
        if (value > 100) value = 100;
        auto db = pool_.lease();
        // MAX keeps the best value: a report of 40 after 70 leaves 70, so late or repeated reports
        // cannot lower progress.
        db->prepare(
              "INSERT INTO gs_progress(google_id, achiev, value) VALUES (?,?,?) "
              "ON CONFLICT(google_id, achiev) DO UPDATE SET value = MAX(gs_progress.value, excluded.value)")
            .bind(1, id)
            .bind(2, achiev)
            .bindReal(3, value)
            .exec();
        sendJson(res, {{"ok", true}, {"achievement", kAchievements[static_cast<std::size_t>(achiev)].id}});
    }));
    http.post("/games/score", guarded([this](const HttpRequest& req, HttpResponse& res) {
        json body = parseBody(req);
        auto owner = sessionOwner(body.value("token", std::string()));
        if (!owner) return sendJson(res, {{"error", "sign in first"}}, 403);
        const std::string id = *owner, board = body.value("board", std::string());
        std::string name = body.value("name", std::string());
        std::int64_t score = body.value("score", static_cast<std::int64_t>(0));
        // The board name is checked against the two known ones, so clients cannot create further
        // boards.
        if ((board != "ccoin" && board != "gcoin") || score < 0 || name.size() > 64)
            return sendJson(res, {{"error", "bad score"}}, 400);
        auto db = pool_.lease();
        // One row per player and board, and the newest report replaces it even when it is lower,
        // unlike progress, which keeps the highest.
        db->prepare(
              "INSERT INTO gs_scores(board, google_id, name, score) VALUES (?,?,?,?) "
              "ON CONFLICT(board, google_id) DO UPDATE SET score = excluded.score, name = excluded.name")
            .bind(1, board)
            .bind(2, id)
            .bind(3, name)
            .bind(4, score)
            .exec();
        sendJson(res, {{"ok", true}});
    }));
    http.get("/games/leaderboard", guarded([this](const HttpRequest& req, HttpResponse& res) {
        // Reading needs no session. A board without rows, known or not, answers an empty list.
        std::string board = req.hasParam("board") ? req.param("board") : "ccoin";
        auto db = pool_.lease();
        Statement& s = db->prepare("SELECT google_id, name, score FROM gs_scores WHERE board=? ORDER BY score DESC LIMIT 100");
        s.bind(1, board);
        json list = json::array();
        while (s.step()) list.push_back({{"id", s.columnText(0)}, {"name", s.columnText(1)}, {"score", s.columnInt(2)}});
        s.reset();
        sendJson(res, {{"board", board}, {"entries", list}});
    }));
}

}  // namespace server
