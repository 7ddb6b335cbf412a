// The machine of the play scene: water backgrounds, the pin field and belts, the slot
// wheel housing, hit effects, the wheel events, the rich bonus and the double-up table.
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Lettering.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

std::string tex(const std::string& n) { return "resources/Texture/Game/" + n; }
// Used for the hit effects, which are written to the catalogue and not to the texture folder like
// the other pictures of the scene.
std::string cat(const std::string& n) { return "catalogue/play/" + n; }
constexpr float kPi = 3.14159265f;

// ---- Backgrounds -------------------------------------------------------------------

void background(AssetWriter& w, int scene, bool night) {
    const float W = 720, H = 1280;
    Canvas c{int(W), int(H)};
    // For scenes 1 to 3 this gives the seeds 2 to 7, one for each scene and time of day. Day and
    // night views of a scene therefore differ in the outline of their reefs and the places of
    // their weeds, not just in colour.
    auto r = rngFor("bg", uint32_t(scene * 2 + night));
    Color top = night ? pal::nightTop : (scene == 2 ? hex(0x2a8fd0) : hex(0x3ab8d8));
    Color mid = night ? pal::nightMid : (scene == 3 ? hex(0x138a86) : pal::ocean);
    Color low = night ? hex(0x0d1446) : pal::deep;
    c.fill(roundRect(0, 0, W, H, 0), linear({0, 0}, {0, H}, {{0, top}, {0.45f, mid}, {1, low}}));
    // The rays start further right with each scene: at 360 for scene 1, 504 for scene 2 and 648
    // for scene 3.
    if (!night) lightRays(c, W * (0.3f + 0.2f * scene), -80, 7, 28, 0.16f, 40u + scene);
    else {
        // Moonlit glow from above and a few drifting motes.
        c.glow(circle(W * 0.7f, -60, 160), 260, withAlpha(hex(0x9fb0ff), 0.35f));
        for (int i = 0; i < 40; ++i)
            c.fill(circle(frand(r, 0, W), frand(r, 0, H * 0.8f), frand(r, 1, 2.5f)), withAlpha(hex(0xc8d0ff), frand(r, 0.2f, 0.6f)));
    }
    // Distant silhouettes: rocks and reef shelves.
    Color far = night ? hex(0x1c1a5a) : mix(mid, low, 0.5f);
    // The second ridge starts lower, at 0.72 instead of 0.62 of the height, has flatter humps and
    // a darker colour. It is drawn later and so stands in front of the first.
    for (int layer = 0; layer < 2; ++layer) {
        std::vector<Vec> pts{{0, H}};
        float base = H * (0.62f + 0.1f * layer);
        for (int i = 0; i <= 16; ++i)
            pts.push_back({W * i / 16.f, base - std::fabs(std::sin(i * 0.9f + scene + layer)) * (120 - layer * 40) - frand(r, 0, 30)});
        // The first point and this one are the bottom corners. They close the ridge line into an
        // area that reaches down to the picture's edge.
        pts.push_back({W, H});
        c.fill(polygon(pts), withAlpha(layer ? darken(far, 0.25f) : far, 0.85f));
    }
    if (scene == 2) {
        // A sunken brass wreck on the far shelf.
        Shape hull = polygon({{90, 900}, {420, 860}, {470, 930}, {130, 990}});
        c.fill(hull, withAlpha(night ? hex(0x302a60) : hex(0x2a4a6a), 0.95f));
        c.fill(roundRect(200, 800, 22, 80, 4), withAlpha(night ? hex(0x302a60) : hex(0x2a4a6a), 0.95f));
        for (int i = 0; i < 4; ++i) c.fill(circle(180 + i * 60.f, 915 - i * 8.f, 9), withAlpha(pal::gold, night ? 0.35f : 0.2f));
    }
    seabed(c, H * 0.84f, night ? hex(0x6a5c9a) : pal::sand, night ? hex(0x2c2660) : pal::sandDark, 7u + scene);
    Color weed = night ? hex(0x2a5a7a) : (scene == 3 ? hex(0x2fae5a) : hex(0x3aa060));
    // Scene 3 is the kelp scene: nearly twice as many plants, and a height limit of 520 instead of
    // 300.
    int weeds = scene == 3 ? 9 : 5;
    for (int i = 0; i < weeds; ++i) {
        float x = frand(r, 20, W - 20);
        seaweed(c, x, H * 0.86f + frand(r, 0, 60), frand(r, 160, scene == 3 ? 520 : 300), frand(r, 0, 6), weed);
    }
    Color coralC = night ? hex(0x8a4a9a) : (scene == 1 ? pal::coral : pal::pink);
    coralFan(c, W * 0.14f, H * 0.92f, 220, coralC, 3u + scene);
    coralFan(c, W * 0.86f, H * 0.93f, 180, night ? hex(0x5a6ac0) : hex(0xffa040), 9u + scene);
    // Vignette keeps the machine in focus.
    c.fill(roundRect(0, 0, W, H, 0), radial({W / 2, H * 0.45f}, H * 0.75f, {{0.6f, {0, 0, 0, 0}}, {1, withAlpha(pal::abyss, 0.55f)}}));
    w.picture(tex(std::string(night ? "Night" : "Day") + std::to_string(scene)), c);
}

void bubbles(AssetWriter& w) {
    // Rising bubble group, 12 frames, looped by the scene's bubble objects.
    std::vector<Canvas> frames;
    for (int f = 0; f < 12; ++f) {
        Canvas c(96, 256);
        // Seeded afresh in every frame, so that bubble i gets the same column, speed, size and
        // phase each time and only t changes. With one generator for all frames the bubbles would
        // jump about.
        auto r = rngFor("bubbles");
        for (int i = 0; i < 9; ++i) {
            float x0 = frand(r, 18, 78), speed = frand(r, 0.6f, 1.4f), rad = frand(r, 4, 13), ph = frand(r, 0, 1);
            // The remainder sends a bubble that passes the top back to the bottom. With ph = 0.8
            // and speed 1, frame 6 gives 1.3 and so t = 0.3.
            float t = std::fmod(ph + f / 12.f * speed, 1.f);
            float y = 250 - t * 250, x = x0 + std::sin((t + ph) * kPi * 4) * 5;
            // Fades in over the first tenth of the climb and out over the last 15 hundredths,
            // which hides the jump back to the bottom: t = 0.925 gives an opacity of one half.
            bubble(c, x, y, rad * (0.7f + 0.3f * t), t < 0.1f ? t * 10 : (t > 0.85f ? (1 - t) / 0.15f : 1.f));
        }
        frames.push_back(std::move(c));
    }
    w.strip(tex("Bubble"), frames, 12, true, {{"Bubble", 0, 11, true, 1.0f}});
    Canvas one(48, 48);
    bubble(one, 24, 24, 21);
    w.picture(tex("BubbleOne"), one);
}

void sunRays(AssetWriter& w) {
    Canvas c(720, 900);
    lightRays(c, 360, -40, 9, 32, 0.5f, 77);
    // Full strength at the top, half at y = 450 and nothing at the lower edge, so the rays end
    // without a visible border.
    c.multiplyAlpha([](float, float y) { return 1.f - y / 900.f; });
    w.picture(tex("SunShine"), c);
}

void bubbleCurtain(AssetWriter& w) {
    // The day/night change: a wall of bubbles sweeping up the screen, 16 frames.
    std::vector<Canvas> frames;
    for (int f = 0; f < 16; ++f) {
        Canvas c(360, 640);
        auto r = rngFor("curtain");
        for (int i = 0; i < 140; ++i) {
            float x = frand(r, 0, 360), y0 = frand(r, 640, 1400), rad = frand(r, 5, 26);
            // Bubbles start at or below the lower edge and rise 75 px a frame. One with y0 = 1000
            // is first drawn in frame 5 at y = 625 and last in frame 13 at y = 25.
            float y = y0 - f * 75.f;
            // The test must stay after the random draws: a skipped bubble still uses up its
            // numbers, so the ones after it keep theirs in every frame. The margin of 30 px is
            // wider than the largest radius, 26.
            if (y < -30 || y > 670) continue;
            bubble(c, x + std::sin(y * 0.03f) * 8, y, rad);
        }
        frames.push_back(std::move(c));
    }
    w.strip(tex("BubbleCurtain"), frames, 10.7f, false, {{"Bubble", 0, 15, false, 1.5f}});
}

// ---- Pin field and belts -----------------------------------------------------------------

void pin(AssetWriter& w) {
    std::vector<Canvas> frames;
    for (int f = 0; f < 7; ++f) {
        Canvas c(48, 48);
        // Frame 0 is the pin at rest. In frames 1 to 6 k rises to 1 at frame 3 and is back at
        // about 0 in frame 6, so the hit ends on the resting look and can return to it without a
        // jump.
        float k = f == 0 ? 0.f : std::sin(f / 6.f * kPi);
        if (k > 0) c.glow(circle(24, 24, 10 + k * 6), 8 + k * 6, withAlpha(pal::goldLight, 0.7f * k));
        // The pin shrinks as it lights up, from a radius of 10 to 8.2 at the peak.
        float rr = 10 * (1 - 0.18f * k);
        c.shadow(circle(24, 26, rr), 3, {0, 0, 0.05f, 0.5f});
        c.fill(circle(24, 24, rr), radial({20, 20}, rr * 1.6f, {{0, pal::goldLight}, {0.5f, pal::gold}, {1, pal::brassDark}}));
        c.stroke(circle(24, 24, rr), 2, pal::brassDark);
        c.fill(circle(21, 20.5f, rr * 0.3f), withAlpha(pal::white, 0.8f));
        if (k > 0.3f) sparkle(c, 24 + 12 * k, 24 - 12 * k, 8 * k, pal::goldLight, k);
        frames.push_back(std::move(c));
    }
    // Both clips share one strip, so their frame ranges must follow the loop: 0 is the rest, 1 to
    // 6 the hit, and six frames at 20 a second last 0.3 s.
    w.strip(tex("Pin"), frames, 20, false, {{"Idle", 0, 0, true, 0.1f}, {"PinCrash", 1, 6, false, 0.3f}});
}

// A round-bellied potion flask (about 34 x 46) centred on (cx, cy): glass, a magenta brew
// with bubbles, a cork and a shine, so the belt reads at a glance without a word.
void potion(Canvas& c, float cx, float cy) {
    // The belly's centre lies 7 px below cy, because the neck and cork above it take up the upper
    // part of the flask.
    const float by = cy + 7, r = 15;
    Shape glass = unite(circle(cx, by, r), roundRect(cx - 6, cy - 17, 12, 14, 3));
    c.shadow(glass, 3, withAlpha(pal::outline, 0.5f), 0, 2);
    c.fill(glass, radial({cx - 5, by - 6}, r * 1.6f, {{0, withAlpha(pal::foam, 0.95f)}, {1, withAlpha(hex(0x9fd8e8), 0.9f)}}));
    // The radius is 2.5 less than the belly's, which leaves a wall of glass around the brew. The
    // rectangle cuts it flat at by - 5, the height where the ellipse below draws the surface.
    Shape brew = intersect(circle(cx, by, r - 2.5f), roundRect(cx - r, by - 5, 2 * r, 2 * r, 0));
    c.fill(brew, vertical(by - 5, by + r, hex(0xff5cc8), hex(0x9a1f8a)));
    c.fill(ellipse(cx, by - 5, r - 4, 2.2f), withAlpha(hex(0xffb0ea), 0.9f));  // the brew's surface
    for (const Vec b : {Vec{cx - 4, by + 4}, Vec{cx + 5, by + 1}, Vec{cx + 1, by + 8}})
        c.fill(circle(b.x, b.y, b.x < cx ? 2.2f : 1.5f), withAlpha(pal::white, 0.85f));
    // The outline follows the brew and its bubbles, so they cannot cover it. The cork is drawn
    // after this and hides the upper end of the neck.
    c.stroke(glass, 2.5f, pal::outline);
    Shape cork = roundRect(cx - 7.5f, cy - 23, 15, 8, 2.5f);
    c.piece(cork, vertical(cy - 23, cy - 15, hex(0xd8a060), hex(0x8a5a2a)), pal::outline, 2, 0.3f);
    c.fill(ellipse(cx - 7, by - 3, 2.5f, 6), withAlpha(pal::white, 0.75f));  // shine on the glass
    sparkle(c, cx + 13, cy - 14, 5, pal::goldLight, 0.9f);
}

// A belt shows its lettering, or a picture where one reads better than the word.
struct BeltLook {
    // Serves as the name of the picture and, with "play." in front, as the name of its job, so it
    // has to be unique in the table.
    const char* name;
    const char* label;
    Color base;
    // When this is null the label is drawn. When it is set the label is not used.
    void (*picture)(Canvas&, float cx, float cy) = nullptr;
};
// The jobs queued by addPlayArt keep references to these entries. That works because the table
// lives as long as the program.
const BeltLook kBelts[] = {
    {"BeltX", "X", hex(0x5a6478)},      {"BeltSpin", "SPIN", hex(0x8a5cff)}, {"BeltDrug", "", hex(0x20b070), potion},
    {"Belt10", "10", hex(0x1a8ad8)},    {"Belt50", "50", hex(0xe0562a)},     {"Belt100", "100", hex(0xe0a010)},
};

void belt(AssetWriter& w, const BeltLook& b) {
    // A belt face 100 x 64; "BeltCrash" flashes and bounces it when a medal lands.
    std::vector<Canvas> frames;
    for (int f = 0; f < 9; ++f) {
        Canvas c(112, 76);
        // Frame 0 is at rest. In the others k climbs to 1 at frame 4 and falls back to about 0 at
        // frame 8, lifting the face by up to 5 px and brightening it. The shape, the ribs and the
        // picture or lettering all use dy, so they move as one.
        float k = f == 0 ? 0.f : std::sin(f / 8.f * kPi);
        float dy = -k * 5;
        Shape s = roundRect(6, 8 + dy, 100, 60, 14);
        if (k > 0) c.glow(s, 10 * k, withAlpha(lighten(b.base, 0.5f), 0.8f * k));
        c.piece(s, vertical(8 + dy, 68 + dy, lighten(b.base, 0.3f + 0.4f * k), darken(b.base, 0.25f)), pal::outline, 3, 0.4f);
        c.stroke(s.grown(-4), 2.5f, goldPaint(8, 68));
        // Conveyor ribs at the bottom edge.
        for (int i = 0; i < 6; ++i) c.fill(roundRect(14 + i * 15.f, 58 + dy, 8, 5, 2), withAlpha(pal::outline, 0.35f));
        if (b.picture) {
            b.picture(c, 56, 34 + dy);
            // The frame has to be stored before skipping the lettering. Otherwise the strip would
            // stay empty for a belt with a picture, while its clips refer to frames 0 to 8.
            frames.push_back(std::move(c));
            continue;
        }
        TextStyle ts;
        // Labels of more than three characters are set smaller to fit the face: "SPIN" gets 20,
        // while "100" keeps 28.
        ts.size = std::string(b.label).size() > 3 ? 20 : 28;
        ts.gradient = goldPaint(20 + dy, 50 + dy);
        ts.outline = pal::outline;
        ts.outlineWidth = 2;
        // Replaces the gold set above with silver for this one belt, so it has to come after that
        // assignment.
        if (std::string(b.name) == "BeltX") ts.gradient = vertical(20, 50, hex(0xffffff), hex(0xb0b8c8));
        Lettering::draw(c, b.label, 56, 36 + dy, ts);
        frames.push_back(std::move(c));
    }
    w.strip(tex(b.name), frames, 24, false, {{"Idle", 0, 0, true, 0.1f}, {"BeltCrash", 1, 8, false, 0.35f}});
}

void medalArt(AssetWriter& w) {
    Canvas c(64, 64);
    medal(c, 32, 31, 27);
    w.picture(tex("Medal"), c);
    std::vector<Canvas> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas s(64, 64);
        // Divides by 8, the frame count, so frame 7 stops an eighth of a turn short of the start.
        // The loop then continues with frame 0 without showing the same view twice.
        medal(s, 32, 31, 27, std::cos(f / 8.f * 2 * kPi));
        frames.push_back(std::move(s));
    }
    w.strip(tex("MedalSpin"), frames, 16, true, {{"Spin", 0, 7, true, 0.5f}});
    // The desktop icon of the installed client (not a game resource).
    Canvas icon(256, 256);
    medal(icon, 128, 126, 112);
    w.picture("icon/brinewick", icon);
}

// ---- Slot wheel ---------------------------------------------------------------------------

void wheelParts(AssetWriter& w) {
    // Window behind the four reels (columns 170 wide, three rows of 130), drawn at the size
    // the scene shows it, opaque to its edges: nothing behind the machine shows through.
    const float W = 680, H = 390;
    Canvas win{int(W), int(H)};
    win.fill(roundRect(0, 0, W, H, 0), vertical(0, H, hex(0xfdf8ec), hex(0xd8e4ea)));
    for (int i = 1; i < 4; ++i) win.fill(roundRect(170.f * i - 2, 0, 4, H, 2), withAlpha(pal::brassDark, 0.35f));
    // The shade here and in the next line is strongest at the edge and gone after 56 px, which
    // makes the flat window look curved like a drum.
    win.fill(roundRect(0, 0, W, 56, 0), vertical(0, 56, withAlpha(pal::abyss, 0.35f), withAlpha(pal::abyss, 0)));
    win.fill(roundRect(0, H - 56, W, 56, 0), vertical(H - 56, H, withAlpha(pal::abyss, 0), withAlpha(pal::abyss, 0.35f)));
    w.picture(tex("WheelWindow"), win);

    // The brass frame lies over the reels; its opening (664 x 390, centred) is the reels'
    // clipping window, and its band is opaque up to the opening's edge.
    const float FW = 720, FH = 470, OW = 664, OH = 390;
    // Gives a band of 28 px at the sides and 40 px above and below. The opening is 16 px narrower
    // than the 680 px window, so when both are centred the frame covers 8 px of the window on each
    // side.
    const float ox = (FW - OW) / 2, oy = (FH - OH) / 2;
    Canvas fr{int(FW), int(FH)};
    Shape outer = roundRect(4, 4, FW - 8, FH - 8, 30);
    Shape opening = roundRect(ox, oy, OW, OH, 12);
    fr.shadow(subtract(outer, opening), 14, {0, 0, 0.05f, 0.5f}, 0, 6);
    // Taking the opening out of the plate keeps the brass off that area, so the reels underneath
    // stay visible.
    fr.fill(subtract(outer, opening), brassPaint(4, FH - 4));
    fr.stroke(outer, 2.5f, pal::brassDark);
    fr.stroke(outer.grown(-8), 1.5f, withAlpha(pal::goldLight, 0.6f));
    fr.stroke(opening.grown(3), 6, pal::brassDark);
    fr.stroke(opening.grown(7), 2, withAlpha(pal::goldLight, 0.7f));
    for (int i = 1; i < 12; ++i) {
        // Eleven rivets 60 px apart along the top and bottom bands. Starting at 1 and stopping
        // before 12 leaves the corners free.
        float x = FW * i / 12;
        for (float y : {oy / 2 + 2, FH - oy / 2 - 2})
            fr.fill(circle(x, y, 4.5f), radial({x - 1.5f, y - 1.5f}, 6, {{0, pal::goldLight}, {1, pal::goldDeep}}));
    }
    for (int i = 1; i < 4; ++i) {
        // Three rivets on each side, a quarter of the height apart: y = 117.5, 235 and 352.5, in
        // the middle of the 28 px band.
        float y = FH * i / 4;
        for (float x : {ox / 2, FW - ox / 2})
            fr.fill(circle(x, y, 4.5f), radial({x - 1.5f, y - 1.5f}, 6, {{0, pal::goldLight}, {1, pal::goldDeep}}));
    }
    w.picture(tex("WheelFrame"), fr);

    Canvas top(640, 120);
    Shape plate = roundRect(10, 14, 620, 92, 40);
    top.piece(plate, vertical(14, 106, hex(0x1a4a90), hex(0x0b1e4a)), pal::outline, 3);
    top.stroke(plate.grown(-5), 4, goldPaint(14, 106));
    for (int i = 0; i < 12; ++i) top.fill(circle(50 + i * 49.f, 60, 6), radial({50 + i * 49.f, 58}, 7, {{0, pal::goldLight}, {1, pal::goldDeep}}));
    w.picture(tex("WheelTop"), top);

    // The three row lines: thick solid bars drawn at the size the scene shows them
    // (680 x 44); their animations fade and pulse the whole picture.
    Color lineCol[3] = {hex(0xff3a2a), hex(0xffc820), hex(0x20c8ff)};
    for (int l = 0; l < 3; ++l) {
        Canvas c(680, 44);
        Shape bar = roundRect(6, 11, 668, 22, 11);
        c.glow(bar, 8, withAlpha(lineCol[l], 0.8f));
        c.fill(bar, vertical(11, 33, lighten(lineCol[l], 0.55f), darken(lineCol[l], 0.1f)));
        c.fill(roundRect(14, 15, 652, 6, 3), withAlpha(pal::white, 0.7f));
        c.stroke(bar, 3, darken(lineCol[l], 0.6f));
        // The number in the name is the index into lineCol, so reordering the colours changes
        // which line gets which.
        w.picture(tex("ScoreLine" + std::to_string(l)), c);
    }

    // Score board (360 x 110 in the scene): eight digit cells 30 wide, over which the amount
    // is right-aligned in digits of the same advance; its animations scale the picture.
    Canvas board(360, 110);
    Shape b = roundRect(20, 13, 320, 84, 42);
    board.glow(b, 10, withAlpha(pal::gold, 0.35f));
    board.piece(b, vertical(13, 97, hex(0x123a7a), hex(0x06163a)), pal::outline, 3);
    board.stroke(b.grown(-5), 5, goldPaint(13, 97));
    for (int i = 0; i < 8; ++i) {
        // The cells start at x = 60 and cover 8 * 30 = 240 px, which centres them on the 360 px
        // board. Each is 27 wide with 1.5 px left free on both sides, so the step stays at 30.
        Shape cellBox = roundRect(60 + i * 30.f + 1.5f, 28, 27, 54, 5);
        board.fill(cellBox, vertical(28, 82, hex(0x020a20), hex(0x0a1e48)));
        board.stroke(cellBox, 1.5f, withAlpha(pal::gold, 0.55f));
    }
    w.picture(tex("ScoreBoard"), board);
}

void hitEffects(AssetWriter& w) {
    // Eight celebration bursts over the wheel, 14 frames each; a different colour and motif per effect.
    Color cols[8] = {pal::gold, pal::coral, pal::aqua, pal::violet, pal::lime, pal::pink, hex(0xffa030), hex(0x60a0ff)};
    for (int h = 0; h < 8; ++h) {
        std::vector<Canvas> frames;
        for (int f = 0; f < 14; ++f) {
            Canvas c(256, 256);
            // e runs ahead of t and slows towards the end: at t = 0.5 it is already 0.75. The
            // burst therefore opens fast and settles, while fade holds full strength until t =
            // 0.7.
            float t = f / 13.f, e = 1 - (1 - t) * (1 - t);
            float fade = t < 0.7f ? 1.f : (1 - t) / 0.3f;
            c.glow(circle(128, 128, 30 + 60 * e), 30, withAlpha(cols[h], 0.35f * fade));
            c.stroke(circle(128, 128, 20 + 96 * e), 8 * (1 - t) + 1, withAlpha(lighten(cols[h], 0.4f), fade));
            int rays = 8 + h;
            for (int i = 0; i < rays; ++i) {
                // Spreads the rays evenly over the circle. The term h * 0.3 turns the whole
                // pattern a little further for each effect.
                float a = 2 * kPi * i / rays + h * 0.3f, d = 30 + 80 * e;
                float x = 128 + std::cos(a) * d, y = 128 + std::sin(a) * d;
                // Even effects throw sparkles and odd ones medals. The medals are given no
                // opacity, so they do not fade with the rest but shrink from a radius of 11 to 6.
                if (h % 2 == 0) sparkle(c, x, y, 14 * (1.2f - t), cols[h], fade);
                else medal(c, x, y, 10 * (1.1f - t * 0.5f), std::cos(t * 8 + i));
            }
            // Effects 4 to 7 add a growing star in the middle, which sets them apart from the
            // first four.
            if (h >= 4) c.fill(star(128, 128, 40 * e + 10, 18 * e + 5, 5, t * 90), withAlpha(pal::goldLight, fade));
            frames.push_back(std::move(c));
        }
        w.strip(cat("HitActionSprite" + std::to_string(h)), frames, 14, false, {{"HitAction", 0, 13, false, 1.0f}});
    }
}

// ---- Wheel events --------------------------------------------------------------------

void lightning(AssetWriter& w) {
    // "Light": the bolt strikes a reel column, flickers and fades (1.2 s).
    std::vector<Canvas> frames;
    for (int f = 0; f < 14; ++f) {
        Canvas c(160, 520);
        // f / 2 is a whole-number division, so two neighbouring frames share a seed and a bolt.
        // The path holds for two frames and then leaps to a new one.
        auto r = rngFor("bolt", uint32_t(f / 2));
        // Comes up through 0.5 and 0.75, flickers between 1 and 0.7 in frames 2 to 9, then falls
        // by 0.2 a frame: 0.8 in frame 10, 0.2 in frame 13.
        float alpha = f < 2 ? 0.5f + f * 0.25f : (f < 10 ? ((f % 2) ? 0.7f : 1.f) : 1.f - (f - 9) / 5.f);
        std::vector<Vec> path{{80, 0}};
        // Ten steps of 52 px reach exactly the canvas height of 520, each swinging up to 38 px
        // from the middle.
        for (int i = 1; i <= 10; ++i) path.push_back({80 + frand(r, -38, 38), 52.f * i});
        c.fill(roundRect(0, 0, 160, 520, 0), vertical(0, 520, withAlpha(hex(0xc8e0ff), 0.25f * alpha), withAlpha(hex(0xc8e0ff), 0)));
        for (size_t i = 1; i < path.size(); ++i) {
            // For each piece the wide glow goes first, then the pale bolt, then the thin white
            // core. In another order the wider layers would cover the core.
            c.glow(capsule(path[i - 1], path[i], 6), 18, withAlpha(hex(0x80b0ff), 0.6f * alpha));
            c.fill(capsule(path[i - 1], path[i], 4.5f), withAlpha(hex(0xe8f4ff), alpha));
            c.fill(capsule(path[i - 1], path[i], 1.8f), withAlpha(pal::white, alpha));
            // Every third joint, that is 3, 6 and 9, throws a short fork downwards.
            if (i % 3 == 0) {
                Vec b{path[i].x + frand(r, -40, 40), path[i].y + 30};
                c.fill(capsule(path[i], b, 2), withAlpha(hex(0xd0e4ff), alpha * 0.8f));
            }
        }
        c.glow(circle(path.back().x, 500, 30), 30, withAlpha(pal::white, 0.6f * alpha));
        frames.push_back(std::move(c));
    }
    w.strip(tex("Thunder"), frames, 12, false, {{"Light", 0, 13, false, 1.2f}});
}

// Draws the boat facing right around the hull's centre, with all measures multiplied by s. The
// bomb flag changes the hull colour and adds a dark block and a red ball on top; everything else
// is shared.
void submarine(Canvas& c, float cx, float cy, float s, bool bomb) {
    Color hull = bomb ? hex(0x4a5a6a) : hex(0xffc830);
    Shape body = ellipse(cx, cy, 120 * s, 46 * s);
    Shape tower = roundRect(cx - 30 * s, cy - 80 * s, 60 * s, 46 * s, 12 * s);
    c.piece(unite(body, tower), vertical(cy - 80 * s, cy + 46 * s, lighten(hull, 0.35f), darken(hull, 0.3f)), pal::outline, 3.5f * s, 0.3f);
    c.fill(roundRect(cx - 4 * s, cy - 106 * s, 8 * s, 30 * s, 3 * s), pal::brass);
    c.fill(roundRect(cx - 4 * s, cy - 106 * s, 22 * s, 8 * s, 3 * s), pal::brass);
    for (int i = 0; i < 3; ++i) {
        float px = cx - 50 * s + i * 50 * s;
        c.fill(circle(px, cy, 13 * s), goldPaint(cy - 13 * s, cy + 13 * s));
        c.fill(circle(px, cy, 9 * s), radial({px - 3 * s, cy - 3 * s}, 10 * s, {{0, pal::foam}, {1, pal::ocean}}));
    }
    // The propeller reaches 150 units to the left of the centre. At the scale of 0.9 and x = 180
    // used by marine() that ends at x = 45, inside the canvas.
    Shape prop = polygon({{cx - 118 * s, cy}, {cx - 150 * s, cy - 30 * s}, {cx - 142 * s, cy}, {cx - 150 * s, cy + 30 * s}});
    c.fill(prop, pal::brass);
    c.stroke(prop, 2.5f * s, pal::brassDark);
    if (bomb) {
        c.fill(roundRect(cx - 80 * s, cy - 60 * s, 40 * s, 16 * s, 6 * s), hex(0x2a3440));
        c.fill(circle(cx + 40 * s, cy - 50 * s, 12 * s), pal::red);
    }
}

void marine(AssetWriter& w, bool bomb) {
    // The boat enters from the left, fires at the winning row and leaves: 24 frames, 2.4 s.
    // The template moves the object; the strip animates hull bob and the muzzle flash.
    std::vector<Canvas> frames;
    for (int f = 0; f < 24; ++f) {
        Canvas c(340, 220);
        // Two full swings of 4 px over the 24 frames, so the strip ends close to the height it
        // began at. The flash and the bubbles use the same bob to stay with the hull.
        float bob = std::sin(f / 24.f * 4 * kPi) * 4;
        submarine(c, 180, 120 + bob, 0.9f, bomb);
        if (f >= 10 && f <= 13) {
            // The flash is strongest in frame 10 and loses a quarter per frame: 1, 0.75, 0.5,
            // 0.25.
            float k = 1 - (f - 10) / 4.f;
            c.glow(circle(318, 120 + bob, 16 * k + 6), 16, withAlpha(pal::goldLight, 0.9f * k));
        }
        for (int i = 0; i < 4; ++i) bubble(c, 20 + i * 12.f, 110 + bob + std::sin(f + i) * 10, 4 + i);
        frames.push_back(std::move(c));
    }
    // The clip names need not match the picture: the plain boat is saved as SubMarine, but its
    // clips begin with MissailMarine. Renaming one does not rename the other.
    std::string base = bomb ? "BoomMarine" : "MissailMarine";
    // The three clips play the same 24 frames, at 10 a second for 2.4 s. They differ in name only,
    // so the choice of row is not part of the pictures.
    w.strip(tex(bomb ? "BoomMarine" : "SubMarine"), frames, 10, false,
            {{base + "_Top", 0, 23, false, 2.4f}, {base + "_Middle", 0, 23, false, 2.4f}, {base + "_Bottom", 0, 23, false, 2.4f}});
}

void missileAndBoom(AssetWriter& w) {
    std::vector<Canvas> frames;
    for (int f = 0; f < 6; ++f) {
        Canvas c(120, 48);
        c.fill(capsule({30, 24}, {96, 24}, 10), vertical(14, 34, hex(0xe8eef4), hex(0x7a8898)));
        c.fill(polygon({{96, 14}, {116, 24}, {96, 34}}), pal::red);
        c.fill(polygon({{36, 14}, {24, 2}, {46, 14}}), pal::red);
        c.fill(polygon({{36, 34}, {24, 46}, {46, 34}}), pal::red);
        c.stroke(capsule({30, 24}, {96, 24}, 10), 2, pal::outline);
        // The flame runs through the lengths 14, 19 and 24. Six frames hold that cycle exactly
        // twice, so the loop has no break.
        float fl = 14 + (f % 3) * 5;
        // The flame's centre moves left as it grows, so the extra length shows mostly behind the
        // missile.
        c.glow(ellipse(20 - fl / 3, 24, fl, 7), 8, withAlpha(hex(0xffa030), 0.8f));
        c.fill(ellipse(20 - fl / 3, 24, fl * 0.8f, 5), pal::goldLight);
        frames.push_back(std::move(c));
    }
    w.strip(tex("Missile"), frames, 20, true, {{"Fly", 0, 5, true, 0.3f}});

    // The vector is used again for the explosion. Left uncleared, it would put the six missile
    // frames in front, and the clip's frames 0 to 11 would no longer be the explosion.
    frames.clear();
    for (int f = 0; f < 12; ++f) {
        Canvas c(200, 200);
        float t = f / 11.f, e = 1 - (1 - t) * (1 - t), fade = 1 - t * t;
        // The same seed in every frame keeps each puff's direction, so the puffs move outwards and
        // grow instead of jumping.
        auto r = rngFor("boom");
        for (int i = 0; i < 9; ++i) {
            float a = frand(r, 0, 2 * kPi), d = frand(r, 10, 60) * e, rr = frand(r, 22, 40) * (0.5f + e * 0.6f);
            // The colour moves from pale gold to brown, later puffs being further on: at t = 0.5
            // puff 0 is at 0.6 and puff 8 at 0.84. The limit of 1 keeps the mix within its two
            // colours.
            Color col = mix(pal::goldLight, hex(0x803020), std::min(1.f, t * 1.2f + i * 0.03f));
            c.fill(circle(100 + std::cos(a) * d, 100 + std::sin(a) * d, rr), withAlpha(col, fade));
        }
        c.glow(circle(100, 100, 40 * (1 - t)), 30, withAlpha(pal::white, 0.8f * (1 - t)));
        frames.push_back(std::move(c));
    }
    w.strip(tex("Explosion"), frames, 16, false, {{"Explosion", 0, 11, false, 0.75f}});

    Canvas spark(32, 32);
    sparkle(spark, 16, 16, 14, pal::goldLight);
    w.picture(tex("ParticleSpark"), spark);
    Canvas smoke(64, 64);
    smoke.fill(circle(32, 32, 28), radial({32, 32}, 30, {{0, withAlpha(hex(0xd0d8e0), 0.8f)}, {1, withAlpha(hex(0x8090a0), 0)}}));
    w.picture(tex("ParticleSmoke"), smoke);
    Canvas ember(24, 24);
    ember.glow(circle(12, 12, 4), 7, withAlpha(hex(0xffa030), 0.9f));
    ember.fill(circle(12, 12, 3.5f), pal::goldLight);
    w.picture(tex("ParticleEmber"), ember);
}

// ---- Rich bonus ---------------------------------------------------------------------------

void richParts(AssetWriter& w) {
    Canvas strip(720, 200);
    panel(strip, {6, 20, 714, 180}, 40, hex(0x102a60));
    w.picture(tex("RichStripBack"), strip);

    // Cover over the strip: a glass sheen sweeping across (speed follows the wheel).
    std::vector<Canvas> frames;
    for (int f = 0; f < 10; ++f) {
        Canvas c(700, 170);
        brassFrame(c, {2, 2, 698, 168}, 36, 18, false);
        // The sheen moves 90 px a frame, from -100 to 710. It lies outside the glass, which spans
        // 20 to 680, in both the first and the last frame, so the loop restarts unseen.
        float x = -100 + f * 90.f;
        c.fill(intersect(roundRect(20, 20, 660, 130, 24), transformed(roundRect(x, -40, 60, 260, 10), x + 30, 85, 20)), withAlpha(pal::white, 0.25f));
        // The two red markers point inwards at x = 350, the middle. They are drawn after the
        // sheen, so it does not wash over them.
        c.fill(polygon({{340, 6}, {360, 6}, {350, 26}}), pal::red);
        c.fill(polygon({{340, 164}, {360, 164}, {350, 144}}), pal::red);
        frames.push_back(std::move(c));
    }
    w.strip(tex("RichCover"), frames, 15, true, {{"Run", 0, 9, true, 0.66f}});

    // The running light frame animation while the strip moves.
    frames.clear();
    for (int f = 0; f < 8; ++f) {
        Canvas c(720, 60);
        for (int i = 0; i < 24; ++i) {
            // Every fourth bulb is lit, and the pattern moves one bulb to the left per frame. It
            // repeats after four frames, so eight frames loop cleanly.
            bool on = (i + f) % 4 == 0;
            float x = 15 + i * 30.f;
            c.fill(circle(x, 30, 9), on ? pal::goldLight : darken(pal::gold, 0.5f));
            if (on) c.glow(circle(x, 30, 8), 10, withAlpha(pal::gold, 0.8f));
        }
        frames.push_back(std::move(c));
    }
    w.strip(tex("RichLights"), frames, 12, true, {{"Run", 0, 7, true, 0.66f}});

    // Reward card: appears ("RewardCard"), flips open ("RewardCardOpen"), flies off ("RewardCardClose").
    frames.clear();
    auto cardFace = [](Canvas& c, float cx, float cy, float sx, float scale, float alpha, bool front) {
        // sx is the width left by the turn. It is held at 0.05 or more so that a card seen from
        // its edge remains a thin sliver and does not collapse to zero width.
        Shape card = transformed(roundRect(cx - 80, cy - 110, 160, 220, 16), cx, cy, 0, std::max(0.05f, sx) * scale, scale);
        // The card is built on its own canvas and laid down once with alpha, so it fades as a
        // whole without its layers showing through each other.
        Canvas tmp(c.width(), c.height());
        tmp.piece(card, front ? vertical(cy - 110, cy + 110, hex(0xfffaf0), hex(0xe8dcc0)) : vertical(cy - 110, cy + 110, hex(0x1a5ab0), hex(0x0b245a)), pal::outline, 3);
        tmp.stroke(card.grown(-7 * scale), 4 * scale, goldPaint(cy - 110, cy + 110));
        if (!front) tmp.fill(transformed(star(cx, cy, 44, 20, 5), cx, cy, 0, std::max(0.05f, sx) * scale, scale), goldPaint(cy - 44, cy + 44));
        else tmp.fill(transformed(circle(cx, cy, 40), cx, cy, 0, std::max(0.05f, sx) * scale, scale), withAlpha(pal::gold, 0.25f));
        c.drawCanvas(tmp, 0, 0, alpha);
    };
    for (int f = 0; f < 8; ++f) {  // RewardCard: 0..7 pop in
        Canvas c(240, 300);
        float t = (f + 1) / 8.f;
        // Grows to 1.1 at t = 0.8 and settles back: frame 6 (t = 0.875) has about 1.06 and frame 7
        // exactly 1, the size at which the flip begins.
        float s = t < 0.8f ? t / 0.8f * 1.1f : 1.1f - (t - 0.8f) / 0.2f * 0.1f;
        c.glow(circle(120, 150, 90 * s), 30, withAlpha(pal::gold, 0.35f * t));
        cardFace(c, 120, 150, 1, s, 1, false);
        frames.push_back(std::move(c));
    }
    for (int f = 0; f < 10; ++f) {  // RewardCardOpen: 8..17 flip
        Canvas c(240, 300);
        // The cosine goes from almost 1 through 0 at f = 4, where the card is edge on, to -1 at f
        // = 9. Its size gives the visible width, and a negative sign selects the front, so the
        // faces change while the card is thinnest.
        float sx = std::cos((f + 1) / 10.f * kPi);
        c.glow(circle(120, 150, 95), 30, withAlpha(pal::goldLight, 0.45f));
        cardFace(c, 120, 150, std::fabs(sx), 1, 1, sx < 0);
        frames.push_back(std::move(c));
    }
    for (int f = 0; f < 8; ++f) {  // RewardCardClose: 18..25 shrink away
        Canvas c(240, 300);
        float t = (f + 1) / 8.f;
        // Rises 60 px, shrinks to 0.3 and fades. At f = 7 alpha is 0, so the last frame is empty
        // and the card can be removed without a visible step.
        cardFace(c, 120, 150 - t * 60, 1, 1 - 0.7f * t, 1 - t, true);
        frames.push_back(std::move(c));
    }
    // The ranges follow from the three loops of 8, 10 and 8 frames. Changing the length of one
    // loop shifts the ranges of the clips after it.
    w.strip(tex("RewardCard"), frames, 16, false,
            {{"RewardCard", 0, 7, false, 0.5f}, {"RewardCardOpen", 8, 17, false, 0.6f}, {"RewardCardClose", 18, 25, false, 0.5f}});
}

// ---- Double-up table and coin rain -------------------------------------------------------

void wupParts(AssetWriter& w) {
    Canvas c(680, 900);
    panel(c, {10, 10, 670, 890}, 40, hex(0x0e3a4a));
    // Felt for the running amounts, the card and the rule (table y 330..-110 in the popup),
    // then the five history frames the cards sit in (centred at y -250).
    c.fill(roundRect(50, 120, 580, 440, 30), radial({340, 340}, 340, {{0, hex(0x1c8a6a)}, {1, hex(0x0a4a3a)}}));
    // The popup counts y upwards from the table's middle, so the picture's y is 450 - y: 330
    // becomes 120 and -110 becomes 560, the edges of the felt.
    c.stroke(roundRect(50, 120, 580, 440, 30), 6, goldPaint(120, 560));
    // Five frames 100 wide at steps of 110 cover x = 70 to 610, which leaves equal margins of 70.
    // Their middle is y = 700, which is 450 + 250.
    for (int i = 0; i < 5; ++i) c.stroke(roundRect(70 + i * 110.f, 630, 100, 140, 12), 3, withAlpha(pal::gold, 0.6f));
    TextStyle ts;
    ts.size = 54;
    ts.gradient = goldPaint(30, 90);
    ts.outline = pal::brassDark;
    ts.outlineWidth = 3;
    Lettering::draw(c, "W-UP", 340, 66, ts);
    w.picture(tex("WupTable"), c);

    std::vector<Canvas> frames;
    for (int f = 0; f < 16; ++f) {
        Canvas r(360, 640);
        auto rng = rngFor("coinrain");
        for (int i = 0; i < 26; ++i) {
            float x = frand(rng, 20, 340), y0 = frand(rng, -640, 0), sp = frand(rng, 0.8f, 1.3f), rad = frand(rng, 12, 22);
            // Adding 1280 keeps the sum positive, as fmod would return a negative rest otherwise.
            // With y0 = -300, sp = 1 and frame 5 the sum is 1380, the rest 680 and y = 650. The
            // range of -30 to 670 hides the wrap, since no medal is larger than 22.
            float y = std::fmod(y0 + f * 80.f * sp + 1280, 700.f) - 30;
            medal(r, x, y, rad, std::cos(f * 0.7f + i));
        }
        frames.push_back(std::move(r));
    }
    w.strip(tex("CoinRain"), frames, 16, true, {{"windropcoin", 0, 15, true, 1.0f}});
}

}  // namespace

// The drop point's ring: frame 0 lit (a tap drops a medal), frames 1..12 the cool-down left
// (k twelfths of the full circle, clockwise from the top).
void dropRing(AssetWriter& w) {
    std::vector<Canvas> frames;
    const float cx = 40, cy = 40, r = 30;
    for (int k = 0; k <= 12; ++k) {
        Canvas c(80, 80);
        if (k == 0) {
            c.glow(ring(cx, cy, r, 6), 8, withAlpha(pal::goldLight, 0.7f));
            c.fill(ring(cx, cy, r, 6), goldPaint(cy - r, cy + r));
        } else {
            c.fill(ring(cx, cy, r, 6), withAlpha(pal::abyss, 0.45f));
            std::vector<Vec> wedge{{cx, cy}};
            // Four steps of 7.5 degrees make one twelfth. For k = 3 the points run from 0 to 12
            // steps, a quarter circle from the top to the right.
            for (int i = 0; i <= k * 4; ++i) {
                float a = -kPi / 2 + 2 * kPi * float(i) / 48.f;
                // The wedge reaches 8 px beyond the ring's radius, so the straight edges between
                // its points stay outside the ring and do not flatten its curve.
                wedge.push_back({cx + std::cos(a) * (r + 8), cy + std::sin(a) * (r + 8)});
            }
            c.fill(intersect(ring(cx, cy, r, 6), polygon(wedge)), pal::aqua);
        }
        frames.push_back(std::move(c));
    }
    // Only the lit frame has a clip. Frames 1 to 12 are still pictures without a name, one for
    // each step of the cool-down.
    w.strip(tex("DropRing"), frames, 12, false, {{"Ready", 0, 0, false, 0.1f}});
}

// The side menu's tab arrow: points right (the menu slides out); the menu mirrors it.
void menuArrow(AssetWriter& w) {
    Canvas c(68, 96);
    // The fourth to sixth points fold the shape back to a notch at x = 32, which turns the
    // triangle into a thick chevron with its tip at x = 58.
    Shape a = polygon({{14, 10}, {58, 48}, {14, 86}, {14, 64}, {32, 48}, {14, 32}});
    c.shadow(a, 4, {0, 0, 0.05f, 0.5f});
    c.piece(a, goldPaint(10, 86), pal::brassDark, 3);
    w.picture(tex("MenuArrow"), c);
}

// Queues the jobs of the play scene; the drawing happens when they are run. The tables parameter
// has no name because nothing here reads it, so this art is the same whatever the tables contain.
void addPlayArt(JobList& jobs, const GameTables&) {
    // Makes six jobs, from play.bg1d to play.bg3n. The lambda copies s and n, since both are gone
    // once the loops have ended.
    for (int s = 1; s <= 3; ++s)
        for (int n = 0; n < 2; ++n) jobs.push_back({"play.bg" + std::to_string(s) + (n ? "n" : "d"), [s, n](AssetWriter& w) { background(w, s, n == 1); }});
    jobs.push_back({"play.bubbles", bubbles});
    jobs.push_back({"play.rays", sunRays});
    jobs.push_back({"play.curtain", bubbleCurtain});
    jobs.push_back({"play.pin", pin});
    // Capturing b by reference is allowed here because it names an element of kBelts, not a
    // variable of the loop. A table built inside this function would need a copy.
    for (const auto& b : kBelts) jobs.push_back({std::string("play.") + b.name, [&b](AssetWriter& w) { belt(w, b); }});
    jobs.push_back({"play.medal", medalArt});
    jobs.push_back({"play.wheel", wheelParts});
    jobs.push_back({"play.hit", hitEffects});
    jobs.push_back({"play.thunder", lightning});
    jobs.push_back({"play.sub", [](AssetWriter& w) { marine(w, false); }});
    jobs.push_back({"play.boom", [](AssetWriter& w) { marine(w, true); }});
    jobs.push_back({"play.missile", missileAndBoom});
    jobs.push_back({"play.rich", richParts});
    jobs.push_back({"play.wup", wupParts});
    jobs.push_back({"play.menu", menuArrow});
    jobs.push_back({"play.dropring", dropRing});
}

}  // namespace artgen
