#pragma once
// Plain data of one HTTP exchange.

#include <string>
#include <utility>
#include <vector>

namespace engine {

// One part of a multipart/form-data body. A part with a file name is a file part.
struct MultipartPart {
    std::string name;
    std::string data;
    std::string fileName;      // empty: a plain text field
    std::string contentType;   // empty: none sent (text fields) or application/octet-stream
};

struct HttpRequest {
    enum class Method { GET, POST };

    Method method = Method::GET;
    std::string url;
    // POST body: either a raw body with its content type, or multipart parts (then `body`
    // is ignored and curl writes the multipart body and its boundary).
    std::string body;
    std::string contentType;
    std::vector<MultipartPart> parts;
    std::vector<std::pair<std::string, std::string>> headers;

    // Seconds; 0 means no limit. Defaults: 5 s to connect, 30 s for the whole transfer.
    long connectTimeoutSec = 5;
    long totalTimeoutSec = 30;

    static HttpRequest get(std::string url);
    // application/x-www-form-urlencoded body from the fields, each name and value escaped.
    static HttpRequest postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);
    static HttpRequest postMultipart(std::string url, std::vector<MultipartPart> parts);
};

struct HttpResponse {
    bool transferred = false;  // a complete answer was received (any status)
    long status = 0;           // HTTP status, 0 when nothing came back
    std::string body;
    std::string error;         // transport error text when !transferred

    // Success as the web channel counts it: an answer with a status below 400.
    bool ok() const { return transferred && status > 0 && status < 400; }
};

} // namespace engine
