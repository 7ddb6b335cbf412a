/*
 * Answers the game client's web calls by looking the endpoint name up in one handler table, filled
 * at construction from this class and the lobby features. Signing in takes two steps: login, join
 * or the games sign-in returns a one-time grant, and getUserInfo spends it to install the login
 * key that signedIn checks on later calls. Password checks go through the shared SignInGuard,
 * which must count an attempt before the password is verified. Results travel as short codes in
 * "code", and numbers go out as text.
 */
#include "web/WebApi.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Global.h"
#include "core/Log.h"
#include "crypto/PasswordHash.h"
#include "game/GameServer.h"
#include "game/ProcessHeartbeat.h"
#include "lobby/Missions.h"
#include "web/GamesService.h"
#include "web/SignInGuard.h"
#include "storage/PlayerStore.h"

namespace server {

using nlohmann::json;

namespace {

json code(const char* c) { return json{{"code", c}}; }
std::string num(std::int64_t v) { return std::to_string(v); }

// Dotted version compare: "7.0" < "7.1" < "10.0"; non-digits end a part.
int compareVersions(const std::string& a, const std::string& b) {
    // A part that is missing counts as 0, so "7" equals "7.0". Parts compare as numbers, so "7.10"
    // is above "7.9".
    std::istringstream sa(a), sb(b);
    for (;;) {
        std::string pa, pb;
        bool ha = static_cast<bool>(std::getline(sa, pa, '.'));
        bool hb = static_cast<bool>(std::getline(sb, pb, '.'));
        if (!ha && !hb) return 0;
        long va = 0, vb = 0;
        for (char c : pa) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            va = va * 10 + (c - '0');
            // Stopping here keeps a long run of digits from overflowing: 12345678 is cut off at
            // 1234567.
            if (va > 1000000) break;
        }
        for (char c : pb) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            vb = vb * 10 + (c - '0');
            if (vb > 1000000) break;
        }
        if (va != vb) return va < vb ? -1 : 1;
    }
}

bool hasNonSpace(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c)) return true;
    return false;
}

std::string randomPassword() {
    // 31 characters, and the % 31 below must match that count. The look-alikes i, l, o, 0 and 1
    // are absent, since a player copies this password from a mail.
    static const char* alphabet = "abcdefghjkmnpqrstuvwxyz23456789";
    unsigned char raw[10];
    RAND_bytes(raw, sizeof raw);
    std::string out;
    for (unsigned char c : raw) out.push_back(alphabet[c % 31]);
    return out;
}

}  // namespace

// Empty for a missing key and for anything that is not a whole number in 64 bits, fractions and
// booleans included, so callers need one test only.
std::optional<std::int64_t> jsonInt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    // The unsigned case goes first because is_number_integer() is also true for unsigned values;
    // one above the signed maximum would come out negative there.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        // Decimal digits with an optional '-'; a value outside 64 bits is refused, not wrapped.
        const std::string& s = it->get_ref<const std::string&>();
        // The longest valid text, "-9223372036854775808", has exactly 20 characters.
        if (s.empty() || s.size() > 20 || s[0] == '+') return std::nullopt;
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars stops at the first character it cannot use, so "12a" parses as 12 but leaves
        // `end` short of the text's end and is refused. A value out of range sets `ec`.
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// A number comes back as its JSON text, 5 as "5". A missing key and any other type both give an
// empty string, so callers cannot tell the two apart.
std::string jsonText(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// `clock` is moved into clock_, so the initializers after it must use the member. lobby_ receives
// *this while the object is still being built; the features that use it are made in the body, when
// guard_ and the other members exist.
WebApi::WebApi(const ServerConfig& config, PlayerStore& store, const PasswordHash& hasher, Clock clock)
    : config_(config),
      store_(store),
      hasher_(hasher),
      clock_(std::move(clock)),
      lobby_{config, store, *this},
      guard_(std::make_unique<SignInGuard>(store, clock_)),
      dummyHash_(hasher.hash(randomPassword())) {
    struct Entry {
        const char* name;
        json (WebApi::*fn)(const json&);
    };
    static const Entry entries[] = {
        {"GetServerInfo.php", &WebApi::serverInfo},   {"Join.php", &WebApi::join},
        {"GoogleLogin_New.php", &WebApi::googleLogin}, {"SetUserNick.php", &WebApi::setUserNick},
        {"FindPass.php", &WebApi::findPass},          {"GetSmsGiftCnt.php", &WebApi::smsGiftCount},
        {"GetDailyReward.php", &WebApi::dailyReward}, {"SetAchievList.php", &WebApi::setAchievList},
        {"GiftToCredit.php", &WebApi::giftToCredit},
    };
    // These handlers have no use for the caller's address, so the wrapper drops it to fit the
    // common Handler type.
    for (const Entry& e : entries)
        handlers_[e.name] = [this, fn = e.fn](const json& req, const std::string&) { return (this->*fn)(req); };
    // The endpoints that weigh who is asking.
    struct AddressedEntry {
        const char* name;
        json (WebApi::*fn)(const json&, const std::string&);
    };
    static const AddressedEntry addressed[] = {
        {"Login.php", &WebApi::login}, {"GetUserInfo.php", &WebApi::getUserInfo}, {"ChangePass.php", &WebApi::changePass}};
    for (const AddressedEntry& e : addressed)
        handlers_[e.name] = [this, fn = e.fn](const json& req, const std::string& address) { return (this->*fn)(req, address); };
    // Features register last, and the table is filled by assignment: a feature route with the name
    // of an endpoint above would replace it.
    features_ = makeLobbyFeatures(lobby_);
    for (auto& feature : features_)
        for (LobbyFeature::Route& route : feature->routes()) {
            if (route.get) getEndpoints_.insert(route.endpoint);
            handlers_[route.endpoint] = [h = std::move(route.handler)](const json& req, const std::string&) { return h(req); };
        }
}

WebApi::~WebApi() = default;

std::vector<std::string> WebApi::endpoints() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    return names;
}

// A request that is not a JSON object is refused here too, so handlers can look up keys without
// testing the type again.
json WebApi::call(const std::string& endpoint, const json& request, const std::string& address) {
    auto it = handlers_.find(endpoint);
    if (it == handlers_.end() || !request.is_object()) return code("E1");
    return it->second(request, address);
}

// The text is compared for equality with the days stored for a player, so its format must stay the
// same. A new day starts at 00:00 UTC.
std::string WebApi::today() const {
    std::time_t t = static_cast<std::time_t>(clock_());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

json WebApi::signedInAnswer(std::int64_t id) {
    return json{{"code", "S0"}, {"uniqid", num(id)}, {"grant", guard_->issueGrant(id)}};
}

// The key is checked against the store on each call, so a key replaced by a new sign-in stops
// working at once. An id that is missing or not a number gives "ES" as well.
bool WebApi::signedIn(const json& req, std::int64_t& id, json& answer, const char* idKey) {
    auto uid = jsonInt(req, idKey);
    std::string key = jsonText(req, "loginkey");
    if (uid && store_.keyMatches(*uid, key)) {
        id = *uid;
        return true;
    }
    answer = code("ES");
    return false;
}

json WebApi::serverInfo(const json& req) {
    if (config_.maintenance) return code("E3");
    // A request without "gamever" compares as version 0, so it gets E4 whenever the minimum is
    // above 0.
    if (compareVersions(jsonText(req, "gamever"), config_.minVersion) < 0) return code("E4");
    json list = json::array();
    std::vector<HostPort> hosts;
    if (config_.sharedDatabase()) {
        // Every live process's game listeners: the client picks one of them at random.
        for (const std::string& entry : store_.liveGameHosts(ProcessHeartbeat::unixNow(), config_.processLeaseSeconds)) {
            std::vector<HostPort> parsed;
            std::string ignored;
            // This text hides the json `list` outside the loop; only `hosts` carries results out.
            // An entry separates its hosts with ';' while parseHostList is given ','. An entry
            // that does not parse is left out and the others still count.
            std::string list = entry;
            std::replace(list.begin(), list.end(), ';', ',');
            if (parseHostList(list, parsed, ignored)) hosts.insert(hosts.end(), parsed.begin(), parsed.end());
        }
    } else if (game_) {
        hosts = game_->endpoints();
    }
    // With no host known, for instance before setGameServer was called, the answer is still S0
    // with an empty "serverinfo".
    for (const HostPort& hp : hosts)
        list.push_back({{"gameip", hp.host}, {"gameport", num(hp.port)}, {"weburl", webUrl_}, {"imgurl", imgUrl_},
                        {"giveway", config_.giveway ? "1" : "0"}});
    return json{{"code", "S0"},
                {"serverinfo", list},
                {"freecharge", num(config_.freeCharge)},
                {"freeads", num(config_.freeAdCharge)},
                {"androidurl", config_.androidUrl},
                {"iosurl", config_.iosUrl},
                // The return to player the machines are set to, shown on the odds sheet.
                {"rtp", std::to_string(config_.rtp)}};
}

json WebApi::login(const json& req, const std::string& address) {
    std::string id = jsonText(req, "id"), pwd = jsonText(req, "pwd");
    // Sizes are in bytes: one Hangul syllable takes three in UTF-8 and so meets the minimum alone.
    // The upper limits bound what is handed to the hasher.
    if (id.size() < 3 || pwd.size() < 3 || id.size() > 64 || pwd.size() > 128) return code("E1");
    auto found = store_.findAccount(id);
    // Player 0 stands for an unknown account, so the guard is asked about the address in that case
    // too.
    const std::int64_t player = found ? found->first : 0;
    // This must stay ahead of both verify calls: the guard counts the attempt first, so parallel
    // guesses cannot all slip in before the count rises.
    if (!guard_->beginAttempt(player, address)) return code("E5");  // locked out for now
    // Two checks whatever the account: a wrong password costs what an unknown account costs.
    auto temp = found ? store_.tempPasswordOf(player) : std::nullopt;
    // verify() stands left of && on purpose. With `found` first, an unknown account would skip the
    // hashing and answer noticeably faster.
    const bool right = hasher_.verify(pwd, found ? found->second : dummyHash_) && found;
    // The expiry is tested after the hash for the same reason; a temporary password still works in
    // the very second it runs out.
    const bool tempRight = hasher_.verify(pwd, temp ? temp->first : dummyHash_) && temp && temp->second >= clock_();
    if (!right && !tempRight) return code("E2");
    // A reset's temporary password signs in once and becomes the password.
    if (!right) store_.setPasswordHash(player, temp->first);
    // Reached only with a right password. It clears the account's count and gives the address its
    // attempt back.
    guard_->succeeded(player, address);
    return signedInAnswer(player);
}

json WebApi::join(const json& req) {
    std::string id = jsonText(req, "id"), pwd = jsonText(req, "pwd"), email = jsonText(req, "email");
    if (id.size() < 3 || pwd.size() < 3 || id.size() > 64 || pwd.size() > 128 || !Global::IsValidEmail(email))
        return code("E1");
    // Only the hash goes to the store. An empty result is how a taken id is reported, so no
    // separate look-up comes before the insert.
    auto uid = store_.createAccount(id, hasher_.hash(pwd), email, clock_());
    if (!uid) return code("E2");  // the id is taken
    return signedInAnswer(*uid);
}

json WebApi::googleLogin(const json& req) {
    // The games id is public (leaderboards list it); the service's session token proves it.
    std::string gid = jsonText(req, "id"), name = jsonText(req, "name"), token = jsonText(req, "token");
    if (gid.empty() || gid.size() > 128 || name.size() > 64) return code("E1");
    // Until setGamesService has been called, every games sign-in is answered E2.
    if (!games_ || !games_->sessionValid(gid, token)) return code("E2");
    return signedInAnswer(store_.playerForGoogle(gid, name, clock_()));
}

// Gives the client its balances and installs its login key. A request that already carries the
// current key passes on that alone and spends no grant; otherwise the grant is used up, even if a
// later step here answers an error.
json WebApi::getUserInfo(const json& req, const std::string& address) {
    auto uid = jsonInt(req, "uid");
    std::string key = jsonText(req, "loginkey");
    if (!uid || key.empty() || key.size() > 64) return code("E1");
    // Only the signer-in's one-time grant (or the holder of the current key) installs a key.
    if (!store_.keyMatches(*uid, key) && !guard_->consumeGrant(*uid, jsonText(req, "grant"))) return code("E2");
    auto p = store_.get(*uid);
    if (!p) return code("E2");
    // The store is written only when the key or the address differs. The last argument says
    // whether the key itself changed, so the same key from a new address updates the address
    // without counting as a new key.
    if (p->loginKey != key || store_.loginAddress(*uid) != address) {
        // A new key: every process's game connections of the old key get 1001 (see
        // GameServer::kickStale).
        store_.setLoginKey(*uid, key, address, p->loginKey != key);
    }
    const std::int64_t now = clock_();
    const std::string day = today();
    // Seconds left of the hour since the last charge: one made 1200 seconds ago gives 2400, one
    // older than an hour gives 0.
    std::int64_t wait = std::max<std::int64_t>(0, 3600 - (now - p->chargeAt));
    // A chargeAt of 0 means no wait, whatever the clock reads.
    if (p->chargeAt == 0) wait = 0;
    // Advert spins earned today, and whether a spin (the day's own or an earned one) is left.
    const int adSpinsEarned = p->spinFreeDay == day ? p->spinFree : 0;
    // Counters belong to the day stored beside them; those of an earlier day read as 0 here
    // without being reset in the store.
    const int adSpinsUsed = p->spinFreeDay == day ? p->spinAdsUsed : 0;
    // With the day's own spin taken, two earned and one used, 1 < 2 still leaves a spin.
    const bool spinAvailable = p->dailySpinDay != day || adSpinsUsed < adSpinsEarned;
    // "dailySpin" goes out inverted: "0" means a spin is available, "1" that none is left. "daily"
    // is the other way round, with "1" once today's reward was taken.
    return json{{"code", "S0"},
                {"nick", p->nick},
                {"spin", num(p->spin)},
                {"medal", num(p->medal)},
                {"gift", num(p->gift)},
                {"adscnt", num(p->adsDay == day ? p->adsCount : 0)},
                {"chargetime", num(wait)},
                {"sendGCoin", num(p->sendGCoin)},
                {"daily", p->dailyDay == day ? "1" : "0"},
                {"spinFree", num(adSpinsEarned)},
                {"dailySpin", spinAvailable ? "0" : "1"},
                {"badge", num(p->badge)},
                {"wup", p->wup}};
}

json WebApi::setUserNick(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    std::string nick = jsonText(req, "nickname");
    // The limit of 48 is in bytes, which is 16 Hangul syllables in UTF-8.
    if (!hasNonSpace(nick) || nick.size() > 48 || nick.find(';') != std::string::npos) return code("E1");
    return store_.setNick(id, nick) ? code("S0") : code("E10");
}

// Id and mail address must belong to the same account. The old password stays valid; login accepts
// either one until the temporary one expires.
json WebApi::findPass(const json& req) {
    std::string id = jsonText(req, "id"), email = jsonText(req, "email");
    if (id.size() < 3 || !Global::IsValidEmail(email)) return code("E1");
    auto uid = store_.idForAccountEmail(id, email);
    if (!uid) return code("E2");
    std::string temp = randomPassword();
    // Stored before the mail is queued, so the password already works when the mail arrives. The
    // store gets the hash, valid for 86400 seconds, and the mail gets the plain text.
    store_.setTempPassword(*uid, hasher_.hash(temp), clock_() + 24 * 3600);
    // 0 is Korean, 1 English and 2 Japanese; a missing or unknown language, such as 5, falls back
    // to English.
    auto lang = jsonInt(req, "lang").value_or(1);
    static const char* subjects[] = {"임시 비밀번호", "Your temporary password", "仮パスワード"};
    store_.queueMail(*uid, email, subjects[(lang >= 0 && lang <= 2) ? lang : 1], temp, clock_());
    BW_LOG_INFO("password reset mail queued for player ", *uid);
    return code("S0");
}

json WebApi::changePass(const json& req, const std::string& address) {
    auto uid = jsonInt(req, "uniqid");
    std::string oldPwd = jsonText(req, "oldpwd"), newPwd = jsonText(req, "newpwd");
    if (!uid || oldPwd.size() < 3 || newPwd.size() < 3 || newPwd.size() > 128 || oldPwd.size() > 128 || oldPwd == newPwd)
        return code("E1");
    // The key is checked when the client sends it; the old password is checked always.
    if (req.contains("loginkey") && !store_.keyMatches(*uid, jsonText(req, "loginkey"))) return code("ES");
    // As in login, an unknown id is counted as player 0 and verified against dummyHash_, so it
    // costs the same time as a wrong password.
    auto stored = store_.passwordHashOf(*uid);
    const std::int64_t player = stored ? *uid : 0;
    if (!guard_->beginAttempt(player, address)) return code("E5");
    if (!hasher_.verify(oldPwd, stored ? *stored : dummyHash_) || !stored) return code("E2");
    guard_->succeeded(player, address);
    store_.setPasswordHash(*uid, hasher_.hash(newPwd));
    return code("S0");
}

json WebApi::smsGiftCount(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    const PlayerStore::PollCounts counts = store_.pollCounts(id);
    // Filled in place: the lobby polls this often, and a braced list copies every member.
    json out(json::value_t::object);
    out["code"] = "S0";
    out["smscnt"] = num(counts.mail);
    out["giftcnt"] = num(counts.gifts);
    out["givewaywait"] = counts.giveawayWaiting ? "1" : "0";
    return out;
}

json WebApi::dailyReward(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    // The whole claim is a single store call for today's date, with no check made beforehand; a
    // false from it becomes S1.
    return store_.dailyReward(id, today(), 1000, clock_()) ? code("S0") : code("S1");
}

json WebApi::setAchievList(const json& req) {
    // Recorded for the signed-in player (whatever games identity, if any, is stored for it,
    // so a player who joins the games service from the lobby keeps their progress); the
    // player's key is needed, a games id alone records nothing.
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    std::string avkey = jsonText(req, "avkey");
    // A key that Missions does not know is refused before it reaches the store.
    if (avkey.empty() || !Missions::isMission(avkey)) return code("E1");
    store_.recordAchievement(id, avkey, clock_());
    return code("S0");
}

json WebApi::giftToCredit(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    auto amount = jsonInt(req, "ccoin");
    // Zero and negative amounts stop here, so the store sees only positive ones.
    if (!amount || *amount <= 0) return code("E1");
    // The balances after the exchange come back with the answer, so the client need not ask for
    // them again.
    auto b = store_.giftToCredit(id, *amount);
    if (!b) return code("E10");
    return json{{"code", "S0"}, {"medal", num(b->medal)}, {"gift", num(b->gift)}};
}

// The name is built from the numeric id alone; no text from a request enters the path.
std::string WebApi::picturePath(std::int64_t id) const {
    return config_.resolvedDataDir() + "/pictures/" + std::to_string(id) + ".jpg";
}

json WebApi::upload(const json& req, const std::string& jpeg) {
    json answer;
    std::int64_t id = 0;
    if (!signedIn(req, id, answer)) return answer;
    // A JPEG starts with FF D8 FF and ends with FF D9.
    bool isJpeg = jpeg.size() >= 4 && static_cast<unsigned char>(jpeg[0]) == 0xFF &&
                  static_cast<unsigned char>(jpeg[1]) == 0xD8 && static_cast<unsigned char>(jpeg[2]) == 0xFF;
    if (!isJpeg || jpeg.size() > config_.maxPictureBytes) return code("E1");
    std::filesystem::create_directories(config_.resolvedDataDir() + "/pictures");
    // The bytes go to a side file first, so someone reading the picture meanwhile gets the old one
    // or the new one, not half of one.
    std::string path = picturePath(id), tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
        if (!out) return code("E2");
    }
    // The block above has closed the stream by now. A failing rename throws, so setPicture is
    // reached only with the new file in place.
    std::filesystem::rename(tmp, path);
    store_.setPicture(id);
    return code("S0");
}

}  // namespace server
