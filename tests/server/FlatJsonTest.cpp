// Requests read and answers written the short way give what the JSON library itself gives,
// value for value and byte for byte, whether the short way takes them or hands them on.

#include <gtest/gtest.h>

#include "web/FlatJson.h"

namespace {

using nlohmann::json;

std::string described(const json& j) { return j.is_discarded() ? "<not JSON>" : j.dump(); }

TEST(FlatJson, AnswersAreWrittenAsTheLibraryWritesThem) {
    const json answers[] = {
        json::object(),
        json{{"code", "S0"}},
        json{{"code", "S0"}, {"smscnt", "3"}, {"giftcnt", "0"}, {"givewaywait", "1"}},
        json{{"z", ""}, {"a", "last key first"}, {"m", "~ !#$%&'()*+,-./:;<=>?@[]^_`{|}"}},
        json{{"q", "a \"quote\""}},
        json{{"b", "back\\slash"}},
        json{{"n", "line\nbreak\ttab\x01"}},
        json{{"u", "만세 パス"}},
        json{{"del", "\x7f"}},
        json{{"k\"ey", "v"}},
        json{{"num", 5}},
        json{{"list", json::array({"a", "b"})}},
        json{{"nested", {{"a", "b"}}}},
        json{{"null", nullptr}, {"t", true}},
        json::array({{{"code", "S0"}}}),
        json("just text"),
    };
    for (const json& a : answers) EXPECT_EQ(server::writeJson(a), a.dump()) << a.dump();
}

TEST(FlatJson, RequestsReadAsTheLibraryReadsThem) {
    const char* texts[] = {
        R"({"uniqid":"12","loginkey":"WEBKEY12"})",
        R"(  { "a" : "1" ,"b":"" }  )",
        "{\n\t\"a\":\r\n\"x\"}\n",
        "{}",
        " { } ",
        R"({"a":"1","a":"2"})",  // a repeated key
        R"({"a":1})",
        R"({"a":"1","n":-2.5e3,"t":true,"z":null})",
        R"({"a":["x"]})",
        R"({"a":{"b":"c"}})",
        R"({"a":"\u00e9\n\"q\""})",
        R"({"a":"만세"})",
        "{\"a\":\"tab\there\"}",  // a raw control character: not JSON
        "{\"a\":\"\xff\"}",       // not UTF-8
        R"({"a":"1",})",
        R"({"a":"1"} x)",
        R"({"a":"1"}{})",
        R"({"a" "1"})",
        R"({a:"1"})",
        R"(["a","b"])",
        R"("text")",
        "",
        "   ",
        "{",
        R"({"a":"1")",
        "\xEF\xBB\xBF{\"a\":\"1\"}",  // a byte-order mark first
    };
    for (const char* t : texts)
        EXPECT_EQ(described(server::readJson(t)), described(json::parse(t, nullptr, false))) << t;
}

}  // namespace
