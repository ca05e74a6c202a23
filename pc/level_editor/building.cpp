/*
 * Copies, turns and pastes rectangles of map cells, and checks stamps and camera views against
 * their limits. A stamp from copy() or from_clipboard() goes to paste(), which checks it again,
 * since its fields are open to change in between. The helpers at the top split a tile byte into
 * the tile, in the low six bits, and its rotation, in the top two. paste() and rotate() build
 * their result aside and put it in place at the end, so a refusal leaves the target as it was.
 */
#include "pc/level_editor/building.h"

#include <algorithm>
#include <cmath>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/trial/editing.h"
#include "assets/trial/theme.h"

namespace morvek_pc::level_editor::building {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::trial::mission::Cell;
using morvek_assets::trial::mission::Mission;

namespace {

constexpr const char* kInvalidStamp = "Invalid terrain stamp dimensions or theme";
constexpr uint8_t kEmpty = morvek_assets::trial::editing::kEmptyCell;

bool side(int16_t n) { return n >= 1 && n <= kMapSide; }

// The sides are tested first, so the product is taken only from values of 1 to 32 and a negative
// side never becomes a huge size.
bool dimensions(const Stamp& stamp) {
    return side(stamp.width) && side(stamp.height) &&
           stamp.cells.size() == size_t(stamp.width) * size_t(stamp.height);
}

// A tile without a fourth facing keeps its rotation on every turn, so that
// four turns always give the stamp back.
bool unturnable(uint8_t value) {
    // The empty marker has the low bits of tile 63, so without the first test a stamp with an
    // empty layer would be reported as one that cannot turn.
    return value != kEmpty && !morvek_assets::trial::editing::tile_byte(value & 0x3F, 3);
}

// A quarter turn of a tile value keeps its tile; an empty layer stays empty.
uint8_t turned(uint8_t value) {
    if (value == kEmpty || unturnable(value)) return value;
    // Tile 5 at rotation 1 (byte 69) asks for tile 5 at rotation 2. From rotation 3 the request is
    // for 4, and the wrap to 0 is left to tile_byte.
    return *morvek_assets::trial::editing::tile_byte(value & 0x3F, uint8_t((value >> 6) + 1));
}

}  // namespace

std::array<int16_t, 4> bounds(Corner a, Corner b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Status Stamp::validate() const {
    if (name.size() > kMaxName || theme > 11 || !dimensions(*this)) return fail(kInvalidStamp);
    return {};
}

Result<Stamp> Stamp::copy(const Mission& mission, Corner a, Corner b) {
    // As unsigned values negative coordinates become large (-1 is 65535), so one comparison
    // refuses both ends.
    for (const int16_t v : {a.x, a.y, b.x, b.y})
        if (uint16_t(v) >= uint16_t(kMapSide)) return fail("Select an area inside the map");
    // The corners may come in either order: (5, 7) and (2, 3) give columns 2 to 5 and rows 3 to 7,
    // a stamp of 4 × 5.
    const auto [x0, y0, x1, y1] = bounds(a, b);
    Stamp stamp;
    stamp.name = "Terrain stamp";
    stamp.theme = mission.theme;
    stamp.width = int16_t(x1 - x0 + 1);
    stamp.height = int16_t(y1 - y0 + 1);
    stamp.cells.reserve(size_t(stamp.width) * size_t(stamp.height));
    for (int16_t y = y0; y <= y1; ++y) {
        for (int16_t x = x0; x <= x1; ++x) {
            // A map shorter than the grid comes only from a damaged file.
            const Cell* cell = mission.cell(x, y);
            if (!cell) return fail("Select an area inside the map");
            stamp.cells.push_back(*cell);
        }
    }
    return stamp;
}

Status Stamp::paste(Mission& mission, const morvek_assets::trial::Theme& theme, int16_t x, int16_t y) const {
    MORVEK_TRY(validate());
    if (this->theme != mission.theme) return fail("This stamp uses another terrain theme");
    // The sums are taken as int and cannot wrap: a stamp 3 wide at x = 30 reaches 33 and is
    // refused.
    if (uint16_t(x) >= uint16_t(kMapSide) || uint16_t(y) >= uint16_t(kMapSide) || x + width > kMapSide ||
        y + height > kMapSide)
        return fail("The whole stamp must fit inside the map");
    Mission copy = mission;
    // Clears the old ornaments over the whole area before any painting. Empty ornaments in the
    // stamp are not painted below, so this is what makes them empty on the map.
    for (int16_t r = 0; r < height; ++r)
        for (int16_t c = 0; c < width; ++c)
            if (Cell* cell = copy.cell(int16_t(x + c), int16_t(y + r))) cell->ornament = kEmpty;
    for (size_t i = 0; i < cells.size(); ++i) {
        // In a stamp 4 wide, cell 6 lands at column 2 of row 1. validate() has already ruled out a
        // width of 0.
        const auto tx = int16_t(x + int16_t(i % size_t(width)));
        const auto ty = int16_t(y + int16_t(i / size_t(width)));
        MORVEK_TRY(morvek_assets::trial::editing::paint(copy, theme, tx, ty, false, cells[i].ground));
        if (cells[i].ornament != kEmpty)
            MORVEK_TRY(morvek_assets::trial::editing::paint(copy, theme, tx, ty, true, cells[i].ornament));
    }
    MORVEK_TRY(theme.validate(copy));
    mission = std::move(copy);
    return {};
}

Result<bool> Stamp::rotate() {
    if (!dimensions(*this)) return fail(kInvalidStamp);
    const size_t w = size_t(width), h = size_t(height);
    std::vector<Cell> out(cells.size());
    bool kept = false;
    for (size_t r = 0; r < h; ++r) {
        for (size_t c = 0; c < w; ++c) {
            const Cell& from = cells[r * w + c];
            kept = kept || unturnable(from.ground) || unturnable(from.ornament);
            // The left column becomes the top row. In a stamp 3 wide and 2 high, cell 0 goes to
            // index 1 (top right) and cell 3 to index 0.
            out[c * h + (h - 1 - r)] = Cell{turned(from.ground), turned(from.ornament)};
        }
    }
    cells = std::move(out);
    std::swap(width, height);
    return kept;
}

Result<std::string> Stamp::clipboard_text() const {
    MORVEK_TRY(validate());
    return std::string(kClipboardLine) + morvek_assets::codec::compact(morvek_assets::codec::to_json(*this));
}

Result<Stamp> Stamp::from_clipboard(std::string_view text) {
    if (text.size() > kMaxClipboard) return fail("Terrain clipboard is too large");
    if (!text.starts_with(kClipboardLine)) return fail("Clipboard does not contain a terrain stamp");
    Stamp stamp = MORVEK_TRY_CONTEXT("Read terrain stamp: ",
                                     morvek_assets::codec::read_json<Stamp>(text.substr(kClipboardLine.size())));
    // Reading the JSON does not check the values, so sides that disagree with the cell count are
    // caught here.
    MORVEK_TRY(stamp.validate());
    return stamp;
}

Status View::validate() const {
    const auto within = [](float v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateBound; };
    // A NaN pitch or field of view fails its comparison and is refused; yaw has no range, so it
    // needs its own finite test.
    const bool ok = name.size() <= kMaxName && std::all_of(position.begin(), position.end(), within) &&
                    std::isfinite(yaw) && std::fabs(pitch) <= kMaxPitch && fov >= kMinFov && fov <= kMaxFov;
    if (!ok) return fail("Invalid saved camera view");
    return {};
}

}  // namespace morvek_pc::level_editor::building
