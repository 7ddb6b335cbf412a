// Title and maker's logo, the lobby aquarium backgrounds, shop items (props, badges,
// giveaway prizes), the interface kit and the default profile picture.
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Lettering.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

constexpr float kPi = 3.14159265f;

// Paints from back to front: water, light, sand, weed, coral and, on odd variants, a chest. Most
// positions are fractions of the canvas, so the small shop thumbnails keep the composition of the
// full picture. The variant must not be negative, because variant % 6 is used as an index into
// hues.
void aquarium(Canvas& c, int variant, bool night) {
    float W = float(c.width()), H = float(c.height());
    Color hues[6] = {pal::ocean, hex(0x138a86), hex(0x2a5ab0), hex(0x1a7a9a), hex(0x3a4aa0), hex(0x0f6a70)};
    Color top = night ? pal::nightTop : lighten(hues[variant % 6], 0.35f);
    Color mid = night ? pal::nightMid : hues[variant % 6];
    c.fill(roundRect(0, 0, W, H, 0), linear({0, 0}, {0, H}, {{0, top}, {0.55f, mid}, {1, night ? hex(0x0d1446) : pal::deep}}));
    // The source of the rays shifts sideways with the variant: on a 720 wide canvas variant 3 puts
    // it at 720 * 0.55 = 396, and variant 5 is back at 180.
    if (!night) lightRays(c, W * (0.25f + 0.1f * (variant % 5)), -40, 6, 26, 0.15f, 100u + variant);
    else c.glow(circle(W * 0.75f, -40, H * 0.1f), H * 0.2f, withAlpha(hex(0x9fb0ff), 0.3f));
    seabed(c, H * 0.82f, night ? hex(0x6a5c9a) : pal::sand, night ? hex(0x2c2660) : pal::sandDark, 50u + variant);
    auto r = rngFor("aquarium", uint32_t(variant));
    // Gives four to six strands: variant 5 makes 4 + 2 = 6, variant 6 makes 4 again.
    for (int i = 0; i < 4 + variant % 3; ++i)
        seaweed(c, frand(r, 10, W - 10), H * 0.86f, frand(r, H * 0.12f, H * 0.3f), frand(r, 0, 6), night ? hex(0x2a5a7a) : hex(0x3aa060));
    coralFan(c, W * 0.2f, H * 0.9f, H * 0.16f, night ? hex(0x8a4a9a) : pal::coral, 60u + variant);
    if (variant % 2) {  // a treasure chest
        // The chest is measured in pixels of a 1280 high picture and scaled by s. On a 320 high
        // thumbnail s is 0.25, so its 120 px width becomes 30.
        float x = W * 0.7f, y = H * 0.86f, s = H / 1280.f;
        c.piece(roundRect(x - 60 * s, y - 50 * s, 120 * s, 60 * s, 8 * s), vertical(y - 50 * s, y + 10 * s, hex(0x9a5a2a), hex(0x4a2a10)), pal::outline, 3 * s);
        c.fill(roundRect(x - 10 * s, y - 40 * s, 20 * s, 26 * s, 4 * s), goldPaint(y - 40 * s, y - 14 * s));
        // Six coins 20 units apart from x - 50 to x + 50, the odd ones 8 units higher. They come
        // after the chest so that they lie on top of its upper edge.
        for (int i = 0; i < 6; ++i) medal(c, x - 50 * s + i * 20 * s, y - 56 * s - (i % 2) * 8 * s, 10 * s);
    }
}

void logoFrames(AssetWriter& w) {
    // The maker's logo: a medal rolls in, the name rises, a shine sweeps (2.5 s).
    std::vector<Canvas> frames;
    // Dividing by 19, not 20, makes the first frame exactly t = 0 and the last exactly t = 1, so
    // the movements below reach their end positions.
    for (int f = 0; f < 20; ++f) {
        Canvas c(512, 320);
        float t = f / 19.f;
        // The medal starts at -60, its own radius outside the left edge, and travels 316 px to
        // rest at 256, the middle. Frame 7 (t = 0.37) is at about 231, and from frame 8 on it
        // stands still.
        float mx = t < 0.4f ? -60 + t / 0.4f * 316 : 256;
        // cos(6 pi t) makes three full turns over the strip and ends at 1, so the medal finishes
        // face on.
        medal(c, mx, 120, 60, std::cos(t * 6 * kPi));
        if (t > 0.35f) {
            float a = std::min(1.f, (t - 0.35f) / 0.25f);
            // Both lines of text go to a canvas of their own, which is then laid over the frame
            // with one opacity. Fading shadow, outline and face one by one would let the lower
            // layers show through the upper ones.
            Canvas txt(512, 320);
            TextStyle ts;
            ts.size = 44;
            ts.gradient = goldPaint(220, 270);
            ts.outline = pal::brassDark;
            ts.outlineWidth = 3;
            // The name rises 20 px while it fades in. In frame 9 (t = 0.47) a is about 0.49, so
            // the text stands near y = 260 on its way to 250.
            Lettering::draw(txt, "BRINEWICK", 256, 250 + (1 - a) * 20, ts);
            TextStyle sub;
            sub.size = 16;
            sub.fill = pal::aqua;
            Lettering::draw(txt, "ARCADE WORKS", 256, 292, sub);
            c.drawCanvas(txt, 0, 0, a);
        }
        if (t > 0.7f) {
            float x = 100 + (t - 0.7f) / 0.3f * 320;
            // The tilted bar is cut to the band from y = 210 to 290, so the shine crosses the
            // lettering but not the medal's upper part. Its x runs up to 420 in the last frame.
            c.fill(intersect(roundRect(0, 210, 512, 80, 0), transformed(roundRect(x, 180, 24, 140, 6), x + 12, 250, 20)), withAlpha(pal::white, 0.35f));
        }
        frames.push_back(std::move(c));
    }
    // The clip's numbers depend on the loop above: 19 is the last frame index, and 20 frames at 8
    // a second last 2.5 s. Change them together.
    w.strip("resources/Texture/Company/Logo", frames, 8, false, {{"Logo", 0, 19, false, 2.5f}});
}

void titleArt(AssetWriter& w) {
    for (int i = 1; i <= 2; ++i) {
        Canvas c(720, 1280);
        // Uses variant 3 by day and 6 by night. Being odd, 3 also brings the treasure chest, which
        // the night picture therefore lacks.
        aquarium(c, i * 3, i == 2);
        for (int k = 0; k < 14; ++k) {
            // A new generator for each bubble, seeded 100 to 113 for the first picture and 200 to
            // 213 for the second. Adding a bubble at the end leaves the others where they are.
            auto r = rngFor("titlebub", uint32_t(i * 100 + k));
            bubble(c, frand(r, 30, 690), frand(r, 100, 1100), frand(r, 6, 22));
        }
        w.picture("resources/Texture/Title/bg" + std::to_string(i), c);
    }
    Canvas logo(640, 300);
    Shape plate = roundRect(30, 60, 580, 170, 80);
    logo.glow(plate, 30, withAlpha(pal::aqua, 0.4f));
    logo.piece(plate, vertical(60, 230, hex(0x1a5ab0), hex(0x0a2050)), pal::outline, 4);
    // The gold line runs 7 px inside the plate, which leaves the dark outline drawn by piece()
    // visible around it.
    logo.stroke(plate.grown(-7), 7, goldPaint(60, 230));
    medal(logo, 70, 80, 46);
    medal(logo, 570, 210, 40);
    TextStyle ts;
    ts.size = 86;
    ts.gradient = goldPaint(100, 190);
    ts.outline = pal::brassDark;
    ts.outlineWidth = 5;
    Lettering::draw(logo, "BRINEWICK", 320, 140, ts);
    TextStyle sub;
    sub.size = 24;
    sub.fill = pal::foam;
    sub.outline = pal::outline;
    sub.outlineWidth = 2;
    Lettering::draw(logo, "UNDERSEA MEDAL ARCADE", 320, 205, sub);
    w.picture("resources/Texture/Title/TitleLogo", logo);
}

// Draws one of five props around (cx, cy), with all measures multiplied by s. The remainder keeps
// the sign of kind, so -1, which callers pass for a key of 0, matches none of the cases and gets
// the shell from the default branch, just like 4.
void propIcon(Canvas& c, int kind, float cx, float cy, float s) {
    switch (kind % 5) {
    case 0: coralFan(c, cx, cy + 50 * s, 120 * s, pal::coral, 7); break;
    case 1: {  // treasure chest
        c.piece(roundRect(cx - 45 * s, cy - 10 * s, 90 * s, 50 * s, 6 * s), vertical(cy - 10 * s, cy + 40 * s, hex(0x9a5a2a), hex(0x4a2a10)), pal::outline, 3 * s);
        // The lid ends at cy - 8 * s while the body begins at cy - 10 * s. The overlap of 2 units
        // leaves no gap between them.
        c.piece(roundRect(cx - 45 * s, cy - 36 * s, 90 * s, 28 * s, 14 * s), vertical(cy - 36 * s, cy - 8 * s, hex(0xb06a30), hex(0x6a3a18)), pal::outline, 3 * s);
        c.fill(roundRect(cx - 8 * s, cy - 16 * s, 16 * s, 20 * s, 3 * s), goldPaint(cy - 16 * s, cy + 4 * s));
        break;
    }
    case 2: {  // castle
        // The hall and the two towers are united before drawing, so a single outline follows the
        // silhouette and no lines cross it where the parts meet.
        Shape castle = unite(roundRect(cx - 40 * s, cy - 20 * s, 80 * s, 64 * s, 4 * s), unite(roundRect(cx - 50 * s, cy - 46 * s, 26 * s, 90 * s, 3 * s), roundRect(cx + 24 * s, cy - 46 * s, 26 * s, 90 * s, 3 * s)));
        c.piece(castle, vertical(cy - 46 * s, cy + 44 * s, hex(0xf0d8a8), hex(0xb0906a)), pal::outline, 3 * s);
        c.fill(roundRect(cx - 12 * s, cy + 10 * s, 24 * s, 34 * s, 12 * s), hex(0x3a2a4a));
        break;
    }
    case 3: {  // anchor
        // The rectangle cuts the disc away above cy + 8 * s, and what remains below gives the
        // curve of the anchor's arms. The shank is drawn next and covers the middle.
        c.stroke(subtract(circle(cx, cy + 10 * s, 34 * s), roundRect(cx - 40 * s, cy - 40 * s, 80 * s, 48 * s, 0)), 9 * s, brassPaint(cy - 20 * s, cy + 46 * s));
        c.fill(roundRect(cx - 5 * s, cy - 40 * s, 10 * s, 86 * s, 4 * s), brassPaint(cy - 40 * s, cy + 46 * s));
        c.stroke(ring(cx, cy - 46 * s, 9 * s, 6 * s), 0.5f, pal::brass);
        break;
    }
    default: {  // giant shell
        Shape sh = bezierShape({{cx, cy + 40 * s}, {cx - 60 * s, cy + 10 * s}, {cx - 50 * s, cy - 40 * s}, {cx, cy - 40 * s},
                                {cx + 50 * s, cy - 40 * s}, {cx + 60 * s, cy + 10 * s}}, 12);
        c.piece(sh, vertical(cy - 40 * s, cy + 40 * s, hex(0xffe0f0), hex(0xff8ab0)), pal::outline, 3 * s);
        // Seven ribs fan out from one point near the hinge to tips 14 units apart, from -42 to
        // +42. The capsule is almost a bare line, so the stroke width sets how thick a rib looks.
        for (int i = -3; i <= 3; ++i) c.stroke(capsule({cx, cy + 36 * s}, {cx + i * 14 * s, cy - 34 * s}, 0.1f), 2 * s, withAlpha(hex(0xc05a80), 0.6f));
        c.fill(circle(cx, cy, 9 * s), radial({cx - 3 * s, cy - 3 * s}, 10 * s, {{0, pal::white}, {1, hex(0xc0d0e0)}}));
        break;
    }
    }
}

void badge(Canvas& c, int k) {
    Color cols[8] = {pal::gold, hex(0xc0c8d8), hex(0xd88a4a), pal::aqua, pal::violet, pal::coral, pal::lime, pal::pink};
    // The double remainder keeps the index in 0..7 for negative keys too: k = -3 gives -3, then 5,
    // then 5, which is coral.
    Color col = cols[((k % 8) + 8) % 8];
    // Odd keys get a star and even keys a six-sided shield. For positive odd keys the star's last
    // argument is 9 or 11: k = 1 gives 8 + 1, k = 3 gives 8 + 3.
    Shape sh = k % 2 ? star(64, 64, 56, 40, 8 + k % 4) : polygon({{64, 6}, {116, 30}, {110, 90}, {64, 122}, {18, 90}, {12, 30}});
    c.piece(sh, vertical(6, 122, lighten(col, 0.4f), darken(col, 0.3f)), pal::outline, 3);
    c.stroke(sh.grown(-6), 3, goldPaint(6, 122));
    c.fill(star(64, 62, 26, 11, 5), goldPaint(36, 88));
    c.stroke(star(64, 62, 26, 11, 5), 2, pal::brassDark);
}

void uiKit(AssetWriter& w) {
    auto ui = [](const std::string& n) { return "resources/Texture/UI/" + n; };
    struct Btn { const char* name; uint32_t col; };
    for (Btn b : {Btn{"ButtonBlue", 0x1a7ad8}, Btn{"ButtonGold", 0xe0a010}, Btn{"ButtonRed", 0xe0402a}, Btn{"ButtonGreen", 0x20a860}, Btn{"ButtonGrey", 0x6a7488}}) {
        Canvas c(240, 84);
        button(c, {6, 6, 234, 74}, hex(b.col), "", 0);
        w.picture(ui(b.name), c);
    }
    Canvas p(640, 900);
    panel(p, {10, 10, 630, 890}, 36, hex(0x0e2e66));
    w.picture(ui("Panel"), p);
    Canvas ps(560, 360);
    panel(ps, {10, 10, 550, 350}, 30, hex(0x0e2e66));
    w.picture(ui("PanelSmall"), ps);
    // The small panel is written under a second path as well, so the popup box and the interface
    // kit show the same picture.
    w.picture("resources/Texture/Popup/box", ps);
    Canvas row(600, 130);
    row.fill(roundRect(4, 6, 592, 118, 20), vertical(6, 124, hex(0x1a4a8a), hex(0x0e2a5a)));
    row.stroke(roundRect(4, 6, 592, 118, 20), 2.5f, withAlpha(pal::gold, 0.7f));
    w.picture(ui("ListRow"), row);
    for (int on = 0; on < 2; ++on) {
        Canvas t(180, 70);
        // The shape is 80 high but the canvas ends at 70. Cutting it there removes most of the
        // lower rounding, so the tab stands on a nearly square foot with round corners at the top.
        Shape s = roundRect(4, 4, 172, 80, 22);
        t.fill(intersect(s, roundRect(0, 0, 180, 70, 0)), vertical(4, 70, on ? lighten(pal::gold, 0.2f) : hex(0x2a4a7a), on ? pal::goldDeep : hex(0x16305a)));
        // Cut at 68 instead of 70, so that the line along the foot falls inside the canvas.
        t.stroke(intersect(s, roundRect(0, 0, 180, 68, 0)), 3, on ? pal::brassDark : pal::outline);
        w.picture(ui(on ? "TabOn" : "Tab"), t);
    }
    Canvas frame(150, 150);
    frame.stroke(roundRect(6, 6, 138, 138, 24), 8, goldPaint(6, 144));
    frame.stroke(roundRect(2, 2, 146, 146, 28), 2, pal::outline);
    w.picture(ui("PhotoFrame"), frame);
    // Both pictures have the same size so that they can be laid over each other without an offset.
    // The filling starts at x = 6 against 2 for the trough, which leaves a rim of 4 px around it.
    Canvas bar(400, 40), fill(400, 40);
    bar.fill(roundRect(2, 4, 396, 32, 16), withAlpha(pal::abyss, 0.8f));
    bar.stroke(roundRect(2, 4, 396, 32, 16), 3, goldPaint(4, 36));
    fill.fill(roundRect(6, 8, 388, 24, 12), vertical(8, 32, pal::aqua, pal::teal));
    fill.fill(roundRect(12, 10, 376, 8, 4), withAlpha(pal::white, 0.4f));
    w.picture(ui("ProgressBack"), bar);
    w.picture(ui("ProgressFill"), fill);

    // Icons, 96 x 96, on a round gold-rimmed plate.
    auto icon = [&](const std::string& name, Color plate, auto draw) {
        Canvas c(96, 96);
        c.piece(circle(48, 48, 42), radial({40, 36}, 52, {{0, lighten(plate, 0.3f)}, {1, darken(plate, 0.3f)}}), pal::outline, 2.5f);
        c.stroke(circle(48, 48, 38), 3, goldPaint(8, 88));
        // The motif is painted after the plate and its rim, and the picture is written only once
        // draw has returned. Any callable that takes a Canvas& will do, which is why both plain
        // lambdas and the result of glyph() fit here.
        draw(c);
        w.picture(ui("Icon" + name), c);
    };
    auto glyph = [](const char* g, float size) {
        // Captures the pointer g, not a copy of the text, so the string has to outlive the
        // returned function. The calls below pass literals, which do.
        return [g, size](Canvas& c) {
            TextStyle ts;
            ts.size = size;
            ts.fill = pal::white;
            ts.outline = pal::outline;
            ts.outlineWidth = 2;
            Lettering::draw(c, g, 48, 48, ts);
        };
    };
    icon("CoinC", pal::goldDeep, [](Canvas& c) { medal(c, 48, 48, 30); });
    icon("CoinG", hex(0x20a860), [](Canvas& c) {
        c.fill(circle(48, 48, 28), vertical(20, 76, hex(0x9af0b0), hex(0x1a8a4a)));
        c.stroke(circle(48, 48, 28), 3, hex(0x0a4a2a));
        TextStyle ts;
        ts.size = 32;
        ts.fill = pal::white;
        ts.outline = hex(0x0a4a2a);
        ts.outlineWidth = 2;
        Lettering::draw(c, "G", 48, 48, ts);
    });
    icon("Mail", pal::ocean, [](Canvas& c) {
        c.piece(roundRect(22, 30, 52, 36, 5), solid(pal::white), pal::outline, 2.5f, 0);
        c.stroke(polygon({{22, 32}, {48, 52}, {74, 32}}), 2.5f, pal::outline);
    });
    icon("Gift", pal::coral, [](Canvas& c) {
        c.piece(roundRect(24, 40, 48, 34, 4), vertical(40, 74, pal::pink, pal::red), pal::outline, 2.5f, 0.2f);
        c.fill(roundRect(44, 36, 8, 38, 2), pal::gold);
        c.piece(roundRect(20, 32, 56, 12, 4), vertical(32, 44, pal::pink, pal::red), pal::outline, 2.5f, 0.2f);
        c.fill(circle(40, 28, 7), pal::gold);
        c.fill(circle(56, 28, 7), pal::gold);
    });
    icon("Friend", pal::teal, [](Canvas& c) {
        c.fill(circle(48, 36, 12), pal::white);
        // The ellipse spans y = 52 to 92 and the rectangle stops at 72, so only its upper half is
        // left as the shoulders.
        c.fill(intersect(ellipse(48, 72, 24, 20), roundRect(0, 50, 96, 22, 0)), pal::white);
    });
    icon("Rank", pal::violet, [](Canvas& c) {
        // Bowl and stem are joined here and the foot in the next line, so that the cup gets one
        // outline and one continuous gold shading.
        Shape cup = unite(polygon({{30, 26}, {66, 26}, {60, 52}, {36, 52}}), roundRect(42, 52, 12, 12, 2));
        c.piece(unite(cup, roundRect(32, 62, 32, 8, 3)), goldPaint(26, 70), pal::brassDark, 2.5f);
    });
    icon("Mission", hex(0x2a60d0), [](Canvas& c) {
        c.piece(roundRect(28, 22, 40, 52, 6), solid(pal::foam), pal::outline, 2.5f, 0);
        for (int i = 0; i < 3; ++i) c.fill(roundRect(36, 34 + i * 12.f, 24, 4, 2), pal::ocean);
    });
    icon("Shop", hex(0xe0a010), [](Canvas& c) {
        c.piece(roundRect(26, 38, 44, 34, 6), vertical(38, 72, pal::coral, pal::red), pal::outline, 2.5f);
        // Cutting the circle below y = 38, the upper edge of the bag, leaves a half ring as the
        // handle.
        c.stroke(subtract(circle(48, 38, 12), roundRect(30, 38, 36, 20, 0)), 3, pal::outline);
    });
    icon("Inven", hex(0x8a5a2a), [](Canvas& c) { propIcon(c, 1, 48, 52, 0.5f); });
    icon("Collect", hex(0x1a5ab0), [](Canvas& c) {
        c.piece(transformed(roundRect(30, 22, 32, 46, 5), 46, 45, -12), solid(pal::white), pal::outline, 2.5f, 0);
        c.piece(transformed(roundRect(36, 26, 32, 46, 5), 52, 49, 10), solid(pal::white), pal::outline, 2.5f, 0);
        c.fill(unite(unite(circle(47, 46, 7), circle(59, 46, 7)), polygon({{41, 49}, {65, 49}, {53, 62}})), pal::red);
    });
    icon("Setting", hex(0x4a5a7a), [](Canvas& c) {
        Shape gear = subtract(star(48, 48, 28, 22, 8), circle(48, 48, 9));
        c.piece(gear, vertical(20, 76, hex(0xf0f4f8), hex(0x9aa8b8)), pal::outline, 2.5f);
    });
    icon("Spin", hex(0xd04a8a), [](Canvas& c) {
        for (int i = 0; i < 8; ++i) {
            float a0 = i * kPi / 4, a1 = a0 + kPi / 4;
            c.fill(polygon({{48, 48}, {48 + std::cos(a0) * 28, 48 + std::sin(a0) * 28}, {48 + std::cos(a1) * 28, 48 + std::sin(a1) * 28}}), i % 2 ? pal::gold : pal::coral);
        }
        c.stroke(circle(48, 48, 28), 3, pal::outline);
        c.fill(circle(48, 48, 6), goldPaint(42, 54));
    });
    icon("FreeCharge", hex(0x20a860), [](Canvas& c) {
        medal(c, 40, 54, 18);
        medal(c, 56, 42, 18);
    });
    icon("Giveaway", hex(0xff6a5a), glyph("?", 44));
    icon("Close", hex(0xd03030), glyph("X", 40));
    icon("Back", pal::ocean, glyph("<", 44));
    icon("Video", hex(0x3a3a8a), [](Canvas& c) { c.fill(polygon({{38, 30}, {66, 48}, {38, 66}}), pal::white); });
    icon("Plus", hex(0x20a860), glyph("+", 48));

    // Daily spin wheel: ten prize segments, the pointer and the pin.
    Canvas wheel(560, 560);
    wheel.shadow(circle(280, 284, 262), 12, {0, 0, 0.05f, 0.5f});
    for (int i = 0; i < 10; ++i) {
        // Segment i is centred on -90 + 36 * i degrees, so segment 0 is at the top, from -108 to
        // -72. As y grows downwards, the numbers run clockwise.
        float a0 = -kPi / 2 + i * kPi / 5 - kPi / 10, a1 = a0 + kPi / 5;
        std::vector<Vec> pts{{280, 280}};
        // Thirteen points, 3 degrees apart, stand in for the curved edge. With the centre point
        // they close the wedge.
        for (int k = 0; k <= 12; ++k) {
            float a = a0 + (a1 - a0) * k / 12;
            pts.push_back({280 + std::cos(a) * 250, 280 + std::sin(a) * 250});
        }
        Color segc = i % 2 ? hex(0x1a5ab0) : hex(0x20a0a8);
        // Segment 0 replaces its alternating colour with gold, which also marks where the count
        // starts.
        if (i == 0) segc = pal::goldDeep;
        wheel.fill(polygon(pts), radial({280, 280}, 250, {{0, lighten(segc, 0.3f)}, {1, segc}}));
        wheel.stroke(polygon(pts), 2, withAlpha(pal::outline, 0.6f));
    }
    wheel.stroke(circle(280, 280, 254), 16, goldPaint(20, 540));
    for (int i = 0; i < 10; ++i) {
        // The added pi / 10 is half a segment, so the studs sit on the borders between segments.
        // Radius 254 is that of the gold rim drawn above.
        float a = -kPi / 2 + i * kPi / 5 + kPi / 10;
        float x = 280 + std::cos(a) * 254, y = 280 + std::sin(a) * 254;
        wheel.fill(circle(x, y, 7), radial({x - 2, y - 2}, 8, {{0, pal::white}, {1, pal::goldDeep}}));
    }
    medal(wheel, 280, 280, 46);
    w.picture(ui("SpinWheel"), wheel);
    Canvas pointer(80, 110);
    Shape ptr = polygon({{10, 10}, {70, 10}, {40, 100}});
    pointer.piece(ptr, vertical(10, 100, pal::coral, pal::red), pal::outline, 3);
    pointer.fill(circle(40, 30, 10), goldPaint(20, 40));
    w.picture(ui("SpinPointer"), pointer);
}

}  // namespace

// Queues the jobs without drawing anything. The lambdas built from table rows hold copies of the
// row, so they do not depend on the tables or the loop variables staying alive until a job runs.
// An empty table simply adds no jobs.
void addLobbyArt(JobList& jobs, const GameTables& t) {
    jobs.push_back({"lobby.logo", logoFrames});
    jobs.push_back({"lobby.title", titleArt});
    jobs.push_back({"lobby.ui", uiKit});
    jobs.push_back({"lobby.default", [](AssetWriter& w) {
                        Canvas bg(720, 1280);
                        aquarium(bg, 0, false);
                        w.picture("resources/Texture/Menu/BG/lobby", bg);
                        Canvas base(128, 128);
                        base.fill(roundRect(0, 0, 128, 128, 20), vertical(0, 128, pal::teal, pal::deep));
                        base.fill(circle(64, 50, 24), pal::foam);
                        base.fill(intersect(ellipse(64, 122, 44, 40), roundRect(0, 84, 128, 44, 0)), pal::foam);
                        base.stroke(roundRect(2, 2, 124, 124, 18), 4, goldPaint(0, 128));
                        w.picture("resources/Texture/Menu/base", base);
                    }});
    int variant = 0;
    for (const auto& bg : t.bgPictures) {
        // Copies the counter for the lambda, as variant itself moves on. The drawing uses v + 1
        // because variant 0 belongs to the default lobby picture.
        int v = variant++;
        jobs.push_back({"lobby.bg." + bg.name, [bg, v](AssetWriter& w) {
                            Canvas c(720, 1280);
                            aquarium(c, v + 1, bg.night);
                            w.picture("catalogue/background/" + bg.name, c);
                        }});
    }
    // Counting starts again so that the n-th icon is drawn with the same variant as the n-th
    // background. The two match only as long as both tables list their rows in the same order.
    variant = 0;
    for (const auto& ic : t.bgIcons) {
        int v = variant++;
        jobs.push_back({"lobby.bgicon." + ic.name, [ic, v](AssetWriter& w) {
                            Canvas big(180, 320);
                            aquarium(big, v + 1, ic.night);
                            Canvas c(128, 128);
                            c.fill(roundRect(0, 0, 128, 128, 18), pal::abyss);
                            // At a scale of 0.4 the 180 x 320 picture becomes 72 x 128. It fills
                            // the height, and starting at 64 - 36 = 28 centres it, with the dark
                            // plate showing on both sides.
                            c.drawCanvasScaled(big, 64 - 90 * 0.4f, 0, 0.4f);
                            // Clears everything outside the square from 4 to 124. This has to come
                            // before the gold stroke, which would otherwise lose its outer part.
                            c.multiplyAlpha([](float x, float y) { return (x > 4 && x < 124 && y > 4 && y < 124) ? 1.f : 0.f; });
                            c.stroke(roundRect(3, 3, 122, 122, 16), 5, goldPaint(0, 128));
                            w.picture("catalogue/item/" + ic.name, c);
                        }});
    }
    for (const auto& p : t.propIcons)
        jobs.push_back({"item.prop." + p.name, [p](AssetWriter& w) {
                            Canvas c(128, 128);
                            c.fill(circle(64, 64, 58), radial({64, 50}, 64, {{0, pal::ocean}, {1, pal::deep}}));
                            c.stroke(circle(64, 64, 58), 4, goldPaint(6, 122));
                            // Keys are taken to count from 1, so key 1 draws kind 0, the coral.
                            // The template picture below uses the same shift, which keeps icon and
                            // placed prop alike.
                            propIcon(c, p.key - 1, 64, 62, 0.75f);
                            w.picture("catalogue/item/" + p.name, c);
                        }});
    for (const auto& p : t.propTemplates)
        jobs.push_back({"item.proptpl." + p.name, [p](AssetWriter& w) {
                            Canvas c(200, 200);
                            propIcon(c, p.key - 1, 100, 96, 1.3f);
                            // Both tables write into the same folder, and the suffix keeps this
                            // picture apart from an icon of the same name. The image field in the
                            // JSON below has to carry the same suffix.
                            w.picture("catalogue/item/" + p.name + "Sprite", c);
                            // The placed prop: its picture, the drag handle and its behaviour.
                            w.text("catalogue/template/" + p.name + ".json",
                                   "{\"name\":\"" + p.name + "\",\"components\":["
                                   "{\"type\":\"Sprite\",\"image\":\"" + p.name + "Sprite\",\"size\":[160,160],\"depth\":-60},"
                                   "{\"type\":\"PropDrag\",\"size\":[150,150]},"
                                   "{\"type\":\"PropItem\",\"dragObj\":\"@\"}]}\n");
                        }});
    // Store coin packs "sp0".."sp5": a heap of medals growing with the pack.
    for (int i = 0; i < 6; ++i)
        jobs.push_back({"shop.pack." + std::to_string(i), [i](AssetWriter& w) {
                            Canvas c(128, 128);
                            c.fill(roundRect(4, 4, 120, 120, 22), vertical(4, 124, hex(0x1a5ab0), hex(0x0a2050)));
                            c.stroke(roundRect(4, 4, 120, 120, 22), 4, goldPaint(4, 124));
                            c.glow(circle(64, 70, 30 + 4.f * i), 16, withAlpha(pal::gold, 0.25f + 0.05f * i));
                            // The packs hold 1, 3, 5, 7, 9 and 11 coins.
                            const int coins = 1 + i * 2;
                            for (int k = 0; k < coins; ++k) {
                                // Coins 0 to 2 form the bottom row, 3 to 6 the next, and the rest
                                // the top. Later coins are drawn over earlier ones, so the heap
                                // builds upwards.
                                const int row = k < 3 ? 0 : (k < 7 ? 1 : 2);
                                // Upper rows are packed closer, and the middle one is moved 6 px
                                // to the right. Coin 3 is in row 1: x = 64 + 1.5 * 16 + 6 = 94, y
                                // = 92 - 20 = 72, radius 16.
                                const float x = 64 + ((k % 4) - 1.5f) * (18 - row * 2) + (row % 2) * 6;
                                medal(c, x, 92 - row * 20.f - (k % 3) * 3.f, 18 - row * 2.f);
                            }
                            w.picture("catalogue/shop/sp" + std::to_string(i), c);
                        }});
    for (const auto& b : t.badges)
        jobs.push_back({"item.badge." + b.name, [b](AssetWriter& w) {
                            Canvas c(128, 128);
                            badge(c, b.key);
                            w.picture("catalogue/item/" + b.name, c);
                        }});
    for (const auto& g : t.giveaways)
        jobs.push_back({"item.give." + g.name, [g](AssetWriter& w) {
                            Canvas c(256, 256);
                            c.glow(circle(128, 128, 80), 40, withAlpha(pal::gold, 0.4f));
                            panel(c, {20, 20, 236, 236}, 30, hex(0x1a3a80));
                            propIcon(c, g.key + 1, 128, 120, 1.1f);
                            // Shows key + 1 medals but stops at five, the last at x = 190. Key 2
                            // gives three, at 70, 100 and 130.
                            for (int i = 0; i < g.key + 1 && i < 5; ++i) medal(c, 70 + i * 30.f, 200, 16);
                            w.picture("catalogue/item/" + g.name, c);
                        }});
}

}  // namespace artgen
