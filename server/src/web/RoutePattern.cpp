/*
 * Translates a path pattern into a flat list of atoms and matches paths against it, with
 * std::regex kept as the fallback. The constructor builds both forms; compile gives up with
 * nullopt on any syntax it does not cover, and match then uses the regex instead. On the small
 * path, matchFrom walks the atoms and records group offsets in Marks, and match cuts the group
 * strings out only after the whole path has matched. Matching changes no member.
 */
#include "web/RoutePattern.h"

#include <cctype>
#include <limits>

namespace server {

namespace {

// As an atom's max this leaves the end of the path as the only stop for the greedy count.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
// More atoms of varying length than this could make a long path cost a power of its length.
constexpr std::size_t kMaxVarying = 2;

bool isMeta(char c) {
    switch (c) {
    case '.': case '[': case ']': case '(': case ')': case '*': case '+': case '?':
    case '{': case '}': case '|': case '^': case '$': case '\\':
        return true;
    default:
        return false;
    }
}

// An escaped character that stands for itself (punctuation); letters and digits name
// classes or references, which only std::regex knows.
bool literalEscape(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

// "{m}", "{m,}" or "{m,n}" at `p` (just past the '{'); advances `p` past the '}'.
bool readBraces(std::string_view s, std::size_t& p, std::size_t& min, std::size_t& max) {
    // Reads one to six digits, so the value stays below a million and cannot overflow; a seventh
    // digit, or none at all, makes it fail.
    auto number = [&](std::size_t& out) {
        const std::size_t start = p;
        out = 0;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) && p - start < 6) out = out * 10 + static_cast<std::size_t>(s[p++] - '0');
        return p > start && (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p])));
    };
    if (!number(min)) return false;
    max = min;
    if (p < s.size() && s[p] == ',') {
        ++p;
        // "{2,}" keeps this unbounded max, "{2,5}" replaces it with 5, and "{2}" never gets here,
        // so its max stays equal to min.
        max = kUnbounded;
        if (p < s.size() && s[p] != '}' && !number(max)) return false;
    }
    if (p >= s.size() || s[p] != '}' || max < min) return false;
    ++p;
    return true;
}

}  // namespace

// The regex is built first and for every pattern, so a malformed one throws here and compile only
// sees syntax std::regex has accepted.
RoutePattern::RoutePattern(const std::string& pattern) : regex_(pattern) {
    if (auto atoms = compile(pattern, groups_)) {
        atoms_ = std::move(*atoms);
        simple_ = true;
    }
}

std::optional<std::vector<RoutePattern::Atom>> RoutePattern::compile(std::string_view s, std::size_t& groups) {
    std::vector<Atom> atoms;
    groups = 0;
    bool inGroup = false;
    std::size_t varying = 0;
    for (std::size_t p = 0; p < s.size();) {
        const char c = s[p];
        Atom a;
        if (c == '(') {
            // Nested groups, a ninth group and "(?" forms go to std::regex. The limit also keeps
            // every group number inside the Marks array.
            if (inGroup || groups >= kMaxGroups || (p + 1 < s.size() && s[p + 1] == '?')) return std::nullopt;
            inGroup = true;
            a.kind = Atom::Kind::Open;
            a.c = static_cast<char>(groups);
            atoms.push_back(a);
            ++p;
            continue;
        }
        if (c == ')') {
            if (!inGroup) return std::nullopt;
            inGroup = false;
            a.kind = Atom::Kind::Close;
            // The number is raised only on closing. As groups cannot nest, Open and Close of one
            // group carry the same number in `c`, counted from 0.
            a.c = static_cast<char>(groups++);
            atoms.push_back(a);
            ++p;
            // A quantified group repeats its captures: std::regex's affair.
            if (p < s.size() && (s[p] == '*' || s[p] == '+' || s[p] == '?' || s[p] == '{')) return std::nullopt;
            continue;
        }
        if (c == '.') {
            a.kind = Atom::Kind::Any;
            ++p;
        } else if (c == '\\') {
            if (p + 1 >= s.size() || !literalEscape(s[p + 1])) return std::nullopt;
            a.c = s[p + 1];
            p += 2;
        } else if (c == '[') {
            a.kind = Atom::Kind::Class;
            ++p;
            bool negated = false;
            if (p < s.size() && s[p] == '^') negated = true, ++p;
            if (p >= s.size() || s[p] == ']') return std::nullopt;  // an empty class
            bool closed = false;
            while (p < s.size()) {
                char lo = s[p];
                if (lo == ']') {
                    closed = true;
                    ++p;
                    break;
                }
                if (lo == '[') return std::nullopt;  // [:alpha:] and its kin
                if (lo == '\\') {
                    if (p + 1 >= s.size() || !literalEscape(s[p + 1])) return std::nullopt;
                    lo = s[++p];
                }
                ++p;
                char hi = lo;
                // A '-' makes a range only with a character other than ']' after it: "[a-z]" takes
                // the range, while in "[a-]" the '-' is read as a literal on the next round.
                if (p + 1 < s.size() && s[p] == '-' && s[p + 1] != ']') {
                    hi = s[p + 1];
                    if (hi == '\\' || hi == '[') return std::nullopt;
                    p += 2;
                    if (static_cast<unsigned char>(hi) < static_cast<unsigned char>(lo)) return std::nullopt;
                }
                // The counter is wider than a byte so that a range ending at 255 still terminates.
                for (unsigned v = static_cast<unsigned char>(lo); v <= static_cast<unsigned char>(hi); ++v) a.set.set(v);
            }
            if (!closed) return std::nullopt;
            if (negated) a.set.flip();
        } else if (isMeta(c)) {
            return std::nullopt;  // a quantifier with nothing before it, '|', anchors
        } else {
            a.c = c;
            ++p;
        }
        if (p < s.size()) {
            const char q = s[p];
            if (q == '*' || q == '+' || q == '?') {
                a.min = q == '+' ? 1 : 0;
                a.max = q == '?' ? 1 : kUnbounded;
                ++p;
            } else if (q == '{') {
                ++p;
                if (!readBraces(s, p, a.min, a.max)) return std::nullopt;
            }
            if (p < s.size() && (s[p] == '?' || s[p] == '*' || s[p] == '+' || s[p] == '{') && (a.min != 1 || a.max != 1))
                return std::nullopt;  // a lazy or doubled quantifier
        }
        // Only atoms whose min and max differ count: "[0-9]{4}" is free, but "a+b*c?" has three
        // and goes to std::regex.
        if (a.min != a.max && ++varying > kMaxVarying) return std::nullopt;
        atoms.push_back(a);
    }
    if (inGroup) return std::nullopt;
    return atoms;
}

bool RoutePattern::takes(const Atom& a, char c) {
    switch (a.kind) {
    case Atom::Kind::Char: return c == a.c;
    case Atom::Kind::Any: return c != '\n' && c != '\r';  // what '.' leaves out
    case Atom::Kind::Class: return a.set.test(static_cast<unsigned char>(c));
    default: return false;
    }
}

// Matches the atoms from `i` on against the path from `pos`, and succeeds only if they use up the
// path exactly. Marks left by a failed try need no undoing: groups are never repeated or optional,
// so the successful walk writes each of their offsets again.
bool RoutePattern::matchFrom(std::size_t i, std::string_view path, std::size_t pos, Marks& marks) const {
    // Atoms taken exactly once need no way back: walk them in a loop.
    for (; i < atoms_.size(); ++i) {
        const Atom& a = atoms_[i];
        if (a.kind == Atom::Kind::Open || a.kind == Atom::Kind::Close) {
            // Group g starts at marks[2g] and ends at marks[2g + 1].
            marks[2 * static_cast<std::size_t>(a.c) + (a.kind == Atom::Kind::Close ? 1 : 0)] = pos;
            continue;
        }
        if (a.min == 1 && a.max == 1) {
            if (pos >= path.size() || !takes(a, path[pos])) return false;
            ++pos;
            continue;
        }
        // As many as it takes, then fewer while the rest fails (greedy, as std::regex is).
        std::size_t n = 0;
        while (n < a.max && pos + n < path.size() && takes(a, path[pos + n])) ++n;
        if (n < a.min) return false;
        // Counts down from n to min inclusive: with n = 3 and min = 1 it tries 3, 2, 1. The test
        // runs before the decrement, so min = 0 still tries k = 0 and then stops. A fixed count
        // such as {4} gets a single try.
        for (std::size_t k = n + 1; k-- > a.min;)
            if (matchFrom(i + 1, path, pos + k, marks)) return true;
        return false;
    }
    return pos == path.size();
}

// On failure `groups` keeps what it held before, on either path.
bool RoutePattern::match(const std::string& path, std::vector<std::string>& groups) const {
    if (!simple_) {
        std::smatch m;
        if (!std::regex_match(path, m, regex_)) return false;
        groups.assign(m.begin(), m.end());
        return true;
    }
    Marks marks{};
    if (!matchFrom(0, path, 0, marks)) return false;
    groups.clear();
    groups.reserve(groups_ + 1);
    groups.push_back(path);
    // For "/a/([0-9]+)" and the path "/a/42" the marks are 3 and 5, which gives substr(3, 2),
    // "42".
    for (std::size_t g = 0; g < groups_; ++g) groups.push_back(path.substr(marks[2 * g], marks[2 * g + 1] - marks[2 * g]));
    return true;
}

}  // namespace server
