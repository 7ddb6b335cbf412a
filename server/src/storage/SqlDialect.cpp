/*
 * Rewrites SQL by cutting it into code and untouched text, running regular expressions over the
 * code and joining the pieces again. piecesOf() makes the cut, so a keyword, comma or `?` inside
 * quotes or a comment is out of the rules' reach. translate() applies the rules in a fixed order,
 * numbers placeholders across the pieces and adds the conflict clause. A schema script is first
 * split by statementsOf(), and its statements go through the same translate() with the schema
 * rules switched on. withoutRowLocks() stands apart and works on the whole text.
 */
#include "storage/SqlDialect.h"

#include <cctype>
#include <regex>
#include <vector>

namespace server::SqlDialect {

namespace {

struct Piece {
    bool code;  // false: a quoted literal, a quoted name or a comment, copied unchanged
    std::string text;
};

// Scans for the next opening quote or comment mark, while `start` remembers where the current run
// of code began. A quote or comment that is never closed runs to the end of the text. The pieces
// joined in order give the input back exactly, which translate() relies on.
std::vector<Piece> piecesOf(std::string_view sql) {
    std::vector<Piece> out;
    auto add = [&](bool code, std::string_view text) {
        if (text.empty()) return;
        if (!out.empty() && out.back().code == code && code) {
            out.back().text.append(text);
        } else {
            out.push_back(Piece{code, std::string(text)});
        }
    };
    std::size_t i = 0, start = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t end = std::string_view::npos;
        if (c == '\'' || c == '"') {
            end = i + 1;
            for (;;) {
                end = sql.find(c, end);
                if (end == std::string_view::npos) {
                    end = sql.size();
                    break;
                }
                // In 'it''s' the quote at 3 is followed by another at 4, so the search goes on
                // from 5 and stops at the quote at 6; the piece is 7 characters long.
                if (end + 1 < sql.size() && sql[end + 1] == c) {
                    end += 2;  // a doubled quote stays inside
                    continue;
                }
                ++end;
                break;
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // The newline stays in the code that follows, so the words on either side remain apart
            // when statementsOf() drops the comment.
            end = sql.find('\n', i);
            if (end == std::string_view::npos) end = sql.size();
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        }
        if (end == std::string_view::npos) {
            ++i;
            continue;
        }
        add(true, sql.substr(start, i - start));
        add(false, sql.substr(i, end - i));
        i = start = end;
    }
    add(true, sql.substr(start));
    return out;
}

// The statements of a script, comments left out.
std::vector<std::string> statementsOf(std::string_view script) {
    // One empty statement to start with, so that out.back() is valid from the first piece. A
    // script ending in `;` leaves a blank last entry, which schemaToPostgres() skips.
    std::vector<std::string> out(1);
    for (const Piece& p : piecesOf(script)) {
        if (!p.code) {
            const bool comment = p.text.rfind("--", 0) == 0 || p.text.rfind("/*", 0) == 0;
            if (!comment) out.back() += p.text;
            continue;
        }
        for (char c : p.text) {
            // Semicolons split in code pieces alone; a literal such as 'a;b' was appended whole
            // above.
            if (c == ';') {
                out.emplace_back();
            } else {
                out.back() += c;
            }
        }
    }
    return out;
}

struct Rule {
    std::regex pattern;
    const char* replacement;
};

// Used for single statements and scripts alike. `\b` leaves longer names such as INTEGER_X whole,
// and a match in any letter case is replaced by the upper-case words.
const std::vector<Rule>& statementRules() {
    static const auto flags = std::regex::ECMAScript | std::regex::icase;
    static const std::vector<Rule> rules = {
        {std::regex(R"(\bBEGIN\s+(IMMEDIATE|DEFERRED|EXCLUSIVE)\b)", flags), "BEGIN"},
        {std::regex(R"(\bIFNULL\s*\()", flags), "COALESCE("},
        {std::regex(R"(\bINTEGER\b)", flags), "BIGINT"},
        {std::regex(R"(\bREAL\b)", flags), "DOUBLE PRECISION"},
        {std::regex(R"(\bBLOB\b)", flags), "BYTEA"},
    };
    return rules;
}

// These have to run before statementRules(): once INTEGER has become BIGINT, the AUTOINCREMENT
// pattern would find nothing and the key would get no sequence.
const std::vector<Rule>& schemaRules() {
    static const auto flags = std::regex::ECMAScript | std::regex::icase;
    static const std::vector<Rule> rules = {
        {std::regex(R"(\bINTEGER\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)", flags), "BIGSERIAL PRIMARY KEY"},
        {std::regex(R"(\bWITHOUT\s+ROWID\b)", flags), ""},
    };
    return rules;
}

// SQLite's MAX(a, b) and MIN(a, b) of two or more values are GREATEST and LEAST; with one
// value they are the aggregates both know.
std::string scalarMinMax(const std::string& code) {
    static const std::regex call(R"(\b(MAX|MIN)\s*\()", std::regex::ECMAScript | std::regex::icase);
    std::string out;
    std::size_t from = 0;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const std::size_t at = static_cast<std::size_t>(it->position(0));
        const std::size_t open = at + static_cast<std::size_t>(it->length(0));
        int depth = 1;
        bool comma = false;
        for (std::size_t i = open; i < code.size() && depth > 0; ++i) {
            if (code[i] == '(') ++depth;
            if (code[i] == ')') --depth;
            // A comma counts at the call's own level only: in MAX(COALESCE(a, b)) it sits at depth
            // 2, so MAX stays an aggregate.
            if (code[i] == ',' && depth == 1) comma = true;
        }
        if (!comma) continue;
        const bool isMax = (*it)[1].str().size() == 3 && std::toupper(static_cast<unsigned char>((*it)[1].str()[1])) == 'A';
        out.append(code, from, at - from);
        out += isMax ? "GREATEST(" : "LEAST(";
        // Copying resumes right after the opening parenthesis, which leaves the arguments open to
        // the next match: MAX(a, MIN(b, c)) becomes GREATEST(a, LEAST(b, c)).
        from = open;
    }
    out.append(code, from, std::string::npos);
    return out;
}

// SQLite's GROUP_CONCAT(x[, sep]) is STRING_AGG(CAST(x AS TEXT), sep), ',' by default.
std::string groupConcat(const std::string& code) {
    static const std::regex call(R"(\bGROUP_CONCAT\s*\()", std::regex::ECMAScript | std::regex::icase);
    std::smatch m;
    if (!std::regex_search(code, m, call)) return code;
    const std::size_t at = static_cast<std::size_t>(m.position(0));
    const std::size_t open = at + static_cast<std::size_t>(m.length(0));
    int depth = 1;
    std::size_t comma = std::string::npos, close = std::string::npos;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '(') ++depth;
        if (code[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
        // The first comma at depth 1 parts the value from the separator, so
        // GROUP_CONCAT(COALESCE(a, b)) keeps the inner call whole as its value and takes the
        // default separator.
        if (code[i] == ',' && depth == 1 && comma == std::string::npos) comma = i;
    }
    if (close == std::string::npos) return code;
    const std::string value = code.substr(open, (comma == std::string::npos ? close : comma) - open);
    const std::string separator = comma == std::string::npos ? "','" : code.substr(comma + 1, close - comma - 1);
    // The cast is needed because PostgreSQL's STRING_AGG does not accept numbers. Later calls are
    // handled by recursion on the text after this one, which is shorter each time.
    return code.substr(0, at) + "STRING_AGG(CAST(" + value + " AS TEXT)," + separator + ")" +
           groupConcat(code.substr(close + 1));
}

std::string translate(std::string_view sql, bool schema, int* parameters = nullptr) {
    static const auto flags = std::regex::ECMAScript | std::regex::icase;
    static const std::regex ignore(R"(\bINSERT\s+OR\s+IGNORE\s+INTO\b)", flags);
    static const std::regex returning(R"(\bRETURNING\b)", flags);
    std::vector<Piece> pieces = piecesOf(sql);
    bool orIgnore = false;
    // Kept outside the loop so that numbering carries on from one code piece to the next, past any
    // literal between them.
    int highest = 0;
    for (Piece& p : pieces) {
        if (!p.code) continue;
        if (std::regex_search(p.text, ignore)) {
            orIgnore = true;
            p.text = std::regex_replace(p.text, ignore, "INSERT INTO");
        }
        if (schema)
            for (const Rule& r : schemaRules()) p.text = std::regex_replace(p.text, r.pattern, r.replacement);
        for (const Rule& r : statementRules()) p.text = std::regex_replace(p.text, r.pattern, r.replacement);
        p.text = groupConcat(scalarMinMax(p.text));
        std::string out;
        for (std::size_t i = 0; i < p.text.size(); ++i) {
            if (p.text[i] != '?') {
                out += p.text[i];
                continue;
            }
            std::size_t j = i + 1;
            while (j < p.text.size() && p.text[j] >= '0' && p.text[j] <= '9') ++j;
            // A bare `?` takes one more than the highest number so far, as SQLite counts: `?, ?5,
            // ?` becomes `$1, $5, $6`, and `highest` ends at 6.
            int n = j > i + 1 ? std::stoi(p.text.substr(i + 1, j - i - 1)) : highest + 1;
            if (n > highest) highest = n;
            out += '$' + std::to_string(n);
            i = j - 1;
        }
        p.text = std::move(out);
    }
    if (orIgnore) {
        // Before the RETURNING clause when there is one, else at the end.
        bool placed = false;
        // PostgreSQL wants ON CONFLICT ahead of RETURNING. The search runs backwards because
        // RETURNING closes a statement, and `placed` stops it after one insertion.
        for (auto it = pieces.rbegin(); it != pieces.rend() && !placed; ++it) {
            if (!it->code) continue;
            std::smatch m;
            if (std::regex_search(it->text, m, returning)) {
                it->text.insert(static_cast<std::size_t>(m.position(0)), "ON CONFLICT DO NOTHING ");
                placed = true;
            }
        }
        if (!placed) pieces.push_back(Piece{true, " ON CONFLICT DO NOTHING"});
    }
    std::string out;
    for (const Piece& p : pieces) out += p.text;
    // The highest number is not a count of placeholders: a statement with just `?3` reports 3, and
    // one with none reports 0.
    if (parameters) *parameters = highest;
    return out;
}

}  // namespace

std::string toPostgres(std::string_view sql, int* parameters) { return translate(sql, false, parameters); }

std::string schemaToPostgres(std::string_view script) {
    // The start value of an AUTOINCREMENT key, as SQLite keeps it.
    static const std::regex sequence(
        R"(^\s*INSERT\s+INTO\s+sqlite_sequence\s*\(\s*name\s*,\s*seq\s*\)\s*VALUES\s*\(\s*'(\w+)'\s*,\s*(\d+)\s*\)\s*$)",
        std::regex::ECMAScript | std::regex::icase);
    std::string out;
    for (const std::string& statement : statementsOf(script)) {
        std::smatch m;
        // Comments are already gone here, so one above the statement cannot spoil the full match.
        // A row ('t', 100) becomes a setval of 100, after which the next id is 101, as in SQLite.
        // The table's key column has to be named id.
        if (std::regex_match(statement, m, sequence)) {
            out += "SELECT setval(pg_get_serial_sequence('" + m[1].str() + "', 'id'), " + m[2].str() + ");\n";
            continue;
        }
        const std::string text = translate(statement, true);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        out += text + ";\n";
    }
    return out;
}

std::string withoutRowLocks(std::string_view sql) {
    static const std::regex lock(R"(\s+FOR\s+UPDATE\s*;?\s*$)", std::regex::ECMAScript | std::regex::icase);
    return std::regex_replace(std::string(sql), lock, "");
}

}  // namespace server::SqlDialect
