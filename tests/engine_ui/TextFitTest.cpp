// Text that does not fit: balanced two-line breaks, no line starting with a closing mark,
// labels that shrink into their box, input fields that keep the end of a long text in view.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"

using namespace engine;

namespace {

// Width of `text` on one line.
int widthOf(TextRenderer& tr, const char* text, TextStyle st) {
    st.wrapWidth = 0;
    int w = 0, h = 0;
    tr.measure(text, st, w, h);
    return w;
}

int linesOf(TextRenderer& tr, const char* text, const TextStyle& st) {
    int w = 0, h = 0, w1 = 0, h1 = 0;
    tr.measure(text, st, w, h);
    TextStyle one = st;
    one.wrapWidth = 0;
    tr.measure("M", one, w1, h1);
    return h1 > 0 ? h / h1 : 0;
}

}  // namespace

TEST(TextFit, BalancedBreaksLeaveNoStrandedCharacter) {
    TextRenderer tr;
    ASSERT_TRUE(tr.ok());
    TextStyle st;
    st.size = 24;
    // Greedy wrapping at the width of all but the last character strands that character.
    const char* caption = "メールボックス";
    st.wrapWidth = widthOf(tr, "メールボック", st);
    RenderedText greedy = tr.render(caption, st);
    st.balance = true;
    RenderedText even = tr.render(caption, st);
    EXPECT_EQ(even.height, greedy.height);  // still two lines
    EXPECT_LT(even.width, greedy.width * 0.8);  // ...of about half the length each
    EXPECT_EQ(linesOf(tr, caption, st), 2);
    // Latin words too, and a text that fits one line stays one line.
    st.wrapWidth = widthOf(tr, "Change your password", st) + 2;
    EXPECT_EQ(linesOf(tr, "Change your password", st), 1);
    st.wrapWidth = widthOf(tr, "Change your password now", st) - 4;
    EXPECT_LT(tr.render("Change your password now", st).width, widthOf(tr, "Change your password", st));
}

// Japanese breaks between phrases (Han or Katakana with the Hiragana after them), not
// inside a Katakana word: "現在の/パスワード", never "現在のパ/スワード".
TEST(TextFit, JapaneseBreaksBetweenPhrases) {
    TextRenderer tr;
    TextStyle st;
    st.size = 24;
    st.balance = true;
    struct Case {
        const char* text;
        const char* widerLine;  // the wider of the lines
        const char* fitsIn;     // the wrap width is this text's, plus a little
    } cases[] = {
        {"現在のパスワード", "パスワード", "現在のパスワ"},
        {"ゲームサービスでログイン", "ゲームサービスで", "ゲームサービスでロ"},
        {"画像ファイルのパスを入力するかウィンドウにドロップしてください。", "ウィンドウにドロップしてください。",
         "画像ファイルのパスを入力するかウィ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        st.wrapWidth = widthOf(tr, c.fitsIn, st) + 2;
        int w = 0, h = 0, cuts = -1;
        tr.measure(c.text, st, w, h, &cuts);
        EXPECT_EQ(cuts, 0);
        EXPECT_GE(linesOf(tr, c.text, st), 2);
        EXPECT_EQ(w, widthOf(tr, c.widerLine, st)) << "a line was not one of the phrases' runs";
    }
    // A single word wider than the line is cut, and says so.
    st.wrapWidth = widthOf(tr, "メールボック", st);
    int w = 0, h = 0, cuts = 0;
    tr.measure("メールボックス", st, w, h, &cuts);
    EXPECT_EQ(cuts, 1);
}

TEST(TextFit, NoLineStartsWithAClosingMark) {
    TextRenderer tr;
    TextStyle st;
    st.size = 24;
    // Wide enough for five characters: a greedy break would put "。" alone on line two.
    st.wrapWidth = widthOf(tr, "あいうえお", st) + 1;
    RenderedText r = tr.render("あいうえお。", st);
    EXPECT_EQ(linesOf(tr, "あいうえお。", st), 2);
    EXPECT_LT(r.width, widthOf(tr, "あいうえお", st));  // "お。" went down together
    EXPECT_EQ(linesOf(tr, "（あいうえ", st), 1);
}

struct LabelBox : ::testing::Test {
    Engine eng;
    TextRenderer tr;
    GameObject* root = nullptr;
    void SetUp() override {
        eng.scenes().registerScene("T", [this](Scene& s) { root = &s.createObject("Root"); });
        eng.scenes().loadScene("T");
        eng.runFrame(1.0 / 60);
    }
    Label& label(const char* text, Vec2 box, int size, bool wrap) {
        auto& l = root->createChild("L").addComponent<Label>();
        l.text = text;
        l.size = box;
        l.style.size = size;
        l.wrap = wrap;
        return l;
    }
};

TEST_F(LabelBox, TextShrinksIntoItsBoxWithRoomAtTheSides) {
    struct Case {
        const char* text;
        Vec2 box;
        bool wrap;
        bool shrinks;
    } cases[] = {
        {"OK", {200, 60}, true, false},
        {"Change Password", {220, 80}, false, true},          // one line, wider than the box
        {"Version 7.0 of the undersea arcade", {160, 40}, true, true},  // two lines do not fit 40 high
        {"現在のパスワード", {200, 90}, true, false},          // two lines, broken between phrases
        {"メールボックス", {150, 80}, true, true},             // one word: smaller, never cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Label& l = label(c.text, c.box, 32, c.wrap);
        TextStyle s = l.fittedStyle(tr);
        if (c.shrinks) EXPECT_LT(s.size, 32);
        else EXPECT_EQ(s.size, 32);
        EXPECT_GE(s.size, static_cast<int>(32 * Label::kMinFitScale));
        int w = 0, h = 0;
        tr.measure(c.text, s, w, h);
        if (s.size > 32 * Label::kMinFitScale) {
            EXPECT_LE(h, c.box.y + 1);
            EXPECT_LT(w, c.box.x);  // never edge to edge
        }
        // The same text again is not measured again and gives the same size.
        EXPECT_EQ(l.fittedStyle(tr).size, s.size);
        l.text += " and a much longer tail that cannot fit any box of this size at all";
        EXPECT_LE(l.fittedStyle(tr).size, s.size);
    }
}

// A caption a little too long for its button takes one slightly smaller line, not two
// lines from edge to edge; a much longer one still wraps.
TEST_F(LabelBox, AnAlmostFittingCaptionKeepsOneLine) {
    Label& button = label("Change Password", {230, 64}, 26, true);
    TextStyle s = button.fittedStyle(tr);
    EXPECT_LT(s.size, 26);
    EXPECT_GE(s.size, static_cast<int>(26 * Label::kOneLineScale));
    EXPECT_EQ(linesOf(tr, "Change Password", s), 1);
    Label& longer = label("Change the password of this account", {230, 64}, 26, true);
    EXPECT_EQ(linesOf(tr, "Change the password of this account", longer.fittedStyle(tr)), 2);
}

// Wrapped lines keep room above and below them: two lines in a short button never touch
// its rims (the pseudo-locale's longer captions showed it); one line may fill the height.
TEST_F(LabelBox, WrappedLinesKeepRoomAtTheRims) {
    const char* caption = "[Cháñĝé Páššwörd ẋŷżẋẋ]";
    Label& button = label(caption, {160, 64}, 26, true);
    const TextStyle s = button.fittedStyle(tr);
    ASSERT_GE(linesOf(tr, caption, s), 2);
    int w = 0, h = 0;
    tr.measure(caption, s, w, h);
    EXPECT_LE(h, 64 - 2 * 0.06f * 64 + 1);
    Label& one = label("OK", {160, 30}, 26, true);
    EXPECT_EQ(one.fittedStyle(tr).size, 26);
}

TEST_F(LabelBox, AnInputFieldKeepsOneLineThatScrolls) {
    GameObject& o = root->createChild("Field");
    auto& field = o.addComponent<InputField>();
    Label& text = label("", {200, 50}, 28, true);
    field.textLabel = &text;
    field.setText("a-very-long-address@example.invalid that goes on");
    EXPECT_FALSE(text.wrap);
    EXPECT_EQ(text.fit, Label::Fit::ScrollEnd);
    TextStyle s = text.fittedStyle(tr);
    EXPECT_EQ(s.wrapWidth, 0);  // never wraps out of the box
    EXPECT_EQ(s.size, 28);      // nor shrinks as the player types
}
