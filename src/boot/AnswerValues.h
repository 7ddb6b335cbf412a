#pragma once
// Reading web-answer values: numbers come as decimal text or as JSON numbers.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace AnswerValues {

// The whole number under `key`, or nullopt when absent, not a whole number or out of range.
std::optional<std::int64_t> int64Of(const nlohmann::json& answer, const char* key);
std::optional<std::int32_t> int32Of(const nlohmann::json& answer, const char* key);
// Text under `key` ("" when absent; a number is written as decimal text).
std::string textOf(const nlohmann::json& answer, const char* key);
// The finite real under `key`, as decimal text (read without the locale) or a JSON number;
// 0 when absent or neither.
float realOf(const nlohmann::json& answer, const char* key);

}  // namespace AnswerValues
