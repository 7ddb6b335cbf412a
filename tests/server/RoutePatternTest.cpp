// Route patterns: the small matcher answers exactly what std::regex answers (match or not,
// and every group) over the server's own routes and the corners of the syntax it takes,
// and hands every other form to std::regex.

#include <gtest/gtest.h>

#include <regex>

#include "web/RoutePattern.h"

namespace {

using server::RoutePattern;

std::string described(bool matched, const std::vector<std::string>& groups) {
    if (!matched) return "no match";
    std::string out;
    for (const std::string& g : groups) out += "[" + g + "]";
    return out;
}

TEST(RoutePattern, MatchesAndGroupsAreThoseOfStdRegex) {
    struct Case {
        const char* pattern;
        bool simple;
    } patterns[] = {
        {R"(/Brinewick/([A-Za-z0-9_]+\.php))", true},
        {R"(/img/([0-9]{1,19})\.jpg)", true},
        {"/music", true},
        {"/catalogue/manifest.json", true},  // '.' takes any character there
        {"/catalogue/(.+)", true},
        {"/a/(.*)/(.*)", true},              // the way back between two open lengths
        {"/x([^/]*)yz{2,}", true},
        {"/k[-a]([a-]{0,3})\\-\\/", true},
        {"/o/a?b(c*)", true},
        {"/d/(\\d+)", false},                // classes by name, alternatives, anchors, lazy and repeated groups
        {"/a|/b", false},
        {"^/a$", false},
        {"/(ab)+", false},
        {"/a+?", false},
        {"/a(?:b)", false},
        {"/(a(b))", false},
        {"/(.*)(.*)(.*)", false},            // three open lengths
    };
    const char* paths[] = {
        "/Brinewick/GetSmsGiftCnt.php", "/Brinewick/Get.Sms.php", "/Brinewick/.php", "/Brinewick/a.phpx", "/Brinewick/a_b9.php",
        "/img/123.jpg", "/img/12345678901234567890.jpg", "/img/.jpg", "/music", "/music/", "/musi", "/catalogue/manifestXjson",
        "/catalogue/manifest.json", "/catalogue/", "/catalogue/a/b\nc", "/catalogue/a\r", "/a//", "/a/b/c/d", "/a/bc", "/xqqyzz",
        "/xzzz", "/x/yzz", "/xyz", "/k-a-\\/", "/kaa--/", "/ka-", "/d/12", "/o/b", "/o/ab", "/o/abcc", "/o/aab", "/a", "/b", "/ab", "/abab", "/aaa", "/abc", "",
        "/", "/\xff\xfe",
    };
    for (const Case& c : patterns) {
        const RoutePattern ours(c.pattern);
        EXPECT_EQ(ours.simple(), c.simple) << c.pattern;
        const std::regex theirs(c.pattern);
        for (const char* p : paths) {
            const std::string path = p;
            std::vector<std::string> groups;
            const bool matched = ours.match(path, groups);
            std::smatch m;
            const bool expected = std::regex_match(path, m, theirs);
            EXPECT_EQ(described(matched, groups), described(expected, std::vector<std::string>(m.begin(), m.end())))
                << c.pattern << " on " << path;
        }
    }
}

TEST(RoutePattern, RefusesWhatStdRegexRefusesAndStaysQuickOnALongPath) {
    for (const char* bad : {"/a{2,1}", "/a[", "/(a", "/a)", "*a"}) EXPECT_THROW(RoutePattern{bad}, std::regex_error) << bad;
    // Two open lengths and no match: a way back for every split of a path of the longest
    // length the listener takes.
    const RoutePattern two("/a/(.*)x(.*)y");
    std::vector<std::string> groups;
    EXPECT_FALSE(two.match("/a/" + std::string(2000, 'x'), groups));
    EXPECT_TRUE(two.match("/a/" + std::string(2000, 'x') + "y", groups));
    EXPECT_EQ(groups[2], "");
}

}  // namespace
