// The program's fonts in a headless GUI context, and game text laid out on
// the background layer, read back from the draw list.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <vector>

#include "pc/fonts/embedded.h"
#include "pc/fonts/install.h"
#include "pc/fonts/paint.h"
#include "pc/fonts/text.h"
#include "tests/support/gui_harness.h"

namespace {

namespace fonts = morvek_pc::fonts;
using morvek_test::GuiHarness;

// Both characters lie outside the Latin range of ImGui's built-in font, so a glyph for either one
// has to come from the program font.
constexpr ImWchar kKana = 0x3042;   // あ
constexpr ImWchar kKanji = 0x4E9C;  // 亜

TEST(ProgramFonts, KanaAndKanjiResolveInTheDefaultFontAndInGameText) {
    GuiHarness gui(640, 480, GuiHarness::kProgramFonts);
    const ImFontAtlas& atlas = *gui.io().Fonts;
    ASSERT_EQ(atlas.Fonts.Size, 2);
    ImFont& standard = *atlas.Fonts[0];
    ImFont* game = fonts::game_text_font(atlas);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game, atlas.Fonts[1]);
    // ImGui's own font first, the program font merged in behind it.
    // Built from the embedded bytes without a copy, and holding nothing of
    // them for the atlas to free.
    ASSERT_EQ(standard.ConfigDataCount, 2);
    // The second config of the default font is the merged program font; the game-text font's first
    // config is its own. Both must have let go of the bytes, because an atlas that owned them
    // would free memory it did not allocate.
    for (const ImFontConfig* config : {&standard.ConfigData[1], game->ConfigData}) {
        EXPECT_EQ(config->FontData, nullptr);
        EXPECT_FALSE(config->FontDataOwnedByAtlas);
    }
    EXPECT_EQ(game->FontSize, fonts::kGameTextPixels);
    // The lookup without fallback returns null for an absent character. The plain lookup would
    // hand back the substitute glyph and hide a gap in coverage.
    for (const ImWchar c : {kKana, kKanji, ImWchar('A')}) {
        EXPECT_NE(standard.FindGlyphNoFallback(c), nullptr) << c;
        EXPECT_NE(game->FindGlyphNoFallback(c), nullptr) << c;
    }
    // ImGui's own letters stay its own: its font is monospaced, the
    // program font is not.
    EXPECT_EQ(standard.FindGlyphNoFallback('i')->AdvanceX, standard.FindGlyphNoFallback('W')->AdvanceX);
    EXPECT_NE(game->FindGlyphNoFallback('i')->AdvanceX, game->FindGlyphNoFallback('W')->AdvanceX);

    // fonts::id takes no context, so what it finds depends on which one is current. Each harness
    // is therefore made current just before its call.
    gui.make_current();
    const fonts::Id id = fonts::id(9.5f);
    EXPECT_EQ(id.font, game);
    // The size comes back as it was given, in contrast to the fixed pixel size the font itself was
    // baked at.
    EXPECT_EQ(id.size, 9.5f);
    GuiHarness plain(64, 64);
    plain.make_current();
    EXPECT_EQ(fonts::id(9.5f).font, nullptr) << "ImGui's fonts only";
}

TEST(ProgramFonts, TheEmbeddedBytesSurviveTheContext) {
    const auto bytes = fonts::embedded();
    // A copy is taken first because the span refers to the embedded data itself; comparing the
    // span with itself would hide a change.
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    // Each pass builds an atlas, draws a frame and destroys the context at the closing brace. The
    // second pass shows that the bytes can still be loaded after the first teardown.
    for (int i = 0; i < 2; ++i) {
        GuiHarness gui(64, 64, GuiHarness::kProgramFonts);
        gui.frame([] {});
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), before.begin(), before.end()));
}

TEST(ProgramFonts, ThreePixelsPerPointBakeGlyphsThreeTimesAsTall) {
    // Returns seven numbers: height and advance for each of the three characters, at even and odd
    // indices, then the global font scale at index 6. They are copied out before the context is
    // destroyed, since that frees the atlas and its glyphs.
    auto heights = [](float density) {
        ImGuiContext* context = ImGui::CreateContext();
        fonts::install(*context, density);
        const ImFont& standard = *context->IO.Fonts->Fonts[0];
        std::vector<float> out;
        // The H is ImGui's own letter and the other two come from the merged font, so both sources
        // are held to the same density.
        for (const ImWchar c : {kKana, kKanji, ImWchar('H')}) {
            const ImFontGlyph* g = standard.FindGlyphNoFallback(c);
            // A missing glyph counts as height 0, which fails the minimum height check below
            // instead of dereferencing null.
            out.push_back(g ? g->Y1 - g->Y0 : 0);
            out.push_back(g ? g->AdvanceX : 0);
        }
        out.push_back(context->IO.FontGlobalScale);
        ImGui::DestroyContext(context);
        return out;
    };
    const auto one = heights(1), three = heights(3);
    for (size_t i = 0; i < 6; i += 2) {
        // Glyph boxes are whole pixels: three times one pixel of rounding.
        EXPECT_GT(one[i], 5) << i;
        EXPECT_NEAR(three[i], 3 * one[i], 3) << i;
        EXPECT_NEAR(three[i + 1], 3 * one[i + 1], 0.05) << "advance " << i;
    }
    EXPECT_FLOAT_EQ(three[6], 1.0f / 3) << "sizes in points stay";
}

TEST(ProgramFonts, AnAtlasLargerThanTheGpuTakesIsRefused) {
    GuiHarness gui(64, 64, GuiHarness::kProgramFonts);
    const ImFontAtlas& atlas = *gui.io().Fonts;
    // The limit applies to both sides of the texture, so the longer side is the smallest limit
    // that passes. Equality is accepted.
    EXPECT_TRUE(fonts::fits(atlas, std::max(atlas.TexWidth, atlas.TexHeight)).ok());
    const auto refused = fonts::fits(atlas, atlas.TexHeight - 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The GUI's font atlas (" + std::to_string(atlas.TexWidth) + " x " +
                                   std::to_string(atlas.TexHeight) + ") is larger than the GPU's largest texture (" +
                                   std::to_string(atlas.TexHeight - 1) + ")");
}

TEST(GameTextColor, ClampsScalesAndRounds) {
    struct Case {
        float r, g, b;
        std::array<uint8_t, 4> expected;
    };
    // Each channel is clamped to 0..1, multiplied by 255 and rounded to nearest: 0.5 gives 127.5
    // and so 128, 0.999 gives 254.7 and so 255, 0.001 gives 0.26 and so 0. NaN becomes 0, and
    // alpha is 255 throughout.
    const Case cases[] = {
        {0, 0.5f, 1, {0, 128, 255, 255}},
        {-1, 2, 0.2f, {0, 255, 51, 255}},
        {NAN, 0.999f, 0.001f, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(fonts::color(c.r, c.g, c.b), c.expected) << c.r << " " << c.g << " " << c.b;
}

// The quads of a run drawn straight into the list, to hold the painter's
// against.
std::vector<GuiHarness::Quad> reference(GuiHarness& gui, const std::string& text, float size, ImVec2 at, ImU32 color) {
    gui.frame([&] {
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        // The clip covers the whole display and is not intersected with an earlier one, so ImGui
        // drops no glyph that is on screen.
        list.PushClipRect({0, 0}, gui.io().DisplaySize, false);
        list.AddText(fonts::game_text_font(*gui.io().Fonts), size, at, color, text.data(), text.data() + text.size());
        list.PopClipRect();
    });
    std::vector<GuiHarness::Quad> quads;
    // Commands are joined in draw order, which lets two runs be compared however ImGui split them
    // into commands.
    for (const auto& command : gui.background()) quads.insert(quads.end(), command.quads.begin(), command.quads.end());
    return quads;
}

// The painter's quads: the shadow's, then the run's.
struct Painted {
    std::vector<GuiHarness::Quad> shadow, run;
    // One clip rectangle for each draw command that holds quads.
    std::vector<ImVec4> clips;
};
Painted painted(GuiHarness& gui, const fonts::Rect& rect, const std::vector<fonts::Text>& runs) {
    gui.frame([&] { fonts::paint(*gui.context(), rect, runs); });
    std::vector<GuiHarness::Quad> quads;
    Painted out;
    for (const auto& command : gui.background()) {
        // A command without quads draws nothing, and its clip rectangle would say nothing about
        // the painter.
        if (command.quads.empty()) continue;
        out.clips.push_back(command.clip);
        quads.insert(quads.end(), command.quads.begin(), command.quads.end());
    }
    // The split relies on the painter drawing the shadow first, so that the run covers it, and on
    // both having the same number of quads. A glyph culled from just one of them would shift the
    // boundary.
    const size_t half = quads.size() / 2;
    out.shadow.assign(quads.begin(), quads.begin() + half);
    out.run.assign(quads.begin() + half, quads.end());
    return out;
}

::testing::AssertionResult same_quads(const std::vector<GuiHarness::Quad>& a, const std::vector<GuiHarness::Quad>& b) {
    // Comparing sizes first keeps the index valid for both lists in the loop below.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " quads against " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact float comparison works because both sides pass through the same ImGui layout and
        // rounding. Texture coordinates are not compared, so a wrong glyph with an identical box
        // would go unnoticed.
        const bool same = a[i].min.x == b[i].min.x && a[i].min.y == b[i].min.y && a[i].max.x == b[i].max.x &&
                          a[i].max.y == b[i].max.y && a[i].color == b[i].color;
        if (!same)
            return ::testing::AssertionFailure() << "quad " << i << " at (" << a[i].min.x << ", " << a[i].min.y
                                                 << ") against (" << b[i].min.x << ", " << b[i].min.y << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(GameTextPaint, SizesAndPlacesEachRunAsLaidOut) {
    struct Case {
        const char* name;
        fonts::Rect rect;
        fonts::Text run;
        // A negative value means the run exceeds its width limit and the size is worked out in the
        // loop.
        float size;  // expected, in pixels
        ImVec2 at;   // expected left and top; centred runs give x as the centre
    };
    const std::string wide = "WWWWWWWW";
    // Run positions count from the rectangle's centre in units of 1/240 of its height. For
    // "scaled", 480 / 240 gives a scale of 2, so x is 320 + 10 * 2 = 340, y is 240 - 20 * 2 = 200
    // and the size is 10 * 2 = 20.
    const Case cases[] = {
        {"fits", {0, 0, 320, 240}, {"Fits", -150, -100, {255, 255, 0, 255}, 12, 300, false}, 12, {10, 20}},
        {"too wide", {0, 0, 320, 240}, {wide, -160, 0, {255, 255, 255, 255}, 20, 50, false}, -1, {0, 120}},
        {"centred", {100, 50, 420, 290}, {"中央 centre", 0, 10, {255, 255, 255, 255}, 14, 300, true}, 14, {260, 180}},
        {"top edge", {100, 50, 420, 290}, {"上", -40, -120, {255, 255, 255, 255}, 14, 300, false}, 14, {220, 50}},
        {"scaled", {0, 0, 640, 480}, {"Twice", 10, -20, {255, 255, 255, 255}, 10, 300, true}, 20, {340, 200}},
    };
    for (const auto& c : cases) {
        GuiHarness gui(640, 480, GuiHarness::kProgramFonts);
        const ImFont* font = fonts::game_text_font(*gui.io().Fonts);
        const std::string& text = c.run.text;
        const float scale = (c.rect.bottom - c.rect.top) / 240;
        float size = c.size;
        if (size < 0) {  // laid out again at the width allowed
            const float first = font->CalcTextSizeA(c.run.size * scale, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
            ASSERT_GT(first, c.run.max_width * scale) << c.name;
            // The size shrinks by the ratio of allowed to measured width: a run twice too wide is
            // drawn at half size.
            size = c.run.size * scale * (c.run.max_width * scale / first);
        }
        ImVec2 at = c.at;
        // Centring uses the width at the final size, so it has to follow any shrinking.
        if (c.run.centred) at.x -= font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x / 2;
        const auto& col = c.run.color;
        const auto expected = reference(gui, text, size, at, IM_COL32(col[0], col[1], col[2], col[3]));
        ASSERT_FALSE(expected.empty()) << c.name;
        const Painted got = painted(gui, c.rect, {c.run});
        EXPECT_TRUE(same_quads(got.run, expected)) << c.name;
        for (const auto& q : got.shadow) EXPECT_EQ(q.color, IM_COL32(0, 0, 0, 255)) << c.name;
    }
}

TEST(GameTextPaint, TheShadowOffsetFollowsTheHeight) {
    // The run's left edge sits just below a whole pixel, so that ImGui's
    // rounding down of positions tells the offset from a shorter one.
    struct Case {
        float width, height, offset, below, shorter;
    };
    // The expected offset is 0.45 pixels per unit of scale, but at least 1: 1080 / 240 = 4.5 gives
    // 2.025, while scales 2 and 1 give 0.9 and 0.45, both raised to 1. At 1080 the left edge is
    // 719.98, so the full offset lands on pixel 722 and the shorter one on 721.
    for (const Case c : {Case{1440, 1080, 2.025f, 0.02f, 2.0f}, Case{640, 480, 1.0f, 0.95f, 0.9f},
                         Case{320, 240, 1.0f, 0.95f, 0.45f}}) {
        GuiHarness gui(c.width, c.height, GuiHarness::kProgramFonts);
        const float scale = c.height / 240;
        const float left = c.width / 2 - c.below;
        // The x undoes the painter's layout, so that the run starts at exactly the chosen left
        // edge.
        const fonts::Text run{"影A", (left - c.width / 2) / scale, 0, {255, 255, 255, 255}, 10, 300, false};
        const Painted got = painted(gui, {0, 0, c.width, c.height}, {run});
        const float size = 10 * scale, top = c.height / 2;
        const ImU32 black = IM_COL32(0, 0, 0, 255);
        EXPECT_TRUE(same_quads(got.shadow, reference(gui, run.text, size, {left + c.offset, top + c.offset}, black)))
            << c.height;
        // The shorter offset must give different quads; otherwise the match above would not prove
        // the offset.
        EXPECT_FALSE(same_quads(got.shadow, reference(gui, run.text, size, {left + c.shorter, top + c.offset}, black)))
            << c.height;
    }
}

TEST(GameTextPaint, NothingForEmptyTextAndClippedToTheRectangle) {
    GuiHarness gui(640, 480, GuiHarness::kProgramFonts);
    gui.frame([&] { fonts::paint(*gui.context(), {0, 0, 640, 480}, std::vector<fonts::Text>{{"", 0, 0, {}, 12, 300, true}}); });
    EXPECT_EQ(gui.background_vertices(), 0);

    struct Case {
        fonts::Rect rect;
        float x;  // the run straddles the clip's right edge
        ImVec4 clip;
    };
    // The expected clip is the rectangle cut to the 640 x 480 display: the second case loses its
    // negative left and top, the third its right and bottom. In the third, the scale is 400 / 240,
    // so the run starts at 700 - 75 = 625 and crosses the display's edge at 640.
    for (const Case c : {Case{{100, 100, 420, 340}, 130, {100, 100, 420, 340}},
                         Case{{-50, -20, 400, 300}, 130, {0, 0, 400, 300}},
                         Case{{500, 300, 900, 700}, -45, {500, 300, 640, 480}}}) {
        const Painted got = painted(gui, c.rect, {{"外 outside", c.x, -100, {255, 255, 255, 255}, 12, 300, false}});
        // Without quads there would be no clips either, and the loop below would pass without
        // checking anything.
        ASSERT_FALSE(got.run.empty());
        const float scale = (c.rect.bottom - c.rect.top) / 240;
        const std::string text = "外 outside";
        const float width = fonts::game_text_font(*gui.io().Fonts)
                                ->CalcTextSizeA(12 * scale, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
        EXPECT_GT(c.x * scale + (c.rect.left + c.rect.right) / 2 + width, c.clip.z) << "the run reaches past the clip";
        for (const ImVec4& clip : got.clips) {
            EXPECT_EQ(clip.x, c.clip.x);
            EXPECT_EQ(clip.y, c.clip.y);
            EXPECT_EQ(clip.z, c.clip.z);
            EXPECT_EQ(clip.w, c.clip.w);
        }
    }
}

}  // namespace
