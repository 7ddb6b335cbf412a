#pragma once
// A route's path pattern (ECMAScript regular expression syntax, matched against the whole
// path). The forms routes use (literal text, '.', bracket classes, the quantifiers * + ?
// {m} {m,} {m,n} and up to eight plain groups, with at most two atoms of varying length) are
// matched by a small matcher of our own that allocates nothing but the groups it answers and
// steps back only at those two atoms; anything else goes to std::regex. Both give the same
// matches and the same groups.

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class RoutePattern {
public:
    // Throws std::regex_error for a pattern std::regex refuses.
    explicit RoutePattern(const std::string& pattern);

    // True when the whole `path` matches; `groups` then holds the whole path and each group.
    bool match(const std::string& path, std::vector<std::string>& groups) const;

    // Whether the small matcher serves this pattern (tests).
    bool simple() const { return simple_; }

private:
    struct Atom {
        enum class Kind { Char, Any, Class, Open, Close } kind = Kind::Char;
        char c = 0;
        std::bitset<256> set;  // Class: the bytes it takes
        std::size_t min = 1, max = 1;
    };
    static constexpr std::size_t kMaxGroups = 8;
    // Where each group starts and ends in the path.
    using Marks = std::array<std::size_t, 2 * kMaxGroups>;
    static std::optional<std::vector<Atom>> compile(std::string_view pattern, std::size_t& groups);
    bool matchFrom(std::size_t atom, std::string_view path, std::size_t pos, Marks& marks) const;
    static bool takes(const Atom& a, char c);

    std::vector<Atom> atoms_;
    std::size_t groups_ = 0;
    bool simple_ = false;
    std::regex regex_;
};

}  // namespace server
