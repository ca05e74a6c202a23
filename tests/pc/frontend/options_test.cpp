// The Options family painted from synthetic menu artwork: every picture has
// its own colour, so a recorded batch's key tells which picture was drawn
// and its uv which cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/paint.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/kit_front_end.h"

namespace option_pages_test {
namespace {

namespace raster = morvek_pc::frontend::raster;
namespace paint = morvek_pc::frontend::paint;
namespace labels = morvek_pc::frontend::labels;
namespace draw = morvek_pc::frontend::draw;
using morvek_assets::frontend::Image;
using morvek_pc::frontend::Frontend;
using morvek_pc::frontend::Page;
using morvek_test::image_key;
using morvek_test::RecordedSprite;
using morvek_test::sprites_of;
using morvek_test::word;
using raster::Blend;
using raster::Canvas;
using Point = std::array<float, 2>;

// Thirty pictures of distinct colours; the listed ones cut into rows.
std::vector<Image> menu_artwork() {
    // The order of the steps matters: all thirty slots get a plain picture first, then the
    // background and the cut pictures replace some by index. The plain ones stay 6 high, a height
    // the prompt checks further down count on, and picture i is 10 + i wide.
    std::vector<Image> menu;
    for (uint16_t i = 0; i < 30; ++i) menu.push_back(morvek_test::solid_picture(10 + i, 6, word(i + 1, 7, 7)));
    // The background's colour has 3 where the plain pictures have 7, so its key cannot be mistaken
    // for that of picture 2, whose first component is also 3.
    menu[0] = morvek_test::solid_picture(320, 240, word(3, 3, 3));
    // Pairs of picture index and number of rows. Each row comes out 10 high, and the counts must
    // agree with those the tests hand to row_of, such as 7 for picture 13.
    const std::array<std::array<uint16_t, 2>, 12> rows = {
        {{1, 6}, {2, 5}, {9, 10}, {11, 6}, {12, 4}, {13, 7}, {14, 5}, {15, 2}, {16, 2}, {17, 2}, {25, 5}, {26, 11}}};
    for (const auto& [image, count] : rows) menu[image] = morvek_test::rows_picture(40, size_t(count) * 10, count, uint16_t(image));
    // One strip of 140 x 16 holds ten digits side by side, each 14 wide, while picture 22 below
    // stacks its ten digits in rows 10 high. The music test reads the first by column, the records
    // page the second by row.
    menu[21] = morvek_test::rows_picture(140, 16, 1, 21);
    menu[22] = morvek_test::rows_picture(8, 100, 10, 22);
    menu[27] = morvek_test::rows_picture(240, 12, 1, 27);
    return menu;
}

// The row of a cell sprite of `rows` rows of `image`.
uint32_t row_of(const RecordedSprite& s, const Image& image, uint32_t rows) {
    // The cell's top edge divided by the cell's height: in picture 25, 50 high with 5 rows, a top
    // edge of 30 gives row 3. The division drops remainders, so the height has to be a multiple of
    // the row count.
    return uint32_t(s.source[1]) / (uint32_t(image.height) / rows);
}

// The texts keep the order in which they were drawn, so comparing the whole list also checks that
// order and that no further label was added.
std::vector<std::string> texts(const Canvas& canvas) {
    std::vector<std::string> out;
    for (const auto& l : canvas.labels) out.push_back(l.text);
    return out;
}

// Finds the first label with exactly this text, or null when there is none, so callers check
// before they dereference. The pointer leads into the canvas's own list and is good only while
// that canvas lives unchanged.
const morvek_pc::fonts::Text* label(const Canvas& canvas, const std::string& text) {
    const auto found = std::find_if(canvas.labels.begin(), canvas.labels.end(), [&](auto& l) { return l.text == text; });
    return found == canvas.labels.end() ? nullptr : &*found;
}

// Unpacks the lowest byte first, so the constants in these tests read as alpha, blue, green, red:
// 0xFF3648F0 becomes F0, 48, 36, FF.
std::array<uint8_t, 4> rgba(uint32_t colour) {
    return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
}

// Each call paints one option page on a fresh recording canvas, so counts of sprites and labels
// belong to that page alone. Text mode is set before painting because it decides whether words
// come as labels or as cells of the artwork.
Canvas painted(const std::vector<Image>& menu, const paint::OptionState& state, bool text = false,
               const morvek_pc::campaign::Campaign& campaign = {}) {
    Canvas canvas = morvek_test::recording_canvas();
    canvas.text_mode = text;
    paint::option_page(canvas, menu, state, campaign);
    return canvas;
}

// The left column covers 240 in the first 12 ticks, 20 a tick. A thirteenth full step would end at
// -72, but the column stops at -82 and is still there at tick 90. The right column mirrors it.
TEST(FrontendOptions, TheColumnsSlideInFromTheSidesForThirteenTicks) {
    const auto menu = menu_artwork();
    struct Case {
        uint32_t ticks;
        float left;
    };
    for (const Case c : {Case{0, -332}, Case{12, -92}, Case{13, -82}, Case{90, -82}}) {
        SCOPED_TRACE(c.ticks);
        // Option 6 is the second one of the right column, so the highlighted entry is tested on
        // the mirrored side.
        const Canvas canvas = painted(menu, {.page = 3, .ticks = c.ticks, .options_cursor = 6});
        const auto frames = sprites_of(canvas, menu[7]);
        ASSERT_EQ(frames.size(), 10u);
        const auto shadows = sprites_of(canvas, menu[9]);
        // The two passes of a name follow each other directly: option u has its shadow at 2u and
        // its coloured pass at 2u + 1.
        ASSERT_EQ(shadows.size(), 20u);  // shadow and coloured pass
        for (uint32_t u = 0; u < 10; ++u) {
            SCOPED_TRACE(u);
            const bool left = u < 5;
            // Five rows 34 apart around the middle: -68, -34, 0, 34 and 68, the same for both
            // columns.
            const float y = float(-68 + 34 * int(u % 5));
            EXPECT_EQ(frames[u].centre, (Point{left ? c.left : -c.left, y}));
            // The right column's frames turn half a turn.
            EXPECT_EQ(frames[u].size[0] < 0, !left);
            // A negative size mirrors an axis. Width and height are negative together, which
            // amounts to the half turn.
            EXPECT_EQ(frames[u].size[1] < 0, !left);
            EXPECT_EQ(frames[u].blend, u == 6 ? Blend::Opaque : Blend::Average);
            const auto& shadow = shadows[2 * u];
            const auto& name = shadows[2 * u + 1];
            // The name sits 2 below its frame's centre on the left and 2 above it on the right, as
            // the offset turns along with the frame.
            EXPECT_EQ(shadow.centre, (Point{left ? c.left : -c.left, y + (left ? 2.0f : -2.0f)}));
            EXPECT_EQ(row_of(shadow, menu[9], 10), u);
            EXPECT_EQ(shadow.blend, Blend::Subtract);
            EXPECT_EQ(shadow.light, (std::array<float, 3>{63, 63, 63}));
            // Both passes share one centre: the first darkens the letters' shape, the second adds
            // the colour to the same pixels.
            EXPECT_EQ(name.centre, shadow.centre);
            EXPECT_EQ(name.blend, Blend::Add);
            EXPECT_EQ(name.light, u == 6 ? (std::array<float, 3>{227, 0, 16}) : (std::array<float, 3>{34, 0, 87}));
        }
    }
}

TEST(FrontendOptions, TextModeNamesTheOptionsInTheCursorsColours) {
    const auto menu = menu_artwork();
    // Tick 20 lies past the slide, so the labels can be compared with the resting columns at -82
    // and 82.
    const Canvas canvas = painted(menu, {.page = 3, .circle_confirms = true, .ticks = 20, .options_cursor = 2}, true);
    EXPECT_TRUE(sprites_of(canvas, menu[9]).empty());
    EXPECT_EQ(sprites_of(canvas, menu[7]).size(), 10u);
    // Ten option names, then the heading, then the prompt; the checks by index below rely on that
    // order.
    ASSERT_EQ(canvas.labels.size(), 12u);
    const std::vector<std::string> names = {"過去記録", "難易度", "サウンドモード", "音量調整", "演奏試聴",
                                            "コントローラー", "振動機能", "メモリーカード", "自動記録", "言語選択"};
    for (size_t u = 0; u < 10; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(canvas.labels[u].text, names[u]);
        EXPECT_EQ(canvas.labels[u].color, rgba(u == 2 ? 0xFF3648F0 : 0xFFB7CFDC));
        EXPECT_FLOAT_EQ(canvas.labels[u].x, u < 5 ? -82 : 82);
        // Over the cell 10 high, centred 2 below or above the frame's centre.
        EXPECT_FLOAT_EQ(canvas.labels[u].y, float(-68 + 34 * int(u % 5)) + (u < 5 ? 2 : -2) - 6);
    }
    EXPECT_EQ(canvas.labels[10].text, "各種設定");
    EXPECT_EQ(canvas.labels[11].text, "○ 決定\u3000× 終了");
    EXPECT_FLOAT_EQ(canvas.labels[11].y, 96 - 0.6f * 6);  // over menu[3], 6 high
}

// Paints each sub page twice from one state, first as art and then as text, so both modes must
// agree on the heading while each keeps its own prompt rules.
TEST(FrontendOptions, SubPagesShowTheirOptionsHeadingAndPrompt) {
    const auto menu = menu_artwork();
    struct Case {
        paint::OptionState state;
        size_t heading_image;
        uint32_t heading_rows;
        uint32_t row;
        Point at;
        const char* name;
    };
    // The headings follow the option's number: options 0 to 4 take row number + 1 of picture 1,
    // options 5 to 9 take row number - 5 of picture 2. Option 1 is thus row 2 of picture 1 and
    // option 9 row 4 of picture 2. The records heading stands at -90 instead of the middle because
    // that page's two tabs share its line on the right.
    const Case cases[] = {
        {{.page = 4, .parent_option = 1}, 1, 6, 2, {0, -96}, "難易度"},
        {{.page = 4, .parent_option = 9}, 2, 5, 4, {0, -96}, "言語選択"},
        {{.page = 5}, 1, 6, 4, {0, -96}, "音量調整"},
        {{.page = 6}, 2, 5, 0, {0, -96}, "コントローラー"},
        {{.page = 7}, 1, 6, 5, {0, -96}, "演奏試聴"},
        {{.page = 8}, 1, 6, 1, {-90, -96}, "過去記録"},
        {{.page = 9}, 2, 5, 2, {0, -96}, "メモリーカード"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = c.state;
        // One button layout for all cases, so a single prompt text can be looked up below.
        state.circle_confirms = true;
        const Canvas art = painted(menu, state);
        const auto heading = sprites_of(art, menu[c.heading_image]);
        ASSERT_EQ(heading.size(), 1u);
        EXPECT_EQ(row_of(heading[0], menu[c.heading_image], c.heading_rows), c.row);
        EXPECT_EQ(heading[0].centre, c.at);
        const auto prompt = sprites_of(art, menu[4]);
        ASSERT_EQ(prompt.size(), 1u);
        EXPECT_EQ(prompt[0].centre, (Point{0, 96}));
        EXPECT_TRUE(art.labels.empty());
        EXPECT_EQ(sprites_of(art, menu[0]).size(), 1u);

        const Canvas text = painted(menu, state, true);
        ASSERT_NE(label(text, c.name), nullptr);
        EXPECT_EQ(label(text, c.name)->color, rgba(0xFFFFFFFF));
        const auto* words = label(text, "○ 決定\u3000× キャンセル");
        if (state.page == 6) {
            EXPECT_EQ(words, nullptr);  // the controls page has no prompt in text
            continue;
        }
        ASSERT_NE(words, nullptr);
        // Only in text does the records page move its prompt, 10 further down; the art prompt was
        // at 96 for every page above. With 3.6 taken off for the height, the labels lie at 102.4
        // and 92.4.
        EXPECT_FLOAT_EQ(words->y, (state.page == 8 ? 106 : 96) - 0.6f * 6);  // menu[4] is 6 high
    }
}

// The cursor is on value 1 in every case, so the second entry has to stand out and the marks have
// to lie at its height.
TEST(FrontendOptions, ValueListsMarkTheCursorsValue) {
    const auto menu = menu_artwork();
    struct Case {
        paint::OptionState state;
        size_t image;
        uint32_t rows;
        uint32_t first;
        std::vector<std::string> words;
        std::vector<float> ys;
    };
    // Picture 13 is shared by several lists: rows 0 to 2 hold the difficulties, 3 and 4 the sound
    // modes, 5 and 6 the yes and no used by both options 6 and 8. The values are spread evenly
    // around the middle, 40, 28 or 20 apart for two, three or four of them.
    const Case cases[] = {
        {{.page = 9, .value_cursor = 1}, 15, 2, 0, {"読込", "保存"}, {-20, 20}},
        {{.page = 4, .parent_option = 1, .value_cursor = 1}, 13, 7, 0, {"易", "普", "難"}, {-28, 0, 28}},
        {{.page = 4, .parent_option = 2, .value_cursor = 1}, 13, 7, 3, {"ステレオ", "モノラル"}, {-20, 20}},
        {{.page = 4, .parent_option = 9, .value_cursor = 1}, 14, 5, 0, {"日本語", "英語", "仏蘭西語", "伊太利亜語"},
         {-30, -10, 10, 30}},
        {{.page = 4, .parent_option = 6, .value_cursor = 1}, 13, 7, 5, {"する", "しない"}, {-20, 20}},
        {{.page = 4, .parent_option = 8, .value_cursor = 1}, 13, 7, 5, {"する", "しない"}, {-20, 20}},
    };
    for (const auto& c : cases) {
        // The first word alone would not tell the cases of options 6 and 8 apart, hence the
        // option's number in the trace.
        SCOPED_TRACE(c.words[0] + " " + std::to_string(c.state.parent_option));
        const Canvas art = painted(menu, c.state);
        const auto values = sprites_of(art, menu[c.image]);
        ASSERT_EQ(values.size(), c.words.size());
        for (size_t j = 0; j < values.size(); ++j) {
            EXPECT_EQ(row_of(values[j], menu[c.image], c.rows), c.first + j);
            EXPECT_EQ(values[j].centre, (Point{15, c.ys[j]}));
            EXPECT_EQ(values[j].blend, Blend::Subtract);
            // The words are subtracted from what lies below, so the stronger light of 128 makes
            // the chosen value the darker one.
            EXPECT_EQ(values[j].light[0], j == 1 ? 128 : 32);
        }
        // The mark is drawn in two passes: full white subtracted, which takes the ground under it
        // to black, then a red added on top.
        const auto marks = sprites_of(art, menu[6]);
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0].centre, (Point{-38, c.ys[1]}));
        EXPECT_EQ(marks[0].blend, Blend::Subtract);
        EXPECT_EQ(marks[0].light, (std::array<float, 3>{255, 255, 255}));
        EXPECT_EQ(marks[1].blend, Blend::Add);
        EXPECT_EQ(marks[1].light, (std::array<float, 3>{143, 8, 10}));
        EXPECT_EQ(sprites_of(art, menu[5]).size(), 1u);

        const Canvas text = painted(menu, c.state, true);
        for (size_t j = 0; j < c.words.size(); ++j) {
            const auto* l = label(text, c.words[j]);
            ASSERT_NE(l, nullptr) << c.words[j];
            // Text mode keeps the same contrast: the chosen value gets the darker of the two
            // colours.
            EXPECT_EQ(l->color, rgba(j == 1 ? 0xFF161B28 : 0xFF4E6477));
        }
    }
}

TEST(FrontendOptions, TheLanguageListOpensOnTheFrontEndsLanguage) {
    // Japanese first, then English, French and Italian.
    const auto menu = menu_artwork();
    for (const auto& [language, word] : std::vector<std::pair<uint8_t, std::string>>{
             {3, "日本語"}, {0, "英語"}, {1, "仏蘭西語"}, {2, "伊太利亜語"}}) {
        SCOPED_TRACE(word);
        // The list starts with language 3, so a language's place is its number plus one, wrapped
        // at four: 3 goes to 0, 0 to 1, 1 to 2 and 2 to 3.
        const uint64_t cursor = (uint64_t(language) + 1) % 4;
        const Canvas text = painted(menu, {.page = 4, .parent_option = 9, .value_cursor = cursor}, true);
        const auto* l = label(text, word);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->color, rgba(0xFF161B28));
    }
}

// The two ends of the range fix the knob's travel: volume 0 puts it at x 10 and 127 at x 90, with
// the track centred between them at 50. Rows lie at -24 and 24.
TEST(FrontendOptions, VolumeKnobsFollowTheVolumes) {
    const auto menu = menu_artwork();
    const Canvas canvas = painted(menu, {.page = 5, .row_cursor = 1, .volumes = {127, 0}});
    const auto knobs = sprites_of(canvas, menu[20]);
    ASSERT_EQ(knobs.size(), 2u);
    EXPECT_EQ(knobs[0].centre, (Point{90, -24}));
    EXPECT_EQ(knobs[1].centre, (Point{10, 24}));
    const auto tracks = sprites_of(canvas, menu[19]);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].centre, (Point{50, 24}));
    const auto rows = sprites_of(canvas, menu[16]);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].light[0], 32);
    EXPECT_EQ(rows[1].light[0], 128);
    EXPECT_EQ(rows[1].centre, (Point{-25, 24}));

    const Canvas text = painted(menu, {.page = 5, .volumes = {127, 0}}, true);
    // With no button layout given, the cross confirms and the circle cancels. The row names come
    // after heading and prompt, which is why the colours are checked at labels 2 and 3.
    EXPECT_EQ(texts(text), (std::vector<std::string>{"音量調整", "× 決定\u3000○ キャンセル", "音楽", "効果音"}));
    EXPECT_EQ(text.labels[2].color, rgba(0xFF161B28));
    EXPECT_EQ(text.labels[3].color, rgba(0xFF4E6477));
}

TEST(FrontendOptions, MusicTestShowsTwoDigitsPerRow) {
    const auto menu = menu_artwork();
    const Canvas canvas = painted(menu, {.page = 7, .music_test = {12, 5}});
    const auto cells = sprites_of(canvas, menu[21]);
    ASSERT_EQ(cells.size(), 4u);
    // Digit and x of each cell. Track 12 gives 1 and 2, track 5 is padded to 0 and 5, the tens at
    // 65 and the units at 81.
    const std::array<std::pair<float, float>, 4> expected = {{{1, 65}, {2, 81}, {0, 65}, {5, 81}}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The digit picks the column of the strip: digit 5 starts at 14 * 5 = 70.
        EXPECT_EQ(cells[i].source, (std::array<float, 4>{14 * expected[i].first, 0, 14, 16}));
        EXPECT_EQ(cells[i].centre, (Point{expected[i].second, i < 2 ? -24.0f : 24.0f}));
    }
    ASSERT_EQ(sprites_of(canvas, menu[17]).size(), 2u);

    Canvas text = painted(menu, {.page = 7, .music_test = {12, 5}}, true);
    EXPECT_TRUE(sprites_of(text, menu[21]).empty());
    std::vector<std::string> numbers;
    // Digits are told from the other labels by their size alone: 12.8 is 0.8 of the cell's height
    // of 16. The comparison is exact.
    for (const auto& l : text.labels)
        if (l.size == 12.8f) {
            numbers.push_back(l.text);
            EXPECT_FLOAT_EQ(l.max_width, 14);
        }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "0", "5"}));
    EXPECT_FLOAT_EQ(label(text, "2")->x, 81);
    EXPECT_FLOAT_EQ(label(text, "2")->y, -24 - 9.6f);
    ASSERT_NE(label(text, "効果音・音声"), nullptr);
}

TEST(FrontendOptions, ControlsLabelEachPositionWithTheSchemesAction) {
    const auto menu = menu_artwork();
    paint::OptionState state{.page = 6, .value_cursor = 2};
    // Every position gets its own point, from (-70, 10) to (70, 17), so an action drawn at another
    // position's place shows up.
    for (size_t p = 0; p < 8; ++p) state.label_points[p] = {int16_t(-70 + 20 * int(p)), int16_t(10 + int(p))};
    // Only scheme 2 is filled in, the one the cursor selects, so actions taken from another scheme
    // would not match.
    state.actions[2] = {5, 4, 3, 9, 2, 1, 0, -1};  // 9 and -1 draw nothing
    const Canvas canvas = painted(menu, state);
    const auto scheme = sprites_of(canvas, menu[12]);
    ASSERT_EQ(scheme.size(), 1u);
    EXPECT_EQ(row_of(scheme[0], menu[12], 4), 2u);
    EXPECT_EQ(scheme[0].centre, (Point{0, -62}));
    const auto actions = sprites_of(canvas, menu[11]);
    ASSERT_EQ(actions.size(), 6u);
    // Positions 3 and 7 are left out, since they hold the two actions that draw nothing; the
    // others keep their order.
    const std::array<size_t, 6> positions = {0, 1, 2, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) {
        const size_t p = positions[i];
        EXPECT_EQ(row_of(actions[i], menu[11], 6), uint32_t(state.actions[2][p]));
        EXPECT_EQ(actions[i].centre, (Point{float(state.label_points[p][0]), float(state.label_points[p][1])}));
        EXPECT_EQ(actions[i].blend, Blend::Subtract);
    }
    const Canvas text = painted(menu, state, true);
    // After heading and scheme name come the actions in order of position, from action 5 down to
    // action 0 with the two undrawn ones skipped. No prompt is among them.
    EXPECT_EQ(texts(text), (std::vector<std::string>{"コントローラー", "その弐", "斬る", "跳ぶ", "隠れる", "忍具使用",
                                                     "視点変更", "忍具選択"}));
}

// Mission m (1-10, 0 training) on stage (m + 3) % 11.
morvek_pc::campaign::Campaign records_campaign() {
    // Stages are listed in mission order but carry a shifted index: mission 1 has stage 4 and
    // mission 8 has stage 0. Records are kept by stage index, so a mix-up of mission number, list
    // place and stage index would pick the wrong record.
    morvek_pc::campaign::Campaign campaign;
    for (uint64_t m = 0; m < 11; ++m) {
        morvek_assets::game::Stage stage;
        stage.mission = int32_t(m);
        stage.index = (m + 3) % 11;
        campaign.stages.push_back(stage);
    }
    return campaign;
}

TEST(FrontendRecords, WithoutAFilledRecordOnlyTabsHeadingAndPromptShow) {
    const auto menu = menu_artwork();
    auto campaign = records_campaign();
    // Stage 4 is mission 1, which does exist, so only the hero keeps this record off the page:
    // row_cursor 1 asks for records[1].
    campaign.progress.records[0][4][0] = {.enemies = 3};  // the other hero's
    const Canvas canvas = painted(menu, {.page = 8, .circle_confirms = true, .row_cursor = 1}, false, campaign);
    // Background, heading, prompt, two tabs.
    ASSERT_EQ(canvas.frame->batches.size(), 5u);
    const auto first = sprites_of(canvas, menu[23]);
    const auto second = sprites_of(canvas, menu[24]);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The tab of the hero shown is opaque, the other one is only added at a quarter.
    EXPECT_EQ(first[0].centre, (Point{40, -96}));
    EXPECT_EQ(first[0].blend, Blend::AddQuarter);
    EXPECT_EQ(second[0].centre, (Point{120, -96}));
    EXPECT_EQ(second[0].blend, Blend::Opaque);
    const Canvas text = painted(menu, {.page = 8, .row_cursor = 1}, true, campaign);
    EXPECT_EQ(texts(text), (std::vector<std::string>{"過去記録", "× 決定\u3000○ キャンセル"}));
}

// The records cover a mission with two layouts filled, a negative score and clock, the training
// and a mission without a stage entry. Three rows should remain, and each reading is traced
// through its cells.
TEST(FrontendRecords, RowsShowRanksBestScoreAndBestTime) {
    const auto menu = menu_artwork();
    auto campaign = records_campaign();
    auto& hero = campaign.progress.records[1];
    // Clocks run at 30 a second and the rest is dropped: 65 * 30 + 29 is still 65 s. Mission 2
    // takes the higher score, 370 over 100, and the shorter time, 65 s over 100 s.
    hero[(2 + 3) % 11][1] = {.enemies = 1, .friend_hits = 1, .clock = 65 * 30 + 29};  // mission 2: 370, 65 s
    hero[(2 + 3) % 11][2] = {.enemies = 1, .found = 10, .clock = 100 * 30};            // 100
    hero[(7 + 3) % 11][0] = {.enemies = 1, .found = 15, .friend_hits = 4, .clock = -5};  // mission 7: −120
    hero[3][0] = {.enemies = 1, .criticals = 1, .clock = 600 * 30};                      // training: 420, 10:00
    campaign.stages.erase(campaign.stages.begin() + 9);  // mission 9 has no entry
    // This record is filled and belongs to the chosen hero, but the list no longer has a stage for
    // its mission, so it must not add a row.
    hero[(9 + 3) % 11][0] = {.enemies = 2};
    const Canvas canvas = painted(menu, {.page = 8, .row_cursor = 1}, false, campaign);

    const auto names = sprites_of(canvas, menu[26]);
    ASSERT_EQ(names.size(), 3u);
    // Mission m uses row m - 1 of the names and the training the last row, 10, which also puts it
    // below the numbered missions.
    const std::array<uint32_t, 3> rows = {1, 6, 10};
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(row_of(names[n], menu[26], 11), rows[n]);
        // Rows close up: missions without a record leave no gap, so missions 2 and 7 and the
        // training stand at -65, -50 and -35.
        EXPECT_EQ(names[n].centre, (Point{-132, float(15 * int(n) - 65)}));
        EXPECT_EQ(names[n].blend, Blend::Add);
    }
    const auto filled = sprites_of(canvas, menu[28]);
    // One cell for each filled layout. Layouts 0, 1 and 2 have their columns at -77, -10 and 57,
    // so mission 2 fills the second and third, mission 7 and the training the first.
    ASSERT_EQ(filled.size(), 4u);
    EXPECT_EQ(filled[0].centre, (Point{-10, -64}));
    EXPECT_EQ(filled[1].centre, (Point{57, -64}));
    EXPECT_EQ(filled[2].centre, (Point{-77, -49}));
    const auto ranks = sprites_of(canvas, menu[25]);
    ASSERT_EQ(ranks.size(), 4u);
    // Cells from rank 4 down: rank 3, 1, 0 and 4.
    EXPECT_EQ(row_of(ranks[0], menu[25], 5), 1u);
    EXPECT_EQ(row_of(ranks[1], menu[25], 5), 3u);
    EXPECT_EQ(row_of(ranks[2], menu[25], 5), 4u);
    EXPECT_EQ(row_of(ranks[3], menu[25], 5), 0u);
    EXPECT_EQ(ranks[1].centre, (Point{57, -65}));

    // Column digits: mission 2's best score 370 and 1:05; mission 7's −120
    // without its sign and 0:00; training's 420 and 10:00.
    const auto digits = sprites_of(canvas, menu[22]);
    struct Digit {
        uint32_t value;
        float x;
        float y;
    };
    // In drawing order: the score from its units leftwards at 116, 110 and 104, then the minutes'
    // units at 133 with the tens at 127 only for 10:00, then the seconds' tens and units at 145
    // and 151. So 370 comes as 0, 7, 3. Each row lies 15 below the last.
    const std::vector<Digit> expected = {{0, 116, -63}, {7, 110, -63}, {3, 104, -63}, {1, 133, -63}, {0, 145, -63},
                                         {5, 151, -63}, {0, 116, -48}, {2, 110, -48}, {1, 104, -48}, {0, 133, -48},
                                         {0, 145, -48}, {0, 151, -48}, {0, 116, -33}, {2, 110, -33}, {4, 104, -33},
                                         {0, 133, -33}, {1, 127, -33}, {0, 145, -33}, {0, 151, -33}};
    ASSERT_EQ(digits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row_of(digits[i], menu[22], 10), expected[i].value);
        EXPECT_EQ(digits[i].centre, (Point{expected[i].x, expected[i].y}));
    }
    const auto separators = sprites_of(canvas, menu[29]);
    ASSERT_EQ(separators.size(), 3u);
    EXPECT_EQ(separators[0].centre, (Point{139, -63}));
    const auto heading = sprites_of(canvas, menu[27]);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].centre, (Point{25, -77}));
    EXPECT_EQ(heading[0].blend, Blend::Add);
}

TEST(FrontendRecords, TextModeShowsJapaneseRanksAndTheColumnWords) {
    const auto menu = menu_artwork();
    auto campaign = records_campaign();
    // Mission 4 is stage 7, and its third layout puts the rank in the column at 57.
    campaign.progress.records[0][(4 + 3) % 11][2] = {.enemies = 2, .found = 5, .clock = 90};  // mission 4: 200
    const Canvas text = painted(menu, {.page = 8}, true, campaign);
    const auto* rank = label(text, "中忍");
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->color, rgba(labels::rank_color(2)));
    EXPECT_FLOAT_EQ(rank->x, 57);
    ASSERT_NE(label(text, "四乃巻"), nullptr);
    EXPECT_EQ(label(text, "四乃巻")->color, rgba(0xFFCC90DC));
    // Word, x and greatest width of each column heading. The first three stand over the layout
    // columns, the last two over the score and the time.
    for (const auto& [word, x, width] : std::vector<std::tuple<std::string, float, float>>{
             {"配置一", -77, 60}, {"配置二", -10, 60}, {"配置三", 57, 60}, {"点", 116, 12}, {"時", 142, 16}}) {
        const auto* l = label(text, word);
        ASSERT_NE(l, nullptr) << word;
        EXPECT_FLOAT_EQ(l->x, x);
        EXPECT_FLOAT_EQ(l->max_width, width);
        // The words replace picture 27, which is 12 high and centred at -77, so they lie at -77 -
        // 7.2 = -84.2.
        EXPECT_FLOAT_EQ(l->y, -77 - 0.6f * 12);
        EXPECT_EQ(l->color, rgba(0xFF68CA68));
    }
    ASSERT_NE(label(text, ":"), nullptr);
    EXPECT_TRUE(sprites_of(text, menu[27]).empty());
}

// The kit disc's front end on each option page, painted and looked at.
TEST(FrontendOptions, TheKitDiscsOptionPagesPaintInBothModes) {
    const auto& kit = morvek_test::kit_front_end();
    auto campaign = kit.campaign;
    // One filled record gives the records page a row to draw. It is stored under the first stage's
    // index, not under its place in the list.
    campaign.progress.records[0][campaign.stages[0].index][1] = {.enemies = 3, .clock = 2000};
    auto made = Frontend::create(kit.assets, "", campaign, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Frontend& f = *made;
    using Tag = Page::Tag;
    struct Case {
        const char* name;
        Page page;
    };
    // Blank has to stay first, as its pixels become the background the other pages are compared
    // with.
    const Case cases[] = {{"blank", {Tag::Blank}},       {"options", {Tag::Options}},   {"choice", Page::choice(9)},
                          {"volume", {Tag::Volume}},     {"controls", {Tag::Controls}}, {"music", {Tag::MusicTest}},
                          {"records", {Tag::Records}},   {"card", {Tag::MemoryCard}}};
    std::vector<uint8_t> background;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.set_page(c.page);
        f.options_cursor = 3;
        // Past the 13 ticks of the slide, so the option columns are painted at rest.
        f.page_ticks = 30;
        f.canvas.text_mode = false;
        f.paint(campaign);
        EXPECT_EQ(morvek_test::write_canvas_png(std::string("frontend_options_") + c.name, f.canvas), "");
        // The background fills the canvas; every page but Blank draws on it.
        EXPECT_EQ(morvek_test::canvas_rgba(f.canvas, 0, 239)[3], 255);
        if (c.page.tag == Tag::Blank) background = f.canvas.pixels;
        // Holds in both directions: Blank must equal the stored background and each other page
        // must differ from it.
        EXPECT_EQ(f.canvas.pixels == background, c.page.tag == Tag::Blank);
        f.canvas.text_mode = true;
        f.paint(campaign);
        // Repainting the same page in text mode must leave labels on each page but Blank.
        EXPECT_EQ(f.canvas.labels.empty(), c.page.tag == Tag::Blank);
    }
}

// The kit disc's slider pages name their two rows on the art, as a disc's
// pictures do: inside each row's name cell some pixels stand out from the
// rest (the words' strokes), where a cell without words is one colour.
TEST(FrontendOptions, TheKitDiscsSliderPagesNameTheirRowsOnTheArt) {
    const auto& kit = morvek_test::kit_front_end();
    auto made = Frontend::create(kit.assets, "", kit.campaign, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Frontend& f = *made;
    for (const Page::Tag tag : {Page::Tag::Volume, Page::Tag::MusicTest}) {
        f.set_page({tag});
        f.page_ticks = 30;
        f.canvas.text_mode = false;
        f.paint(kit.campaign);
        // Row r's name cell, 64 x 16, is centred 25 left of the middle and
        // 48 r - 24 down; its inside, clear of the cell's edges and of the
        // slider's track on its right.
        for (uint32_t r = 0; r < 2; ++r) {
            SCOPED_TRACE(testing::Message() << (tag == Page::Tag::Volume ? "volume" : "music test") << " row " << r);
            // Counts the pixels of each colour within one cell. The commonest colour is taken as
            // the ground and all others as strokes, so the test needs no knowledge of the
            // artwork's colours.
            std::map<morvek_test::Rgba, size_t> colours;
            // Canvas rows count from the top, so the middle is 120 and the two cells are centred
            // on 96 and 144.
            const uint32_t cy = 120 + 48 * r - 24;
            for (uint32_t y = cy - 6; y <= cy + 6; ++y)
                for (uint32_t x = 160 - 25 - 28; x <= 160 - 25 + 24; ++x) ++colours[morvek_test::canvas_rgba(f.canvas, x, y)];
            size_t most = 0, all = 0;
            for (const auto& [colour, count] : colours) {
                most = std::max(most, count);
                all += count;
            }
            // The inspected part is 53 x 13, or 689 pixels. A cell of one colour leaves 0 beside
            // the commonest and fails here.
            EXPECT_GE(all - most, 40u);   // strokes of two words or more
            // At most 344 of the 689 may differ from the ground, so a cell full of noise or
            // shading does not pass for words.
            EXPECT_LE(all - most, all / 2);
        }
    }
}

}  // namespace
}  // namespace option_pages_test
