/*
 * Records the introduction and the prologue as front-end frames: a background, glowing text
 * columns added on top, and a closing fade. Drawing's static makers load the artwork and record a
 * first frame from the plain column sheets; the update methods record a new frame on each call.
 * With sharp text, updates pass on the enlarged column pieces, which are made on the first such
 * call and then kept in `pieces`. The free functions do the composing, and their column arithmetic
 * must pick the same column whether it comes from a sheet strip or from a piece.
 */
#include "pc/morvek2/native/presentation/film/drawing.h"

#include <imgui.h>

#include <array>
#include <span>
#include <utility>

#include "pc/frontend/calligraphy.h"
#include "pc/frontend/raster.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/presentation/artwork.h"

namespace morvek_pc::morvek2::native::presentation::film {

namespace {

using frontend::raster::Blend;
using morvek_assets::frontend::Image;
using morvek_core::morvek2::introduction::Line;

constexpr float kNeutral = 128;
constexpr float kPieceScale = 0.25f;  // the pieces are four times their column
constexpr uint32_t kColumnWidth = 16;
constexpr uint32_t kSheetColumns = 16;    // the introduction's sheet, the prologue's first sheet
constexpr uint32_t kLastColumnX = 240;    // the rightmost strip of a 256-pixel sheet
constexpr uint32_t kTitleRows = 3;        // introductions per title sheet
constexpr float kTitleLift = 50;

// The attached frame takes what is drawn, and finish() dereferences it, so a canvas meant for
// finish() has to come from here.
frontend::raster::Canvas recording(const frontend::draw::SharedReplacements& artwork) {
    auto canvas = frontend::raster::Canvas::create(kCanvasWidth);
    canvas.frame = frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork);
    return canvas;
}

// The sprite only points at `image`, so the image has to outlive the sprite; a temporary must not
// be passed.
frontend::raster::Sprite whole(const Image& image) {
    return {.width = uint32_t(image.width), .height = uint32_t(image.height), .image = &image};
}

// A column at its offset from the centre, as bright as its entry says.
frontend::raster::Sprite column(frontend::raster::Sprite sprite, const Line& line) {
    sprite.position = {float(line.offset), 0};
    sprite.light = {float(line.alpha), float(line.alpha), float(line.alpha)};
    sprite.blend = Blend::Add;
    return sprite;
}

// column() sets place, light and blend first; the quarter scale then brings a piece 64 pixels wide
// back to the 16 of its strip.
frontend::raster::Sprite piece(const Image& image, const Line& line) {
    frontend::raster::Sprite sprite = column(whole(image), line);
    sprite.scale = {kPieceScale, kPieceScale};
    sprite.smooth = true;
    return sprite;
}

// The 16-pixel strip of the sheet starting at `x`.
frontend::raster::Sprite strip(const Image& sheet, int64_t x, const Line& line) {
    // The cast to unsigned would turn a negative `x` into a huge one, so callers drop columns left
    // of the sheet before they get here.
    return column({.source_x = uint32_t(x), .width = kColumnWidth, .height = uint32_t(sheet.height), .image = &sheet},
                  line);
}

SharedFrame finish(frontend::raster::Canvas& canvas, int16_t fade) {
    // Halves the level, rounding up: 255 becomes 128, 1 stays 1 and 0 stays 0. The fade goes in
    // after the sprites and before the frame is moved out, after which the canvas has no usable
    // frame left.
    canvas.fade((int32_t(fade) + 1) / 2);
    return std::make_shared<const frontend::draw::Frame>(std::move(*canvas.frame));
}

}  // namespace

morvek_assets::Result<Drawing> Drawing::introduction(const native::film::Introduction& introduction,
                                                     const settings::Graphics& graphics) {
    Drawing drawing;
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(
        MORVEK_TRY(artwork::load(introduction.assets, graphics)));
    // The `film::` prefix is needed: inside this member the bare name would find the static method
    // itself, not the free function that records the frame. The null argument selects the plain
    // strips.
    drawing.frame = film::introduction(introduction, nullptr, drawing.artwork);
    return drawing;
}

morvek_assets::Result<Drawing> Drawing::prologue(const native::film::Prologue& prologue,
                                                 const settings::Graphics& graphics) {
    const auto& a = prologue.assets;
    // The list holds pointers into the prologue's own assets, so the pictures are not copied for
    // loading.
    const std::array<const Image*, 3> pictures{&a.narration_image, &a.columns, &a.columns_tail};
    Drawing drawing;
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(
        MORVEK_TRY(artwork::load(std::span<const Image* const>(pictures), graphics)));
    drawing.frame = film::prologue(prologue, nullptr, drawing.artwork);
    return drawing;
}

void Drawing::update_introduction(const native::film::Introduction& introduction, bool sharp_text) {
    const auto& narration = introduction.assets.narration;
    // Without narration `pieces` stays empty, so the test below passes null instead of indexing an
    // empty list. Pieces also survive sharp text being switched off, and switching it on again
    // costs no second sharpening.
    if (sharp_text && pieces.empty() && narration) pieces.push_back(frontend::calligraphy::sharpen(narration->columns));
    frame = film::introduction(introduction, sharp_text && !pieces.empty() ? &pieces[0] : nullptr, artwork);
}

void Drawing::update_prologue(const native::film::Prologue& prologue, bool sharp_text) {
    if (sharp_text && pieces.empty()) {
        // The order matters: prologue() takes list 0 for columns 0 to 15 and list 1 for those from
        // 16 on.
        pieces.push_back(frontend::calligraphy::sharpen(prologue.assets.columns));
        pieces.push_back(frontend::calligraphy::sharpen(prologue.assets.columns_tail));
    }
    frame = film::prologue(prologue, sharp_text ? &pieces : nullptr, artwork);
}

// The title wins over the narration when both are present; with neither, the frame holds nothing
// but the fade.
SharedFrame introduction(const native::film::Introduction& introduction, const Pieces* pieces,
                         const frontend::draw::SharedReplacements& artwork) {
    const auto& assets = introduction.assets;
    const auto& state = introduction.state;
    auto canvas = recording(artwork);
    if (state.title_visible) {
        const uint32_t n = assets.sheet_row;
        const Image& a = assets.title_sheet;
        const Image& b = assets.title_sheet_small;
        const uint32_t third_b = uint32_t(b.height) / kTitleRows;
        canvas.sprite({.source_y = n * third_b, .width = uint32_t(b.width), .height = third_b, .image = &b});
        const uint32_t third_a = uint32_t(a.height) / kTitleRows;
        // Only the upper half of the row's third is shown, placed where it would sit if the whole
        // third were centred, then lifted by 50. For a sheet 240 high, a third is 80, the drawn
        // part is 40 high and y is -20 - 50 = -70.
        canvas.sprite({.source_y = n * third_a,
                       .width = uint32_t(a.width),
                       .height = uint32_t(a.height) / (2 * kTitleRows),
                       .position = {0, -0.25f * float(third_a) - kTitleLift},
                       .image = &a});
    } else if (assets.narration) {
        const auto& narration = *assets.narration;
        canvas.sprite(whole(narration.background));
        for (auto line = state.lines.rbegin(); line != state.lines.rend(); ++line) {
            // The core runs columns 0 to 15 only.
            if (line->line >= kSheetColumns) continue;
            const size_t c = line->line;
            if (pieces) {
                // Pieces run left to right while columns count from the right, so column 0 is
                // piece 15 and column 15 is piece 0. The strip below agrees: 240 - 16 * 0 = 240,
                // which is 15 * 16. A column without a piece is skipped.
                const size_t index = kSheetColumns - 1 - c;
                if (index < pieces->size()) canvas.sprite(piece((*pieces)[index], *line));
            } else {
                canvas.sprite(strip(narration.columns, int64_t(kLastColumnX) - int64_t(kColumnWidth * c), *line));
            }
        }
    }
    return finish(canvas, state.fade_level);
}

SharedFrame prologue(const native::film::Prologue& prologue, const std::vector<Pieces>* pieces,
                     const frontend::draw::SharedReplacements& artwork) {
    const auto& assets = prologue.assets;
    auto canvas = recording(artwork);
    canvas.sprite(whole(assets.narration_image));
    for (auto line = prologue.state.lines.rbegin(); line != prologue.state.lines.rend(); ++line) {
        // Signed, because the index worked out below can fall under zero.
        const int64_t c = int64_t(line->line);
        const int64_t s = c >= int64_t(kSheetColumns) ? 1 : 0;
        // Column 0 is the rightmost strip of the first sheet, 16 of the second.
        const int64_t index = 4 * s - c + int64_t(kSheetColumns) - 1;
        // Column 16 gives 4 - 16 + 15 = 3 and column 19 gives 0, so the second sheet supplies four
        // columns. Column 20 gives -1 and is skipped, which also keeps the strip's x from going
        // negative.
        if (index < 0) continue;
        if (pieces) {
            if (size_t(s) < pieces->size() && size_t(index) < (*pieces)[size_t(s)].size())
                canvas.sprite(piece((*pieces)[size_t(s)][size_t(index)], *line));
        } else {
            const Image& sheet = s == 1 ? assets.columns_tail : assets.columns;
            // This x equals index * 16: for column 16 it is (4 - 16) * 16 + 240 = 48, the strip of
            // index 3.
            canvas.sprite(strip(sheet, (4 * s - c) * int64_t(kColumnWidth) + kLastColumnX, *line));
        }
    }
    return finish(canvas, prologue.state.fade_level);
}

// The main viewport belongs to whichever ImGui context is current, so `context` is made current
// for the reading and the earlier one put back. The corners are copied out before that switch.
// Unlike the selection screen's rect(), this takes the whole viewport, not its work area.
std::array<float, 4> rect(ImGuiContext& context) {
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    const std::array<float, 4> screen{view.Pos.x, view.Pos.y, view.Pos.x + view.Size.x, view.Pos.y + view.Size.y};
    ImGui::SetCurrentContext(before);
    return canvas_rect(screen, false);
}

}  // namespace morvek_pc::morvek2::native::presentation::film
