// A frame in which only a little changed is redrawn only where it changed, on top of the
// frame kept from before, and comes out pixel for pixel as a full redraw of the same scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

const PanelLook kPlain{{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, 0, 0};
const PanelLook kFramed{{40, 120, 200, 255}, {10, 40, 90, 255}, {214, 170, 80, 255}, 3, 18};

struct PartialRedraw : ::testing::TestWithParam<SdlRenderBackend::Mode> {
    Engine eng;
    UiSystem* ui = nullptr;
    SdlRenderBackend* backend = nullptr;
    GameObject* root = nullptr;

    void SetUp() override {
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
        eng.scenes().registerScene("T", [this](Scene& s) {
            root = &s.createObject("UIRoot");
            root->transform().setLocalScale(RenderBackend::kUnitsPerPixel);
        });
        eng.scenes().loadScene("T");
        eng.runFrame(1.0 / 60);  // the scene loads at the end of a frame
        ASSERT_NE(root, nullptr);
    }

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
        const FrameImage partial = s.small ? shot() : FrameImage{};
        ui->requestRedraw();
        eng.runFrame(1.0 / 60);
        if (!s.small) {
            EXPECT_EQ(drawn, backend->drawCount()) << "a large change is drawn in full";
            continue;
        }
        EXPECT_LT(drawn, backend->drawCount()) << "redrawn in full";
        EXPECT_EQ(differences(partial, shot()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, PartialRedraw,
                         ::testing::Values(SdlRenderBackend::Mode::Surface, SdlRenderBackend::Mode::Hidden),
                         [](const auto& info) {
                             return std::string(info.param == SdlRenderBackend::Mode::Surface ? "Software"
                                                                                               : "HiddenWindow");
                         });

}  // namespace
