// The second game's mission results screen: loading its sheets, the
// recorded picture of time, tallies, score and rank, the icon swap and the
// font digits, and the grey backdrop of the last picture.
#include "pc/morvek2/native/results/results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "assets/morvek2/frontend.h"
#include "pc/morvek2/native/presentation/results/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::morvek2::native::results {
namespace {

using morvek_test::CampaignDisc;
using morvek_test::Morvek2Disc;
using Edition = morvek_assets::morvek2::edition::Edition;
namespace fe = morvek_assets::morvek2::frontend;
namespace drawing = presentation::results;
namespace progress = morvek_core::morvek2::progress;

settings::Graphics plain() {
    settings::Graphics graphics;
    graphics.asset_pack = false;
    return graphics;
}

Results loaded(const progress::Results& record = {}) {
    auto screen = Results::load(CampaignDisc::shared().input(), record);
    EXPECT_TRUE(screen.ok()) << screen.error();
    return std::move(screen).value();
}

TEST(Morvek2Results, LoadsTheThreeSheetsAndTheMenuBankWithNothingPending) {
    progress::Results record;
    record.record.score = 77;
    const Results screen = loaded(record);
    EXPECT_EQ(screen.results, record);
    EXPECT_EQ(screen.sheets.result.width, 224u);
    EXPECT_EQ(screen.sheets.numbers.width, 12u);
    EXPECT_EQ(screen.sheets.rank.height % 7, 0u);
    EXPECT_FALSE(screen.pending);
    EXPECT_EQ(screen.countdown, 0);
    ASSERT_TRUE(screen.bank);
    EXPECT_FALSE(screen.bank->programs.empty());
}

TEST(Morvek2Results, RefusesOtherDiscsAndMisshapenSheets) {
    const std::string folder(fe::kGameImageFolder);
    const auto sheet = [](uint16_t width, uint16_t height) { return morvek_test::result_sheet(width, height); };
    const auto plain_sheet = [](uint16_t width, uint16_t height) {
        return morvek_test::tim(2, {{.width = width, .height = height, .fill = 0x0600}});
    };
    struct Case {
        const char* name;
        Edition edition;
        std::map<std::pair<std::string, std::string>, std::optional<morvek_assets::Bytes>> replace;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"European disc", Edition::Europe, {}, "Native Morvek 2 results require the Japanese disc"},
        {"digits 16 wide", Edition::Japan, {{{folder, "rsltnum.tim"}, sheet(16, 24)}},
         "Invalid Japanese results image sheets"},
        {"digits 25 high", Edition::Japan, {{{folder, "rsltnum.tim"}, sheet(12, 25)}},
         "Invalid Japanese results image sheets"},
        {"ranks 15 high", Edition::Japan, {{{folder, "rank.tim"}, plain_sheet(8, 15)}},
         "Invalid Japanese results image sheets"},
        {"no rank sheet", Edition::Japan, {{{folder, "rank.tim"}, std::nullopt}},
         "Missing Morvek 2 resource " + folder + "/rank.tim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvek2Disc game(c.edition);
        game.add_frontend_files({.replace = c.replace});
        game.add_sound_banks({.menu = morvek_test::program_bank(9, 5)});
        const auto files = game.files();
        const auto screen = Results::load(game.input(files), {});
        ASSERT_FALSE(screen.ok());
        EXPECT_EQ(screen.error(), c.error);
    }
}

// The digit cells drawn on row `y`: (x, cell) from the left.
std::vector<std::pair<float, int>> digits_at(const presentation::SharedFrame& frame, const Results& screen, float y) {
    const std::string key = morvek_test::image_key(screen.sheets.numbers);
    const float cell = float(screen.sheets.numbers.height / 12);
    std::vector<std::pair<float, int>> out;
    for (const auto& s : morvek_test::recorded_sprites(*frame))
        if (s.key == key && s.centre[1] == y) out.emplace_back(s.centre[0], int(s.source[1] / cell));
    std::sort(out.begin(), out.end());
    return out;
}

using Cells = std::vector<std::pair<float, int>>;

TEST(Morvek2ResultsDrawing, NumbersAreRightAlignedCellsOfTheDigitSheet) {
    struct Case {
        const char* name;
        progress::Results record;
        float y;
        Cells cells;
    };
    progress::Results zero;
    zero.record.time_tenths = 0;
    progress::Results later;
    later.record.time_tenths = 12345;
    progress::Results innocents;
    innocents.summary.kills.innocents = 10;
    progress::Results detected;
    detected.summary.detections = 14;
    progress::Results tallies;
    tallies.summary.kills.stealth_kills = 7;
    tallies.summary.kills.combat_kills = 3;
    tallies.summary.effort = -1234;
    tallies.record.score = 905;
    const std::vector<Case> cases = {
        {"time 0", zero, -76, {{-3, 0}, {11, 0}, {19, 0}, {31, 0}}},
        {"12,345 tenths", later, -76, {{-11, 2}, {-3, 0}, {11, 3}, {19, 4}, {31, 5}}},
        {"ten innocents", innocents, 15, {{73, 1}, {81, 0}, {105, 11}, {113, 1}, {121, 5}, {129, 0}, {137, 0}}},
        {"fourteen detections", detected, -5, {{73, 1}, {81, 4}, {113, 11}, {121, 2}, {129, 0}}},
        {"stealth kills", tallies, -45, {{81, 7}, {113, 1}, {121, 4}, {129, 0}}},
        {"combat kills", tallies, -25, {{81, 3}, {121, 1}, {129, 5}}},
        {"effort", tallies, 35, {{49, 11}, {57, 1}, {65, 2}, {73, 3}, {81, 4}}},
        {"score", tallies, 60, {{113, 9}, {121, 0}, {129, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Results screen = loaded(c.record);
        const drawing::Built built =
            drawing::build(screen, nullptr, false, screen.sheets.result, presentation::no_artwork());
        EXPECT_EQ(digits_at(built.frame, screen, c.y), c.cells);
        EXPECT_TRUE(built.texts.empty());
    }
}

TEST(Morvek2ResultsDrawing, TheSheetTheRankAndTheBackdropAreLaidOutInOrder) {
    progress::Results record;
    record.record.rank = 3;
    Results screen = loaded(record);
    const auto backdrop = std::make_shared<const morvek_assets::frontend::Image>(
        morvek_test::solid_picture(320, 240, 0x0421 * 5));
    auto list = morvek_test::recorded_sprites(
        *drawing::build(screen, backdrop, false, screen.sheets.result, presentation::no_artwork()).frame);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.front().key, morvek_test::image_key(*backdrop));
    EXPECT_EQ(list.front().blend, frontend::raster::Blend::Opaque);
    EXPECT_EQ(list[1].key, morvek_test::image_key(screen.sheets.result));
    EXPECT_EQ(list[1].light, (std::array<float, 3>{64, 64, 64}));
    EXPECT_EQ(list[1].blend, frontend::raster::Blend::Add);
    const auto& rank = list.back();
    const float cell = float(screen.sheets.rank.height / 7);
    EXPECT_EQ(rank.key, morvek_test::image_key(screen.sheets.rank));
    EXPECT_EQ(rank.centre, (std::array<float, 2>{46, 60}));
    EXPECT_EQ(rank.source, (std::array<float, 4>{0, 3 * cell, float(screen.sheets.rank.width), cell}));

    // A rank past the sheet's seven, from a progress file, draws no cell.
    for (const uint8_t beyond : {uint8_t(7), uint8_t(255)}) {
        screen.results.record.rank = beyond;
        list = morvek_test::recorded_sprites(
            *drawing::build(screen, nullptr, false, screen.sheets.result, presentation::no_artwork()).frame);
        EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const auto& s) {
            return s.key == morvek_test::image_key(screen.sheets.rank);
        })) << int(beyond);
    }
}

TEST(Morvek2ResultsDrawing, CircleOffSwapsTheIconsAndSharpTextGivesWhiteFontDigits) {
    progress::Results record;
    record.record.time_tenths = 12345;
    const Results screen = loaded(record);
    drawing::Drawing d = drawing::Drawing::create(screen, nullptr, plain()).value();
    const auto& sheet = screen.sheets.result;
    const size_t w = sheet.width;
    for (size_t r = 0; r < 20; ++r)
        for (size_t k = 0; k < 16; ++k) {
            const size_t left = (204 + r) * w + 84 + k, right = (204 + r) * w + 195 + k;
            ASSERT_EQ(d.swapped.pixels[left], sheet.pixels[right]) << r << " " << k;
            ASSERT_EQ(d.swapped.pixels[right], sheet.pixels[left]) << r << " " << k;
        }
    ASSERT_NE(d.swapped.pixels, sheet.pixels);
    EXPECT_EQ(morvek_test::recorded_sprites(*d.frame)[0].key, morvek_test::image_key(sheet));

    const auto first = d.frame;
    d.update(screen, false, true);
    EXPECT_EQ(d.frame, first);  // nothing changed, nothing built
    d.update(screen, false, false);
    EXPECT_NE(d.frame, first);
    EXPECT_EQ(morvek_test::recorded_sprites(*d.frame)[0].key, morvek_test::image_key(d.swapped));

    d.update(screen, true, false);
    EXPECT_TRUE(digits_at(d.frame, screen, -76).empty());
    std::string minutes;
    const float cell = float(screen.sheets.numbers.height / 12);
    for (const fonts::Text& t : d.texts) {
        EXPECT_EQ(t.color, (std::array<uint8_t, 4>{255, 255, 255, 255}));
        EXPECT_EQ(t.size, std::min(14.0f, 0.8f * cell));
        EXPECT_EQ(t.max_width, float(screen.sheets.numbers.width));
        if (t.y == -76 - 0.6f * cell && t.x < 0) minutes += t.text;
    }
    EXPECT_EQ(minutes, "20");
    const auto two = std::find_if(d.texts.begin(), d.texts.end(), [](const auto& t) { return t.text == "2"; });
    ASSERT_NE(two, d.texts.end());
    EXPECT_EQ(two->x, -11);
}

// ---------------------------------------------------------------------------
// The grey backdrop

std::vector<uint8_t> still(uint32_t width, uint32_t height, size_t pitch, std::array<uint8_t, 4> fill) {
    std::vector<uint8_t> bytes(pitch * height, 0xFF);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) std::copy(fill.begin(), fill.end(), bytes.begin() + ptrdiff_t(y * pitch + 4 * x));
    return bytes;
}

void paint(std::vector<uint8_t>& bytes, size_t pitch, uint32_t x0, uint32_t x1, uint32_t height,
           std::array<uint8_t, 4> colour) {
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = x0; x < x1; ++x) std::copy(colour.begin(), colour.end(), bytes.begin() + ptrdiff_t(y * pitch + 4 * x));
}

// The kit's results board is read by the player as it is printed on: no
// digit's ink and no ink of the rank's badge falls on the board's own ink
// (its labels, separators and frame), and every row of numbers has its
// label at the left, for the widest numbers each row prints.
TEST(Morvek2ResultsDrawing, TheKitsBoardLabelsEveryRowAndNoNumberCoversIt) {
    progress::Results record;
    record.record.time_tenths = 12345;
    record.record.score = -905;
    record.record.rank = 6;
    record.summary.kills.stealth_kills = 17;
    record.summary.kills.combat_kills = 13;
    record.summary.detections = 14;
    record.summary.kills.innocents = 10;
    record.summary.effort = -1234;
    auto loaded = Results::load(morvek_test::Morvek2Kit::shared().input(), record);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Results& screen = loaded.value();
    const fe::Image& board = screen.sheets.result;
    const drawing::Built built = drawing::build(screen, nullptr, false, board, presentation::no_artwork());
    // The board's ink at a canvas pixel (the board is centred on the canvas).
    const auto board_ink = [&](int x, int y) {
        const int bx = x - (int(presentation::kCanvasWidth) - int(board.width)) / 2;
        const int by = y - (int(presentation::kCanvasHeight) - int(board.height)) / 2;
        if (bx < 0 || by < 0 || bx >= int(board.width) || by >= int(board.height)) return false;
        return board.indices[size_t(by) * board.width + size_t(bx)] != 0;
    };
    std::set<float> rows;
    size_t inked = 0;
    for (const auto& s : morvek_test::recorded_sprites(*built.frame)) {
        const fe::Image* image = s.key == morvek_test::image_key(screen.sheets.numbers) ? &screen.sheets.numbers
                                 : s.key == morvek_test::image_key(screen.sheets.rank) ? &screen.sheets.rank
                                                                                        : nullptr;
        if (!image) continue;
        if (image == &screen.sheets.numbers) rows.insert(s.centre[1]);
        const int left = int(std::lround(presentation::kCanvasWidth / 2.0f + s.centre[0] - s.size[0] / 2));
        const int top = int(std::lround(presentation::kCanvasHeight / 2.0f + s.centre[1] - s.size[1] / 2));
        for (int v = 0; v < int(s.source[3]); ++v)
            for (int u = 0; u < int(s.source[2]); ++u) {
                const size_t texel = size_t(int(s.source[1]) + v) * image->width + size_t(int(s.source[0]) + u);
                // The badge's own background is solid; only its letter and
                // a digit's strokes are ink.
                const bool ink = image == &screen.sheets.rank ? image->indices[texel] == 3 : image->indices[texel] != 0;
                if (!ink) continue;
                ++inked;
                EXPECT_FALSE(board_ink(left + u, top + v))
                    << "ink at canvas (" << left + u << ", " << top + v << ") of the sprite at " << s.centre[0]
                    << ", " << s.centre[1];
            }
    }
    EXPECT_GT(inked, 100u);
    EXPECT_EQ(rows.size(), 7u);  // the time, four tallies, the effort and the score
    for (const float y : rows) {
        bool labelled = false;
        for (int dy = -4; dy <= 4 && !labelled; ++dy)
            for (int x = 0; x < int(presentation::kCanvasWidth) / 4 && !labelled; ++x)
                labelled = board_ink(x, int(presentation::kCanvasHeight / 2 + y) + dy);
        EXPECT_TRUE(labelled) << "no label on the row at " << y;
    }
}

TEST(Morvek2ResultsBackdrop, AWideStillIsCroppedToItsCentreFourByThree) {
    constexpr uint32_t kWidth = 1920, kHeight = 1080;
    std::vector<uint8_t> bytes = still(kWidth, kHeight, kWidth * 4, {0, 0, 0, 255});
    // White outside the centre 1440 columns, and a red first and a green
    // last column inside them.
    paint(bytes, kWidth * 4, 0, 240, kHeight, {255, 255, 255, 255});
    paint(bytes, kWidth * 4, 1680, 1920, kHeight, {255, 255, 255, 255});
    paint(bytes, kWidth * 4, 240, 245, kHeight, {200, 0, 0, 255});
    paint(bytes, kWidth * 4, 1675, 1680, kHeight, {0, 40, 0, 255});
    const auto grey = drawing::grayscale(kWidth, kHeight, bytes, kWidth * 4);
    ASSERT_EQ(grey.width, 320u);
    ASSERT_EQ(grey.height, 240u);
    ASSERT_EQ(grey.pixels.size(), 76800u);
    for (uint32_t r = 0; r < 240; r += 37) {
        EXPECT_EQ(grey.pixels[r * 320], uint16_t(12 * 0x0421)) << r;   // 200 / 16
        EXPECT_EQ(grey.pixels[r * 320 + 319], uint16_t(2 * 0x0421)) << r;  // 40 / 16
        EXPECT_EQ(grey.pixels[r * 320 + 160], 0) << r;
    }
}

TEST(Morvek2ResultsBackdrop, ABlackStillIsTransparentAndTheRowPitchIsHonoured) {
    const auto black = drawing::grayscale(64, 48, still(64, 48, 256, {0, 0, 0, 255}), 256);
    EXPECT_TRUE(std::all_of(black.pixels.begin(), black.pixels.end(), [](uint16_t p) { return p == 0; }));
    EXPECT_EQ(black.pixels.size(), 76800u);

    // Rows of 4 pixels 32 bytes apart, the padding white: row y all (16 y + 15).
    constexpr uint32_t kPitch = 32;
    std::vector<uint8_t> bytes = still(4, 3, kPitch, {0, 0, 0, 255});
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) bytes[y * kPitch + 4 * x + 1] = uint8_t(16 * y + 15);
    const auto grey = drawing::grayscale(4, 3, bytes, kPitch);
    for (uint32_t r = 0; r < 240; ++r)
        for (uint32_t k = 0; k < 320; ++k)
            ASSERT_EQ(grey.pixels[r * 320 + k], uint16_t((r * 3 / 240) * 0x0421)) << r << " " << k;
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::results
