/*
 * Two passes over the object: the first checks that each member can be copied without escaping and
 * adds up the space, the second writes. One unfit member sends the whole answer to dump() before
 * any output exists.
 */
#include "web/AnswerText.h"

namespace server {

namespace {

// Printable ASCII that the serializer writes as it stands (no quote, no backslash).
bool plain(const std::string& s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    return true;
}

}  // namespace

std::string answerText(const nlohmann::json& answer) {
    if (!answer.is_object()) return answer.dump();
    std::size_t size = 2;
    for (const auto& [key, value] : answer.items()) {
        if (!value.is_string() || !plain(key) || !plain(value.get_ref<const std::string&>())) return answer.dump();
        // Six more bytes cover four quotes, a colon and a comma: {"a":"b"} takes 9 and reserves
        // 10.
        size += key.size() + value.get_ref<const std::string&>().size() + 6;
    }
    std::string out;
    out.reserve(size);
    out.push_back('{');
    for (const auto& [key, value] : answer.items()) {
        if (out.size() > 1) out.push_back(',');
        out.push_back('"');
        out += key;
        out += "\":\"";
        out += value.get_ref<const std::string&>();
        out.push_back('"');
    }
    out.push_back('}');
    return out;
}

}  // namespace server
