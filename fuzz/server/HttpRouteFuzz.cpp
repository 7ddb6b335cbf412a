// Every web route as the listener hands a request to it, in process (HttpListener::dispatch):
// the sealed web API (POST and GET), pictures, the music page, the asset catalogue, the games
// service stand-in and the store stand-in, on a throwaway database put back as it was before
// every input. Byte 0: bits 0-1 the method (GET, POST, HEAD, PUT), bit 2 a multipart body,
// bit 3 a caller other than the players' address; byte 1 picks a path's start; the rest up to
// the first newline ends the path, and what follows is the body (also read as form fields,
// as the listener parses a form: "name=value&...").
// Nothing may crash; every answer has a known status, and a JSON answer parses.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "crypto/Envelope.h"
#include "web/HttpListener.h"

namespace {

const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT"};
const char* const kPaths[] = {"/Brinewick/",       "/img/",          "/music",          "/catalogue/manifest.json",
                              "/catalogue/",       "/games/signin",  "/games/achievements", "/games/progress",
                              "/games/score",      "/games/leaderboard", "/store/products", "/store/purchase",
                              "/store/consume",    "/store/purchases", "/"};
constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];

std::size_t pathIndex(const std::string& start) {
    for (std::size_t i = 0; i < kPathCount; ++i)
        if (start == kPaths[i]) return i;
    std::abort();
}

// "a=1&b=2" as fields; a name without "=" has an empty value.
void formFields(const std::string& body, server::HttpRequest& request) {
    std::size_t at = 0;
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        if (!pair.empty()) request.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 8192) return 0;
    fuzzing::FuzzServer::Round round;
    fuzzing::FuzzServer& fuzz = round.fuzz();
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t newline = rest.find('\n');
    server::HttpRequest request;
    request.method = kMethods[data[0] & 3];
    request.path = kPaths[data[1] % kPathCount] + rest.substr(0, newline);
    request.remoteAddr = (data[0] & 8) ? "10.0.0.9" : "127.0.0.1";
    if (newline != std::string::npos) request.body = rest.substr(newline + 1);
    if (data[0] & 4) {
        request.contentType = "multipart/form-data; boundary=fuzz";
        request.files["json"] = request.body;
        request.files["image"] = "\xFF\xD8\xFF\xE0";
    } else {
        request.contentType = "application/x-www-form-urlencoded";
        formFields(request.body, request);
    }
    server::HttpResponse response;
    fuzz.get().http().dispatch(request, response);
    switch (response.status) {
        case 200: case 400: case 403: case 404: case 413: case 414: case 500: break;
        default:
            std::fprintf(stderr, "%s %s answered status %d\n", request.method.c_str(), request.path.c_str(), response.status);
            std::abort();
    }
    if (response.contentType.rfind("application/json", 0) == 0 &&
        nlohmann::json::parse(response.body, nullptr, false).is_discarded()) {
        std::fprintf(stderr, "%s %s answered broken JSON: %s\n", request.method.c_str(), request.path.c_str(),
                     response.body.c_str());
        std::abort();
    }
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    fuzzing::FuzzServer& fuzz = fuzzing::FuzzServer::instance();
    const server::Envelope& env = fuzz.get().envelope();
    const fuzzing::FuzzPlayer& me = fuzz.players()[0];
    const std::string credentials =
        nlohmann::json{{"uniqid", std::to_string(me.id)}, {"uid", me.id}, {"loginkey", me.key}}.dump();
    // method/flags byte, path start, path end, then the body after a newline.
    auto seed = [](int flags, const std::string& start, const std::string& path, const std::string& body = "") {
        return std::string{static_cast<char>(flags), static_cast<char>(pathIndex(start))} + path + "\n" + body;
    };
    std::vector<std::string> seeds;
    seeds.push_back(seed(1, "/Brinewick/", "Login.php", "json=" + env.seal(R"({"id":"fuzzer1","pwd":"pass-fuzzer1"})")));
    seeds.push_back(seed(1, "/Brinewick/", "GetUserInfo.php", "json=" + env.seal(credentials)));
    seeds.push_back(seed(5, "/Brinewick/", "Upload.php", env.seal(credentials)));
    seeds.push_back(seed(0, "/Brinewick/", "GetServerInfo.php"));
    seeds.push_back(seed(0, "/img/", std::to_string(me.id) + ".jpg"));
    seeds.push_back(seed(2, "/music", ""));
    seeds.push_back(seed(0, "/catalogue/manifest.json", ""));
    seeds.push_back(seed(0, "/catalogue/", "../../etc/passwd"));
    seeds.push_back(seed(1, "/games/signin", "", R"({"name":"nemo"})"));
    seeds.push_back(seed(1, "/games/signin", "", "name=nemo&secret=wrong"));
    seeds.push_back(seed(0, "/games/achievements", "", "lang=1"));
    seeds.push_back(seed(1, "/games/score", "", R"({"id":"g1","token":"t","board":0,"score":-5})"));
    seeds.push_back(seed(0, "/games/leaderboard", "", "board=0"));
    seeds.push_back(seed(1, "/store/products", "", R"({"ids":["brinewick.ccoin.pack1"]})"));
    nlohmann::json buy = nlohmann::json::parse(credentials);
    buy["productId"] = "brinewick.ccoin.pack1";
    seeds.push_back(seed(1, "/store/purchase", "", buy.dump()));
    seeds.push_back(seed(1, "/store/purchases", "", credentials));
    return seeds;
}
