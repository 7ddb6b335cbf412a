#include "web/FlatJson.h"

namespace server {

namespace {

// Printable ASCII that the library writes as it stands and reads without decoding (no
// quote, no backslash).
bool plain(char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

bool plain(const std::string& s) {
    for (const char c : s)
        if (!plain(c)) return false;
    return true;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string writeJson(const nlohmann::json& value) {
    if (!value.is_object()) return value.dump();
    std::size_t size = 2;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it->is_string() || !plain(it.key()) || !plain(it->get_ref<const std::string&>())) return value.dump();
        size += it.key().size() + it->get_ref<const std::string&>().size() + 6;
    }
    std::string out;
    out.reserve(size);
    out.push_back('{');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (out.size() > 1) out.push_back(',');
        out.push_back('"');
        out += it.key();
        out += "\":\"";
        out += it->get_ref<const std::string&>();
        out.push_back('"');
    }
    out.push_back('}');
    return out;
}

nlohmann::json readJson(std::string_view text) {
    // {"key":"value", ...} with plain strings and JSON's whitespace between the tokens.
    nlohmann::json out(nlohmann::json::value_t::object);
    std::size_t p = 0;
    const auto skip = [&] {
        while (p < text.size() && space(text[p])) ++p;
    };
    const auto next = [&](char c) {
        skip();
        if (p >= text.size() || text[p] != c) return false;
        ++p;
        return true;
    };
    const auto string = [&](std::string_view& s) {
        if (!next('"')) return false;
        const std::size_t start = p;
        while (p < text.size() && plain(text[p])) ++p;
        if (p >= text.size() || text[p] != '"') return false;  // an escape, a byte beyond ASCII, the end
        s = text.substr(start, p - start);
        ++p;
        return true;
    };
    const auto library = [&] { return nlohmann::json::parse(text.begin(), text.end(), nullptr, false); };
    if (!next('{')) return library();
    skip();
    if (p < text.size() && text[p] == '}') {
        ++p;
    } else {
        for (;;) {
            std::string_view key, value;
            if (!string(key) || !next(':') || !string(value)) return library();
            out[std::string(key)] = std::string(value);  // a repeated key keeps its last value, as the library does
            if (next(',')) continue;
            if (!next('}')) return library();
            break;
        }
    }
    skip();
    return p == text.size() ? out : library();
}

}  // namespace server
