// The crop frame's rules, the crop arithmetic and the G-Coin amount rules, on plain numbers.

#include <gtest/gtest.h>

#include "lobby/ChangeSelectPopup.h"
#include "lobby/PicDrag.h"
#include "lobby/UploadPicPopup.h"
#include "services/PictureOps.h"

namespace {

TEST(CropRect, MarkersGiveTheRectangleHeldInsideTheArea) {
    struct Case {
        float x0, y0, x3, y3;
        int left, top, width, height;
    };
    const Case cases[] = {
        {10.9f, -20.7f, 110.2f, -140.9f, 10, 20, 100, 120},  // cut toward zero, then |.|
        {450.f, -10.f, 550.f, -110.f, 450, 10, 50, 100},     // left 450 + width 100 -> 50
        {0.f, -480.f, 100.f, -560.f, 0, 480, 100, 20},       // likewise for the height
    };
    for (const Case& c : cases) {
        auto r = UploadPicPopup::cropRect(c.x0, c.y0, c.x3, c.y3);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.width, c.width) << c.x0;
        EXPECT_EQ(r.height, c.height) << c.y0;
    }
}

TEST(PicDragRules, CornersKeepTheOppositeCornerAndTheSquare) {
    PicDrag::Frame f{{0, 0}, 200};
    // Top-left dragged 10 to the left: the side grows by 10 and the bottom-right stays.
    const engine::Vec2 rb = f.handle(3);
    ASSERT_TRUE(PicDrag::step(f, 0, {-10, 0}));
    EXPECT_FLOAT_EQ(f.side, 210);
    EXPECT_FLOAT_EQ(f.handle(3).x, rb.x);
    EXPECT_FLOAT_EQ(f.handle(3).y, rb.y);
    EXPECT_FLOAT_EQ(f.handle(0).x, -115);  // moved with the drag
    // Bottom-right dragged down (vertical amount, horizontal 0): grows, top-left stays.
    const engine::Vec2 lt = f.handle(0);
    ASSERT_TRUE(PicDrag::step(f, 3, {0, -20}));
    EXPECT_FLOAT_EQ(f.side, 230);
    EXPECT_FLOAT_EQ(f.handle(0).x, lt.x);
    EXPECT_FLOAT_EQ(f.handle(0).y, lt.y);
}

TEST(PicDragRules, RefusedSteps) {
    struct Case {
        PicDrag::Frame f;
        int type;
        engine::Vec2 d;
        const char* why;
    };
    const Case cases[] = {
        {{{0, 0}, 110}, 1, {-20, 0}, "handles would be 100 apart"},
        {{{0, 0}, 480}, 0, {-10, 0}, "left handle past -252"},
        {{{0, 0}, 480}, 3, {10, 0}, "right handle past 252"},
        {{{0, 0}, 480}, 1, {0, 10}, "top handle above 252"},
        {{{0, 0}, 480}, 2, {0, -10}, "bottom handle below -252"},
        {{{0, 0}, 200}, 4, {0, 0}, "no movement"},
    };
    for (const Case& c : cases) {
        PicDrag::Frame f = c.f;
        EXPECT_FALSE(PicDrag::step(f, c.type, c.d)) << c.why;
        EXPECT_FLOAT_EQ(f.side, c.f.side) << c.why;
        EXPECT_FLOAT_EQ(f.centre.x, c.f.centre.x) << c.why;
    }
}

TEST(PicDragRules, FrameMoveStopsEachAxisAtItsOwnLimit) {
    // Bottom-right handle at x = 246: a step of 5 passes 251 and is dropped, the vertical
    // part of the same step still moves.
    PicDrag::Frame f{{136, 0}, 200};
    ASSERT_FLOAT_EQ(f.handle(3).x, 241);
    ASSERT_TRUE(PicDrag::step(f, 4, {5, 7}));
    EXPECT_FLOAT_EQ(f.centre.x, 141);
    EXPECT_FLOAT_EQ(f.centre.y, 7);
    ASSERT_TRUE(PicDrag::step(f, 4, {6, 3}));  // 246 + 6 > 251: x kept
    EXPECT_FLOAT_EQ(f.centre.x, 141);
    EXPECT_FLOAT_EQ(f.centre.y, 10);
    PicDrag::Frame g{{0, 0}, 200};
    EXPECT_FALSE(PicDrag::step(g, 4, {-200, 200}));  // both axes past the edges
}

TEST(PictureOpsTest, CropAndScaleKeepColours) {
    engine::Image img;
    img.width = 4;
    img.height = 2;
    img.rgba.assign(4 * 2 * 4, 0);
    for (int x = 2; x < 4; ++x)
        for (int y = 0; y < 2; ++y) img.rgba[(y * 4 + x) * 4 + 0] = 200;  // right half red
    engine::Image right = PictureOps::crop(img, 2, 0, 5, 2);              // cut to the picture
    ASSERT_EQ(right.width, 2);
    EXPECT_EQ(right.rgba[0], 200);
    engine::Image big = PictureOps::scaleBilinear(PictureOps::opaque(right), 100, 100);
    ASSERT_EQ(big.width, 100);
    EXPECT_EQ(big.rgba[(50 * 100 + 50) * 4 + 0], 200);
    EXPECT_EQ(big.rgba[(50 * 100 + 50) * 4 + 3], 255);
    EXPECT_TRUE(PictureOps::crop(img, 10, 10, 5, 5).empty());
}

TEST(GiftAmount, SliderShareAndTypedAmount) {
    EXPECT_EQ(ChangeSelectPopup::amountForShare(0.5f, 1000), 500);
    EXPECT_EQ(ChangeSelectPopup::amountForShare(0.3333f, 1000), 333);  // cut toward zero
    EXPECT_EQ(ChangeSelectPopup::amountForShare(1.f, 9'000'000'000'000LL), 9'000'000'000'000LL);
    EXPECT_EQ(ChangeSelectPopup::amountForShare(0.7f, 0), 0);
    EXPECT_EQ(ChangeSelectPopup::parseAmount("250", 1000), 250);
    EXPECT_EQ(ChangeSelectPopup::parseAmount(" 250 ", 1000), 250);
    EXPECT_EQ(ChangeSelectPopup::parseAmount("5000", 1000), 1000);  // held to the balance
    for (const char* bad : {"", "abc", "12x", "-5", "1.5", "99999999999999999999"})
        EXPECT_FALSE(ChangeSelectPopup::parseAmount(bad, 1000)) << bad;
}

}  // namespace
