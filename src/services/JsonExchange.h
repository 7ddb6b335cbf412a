#pragma once
// The JSON exchange of the platform stand-ins' clients: a POST of a JSON body, the answer
// object of a reply, and a string field of it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/http/HttpRequest.h"

namespace services {

engine::HttpRequest postJson(std::string url, const nlohmann::json& body);

// The answer object of a successful exchange, or nullopt.
std::optional<nlohmann::json> answerOf(const engine::HttpResponse& res);

// The string under `key`, or "" when it is missing or no string.
std::string textOf(const nlohmann::json& j, const char* key);

}  // namespace services
