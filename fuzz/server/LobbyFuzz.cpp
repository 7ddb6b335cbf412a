// The lobby endpoints (friends, mail, gifts and coin sends, ranking and player cards, shop,
// inventory, aquarium, collection, daily spin, missions, free credit, adverts, purchases,
// giveaway, cycle history) through the web API's own dispatch, and the store stand-in's
// handlers (products, purchase, consume, purchases: "store/..."), in process, on a throwaway
// database put back as it was before every input. Three players are signed in (the first
// two are friends). An input is a script of up to eight requests, each:
//   [endpoint] [caller] [field count] then per field: [name] [kind] [length] [bytes...]
// caller: bits 0-1 the player (0..2), bit 2 a wrong login key, bit 3 the id as text,
// bit 4 no credentials at all. A field's kind gives its value: text, a small number, a
// player id (number or text), a boundary number, an array of small numbers, or the previous
// answer's value of that name ("orign": its "record"), so a purchase's signed record can
// reach the purchase report.
// Nothing may crash or throw, every lobby answer is an object with a text "code" (a store
// answer: an object), and no player's balance goes below zero.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "crypto/StoreSigner.h"
#include "lobby/LobbyFeature.h"
#include "storage/PlayerStore.h"
#include "web/StoreService.h"
#include "web/WebApi.h"

namespace {

using nlohmann::json;

// The store stand-in's handlers, by path, on the server's own configuration and store key.
struct Store {
    using Handler = json (server::StoreService::*)(const json&);
    static Store& get() {
        static Store store;
        return store;
    }
    std::unique_ptr<server::StoreSigner> signer;
    std::unique_ptr<server::StoreService> service;
    const std::vector<std::pair<std::string, Handler>> paths = {{"store/products", &server::StoreService::products},
                                                                {"store/purchase", &server::StoreService::purchase},
                                                                {"store/consume", &server::StoreService::consume},
                                                                {"store/purchases", &server::StoreService::purchases}};

private:
    Store() {
        server::Server& srv = fuzzing::FuzzServer::get();
        std::string error;
        signer = server::StoreSigner::open(srv.config(), error);
        if (!signer) {
            std::fprintf(stderr, "store key: %s\n", error.c_str());
            std::abort();
        }
        service = std::make_unique<server::StoreService>(srv.config(), srv.store(), *signer, srv.api());
    }
};

// The lobby's endpoint names, in the order the features register them, then the store's paths.
const std::vector<std::string>& endpoints() {
    static const std::vector<std::string> names = [] {
        server::Server& srv = fuzzing::FuzzServer::get();
        server::LobbyContext context{srv.config(), srv.store(), srv.api()};
        std::vector<std::string> all;
        for (auto& feature : server::makeLobbyFeatures(context))
            for (const auto& route : feature->routes()) all.push_back(route.endpoint);
        for (const auto& [path, handler] : Store::get().paths) all.push_back(path);
        return all;
    }();
    return names;
}

// A store path's handler, or null for a lobby endpoint.
Store::Handler storeHandler(const std::string& endpoint) {
    for (const auto& [path, handler] : Store::get().paths)
        if (path == endpoint) return handler;
    return nullptr;
}

// Field names the lobby endpoints read.
const char* const kFields[] = {
    "uniqid",   "loginkey", "uid",     "fruid",     "smsuid",   "giftuid",  "othuniqid", "friendid", "frname",
    "type",     "index",    "idx",     "slot",      "layer",    "gcoin",    "ccoin",     "sendtype", "sendnick",
    "smstext",  "proplist", "posx",    "posy",      "fishkey",  "bgkey",    "propkey",   "badgekey", "badgeidx",
    "use",      "usetype",  "equiptype", "rewardtype", "akey",  "achiev",   "adid",      "avkey",    "signature",
    "orign",    "uniqkey",  "lang",    "name",      "nick",     "count",    "gitemtype", "gitemcode", "key",
    "fishix",   "bgix",     "stake",   "room",      "date",     "ltype",    "logintype", "token",    "checkcnt",
    "productId", "purchaseToken", "ids", "record"};
constexpr std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

const char* const kBoundaries[] = {"0", "-1", "1", "99", "100", "2147483647", "2147483648", "-2147483648",
                                   "9223372036854775807", "-9223372036854775808", "1e3", "", " 5", "0x10"};

// Reads the script; stops quietly where the bytes run out.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(std::size_t n) {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

json valueOf(Reader& in, const std::vector<fuzzing::FuzzPlayer>& players, const char* name, const json& last) {
    const std::uint8_t kind = in.byte(), len = in.byte();
    switch (kind % 8) {
        case 0: return in.bytes(len % 64);
        case 1: return static_cast<std::int8_t>(len);
        case 2: return len % 4 < 3 ? players[len % 4].id : std::int64_t{424242};
        case 3: return std::to_string(len % 4 < 3 ? players[len % 4].id : std::int64_t{424242});
        case 4: return kBoundaries[len % (sizeof kBoundaries / sizeof kBoundaries[0])];
        case 5: {
            json list = json::array();
            for (char c : in.bytes(len % 16)) list.push_back(static_cast<std::uint8_t>(c) % 32);
            return list;
        }
        case 7: {
            const char* from = std::string(name) == "orign" ? "record" : name;
            return last.is_object() ? last.value(from, json()) : json();
        }
        default: return std::to_string(static_cast<std::int8_t>(len));
    }
}

json requestOf(Reader& in, const std::vector<fuzzing::FuzzPlayer>& players, const json& last) {
    const std::uint8_t caller = in.byte(), fields = in.byte();
    json req = json::object();
    if (!(caller & 0x10)) {
        const fuzzing::FuzzPlayer& me = players[(caller & 3) % 3];
        if (caller & 8)
            req["uniqid"] = std::to_string(me.id);
        else
            req["uniqid"] = me.id;
        req["uid"] = req["uniqid"];
        req["loginkey"] = (caller & 4) ? std::string("not-the-key") : me.key;
    }
    for (int i = 0; i < fields % 8 && in.more(); ++i) {
        const char* name = kFields[in.byte() % kFieldCount];
        req[name] = valueOf(in, players, name, last);
    }
    return req;
}

bool balancesSound(server::PlayerStore& store, const std::vector<fuzzing::FuzzPlayer>& players) {
    for (const auto& p : players) {
        auto now = store.get(p.id);
        if (!now || now->medal < 0 || now->gift < 0 || now->spin < 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 2048) return 0;
    fuzzing::FuzzServer::Round round;
    fuzzing::FuzzServer& fuzz = round.fuzz();
    server::Server& srv = fuzz.get();
    const auto& players = fuzz.players();
    Reader in{data, size};
    json answer;
    for (int n = 0; n < 8 && in.more(); ++n) {
        const std::string& endpoint = endpoints()[in.byte() % endpoints().size()];
        const json request = requestOf(in, players, answer);
        const Store::Handler store = storeHandler(endpoint);
        try {
            answer = store ? (*Store::get().service.*store)(request) : srv.api().call(endpoint, request, "127.0.0.1");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s threw on %s: %s\n", endpoint.c_str(), request.dump().c_str(), e.what());
            std::abort();
        }
        const bool sound = answer.is_object() && (store || (answer.contains("code") && answer["code"].is_string()));
        if (!sound) {
            std::fprintf(stderr, "%s answered %s\n", endpoint.c_str(), answer.dump().c_str());
            std::abort();
        }
    }
    if (!balancesSound(srv.store(), players)) std::abort();
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    const auto& names = endpoints();
    auto at = [&](const std::string& endpoint) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == endpoint) return static_cast<char>(i);
        std::abort();
    };
    // One request: endpoint, caller 0 (the first player), then fields as (name, kind, length/value).
    auto request = [&](const std::string& endpoint, std::vector<std::string> fields) {
        std::string out{at(endpoint), '\0', static_cast<char>(fields.size())};
        for (const std::string& f : fields) out += f;
        return out;
    };
    auto field = [](const char* name, int kind, int value, const std::string& text = "") {
        for (std::size_t i = 0; i < kFieldCount; ++i)
            if (std::string(kFields[i]) == name)
                return std::string{static_cast<char>(i), static_cast<char>(kind), static_cast<char>(value)} + text;
        std::abort();
    };
    std::vector<std::string> seeds;
    // Every endpoint once, bare: the first player's credentials only.
    for (const std::string& endpoint : names) seeds.push_back(request(endpoint, {}));
    // A few with the fields they read: a coin send to the friend, mail, a gift list, a
    // friend request to the stranger, shop buys, a daily spin, a giveaway entry.
    seeds.push_back(request("SendToCoin.php", {field("fruid", 2, 1), field("gcoin", 1, 1)}));
    seeds.push_back(request("SendSMS.php", {field("fruid", 2, 1), field("smstext", 0, 5, "hello")}) +
                    request("GetSMSList.php", {}));
    seeds.push_back(request("RequestFriend.php", {field("fruid", 2, 2)}) + request("GetWaitMyFriend.php", {}));
    seeds.push_back(request("BuyShopFish.php", {field("fishkey", 1, 1)}) + request("GetUserFish.php", {}) +
                    request("SellFish.php", {field("fishkey", 1, 1)}));
    seeds.push_back(request("BuyShopProp.php", {field("propkey", 1, 2)}) +
                    request("MoveProp.php", {field("propkey", 1, 2), field("posx", 1, 40), field("posy", 1, 60)}));
    seeds.push_back(request("BuyBadge.php", {field("badgekey", 1, 1)}) + request("EquipBadge.php", {field("badgekey", 1, 1)}));
    seeds.push_back(request("GetDailySpinReward.php", {}) + request("GetGiftList.php", {}));
    seeds.push_back(request("PrizesApply.php", {field("index", 1, 0), field("count", 1, 2)}) + request("GetGivewayList.php", {}));
    seeds.push_back(request("GetRank.php", {field("type", 1, 0)}) + request("GetUserOther.php", {field("othuniqid", 2, 1)}));
    seeds.push_back(request("AchievReward.php", {field("akey", 0, 3, "ES1")}) + request("GetCycleHistory.php", {}));
    // A store purchase whose signed record is reported, then the unconsumed purchases.
    const std::string& product = fuzzing::FuzzServer::get().config().storeProducts.at(0).id;
    seeds.push_back(request("store/purchase", {field("productId", 0, static_cast<int>(product.size()), product)}) +
                    request("AndroidInApp.php", {field("orign", 7, 0), field("signature", 7, 0)}) +
                    request("store/purchases", {}));
    return seeds;
}
