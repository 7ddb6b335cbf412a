/*
 * Builds labelled contact sheets from the PNG files found under the content root. Gallery::write
 * groups them by top folder, reads the frame layout from the .anim.json beside a strip, sorts each
 * group and passes slices of it to sheet, which loads, scales and labels the thumbnails and saves
 * one PNG. Lettering is shut down once after the last sheet, so text has to be drawn before that
 * point.
 */
#include "Gallery.h"

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "Canvas.h"
#include "Lettering.h"
#include "Motifs.h"
#include "Palette.h"

namespace fs = std::filesystem;

namespace artgen {
namespace {

struct Entry {
    std::string name;
    fs::path file;
    // The defaults describe a plain picture: a width of 0 loads the whole image, and a count of 1
    // adds no suffix to the label.
    int frames = 1;
    int frameWidth = 0;
};

// Loads a PNG as a premultiplied canvas; `frameWidth` > 0 keeps one frame of the strip.
bool loadPng(const fs::path& p, int frameWidth, Canvas& out, int& fullW) {
    SDL_Surface* raw = IMG_Load(p.string().c_str());
    if (!raw) return false;
    // RGBA32 fixes the byte order in memory as R, G, B, A on any platform, which the byte indexing
    // below relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    fullW = s->w;
    int w = frameWidth > 0 ? std::min(frameWidth, s->w) : s->w;
    // Strips show their middle frame: first frames of shows are often still fading in.
    int x0 = frameWidth > 0 ? ((s->w / frameWidth) / 2) * frameWidth : 0;
    out = Canvas(w, s->h);
    auto* b = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < w; ++x) {
            // `x0` selects the middle frame: a 960 px strip of 96 px frames gives 10 / 2 * 96 =
            // 480, frame 5. Rows step by `pitch` because a surface may pad them.
            const uint8_t* q = b + y * s->pitch + (x0 + x) * 4;
            // The file's alpha goes in as coverage with an opaque colour, so it is applied only
            // once when the pixel is premultiplied.
            if (q[3]) out.plot(x, y, {q[0] / 255.f, q[1] / 255.f, q[2] / 255.f, 1.f}, q[3] / 255.f);
        }
    SDL_FreeSurface(s);
    return true;
}

void sheet(const std::string& title, const std::vector<Entry>& items, const fs::path& file) {
    const int cell = 168, cols = 8, head = 64, labelH = 30;
    // Rounds up, so a partly filled last row still gets space: 9 items give (9 + 7) / 8 = 2 rows.
    int rows = int((items.size() + cols - 1) / cols);
    Canvas c(cols * cell, head + rows * (cell + labelH));
    c.clear(pal::abyss);
    c.fill(roundRect(0, 0, float(c.width()), float(head), 0), vertical(0, float(head), pal::deep, pal::abyss));
    TextStyle ts;
    ts.size = 30;
    ts.gradient = goldPaint(10, 50);
    ts.outline = pal::brassDark;
    ts.outlineWidth = 2;
    Lettering::draw(c, title, c.width() / 2.f, head / 2.f, ts);
    for (size_t i = 0; i < items.size(); ++i) {
        float x = float(i % cols) * cell, y = head + float(i / cols) * (cell + labelH);
        // Checker behind each thumbnail shows transparency.
        for (int k = 0; k < 64; ++k) {
            // Eight squares of 20 px fill 160 of the 168 px cell, leaving a 4 px margin on each
            // side.
            float gx = x + 4 + (k % 8) * 20, gy = y + 4 + (k / 8) * 20;
            if (gx + 20 > x + cell - 4 || gy + 20 > y + cell - 4) continue;
            c.fill(roundRect(gx, gy, 20, 20, 0), ((k % 8 + k / 8) % 2) ? hex(0x1a2c50) : hex(0x22375f));
        }
        Canvas pic(1, 1);
        int fullW = 0;
        if (loadPng(items[i].file, items[i].frameWidth, pic, fullW)) {
            // Capped at 1 so small pictures are not enlarged. A 420 x 260 frame gets 156 / 420 =
            // 0.37. A picture that fails to load leaves its checker and label without a thumbnail.
            float sc = std::min(1.f, float(cell - 12) / float(std::max(pic.width(), pic.height())));
            c.drawCanvasScaled(pic, x + (cell - pic.width() * sc) / 2, y + (cell - pic.height() * sc) / 2, sc);
        }
        std::string label = items[i].name;
        if (items[i].frames > 1) label += " x" + std::to_string(items[i].frames);
        // Keeps 21 characters plus the mark, 22 in all; the frame count was appended first and may
        // be cut off too.
        if (label.size() > 22) label = label.substr(0, 21) + "~";
        TextStyle ls;
        ls.size = 12;
        ls.fill = pal::foam;
        ls.shadow = false;
        Lettering::draw(c, label, x + cell / 2.f, y + cell + labelH / 2.f - 4, ls);
    }
    c.savePng(file.string());
}

}  // namespace

int Gallery::write(const std::string& contentRoot, const std::string& outDir) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) return -1;
    std::map<std::string, std::vector<Entry>> groups;
    for (const char* top : {"resources/Texture", "catalogue"}) {
        fs::path base = fs::path(contentRoot) / top;
        if (!fs::exists(base)) continue;
        for (auto& e : fs::recursive_directory_iterator(base)) {
            if (!e.is_regular_file() || e.path().extension() != ".png") continue;
            fs::path rel = fs::relative(e.path(), base);
            // Only the first folder below the base counts, so "yesi/a.png" and "yesi/sub/b.png"
            // both go to "catalogue-yesi".
            std::string group = std::string(top == std::string("catalogue") ? "catalogue-" : "texture-") +
                                (rel.has_parent_path() ? rel.begin()->string() : std::string("root"));
            Entry en{e.path().stem().string(), e.path()};
            fs::path anim = e.path();
            anim.replace_extension(".anim.json");
            if (fs::exists(anim)) {
                std::ifstream in(anim);
                // With exceptions turned off, malformed JSON yields a value that is not an object,
                // and the entry keeps its plain-picture defaults.
                auto j = nlohmann::json::parse(in, nullptr, false);
                if (j.is_object()) {
                    en.frames = j.value("frames", 1);
                    en.frameWidth = j.value("frameWidth", 0);
                }
            }
            groups[group].push_back(en);
        }
    }
    int n = 0;
    for (auto& [group, items] : groups) {
        // Directory iteration has no fixed order; sorting keeps the pages stable between runs.
        std::sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        const size_t perSheet = 48;
        // A group of 100 gives pages of 48, 48 and 4. The file name always carries the page
        // number, the title only when there are several pages.
        for (size_t start = 0, page = 1; start < items.size(); start += perSheet, ++page) {
            std::vector<Entry> part(items.begin() + start, items.begin() + std::min(items.size(), start + perSheet));
            std::string title = group + (items.size() > perSheet ? " (" + std::to_string(page) + ")" : "");
            sheet(title, part, fs::path(outDir) / (group + "-" + std::to_string(page) + ".png"));
            ++n;
        }
    }
    Lettering::shutdown();
    return n;
}

}  // namespace artgen
