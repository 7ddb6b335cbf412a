/*
 * Builds request values and sends nothing itself. Each factory sets the method, the address and
 * the body fields its kind needs, and leaves timeouts and headers at their defaults for the caller
 * to change before sending.
 */
#include "engine/http/HttpRequest.h"

namespace engine {

namespace {

// Percent-encoding for form bodies: only the unreserved characters stay as they are, so
// '+', '/' and '=' of Base64 text survive the trip.
void appendEscaped(std::string& out, const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    // Unsigned bytes keep both digit indexes within 0 to 15: byte 0xE9 gives hex[14] and hex[9],
    // written as %E9.
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

} // namespace

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest r;
    r.method = Method::GET;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    HttpRequest r;
    r.method = Method::POST;
    r.url = std::move(url);
    r.contentType = "application/x-www-form-urlencoded";
    for (const auto& [name, value] : fields) {
        // Even an empty name and value leave '=' behind, so the body is empty only before the
        // first field.
        if (!r.body.empty()) r.body += '&';
        appendEscaped(r.body, name);
        r.body += '=';
        appendEscaped(r.body, value);
    }
    return r;
}

HttpRequest HttpRequest::postMultipart(std::string url, std::vector<MultipartPart> parts) {
    HttpRequest r;
    r.method = Method::POST;
    r.url = std::move(url);
    r.parts = std::move(parts);
    return r;
}

} // namespace engine
