// The answer text is what the JSON library's own writer makes of each answer, byte for byte,
// whether it takes the short way (a flat object of plain strings) or hands it on.

#include <gtest/gtest.h>

#include "web/AnswerText.h"

namespace {

using nlohmann::json;

TEST(AnswerText, EveryAnswerReadsAsTheLibraryWritesIt) {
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
    for (const json& a : answers) EXPECT_EQ(server::answerText(a), a.dump()) << a.dump();
}

}  // namespace
