#pragma once
// The language the desktop prefers, as a lower-case primary code ("ko", "ja", "en", ...).

#include <string>
#include <string_view>

namespace engine {

struct SystemLanguage {
    // SDL's preferred locales first, then LC_ALL, LC_MESSAGES and LANG; "" when unknown.
    static std::string detect();
    // "ja_JP.UTF-8" -> "ja", "ko-KR" -> "ko", "C" / "POSIX" / "" -> "".
    static std::string fromLocale(std::string_view locale);
};

}  // namespace engine
