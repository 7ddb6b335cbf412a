#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Shapes.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <random>

#include <SDL.h>

using namespace engine;

namespace {

struct UiFixture : ::testing::Test {
    Engine eng;
    UiSystem* ui = nullptr;
    GameObject* root = nullptr;
    void SetUp() override {
        ui = static_cast<UiSystem*>(&eng.addSystem(std::make_unique<UiSystem>(std::make_unique<NullRenderBackend>())));
        eng.scenes().registerScene("T", [this](Scene& s) {
            // Runs when the scene is loaded, so `root` is null until loadScene has been called.
            // The scene owns the object.
            root = &s.createObject("UIRoot");
            root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
        });
        eng.scenes().loadScene("T");
        eng.runFrame(1.0 / 60);
    }
    // The click handler keeps the `clicks` pointer, so the counter must outlive every tap sent to
    // the button.
    Button& button(const char* name, float x, float y, int depth, int* clicks) {
        GameObject& o = root->createChild(name);
        o.transform().setLocalPosition(x, y, 0);
        auto& s = o.addComponent<Sprite>();
        s.size = {200, 100};
        s.depth = depth;
        auto& b = o.addComponent<Button>();
        b.onClick += [clicks] { ++*clicks; };
        return b;
    }
};

TEST_F(UiFixture, TapGoesToFrontMostTakerAndSkipsInactiveOrDisabled) {
    int back = 0, front = 0;
    button("back", 0, 0, 0, &back);
    Button& f = button("front", 0, 0, 5, &front);
    eng.runFrame(1.0 / 60);
    // Both buttons sit at the root's origin, so this point lies on both and only the depths, 5
    // against 0, decide. The count is checked without running a frame: the click is delivered
    // within the call.
    Input::tap(360, 640);  // design centre
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);

    f.interactable = false;  // disabled: the press reaches the one behind
    Input::tap(360, 640);
    EXPECT_EQ(back, 1);
    f.interactable = true;
    f.gameObject().setActive(false);
    Input::tap(360, 640);
    EXPECT_EQ(back, 2);
    EXPECT_EQ(front, 1);
    // A 200x100 button centred on (360, 640) covers x 260 to 460 and y 590 to 690, so this tap
    // misses both and neither count moves.
    Input::tap(10, 10);  // outside both
    EXPECT_EQ(back, 2);
}

TEST_F(UiFixture, DragOnButtonInsideScrollViewScrollsAndDoesNotClick) {
    GameObject& view = root->createChild("view");
    auto& clip = view.addComponent<Panel>();
    clip.clip = true;
    clip.size = {400, 400};
    auto& sv = view.addComponent<ScrollView>();
    sv.size = {400, 400};
    GameObject& content = view.createChild("content");
    sv.content = &content;
    // The furthest offset is the content height less the view height: 1200 - 400 = 800.
    sv.contentSize = {400, 1200};
    int clicks = 0;
    GameObject& row = content.createChild("row");
    row.addComponent<Sprite>().size = {300, 100};
    row.addComponent<Button>().onClick += [&] { ++clicks; };
    eng.runFrame(1.0 / 60);
    Input::drag(360, 700, 360, 500);  // upwards by 200 design pixels
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(sv.offset().y, 200, 1);
    EXPECT_NEAR(content.transform().localPosition().y, 200, 1);
    // The finger travels 4800 pixels on top of the 200 already scrolled, yet the offset stops at
    // 800.
    Input::drag(360, 800, 360, -4000);  // far past the end: clamped
    EXPECT_NEAR(sv.offset().y, 800, 1);
    // Two seconds of frames give any remaining speed time to act; it must not carry the offset
    // past the end.
    for (int i = 0; i < 120; ++i) eng.runFrame(1.0 / 60);  // inertia stays in range
    EXPECT_LE(sv.offset().y, 800.5f);
}

TEST_F(UiFixture, BackKeyCallsTheHandler) {
    int backs = 0;
    ui->input().setBackHandler([&] { ++backs; });
    // No frame runs before the check, so the handler has to be called inside pressBack().
    Input::pressBack();
    EXPECT_EQ(backs, 1);
}

TEST(TextRenderer, LatinHangulAndKanaAllDrawPixels) {
    TextRenderer tr;
    ASSERT_TRUE(tr.ok());
    TextStyle st;
    st.size = 32;
    // The bytes 0xff and 0xfe occur in no valid UTF-8 sequence. Such text must still yield a
    // surface, and its readable part must still be drawn.
    for (const char* text : {"Medal", "메달", "メダル", "\xff\xfe broken utf8"}) {
        RenderedText r = tr.render(text, st);
        ASSERT_TRUE(r.surface) << text;
        const auto* px = static_cast<const Uint8*>(r.surface->pixels);
        int lit = 0;
        // Counts pixels whose alpha, the last of four bytes, is more than half opaque. Rows are
        // stepped by pitch because SDL may pad them beyond w * 4 bytes.
        for (int y = 0; y < r.surface->h; ++y)
            for (int x = 0; x < r.surface->w; ++x) lit += px[y * r.surface->pitch + x * 4 + 3] > 128;
        EXPECT_GT(lit, 40) << text;
    }
}

TEST(TextRenderer, LinkMarkupIsShownPlainAndReportsItsArea) {
    TextRenderer tr;
    TextStyle st;
    st.size = 28;
    RenderedText r = tr.render("Visit [url=https://example.org/fan]our page[/url] now", st);
    EXPECT_EQ(TextRenderer::plainText("Visit [url=https://example.org/fan]our page[/url] now"), "Visit our page now");
    ASSERT_EQ(r.links.size(), 1u);
    EXPECT_EQ(r.links[0].url, "https://example.org/fan");
    // The words before and after the link make both bounds strict: its area starts right of 0 and
    // ends before the full width.
    EXPECT_GT(r.links[0].x, 0);
    EXPECT_GT(r.links[0].w, 0);
    EXPECT_LT(r.links[0].x + r.links[0].w, r.width);
    // an unterminated tag is literal text, not a crash
    EXPECT_EQ(TextRenderer::plainText("[url=x"), "[url=x");
}

TEST(SdlOffscreen, LetterboxTintAndClippingPixels) {
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlRenderBackend::Options o;
    o.mode = SdlRenderBackend::Mode::Surface;  // software, no display needed
    o.width = 800;                             // wider than 9:16: bars left and right
    o.height = 800;
    auto backend = SdlRenderBackend::create(o);
    ASSERT_TRUE(backend);
    // The UI system takes over the backend on the next lines, so this pointer is kept for
    // captureFrame and is valid only while `ui` lives.
    auto* raw = backend.get();
    Engine eng;
    UiSystem ui(std::move(backend));
    ui.clearColor = {0, 0, 255, 255};
    auto root = GameObject::create("root");
    root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
    auto& red = root->createChild("red");
    auto& s = red.addComponent<Sprite>();
    s.size = {200, 200};
    // The look is all white, so multiplying by the tint gives exactly the tint colour and the
    // pixels can be compared for equality.
    s.look = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, 0, 0};
    s.color = {255, 0, 0, 255};  // tint
    auto& clipObj = root->createChild("clip");
    // Local y points up, so -400 lies below the centre: design y 640 + 400 = 1040, which is window
    // y 1040 * 0.625 = 650.
    clipObj.transform().setLocalPosition(0, -400, 0);
    auto& panel = clipObj.addComponent<Panel>();
    panel.clip = true;
    panel.size = {100, 100};
    auto& green = clipObj.createChild("green").addComponent<Sprite>();
    green.size = {400, 400};
    green.look = s.look;
    green.color = {0, 255, 0, 255};

    // the software target keeps the presented frame, so it can be read back after drawFrame
    FrameImage img;
    ui.drawFrame({root.get()});
    ASSERT_TRUE(raw->captureFrame(img));
    // 800x800 window: design scale 0.625, design area 450 wide centred at x 175..625
    EXPECT_EQ(img.at(50, 400), (Color{0, 0, 0, 255}));      // left bar
    EXPECT_EQ(img.at(750, 400), (Color{0, 0, 0, 255}));     // right bar
    // This is design point (40, 160), since (200 - 175) / 0.625 = 40: inside the design area but
    // away from the red sprite.
    EXPECT_EQ(img.at(200, 100), (Color{0, 0, 255, 255}));   // clear colour inside
    EXPECT_EQ(img.at(400, 400), (Color{255, 0, 0, 255}));   // tinted sprite at the centre
    // clipped: green only inside the 100x100 design box around design (360, 1040)
    EXPECT_EQ(img.at(400, 650), (Color{0, 255, 0, 255}));
    // 60 / 0.625 = 96 is beyond the clip's half width of 50 but within the green sprite's 200, so
    // without clipping this pixel would be green.
    EXPECT_EQ(img.at(400 + 60, 650), (Color{0, 0, 255, 255}));  // 96 design px right: outside the clip
}

// Keeps textures by key like the real backends and records what each quad drew with.
class RecordingBackend final : public RenderBackend {
public:
    std::vector<const TextureHandle*> drawn;
    RecordingBackend() { setWindowSize(450, 800); }
    void beginFrame(Color) override { drawn.clear(); }
    void endFrame() override {}
    TextureHandle* texture(const std::string& file) override {  // any file that exists
        if (!std::filesystem::is_regular_file(file)) return nullptr;
        auto& slot = textures[file];
        if (!slot) slot = std::make_unique<TextureHandle>();
        return slot.get();
    }
    TextureHandle* textureFromSurface(const std::string& key, SDL_Surface* surface) override {
        auto& slot = textures[key];
        if (slot) texturesChanged();
        slot = std::make_unique<TextureHandle>();
        slot->width = surface ? surface->w : 0;
        slot->height = surface ? surface->h : 0;
        return slot.get();
    }
    TextureHandle* findTexture(const std::string& key) const override {
        auto it = textures.find(key);
        return it == textures.end() ? nullptr : it->second.get();
    }
    void releaseTexture(const std::string& key) override {
        if (textures.erase(key)) texturesChanged();
    }
    void drawQuad(const TextureHandle* tex, const RenderVertex (&)[4], Color) override { drawn.push_back(tex); }
    void setClip(const ClipRect*) override {}
    bool captureFrame(FrameImage&) override { return false; }
    bool live(const TextureHandle* t) const {
        return std::any_of(textures.begin(), textures.end(), [&](auto& e) { return e.second.get() == t; });
    }
    std::map<std::string, std::unique_ptr<TextureHandle>> textures;
};

// Widgets remember the textures they drew with; whatever the backend releases or replaces,
// or the widget changes, the next frame draws with a live texture of the current look.
TEST(DrawMemo, RememberedTexturesNeverOutliveTheirRelease) {
    auto owned = std::make_unique<RecordingBackend>();
    RecordingBackend& b = *owned;
    UiSystem ui(std::move(owned));
    auto root = GameObject::create("root");
    root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
    auto& panel = root->createChild("panel").addComponent<Sprite>();
    panel.size = {120, 60};
    auto& label = root->createChild("label").addComponent<Label>();
    label.size = {300, 50};
    label.text = "one";

    // Returns a copy of the list, which stays intact when the next frame clears `drawn`. The
    // panel's texture comes first and the label's second; the indexes used below depend on that.
    auto frame = [&] {
        ui.drawFrame({root.get()});
        EXPECT_EQ(b.drawn.size(), 2u);
        for (const TextureHandle* t : b.drawn) EXPECT_TRUE(b.live(t)) << "drew with a released texture";
        return b.drawn;
    };
    const auto first = frame();
    EXPECT_EQ(frame(), first) << "a steady frame draws the same textures";

    // Another owner replaces the panel's texture under its key: the old one is gone.
    std::string panelKey;
    // Finds the key from the pointer, so the test need not know how widgets name their textures.
    for (auto& [key, tex] : b.textures)
        if (tex.get() == first[0]) panelKey = key;
    ASSERT_FALSE(panelKey.empty());
    // Size and look stay the same, so nothing in the widget itself shows that its texture was
    // replaced.
    SurfacePtr surface = makeRoundedRect(120, 60, panel.look);
    b.textureFromSurface(panelKey, surface.get());
    const auto afterRelease = frame();
    EXPECT_EQ(afterRelease[0], b.findTexture(panelKey));

    panel.look.radius = 3;  // another look: another picture
    label.text = "two";
    const auto changed = frame();
    EXPECT_NE(changed[0], afterRelease[0]);
    EXPECT_NE(changed[1], afterRelease[1]);

    // Text entries unused for long are dropped; a label coming back redraws its text.
    label.text = "one";
    frame();
    // The label's text does not change here, so a remembered texture would still seem right by
    // content; frame() checks that it is live.
    ui.textCache().endFrame(0);
    ui.textCache().endFrame(0);
    frame();
}

// A run-time picture named by its resource path in a template ("file":
// "Texture/Menu/BG/lobby") is drawn from the packaged file, as sprites are: the lobby used to
// show no background at all until the player's own picture had arrived.
TEST(RunTimePicture, ResourcePathIsDrawnFromThePackagedFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("bw_uitex_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Texture/Menu/BG");
    std::ofstream(dir / "Texture/Menu/BG/lobby.png") << "picture";
    Resources resources(dir.string());
    auto owned = std::make_unique<RecordingBackend>();
    RecordingBackend& b = *owned;
    UiSystem ui(std::move(owned), &resources);
    auto root = GameObject::create("root");
    root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
    auto& pic = root->createChild("bg").addComponent<UITexture>();
    pic.size = {720, 1280};
    pic.setImageFile("Texture/Menu/BG/lobby");
    ui.drawFrame({root.get()});
    ASSERT_EQ(b.drawn.size(), 1u);
    EXPECT_EQ(b.drawn[0], b.findTexture((dir / "Texture/Menu/BG/lobby.png").string()));
    pic.setImageFile("Texture/Menu/BG/missing");  // nothing to draw, and no failure
    ui.drawFrame({root.get()});
    EXPECT_TRUE(b.drawn.empty());
    std::filesystem::remove_all(dir);
}

// Widgets in hierarchy order come out sorted by panel depth, then depth, then that order,
// with many or few distinct depths.
TEST(DrawMemo, DrawOrderIsAStableSortOfTheDepths) {
    // With 1 every sprite has depth 0 and only panel depth and hierarchy order decide; with 200
    // few of the 300 sprites share a depth.
    for (int distinct : {1, 3, 40, 200}) {
        SCOPED_TRACE(distinct);
        // A fixed seed per case builds the same tree on each run, so a failure can be repeated.
        std::mt19937 rng(static_cast<unsigned>(distinct));
        auto root = GameObject::create("root");
        std::vector<GameObject*> parents{root.get()};
        for (int i = 0; i < 300; ++i) {
            // The parent is picked from the root and all objects made so far, which gives a tree
            // of irregular depth and width.
            GameObject& o = parents[rng() % parents.size()]->createChild("w" + std::to_string(i));
            if (rng() % 5 == 0) o.addComponent<Panel>().depth = static_cast<int>(rng() % 3);
            o.addComponent<Sprite>().depth = static_cast<int>(rng() % static_cast<unsigned>(distinct));
            parents.push_back(&o);
        }
        const std::vector<UiItem> items = collectUi({root.get()});
        // One item per Sprite: the Panels add a depth to sort by but no item of their own.
        ASSERT_EQ(items.size(), 300u);
        std::vector<UiItem> expected = items;
        // Restores hierarchy order first, so that ties in the stable sort fall back to it. Sorting
        // `items` as returned would keep their own order among ties and hide a mistake there.
        std::sort(expected.begin(), expected.end(), [](const UiItem& a, const UiItem& b) { return a.order < b.order; });
        std::stable_sort(expected.begin(), expected.end(), [](const UiItem& a, const UiItem& b) {
            // Panel depth outranks widget depth: a widget of depth 39 at panel depth 0 comes
            // before one of depth 0 at panel depth 1.
            return a.panelDepth != b.panelDepth ? a.panelDepth < b.panelDepth : a.widget->depth < b.widget->depth;
        });
        for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i].widget, expected[i].widget) << i;
    }
}

}  // namespace
