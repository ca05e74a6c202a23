// The pages between missions painted from synthetic artwork: the results
// sheet, the briefing's narration columns and the item shop. Every picture
// has its own colour, so a recorded batch's key tells which was drawn; the
// number strip's cells are told apart by their source x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/calligraphy.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/preparation.h"
#include "pc/frontend/results.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/kit_front_end.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/status_checks.h"

namespace results_pages_test {
namespace {

namespace raster = morvek_pc::frontend::raster;
namespace results = morvek_pc::frontend::results;
namespace preparation = morvek_pc::frontend::preparation;
namespace labels = morvek_pc::frontend::labels;
namespace draw = morvek_pc::frontend::draw;
namespace progress = morvek_core::progress;
using morvek_assets::frontend::Image;
using morvek_pc::campaign::Campaign;
using morvek_test::image_key;
using morvek_test::RecordedSprite;
using morvek_test::sprites_of;
using morvek_test::ran;
using morvek_test::word;
using raster::Blend;
using raster::Canvas;
using Point = std::array<float, 2>;

// Finds the first label with exactly this text, or null. The pointer goes into the canvas's own
// list, so it is valid only while that canvas lives and no label is added or removed.
const morvek_pc::fonts::Text* label(const Canvas& canvas, const std::string& text) {
    const auto found = std::find_if(canvas.labels.begin(), canvas.labels.end(), [&](auto& l) { return l.text == text; });
    return found == canvas.labels.end() ? nullptr : &*found;
}

// Unpacks a colour with red in the lowest byte and alpha in the highest, the same order the canvas
// uses for its labels.
std::array<uint8_t, 4> rgba(uint32_t colour) {
    return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
}

// Every picture a distinct solid colour; sizes chosen so that top-left
// placements differ from centred ones.
struct Art {
    // The pages are handed pointers to pictures held in this struct, so an Art must outlive the
    // sheets made from it.
    preparation::Artwork artwork;
    Image results_sheet = morvek_test::solid_picture(320, 240, word(1, 2, 3));
    Image number_strip = morvek_test::solid_picture(156, 10, word(31, 31, 31, true));
    std::vector<Image> ranks;

    // The second colour channel separates the groups (9, 11, 13 and 15) and the first separates
    // the pictures within a group. Heights grow with the index where a picture is placed by its
    // corner, so a wrong picture also shows as a wrong centre.
    Art() {
        artwork.shop = morvek_test::rows_picture(192, 240, 24, 1);
        artwork.mission_results = morvek_test::solid_picture(320, 240, word(2, 2, 3));
        artwork.training_results = morvek_test::solid_picture(320, 240, word(3, 2, 3));
        for (uint16_t i = 0; i < 21; ++i)
            artwork.descriptions.push_back(morvek_test::solid_picture(100, 30 + i, word(i, 9, 1)));
        for (uint16_t i = 0; i < 7; ++i)
            artwork.training_marks.push_back(morvek_test::solid_picture(20, 10 + i, word(i, 11, 2)));
        for (uint16_t i = 0; i < 20; ++i) artwork.icons[i] = morvek_test::solid_picture(16, 14, word(i, 13, 3));
        artwork.cursor = morvek_test::solid_picture(24, 24, word(5, 5, 20));
        artwork.digits = morvek_test::solid_picture(60, 9, word(6, 6, 21));
        for (uint16_t i = 0; i < 5; ++i) ranks.push_back(morvek_test::solid_picture(60 + i, 20, word(i, 15, 4)));
    }
    results::Sheets sheets() const { return {&results_sheet, &number_strip, ranks}; }
};

// Missions 0 to 10 on stages 0 to 10; mission 3 on stage 8, which rewards
// item 12.
Campaign campaign_with_stages() {
    Campaign campaign;
    campaign.stages.resize(11);
    for (uint64_t i = 0; i < 11; ++i) {
        campaign.stages[i].index = i;
        campaign.stages[i].mission = int32_t(i);
    }
    // After the swap mission 3 belongs to stage 8 and mission 8 to stage 3. Code that used the
    // mission number directly as a stage index would pick the wrong stage and fail the reward and
    // score checks.
    std::swap(campaign.stages[3].mission, campaign.stages[8].mission);
    campaign.stages[8].param = 12;
    campaign.stages[0].param = 7;
    return campaign;
}

// Puts the report into the Results screen, the state in which the results page draws. The report
// is copied, so later changes to the caller's variable do not reach the campaign.
Campaign on_results(uint64_t mission, const progress::Outcome& report) {
    Campaign campaign = campaign_with_stages();
    campaign.options.mission = mission;
    campaign.screen = morvek_pc::campaign::screen::Results{report};
    return campaign;
}

// The number strip's cells: 0-9 the digits, '-' at 120, ':' the cell at 132
// and '/' the cell at 144, by their centres.
std::map<Point, char> strip_cells(const Canvas& canvas, const Image& strip) {
    // Turns recorded strip sprites back into characters: source x divided by the cell width of 12
    // gives the cell, so x 60 is '5' and x 120 the minus. Keyed by centre, two cells drawn at one
    // spot would collapse into one.
    std::map<Point, char> out;
    for (const auto& s : sprites_of(canvas, strip)) {
        const int code = int(s.source[0]) / 12;
        out[s.centre] = code < 10 ? char('0' + code) : code == 10 ? '-' : code == 11 ? ':' : '/';
    }
    return out;
}

// The number whose last cell has its top-left corner at (x, y), read
// leftward cell by cell, at most `most` of them (strip 10 high).
std::string number_at(const std::map<Point, char>& cells, float x, float y, size_t most = 9) {
    // Cells are 12 × 10, so a top-left corner (x, y) has its centre at (x + 6, y + 5). For "120"
    // at (82, -53) the centres 88, 76 and 64 at y -48 are read in turn, and each character goes in
    // front of the last. The first gap ends the number; an empty string means that no cell was
    // there.
    std::string out;
    for (float cx = x + 6; out.size() < most; cx -= 12) {
        const auto found = cells.find(Point{cx, y + 5});
        if (found == cells.end()) break;
        out.insert(out.begin(), found->second);
    }
    return out;
}

// Records the page rather than painting it, so that tests can ask which picture was drawn, where
// and with what light.
Canvas paint_results(const Art& art, const Campaign& campaign, uint32_t ticks, bool text = false) {
    Canvas canvas = morvek_test::recording_canvas();
    canvas.text_mode = text;
    results::results_page(canvas, art.artwork, art.sheets(), campaign, {.ticks = ticks});
    return canvas;
}

progress::Outcome mission_report() {
    // The clock runs at 30 per second. The 29 extra ticks are almost another second and must be
    // dropped: the time is 1:05, not 1:06.
    progress::Outcome report;
    report.result = {.bosses = 1, .enemies = 14, .found = 2, .murders = 3, .criticals = 6, .friend_hits = 1,
                     .clock = 65 * 30 + 29};
    report.breakdown = {.stealth_kills = 120, .other_kills = 15, .civilian_penalty = -30, .undetected_bonus = 160,
                        .total = 265, .grade = 2};
    return report;
}

TEST(FrontendResults, TheMissionTableShowsTheRunBesideTheStoredRecord) {
    const Art art;
    auto report = mission_report();
    report.stored = {.bosses = 1, .enemies = 9, .found = 1, .murders = 2, .criticals = 4, .friend_hits = 2};
    // Mission 3 sits on stage 8, so the stored record has to be scored with that stage's rules to
    // match the right-hand column.
    const auto best = report.stored.score(8);
    const Canvas canvas = paint_results(art, on_results(3, report), 0);
    const auto cells = strip_cells(canvas, art.number_strip);
    struct Shown {
        float x;
        float y;
        std::string text;
        size_t most = 9;  // 1 for a seconds digit beside the tens
    };
    // The first row of counts shows 6 criticals beside 13, the 14 enemies less the 1 boss; the row
    // below shows 3 murders beside all 14. The seconds digits at x 85 and 97 touch, so the last is
    // read with a limit of one cell, or it would come back as "05".
    const Shown shown[] = {
        // 1 minute 5 seconds: three digits, never a single seconds number.
        {65, -93, "1"}, {85, -93, "0"}, {97, -93, "5", 1},
        {10, -53, "6"}, {40, -53, "13"}, {82, -53, "120"}, {127, -53, std::to_string(best.stealth_kills)},
        {10, -26, "3"}, {40, -26, "14"}, {82, -26, "15"}, {127, -26, std::to_string(best.other_kills)},
        {28, 1, "2"}, {82, 1, "160"}, {127, 1, std::to_string(best.undetected_bonus)},
        {28, 27, "1"}, {82, 27, "-30"}, {127, 27, std::to_string(best.civilian_penalty)},
        {82, 57, "265"}, {127, 57, std::to_string(best.total)},
    };
    size_t drawn = 0;
    for (const auto& s : shown) {
        EXPECT_EQ(number_at(cells, s.x, s.y, s.most), s.text) << s.x << ", " << s.y;
        drawn += s.text.size();
    }
    // The cells found must equal the characters expected, so a stray digit or separator elsewhere
    // on the sheet fails the test as well.
    EXPECT_EQ(cells.size(), drawn);
    // Stage 8 punishes being found twice as hard: the stored record's own
    // stage was used.
    EXPECT_EQ(best.undetected_bonus, report.stored.score(8).undetected_bonus);
    // Guards the test itself: if both stages scored the record alike, using the wrong one would go
    // unnoticed.
    EXPECT_NE(report.stored.score(8).undetected_bonus, report.stored.score(3).undetected_bonus);

    // No previous record: every best column shows 0.
    report.stored = {};
    // With an empty stored record the best column must still be drawn, as a single 0 in each of
    // the five rows, instead of staying blank.
    const auto empty = strip_cells(paint_results(art, on_results(3, report), 0), art.number_strip);
    for (const float y : {-53.0f, -26.0f, 1.0f, 27.0f, 57.0f}) EXPECT_EQ(number_at(empty, 127, y), "0") << y;
}

// The kit disc's number strip, which every Results sheet and the shop's
// counts are drawn from, shows each of its 13 characters as a picture of
// its own: a player reads 0 apart from 9 and a minus apart from a 1.
TEST(FrontendResults, TheKitsNumberStripDrawsEachCharacterApart) {
    const auto& kit = morvek_test::kit_front_end();
    auto made = morvek_pc::frontend::Frontend::create(kit.assets, "", kit.campaign, {});
    ASSERT_TRUE(made.ok()) << made.error();
    const Image& strip = made->number_strip;
    ASSERT_EQ(strip.width, 156u);
    const size_t cells = strip.width / 12;
    ASSERT_EQ(cells, 13u);
    // A set keeps one copy of equal shapes, so its final size equals the number of cells only if
    // no two characters look the same.
    std::set<std::vector<bool>> shapes;
    for (size_t cell = 0; cell < cells; ++cell) {
        std::vector<bool> lit;
        size_t count = 0;
        for (size_t y = 0; y < strip.height; ++y)
            for (size_t x = cell * 12; x < cell * 12 + 12; ++x) {
                // The picture's first pixel carries its identity, not ink.
                const bool on = (x != 0 || y != 0) && (strip.pixels[y * strip.width + x] & 0x7FFF) != 0;
                lit.push_back(on);
                count += on;
            }
        // The minimum of lit pixels catches a blank cell, which would otherwise pass as one more
        // distinct shape.
        EXPECT_GE(count, 4u) << "cell " << cell;
        shapes.insert(lit);
    }
    EXPECT_EQ(shapes.size(), cells);
}

TEST(FrontendResults, TheSheetFollowsTheMissionAndOnlyTheResultsPhaseDraws) {
    const Art art;
    struct Case {
        uint64_t mission;
        const Image* sheet;
    };
    // Mission 10 takes the sheet handed over separately, mission 0 the training sheet, and
    // missions 1 and 9, the ends of the range between, the ordinary one.
    for (const Case c : {Case{10, &art.results_sheet}, Case{0, &art.artwork.training_results},
                         Case{1, &art.artwork.mission_results}, Case{9, &art.artwork.mission_results}}) {
        SCOPED_TRACE(c.mission);
        const Canvas canvas = paint_results(art, on_results(c.mission, mission_report()), 0);
        const auto sheet = sprites_of(canvas, *c.sheet);
        ASSERT_EQ(sheet.size(), 1u);
        EXPECT_EQ(sheet[0].centre, (Point{0, 0}));
        // The sheet must be the first sprite recorded, because later sprites are drawn over it.
        EXPECT_EQ(morvek_test::recorded_sprites(*canvas.frame)[0].key, image_key(*c.sheet));
    }
    // The report is replaced along with the screen, so there is nothing to show and not even the
    // background may be recorded.
    Campaign elsewhere = on_results(3, mission_report());
    elsewhere.screen = morvek_pc::campaign::screen::Playing{};
    EXPECT_TRUE(paint_results(art, elsewhere, 0).frame->batches.empty());
}

TEST(FrontendResults, TheRankPulsesAndItsNameVanishesWhileTheSineIsNegative) {
    const Art art;
    auto report = mission_report();
    report.breakdown.grade = 3;
    const Campaign campaign = on_results(3, report);
    const uint32_t colour = labels::rank_color(3);
    for (const uint32_t ticks : {0u, 10u, 22u, 45u, 60u, 80u}) {
        SCOPED_TRACE(ticks);
        // One pulse takes 90 ticks: tick 22 is close to the peak, 45 crosses zero and 60 and 80
        // lie in the negative half.
        const double sine = std::sin(double(ticks) * 6.283185307179586 / 90);
        const Canvas art_mode = paint_results(art, campaign, ticks);
        const auto rank = sprites_of(art_mode, art.ranks[3]);
        ASSERT_EQ(rank.size(), 1u);
        // Picture 3 is 63 × 20 with its top-left corner at (-29, 78), so the centre is (2.5, 88).
        EXPECT_EQ(rank[0].centre, (Point{63.0f / 2 - 29, 10 + 78}));
        EXPECT_EQ(rank[0].blend, Blend::Add);
        // The sine term is cut to a whole number before it is added. At tick 60 the sine is
        // -0.866, 127 times that is -109.98 and becomes -109, and the light is 18. The picture
        // therefore stays faintly visible.
        EXPECT_FLOAT_EQ(rank[0].light[0], float(std::clamp(127 + int(127 * sine), 0, 255)));
        EXPECT_TRUE(art_mode.labels.empty());

        const Canvas text = paint_results(art, campaign, ticks, true);
        EXPECT_TRUE(sprites_of(text, art.ranks[3]).empty());
        const auto* name = label(text, std::string(labels::rank(0, 3)));
        ASSERT_NE(name, nullptr);
        // The name behaves differently from the picture: its alpha follows the sine itself, so it
        // is 0 through the whole negative half. At tick 10 the sine is 0.643 and the alpha 164.
        const auto alpha = uint8_t(std::clamp(255 * sine + 0.5, 0.0, 255.0));
        EXPECT_EQ(name->color[3], alpha);
        if (sine < 0) {
            EXPECT_EQ(name->color[3], 0);
        }
        for (int c = 0; c < 3; ++c) {
            // The colour swings between black and full brightness about a midpoint of one half,
            // separately from alpha. The added 0.5 rounds to the nearest whole number before the
            // cast cuts off the fraction.
            const double want = double((colour >> (8 * c)) & 0xFF) * (0.5 * sine + 0.5) + 0.5;
            EXPECT_EQ(name->color[size_t(c)], uint8_t(std::clamp(want, 0.0, 255.0))) << c;
        }
    }
}

TEST(FrontendResults, TheTopRankShowsTheStagesRewardItem) {
    const Art art;
    auto report = mission_report();
    struct Case {
        int16_t grade;
        int32_t reward;
        bool shown;
    };
    // Both conditions are needed: grade 4 and a reward that names an existing picture. Rewards 20
    // and -1 lie just outside the 20 icons and must draw nothing rather than index past the array.
    for (const Case c : {Case{4, 12, true}, Case{3, 12, false}, Case{4, 20, false}, Case{4, -1, false}}) {
        SCOPED_TRACE(testing::Message() << c.grade << " " << c.reward);
        report.breakdown.grade = c.grade;
        Campaign campaign = on_results(3, report);
        campaign.stages[8].param = c.reward;
        const Canvas canvas = paint_results(art, campaign, 30);
        size_t icons = 0;
        // Summing over all icons catches a wrong picture as well as a missing one.
        for (const auto& icon : art.artwork.icons) icons += sprites_of(canvas, icon).size();
        ASSERT_EQ(icons, c.shown ? 1u : 0u);
        if (!c.shown) continue;
        const auto icon = sprites_of(canvas, art.artwork.icons[12]);
        ASSERT_EQ(icon.size(), 1u);
        EXPECT_EQ(icon[0].centre, (Point{8 - 128, 7 + 49}));
        EXPECT_EQ(icon[0].blend, Blend::Opaque);
        // The icon pulses with the cosine on the same 90-tick period, by 80 around 127. Tick 30 is
        // a third of the way, where the cosine is about -0.5. The offset is cut toward zero before
        // it is added, and the expected value repeats that step.
        EXPECT_FLOAT_EQ(icon[0].light[0], float(127 + int(80 * std::cos(30 * 6.283185307179586 / 90))));
    }
}

// In training the upper rows show the run just finished, while the lower three come from the
// attempts kept in the campaign's progress. The report's placement names which of the three is the
// current one.
TEST(FrontendResults, TheTrainingShowsItsRowsAndTheLastThreeAttempts) {
    const Art art;
    progress::Outcome report;
    report.placement = 1;
    report.result = {.bosses = 2, .enemies = 7, .found = 3, .murders = 1, .criticals = 4, .clock = 10 * 1800 + 42 * 30};
    report.breakdown = {.stealth_kills = 80, .other_kills = 5, .undetected_bonus = 40, .total = 125, .grade = 4};
    // Mission 0 is on stage 0, whose reward is item 7; that is the icon expected further down.
    Campaign campaign = on_results(0, report);
    campaign.progress.trainings[0] = {.character = 0, .grade = 4, .clock = 3 * 30};
    campaign.progress.trainings[1] = {.character = 1, .grade = 2, .clock = 61 * 30};
    campaign.progress.trainings[2] = {.character = 9, .grade = 0, .clock = 600 * 30};  // no picture 14
    const uint32_t ticks = 45;
    const Canvas canvas = paint_results(art, campaign, ticks);
    const auto cells = strip_cells(canvas, art.number_strip);
    struct Shown {
        float x;
        float y;
        std::string text;
        size_t most = 9;  // 1 for a seconds digit beside the tens
    };
    // The run's clock is 10 × 1800 + 42 × 30, hence 10 minutes and 42 seconds. The attempts show
    // 0:03, 1:01 and 10:00, so leading zeros in the seconds are kept and minutes may take two
    // digits. Beside the 7 enemies, the row above shows 5, which leaves out the 2 bosses.
    const Shown shown[] = {
        {38, -97, "10"}, {58, -97, "4"}, {70, -97, "2", 1},
        {22, -71, "4"},  {47, -71, "5"}, {102, -71, "80"},
        {22, -53, "1"},  {47, -53, "7"}, {102, -53, "5"},
        {35, -36, "3"},  {102, -36, "40"},
        {102, -18, "125"},
        {-143, 24, "1"}, {89, 24, "0"},  {109, 24, "0"}, {121, 24, "3", 1},
        {-143, 46, "2"}, {89, 46, "1"},  {109, 46, "0"}, {121, 46, "1", 1},
        {-143, 68, "3"}, {89, 68, "10"}, {109, 68, "0"}, {121, 68, "0", 1},
    };
    for (const auto& s : shown) EXPECT_EQ(number_at(cells, s.x, s.y, s.most), s.text) << s.x << ", " << s.y;
    // The separating cells are placed by their centres.
    for (const auto& [at, c] : std::vector<std::pair<Point, char>>{
             {{54, 5 - 97}, ':'}, {{37, 5 - 71}, '/'}, {{37, 5 - 53}, '/'}, {{105, 29}, ':'}, {{105, 51}, ':'}, {{105, 73}, ':'}}) {
        // The count is checked first because looking up a missing centre with at would throw
        // instead of reporting which cell is absent.
        ASSERT_EQ(cells.count(at), 1u) << at[0] << ", " << at[1];
        EXPECT_EQ(cells.at(at), c);
    }
    // The top rank's reward at its centre.
    const auto reward = sprites_of(canvas, art.artwork.icons[7]);
    ASSERT_EQ(reward.size(), 1u);
    // Unlike the mission sheet, where the icon is placed by its top-left corner, this position is
    // the icon's centre.
    EXPECT_EQ(reward[0].centre, (Point{138, -14}));

    // Attempt pictures (index + 5) by their top-left corner, the current one
    // pulsing without 2π; the third's index 9 has no picture.
    const auto first = sprites_of(canvas, art.artwork.training_marks[5]);
    ASSERT_EQ(first.size(), 1u);
    // Picture 5 is 20 × 15 with its corner at (-121, 22); the next attempt's picture starts 22
    // lower, at y 44, and is 16 high.
    EXPECT_EQ(first[0].centre, (Point{10 - 121, 7.5f + 22}));
    EXPECT_FLOAT_EQ(first[0].light[0], 128);
    const auto second = sprites_of(canvas, art.artwork.training_marks[6]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].centre, (Point{10 - 121, 8 + 44}));
    // Placement 1 makes the second attempt the pulsing one. The sine takes ticks / 90 directly:
    // sin(0.5) × 28 is 13.4, cut to 13, so the light is 113 while the other attempt stays at 128.
    EXPECT_FLOAT_EQ(second[0].light[0], float(100 + int(28 * std::sin(45.0 / 90))));
    EXPECT_EQ(second[0].blend, Blend::Opaque);
    // Rank pictures at 0.7 by their top-left corner near (-47, y).
    const auto top = sprites_of(canvas, art.artwork.training_marks[4]);
    ASSERT_EQ(top.size(), 1u);
    // Scaling by 0.7 happens about the centre, so keeping the corner in place needs half the
    // scaled size: 0.35 × 20 = 7 across and 0.35 × 14 = 4.9 down.
    EXPECT_NEAR(top[0].centre[0], 0.35f * 20 - 47, 1e-4);
    EXPECT_NEAR(top[0].centre[1], 22 + 0.35f * 14, 1e-4);
    EXPECT_NEAR(top[0].size[0], 14, 1e-4);
    EXPECT_EQ(top[0].blend, Blend::Add);
    EXPECT_EQ(sprites_of(canvas, art.artwork.training_marks[2]).size(), 1u);
    // The third attempt has no picture for its character, yet its rank picture is still drawn; one
    // missing picture must not drop the rest of the row.
    EXPECT_EQ(sprites_of(canvas, art.artwork.training_marks[0]).size(), 1u);

    // In text mode the ranks are named in their colours.
    const Canvas text = paint_results(art, campaign, ticks, true);
    const auto* grand = label(text, std::string(labels::rank(0, 4)));
    ASSERT_NE(grand, nullptr);
    // These names carry the plain rank colour with its own alpha. They do not pulse as the
    // mission's rank name does.
    EXPECT_EQ(grand->color, rgba(labels::rank_color(4)));
    EXPECT_TRUE(sprites_of(text, art.artwork.training_marks[4]).empty());
}

// Briefing ---------------------------------------------------------------

// A text picture of ten 16-texel columns, each its own red level, and a
// briefing in its scrolling phase.
preparation::Briefing scrolling_briefing(int32_t scroll) {
    preparation::Briefing b;
    b.first_picture = morvek_test::solid_picture(320, 240, word(31, 31, 31));
    // Red runs from 4 in column 0 to 31 in column 9. None is zero, so each column is visible when
    // painted.
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 160; ++x) words.push_back(word(uint16_t(4 + 3 * (x / 16)), 0, 0));
    b.second_picture = morvek_test::picture(160, 8, words);
    b.phase = preparation::kScroll;
    b.fade = 0;
    // The scroll is counted in 1/256 of a pixel, which is why the tests write whole pixels as
    // multiples of 256.
    b.scroll = scroll;
    return b;
}

TEST(FrontendBriefing, ColumnsScrollRightmostFirstAndFadeAtTheEdges) {
    struct Case {
        int32_t scroll;
        std::vector<float> xs;        // columns 9 down to 0
        std::vector<float> lights;
    };
    // Column c stands at the whole pixels of the scroll minus 32 × (10 - c): at 182, column 9 is
    // at 150 and column 0 at -138. Near the edges the light is 3 per pixel left before ±160, so
    // 150 gives 30, -138 gives 66 and -131 gives 87. At 118 and -120 it is still the full 128.
    const Case cases[] = {
        // At scroll 0 the rightmost column is at -32, the leftmost at -320.
        {0, {-32, -64, -96, -128, -160, -192, -224, -256, -288, -320}, {128, 128, 128, 96, 0, 0, 0, 0, 0, 0}},
        // 182 pixels on (and a fraction that rounds toward zero).
        {182 * 256 + 255, {150, 118, 86, 54, 22, -10, -42, -74, -106, -138}, {30, 128, 128, 128, 128, 128, 128, 128, 128, 66}},
        // Negative positions round toward zero too.
        {-256 * 3 - 100, {-35, -67, -99, -131, -163, -195, -227, -259, -291, -323}, {128, 128, 128, 87, 0, 0, 0, 0, 0, 0}},
        {200 * 256, {168, 136, 104, 72, 40, 8, -24, -56, -88, -120}, {0, 72, 128, 128, 128, 128, 128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        auto b = scrolling_briefing(c.scroll);
        Canvas canvas = morvek_test::recording_canvas();
        results::briefing_page(canvas, b);
        const auto sprites = morvek_test::recorded_sprites(*canvas.frame);
        ASSERT_EQ(sprites.size(), 11u);  // the picture and ten columns; no fade at 0
        EXPECT_EQ(sprites[0].key, image_key(b.first_picture));
        // The order matters for reading the source: the first column recorded is number 9, taken
        // from x 144 of the text picture, and the last is number 0. Columns at light 0 are
        // recorded too in this mode.
        for (size_t i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const auto& column = sprites[i + 1];
            EXPECT_EQ(column.key, image_key(b.second_picture));
            EXPECT_EQ(column.source, (std::array<float, 4>{float(16 * (9 - i)), 0, 16, 8}));
            EXPECT_EQ(column.centre, (Point{c.xs[i], 4 - 104}));
            EXPECT_FLOAT_EQ(column.light[0], c.lights[i]);
            EXPECT_EQ(column.blend, Blend::Add);
        }
        // Sharpening belongs to text mode; ordinary drawing must not trigger it.
        EXPECT_FALSE(b.sharpened);
    }
}

TEST(FrontendBriefing, ColumnsShowOnlyWhileScrollingAndTheFadeIsHalved) {
    for (const uint8_t phase : {preparation::kFadeOut, preparation::kScrollFadeOut, preparation::kFadeIn,
                                preparation::kWaitNarration, preparation::kHold, preparation::kScroll}) {
        SCOPED_TRACE(int(phase));
        auto b = scrolling_briefing(0);
        b.phase = phase;
        b.fade = 101;
        // Painted: the white picture loses 2 × 51 (the fade rounded up).
        Canvas painted = Canvas::create(320);
        painted.clear();
        results::briefing_page(painted, b);
        // The fade of 101 is halved to 51 and then takes twice that away: 255 - 102 = 153. Row 10
        // lies above the text, which covers rows 16 to 23, so the columns cannot disturb the
        // sample.
        EXPECT_EQ(morvek_test::canvas_rgba(painted, 300, 10), (morvek_test::Rgba{153, 153, 153, 255}));
        Canvas recorded = morvek_test::recording_canvas();
        results::briefing_page(recorded, b);
        // The columns also stay on screen while the scroll fades out; the remaining phases show
        // the picture alone.
        const bool scrolling = phase == preparation::kScroll || phase == preparation::kScrollFadeOut;
        EXPECT_EQ(sprites_of(recorded, b.second_picture).size(), scrolling ? 10u : 0u);
    }
}

TEST(FrontendBriefing, TextModeDrawsTheSharpenedStripsAtAQuarterScaleOnce) {
    auto b = scrolling_briefing(182 * 256);
    Canvas canvas = morvek_test::recording_canvas();
    canvas.text_mode = true;
    results::briefing_page(canvas, b);
    // The page stores the sharpened strips in the briefing it is given, which is why it takes a
    // briefing it can change.
    ASSERT_TRUE(b.sharpened);
    EXPECT_EQ(*b.sharpened, morvek_pc::frontend::calligraphy::sharpen(b.second_picture));
    EXPECT_TRUE(sprites_of(canvas, b.second_picture).empty());
    // Columns 9 (x 150, light 30) down to 0 (x -138, light 66), each strip
    // 64 × 32 drawn 16 × 8 and sampled smoothly.
    const auto sprites = morvek_test::recorded_sprites(*canvas.frame);
    ASSERT_EQ(sprites.size(), 11u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& strip = sprites[i + 1];
        const size_t c = 9 - i;
        // Each column is now a picture of its own, so the source starts at 0 and the key, not the
        // source x, tells the columns apart.
        EXPECT_EQ(strip.key, image_key((*b.sharpened)[c]));
        EXPECT_EQ(strip.centre, (Point{float(150 - 32 * int(i)), 4 - 104}));
        EXPECT_NEAR(strip.size[0], 16, 1e-4);
        EXPECT_NEAR(strip.size[1], 8, 1e-4);
        EXPECT_EQ(strip.source, (std::array<float, 4>{0, 0, 64, 32}));
        // The strips are four times as large as they appear, so they must be marked for smooth
        // sampling when shrunk.
        EXPECT_EQ(canvas.frame->smooth.count(strip.key), 1u);
    }
    EXPECT_FLOAT_EQ(sprites[1].light[0], 30);
    EXPECT_FLOAT_EQ(sprites[10].light[0], 66);

    // The kept strips are drawn again, not made again; columns outside the
    // band or at light 0 are skipped.
    (*b.sharpened)[9] = morvek_test::solid_picture(64, 32, word(31, 0, 0, true));
    b.scroll = 0;  // columns 9 to 6 visible, 5 (x -160) at light 0
    Canvas again = morvek_test::recording_canvas();
    again.text_mode = true;
    results::briefing_page(again, b);
    const auto shown = morvek_test::recorded_sprites(*again.frame);
    // The picture plus columns 9 to 6 make five sprites. Here columns at light 0 are left out,
    // while the ordinary mode still records them.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1].key, image_key((*b.sharpened)[9]));
    EXPECT_EQ(shown[4].centre, (Point{-128, -100}));
}

// Shop -------------------------------------------------------------------

// Slot i holds kind i + 1 at (10 i - 90, 5 i - 40), except slot 4, which
// holds kind 7 (and slot 6 kind 5).
Campaign shop_campaign() {
    Campaign campaign = campaign_with_stages();
    for (size_t i = 0; i < 19; ++i) {
        campaign.shop.order[i] = uint8_t(i + 1);
        const auto x = uint16_t(int16_t(10 * int(i) - 90));
        const auto y = uint16_t(int16_t(5 * int(i) - 40));
        // Each slot packs two signed 16-bit positions into one value, y in the upper half and x in
        // the lower. Slot 0 at (-90, -40) becomes 0xFFD8FFA6. Going through uint16_t keeps the
        // sign bits of x from spilling into y.
        campaign.shop.row_values[i] = int32_t(uint32_t(y) << 16 | x);
    }
    // Kind and slot no longer differ by one everywhere, so code that takes the slot number for the
    // kind is caught at slots 4 and 6.
    std::swap(campaign.shop.order[4], campaign.shop.order[6]);
    progress::inventory::Loadout loadout;
    // Stock is indexed by kind, not by slot. Kinds that are not set below count as not offered,
    // and 15 - 4 leaves a free capacity of 11.
    loadout.stock.fill(progress::kUnavailable);
    loadout.stock[1] = 6;
    loadout.stock[2] = progress::kKeptWhole;
    loadout.stock[7] = 12;
    loadout.capacity = 15;
    loadout.count = 4;
    campaign.screen = morvek_pc::campaign::screen::Inventory{loadout};
    campaign.cursor = 0;
    return campaign;
}

// Gives write access to the loadout inside the campaign. It throws if the campaign is on another
// screen, so call it only on one that is in the item selection.
progress::inventory::Loadout& loadout_of(Campaign& campaign) {
    return std::get<morvek_pc::campaign::screen::Inventory>(campaign.screen).loadout;
}

Canvas paint_shop(const Art& art, const Campaign& campaign, const results::ShopState& state, bool text = false) {
    Canvas canvas = morvek_test::recording_canvas();
    canvas.text_mode = text;
    results::shop_page(canvas, art.artwork, art.number_strip, state, campaign);
    return canvas;
}

TEST(FrontendShop, StockShowsAtTheSlotsWithCountsUnlessKeptWholeOrNotOffered) {
    const Art art;
    const Campaign campaign = shop_campaign();
    const Canvas canvas = paint_shop(art, campaign, {});
    // Kinds 1 (slot 0, 6 left), 2 (slot 1, kept whole) and 7 (slot 4, 12 left).
    for (size_t kind = 0; kind < 20; ++kind) {
        const auto icons = sprites_of(canvas, art.artwork.icons[kind]);
        // Kind 0 and the kinds that are not offered must leave no icon, even though most of them
        // have a slot.
        const size_t want = kind == 1 || kind == 2 || kind == 7 ? 1 : 0;
        EXPECT_EQ(icons.size(), want) << kind;
    }
    EXPECT_EQ(sprites_of(canvas, art.artwork.icons[1])[0].centre, (Point{-90, -40}));
    EXPECT_EQ(sprites_of(canvas, art.artwork.icons[2])[0].centre, (Point{-80, -35}));
    EXPECT_EQ(sprites_of(canvas, art.artwork.icons[7])[0].centre, (Point{-50, -20}));
    EXPECT_EQ(sprites_of(canvas, art.artwork.icons[7])[0].blend, Blend::Opaque);
    // The counts in the shop digits: 6 at slot 0 and 12 at slot 4, each from
    // (x + 26, y + 8); nothing at the kept-whole slot.
    const auto digits = sprites_of(canvas, art.artwork.digits);
    ASSERT_EQ(digits.size(), 3u);
    // Digits are 6 wide in their picture, so source x 36 is a 6. The count starts at x + 26 and
    // the digit's centre lies 27 to the left of that, at -91, with y -40 + 8 = -32.
    EXPECT_EQ(digits[0].source[0], 36);
    EXPECT_EQ(digits[0].centre, (Point{-90 + 26 - 27, -32}));
    // Numbers are drawn from the last digit leftward: first the 2 of 12 at source 12, then the 1
    // at source 6, placed 6 further left.
    EXPECT_EQ(digits[1].source[0], 12);
    EXPECT_EQ(digits[1].centre, (Point{-50 + 26 - 27, -12}));
    EXPECT_EQ(digits[2].source[0], 6);
    EXPECT_EQ(digits[2].centre, (Point{-50 + 26 - 27 - 6, -12}));
    // Free capacity 11 in the number strip from (34, -50).
    EXPECT_EQ(number_at(strip_cells(canvas, art.number_strip), 34, -50), "11");
}

TEST(FrontendShop, TheBackgroundPromptAndTurningCursor) {
    const Art art;
    Campaign campaign = shop_campaign();
    campaign.cursor = 4;
    const Canvas canvas = paint_shop(art, campaign, {.page = {.language = 1, .circle_confirms = true, .ticks = 30}});
    const auto shop = sprites_of(canvas, art.artwork.shop);
    ASSERT_EQ(shop.size(), 3u);  // above the hole, below it, and the stretched strip
    // Rows 207 to 226 of the shop picture are left out, and the 13 rows below them are drawn a
    // second time, stretched to 20, to fill the gap. The gap's middle is row 217, which is 97
    // below the canvas centre.
    EXPECT_EQ(shop[0].source, (std::array<float, 4>{0, 0, 192, 207}));
    EXPECT_EQ(shop[1].source, (std::array<float, 4>{0, 227, 192, 13}));
    EXPECT_EQ(shop[2].source, (std::array<float, 4>{0, 227, 192, 13}));
    EXPECT_EQ(shop[2].centre, (Point{-64, 97}));
    EXPECT_NEAR(shop[2].size[1], 20, 1e-4);
    ASSERT_FALSE(canvas.labels.empty());
    const auto& prompt = canvas.labels[0];
    EXPECT_EQ(prompt.text, labels::shop_buttons(1, true));
    EXPECT_FLOAT_EQ(prompt.x, -64);
    // The prompt sits in the filled strip with a height of 12: y is 97 - 0.6 × 12 and the size 0.8
    // × 12, by the same rule as other labels.
    EXPECT_FLOAT_EQ(prompt.y, 89.8f);
    EXPECT_FLOAT_EQ(prompt.size, 9.6f);
    EXPECT_FLOAT_EQ(prompt.max_width, 192);
    EXPECT_TRUE(prompt.centred);
    EXPECT_EQ(prompt.color, rgba(0xFFDCDCDC));
    // The cursor at slot 4, turned 90° anticlockwise after 30 ticks: its
    // first corner (top left when upright) now at the bottom left.
    const auto& frame = *canvas.frame;
    const auto found = std::find_if(frame.batches.begin(), frame.batches.end(),
                                    [&](const auto& b) { return b.key == image_key(art.artwork.cursor); });
    ASSERT_NE(found, frame.batches.end());
    EXPECT_EQ(found->blend, Blend::Add);
    // Recorded vertices are in clip space, from -1 to 1 with y upward. The expressions below turn
    // them back into canvas units around the centre, with y downward. The 24 × 24 cursor is
    // centred on slot 4 at (-50, -20), so its first corner must lie at (-62, -8).
    const auto& corner = frame.vertices[found->first].position;
    EXPECT_NEAR((corner[0] + 1) / 2 * 320 - 160, -50 - 12, 1e-3);
    EXPECT_NEAR((1 - corner[1]) / 2 * 240 - 120, -20 + 12, 1e-3);
}

TEST(FrontendShop, CarriedItemsRunLeftwardFrom140) {
    const Art art;
    Campaign campaign = shop_campaign();
    auto& loadout = loadout_of(campaign);
    // Starts from an empty bag, so just the three kinds set next are carried and their spacing
    // does not depend on the fixture.
    loadout.carried = {};
    loadout.carried[0] = progress::kKeptWhole;
    loadout.carried[3] = 2;
    loadout.carried[8] = 14;
    const Canvas canvas = paint_shop(art, campaign, {});
    // Positions follow the order of the carried kinds and not the kind numbers: the m-th item
    // stands at 140 - 25 m, so kinds 0, 3 and 8 are evenly spaced with no gaps.
    const std::vector<std::pair<size_t, float>> carried = {{0, 140}, {3, 115}, {8, 90}};
    for (const auto& [kind, x] : carried) {
        const auto icons = sprites_of(canvas, art.artwork.icons[kind]);
        ASSERT_FALSE(icons.empty()) << kind;
        EXPECT_EQ(icons.back().centre, (Point{x, 90})) << kind;
    }
    // Counts from 166 - 25 m at y 98; none for the sword kept whole.
    std::vector<Point> centres;
    for (const auto& d : sprites_of(canvas, art.artwork.digits))
        if (d.centre[1] == 98) centres.push_back(d.centre);
    EXPECT_EQ(centres, (std::vector<Point>{{141 - 27, 98}, {116 - 27, 98}, {116 - 33, 98}}));
}

TEST(FrontendShop, TheDescriptionOfTheCursorsOrTheClickedSlotsKind) {
    const Art art;
    struct Case {
        uint64_t cursor;
        std::optional<uint64_t> clicked;
        std::optional<size_t> description;
    };
    // Pictures are indexed by kind minus one. A clicked slot takes precedence over the cursor even
    // if it leads to nothing: slot 19 is past the last slot, and the cursor's own description must
    // not appear in its place.
    const Case cases[] = {
        {0, std::nullopt, 0},  // kind 1
        {4, std::nullopt, 6},  // kind 7
        {3, std::nullopt, std::nullopt},  // kind 4 is not offered
        {0, 4, 6},  // a clicked slot 4 holding kind 7: description 6, not 4
        {4, 6, std::nullopt},  // clicked slot 6 holds kind 5, not offered
        {0, 19, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.clicked.value_or(99));
        Campaign campaign = shop_campaign();
        campaign.cursor = c.cursor;
        const Canvas canvas = paint_shop(art, campaign, {.clicked_slot = c.clicked});
        size_t drawn = 0;
        // Adding up all descriptions makes sure that no second one is drawn along with the
        // expected one.
        for (const auto& d : art.artwork.descriptions) drawn += sprites_of(canvas, d).size();
        ASSERT_EQ(drawn, c.description ? 1u : 0u);
        if (!c.description) continue;
        const Image& picture = art.artwork.descriptions[*c.description];
        const auto shown = sprites_of(canvas, picture);
        ASSERT_EQ(shown.size(), 1u);
        // The corner stays at (-146, 35) whatever the height; picture 6 is 36 high, so its centre
        // is at y 53.
        EXPECT_EQ(shown[0].centre, (Point{50 - 146, float(picture.height) / 2 + 35}));
        EXPECT_EQ(shown[0].blend, Blend::Add);
    }
}

TEST(FrontendShop, TheEnglishShurikenCorrectionCutsSeventeenRows) {
    const Art art;
    const Campaign campaign = shop_campaign();
    const Image& first = art.artwork.descriptions[0];  // 100 × 30
    struct Case {
        uint8_t language;
        bool correction;
        bool corrected;
    };
    // The correction needs both language 0 and the switch. The other two cases each lack one of
    // them and must show the untouched picture and no label.
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.language) << " " << c.correction);
        const Canvas canvas =
            paint_shop(art, campaign, {.page = {.language = c.language}, .item_name_correction = c.correction});
        const auto shown = sprites_of(canvas, first);
        ASSERT_EQ(shown.size(), 1u);
        const auto* shuriken = label(canvas, "Shuriken");
        if (!c.corrected) {
            EXPECT_EQ(shuriken, nullptr);
            EXPECT_EQ(shown[0].source, (std::array<float, 4>{0, 0, 100, 30}));
            continue;
        }
        EXPECT_EQ(shown[0].source, (std::array<float, 4>{0, 17, 100, 13}));
        // Cutting 17 rows from the top must not move the rest: row 17 stays at y 52, and the
        // middle of the 13 remaining rows is 52 + 6.5 = 58.5. The label fills the space that was
        // cut.
        EXPECT_EQ(shown[0].centre, (Point{50 - 146, 23.5f + 35}));
        ASSERT_NE(shuriken, nullptr);
        EXPECT_FLOAT_EQ(shuriken->x, -140);
        EXPECT_FLOAT_EQ(shuriken->y, 35);
        EXPECT_FLOAT_EQ(shuriken->size, 14);
        EXPECT_FLOAT_EQ(shuriken->max_width, 100);
        EXPECT_FALSE(shuriken->centred);
        EXPECT_EQ(shuriken->color, rgba(0xFFBEA741));
    }
}

TEST(FrontendShop, TheRoomLightsTheShopPictureOnlyWhenRecording) {
    const Art art;
    const Campaign campaign = shop_campaign();
    morvek_pc::frontend::room::Lighting lit;
    // Direction and precipitation get different values, so that swapping the two in the frame
    // would show.
    lit.direction = {0.5f, 0.25f, 1, 0.75f};
    lit.precipitation = {1, 0, 3, 0};
    const Canvas canvas = paint_shop(art, campaign, {.lighting = lit});
    const auto& frame = *canvas.frame;
    EXPECT_EQ(frame.lighting[0], lit.direction);
    EXPECT_EQ(frame.lighting[5], lit.precipitation);
    ASSERT_GE(frame.batches.size(), 4u);
    const std::string shop = image_key(art.artwork.shop);
    size_t lit_vertices = 0;
    for (const auto& batch : frame.batches)
        for (uint32_t v = batch.first; v < batch.end; ++v) {
            // The room value is per vertex, so icons, digits and cursor must carry 0 even though
            // they are recorded in the same frame.
            EXPECT_EQ(frame.vertices[v].room, batch.key == shop ? 1.0f : 0.0f) << batch.key;
            lit_vertices += frame.vertices[v].room == 1.0f;
        }
    // The shop picture is drawn as three sprites of six vertices each.
    EXPECT_EQ(lit_vertices, 18u);
    // Without a lighting nothing is lit; painting has no frame to light.
    const Canvas dark = paint_shop(art, campaign, {});
    for (const auto& v : dark.frame->vertices) EXPECT_EQ(v.room, 0.0f);
    Canvas painted = Canvas::create(320);
    painted.clear();
    // A lighting passed to a painting canvas must be ignored: no frame may be created for it, and
    // the page still has to appear.
    results::shop_page(painted, art.artwork, art.number_strip, {.lighting = lit}, campaign);
    EXPECT_FALSE(painted.frame);
    EXPECT_FALSE(morvek_test::drawn_pixels(painted).empty());
}

TEST(FrontendShop, OnlyTheItemSelectionPhaseDraws) {
    const Art art;
    Campaign campaign = shop_campaign();
    // Being in the campaign's other menus is not enough for the shop to draw, and neither batches
    // nor labels may be left behind.
    campaign.screen = morvek_pc::campaign::screen::Frontend{};
    const Canvas canvas = paint_shop(art, campaign, {});
    EXPECT_TRUE(canvas.frame->batches.empty());
    EXPECT_TRUE(canvas.labels.empty());
}

// The kit disc's pages between missions ---------------------------------

using morvek_pc::frontend::Frontend;
using morvek_pc::frontend::Page;

// One canvas serves all pages, so the text mode and the frame are set on each call and nothing
// carries over. A fresh frame starts an empty recording; removing it sends the next paint to the
// pixels.
void paint_page(Frontend& f, const Campaign& campaign, bool record, bool text) {
    f.canvas.text_mode = text;
    if (record)
        f.canvas.frame = draw::Frame::create({f.canvas.width, 240}, nullptr);
    else
        f.canvas.frame.reset();
    f.paint(campaign);
}

// From the kit's mission through its briefing into the shop, and the
// results of a mission and of the training, painted for a person to look
// at and recorded in text mode.
TEST(FrontendBetweenMissions, TheKitsBriefingShopAndResultsPaintInBothModes) {
    auto m = morvek_test::kit_frontend();
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.prepare(m.campaign, m.assets, true)));
    ASSERT_EQ(f.page.tag, Page::Tag::Briefing);
    // Stops here if the briefing is missing, since the lines below change it directly.
    ASSERT_TRUE(f.briefing);
    // Part way through the scroll: eight columns on screen.
    f.briefing->phase = preparation::kScroll;
    f.briefing->fade = 0;
    // At 100 pixels the columns stand from 68 down to -220; those at -188 and -220 are beyond the
    // left edge.
    f.briefing->scroll = 100 * 256;
    paint_page(f, m.campaign, false, false);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_briefing", f.canvas), "");
    const auto drawn = morvek_test::drawn_pixels(f.canvas);
    // More than 64000 of the 76800 pixels must be lit, which text or a frame alone could not
    // reach.
    EXPECT_GT(drawn.size(), 320u * 200);
    paint_page(f, m.campaign, true, true);
    ASSERT_TRUE(f.briefing->sharpened);
    EXPECT_EQ(f.briefing->sharpened->size(), 10u);
    EXPECT_FALSE(f.canvas.frame->smooth.empty());
    EXPECT_EQ(sprites_of(f.canvas, f.briefing->second_picture).size(), 0u);
    // The fade halves into the picture.
    f.briefing->fade = 255;
    paint_page(f, m.campaign, false, false);
    EXPECT_TRUE(morvek_test::drawn_pixels(f.canvas).empty());

    // The shop, with two kinds taken.
    f.open_shop();
    const size_t hero = m.campaign.options.character == 1 ? 1 : 0;
    auto loadout = progress::inventory::Loadout::make(m.campaign.progress.stock[hero], m.campaign.shop.limits, false);
    // Fixed numbers replace the stock that came from the kit, so that what is offered does not
    // depend on the kit's contents.
    loadout.stock = {progress::kKeptWhole, 6, 6, 2, 1, 1, progress::kUnavailable, 3, 5, 9, 12, 1, 4};
    for (size_t i = 13; i < loadout.stock.size(); ++i) loadout.stock[i] = progress::kUnavailable;
    // The items are taken before the loadout is copied into the screen below; taking them
    // afterwards would leave the page unchanged.
    ASSERT_TRUE(loadout.take(2));
    ASSERT_TRUE(loadout.take(2));
    ASSERT_TRUE(loadout.take(7));
    m.campaign.screen = morvek_pc::campaign::screen::Inventory{loadout};
    m.campaign.cursor = 1;
    f.page_ticks = 40;
    paint_page(f, m.campaign, false, false);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_shop", f.canvas), "");
    paint_page(f, m.campaign, true, true);
    EXPECT_NE(label(f.canvas, labels::shop_buttons(f.language_index, f.circle_confirms)), nullptr);
    // Kind 2 was taken twice from a stock of 6, so it is still offered at its slot and also
    // appears once among the carried items.
    EXPECT_EQ(sprites_of(f.canvas, f.artwork.icons[2]).size(), 2u);  // in stock and carried

    // A mission's results at rank 4 and the training's.
    progress::Outcome report = mission_report();
    report.breakdown.grade = 4;
    report.stored = {.bosses = 1, .enemies = 9, .found = 1, .murders = 2, .criticals = 4, .friend_hits = 2,
                     .clock = 5000};
    m.campaign.screen = morvek_pc::campaign::screen::Results{report};
    f.recorded_results();
    f.page_ticks = 40;
    paint_page(f, m.campaign, false, false);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_results_mission", f.canvas), "");
    paint_page(f, m.campaign, true, false);
    EXPECT_EQ(sprites_of(f.canvas, f.artwork.mission_results).size(), 1u);
    EXPECT_EQ(sprites_of(f.canvas, f.rank_images[4]).size(), 1u);

    m.campaign.options.mission = 0;
    // The report was copied into the screen earlier, so the new placement takes effect only with
    // the new Results screen built below.
    report.placement = 0;
    m.campaign.progress.trainings[0] = {.character = 0, .grade = 4, .clock = 1200};
    m.campaign.progress.trainings[1] = {.character = 1, .grade = 2, .clock = 2400};
    m.campaign.progress.trainings[2] = {.character = 1, .grade = 1, .clock = 3000};
    m.campaign.screen = morvek_pc::campaign::screen::Results{report};
    paint_page(f, m.campaign, false, false);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_results_training", f.canvas), "");
    paint_page(f, m.campaign, true, false);
    EXPECT_EQ(sprites_of(f.canvas, f.artwork.training_results).size(), 1u);
    // Picture 5 belongs to character 0, who made one of the three attempts; the other two are by
    // character 1.
    EXPECT_EQ(sprites_of(f.canvas, f.artwork.training_marks[5]).size(), 1u);
}

}  // namespace
}  // namespace results_pages_test
