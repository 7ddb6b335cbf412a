#include "engine/render/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace engine {

void SurfaceDeleter::operator()(SDL_Surface* s) const {
    if (s) SDL_FreeSurface(s);
}

namespace {

struct Glyph {
    char32_t cp;
    int link;  // index into links, -1 = plain
};

// A glyph names its link by index into urls, so wrapping can split a link into several segments
// without copying the address.
struct Parsed {
    std::vector<Glyph> glyphs;
    std::vector<std::string> urls;
};

// Decodes UTF-8; invalid bytes become U+FFFD so bad input still renders.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, or -1 when the byte
        // cannot start a character. The mask below keeps the payload bits: for C3 A9, n is 1, 0xC3
        // & 0x1F gives 3, and (3 << 6) | 0x29 gives U+00E9.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = n <= 0 ? c : (c & (0x3F >> n));
        // A sequence whose last byte would lie past the end is bad, which also keeps s[i + k] in
        // range. ASCII needs no further byte, so the added 1 keeps the final character valid.
        bool bad = n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0);
        for (int k = 1; !bad && k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

// Inverse of decodeUtf8 for one code point: six bits go into each continuation byte, the rest into
// the lead. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Scans once, with start marking the first character not yet flushed. An opening tag without a ']'
// stays literal, as do a closing tag outside a link and an opening tag inside one. A link left
// open runs to the end of the text.
Parsed parseMarkup(std::string_view markup) {
    Parsed p;
    static constexpr std::string_view kOpen = "[url=", kClose = "[/url]";
    int link = -1;
    size_t i = 0;
    // Reads link at the moment of the call, so the text before a tag has to be flushed before link
    // changes.
    auto flush = [&](std::string_view part) {
        for (char32_t cp : decodeUtf8(part)) p.glyphs.push_back({cp, link});
    };
    size_t start = 0;
    while (i < markup.size()) {
        // Tested before the tags, so "[[url=x]" yields the plain text "[url=x]": the first '[' is
        // flushed, the second skipped, and scanning resumes at 'u'.
        if (markup[i] == '[' && i + 1 < markup.size() && markup[i + 1] == '[') {
            flush(markup.substr(start, i + 1 - start));  // up to and with one '['
            i = start = i + 2;
            continue;
        }
        if (link < 0 && markup.substr(i, kOpen.size()) == kOpen) {
            size_t end = markup.find(']', i + kOpen.size());
            if (end != std::string_view::npos) {
                flush(markup.substr(start, i - start));
                p.urls.emplace_back(markup.substr(i + kOpen.size(), end - i - kOpen.size()));
                link = static_cast<int>(p.urls.size()) - 1;
                i = start = end + 1;
                continue;
            }
        } else if (link >= 0 && markup.substr(i, kClose.size()) == kClose) {
            flush(markup.substr(start, i - start));
            link = -1;
            i = start = i + kClose.size();
            continue;
        }
        ++i;
    }
    flush(markup.substr(start));
    return p;
}

bool isHangul(char32_t cp) {
    return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F);
}
// Characters a line may break before or after (Han and Kana); Korean breaks at spaces.
bool isCjk(char32_t cp) { return cp >= 0x2E80 && !isHangul(cp); }
bool isHiragana(char32_t cp) { return cp >= 0x3041 && cp <= 0x309F; }
// The core of a Japanese phrase: Han, Katakana (with the long mark) and the repeat mark.
bool isPhraseCore(char32_t cp) {
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x30A1 && cp <= 0x30FA) || cp == 0x30FC || cp == 0x3005 || (cp >= 0xFF66 && cp <= 0xFF9F);
}
// Closing marks that never start a line: they stay with the character before them.
bool noBreakBefore(char32_t cp) {
    switch (cp) {
        case U'。': case U'、': case U'，': case U'．': case U'！': case U'？': case U'：': case U'；':
        case U'）': case U'」': case U'』': case U'】': case U'〉': case U'》': case U'ー': case U'…':
        case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ': case U'ゅ': case U'ょ':
        case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ': case U'ッ': case U'ャ': case U'ュ': case U'ョ':
        case '.': case ',': case '!': case '?': case ')': case ':': case ';':
            return true;
        default:
            return false;
    }
}
// Opening marks that never end a line: they stay with the character after them.
bool noBreakAfter(char32_t cp) {
    return cp == U'（' || cp == U'「' || cp == U'『' || cp == U'【' || cp == U'〈' || cp == U'《' || cp == '(';
}

}  // namespace

struct TextRenderer::Impl {
    Faces faces;
    bool ttfInit = false;
    // (face 0 regular / 1 bold / 2 fallback, size, outline) -> font
    std::map<std::tuple<int, int, int>, TTF_Font*> fonts;

    ~Impl() {
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        if (ttfInit) TTF_Quit();
    }

    TTF_Font* font(int face, int size, int outline) {
        auto key = std::make_tuple(face, size, outline);
        // A failed open is cached as nullptr too, so a missing file is tried once per key and not
        // on each call.
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        const std::string& path = face == 0 ? faces.regular : face == 1 ? faces.bold : faces.fallback;
        TTF_Font* f = TTF_OpenFont(path.c_str(), size);
        // Bold falls back to the regular file but gets its own handle under the bold key, so the
        // destructor closes each handle once.
        if (!f && face == 1) f = TTF_OpenFont(faces.regular.c_str(), size);
        if (f) {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            if (outline > 0) TTF_SetFontOutline(f, outline);
        }
        fonts[key] = f;
        return f;
    }

    // Face for one code point: the Latin face when it has the glyph, else the CJK face.
    int faceFor(char32_t cp, int primary, int size) {
        // ASCII stays in the primary face without a glyph lookup. A character that neither face
        // has also goes to the primary one, unless that could not be opened.
        TTF_Font* p = font(primary, size, 0);
        if (p && (cp < 0x80 || TTF_GlyphIsProvided32(p, cp))) return primary;
        TTF_Font* fb = font(2, size, 0);
        if (fb && TTF_GlyphIsProvided32(fb, cp)) return 2;
        return p ? primary : 2;
    }

    struct Segment {
        int face;
        int link;
        std::string utf8;
        int width = 0;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
    };

    // Merges neighbouring glyphs of [from, to) that share face and link: two Latin letters, a
    // Hangul syllable and another Latin letter give three segments if only the fallback has the
    // Hangul. Each is measured as a whole string, which takes in kerning that single-character
    // widths would miss.
    std::vector<Segment> segmentsOf(const std::vector<Glyph>& g, size_t from, size_t to, int primary, int size) {
        std::vector<Segment> segs;
        for (size_t i = from; i < to; ++i) {
            int face = faceFor(g[i].cp, primary, size);
            if (segs.empty() || segs.back().face != face || segs.back().link != g[i].link)
                segs.push_back({face, g[i].link, {}, 0});
            appendUtf8(segs.back().utf8, g[i].cp);
        }
        for (auto& s : segs) {
            int w = 0, h = 0;
            if (TTF_Font* f = font(s.face, size, 0)) TTF_SizeUTF8(f, s.utf8.c_str(), &w, &h);
            s.width = w;
        }
        return segs;
    }

    int widthOf(const std::vector<Glyph>& g, size_t from, size_t to, int primary, int size) {
        int w = 0;
        for (auto& s : segmentsOf(g, from, to, primary, size)) w += s.width;
        return w;
    }

    // Wrapping; with st.balance, a text of two or three lines is wrapped at the narrowest
    // width that keeps its line count, so the lines come out of even length.
    // A narrower width is taken only when it cuts no more words than the full one does.
    std::vector<Line> layout(const Parsed& p, const TextStyle& st, int* cutWords = nullptr) {
        int cuts = 0;
        std::vector<Line> lines = greedy(p, st, &cuts);
        if (cutWords) *cutWords = cuts;
        if (!st.balance || st.wrapWidth <= 0 || lines.size() < 2 || lines.size() > 3) return lines;
        for (const auto& g : p.glyphs)
            if (g.cp == '\n') return lines;  // lines the text sets itself stay as they are
        TextStyle narrow = st;
        const auto keeps = [&](int width) {
            narrow.wrapWidth = width;
            int c = 0;
            return greedy(p, narrow, &c).size() == lines.size() && c <= cuts;
        };
        int lo = st.wrapWidth / static_cast<int>(lines.size()), hi = st.wrapWidth;
        while (hi - lo > 2) {
            const int mid = (lo + hi) / 2;
            if (keeps(mid)) hi = mid;
            else lo = mid;
        }
        if (hi == st.wrapWidth) return lines;
        narrow.wrapWidth = hi;
        int c = 0;
        std::vector<Line> even = greedy(p, narrow, &c);
        return even.size() == lines.size() && c <= cuts ? even : lines;
    }

    // Greedy wrapping: breaks after spaces and between Japanese phrases (never before a
    // closing mark); a word wider than the line is cut between characters (counted in
    // `cutWords`). A phrase is a run of Han or Katakana with the Hiragana after it (endings
    // and particles), so "パスワード" or "ゲームサービスで" stays whole.
    std::vector<Line> greedy(const Parsed& p, const TextStyle& st, int* cutWords = nullptr) {
        int primary = st.bold ? 1 : 0;
        const auto& g = p.glyphs;
        std::vector<std::pair<size_t, size_t>> ranges;  // [from, to) per line
        size_t lineStart = 0;
        size_t i = 0;
        while (i <= g.size()) {
            if (i == g.size() || g[i].cp == '\n') {
                ranges.push_back({lineStart, i});
                lineStart = i + 1;
                ++i;
                continue;
            }
            if (st.wrapWidth > 0) {
                // token end: after a run of non-space, non-CJK chars (or one CJK char), plus trailing spaces
                size_t j = i;
                if (isCjk(g[j].cp)) {
                    if (isPhraseCore(g[j].cp)) {
                        while (j < g.size() && isPhraseCore(g[j].cp)) ++j;
                    } else if (!isHiragana(g[j].cp)) {
                        ++j;  // a mark or another script: one character
                    }
                    while (j < g.size() && isHiragana(g[j].cp)) ++j;
                } else {
                    while (j < g.size() && g[j].cp != ' ' && g[j].cp != '\n' && !isCjk(g[j].cp)) ++j;
                }
                // Opening marks take the next character along, closing marks join the token.
                while (j > i && j < g.size() && noBreakAfter(g[j - 1].cp) && g[j].cp != ' ' && g[j].cp != '\n') ++j;
                while (j < g.size() && noBreakBefore(g[j].cp)) ++j;
                size_t tokenEnd = j;
                while (j < g.size() && g[j].cp == ' ') ++j;
                if (tokenEnd == i) tokenEnd = j;  // token of spaces only
                if (widthOf(g, lineStart, tokenEnd, primary, st.size) > st.wrapWidth) {
                    if (i > lineStart) {
                        ranges.push_back({lineStart, i});
                        lineStart = i;
                        continue;  // retry the token on a new line
                    }
                    // Word alone is too wide: cut it at the last character that fits.
                    size_t k = i + 1;
                    while (k < tokenEnd && widthOf(g, lineStart, k + 1, primary, st.size) <= st.wrapWidth) ++k;
                    while (k > i + 1 && k < tokenEnd && noBreakBefore(g[k].cp)) --k;  // "。" goes down too
                    if (cutWords) ++*cutWords;
                    ranges.push_back({lineStart, k});
                    lineStart = i = k;
                    continue;
                }
                i = j;
                continue;
            }
            ++i;
        }
        std::vector<Line> lines;
        for (auto [from, to] : ranges) {
            // trailing spaces do not count for alignment
            while (to > from && g[to - 1].cp == ' ' && st.wrapWidth > 0) --to;
            Line line;
            line.segments = segmentsOf(g, from, to, primary, st.size);
            for (auto& s : line.segments) line.width += s.width;
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Takes both faces whether or not the text uses them, so line height depends on the style
    // alone. SDL_ttf reports descent as negative: ascents 26 and 24 with descents -7 and -8 give
    // 26 + 8 = 34.
    void metrics(const TextStyle& st, int& ascent, int& lineHeight) {
        ascent = 0;
        int descent = 0;
        for (int face : {st.bold ? 1 : 0, 2}) {
            if (TTF_Font* f = font(face, st.size, 0)) {
                ascent = std::max(ascent, TTF_FontAscent(f));
                descent = std::max(descent, -TTF_FontDescent(f));
            }
        }
        lineHeight = ascent + descent;
    }
};

TextRenderer::TextRenderer() : TextRenderer(Faces{}) {}

TextRenderer::TextRenderer(Faces faces) : impl_(std::make_unique<Impl>()) {
    impl_->faces = std::move(faces);
    impl_->ttfInit = TTF_Init() == 0;
}

TextRenderer::~TextRenderer() = default;

bool TextRenderer::ok() const {
    return impl_->ttfInit && (impl_->font(0, 16, 0) != nullptr || impl_->font(2, 16, 0) != nullptr);
}

std::string TextRenderer::escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '[') out += '[';
    }
    return out;
}

std::string TextRenderer::plainText(std::string_view markup) {
    std::string out;
    for (auto& g : parseMarkup(markup).glyphs) appendUtf8(out, g.cp);
    return out;
}

void TextRenderer::measure(std::string_view markup, const TextStyle& st, int& width, int& height, int* cutWords) {
    width = height = 0;
    if (cutWords) *cutWords = 0;
    if (!impl_->ttfInit || st.size <= 0) return;
    auto lines = impl_->layout(parseMarkup(markup), st, cutWords);
    int ascent, lineHeight;
    impl_->metrics(st, ascent, lineHeight);
    for (auto& l : lines) width = std::max(width, l.width);
    width += 2 * st.outline;
    height = static_cast<int>(lines.size()) * lineHeight + 2 * st.outline;
}

RenderedText TextRenderer::render(std::string_view markup, const TextStyle& st) {
    RenderedText out;
    if (!impl_->ttfInit || st.size <= 0 || st.size > 512) return out;
    // Kept in a local because segments hold only link indices, which are looked up in parsed.urls
    // while drawing.
    Parsed parsed = parseMarkup(markup);
    auto lines = impl_->layout(parsed, st);
    int ascent, lineHeight;
    impl_->metrics(st, ascent, lineHeight);
    int maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, l.width);
    const int pad = st.outline;
    out.width = maxW + 2 * pad;
    out.height = static_cast<int>(lines.size()) * lineHeight + 2 * pad;
    // Nothing to draw: the surface stays null and width becomes 0, but height still counts the
    // lines, so blank text can take up room.
    if (maxW <= 0) {
        out.width = 0;
        return out;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, out.width, out.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!target) return out;
    // Transparent, yet with the text's RGB, so filtering that mixes neighbouring pixels while
    // scaling brings no black into the edges.
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, st.color.r, st.color.g, st.color.b, 0));
    out.surface.reset(target);

    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        int x = pad;
        // With maxW 200 and a line of 120, centring shifts by 40 and right alignment by 80.
        if (st.align == TextAlign::Center) x += (maxW - line.width) / 2;
        if (st.align == TextAlign::Right) x += maxW - line.width;
        const int lineTop = pad + static_cast<int>(li) * lineHeight;
        for (const auto& seg : line.segments) {
            TTF_Font* f = impl_->font(seg.face, st.size, 0);
            if (!f || seg.utf8.empty()) {
                x += seg.width;
                continue;
            }
            // Puts all faces of a line on one baseline: with a line ascent of 26, a face with
            // ascent 24 starts 2 pixels lower.
            const int y = lineTop + ascent - TTF_FontAscent(f);
            Color c = seg.link >= 0 ? st.linkColor : st.color;
            SDL_Color fill{c.r, c.g, c.b, c.a};
            bool baseDrawn = false;
            if (st.outline > 0) {
                if (TTF_Font* of = impl_->font(seg.face, st.size, st.outline)) {
                    SDL_Color oc{st.outlineColor.r, st.outlineColor.g, st.outlineColor.b, st.outlineColor.a};
                    if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, seg.utf8.c_str(), oc)) {
                        SDL_SetSurfaceBlendMode(os, SDL_BLENDMODE_NONE);
                        // The outlined glyphs are larger by the outline on each side, so they
                        // start that much further up and left; pad leaves the room for it.
                        SDL_Rect dst{x - st.outline, y - st.outline, os->w, os->h};
                        SDL_BlitSurface(os, nullptr, target, &dst);
                        SDL_FreeSurface(os);
                        baseDrawn = true;
                    }
                }
            }
            if (SDL_Surface* fs = TTF_RenderUTF8_Blended(f, seg.utf8.c_str(), fill)) {
                // The first layer is copied as is; blending it onto the transparent target
                // would darken its edges.
                SDL_SetSurfaceBlendMode(fs, baseDrawn ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_Rect dst{x, y, fs->w, fs->h};
                SDL_BlitSurface(fs, nullptr, target, &dst);
                SDL_FreeSurface(fs);
            }
            if (seg.link >= 0) {
                // Size 28 gives 2 pixels; below 14 the division gives 0, hence the minimum of 1.
                int thick = std::max(1, st.size / 14);
                SDL_Rect ul{x, lineTop + ascent + thick, seg.width, thick};
                SDL_FillRect(target, &ul, SDL_MapRGBA(target->format, c.r, c.g, c.b, c.a));
                // neighbouring segments of the same link join into one area
                if (!out.links.empty() && out.links.back().url == parsed.urls[seg.link] &&
                    out.links.back().y == lineTop && out.links.back().x + out.links.back().w == x) {
                    out.links.back().w += seg.width;
                } else {
                    // A link that wraps gets one entry per line, since an area is only extended
                    // when it has the same y and touches the previous one.
                    out.links.push_back({parsed.urls[seg.link], x, lineTop, seg.width, lineHeight});
                }
            }
            x += seg.width;
        }
    }
    return out;
}

}  // namespace engine
