#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"

// Positions come as decimal text or numbers; anything that is not a finite real reads as 0,
// so a bad answer cannot put an object at an infinite or undefined place.
TEST(AnswerValues, RealsAreFiniteOrZero) {
    using nlohmann::json;
    struct Case {
        json value;
        float want;
    } cases[] = {
        {"12.5", 12.5f}, {"-3", -3.f}, {7, 7.f}, {0.25, 0.25f}, {"abc", 0.f}, {"", 0.f},
        {"inf", 0.f},    {"nan", 0.f}, {"1e999", 0.f}, {1e300, 0.f}, {nullptr, 0.f}, {json::array(), 0.f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswerValues::realOf(json{{"posx", c.value}}, "posx"), c.want) << c.value.dump();
    EXPECT_EQ(AnswerValues::realOf(json::object(), "posx"), 0.f);
    EXPECT_EQ(AnswerValues::realOf(json::array({1}), "posx"), 0.f);
}
