// A frame in which only a little changed is redrawn only where it changed, on top of the
// frame kept from before, and comes out pixel for pixel as a full redraw of the same scene.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "engine/core/Engine.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Loads a scene holding one UI root at the design scale into `root` (the fixture's own).
void loadRootScene(Engine& eng, GameObject*& root) {
    eng.scenes().registerScene("T", [&root](Scene& s) {
        root = &s.createObject("UIRoot");
        root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
    });
    eng.scenes().loadScene("T");
    eng.runFrame(1.0 / 60);  // the scene loads at the end of a frame
}

const PanelLook kPlain{{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, 0, 0};
const PanelLook kFramed{{40, 120, 200, 255}, {10, 40, 90, 255}, {214, 170, 80, 255}, 3, 18};

struct PartialRedraw : ::testing::TestWithParam<SdlRenderBackend::Mode> {
    Engine eng;
    UiSystem* ui = nullptr;
    SdlRenderBackend* backend = nullptr;
    GameObject* root = nullptr;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // The system's video and GL drivers keep what they allocate for a window until exit,
        // unreachable once they unload: the leak checker ignores the window case's allocations
        // (the software case stays checked).
        if (GetParam() == SdlRenderBackend::Mode::Hidden) __lsan_disable();
#endif
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SdlRenderBackend::Options o;
        o.mode = GetParam();
        o.width = 500;  // wider than the design: letterbox bars at fractional edges
        o.height = 800;
        std::string error;
        auto made = SdlRenderBackend::create(o, &error);
        if (!made) GTEST_SKIP() << "no renderer here: " << error;
        backend = made.get();
        ui = static_cast<UiSystem*>(&eng.addSystem(std::make_unique<UiSystem>(std::move(made))));
        loadRootScene(eng, root);
        ASSERT_NE(root, nullptr);
    }

#if defined(__SANITIZE_ADDRESS__)
    ~PartialRedraw() override {
        if (GetParam() == SdlRenderBackend::Mode::Hidden) __lsan_enable();
    }
#endif

    Sprite& sprite(GameObject& parent, const char* name, float x, float y, float size, Color color,
                   const PanelLook& look = kPlain) {
        GameObject& o = parent.createChild(name);
        o.transform().setLocalPosition(x, y, 0);
        auto& s = o.addComponent<Sprite>();
        s.size = {size, size};
        s.look = look;
        s.color = color;
        return s;
    }

    // A 61 x 61 picture of colour ramps, written once to a file.
    static std::string gradientPicture() {
        const std::string path = ::testing::TempDir() + "partial-redraw-gradient.png";
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 61, 61, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                auto* px = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
                px[0] = static_cast<Uint8>(x * 4), px[1] = static_cast<Uint8>(y * 4);
                px[2] = static_cast<Uint8>((x * 7 + y * 13) % 256), px[3] = 255;
            }
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    }

    FrameImage shot() {
        FrameImage img;
        EXPECT_TRUE(backend->captureFrame(img));
        return img;
    }
};

// Counts the pixels where two frames differ and names the first.
std::string differences(const FrameImage& a, const FrameImage& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Color p = a.at(x, y), q = b.at(x, y);
            if (p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) continue;
            if (count++ == 0) first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return count ? std::to_string(count) + " pixels differ, " + first : "";
}

TEST_P(PartialRedraw, EachChangedFrameEqualsAFullRedraw) {
    // Overlapping, see-through, framed, rotated and clipped nodes, and text.
    Sprite& back = sprite(*root, "back", 0, 0, 1000, {30, 80, 140, 255}, kFramed);
    Sprite& shaker = sprite(*root, "shaker", -200, 300, 128, {255, 255, 255, 255}, kFramed);
    Sprite& icon = sprite(shaker.gameObject(), "icon", 0, 12, 64, {255, 200, 0, 255}, kFramed);
    Sprite& glass = sprite(*root, "glass", -160, 260, 140, {255, 255, 255, 110});
    Sprite& edge = sprite(*root, "edge", -350, -300, 90, {200, 60, 60, 255}, kFramed);
    // A picture drawn larger than it is, turned: its pixels are filtered, and a change over
    // part of it must not sample it otherwise than a full frame does.
    Sprite& picture = sprite(*root, "picture", 150, 250, 170, {255, 255, 255, 255});
    picture.image = gradientPicture();
    Sprite& bubble = sprite(*root, "bubble", 230, 330, 30, {255, 255, 255, 160});
    GameObject& window = root->createChild("window");
    window.transform().setLocalPosition(150, -200, 0);
    auto& panel = window.addComponent<Panel>();
    panel.clip = true;
    panel.size = {200, 160};
    Sprite& fish = sprite(window, "fish", 80, 0, 120, {90, 220, 160, 200}, kFramed);
    auto& caption = shaker.gameObject().createChild("caption").addComponent<Label>();
    caption.gameObject().transform().setLocalPosition(0, -44, 0);
    caption.size = {130, 34};
    caption.style.size = 20;
    caption.text = "Daily";
    GameObject* popup = nullptr;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool small;  // redrawn in part, not in full
    };
    const std::vector<Step> steps = {
        {"a button shakes under a see-through pane", [&] { shaker.transform().setLocalRotation(12); }, true},
        {"it shakes back", [&] { shaker.transform().setLocalRotation(-8.5f); }, true},
        {"a child's colour under its parent's turn", [&] { icon.color = {255, 120, 40, 255}; }, true},
        {"the pane fades", [&] { glass.color = glass.color.withAlpha(0.25f); }, true},
        {"a caption's text", [&] { caption.text = "Daily 2"; }, true},
        {"a fish swims half out of its clipped window", [&] { fish.transform().setLocalPosition(130.5f, 7.25f, 0); }, true},
        {"a node moves into the letterbox bar", [&] { edge.transform().setLocalPosition(-372.3f, -301.6f, 0); }, true},
        {"a bubble drifts over a corner of a scaled picture",
         [&] { bubble.transform().setLocalPosition(221.5f, 318.25f, 0); }, true},
        {"a node is hidden", [&] { icon.gameObject().setActive(false); }, true},
        {"and shown again", [&] { icon.gameObject().setActive(true); }, true},
        {"a popup opens over everything",
         [&] {
             popup = &sprite(*root, "popup", 0, 100, 300, {255, 255, 255, 230}, kFramed).gameObject();
         },
         true},
        {"the popup closes", [&] { popup->destroy(); }, true},
        {"the background changes", [&] { back.color = {60, 30, 90, 255}; }, false},
    };

    SCOPED_TRACE("renderer " + backend->rendererName());
    // The software renderer samples a scaled picture otherwise under a clip: it draws every
    // frame in full, and the picture must still be right.
    const bool inParts = backend->rendererName() != "software";
    // The first frame changes everything, so it is not kept; the one after a forced redraw is.
    eng.runFrame(1.0 / 60);
    ui->requestRedraw();
    eng.runFrame(1.0 / 60);
    ASSERT_GT(backend->drawCount(), 5);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        eng.runFrame(1.0 / 60);
        const int drawn = backend->drawCount();
        // A frame drawn straight to a window cannot be read back once presented.
        const bool part = s.small && inParts;
        const FrameImage partial = part || !inParts ? shot() : FrameImage{};
        ui->requestRedraw();
        eng.runFrame(1.0 / 60);
        if (!part) {
            EXPECT_EQ(drawn, backend->drawCount()) << "drawn in full";
            if (inParts) continue;
        } else {
            EXPECT_LT(drawn, backend->drawCount()) << "redrawn in full";
        }
        EXPECT_EQ(differences(partial, shot()), "");
    }
}

// A target that keeps every frame it presents and logs what each frame redrew.
class KeepingBackend final : public RenderBackend {
public:
    KeepingBackend() { setWindowSize(kDesignWidth, kDesignHeight); }  // one window pixel per design pixel
    bool full = false;               // the last frame was drawn in full
    std::vector<PixelRect> regions;  // the rectangles of the last partial frame
    int frames = 0;

    void beginFrame(Color) override { start(true); }
    bool beginPartialFrame() override {
        start(false);
        return frames > 0;
    }
    void beginRegion(Color, const PixelRect& r) override { regions.push_back(r); }
    void endFrame() override {
        pendingScreenshot_.clear();
        ++framesPresented_, ++frames;
    }
    TextureHandle* texture(const std::string&) override { return nullptr; }
    TextureHandle* textureFromSurface(const std::string& key, SDL_Surface*) override {
        auto& slot = textures_[key];
        slot = std::make_unique<TextureHandle>();
        return slot.get();
    }
    TextureHandle* findTexture(const std::string& key) const override {
        auto it = textures_.find(key);
        return it == textures_.end() ? nullptr : it->second.get();
    }
    void releaseTexture(const std::string& key) override { textures_.erase(key); }
    void drawQuad(const TextureHandle*, const RenderVertex (&)[4], Color) override { ++drawCount_; }
    void setClip(const ClipRect*) override {}
    bool captureFrame(FrameImage&) override { return false; }

private:
    void start(bool whole) {
        full = whole;
        regions.clear();
        drawCount_ = 0;
    }
    std::map<std::string, std::unique_ptr<TextureHandle>> textures_;
};

// Which rectangles a frame redraws, on a target that keeps its frames: exactly the old and
// new places of what changed, and nothing when nothing did.
struct ChangedRectangles : ::testing::Test {
    Engine eng;
    UiSystem* ui = nullptr;
    KeepingBackend* backend = nullptr;
    GameObject* root = nullptr;

    void SetUp() override {
        auto made = std::make_unique<KeepingBackend>();
        backend = made.get();
        ui = static_cast<UiSystem*>(&eng.addSystem(std::make_unique<UiSystem>(std::move(made))));
        loadRootScene(eng, root);
    }

    // A plain square of `size` design pixels centred at (x, y) (y up from the centre).
    GameObject& square(GameObject& parent, const char* name, float x, float y, float size) {
        GameObject& o = parent.createChild(name);
        o.transform().setLocalPosition(x, y, 0);
        auto& s = o.addComponent<Sprite>();
        s.size = {size, size};
        s.look = kPlain;
        return o;
    }
    // The window pixels such a square covers, with the recorder's one-pixel margin.
    static PixelRect place(float x, float y, float size) {
        const int left = static_cast<int>(RenderBackend::kDesignWidth / 2 + x - size / 2);
        const int top = static_cast<int>(RenderBackend::kDesignHeight / 2 - y - size / 2);
        const int side = static_cast<int>(size);
        return {left - 1, top - 1, side + 2, side + 2};
    }
    // Draws a frame and returns the rectangles redrawn in it, sorted left to right.
    std::vector<PixelRect> next() {
        const int before = backend->frames;
        eng.runFrame(1.0 / 60);
        if (backend->frames == before) return {};
        EXPECT_FALSE(backend->full) << "drawn in full";
        auto r = backend->regions;
        std::sort(r.begin(), r.end(), [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
        return r;
    }
};

// "" when `got` are the `want` rectangles, each edge within a pixel (float rounding of the
// corners); otherwise both lists.
std::string sameRects(const std::vector<PixelRect>& got, const std::vector<PixelRect>& want) {
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        const PixelRect &g = got[i], &w = want[i];
        same = std::abs(g.x - w.x) <= 1 && std::abs(g.y - w.y) <= 1 && std::abs(g.x + g.w - w.x - w.w) <= 1 &&
               std::abs(g.y + g.h - w.y - w.h) <= 1;
    }
    if (same) return "";
    auto list = [](const std::vector<PixelRect>& rs) {
        std::string s;
        for (const PixelRect& r : rs)
            s += " {" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
                 std::to_string(r.h) + "}";
        return s.empty() ? std::string(" none") : s;
    };
    return "redrew" + list(got) + ", expected" + list(want);
}

TEST_F(ChangedRectangles, OnlyTheOldAndNewPlacesOfAChangeAreRedrawn) {
    GameObject& left = square(*root, "left", -250, 400, 80);
    GameObject& right = square(*root, "right", 250, -400, 80);
    square(*root, "still", 0, 0, 200);
    GameObject& popup = square(*root, "popup", 0, 100, 300);
    popup.setActive(false);
    eng.runFrame(1.0 / 60);
    ui->requestRedraw();
    eng.runFrame(1.0 / 60);  // in full, and kept
    ASSERT_TRUE(backend->full);
    const int all = backend->drawCount();

    EXPECT_TRUE(next().empty()) << "nothing changed, nothing is drawn";

    // A small move: one rectangle holding both places, and only that square drawn again.
    left.transform().setLocalPosition(-240, 404, 0);
    EXPECT_EQ(sameRects(next(), std::vector<PixelRect>{place(-250, 400, 80).unite(place(-240, 404, 80))}), "");
    EXPECT_EQ(backend->drawCount(), 1);

    // Two changes far apart: two rectangles, not the box around both.
    left.transform().setLocalPosition(-250, 400, 0);
    right.transform().setLocalPosition(250, -396, 0);
    const std::vector<PixelRect> apart{place(-250, 400, 80).unite(place(-240, 404, 80)),
                                       place(250, -400, 80).unite(place(250, -396, 80))};
    EXPECT_EQ(sameRects(next(), apart), "");

    // A square appears over another, then hides: its place each time, where the one under it
    // shows again.
    GameObject& over = square(*root, "over", 0, 0, 60);
    EXPECT_EQ(sameRects(next(), std::vector<PixelRect>{place(0, 0, 60)}), "");
    EXPECT_EQ(backend->drawCount(), 2) << "the square under it and itself";
    over.setActive(false);
    EXPECT_EQ(sameRects(next(), std::vector<PixelRect>{place(0, 0, 60)}), "");
    EXPECT_EQ(backend->drawCount(), 1) << "only the square under it";

    // A popup opens over the middle and closes again: its rectangle, each time.
    popup.setActive(true);
    EXPECT_EQ(sameRects(next(), std::vector<PixelRect>{place(0, 100, 300)}), "");
    popup.destroy();
    EXPECT_EQ(sameRects(next(), std::vector<PixelRect>{place(0, 100, 300)}), "");
    EXPECT_EQ(backend->drawCount(), 1) << "only the square it covered";

    // A change over more than half the window is drawn in full.
    square(*root, "sheet", 0, 0, 1000);
    eng.runFrame(1.0 / 60);
    EXPECT_TRUE(backend->full);
    EXPECT_EQ(backend->drawCount(), all + 1);
}

INSTANTIATE_TEST_SUITE_P(Renderers, PartialRedraw,
                         ::testing::Values(SdlRenderBackend::Mode::Surface, SdlRenderBackend::Mode::Hidden),
                         [](const auto& info) {
                             return std::string(info.param == SdlRenderBackend::Mode::Surface ? "Software"
                                                                                               : "HiddenWindow");
                         });

}  // namespace
