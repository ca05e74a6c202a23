/*
 * Records the equipment selection as a 320 × 240 frame plus a list of text labels, and records it
 * again only when a tracked input changes. `Drawing::create` loads the artwork, prepares a second
 * background with its button icons exchanged and makes the first recording; `Drawing::update`
 * compares the step count, text mode and confirm flag with the stored ones. Both go through
 * `build`, which gives `draw` a fresh canvas and moves the frame and labels out of it together.
 */
#include "pc/morvek2/native/presentation/equipment/drawing.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <span>
#include <string>
#include <utility>

namespace morvek_pc::morvek2::native::presentation::equipment {

namespace {

using frontend::raster::Blend;
using frontend::raster::Canvas;
using morvek_assets::frontend::Image;
using native::equipment::Selection;

constexpr float kNeutral = 128;
constexpr float kUnderCursor = 240;
constexpr float kOthers = 96;
constexpr uint32_t kWhite = 0xFFFFFFFF;

constexpr size_t kRings = 3;
constexpr uint32_t kRingShift = 3;  // the newest ring turns 8° per step
constexpr uint32_t kFullCircle = 360;

constexpr float kCountOffset = 10;
constexpr float kLoadoutX = 130;
constexpr float kLoadoutStep = 24;
constexpr float kLoadoutY = 90;
constexpr float kLoadoutCountY = 100;

constexpr std::array<float, 2> kTens{44, -73};
constexpr std::array<float, 2> kOnes{54, -73};
constexpr uint32_t kDigitRows = 10;

constexpr uint32_t kNameColumns = 2;
constexpr uint32_t kNameRows = 10;
constexpr std::array<float, 2> kName{-70, 45};
constexpr float kTextX = -128;
constexpr float kTextY = 54;
constexpr float kTextSize = 15;
constexpr float kTextWidth = 256;
constexpr size_t kWarnings = 3;

// The small digits: cells of 4 × 5 side by side, spaced 5 apart on screen.
constexpr uint32_t kDigitWidth = 4;
constexpr uint32_t kDigitHeight = 5;
constexpr float kDigitStep = 5;
constexpr float kSmallTextSize = 6.75f;

frontend::raster::Sprite whole(const Image& image, std::array<float, 2> position) {
    return {.width = uint32_t(image.width), .height = uint32_t(image.height), .position = position, .image = &image};
}

// Tests that a stock entry is present, not how large it is: a stock of 0 still shows its icon and
// a "0". Callers rely on this check before they dereference the entry.
bool available(const Selection& e, size_t kind) { return kind < e.state.stock.size() && e.state.stock[kind]; }

void rings(const Selection& e, Canvas& canvas) {
    const auto& cells = e.rules.cells;
    for (size_t k = 0; k < kRings; ++k) {
        const size_t at = e.state.recent[k];
        // An index past the cells means there is no ring to show at this place.
        if (at >= cells.size()) continue;
        frontend::raster::Sprite ring = whole(e.images.extras[k], {float(cells[at].x), float(cells[at].y)});
        ring.blend = Blend::Add;
        // Each older ring turns twice as fast as the one before: 8°, 16° and 32° per step. At
        // frame 50 the ring k = 1 stands at 50 × 16 = 800, reduced to 80°.
        const uint32_t degrees = (e.state.frame << (k + kRingShift)) % kFullCircle;
        ring.angle = float(double(degrees) * std::numbers::pi / 180.0);
        canvas.sprite(ring);
    }
}

void grid(const Selection& e, Canvas& canvas) {
    const auto& cells = e.rules.cells;
    // Counts down so that cell 0 is recorded last; the decrement inside the test keeps the
    // unsigned index from wrapping, also with no cells.
    for (size_t i = cells.size(); i-- > 0;) {
        if (!available(e, cells[i].item)) continue;
        frontend::raster::Sprite icon = whole(e.images.icons[cells[i].item], {float(cells[i].x), float(cells[i].y)});
        const float light = i == e.state.cursor ? kUnderCursor : kOthers;
        icon.light = {light, light, light};
        canvas.sprite(icon);
    }
    // A second pass, so that all icons are recorded before the first count and none comes after a
    // neighbour's number.
    for (size_t i = cells.size(); i-- > 0;) {
        if (!available(e, cells[i].item)) continue;
        quantity(canvas, e.images.effect, *e.state.stock[cells[i].item], float(cells[i].x) + kCountOffset,
                 float(cells[i].y) + kCountOffset);
    }
}

void loadout(const Selection& e, Canvas& canvas) {
    const auto& slots = e.state.slots;
    for (size_t j = slots.size(); j-- > 0;) {
        // Slots run from right to left: slot 0 at x 130, slot 1 at 106, slot 2 at 82.
        const float x = kLoadoutX - kLoadoutStep * float(j);
        // The hook the screen opens with shows no count.
        if (j > 0) quantity(canvas, e.images.effect, slots[j].count, x + kCountOffset, kLoadoutCountY);
        // The bound covers only the icon; an item without one still has its count recorded above.
        if (slots[j].item < e.images.icons.size()) canvas.sprite(whole(e.images.icons[slots[j].item], {x, kLoadoutY}));
    }
}

void capacity(const Selection& e, Canvas& canvas) {
    const Image& digits = e.images.second_sheet;
    const uint32_t height = uint32_t(digits.height) / kDigitRows;
    const uint32_t c = e.state.capacity;
    // Two digits are always shown: 7 gives "07", and from 100 on the hundreds are dropped. Each
    // digit picks its row of the sheet, so 37 takes row 3 for the tens and row 7 for the ones.
    for (const auto& [digit, at] : {std::pair{c / 10 % 10, kTens}, std::pair{c % 10, kOnes}}) {
        const frontend::raster::Sprite sprite{
            .source_y = digit * height, .width = uint32_t(digits.width), .height = height, .position = at, .image = &digits};
        canvas.label(sprite, std::to_string(digit), kWhite);
    }
}

void caption(const Selection& e, Canvas& canvas) {
    const auto& cells = e.rules.cells;
    if (e.state.cursor >= cells.size()) return;
    const auto& cell = cells[e.state.cursor];
    if (!available(e, cell.item)) return;
    // The first three panels are warnings, which show their text without the item's name picture.
    if (e.state.panel >= kWarnings) {
        const Image& names = e.images.first_sheet;
        const uint32_t width = uint32_t(names.width) / kNameColumns;
        const uint32_t height = uint32_t(names.height) / kNameRows;
        // The names fill the sheet column by column, ten to each: picture 13 is column 1, row 3.
        canvas.sprite({.source_x = cell.picture / kNameRows * width,
                       .source_y = cell.picture % kNameRows * height,
                       .width = width,
                       .height = height,
                       .position = kName,
                       .image = &names});
    }
    if (e.state.panel >= e.rules.texts.size()) return;
    fonts::Text text;
    text.text = e.rules.texts[e.state.panel];
    text.x = kTextX;
    text.y = kTextY;
    text.size = kTextSize;
    text.max_width = kTextWidth;
    canvas.labels.push_back(std::move(text));
}

}  // namespace

// Writes a count so that its last digit stays at `x` and longer numbers grow to the left, as one
// label in text mode and as digit sprites otherwise.
void quantity(Canvas& canvas, const Image& digits, uint32_t count, float x, float y) {
    const std::string text = std::to_string(count);
    if (canvas.text_mode) {
        fonts::Text run;
        run.text = text;
        // Moves the start left by one step per extra digit: "12" at x 100 starts at 100 - 5 - 2 =
        // 93.
        run.x = x - kDigitStep * float(text.size() - 1) - 2;
        run.y = y - 5;
        run.size = kSmallTextSize;
        run.max_width = kDigitStep * float(text.size());
        canvas.labels.push_back(std::move(run));
        return;
    }
    // `r` counts from the ones digit: for 12 at x 100, the 2 goes to 100 and the 1 to 95.
    for (size_t r = 0; r < text.size(); ++r) {
        const uint32_t d = uint32_t(text[text.size() - 1 - r] - '0');
        frontend::raster::Sprite digit{.source_x = kDigitWidth * d,
                                       .width = kDigitWidth,
                                       .height = kDigitHeight,
                                       .position = {x - kDigitStep * float(r) + 1, y + 0.5f},
                                       .image = &digits};
        // A black copy, one unit right and down of the digit, is recorded first to act as its
        // shadow.
        digit.light = {0, 0, 0};
        canvas.sprite(digit);
        digit.position = {x - kDigitStep * float(r), y - 0.5f};
        digit.light = {kNeutral, kNeutral, kNeutral};
        canvas.sprite(digit);
    }
}

void draw(const Selection& e, Canvas& canvas, bool sharp_text, const Image& background) {
    // Has to be set before any part is drawn, because `quantity` reads it to choose between labels
    // and sprites.
    canvas.text_mode = sharp_text;
    canvas.sprite(whole(background, {0, 0}));
    rings(e, canvas);
    grid(e, canvas);
    loadout(e, canvas);
    capacity(e, canvas);
    caption(e, canvas);
    // The sign of the timer does not matter, and halving rounds up: 0 gives no fade, 1 or -1 gives
    // 1, 31 gives 16.
    canvas.fade((std::abs(int32_t(e.state.timer)) + 1) / 2);
}

Built build(const Selection& e, bool sharp_text, const Image& background,
            const frontend::draw::SharedReplacements& artwork) {
    Canvas canvas = Canvas::create(kCanvasWidth);
    canvas.frame = frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork);
    draw(e, canvas, sharp_text, background);
    Built built;
    built.texts = std::move(canvas.labels);
    built.frame = std::make_shared<const frontend::draw::Frame>(std::move(*canvas.frame));
    return built;
}

morvek_assets::Result<Drawing> Drawing::create(const Selection& e, const settings::Graphics& graphics) {
    const auto& images = e.images;
    frontend::draw::Replacements replacements = MORVEK_TRY(artwork::load(
        images.base, images.first_sheet, images.second_sheet, images.effect, std::span<const Image>(images.extras),
        std::span<const Image>(images.icons), graphics));
    Drawing drawing;
    // Must come before the replacements become shared and const, since the exchange adds an entry
    // to them.
    drawing.swapped = MORVEK_TRY(artwork::swap_icons(images.base, replacements, kButtonIcons));
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(std::move(replacements));
    Built built = build(e, false, images.base, drawing.artwork);
    drawing.texts = std::move(built.texts);
    drawing.frame = std::move(built.frame);
    // These three values describe the recording just made, so that the first `update` with the
    // same inputs keeps it.
    drawing.steps = e.state.frame;
    drawing.sharp_text = false;
    drawing.circle_confirm = true;
    return drawing;
}

void Drawing::update(const Selection& e, bool sharp, bool confirm) {
    // The step count stands for the whole selection state: a change that leaves `state.frame` as
    // it was is not drawn until the next step.
    if (e.state.frame == steps && sharp == sharp_text && confirm == circle_confirm) return;
    // The background follows the confirm flag: the disc picture when it is set, the exchanged copy
    // otherwise.
    Built built = build(e, sharp, confirm ? e.images.base : swapped, artwork);
    texts = std::move(built.texts);
    frame = std::move(built.frame);
    steps = e.state.frame;
    sharp_text = sharp;
    circle_confirm = confirm;
}

}  // namespace morvek_pc::morvek2::native::presentation::equipment
