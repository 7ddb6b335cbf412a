#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color.h"

struct SDL_Surface;

namespace engine {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    int size = 28;  // pixel size
    bool bold = false;
    Color color{255, 255, 255, 255};
    Color outlineColor{0, 0, 0, 255};
    int outline = 0;  // outline width in pixels, 0 = none
    TextAlign align = TextAlign::Left;
    int wrapWidth = 0;  // wrap lines to this many pixels; 0 = only at '\n'
    bool balance = false;  // wrapped into 2-3 lines: make them of even length
    Color linkColor{120, 220, 255, 255};
    bool operator==(const TextStyle&) const = default;
};

// A link's area in a rendered text, pixels from the text's top-left.
struct TextLink {
    std::string url;
    int x = 0, y = 0, w = 0, h = 0;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct RenderedText {
    SurfacePtr surface;  // RGBA32, null for an empty text
    int width = 0, height = 0;
    std::vector<TextLink> links;
};

// Text to RGBA surfaces with SDL2_ttf. Each glyph takes the first face that has it (Latin
// face first, then the CJK face), so Hangul and Kana never come out as boxes.
//
// Markup: "[url=ADDRESS]shown text[/url]" makes a link (drawn in the link colour, underlined,
// reported in RenderedText::links). "[[" is one literal '[' (escapeMarkup writes it), so text
// from outside shows as typed and never becomes a link. Any other bracket is literal text.
class TextRenderer {
public:
    struct Faces {
        std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        std::string fallback = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    };
    TextRenderer();
    explicit TextRenderer(Faces faces);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False when no face could be opened (then render() returns empty results).
    bool ok() const;
    RenderedText render(std::string_view markup, const TextStyle& style);
    // Size the text would take, without drawing; `cutWords` (when given) counts the words
    // too wide for a line that the wrapping had to cut between characters.
    void measure(std::string_view markup, const TextStyle& style, int& width, int& height, int* cutWords = nullptr);

    // Strips the link markup: the text as shown.
    static std::string plainText(std::string_view markup);
    // Markup that shows `text` exactly as it is (every '[' doubled).
    static std::string escapeMarkup(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
