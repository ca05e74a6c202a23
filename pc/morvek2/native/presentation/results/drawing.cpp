/*
 * Records the results screen by turning the mission's record and tallies into digit sprites over
 * the result sheet and an optional grey backdrop. Drawing::create loads the artwork, prepares the
 * sheet with exchanged icons and records the first picture; Drawing::update records another when
 * one of its two flags differs from the last build. Both go through build(), which sends every
 * figure through number(). grayscale() stands apart and reduces an RGBA picture to a canvas-sized
 * grey still.
 */
#include "pc/morvek2/native/presentation/results/drawing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace morvek_pc::morvek2::native::presentation::results {

namespace {

using frontend::raster::Blend;
using morvek_assets::frontend::Image;

constexpr uint32_t kNumberAdvance = 8;
constexpr uint32_t kDigitCells = 12;  // 0 to 9, plus, minus
constexpr uint32_t kPlusCell = 10;
constexpr uint32_t kMinusCell = 11;
constexpr uint32_t kRanks = 7;
constexpr float kSheetLight = 64;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Time, tallies, effort, score and rank, as offsets from the centre.
constexpr int32_t kTimeY = -76;
constexpr int32_t kMinutesX = -11;
constexpr int32_t kSecondsX = 11;
constexpr int32_t kTenthsX = 31;
constexpr int32_t kCountX = 65;
constexpr int32_t kPointsX = 105;
constexpr std::array<int32_t, 4> kTallyY{-45, -25, -5, 15};
constexpr std::array<int32_t, 2> kEffort{49, 35};
constexpr std::array<int32_t, 2> kScore{105, 60};
constexpr std::array<float, 2> kRank{46, 60};

// The buffer takes 15 characters and the terminator, enough for the longest int32_t, "-2147483648"
// with 11. `pattern` must hold exactly one int conversion.
std::string printed(const char* pattern, int32_t value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), pattern, value);
    return text.data();
}

}  // namespace

morvek_assets::Result<Drawing> Drawing::create(const native::results::Results& results, Backdrop backdrop,
                                               const settings::Graphics& graphics) {
    const auto& sheets = results.sheets;
    artwork::Replacements map = MORVEK_TRY(artwork::load(sheets.result, sheets.numbers, sheets.rank, graphics));
    Drawing drawing;
    // This has to come before the next line, which moves `map` into the shared, constant
    // replacements.
    drawing.swapped = MORVEK_TRY(artwork::swap_icons(sheets.result, map, kButtonIcons));
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(std::move(map));
    drawing.backdrop = std::move(backdrop);
    // Plain text and the unswapped sheet match the defaults of `sharp_text` and `circle_confirm`,
    // so a first update() with those same flags returns at once.
    Built built = build(results, drawing.backdrop, false, sheets.result, drawing.artwork);
    drawing.frame = std::move(built.frame);
    drawing.texts = std::move(built.texts);
    return drawing;
}

void Drawing::update(const native::results::Results& results, bool sharp, bool confirm) {
    // Only the flags are compared; a change in `results` or `backdrop` alone does not bring a new
    // picture.
    if (sharp == sharp_text && confirm == circle_confirm) return;
    const Image& sheet = confirm ? results.sheets.result : swapped;
    Built built = build(results, backdrop, sharp, sheet, artwork);
    frame = std::move(built.frame);
    texts = std::move(built.texts);
    sharp_text = sharp;
    circle_confirm = confirm;
}

Built build(const native::results::Results& results, const Backdrop& backdrop, bool sharp_text, const Image& sheet,
            const frontend::draw::SharedReplacements& artwork) {
    auto canvas = frontend::raster::Canvas::create(kCanvasWidth);
    canvas.frame = frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork);
    // Has to be set before the first number() call, since it decides whether the labels become
    // sprites or font text.
    canvas.text_mode = sharp_text;
    const auto whole = [](const Image& image) {
        return frontend::raster::Sprite{.width = uint32_t(image.width), .height = uint32_t(image.height), .image = &image};
    };
    if (backdrop) canvas.sprite(whole(*backdrop));
    frontend::raster::Sprite result = whole(sheet);
    result.light = {kSheetLight, kSheetLight, kSheetLight};
    // The dimmed sheet is added to what lies beneath, so the backdrop shows through it and must be
    // drawn first.
    result.blend = Blend::Add;
    canvas.sprite(result);

    const Image& digits = results.sheets.numbers;
    const auto& summary = results.results.summary;
    const auto& record = results.results.record;
    const int32_t t = record.time_tenths;
    // A time of 7546 tenths prints as 12, 34 and 6: 7546 / 600 = 12, the remaining 346 / 10 = 34,
    // and the last digit is 6. The blank that "%2d" puts before a single digit draws nothing but
    // keeps its place, so the units stay in their column.
    number(canvas, digits, printed("%2d", t / 600), kMinutesX, kTimeY);
    number(canvas, digits, printed("%02d", (t % 600) / 10), kSecondsX, kTimeY);
    number(canvas, digits, printed("%d", t % 10), kTenthsX, kTimeY);
    const std::array<int32_t, 4> counts{summary.kills.stealth_kills, summary.kills.combat_kills, summary.detections,
                                        summary.kills.innocents};
    // Three stealth kills give 60, four combat kills 20, two detections 400 - 60 = 340 and one
    // innocent -150. The detection row turns negative from the 14th on: 400 - 420 = -20. These
    // figures are for display only; the score below is printed as the record holds it, not summed
    // from them.
    const std::array<int32_t, 4> points{counts[0] * 20, counts[1] * 5, 400 - 30 * counts[2], -150 * counts[3]};
    for (size_t row = 0; row < counts.size(); ++row) {
        number(canvas, digits, printed("%3d", counts[row]), kCountX, kTallyY[row]);
        number(canvas, digits, printed("%4d", points[row]), kPointsX, kTallyY[row]);
    }
    number(canvas, digits, printed("%5d", summary.effort), kEffort[0], kEffort[1]);
    number(canvas, digits, printed("%4d", record.score), kScore[0], kScore[1]);

    // A progress file may hold a rank past the sheet's seven: nothing is drawn.
    const Image& ranks = results.sheets.rank;
    // Ranks are stacked top to bottom: in a sheet 140 high each cell is 20, and rank 3 starts at
    // row 60.
    const uint64_t cell = uint64_t(ranks.height) / kRanks;
    if (record.rank < kRanks) {
        canvas.sprite({.source_y = uint32_t(record.rank * cell),
                       .width = uint32_t(ranks.width),
                       .height = uint32_t(cell),
                       .position = kRank,
                       .image = &ranks});
    }
    Built built;
    // Texts and frame are moved out of the canvas, so nothing may be drawn on it from here on.
    built.texts = std::move(canvas.labels);
    built.frame = std::make_shared<const frontend::draw::Frame>(std::move(*canvas.frame));
    return built;
}

void number(frontend::raster::Canvas& canvas, const Image& digits, std::string_view text, int32_t x, int32_t y) {
    // The twelve cells are stacked vertically in the order 0 to 9, plus, minus. In a sheet 192
    // high a cell is 16, and the minus starts at row 11 * 16 = 176.
    const uint32_t cell = uint32_t(digits.height / kDigitCells);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t index = 0;
        if (c >= '0' && c <= '9')
            index = uint32_t(c - '0');
        else if (c == '+')
            index = kPlusCell;
        else if (c == '-')
            index = kMinusCell;
        else
            continue;
        const frontend::raster::Sprite sprite{
            .source_y = index * cell,
            .width = uint32_t(digits.width),
            .height = cell,
            .position = {float(x + int32_t(kNumberAdvance * i)), float(y)},
            .image = &digits,
            .blend = Blend::Add,
        };
        // The label carries both the sprite and its character, so the caller need not know which
        // text mode is on.
        canvas.label(sprite, std::string(1, c), kWhite);
    }
}

morvek_assets::frontend::Image grayscale(uint32_t width, uint32_t height, std::span<const uint8_t> rgba,
                                         size_t row_bytes) {
    morvek_assets::frontend::Image image;
    image.width = kCanvasWidth;
    image.height = kCanvasHeight;
    image.pixels.assign(size_t(kCanvasWidth) * kCanvasHeight, 0);
    const uint64_t w = width;
    const uint64_t h = height;
    // The largest centred 4:3 area is kept and the rest cut away. A 1920 × 1080 picture keeps 1440
    // × 1080 with 240 columns off each side; a 1000 × 1000 one keeps 1000 × 750 with 125 rows off
    // top and bottom.
    const uint64_t crop_width = std::min(h * 4 / 3, w);
    const uint64_t crop_height = std::min(w * 3 / 4, h);
    const uint64_t left = (w - crop_width) / 2;
    const uint64_t top = (h - crop_height) / 2;
    for (uint64_t r = 0; r < kCanvasHeight; ++r) {
        // Takes the nearest source row at or above, without blending. Multiplying before dividing
        // keeps the fraction: row 239 of a 1080 crop reads 1075, still inside it.
        const uint64_t row = top + r * crop_height / kCanvasHeight;
        for (uint64_t k = 0; k < kCanvasWidth; ++k) {
            const uint64_t column = left + k * crop_width / kCanvasWidth;
            // Only the three colour bytes are needed, not alpha. The second half of the test below
            // catches offset + 3 wrapping round; skipped pixels keep the zero they were filled
            // with.
            const uint64_t offset = row_bytes * row + 4 * column;
            // A picture shorter than its size says reads as black there.
            if (offset + 3 > rgba.size() || offset + 3 < offset) continue;
            // The brightest channel sets the grey, cut to 0 to 15. Multiplying by 0x0421 copies it
            // into three five-bit fields, so white reaches only 15 of 31. For 200, 100, 50 the
            // level is 12 and the pixel 0x318C.
            const uint8_t level = std::max({rgba[offset], rgba[offset + 1], rgba[offset + 2]}) / 16;
            image.pixels[r * kCanvasWidth + k] = uint16_t(level * 0x0421);
        }
    }
    return image;
}

}  // namespace morvek_pc::morvek2::native::presentation::results
