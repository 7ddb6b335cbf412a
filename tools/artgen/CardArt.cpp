// Cards: the collection cards "c{n}", "s{n}", "h{n}", "d{n}" with "card_back", and the
// double-up cards "c{n}_x" with "card_back_x".
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Lettering.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

// Draws playing-card pictures and queues the jobs that write them. addCardArt only adds jobs to
// the list; when one runs with an AssetWriter it makes a blank Canvas, paints a face or a back on
// it and hands it over as a picture. Faces and backs take the canvas size as W and H and place
// most parts as fractions of it, so the 140x196 and 120x168 cards share one layout. Suit numbers 0
// to 3 tie together the pip, its colour and the file letter.
const char* rankText(int n) {
    static const char* r[] = {"JK", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    // The modulo wraps large numbers, so 13 gives "K" and 14 gives "JK" again; n must not be
    // negative, or the index would be too.
    return r[n % 14];
}

// Suit pip: 0 clover, 1 spade, 2 heart, 3 diamond.
Shape pip(int suit, float cx, float cy, float s) {
    // Sizes are in units of s around (cx, cy). The diamond reaches furthest up, 20 units above the
    // centre, and face() relies on that for spacing.
    switch (suit) {
    // The leaves overlap slightly: the top centre is 15 units from each lower one, while the radii
    // add up to 16.
    case 0: return unite(unite(circle(cx, cy - 9 * s, 8 * s), unite(circle(cx - 9 * s, cy + 3 * s, 8 * s), circle(cx + 9 * s, cy + 3 * s, 8 * s))),
                         polygon({{cx - 3 * s, cy}, {cx + 3 * s, cy}, {cx + 6 * s, cy + 18 * s}, {cx - 6 * s, cy + 18 * s}}));
    case 1: return unite(bezierShape({{cx, cy - 18 * s}, {cx + 10 * s, cy - 6 * s}, {cx + 22 * s, cy + 2 * s}, {cx + 14 * s, cy + 10 * s},
                                      {cx + 8 * s, cy + 16 * s}, {cx + 2 * s, cy + 10 * s}, {cx, cy + 6 * s}, {cx - 2 * s, cy + 10 * s},
                                      {cx - 8 * s, cy + 16 * s}, {cx - 14 * s, cy + 10 * s}, {cx - 22 * s, cy + 2 * s}, {cx - 10 * s, cy - 6 * s}}, 8),
                         polygon({{cx - 2 * s, cy + 4 * s}, {cx + 2 * s, cy + 4 * s}, {cx + 6 * s, cy + 18 * s}, {cx - 6 * s, cy + 18 * s}}));
    case 2: return bezierShape({{cx, cy + 18 * s}, {cx - 10 * s, cy + 8 * s}, {cx - 22 * s, cy}, {cx - 20 * s, cy - 10 * s},
                                {cx - 18 * s, cy - 20 * s}, {cx - 4 * s, cy - 20 * s}, {cx, cy - 10 * s}, {cx + 4 * s, cy - 20 * s},
                                {cx + 18 * s, cy - 20 * s}, {cx + 20 * s, cy - 10 * s}, {cx + 22 * s, cy}, {cx + 10 * s, cy + 8 * s}}, 8);
    default: return polygon({{cx, cy - 20 * s}, {cx + 15 * s, cy}, {cx, cy + 20 * s}, {cx - 15 * s, cy}});
    }
}

Color suitColor(int suit) { return (suit == 2 || suit == 3) ? hex(0xd8202a) : hex(0x1a2440); }

void face(Canvas& c, int suit, int n, float W, float H) {
    Shape card = roundRect(4, 4, W - 8, H - 8, 14);
    c.piece(card, vertical(0, H, hex(0xfffdf6), hex(0xf0e6cc)), pal::outline, 3, 0.2f);
    c.stroke(card.grown(-6), 2.5f, goldPaint(0, H));
    Color col = suitColor(suit);
    TextStyle ts;
    ts.size = W * 0.2f;
    ts.fill = col;
    ts.shadow = false;
    Lettering::draw(c, rankText(n), W * 0.2f, H * 0.12f, ts);
    // The corner pip sits clear below the rank, so a J or a Q keeps its tail.
    const float ps = W * 0.006f;
    // The offset adds 0.55 of the text size, the 20-unit reach of the diamond and a 3 px gap. At
    // 140x196 that is 23.5 + 15.4 + 16.8 + 3, so the pip is centred at about y = 58.7.
    c.fill(pip(suit, W * 0.2f, H * 0.12f + ts.size * 0.55f + 20 * ps + 3, ps), col);
    // Number 0 is the joker: a gold star replaces the large pip, while the corner still shows the
    // suit passed in.
    if (n == 0) {
        c.fill(star(W / 2, H / 2, W * 0.3f, W * 0.13f, 5), goldPaint(H * 0.3f, H * 0.7f));
        c.stroke(star(W / 2, H / 2, W * 0.3f, W * 0.13f, 5), 2.5f, pal::brassDark);
    } else {
        float s = W / 70.f;
        // Centred below the middle to leave room for the crown. At 140x196 the tallest pip starts
        // at y = 67.8 and the crown's base is at 66.6.
        Shape big = pip(suit, W / 2, H * 0.55f, s);
        c.shadow(big, 4, {0, 0, 0, 0.3f}, 0, 3);
        c.fill(big, vertical(H * 0.4f, H * 0.7f, lighten(col, 0.3f), col));
        // Intersecting with the pip keeps the gloss from spilling past its edge.
        c.fill(intersect(big, ellipse(W / 2 - 6 * s, H * 0.5f - 6 * s, 9 * s, 5 * s)), withAlpha(pal::white, 0.4f));
        if (n >= 11) {  // court cards get a gold crown
            Shape crown = polygon({{W * 0.32f, H * 0.34f}, {W * 0.36f, H * 0.22f}, {W * 0.43f, H * 0.3f}, {W * 0.5f, H * 0.19f},
                                   {W * 0.57f, H * 0.3f}, {W * 0.64f, H * 0.22f}, {W * 0.68f, H * 0.34f}});
            c.fill(crown, goldPaint(H * 0.19f, H * 0.34f));
            c.stroke(crown, 2, pal::brassDark);
        }
    }
}

void back(Canvas& c, float W, float H) {
    Shape card = roundRect(4, 4, W - 8, H - 8, 14);
    c.piece(card, vertical(0, H, hex(0x1a5ab0), hex(0x0a2454)), pal::outline, 3, 0.25f);
    c.stroke(card.grown(-6), 3, goldPaint(0, H));
    // Ring radii run from 0.08 W to 0.38 W in steps of 0.06. The medal comes afterwards so that it
    // lies over their centre.
    for (int i = 0; i < 6; ++i) c.stroke(ring(W / 2, H / 2, W * (0.08f + i * 0.06f), 1.2f), 0.5f, withAlpha(pal::aqua, 0.4f));
    medal(c, W / 2, H / 2, W * 0.2f);
}

}  // namespace

void addCardArt(JobList& jobs, const GameTables&) {
    // The order must match the suit numbers used by pip(). The array is captured by value because
    // a job may run after this function has returned.
    const char letters[4] = {'c', 's', 'h', 'd'};
    for (int suit = 0; suit < 4; ++suit)
        jobs.push_back({std::string("card.collect.") + letters[suit], [suit, letters](AssetWriter& w) {
                            for (int n = 1; n <= 13; ++n) {
                                Canvas c(140, 196);
                                face(c, suit, n, 140, 196);
                                w.picture("catalogue/collect/" + std::string(1, letters[suit]) + std::to_string(n), c);
                            }
                        }});
    jobs.push_back({"card.back", [](AssetWriter& w) {
                        Canvas c(140, 196);
                        back(c, 140, 196);
                        w.picture("catalogue/collect/card_back", c);
                        Canvas x(120, 168);
                        back(x, 120, 168);
                        w.picture("catalogue/collect/card_back_x", x);
                    }});
    // Double-up cards: numbers 0 (joker) to 13, drawn as clover-free mixed suits by number.
    jobs.push_back({"card.wup", [](AssetWriter& w) {
                        for (int n = 0; n <= 13; ++n) {
                            Canvas c(120, 168);
                            // The remainder picks the suit: 0 heart, 1 spade, 2 diamond, 3 clover.
                            // So 4 is a heart, 5 a spade, 6 a diamond and 7 a clover.
                            face(c, n % 4 == 0 ? 2 : (n % 4 == 1 ? 1 : (n % 4 == 2 ? 3 : 0)), n, 120, 168);
                            // The letter stays "c" whatever the suit; the "_x" ending keeps these
                            // names apart from the collection's clovers in the same folder.
                            w.picture("catalogue/collect/c" + std::to_string(n) + "_x", c);
                        }
                    }});
}

}  // namespace artgen
