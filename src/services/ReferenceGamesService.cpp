/*
 * Talks to the games server over HTTP and keeps the session that its replies establish. Signing in
 * yields a player with a token, and progress and score reports are refused until that has
 * happened. Loading the achievement list also fills a table from service number to id, which
 * progress reports search because the server takes the number. Results reach callers from a reply
 * or through the client's defer, so no completion runs inside the call that asked for it.
 */
#include "services/ReferenceGamesService.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"
#include "services/JsonExchange.h"

using nlohmann::json;
using services::answerOf;
using services::postJson;
using services::textOf;

namespace {

// The array under `key` of an answer, or nullptr.
const json* arrayOf(const std::optional<json>& a, const char* key) {
    // The pointer returned points into the caller's answer, so that answer must outlive its use.
    if (!a) return nullptr;
    auto it = a->find(key);
    return it != a->end() && it->is_array() ? &*it : nullptr;
}

// Reads a number leniently: 12.9 gives 12, the string "1500" gives 1500, and a missing field or a
// string such as "abc" gives 0.
std::int64_t number(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number()) return static_cast<std::int64_t>(it->get<double>());
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
            // stoll throws for text without leading digits and for values beyond 64 bits; both
            // count as 0.
            return 0;
        }
    }
    return 0;
}

}  // namespace

ReferenceGamesService::ReferenceGamesService(engine::HttpClient& http, std::string baseUrl, NamePrompt namePrompt,
                                             SecretKeeper secrets)
    : http_(http), base_(std::move(baseUrl)), namePrompt_(std::move(namePrompt)), secrets_(std::move(secrets)) {
    // Both functions are needed, so a keeper with only one of them is replaced as a whole by the
    // in-memory map.
    if (!secrets_.load || !secrets_.save) {
        secrets_.load = [this](const std::string& name) {
            auto it = runSecrets_.find(name);
            return it == runSecrets_.end() ? std::string() : it->second;
        };
        secrets_.save = [this](const std::string& name, const std::string& secret) { runSecrets_[name] = secret; };
    }
    // The empty test comes first because back() on an empty string is undefined.
    if (base_.empty() || base_.back() != '/') base_.push_back('/');
}

ReferenceGamesService::~ReferenceGamesService() = default;

void ReferenceGamesService::authenticate(std::function<void(bool ok)> done) {
    if (authenticated_) {
        if (done) http_.defer([done] { done(true); });
        return;
    }
    // Callers arriving during a sign-in only join the queue, so one prompt and one request answer
    // them all.
    waiting_.push_back(std::move(done));
    if (signingIn_) return;
    signingIn_ = true;
    // The prompt and deferred calls may outlive this object, and they are not given alive_ as
    // requests are; the weak pointer lets them notice and stop before touching members.
    std::weak_ptr<int> alive = alive_;
    auto finish = [this, alive](bool ok) {
        if (alive.expired()) return;
        // The flag is cleared and the queue moved out before any callback runs, so a callback may
        // call authenticate again without changing the list being walked.
        signingIn_ = false;
        auto callers = std::move(waiting_);
        waiting_.clear();
        for (auto& d : callers)
            if (d) d(ok);
    };
    if (!namePrompt_) {
        http_.defer([finish] { finish(false); });
        return;
    }
    namePrompt_([this, alive, finish](const std::string& name) {
        if (alive.expired()) return;
        if (name.empty()) {
            // The prompt may answer at once, still inside authenticate, so the failure is
            // deferred.
            http_.defer([finish] { finish(false); });
            return;
        }
        signInAs(name, finish);
    });
}

void ReferenceGamesService::signInAs(const std::string& name, std::function<void(bool)> done) {
    // For a name with no stored secret, the default keeper loads "", and that is what gets sent.
    http_.send(postJson(base_ + "signin", {{"name", name}, {"secret", secrets_.load(name)}}),
               [this, done, name](const engine::HttpResponse& res) {
                   auto a = answerOf(res);
                   std::string id = a ? textOf(*a, "id") : std::string();
                   // A failed exchange and an answer without an id end the same way, leaving the
                   // session state as it was.
                   if (id.empty()) {
                       Log::warn("games: sign-in refused (status ", res.status, ")");
                       done(false);
                       return;
                   }
                   // An answer without a secret leaves the stored one untouched.
                   if (std::string secret = textOf(*a, "secret"); !secret.empty()) secrets_.save(name, secret);
                   player_ = {id, textOf(*a, "name"), textOf(*a, "token")};
                   authenticated_ = true;
                   done(true);
               },
               alive_);
}

void ReferenceGamesService::signOut() {
    authenticated_ = false;
    player_ = {};
}

void ReferenceGamesService::loadAchievementDescriptions(
    std::function<void(std::optional<std::vector<GamesAchievement>>)> done) {
    const int lang = language ? language() : 1;
    http_.send(engine::HttpRequest::get(base_ + "achievements?lang=" + std::to_string(lang)),
               [this, done](const engine::HttpResponse& res) {
                   const auto a = answerOf(res);
                   const json* items = arrayOf(a, "achievements");
                   if (!items) {
                       if (done) done(std::nullopt);
                       return;
                   }
                   std::vector<GamesAchievement> list;
                   for (const json& e : *items) {
                       if (!e.is_object()) continue;
                       GamesAchievement g{textOf(e, "id"), textOf(e, "title"), textOf(e, "desc"),
                                          static_cast<int>(number(e, "point"))};
                       if (g.id.empty()) continue;
                       // A negative number turns into a huge unsigned value here, so the bound
                       // below rejects it too.
                       auto n = static_cast<std::size_t>(number(e, "number"));
                       if (n < 256) {
                           // Number 5 on an empty table grows it to six slots; slots 0 to 4 stay
                           // "" until their entries arrive.
                           if (achievementNumbers_.size() <= n) achievementNumbers_.resize(n + 1);
                           achievementNumbers_[n] = g.id;
                       }
                       // An entry whose number is out of range is still listed, but its progress
                       // cannot be reported. The move comes last because g.id is copied above.
                       list.push_back(std::move(g));
                   }
                   if (done) done(std::move(list));
               },
               alive_);
}

void ReferenceGamesService::reportProgress(const std::string& achievementId, double value, std::function<void(bool ok)> done) {
    auto fail = [this, done] {
        if (done) http_.defer([done] { done(false); });
    };
    // An empty id must stop here, since it would match an unfilled slot of the number table.
    if (!authenticated_ || achievementId.empty()) return fail();
    auto numberOf = [this](const std::string& id) -> int {
        for (std::size_t i = 0; i < achievementNumbers_.size(); ++i)
            if (achievementNumbers_[i] == id) return static_cast<int>(i);
        return -1;
    };
    if (int n = numberOf(achievementId); n >= 0) return sendProgress(n, value, std::move(done));
    // Not known yet: read the list once, then report.
    loadAchievementDescriptions([this, achievementId, value, done, numberOf](auto) {
        // The list argument is ignored because loading has already updated the table. After a
        // failed load the id is still not found, so the caller gets false and no second load
        // starts.
        int n = numberOf(achievementId);
        if (n < 0) {
            if (done) done(false);
            return;
        }
        sendProgress(n, value, done);
    });
}

void ReferenceGamesService::sendProgress(int number, double value, std::function<void(bool)> done) {
    http_.send(postJson(base_ + "progress", {{"token", player_.token}, {"achiev", number}, {"value", value}}),
               [done](const engine::HttpResponse& res) {
                   auto a = answerOf(res);
                   // A missing answer short-circuits to false before its "ok" field is read.
                   if (done) done(a && a->value("ok", false));
               },
               alive_);
}

void ReferenceGamesService::reportScore(const std::string& boardId, std::int64_t score, std::function<void(bool ok)> done) {
    if (!authenticated_) {
        if (done) http_.defer([done] { done(false); });
        return;
    }
    http_.send(postJson(base_ + "score",
                        {{"token", player_.token}, {"board", boardId}, {"name", player_.name}, {"score", score}}),
               [done](const engine::HttpResponse& res) {
                   auto a = answerOf(res);
                   if (done) done(a && a->value("ok", false));
               },
               alive_);
}

void ReferenceGamesService::loadScores(const std::string& boardId,
                                       std::function<void(std::optional<std::vector<GamesScore>>)> done) {
    // Board ids are ours ("ccoin", "gcoin"); anything else is refused rather than put in a URL.
    for (char c : boardId)
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            // One character outside letters and digits, such as '&' or '/', refuses the whole id
            // before any request is made.
            if (done) http_.defer([done] { done(std::nullopt); });
            return;
        }
    http_.send(engine::HttpRequest::get(base_ + "leaderboard?board=" + boardId),
               [done](const engine::HttpResponse& res) {
                   const auto a = answerOf(res);
                   const json* items = arrayOf(a, "entries");
                   if (!items) {
                       // An unreadable board gives nullopt, while a board without scores gives an
                       // empty list, so callers can tell them apart.
                       if (done) done(std::nullopt);
                       return;
                   }
                   std::vector<GamesScore> list;
                   for (const json& e : *items)
                       if (e.is_object()) list.push_back({textOf(e, "id"), textOf(e, "name"), number(e, "score")});
                   if (done) done(std::move(list));
               },
               alive_);
}
