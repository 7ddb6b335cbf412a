/*
 * Renders strings with SDL_ttf and stamps the result into a canvas pixel by pixel. One lock covers
 * both entry points, because the font cache and the outline setting of a cached font are shared
 * between callers. A draw finds or opens the font for its rounded pixel size, then layers shadow,
 * outline and face through the same blit step. Shutdown closes the cached fonts and ends the
 * library, and a later draw starts both again.
 */
#include "Lettering.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <map>
#include <mutex>

namespace artgen {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::mutex g_mutex;
std::map<int, TTF_Font*> g_fonts;  // by pixel size; closed by shutdown()

TTF_Font* fontFor(int px) {
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    auto it = g_fonts.find(px);
    if (it != g_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(kFontPath, px);
    // A failed open is stored as null too, so that size is not tried again until shutdown() clears
    // the map.
    g_fonts[px] = f;
    return f;
}

// Renders one pass of the text to an 8-bit coverage mask blended with `paint`.
void blit(Canvas& c, TTF_Font* f, const std::string& text, float cx, float cy, int outline, const Paint& paint, float dx, float dy) {
    TTF_SetFontOutline(f, outline);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_SetFontOutline(f, 0);
    if (!s) return;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!conv) return;
    auto* bytes = static_cast<const uint8_t*>(conv->pixels);
    int ox = int(std::lround(cx - conv->w / 2.f + dx)), oy = int(std::lround(cy - conv->h / 2.f + dy));
    for (int y = 0; y < conv->h; ++y)
        for (int x = 0; x < conv->w; ++x) {
            float a = bytes[y * conv->pitch + x * 4 + 3] / 255.f;
            if (a > 0) c.plot(ox + x, oy + y, paint(ox + x + 0.5f, oy + y + 0.5f), a);
        }
    SDL_FreeSurface(conv);
}

}  // namespace

bool Lettering::draw(Canvas& c, const std::string& text, float cx, float cy, const TextStyle& st) {
    std::lock_guard lock(g_mutex);
    TTF_Font* f = fontFor(std::max(4, int(std::lround(st.size))));
    // Empty text returns false as well, so the result alone does not prove a missing font.
    if (!f || text.empty()) return false;
    int ow = int(std::lround(st.outlineWidth));
    // Outline passes are centred on the same point: the outlined surface is larger by 2*ow.
    if (st.shadow) blit(c, f, text, cx, cy, ow, solid({0, 0, 0.1f, 0.5f}), 0, st.size * 0.08f);
    if (ow > 0 && st.outline.a > 0) blit(c, f, text, cx, cy, ow, solid(st.outline), 0, 0);
    blit(c, f, text, cx, cy, 0, st.gradient ? st.gradient : solid(st.fill), 0, 0);
    return true;
}

void Lettering::shutdown() {
    std::lock_guard lock(g_mutex);
    for (auto& [px, f] : g_fonts)
        if (f) TTF_CloseFont(f);
    g_fonts.clear();
    if (TTF_WasInit()) TTF_Quit();
}

}  // namespace artgen
