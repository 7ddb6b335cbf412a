#pragma once
// Throwaway account names, passwords and nicknames for the bot: letters and digits from the
// system's random source, never shown.

#include <cstddef>
#include <random>
#include <string>

inline std::string randomText(std::size_t n) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += kChars[rd() % (sizeof kChars - 1)];
    return s;
}
