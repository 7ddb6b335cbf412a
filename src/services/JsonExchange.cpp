/*
 * Builds JSON POST requests and reads replies without throwing on bad input: a failed exchange,
 * broken JSON or a missing field comes back as an empty value.
 */
#include "services/JsonExchange.h"

using nlohmann::json;

namespace services {

engine::HttpRequest postJson(std::string url, const json& body) {
    engine::HttpRequest r;
    r.method = engine::HttpRequest::Method::POST;
    r.url = std::move(url);
    r.body = body.dump();
    r.contentType = "application/json";
    return r;
}

std::optional<json> answerOf(const engine::HttpResponse& res) {
    if (!res.ok()) return std::nullopt;
    // With exceptions off, a malformed body yields a discarded value, tested below.
    json j = json::parse(res.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::string textOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace services
