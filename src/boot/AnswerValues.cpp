/*
 * Reads single values out of a web answer without throwing on an odd shape: a non-object answer, a
 * missing key or an unsuitable type gives the empty result of each reader. The 32-bit reader
 * narrows what the 64-bit one returns, so both accept the same forms.
 */
#include "boot/AnswerValues.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/TableReader.h"

namespace AnswerValues {

std::optional<std::int64_t> int64Of(const nlohmann::json& answer, const char* key) {
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // The library stores large positive numbers as unsigned. 9223372036854775808 is one above
        // the signed maximum and would turn negative in the cast below, so it is refused.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    if (it->is_string()) return TableReader::parseInt64(it->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::int32_t> int32Of(const nlohmann::json& answer, const char* key) {
    auto v = int64Of(answer, key);
    // The range is tested on the 64-bit value, before the cast: 2147483648 gives nullopt rather
    // than a negative number.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::string textOf(const nlohmann::json& answer, const char* key) {
    if (!answer.is_object()) return {};
    auto it = answer.find(key);
    if (it == answer.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

float realOf(const nlohmann::json& answer, const char* key) {
    if (!answer.is_object()) return 0.f;
    auto it = answer.find(key);
    if (it == answer.end()) return 0.f;
    float v = 0.f;
    if (it->is_number()) {
        v = it->get<float>();
    } else if (it->is_string()) {
        // The server writes "12.5" whatever the player's language.
        const std::string& s = it->get_ref<const std::string&>();
        // from_chars takes no leading space or plus sign and reports values beyond float range as
        // an error; both end as 0.
        if (std::from_chars(s.data(), s.data() + s.size(), v).ec != std::errc()) return 0.f;
    }
    // The texts "inf" and "nan" parse without error, so they are turned to 0 here.
    return std::isfinite(v) ? v : 0.f;
}

}  // namespace AnswerValues
