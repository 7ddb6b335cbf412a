#pragma once
// Small answer pieces the lobby features share: a bare code and numbers as decimal text.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace server {

inline nlohmann::json answerCode(const char* code) { return nlohmann::json{{"code", code}}; }
inline std::string numText(std::int64_t v) { return std::to_string(v); }

}  // namespace server
