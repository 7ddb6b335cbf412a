/*
 * Splits request text into fields, with decoding as the last step so that an escaped separator
 * stays part of its field. parseQuery cuts at "&" and "=" and passes the pieces to
 * decodeComponent; parseMultipart takes the boundary from the content type through headerParam,
 * walks from delimiter to delimiter and names each part through partName. The string views used on
 * the way point into the caller's text, and the results are copies.
 */
#include "web/HttpForm.h"

#include <cctype>
#include <string_view>

namespace server {

namespace {

// Gives -1 for a character that is not a hex digit, which decodeComponent uses to recognise a
// broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The value of parameter `key` in a header value of "type; key=value; key2=\"value\"" form.
std::string headerParam(std::string_view value, std::string_view key) {
    // The search starts at the first semicolon, so the leading type itself is never taken for a
    // parameter.
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = value.substr(pos + 1);
        std::size_t end = std::string_view::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // A semicolon between quotes belongs to the value: in name="a;b" the item does not end
            // after a.
            if (rest[i] == '"') quoted = !quoted;
            if (rest[i] == ';' && !quoted) {
                end = i;
                break;
            }
        }
        std::string_view item = trim(rest.substr(0, end));
        const std::size_t eq = item.find('=');
        if (eq != std::string_view::npos && equalsNoCase(trim(item.substr(0, eq)), key)) {
            std::string_view v = trim(item.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
        // The offset end counts from pos + 1, so the sum is the position of the next semicolon in
        // value.
        pos = end == std::string_view::npos ? end : pos + 1 + end;
    }
    return {};
}

// The field name of one part from its header block.
std::string partName(std::string_view headers) {
    // Goes through the header lines until one is Content-Disposition. No such line, or one without
    // a name, gives an empty string, and parseMultipart then skips the part.
    while (!headers.empty()) {
        const std::size_t eol = headers.find("\r\n");
        std::string_view line = headers.substr(0, eol);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsNoCase(trim(line.substr(0, colon)), "Content-Disposition"))
            return headerParam(line.substr(colon + 1), "name");
        if (eol == std::string_view::npos) break;
        headers.remove_prefix(eol + 2);
    }
    return {};
}

}  // namespace

// Works in a single pass, so decoded text is not decoded again: "%2541" becomes "%41", not "A".
// The escape "%41" gives 4 * 16 + 1 = 65, the letter A, while a cut-off "%4" is copied as it
// stands.
std::string decodeComponent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void parseQuery(const std::string& text, std::multimap<std::string, std::string>& out) {
    const std::string_view all(text);
    std::size_t start = 0;
    // The last field ends at the text's size, which moves start one past it and ends the loop.
    while (start <= all.size()) {
        std::size_t end = all.find('&', start);
        if (end == std::string_view::npos) end = all.size();
        if (end > start) {
            const std::string_view item = all.substr(start, end - start);
            // The first "=" divides the item: "a=b=c" gives a the value "b=c", and a bare "a" gets
            // an empty value. Items with an empty key are dropped.
            const std::size_t eq = item.find('=');
            std::string key = decodeComponent(item.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? std::string() : decodeComponent(item.substr(eq + 1), true);
            if (!key.empty()) out.emplace(std::move(key), std::move(value));
        }
        start = end + 1;
    }
}

bool parseMultipart(const std::string& body, const std::string& contentType, std::map<std::string, std::string>& parts) {
    const std::string boundary = headerParam(contentType, "boundary");
    if (boundary.empty() || boundary.size() > 200) return false;
    const std::string delimiter = "--" + boundary;
    // Parts are gathered here and reach the caller's map after the closing delimiter, so a body
    // that breaks off halfway adds nothing.
    std::map<std::string, std::string> found;
    // Text before the first delimiter is skipped.
    std::size_t pos = body.find(delimiter);
    if (pos == std::string::npos) return false;
    for (;;) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
        if (body.compare(pos, 2, "\r\n") != 0) return false;
        pos += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos) return false;
        const std::string name = partName(std::string_view(body).substr(pos, headersEnd - pos));
        const std::size_t contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, not to the content, so file
        // bytes come out exactly.
        const std::size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos) return false;
        // The first part of a given name wins, as emplace leaves an existing entry alone.
        if (!name.empty()) found.emplace(name, body.substr(contentStart, next - contentStart));
        // Steps over the line break onto the dashes, where the loop expects the delimiter to
        // start.
        pos = next + 2;
    }
    parts.insert(found.begin(), found.end());
    return true;
}

}  // namespace server
