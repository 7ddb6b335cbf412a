// The fifteen reel pictures (cherry .. joker-bars), each a strip with a rest frame and
// the four win animations "Ani1".."Ani4" timed from the wheel image table.
#include <algorithm>
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Lettering.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

// Queues and runs the drawing of the reel symbols. addReelArt only adds named lambdas to the job
// list, and painting starts when a job is called with an AssetWriter. symbol chooses a drawing by
// id and leans on barPlate and jester for the bar and joker kinds, while reelPicture puts that
// symbol over a plate, rays and sparkles, collects the frames and writes them as one strip with
// its state ranges. The odds job calls symbol too, so a change to a symbol alters both sets of
// pictures.
constexpr float kPi = 3.14159265f;

// Stacks count plates so that the whole pile, gaps included, is centred on cy. At s = 1 three
// plates give total = 3 * 26 + 2 * 4 = 86, so their tops lie at cy - 43, cy - 13 and cy + 17. A
// count of zero or less draws nothing. The gradients take canvas coordinates, which is why the
// paints are rebuilt from each plate's own y.
void barPlate(Canvas& c, float cx, float cy, float s, int count, Color col, const char* text) {
    float h = 26 * s, gap = 4 * s;
    float total = count * h + (count - 1) * gap;
    for (int i = 0; i < count; ++i) {
        float y = cy - total / 2 + i * (h + gap);
        Shape p = roundRect(cx - 50 * s, y, 100 * s, h, 8 * s);
        c.piece(p, vertical(y, y + h, lighten(col, 0.3f), darken(col, 0.35f)), pal::outline, 2.5f * s, 0.3f);
        TextStyle ts;
        ts.size = 18 * s;
        ts.gradient = goldPaint(y, y + h);
        ts.outline = pal::outline;
        ts.outlineWidth = 1.5f * s;
        ts.shadow = false;
        Lettering::draw(c, text, cx, y + h / 2, ts);
    }
}

// Paints back to front: the cap points go first so the face covers their inner ends, then eyes,
// mouth and cheeks go over the face. The drawing is not centred on cy: it runs from cy - 57 * s at
// the gold balls to cy + 38 * s at the chin, and callers shift cy to allow for that.
void jester(Canvas& c, float cx, float cy, float s) {
    // Joker: a grinning jester face with a two-pointed cap.
    Shape capL = polygon({{cx - 6 * s, cy - 18 * s}, {cx - 46 * s, cy - 50 * s}, {cx - 34 * s, cy - 4 * s}});
    Shape capR = polygon({{cx + 6 * s, cy - 18 * s}, {cx + 46 * s, cy - 50 * s}, {cx + 34 * s, cy - 4 * s}});
    c.piece(capL, vertical(cy - 50 * s, cy, hex(0xff6a8a), hex(0xb01a4a)), pal::outline, 2.5f * s);
    c.piece(capR, vertical(cy - 50 * s, cy, hex(0x8a7aff), hex(0x3a2ab0)), pal::outline, 2.5f * s);
    c.fill(circle(cx - 46 * s, cy - 50 * s, 7 * s), goldPaint(cy - 57 * s, cy - 43 * s));
    c.fill(circle(cx + 46 * s, cy - 50 * s, 7 * s), goldPaint(cy - 57 * s, cy - 43 * s));
    Shape face = circle(cx, cy + 8 * s, 30 * s);
    c.piece(face, radial({cx - 8 * s, cy}, 40 * s, {{0, hex(0xfff4e0)}, {1, hex(0xf0c890)}}), pal::outline, 2.5f * s);
    c.fill(ellipse(cx - 11 * s, cy + 2 * s, 4 * s, 6 * s), pal::outline);
    c.fill(ellipse(cx + 11 * s, cy + 2 * s, 4 * s, 6 * s), pal::outline);
    // Cutting the circle with a square-cornered box that starts at cy + 16 * s keeps only its
    // lower part, which gives a flat-topped grin.
    c.fill(intersect(circle(cx, cy + 12 * s, 18 * s), roundRect(cx - 20 * s, cy + 16 * s, 40 * s, 20 * s, 0)), pal::red);
    c.fill(circle(cx - 20 * s, cy + 14 * s, 5 * s), withAlpha(pal::pink, 0.7f));
    c.fill(circle(cx + 20 * s, cy + 14 * s, 5 * s), withAlpha(pal::pink, 0.7f));
}

// Draws onto whatever the canvas already holds and does not clear it. Ids 0 to 11 have their own
// case; any other id lands in default, so callers must keep to 0..14.
void symbol(Canvas& c, int id, float cx, float cy, float s) {
    switch (id) {
    case 0: {  // cherry
        // Both stems end at the same point, cx + 12 * s, cy - 42 * s, and are drawn before the
        // fruit so that the cherries hide their lower ends.
        c.stroke(bezierShape({{cx - 18 * s, cy + 8 * s}, {cx - 10 * s, cy - 30 * s}, {cx + 8 * s, cy - 40 * s}, {cx + 12 * s, cy - 42 * s},
                              {cx + 8 * s, cy - 40 * s}, {cx - 10 * s, cy - 30 * s}}, 8), 4 * s, hex(0x3a7a2a));
        c.stroke(capsule({cx + 18 * s, cy + 10 * s}, {cx + 12 * s, cy - 42 * s}, 0.1f), 4 * s, hex(0x3a7a2a));
        c.piece(transformed(ellipse(cx + 20 * s, cy - 40 * s, 18 * s, 8 * s), cx + 20 * s, cy - 40 * s, -20), vertical(cy - 48 * s, cy - 32 * s, pal::lime, hex(0x2a8a3a)), pal::outline, 2 * s);
        for (float dx : {-20.f, 18.f}) {
            Shape b = circle(cx + dx * s, cy + 20 * s, 20 * s);
            c.piece(b, radial({cx + dx * s - 6 * s, cy + 13 * s}, 26 * s, {{0, hex(0xff7a7a)}, {0.6f, hex(0xe01a2a)}, {1, hex(0x8a0a1a)}}), pal::outline, 2.5f * s, 0.5f);
        }
        break;
    }
    case 1: {  // mango
        Shape m = transformed(ellipse(cx, cy + 4 * s, 36 * s, 28 * s), cx, cy, -25);
        c.piece(m, linear({cx - 36 * s, cy + 30 * s}, {cx + 36 * s, cy - 30 * s}, {{0, hex(0xff5a2a)}, {0.5f, hex(0xffa02a)}, {1, hex(0xffe040)}}), pal::outline, 2.5f * s, 0.45f);
        c.piece(transformed(ellipse(cx + 24 * s, cy - 30 * s, 14 * s, 6 * s), cx + 24 * s, cy - 30 * s, -35), vertical(cy - 36 * s, cy - 24 * s, pal::lime, hex(0x2a8a3a)), pal::outline, 2 * s);
        break;
    }
    case 2: {  // orange
        Shape o = circle(cx, cy + 4 * s, 36 * s);
        c.piece(o, radial({cx - 12 * s, cy - 8 * s}, 48 * s, {{0, hex(0xffd070)}, {0.5f, hex(0xff9a10)}, {1, hex(0xc85a00)}}), pal::outline, 2.5f * s, 0.45f);
        // A step of 2.4 radians scatters the dots around one ring of radius 22 without landing
        // twice on the same spot: dot 13 ends about 0.22 radians short of dot 0.
        for (int i = 0; i < 14; ++i) c.fill(circle(cx + std::cos(i * 2.4f) * 22 * s, cy + 4 * s + std::sin(i * 2.4f) * 22 * s, 1.5f * s), withAlpha(hex(0xc85a00), 0.5f));
        c.piece(transformed(ellipse(cx + 10 * s, cy - 34 * s, 13 * s, 6 * s), cx + 10 * s, cy - 34 * s, -20), vertical(cy - 40 * s, cy - 28 * s, pal::lime, hex(0x2a8a3a)), pal::outline, 2 * s);
        break;
    }
    case 3: {  // bell
        Shape bell = bezierShape({{cx - 40 * s, cy + 28 * s}, {cx - 30 * s, cy + 10 * s}, {cx - 34 * s, cy - 36 * s}, {cx, cy - 38 * s},
                                  {cx + 34 * s, cy - 36 * s}, {cx + 30 * s, cy + 10 * s}, {cx + 40 * s, cy + 28 * s},
                                  {cx + 20 * s, cy + 32 * s}, {cx - 20 * s, cy + 32 * s}}, 10);
        c.piece(bell, goldPaint(cy - 38 * s, cy + 30 * s), pal::brassDark, 2.5f * s, 0.5f);
        c.fill(circle(cx, cy + 34 * s, 8 * s), goldPaint(cy + 26 * s, cy + 42 * s));
        c.stroke(circle(cx, cy + 34 * s, 8 * s), 2 * s, pal::brassDark);
        c.fill(roundRect(cx - 6 * s, cy - 48 * s, 12 * s, 12 * s, 5 * s), pal::goldDeep);
        break;
    }
    case 4: {  // target
        Color rings[5] = {pal::white, pal::red, pal::white, pal::red, pal::gold};
        // The discs must go from largest to smallest, radii 42, 33, 24, 15 and 6 times s, because
        // each one covers the middle of the one before.
        for (int i = 0; i < 5; ++i) c.fill(circle(cx, cy, (42 - i * 9) * s), rings[i]);
        c.stroke(circle(cx, cy, 42 * s), 3 * s, pal::outline);
        c.shadow(circle(cx, cy, 42 * s), 4 * s, {0, 0, 0.05f, 0.3f}, 0, 2 * s);
        c.fill(ellipse(cx - 14 * s, cy - 22 * s, 16 * s, 7 * s), withAlpha(pal::white, 0.4f));
        break;
    }
    case 5: {  // star
        Shape st = star(cx, cy + 2 * s, 46 * s, 21 * s, 5);
        c.piece(st, goldPaint(cy - 44 * s, cy + 44 * s), pal::brassDark, 3 * s, 0.5f);
        c.fill(star(cx, cy + 2 * s, 24 * s, 11 * s, 5), withAlpha(pal::goldLight, 0.7f));
        break;
    }
    case 6: {  // seven
        TextStyle ts;
        ts.size = 96 * s;
        ts.gradient = linear({0, cy - 40 * s}, {0, cy + 40 * s}, {{0, hex(0xff8a7a)}, {0.5f, pal::red}, {1, hex(0x8a0a10)}});
        ts.outline = pal::goldDeep;
        ts.outlineWidth = 5 * s;
        Lettering::draw(c, "7", cx, cy + 2 * s, ts);
        break;
    }
    case 7: barPlate(c, cx, cy, s, 1, hex(0x2a60d0), "BAR"); break;
    case 8: barPlate(c, cx, cy, s, 2, hex(0x20a060), "BAR"); break;
    case 9: barPlate(c, cx, cy, s, 3, hex(0xd04a2a), "BAR"); break;
    case 10: jester(c, cx, cy + 6 * s, s); break;
    case 11: {  // any bar: three mixed plates
        // Three single plates are used instead of a count of 3 because each needs its own colour
        // and sideways step. At scale 0.8 a plate is 20.8 * s high, so the 26 * s spacing leaves a
        // gap of 5.2 * s.
        barPlate(c, cx - 6 * s, cy - 26 * s, s * 0.8f, 1, hex(0x2a60d0), "BAR");
        barPlate(c, cx, cy, s * 0.8f, 1, hex(0x20a060), "BAR");
        barPlate(c, cx + 6 * s, cy + 26 * s, s * 0.8f, 1, hex(0xd04a2a), "BAR");
        TextStyle ts;
        ts.size = 16 * s;
        ts.fill = pal::white;
        ts.outline = pal::violet;
        ts.outlineWidth = 2 * s;
        Lettering::draw(c, "ANY", cx + 30 * s, cy - 46 * s, ts);
        break;
    }
    default: {  // joker bars 1..3
        // Ids 12, 13 and 14 become one, two and three plates.
        int n = id - 11;
        barPlate(c, cx, cy + 20 * s, s * 0.85f, n, hex(0x8a3ad0), "BAR");
        // The jester climbs 8 * s for each extra plate to stay clear of the growing pile. With n =
        // 3 and s = 1 its chin is at cy - 17.1, just above the top plate at cy - 16.55.
        jester(c, cx, cy - 22 * s - (n - 1) * 8 * s, s * 0.55f);
        break;
    }
    }
}

// Frames are appended in playing order and the states refer to them by index, so frames must not
// be inserted or reordered without adjusting the ranges.
void reelPicture(AssetWriter& w, int id, const ReelTiming& t) {
    const int size = 130;
    std::vector<Canvas> frames;
    std::vector<AnimState> states;
    // Renders one frame and appends it. k is the position in the cycle from 0 up to 1; a glow of 0
    // leaves out the plate and rays, and a negative rot leaves out the rays alone.
    auto frame = [&](float scale, float glow, float rot, int sparkles, float k) {
        Canvas c(size, size);
        float cx = size / 2.f, cy = size / 2.f;
        if (glow > 0) {
            // A winning cell lights up: a gold plate behind the symbol and a thick rim that pulse.
            float pulse = 0.6f + 0.4f * std::fabs(std::sin(k * 2 * kPi));
            Shape plate = roundRect(3, 3, size - 6.f, size - 6.f, 14);
            c.fill(plate, radial({cx, cy}, 80, {{0, withAlpha(pal::goldLight, 0.95f)}, {1, withAlpha(pal::goldDeep, 0.85f)}}), pulse);
            c.stroke(plate.grown(-3), 6, withAlpha(pal::red, 0.9f), pulse);
            c.stroke(plate.grown(-7), 2, withAlpha(pal::white, 0.9f), pulse);
            c.glow(circle(cx, cy, 40), 22 * glow, withAlpha(pal::goldLight, 0.7f * glow));
            if (rot >= 0)
                for (int i = 0; i < 10; ++i) {
                    // Ten rays stand 36 degrees apart, and their length of 70 carries them past
                    // the cell's half width of 65.
                    float a = rot + i * kPi / 5;
                    c.fill(polygon({{cx, cy}, {cx + std::cos(a - 0.12f) * 70, cy + std::sin(a - 0.12f) * 70}, {cx + std::cos(a + 0.12f) * 70, cy + std::sin(a + 0.12f) * 70}}),
                           withAlpha(pal::goldLight, 0.3f * glow));
                }
        }
        Canvas sym(size, size);
        symbol(sym, id, cx, cy, 1.f);
        // The offset keeps the symbol's centre still while it grows. At scale 1.1 the corner moves
        // to 65 - 71.5 = -6.5, and the centre lands on -6.5 + 71.5 = 65 again.
        c.drawCanvasScaled(sym, cx - cx * scale, cy - cy * scale, scale);
        for (int i = 0; i < sparkles; ++i) {
            // The sparkles are spread evenly and make one full turn per cycle. The division is
            // reached only when sparkles is above zero.
            float a = k * 2 * kPi + i * 2 * kPi / sparkles;
            sparkle(c, cx + std::cos(a) * 50, cy + std::sin(a) * 46, 9, pal::goldLight, 0.5f + 0.5f * std::sin(k * kPi));
        }
        frames.push_back(std::move(c));
    };
    // The rest frame must come first, since Ani0 points at index 0.
    frame(1, 0, -1, 0, 0);
    states.push_back({"Ani0", 0, 0, true, 0.1f});
    const int counts[4] = {6, 8, 10, 12};
    for (int a = 0; a < 4; ++a) {
        int from = int(frames.size());
        // The frame count follows the timing but is held between 4 and the cap for this animation.
        // For Ani1, 10 fps over 0.5 s gives 5 frames, while 2 s would give 20 and is cut to 6. The
        // caps must stay at 4 or more, as std::clamp needs its low bound not to exceed the high
        // one.
        int n = std::clamp(int(std::lround(t.fps[a] * t.playTime[a])), 4, counts[a]);
        for (int f = 0; f < n; ++f) {
            // k stops short of 1, so the end of the cycle, where wave is back at its starting
            // value, is not drawn as a second copy of frame 0. Taking fabs(wave) makes the symbol
            // swell twice per cycle.
            float k = float(f) / n, wave = std::sin(k * 2 * kPi);
            switch (a) {
            case 0: frame(1 + 0.06f * std::fabs(wave), 0.3f * std::fabs(wave), -1, 0, k); break;
            case 1: frame(1 + 0.1f * std::fabs(wave), 0.6f, -1, 2, k); break;
            case 2: frame(1 + 0.14f * std::fabs(wave), 0.8f, k * kPi / 2, 4, k); break;
            default: frame(1.05f + 0.15f * std::fabs(wave), 1.0f, k * kPi, 6, k); break;
            }
        }
        // Both indices are inclusive. With six frames Ani1 covers 1 to 6 and Ani2 starts at 7.
        states.push_back({"Ani" + std::to_string(a + 1), from, int(frames.size()) - 1, true, t.playTime[a]});
    }
    w.strip("catalogue/play/ReelSprite" + std::to_string(id), frames, float(t.fps[0]), true, states);
}

}  // namespace

void addReelArt(JobList& jobs, const GameTables& t) {
    for (int id = 0; id < 15; ++id) {
        auto it = t.reelTiming.find(id);
        // An id with no row in the table still gets a strip, built from a default ReelTiming.
        ReelTiming timing = it != t.reelTiming.end() ? it->second : ReelTiming{};
        // id and timing are captured by value because both are loop locals that are gone by the
        // time a stored job runs.
        jobs.push_back({"reel." + std::to_string(id), [id, timing](AssetWriter& w) { reelPicture(w, id, timing); }});
    }
    // The odds sheet's symbol pictures: each reel picture at rest, packaged.
    jobs.push_back({"reel.odds", [](AssetWriter& w) {
                        for (int id = 0; id < 15; ++id) {
                            Canvas c(96, 96);
                            // Drawn at the reel's own 130 size and centre, then shrunk to 96, so
                            // the layout matches the rest frame.
                            Canvas sym(130, 130);
                            symbol(sym, id, 65, 65, 1.f);
                            c.drawCanvasScaled(sym, 0, 0, 96.f / 130.f);
                            w.picture("resources/Texture/Odds/Symbol" + std::to_string(id), c);
                        }
                    }});
    // Reel cell background (one 130 x 130 cell of the wheel) and its blurred running version.
    jobs.push_back({"reel.cell", [](AssetWriter& w) {
                        Canvas c(130, 130);
                        c.fill(roundRect(2, 2, 126, 126, 10), vertical(0, 130, hex(0xffffff), hex(0xe6eef2)));
                        c.stroke(roundRect(2, 2, 126, 126, 10), 2, withAlpha(pal::brassDark, 0.4f));
                        w.picture("catalogue/play/ReelCell", c);
                        Canvas b(130, 390);
                        // Three cells tall; the last of the fourteen streaks spans 364 to 380 and
                        // stays inside the 390 height.
                        for (int i = 0; i < 14; ++i) b.fill(roundRect(20, i * 28.f, 90, 16, 8), withAlpha(hex(0x8090a8), 0.35f));
                        w.picture("catalogue/play/ReelBlur", b);
                    }});
}

}  // namespace artgen
