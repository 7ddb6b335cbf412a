/*
 * Reduces locale names to a bare language code, asking SDL first and the environment second.
 */
#include "engine/platform/SystemLanguage.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

namespace engine {

std::string SystemLanguage::fromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // Only two or three letters count as a code: "fil_PH" gives "fil", "english" gives "".
    if (code == "c" || code == "posix" || code.size() < 2 || code.size() > 3)
        return {};
    return code;
}

std::string SystemLanguage::detect() {
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // Only SDL's first choice is considered.
        std::string code = locales[0].language ? fromLocale(locales[0].language) : std::string();
        SDL_free(locales);
        if (!code.empty())
            return code;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && value[0])
            if (std::string code = fromLocale(value); !code.empty())
                return code;
    return {};
}

}  // namespace engine
