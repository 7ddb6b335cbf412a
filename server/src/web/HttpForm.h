#pragma once
// Form fields of an HTTP request: URL-encoded query or body text, and multipart bodies.
// Pure functions over bytes (no sockets), safe on any input.

#include <map>
#include <string>
#include <string_view>

namespace server {

// "a=1&b=x%20y+z" into its fields, decoded ("+" is a space); repeated keys are all kept.
void parseQuery(const std::string& text, std::multimap<std::string, std::string>& out);
// Percent-decoding of one component; a bad escape is kept as it stands.
std::string decodeComponent(std::string_view text, bool plusIsSpace);
// The parts of a multipart/form-data body by their field name; false (and nothing added)
// when the body or its content type's boundary is malformed.
bool parseMultipart(const std::string& body, const std::string& contentType, std::map<std::string, std::string>& parts);

}  // namespace server
