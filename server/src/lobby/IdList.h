#pragma once
// Id lists as the lobby sends them ("12,15,18"): decimal ids above 0 joined by commas, with no
// spaces, no empty parts and no sign.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The ids in their order with repeats dropped ("7,7,7" is one id); nullopt when the text is
// not such a list, names an id outside the 64-bit range, or holds more than `maxIds` parts.
std::optional<std::vector<std::int64_t>> parseIdList(const std::string& text, std::size_t maxIds);

}  // namespace server
