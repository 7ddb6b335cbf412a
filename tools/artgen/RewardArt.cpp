// The daily prize wheel (ten segments with a studded rim), its pointer and hub, and the
// rewarded advert's card frame.
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

// Paints the prize wheel, hub, pointer and advert card as still pictures, each on its own canvas.
// addRewardArt queues two jobs: wheel writes three of the pictures and adCard the fourth, and they
// share no state. The wheel is layered from the shadow and gold disc up through the segments to
// the studs, so the order of the drawing calls matters.
constexpr float kPi = 3.14159265f;

// Segment k is centred at 90 + 36k degrees (counter-clockwise, y up), as the popup lays
// out its labels.
void wheel(AssetWriter& w) {
    constexpr int S = 640;
    const float c = S / 2.f, r = S / 2.f - 26;
    Canvas cv(S, S);
    cv.shadow(circle(c, c + 6, r + 18), 16, withAlpha(pal::abyss, 0.6f));
    cv.fill(circle(c, c, r + 20), goldPaint(0, S));
    const Color cols[2] = {hex(0x1a7ad8), hex(0x0f4f9c)};
    const Color accents[10] = {pal::coral, pal::gold, pal::teal, pal::gold, pal::violet,
                               pal::goldDeep, pal::coral, pal::lime, pal::pink, pal::gold};
    for (int k = 0; k < 10; ++k) {
        // Segment 0 spans 72 to 108 degrees. Subtracting the sine from c turns these y-up angles
        // into canvas rows that grow downwards, so segment 1 lies to the left of the top.
        const float mid = (90.f + 36.f * k) * kPi / 180.f, half = 18.f * kPi / 180.f;
        std::vector<Vec> pts{{c, c}};
        // Twelve steps of 3 degrees approximate the arc; at r = 294 the chords stray about 0.1
        // pixel from the true circle.
        for (int s = 0; s <= 12; ++s) {
            const float a = mid - half + 2 * half * s / 12.f;
            pts.push_back({c + r * std::cos(a), c - r * std::sin(a)});
        }
        Shape wedge = polygon(pts);
        cv.fill(wedge, radial({c, c}, r, {{0, lighten(cols[k % 2], 0.25f)}, {1, cols[k % 2]}}));
        // A band of the segment's accent along the rim.
        std::vector<Vec> band;
        for (int s = 0; s <= 12; ++s) {
            const float a = mid - half + 2 * half * s / 12.f;
            band.push_back({c + r * std::cos(a), c - r * std::sin(a)});
        }
        // The inner arc is walked backwards so that the outline closes into a band and does not
        // cross itself.
        for (int s = 12; s >= 0; --s) {
            const float a = mid - half + 2 * half * s / 12.f;
            band.push_back({c + (r - 22) * std::cos(a), c - (r - 22) * std::sin(a)});
        }
        cv.fill(polygon(band), withAlpha(accents[k], 0.85f));
        // One edge per segment is enough, because its other edge is drawn by the next segment.
        const float edge = mid - half;
        cv.stroke(capsule({c, c}, {c + r * std::cos(edge), c - r * std::sin(edge)}, 1), 4, pal::goldLight);
    }
    cv.stroke(circle(c, c, r), 6, pal::brassDark);
    for (int k = 0; k < 20; ++k) {  // studs on the rim
        // Studs sit 18 degrees apart, so they alternate between segment centres and borders,
        // midway across the 20 pixel gold rim.
        const float a = (90.f + 18.f * k) * kPi / 180.f;
        const float x = c + (r + 10) * std::cos(a), y = c - (r + 10) * std::sin(a);
        cv.piece(circle(x, y, 7), goldPaint(y - 7, y + 7), pal::brassDark, 2);
    }
    w.picture("resources/Texture/Spin/Wheel", cv);

    Canvas hub(160, 160);
    hub.piece(circle(80, 80, 70), goldPaint(10, 150), pal::brassDark, 4);
    hub.fill(star(80, 80, 44, 20, 5), radial({80, 70}, 44, {{0, pal::white}, {1, pal::coral}}));
    w.picture("resources/Texture/Spin/Hub", hub);

    Canvas ptr(96, 128);
    Shape tip = polygon({{8, 10}, {88, 10}, {48, 120}});
    ptr.shadow(tip, 6, withAlpha(pal::abyss, 0.6f), 0, 4);
    ptr.piece(tip, vertical(10, 120, lighten(pal::red, 0.3f), darken(pal::red, 0.3f)), pal::outline, 4);
    ptr.piece(circle(48, 30, 14), goldPaint(16, 44), pal::brassDark, 2);
    w.picture("resources/Texture/Spin/Pointer", ptr);
}

void adCard(AssetWriter& w) {
    Canvas cv(600, 760);
    cv.fill(roundRect(6, 6, 588, 748, 34), vertical(6, 754, hex(0xffffff, 0.95f), hex(0xdfe8f4, 0.95f)));
    cv.stroke(roundRect(6, 6, 588, 748, 34), 5, pal::outline);
    auto r = rngFor("adcard", 1u);
    for (int i = 0; i < 14; ++i) {
        // The order of these draws decides where the rings fall, so swapping them changes the
        // picture. The ranges keep each ring on the card: the lowest reaches 720 + 26 = 746, above
        // the edge at 754.
        const float x = frand(r, 40, 560), y = frand(r, 420, 720), rad = frand(r, 8, 26);
        cv.stroke(circle(x, y, rad), 3, withAlpha(pal::ocean, 0.35f));
    }
    w.picture("resources/Texture/Ads/Card", cv);
}

}  // namespace

void addRewardArt(JobList& jobs, const GameTables&) {
    jobs.push_back({"reward.wheel", wheel});
    jobs.push_back({"reward.adcard", adCard});
}

}  // namespace artgen
