// The web API as a request reaches it. Byte 0 picks the endpoint, byte 1 the path:
//   0: the rest is a URL-encoded form; its "json" field is opened and parsed, then answered;
//   1: the rest is the plain request text, parsed and answered (reaches every handler);
//   2: the rest is sealed and opened again (must come back unchanged), then answered;
//   3: the rest is POSTed over loopback as the body of a form or multipart request.
// Nothing may crash; every answer must be an object that seals and opens back.
#include <httplib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "crypto/Envelope.h"
#include "web/WebApi.h"

namespace {

const char* const kEndpoints[] = {
    "GetServerInfo.php", "Login.php",          "Join.php",         "GoogleLogin_New.php", "GetUserInfo.php",
    "SetUserNick.php",   "FindPass.php",       "ChangePass.php",   "GetSmsGiftCnt.php",   "GetItemUseInfo.php",
    "GetDailyReward.php", "FreeAdCharge.php",  "ADFreeDailySpin.php", "FreeCharge.php",   "SetAchievList.php",
    "GiftToCredit.php",  "Upload.php",         "Unknown.php"};
constexpr std::size_t kEndpointCount = sizeof kEndpoints / sizeof kEndpoints[0];

void answer(server::Server& srv, const std::string& endpoint, const std::string& plain) {
    auto request = nlohmann::json::parse(plain, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return;
    nlohmann::json out;
    try {
        out = endpoint == "Upload.php" ? srv.api().upload(request, "\xFF\xD8\xFF") : srv.api().call(endpoint, request);
    } catch (const std::exception&) {
        return;  // the listener turns this into a 500 answer
    }
    if (!out.is_object()) std::abort();
    auto back = srv.envelope().open(srv.envelope().seal(out.dump()));
    if (!back || *back != out.dump()) std::abort();
}

void overHttp(server::Server& srv, const std::string& endpoint, const std::string& body, bool multipart) {
    static httplib::Client cli("127.0.0.1", srv.httpPort());
    cli.set_connection_timeout(2);
    cli.set_read_timeout(5);
    const std::string path = "/Brinewick/" + endpoint;
    if (multipart)
        cli.Post(path.c_str(), body, "multipart/form-data; boundary=xyz");
    else
        cli.Post(path.c_str(), body, "application/x-www-form-urlencoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::setLevel(Log::Level::Off);
        return true;
    }();
    (void)quiet;
    if (size < 2 || size > 8192) return 0;
    server::Server& srv = fuzzing::FuzzServer::get();
    const std::string endpoint = kEndpoints[data[0] % kEndpointCount];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[1] % 5) {
        case 0: {
            httplib::Params params;
            httplib::detail::parse_query_text(rest, params);
            auto field = params.find("json");
            if (field == params.end()) return 0;
            if (auto plain = srv.envelope().open(field->second)) answer(srv, endpoint, *plain);
            break;
        }
        case 1:
            answer(srv, endpoint, rest);
            break;
        case 2: {
            auto back = srv.envelope().open(srv.envelope().seal(rest));
            if (!back || *back != rest) std::abort();
            answer(srv, endpoint, rest);
            break;
        }
        default:
            overHttp(srv, endpoint, rest, data[1] % 5 == 4);
            break;
    }
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    const server::Envelope& env = fuzzing::FuzzServer::get().envelope();
    auto seed = [](int endpoint, int path, const std::string& body) {
        return std::string(1, static_cast<char>(endpoint)) + std::string(1, static_cast<char>(path)) + body;
    };
    const std::string join = R"({"id":"fuzzer1","pwd":"secret","email":"f@example.invalid"})";
    const std::string login = R"({"id":"fuzzer1","pwd":"secret"})";
    const std::string keyed = R"({"uniqid":"4","loginkey":"abc","checkcnt":"1","nick":"Nemo"})";
    std::vector<std::string> seeds;
    seeds.push_back(seed(2, 1, join));
    seeds.push_back(seed(1, 1, login));
    seeds.push_back(seed(4, 1, keyed));
    seeds.push_back(seed(11, 2, keyed));
    seeds.push_back(seed(15, 1, R"({"uniqid":4,"loginkey":"abc","gift":"-5"})"));
    seeds.push_back(seed(0, 0, "json=" + httplib::detail::encode_query_param(env.seal(R"({"gamever":"7.1"})"))));
    seeds.push_back(seed(1, 3, "json=" + httplib::detail::encode_query_param(env.seal(login))));
    seeds.push_back(seed(16, 4,
                         "--xyz\r\nContent-Disposition: form-data; name=\"json\"\r\n\r\n" + env.seal(keyed) +
                             "\r\n--xyz\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF\r\n--xyz--\r\n"));
    return seeds;
}
