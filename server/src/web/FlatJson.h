#pragma once
// Web requests and answers are mostly one flat object of short plain strings
// ({"uniqid":"12","loginkey":"..."}, {"code":"S0","giftcnt":"2"}). These two read and write
// such objects straight, without the JSON library's lexer and serializer and their set-up on
// every call, and hand anything else (numbers, nesting, escapes, text beyond printable
// ASCII) to the library: the results are the library's own, value for value and byte for
// byte.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace server {

// What nlohmann::json::dump() writes.
std::string writeJson(const nlohmann::json& value);
// What nlohmann::json::parse(text, nullptr, false) answers (a discarded value when the
// text is not JSON).
nlohmann::json readJson(std::string_view text);

}  // namespace server
