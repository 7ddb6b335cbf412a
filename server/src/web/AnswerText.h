#pragma once
// The text of a web answer: what nlohmann::json::dump() writes, byte for byte. Most answers
// are one flat object of short plain strings ({"code":"S0","giftcnt":"2"}); those are
// written straight into one string, without the library's serializer and its set-up on
// every call. Anything else (numbers, nesting, text that needs escaping) goes to dump().

#include <nlohmann/json.hpp>
#include <string>

namespace server {

std::string answerText(const nlohmann::json& answer);

}  // namespace server
