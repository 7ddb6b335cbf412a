// The web API as a request reaches it once the listener has taken the "json" field out of
// the form: in process, through the API's own dispatch (WebApi::call) on a throwaway
// database that is put back as it was before every input. Byte 0 picks the endpoint among
// every one the API answers (and the picture upload, and an unknown name), byte 1 the path
// and the caller's address:
//   0: the rest is the sealed field: opened (it is usually garbage), then answered;
//   1: the rest is the plain request text, parsed and answered (reaches every handler);
//   2: the rest is sealed and opened again (must come back unchanged), then answered.
// Nothing may crash; every answer must be an object that seals and opens back.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "crypto/Envelope.h"
#include "web/WebApi.h"

namespace {

const std::vector<std::string>& endpoints() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = fuzzing::FuzzServer::get().api().endpoints();
        all.push_back("Upload.php");
        all.push_back("Unknown.php");
        return all;
    }();
    return names;
}

std::size_t indexOf(const std::string& endpoint) {
    const auto& all = endpoints();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == endpoint) return i;
    std::abort();
}

void answer(server::Server& srv, const std::string& endpoint, const std::string& plain, const std::string& address) {
    auto request = nlohmann::json::parse(plain, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return;
    nlohmann::json out;
    try {
        out = endpoint == "Upload.php" ? srv.api().upload(request, "\xFF\xD8\xFF")
                                       : srv.api().call(endpoint, request, address);
    } catch (const std::exception&) {
        return;  // the listener turns this into a 500 answer
    }
    if (!out.is_object()) std::abort();
    auto back = srv.envelope().open(srv.envelope().seal(out.dump()));
    if (!back || *back != out.dump()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 8192) return 0;
    fuzzing::FuzzServer::Round round;
    fuzzing::FuzzServer& fuzz = round.fuzz();
    server::Server& srv = fuzz.get();
    const std::string& endpoint = endpoints()[data[0] % endpoints().size()];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // The sign-in lock-outs weigh the address; the fuzz players signed in from 127.0.0.1.
    const std::string address = (data[1] & 0x80) ? "10.0.0." + std::to_string(data[1] & 7) : "127.0.0.1";
    switch (data[1] % 3) {
        case 0:
            if (auto plain = srv.envelope().open(rest)) answer(srv, endpoint, *plain, address);
            break;
        case 1:
            answer(srv, endpoint, rest, address);
            break;
        default: {
            auto back = srv.envelope().open(srv.envelope().seal(rest));
            if (!back || *back != rest) std::abort();
            answer(srv, endpoint, rest, address);
            break;
        }
    }
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    fuzzing::FuzzServer& fuzz = fuzzing::FuzzServer::instance();
    const server::Envelope& env = fuzz.get().envelope();
    const fuzzing::FuzzPlayer& me = fuzz.players()[0];
    auto seed = [](const std::string& endpoint, int path, const std::string& body) {
        return std::string(1, static_cast<char>(indexOf(endpoint))) + std::string(1, static_cast<char>(path)) + body;
    };
    const std::string join = R"({"id":"fuzzer9","pwd":"secret","email":"f@example.invalid"})";
    const std::string login = R"({"id":"fuzzer1","pwd":"pass-fuzzer1"})";
    const std::string keyed = nlohmann::json{{"uniqid", std::to_string(me.id)}, {"loginkey", me.key}, {"checkcnt", "1"},
                                             {"nick", "Nemo"}, {"gift", "-5"}}
                                  .dump();
    std::vector<std::string> seeds;
    seeds.push_back(seed("Join.php", 1, join));
    seeds.push_back(seed("Login.php", 1, login));
    seeds.push_back(seed("Login.php", 0x81, login));
    seeds.push_back(seed("ChangePass.php", 1, R"({"uniqid":"1","oldpwd":"x","newpwd":"yyy"})"));
    seeds.push_back(seed("GetUserInfo.php", 2, keyed));
    seeds.push_back(seed("SetUserNick.php", 1, keyed));
    seeds.push_back(seed("GiftToCredit.php", 1, keyed));
    seeds.push_back(seed("GetServerInfo.php", 0, env.seal(R"({"gamever":"7.1"})")));
    seeds.push_back(seed("Upload.php", 0, env.seal(keyed)));
    return seeds;
}
