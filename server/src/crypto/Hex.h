#pragma once
// Bytes as lower-case hex text and back, for the secrets, signatures and hashes the server
// stores or hands out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

std::string toHex(const unsigned char* data, std::size_t size);
// The bytes of `text` (either case); nullopt when it is not hex of an even length.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text);

}  // namespace server
