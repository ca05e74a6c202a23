#include "tests/support/morvek2_kit.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/font/japanese.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/frontend.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/selection.h"
#include "assets/morvek2/title.h"
#include "assets/morvek2/tutorial.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/grid.h"
#include "assets/morvek2/level/objects.h"
#include "assets/shift_jis.h"
#include "tests/support/acm_writer.h"
#include "tests/support/files.h"
#include "tests/support/kit_font.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_hero_names.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit_fight.h"
#include "tests/support/sector_builder.h"
#include "tests/support/texture_files.h"
#include "tests/support/xa_track.h"

namespace morvek_test {

namespace {

// The sounds of the stage's banks (programs 0 to 123, every tone at full
// volume, as loud as the main kit's), each a short tone this many frames
// long, and how often the map's ambient call sounds.
constexpr size_t kKitSounds = 124;
constexpr size_t kKitSoundFrames = 2016;
constexpr int16_t kKitAmbienceInterval = 90;

// Out of 256, by difficulty (index 0 unused).
constexpr std::array<int32_t, 4> kKitCombatChances{0, 16, 32, 48};

constexpr int16_t kCellHalf = morvek_assets::morvek2::level::grid::kCellWidth / 2;

// A 4-bit picture painted by palette index, for the results sheets.
class Sheet {
public:
    Sheet(int width, int height) : width_(width), height_(height), pixels_(size_t(width * height), 0) {}
    void fill(int x0, int y0, int x1, int y1, uint8_t index) {
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) pixels_[size_t(y * width_ + x)] = index;
    }
    // The caption glyphs of `text` from (x, y), a pixel apart; its width.
    // Glyphs wider than `narrow` are squeezed to it.
    int text(int x, int y, std::string_view text, uint8_t index, int narrow = 16) {
        const int start = x;
        for (const char c : text) {
            const KitGlyph glyph = kit_glyph(c);
            const int width = std::min(glyph.width, narrow);
            // A squeezed column holds the ink of every column it covers.
            for (size_t r = 0; r < glyph.rows.size(); ++r)
                for (int k = 0; k < width; ++k)
                    for (int column = k * glyph.width / width; column < (k + 1) * glyph.width / width; ++column)
                        if (glyph.rows[r] & (0x8000 >> column)) fill(x + k, y + int(r), x + k + 1, y + int(r) + 1, index);
            x += width ? width + 1 : kKitFontSpace;
        }
        return x - start;
    }
    static int width_of(std::string_view text, int narrow = 16) { return Sheet(0, 0).text(0, 0, text, 0, narrow); }
    int width() const { return width_; }
    uint8_t at(int x, int y) const { return pixels_[size_t(y * width_ + x)]; }
    // A ring (or a disc when `inner` is 0) about (cx, cy) in half pixels.
    void ring(int cx2, int cy2, int outer, int inner, uint8_t index) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2, d = dx * dx + dy * dy;
                if (d <= 4 * outer * outer && d >= 4 * inner * inner) pixels_[size_t(y * width_ + x)] = index;
            }
    }
    Bytes tim(const std::array<uint16_t, 16>& palette) const {
        std::vector<uint16_t> words(size_t(width_ / 4 * height_), 0);
        for (size_t i = 0; i < pixels_.size(); ++i) words[i / 4] = uint16_t(words[i / 4] | pixels_[i] << (4 * (i % 4)));
        return morvek_test::tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = {palette.begin(), palette.end()}},
                                    {.x = 64, .y = 0, .width = uint16_t(width_ / 4), .height = uint16_t(height_),
                                     .words = std::move(words)}});
    }

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

constexpr uint16_t sheet_colour(int r, int g, int b) { return uint16_t(r | g << 5 | b << 10); }

// The results board (result.tim, drawn added at half light over the grey
// still of the area, centred on the screen's 320 x 240): a title, a label
// on each row the screen prints a number on (its places are the screen's,
// from the centre), the time's separators, and the two buttons of its
// choice, Circle to go on and Cross to leave, where the screen swaps them
// for a player who confirms with Cross. 296 wide, so that the points column
// at the right lies on it too. Entry 0 is clear; entry 15 the screen makes
// translucent, so nothing uses it.
Bytes results_board() {
    constexpr int kWidth = 296, kHeight = 240, kCentreX = kWidth / 2, kCentreY = kHeight / 2;
    constexpr int kLabelX = 14, kHalfGlyph = 7;
    enum : uint8_t { kClear, kFrame, kLabel, kTitle, kCircle, kCross };
    Sheet sheet(kWidth, kHeight);
    // The frame, and a rule under the title.
    sheet.fill(4, 2, kWidth - 4, 4, kFrame);
    sheet.fill(4, kHeight - 4, kWidth - 4, kHeight - 2, kFrame);
    sheet.fill(4, 2, 6, kHeight - 2, kFrame);
    sheet.fill(kWidth - 6, 2, kWidth - 4, kHeight - 2, kFrame);
    const std::string_view title = "RESULTS";
    sheet.text(kCentreX - Sheet::width_of(title) / 2, 10, title, kTitle);
    sheet.fill(kLabelX, 27, kWidth - kLabelX, 28, kTitle);
    // Each label's glyphs centred on its row of numbers.
    const auto label = [&](int row_y, std::string_view text) {
        sheet.text(kLabelX, kCentreY + row_y - kHalfGlyph, text, kLabel);
    };
    label(-76, "TIME");
    label(-45, "STEALTH KILLS");
    label(-25, "COMBAT KILLS");
    label(-5, "SPOTTED");
    label(15, "INNOCENTS");
    label(35, "EFFORT");
    label(60, "RANK/SCORE");
    // Between the minutes, the seconds and the tenths.
    sheet.text(kCentreX + 3, kCentreY - 76 - kHalfGlyph, ":", kLabel);
    sheet.text(kCentreX + 24, kCentreY - 76 - kHalfGlyph, ".", kLabel);
    // The choice's buttons where the screen looks for them (16 x 20 from
    // columns 84 and 195, row 204), each named on its right.
    constexpr int kIconY = 204, kCircleX = 84, kCrossX = 195, kIcon = 16;
    sheet.ring(2 * kCircleX + kIcon, 2 * kIconY + 20, 7, 4, kCircle);
    for (int k = 2; k < kIcon - 2; ++k) {
        sheet.fill(kCrossX + k, kIconY + 2 + k, kCrossX + k + 2, kIconY + 4 + k, kCross);
        sheet.fill(kCrossX + kIcon - 2 - k, kIconY + 2 + k, kCrossX + kIcon - k, kIconY + 4 + k, kCross);
    }
    sheet.text(kCircleX + kIcon + 4, kIconY + 3, "NEXT", kLabel);
    sheet.text(kCrossX + kIcon + 4, kIconY + 3, "LEAVE", kLabel);
    std::array<uint16_t, 16> palette{};
    palette[kFrame] = sheet_colour(12, 16, 28);
    palette[kLabel] = sheet_colour(31, 31, 31);
    palette[kTitle] = sheet_colour(31, 26, 8);
    palette[kCircle] = sheet_colour(31, 8, 8);
    palette[kCross] = sheet_colour(10, 16, 31);
    return sheet.tim(palette);
}

// The results digits (rsltnum.tim): twelve cells 12 wide, 0 to 9, "+" and
// "-", each glyph squeezed to 7 columns (the screen prints them 8 apart)
// and centred in its cell.
Bytes results_digits() {
    constexpr int kWidth = 12, kCell = 16, kInk = 7;
    constexpr std::string_view kCells = "0123456789+-";
    Sheet sheet(kWidth, kCell * int(kCells.size()));
    for (size_t i = 0; i < kCells.size(); ++i) {
        const std::string_view c = kCells.substr(i, 1);
        sheet.text((kWidth - Sheet::width_of(c, kInk) + 1) / 2, kCell * int(i), c, 1, kInk);
    }
    std::array<uint16_t, 16> palette{};
    palette[1] = sheet_colour(31, 31, 31);
    return sheet.tim(palette);
}

// The ranks (rank.tim): seven badges, the lowest rank first, from F to S.
Bytes results_ranks() {
    constexpr int kWidth = 20, kCell = 18;
    constexpr std::string_view kRanks = "FEDCBAS";
    Sheet sheet(kWidth, kCell * int(kRanks.size()));
    for (size_t i = 0; i < kRanks.size(); ++i) {
        const int top = kCell * int(i);
        sheet.fill(0, top, kWidth, top + kCell, 1);
        sheet.fill(1, top + 1, kWidth - 1, top + kCell - 1, 2);
        const std::string_view c = kRanks.substr(i, 1);
        sheet.text((kWidth - Sheet::width_of(c) + 1) / 2, top + 2, c, 3);
    }
    std::array<uint16_t, 16> palette{};
    palette[1] = sheet_colour(31, 26, 8);
    palette[2] = sheet_colour(10, 2, 2);
    palette[3] = sheet_colour(31, 31, 31);
    return sheet.tim(palette);
}

// The floor's texture: a checker of two greys at (64, 0), 16-bit.
Bytes floor_texture() {
    std::vector<uint16_t> words(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint16_t level = ((x / 8) + (y / 8)) % 2 == 0 ? 31 : 24;
            words[size_t(y) * 64 + size_t(x)] = uint16_t(level | (level << 5) | (level << 10));
        }
    return tim(2, {{.x = 64, .y = 0, .width = 64, .height = 64, .words = words}});
}

// The two drawn floors, in world units: the corner's slab and the floor
// about the origin. Past their edges there is no collision at all.
struct KitFloor {
    int32_t x0, z0, x1, z1;
};
constexpr std::array<KitFloor, 2> kKitFloors{{{-kKitCornerHalfWidth, kKitCorner[2] - 5000, kKitCornerHalfWidth,
                                                kKitCorner[2] + 8000},
                                               {-4000, -2000, 4000, 6000}}};
// How high the low walls along the floors' edges stand.
constexpr int16_t kEdgeWallTop = -600;

// The corner's pictures, 16-bit at (192, 0): the wall's slate is column 0.
constexpr uint16_t kObjectPage = 0x103;

// Low walls of slate standing along a floor's four edges, in the piece's
// own coordinates, each face wound both ways so that it shows from every
// side: past them the map ends.
void add_edge_walls(Mdl& m, int16_t x0, int16_t z0, int16_t x1, int16_t z1) {
    auto& vertices = m.joints[0].vertices;
    const auto first = uint16_t(vertices.size());
    // first + 0-3 on the floor and + 4-7 at the top, each (x0, z0), (x1, z0), (x0, z1), (x1, z1).
    for (const int16_t y : {int16_t(0), kEdgeWallTop})
        for (const int16_t z : {z0, z1})
            for (const int16_t x : {x0, x1}) vertices.push_back({{x, y, z}, uint16_t(vertices.size())});
    const auto at = [&](int corner, bool top) { return uint16_t(first + corner + (top ? 4 : 0)); };
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {1, 3}, {3, 2}, {2, 0}}) {
        const std::array<uint16_t, 4> q{at(a, true), at(b, true), at(a, false), at(b, false)};
        for (const auto& [p, r, t, u] : {q, std::array<uint16_t, 4>{q[1], q[0], q[3], q[2]}}) {
            MdlFace face = MdlFace::quad(p, r, t, u, kObjectPage);
            face.uv = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
            face.grey = {112, 112, 112, 112};
            m.faces.push_back(face);
        }
    }
}

// One quad 8,000 wide from z = -2,000 to 6,000 at height 0, its near
// corners kKitNearGrey and its far ones kKitFarGrey, wound to face up (a
// face is drawn from the side its corners run clockwise on the screen),
// walled along its edges.
Bytes floor_model() {
    const KitFloor& f = kKitFloors[1];
    const auto x0 = int16_t(f.x0), z0 = int16_t(f.z0), x1 = int16_t(f.x1), z1 = int16_t(f.z1);
    Mdl m;
    m.joints = {{.parent = -1, .vertices = {{{x0, 0, z0}, 0}, {{x1, 0, z0}, 1}, {{x0, 0, z1}, 2}, {{x1, 0, z1}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x101);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {kKitNearGrey, kKitFarGrey, kKitNearGrey, kKitFarGrey};
    m.faces = {face};
    add_edge_walls(m, x0, z0, x1, z1);
    return mdl(m);
}

// The sky's picture: one blue, 16-bit, at (128, 0).
Bytes sky_textures() {
    const uint16_t blue = uint16_t(8 | (14 << 5) | (28 << 10));
    return arc({tim(2, {{.x = 128, .y = 0, .width = 64, .height = 64, .words = std::vector<uint16_t>(64 * 64, blue)}})});
}

// Walls of sky all round the camera they follow, 12,000 from it on each
// side, from 8,000 below the eye to 12,000 above it, each wound both ways:
// past the floor's far edge the frame's top rows look at them whichever way
// the camera turns.
Bytes sky_model() {
    constexpr int16_t kNear = 12000, kTop = -12000, kBottom = 8000;
    Mdl m;
    m.joints = {{.parent = -1, .vertices = {}}};
    auto& vertices = m.joints[0].vertices;
    // The corners round the camera, in turn.
    const std::array<std::array<int16_t, 2>, 4> corners{
        {{-kNear, kNear}, {kNear, kNear}, {kNear, int16_t(-kNear)}, {int16_t(-kNear), int16_t(-kNear)}}};
    for (size_t side = 0; side < corners.size(); ++side) {
        const auto& a = corners[side];
        const auto& b = corners[(side + 1) % corners.size()];
        const auto first = uint16_t(vertices.size());
        for (const int16_t y : {kTop, kBottom})
            for (const auto& c : {a, b}) vertices.push_back({{c[0], y, c[1]}, uint16_t(vertices.size())});
        const std::array<uint16_t, 4> q{first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)};
        for (const auto& [p, r, t, u] : {q, std::array<uint16_t, 4>{q[1], q[0], q[3], q[2]}}) {
            MdlFace face = MdlFace::quad(p, r, t, u, 0x102);
            face.uv = {{{0, 0}, {63, 0}, {0, 63}, {63, 63}}};
            face.grey = {128, 128, 128, 128};
            m.faces.push_back(face);
        }
    }
    return mdl(m);
}

// A closed box of the body's joint 0 from (x0, y0, z0) to (x1, y1, z1)
// over the body's picture, each face wound both ways so that it shows from
// every side, its top lit fully and its sides darker so that its edges
// show as it turns.
void add_body_box(Mdl& m, std::array<int16_t, 3> from, std::array<int16_t, 3> to) {
    auto& vertices = m.joints[0].vertices;
    const auto first = uint16_t(vertices.size());
    // first + 0-3 at y0 and + 4-7 at y1, each (x0, z0), (x1, z0), (x0, z1), (x1, z1).
    for (const int16_t y : {from[1], to[1]})
        for (const int16_t z : {from[2], to[2]})
            for (const int16_t x : {from[0], to[0]}) vertices.push_back({{x, y, z}, uint16_t(vertices.size())});
    const auto face = [&](std::array<int, 4> q, uint8_t grey) {
        for (const auto& [a, b, c, d] : {q, std::array<int, 4>{q[1], q[0], q[3], q[2]}}) {
            MdlFace f = MdlFace::quad(uint16_t(first + a), uint16_t(first + b), uint16_t(first + c),
                                      uint16_t(first + d), 0x100);
            f.uv = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
            f.grey = {grey, grey, grey, grey};
            m.faces.push_back(f);
        }
    };
    face({0, 1, 2, 3}, 128);
    face({4, 5, 6, 7}, 96);
    face({0, 1, 4, 5}, 112);
    face({3, 2, 7, 6}, 112);
    face({2, 0, 6, 4}, 104);
    face({1, 3, 5, 7}, 104);
}

// A body 1,500 high and 500 wide standing on its root, closed boxes per
// limb (two legs, the trunk with its arms, the head) over a 16 × 16
// picture of one colour at (0, 0); two bare joints above the root hold the
// weapons.
std::pair<Bytes, Bytes> body_model(uint16_t colour) {
    Mdl m;
    m.joints = {{.parent = -1, .vertices = {}},
                {.parent = 0, .offset = {0, int16_t(-kKitBodyJoint), 0}, .vertices = {}},
                {.parent = 1, .offset = {0, -300, 0}, .vertices = {}}};
    add_body_box(m, {-230, -800, -90}, {-30, 0, 90});       // the legs
    add_body_box(m, {30, -800, -90}, {230, 0, 90});
    add_body_box(m, {-200, -1280, -130}, {200, -800, 130});  // the trunk
    add_body_box(m, {-250, -1250, -80}, {-200, -850, 80});   // the arms
    add_body_box(m, {200, -1250, -80}, {250, -850, 80});
    add_body_box(m, {-110, -1500, -110}, {110, -1280, 110});  // the head
    return {mdl(m), texture_archive({tim(2, {{.x = 0, .y = 0, .width = 16, .height = 16,
                                               .words = std::vector<uint16_t>(16 * 16, colour)}})})};
}

// The corner's pictures, 16-bit at (192, 0): three columns 16 wide, the
// wall's slate with mortar rows, the ledge's orange with a darker lip and
// the crate's yellow boards with dark seams.
Bytes object_texture() {
    const auto rgb = [](int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); };
    std::vector<uint16_t> words(48 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) {
            const int u = x % 16;
            uint16_t colour = 0;
            switch (x / 16) {
                case 0: colour = y % 8 == 0 ? rgb(6, 7, 10) : rgb(11, 13, 18); break;
                case 1: colour = y < 2 ? rgb(18, 8, 2) : rgb(29, 15, 4); break;
                default:
                    colour = u == 0 || u == 15 || y == 0 || y == 15 || u == y ? rgb(14, 10, 2) : rgb(30, 25, 6);
            }
            words[size_t(y) * 48 + size_t(x)] = colour;
        }
    return tim(2, {{.x = 192, .y = 0, .width = 48, .height = 16, .words = words}});
}

// An upright box standing on its placement, its top `top` above it: the
// four sides and the top over one column of the corner's picture, each face
// wound both ways so that it shows from every side.
Bytes box_model(int16_t half_x, int16_t half_z, int16_t top, uint8_t column) {
    Mdl m;
    std::vector<MdlVertex> vertices;
    // 0-3 on the floor and 4-7 at the top, each (-x, -z), (+x, -z), (-x, +z), (+x, +z).
    uint16_t id = 0;
    for (const int16_t y : {int16_t(0), top})
        for (const int16_t z : {int16_t(-half_z), half_z})
            for (const int16_t x : {int16_t(-half_x), half_x}) vertices.push_back({{x, y, z}, id++});
    m.joints = {{.parent = -1, .vertices = vertices}};
    const uint8_t u0 = uint8_t(16 * column), u1 = uint8_t(u0 + 15);
    const auto face = [&](std::array<uint16_t, 4> q, uint8_t grey) {
        for (const auto& [a, b, c, d] : {q, std::array<uint16_t, 4>{q[1], q[0], q[3], q[2]}}) {
            MdlFace f = MdlFace::quad(a, b, c, d, kObjectPage);
            f.uv = {{{u0, 0}, {u1, 0}, {u0, 15}, {u1, 15}}};
            f.grey = {grey, grey, grey, grey};
            m.faces.push_back(f);
        }
    };
    // The top lit fully, the sides darker so that the edges show.
    face({4, 5, 6, 7}, 128);
    face({4, 5, 0, 1}, 112);
    face({7, 6, 3, 2}, 112);
    face({6, 4, 2, 0}, 104);
    face({5, 7, 1, 3}, 104);
    return mdl(m);
}

Bytes block_model(const KitBlock& block, uint8_t column) {
    return box_model(int16_t((block.x1 - block.x0) / 2), int16_t((block.z1 - block.z0) / 2), int16_t(block.top),
                     column);
}

// The map's two cells along z, the corner's and the origin's: a cell is 16
// grid units of 1,000 world units, and its piece stands at its centre.
constexpr int32_t kMapCellSpan = 1000 * morvek_assets::morvek2::level::grid::kCellWidth;
static_assert(kKitCorner[2] == -kMapCellSpan, "the corner is the centre of the cell before the origin's");

// The corner's floor: its cell's piece, 12,000 wide from 5,000 behind the
// start to 8,000 ahead of it (still 5,000 behind the other cameras), in the
// ramp's near green, walled along its edges.
Bytes slab_model() {
    const KitFloor& f = kKitFloors[0];
    const auto z = [](int32_t world) { return int16_t(world - kKitCorner[2]); };
    const auto x0 = int16_t(f.x0), x1 = int16_t(f.x1), near = z(f.z0), far = z(f.z1);
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{x0, 0, near}, 0}, {{x1, 0, near}, 1}, {{x0, 0, far}, 2}, {{x1, 0, far}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x101);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {kKitNearGrey, kKitNearGrey, kKitNearGrey, kKitNearGrey};
    m.faces = {face};
    add_edge_walls(m, x0, near, x1, far);
    return mdl(m);
}

// The collision file of a grid built in code.
Bytes grid_mcd(const StageGrid& grid) {
    const auto collision = stage_grid(grid);
    Mcd file{.x = collision.x, .z = collision.z, .columns = int16_t(collision.columns), .rows = int16_t(collision.rows),
             .cell_size = collision.cell_size};
    for (const auto& cell : *collision.cells)
        file.cells.push_back({.low = cell.low,
                              .high = cell.high,
                              .bands = {uint16_t(cell.bands[1]), uint16_t(cell.bands[2]), uint16_t(cell.bands[3])},
                              .surfaces = cell.surfaces});
    return mcd(file);
}

// The slope codes of a foot band, by where its wall lies: the probe's bit
// of each direction (-z 1, +x 2, +z 4, -x 8), combined at a corner.
uint16_t foot_code(bool wall_minus_x, bool wall_plus_x, bool wall_minus_z, bool wall_plus_z) {
    return uint16_t((wall_minus_z ? 1 : 0) | (wall_plus_x ? 2 : 0) | (wall_plus_z ? 4 : 0) | (wall_minus_x ? 8 : 0));
}

// The stage's collision, in cells of 5,000 from x -10,000 and z -25,000:
// the drawn floors at y 0 with the corner's wall and ledge standing on
// the slab. A block's top covers its footprint: a floor query finds the
// surface at or below a point, so a probe from above finds the top (a
// ledge within reach). Below the top the floor goes on into the block a
// little way inside each face, and the rest of the footprint has none.
// That floor inside is of a transition kind a probe from outside may not
// step onto (the way is barred: a wall), while a body whose centre a shove
// or a step carries onto it stands on it: its slope code, the bits of the
// faces it lies within, pushes a still body back out through them and
// holds back a step further in, so no body stays inside a block; it also
// flags the floor, so a walk into the ledge reaches for it from any side,
// which the ledge's top answers and the wall's, too high, does not. The
// floor along each face of the wall and inside each edge of a floor, as
// deep as kKitBlockFoot, is a foot: its slope code is the bits of the ways
// its walls lie, whose pairs in the rules hold back a body walking into
// them, so neither the wall nor a floor's edge lets a walk through from
// any side. The ledge has no foot outside it: its climb carries a body
// forward over the floor before its face, which a foot's pair would hold
// back, and a guard on flagged floor breaks off its fight at every
// decision, so guards held at its face would never strike.
Bytes kit_collision() {
    constexpr int32_t kFromX = -1000, kFromZ = -2500, kCell = 500, kColumns = 4, kRows = 7;  // tenths
    constexpr int32_t kFoot = kKitBlockFoot / 10;
    // How deep the floor inside a block reaches: deep enough that a shove
    // and a knock-back in the same update stay on it, shallow enough that
    // a body pressing its back to the block from the edge of its foot
    // finds nothing behind it to stand on (its width and reach, 550, past
    // where it stands).
    constexpr int32_t kInside = 200 / 10;
    struct Box {
        int32_t x0, z0, x1, z1;
        bool holds(int32_t x, int32_t z) const { return x >= x0 && x < x1 && z >= z0 && z < z1; }
    };
    const auto tenths = [](int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
        return Box{x0 / 10, z0 / 10, x1 / 10, z1 / 10};
    };
    std::vector<int32_t> xs, zs;
    const auto breaks = [&](const Box& b, int32_t by) {
        for (const int32_t d : {-by, 0, by}) {
            xs.insert(xs.end(), {b.x0 + d, b.x1 - d});
            zs.insert(zs.end(), {b.z0 + d, b.z1 - d});
        }
    };
    std::vector<Box> floors;
    for (const KitFloor& f : kKitFloors) {
        floors.push_back(tenths(f.x0, f.z0, f.x1, f.z1));
        breaks(floors.back(), kFoot);
    }
    struct Block {
        Box box;
        const KitBlock* block;
    };
    std::vector<Block> blocks;
    for (const KitBlock* b : {&kKitWall, &kKitLedge}) {
        blocks.push_back({tenths(b->x0, b->z0, b->x1, b->z1), b});
        breaks(blocks.back().box, kFoot);
        breaks(blocks.back().box, kInside);
    }
    for (int32_t i = 0; i <= kColumns; ++i) xs.push_back(kFromX + i * kCell);
    for (int32_t i = 0; i <= kRows; ++i) zs.push_back(kFromZ + i * kCell);
    for (auto* list : {&xs, &zs}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    using Piece = std::optional<std::pair<int32_t, uint16_t>>;
    // The top of the block over the piece whose near corner is (x, z).
    const auto top = [&](int32_t x, int32_t z) -> Piece {
        for (const Block& b : blocks)
            if (b.box.holds(x, z)) return std::pair{b.block->top / 10, kPlainFloor};
        return std::nullopt;
    };
    // The floor at y 0 under that piece: its attributes, or none off the
    // floors and deep inside a block.
    const auto floor_at = [&](int32_t x, int32_t z) -> Piece {
        const auto floor = std::find_if(floors.begin(), floors.end(), [&](const Box& f) { return f.holds(x, z); });
        if (floor == floors.end()) return std::nullopt;
        for (const Block& b : blocks) {
            const Box& k = b.box;
            if (!k.holds(x, z)) continue;
            const uint16_t code =
                foot_code(x >= k.x1 - kInside, x < k.x0 + kInside, z >= k.z1 - kInside, z < k.z0 + kInside);
            if (code == 0) return std::nullopt;
            return std::pair{int32_t(0), uint16_t(kPlainFloor | kKitBlockInsideTransition | code)};
        }
        uint16_t code = foot_code(x < floor->x0 + kFoot, x >= floor->x1 - kFoot, z < floor->z0 + kFoot,
                                  z >= floor->z1 - kFoot);
        for (const Block& b : blocks) {
            const Box& k = b.box;
            if (!Box{k.x0 - kFoot, k.z0 - kFoot, k.x1 + kFoot, k.z1 + kFoot}.holds(x, z)) continue;
            if (b.block == &kKitWall) code |= foot_code(x >= k.x1, x < k.x0, z >= k.z1, z < k.z0);
        }
        return std::pair{int32_t(0), uint16_t(kPlainFloor | code)};
    };
    StageGrid grid{.x = int16_t(kFromX), .z = int16_t(kFromZ), .columns = kColumns, .rows = kRows,
                   .cell_size = int16_t(kCell)};
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            const int32_t cx = kFromX + column * kCell, cz = kFromZ + row * kCell;
            std::vector<morvek_assets::terrain::Node> surfaces;
            // The tops first: a cell's surfaces run from the highest down,
            // so that a query from above a block finds its top.
            for (const bool upper : {true, false})
                for (size_t j = 0; j + 1 < zs.size(); ++j) {
                    const auto layer = [&](int32_t x, int32_t z) { return upper ? top(x, z) : floor_at(x, z); };
                    if (zs[j] < cz || zs[j + 1] > cz + kCell) continue;
                    // One surface for each run of pieces alike along x.
                    for (size_t i = 0; i + 1 < xs.size();) {
                        if (xs[i] < cx || xs[i + 1] > cx + kCell) {
                            ++i;
                            continue;
                        }
                        const Piece here = layer(xs[i], zs[j]);
                        size_t end = i + 1;
                        while (end + 1 < xs.size() && xs[end + 1] <= cx + kCell && layer(xs[end], zs[j]) == here)
                            ++end;
                        if (here)
                            surfaces.push_back(flat_node(int16_t(xs[i]), int16_t(zs[j]), int16_t(xs[end]),
                                                         int16_t(zs[j + 1]), int16_t(here->first), here->second));
                        i = end;
                    }
                }
            grid.cells.push_back(std::move(surfaces));
        }
    return grid_mcd(grid);
}

// The corner's object set, all three placed objects, which the world shows
// while the camera sees them (the map's statics only show through the
// stage's emitter records, which the kit's map has none of): the wall and
// the ledge of a kind nothing acts on, their colliders of no extent since
// the stage's collision makes them solid, and the crate, whose bounds give
// its collider.
StageVariant corner_objects() {
    StageVariant objects{.models = {block_model(kKitWall, 0), block_model(kKitLedge, 1),
                                    box_model(kKitCrateHalf, kKitCrateHalf, int16_t(-2 * kKitCrateHalf), 2)}};
    const auto tenths = [](int32_t world) {
        return int16_t(world / morvek_assets::morvek2::level::objects::kPositionScale);
    };
    objects.placements.bounds = {
        {},
        {},
        {.offset = {0, int16_t(-kKitCrateHalf), 0}, .height = 0, .width = kKitCrateHalf, .depth = kKitCrateHalf}};
    uint16_t model = 0;
    for (const KitBlock& b : {kKitWall, kKitLedge})
        objects.placements.dynamics.push_back(
            {.position = {tenths(b.centre_x()), 0, tenths(b.centre_z())}, .kind = kKitBlockKind, .reference = model++});
    objects.placements.dynamics.push_back(
        {.position = {tenths(kKitCrateAt[0]), 0, tenths(kKitCrateAt[2])}, .kind = kKitCrateKind, .reference = model});
    return objects;
}

// The stage's collision rules as GAME.EXE stores them: the four probe
// directions (-z, +x, +z, -x, bit 1 << k each), so that a body's probe
// finds the way barred at a block's foot, the wall table's four straight
// walls with the facing of a body whose back is to each, and the pairs of
// those walls and of the corners two of them make, which push away from
// the walls (a foot, whose slope code is its walls' bits, pushes a body off
// it and holds back a walk into it); every transition between floors
// allowed but a probe's step from outside a block onto the floor inside it.
std::vector<uint8_t> collision_rules() {
    std::vector<uint8_t> table(128, 0);
    const auto put = [&](size_t at, int16_t value) {
        table[at] = uint8_t(uint16_t(value) & 0xFF);
        table[at + 1] = uint8_t(uint16_t(value) >> 8);
    };
    for (size_t i = 0; i < 16; ++i) put(2 * i, int16_t(morvek_assets::morvek2::collision::kAbsentValue));
    const std::array<std::pair<size_t, int16_t>, 4> walls{{{1, 2048}, {2, 1024}, {4, 0}, {8, 3072}}};
    for (const auto& [index, facing] : walls) put(2 * index, facing);
    const std::array<std::pair<size_t, std::array<int16_t, 2>>, 8> pushes{{{1, {0, 1}},
                                                                           {2, {-1, 0}},
                                                                           {4, {0, -1}},
                                                                           {8, {1, 0}},
                                                                           {3, {-1, 1}},
                                                                           {6, {-1, -1}},
                                                                           {12, {1, -1}},
                                                                           {9, {1, 1}}}};
    for (const auto& [index, push] : pushes) {
        put(32 + 4 * index, push[0]);
        put(34 + 4 * index, push[1]);
    }
    const std::array<std::array<int16_t, 2>, 4> directions{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    for (size_t k = 0; k < 4; ++k) {
        put(96 + 4 * k, directions[k][0]);
        put(98 + 4 * k, directions[k][1]);
    }
    // A probe standing outside a block may not step onto the floor inside
    // it, which still counts as a floor (1 would make it none).
    table[112 + 4 * 0 + (kKitBlockInsideTransition >> 12)] = 2;
    return table;
}

// The HUD's pictures, 16-bit, in the sprite image's rows from 300 down,
// clear of the item and effect textures: the health frames (item entries
// 34 and 35) and fills (40 and 41) 64 wide, the ki gauge (36), an icon
// for each item (42 to 62), the selection marker (63), and the effect
// table's digit strip (27, ten glyphs 4 x 5 from 0 to 9) and aim marker
// (30).
constexpr uint16_t rgb15(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }

// A picture at (x, y) whose border `border` thick is `edge` and whose
// inside is `inside` (0 lets the game show through).
Bytes framed_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t edge, uint16_t inside,
                     uint16_t border = 1) {
    std::vector<uint16_t> words(size_t(width) * height);
    for (uint16_t row = 0; row < height; ++row)
        for (uint16_t column = 0; column < width; ++column) {
            const bool on_edge = row < border || column < border || row + border >= height || column + border >= width;
            words[size_t(row) * width + column] = on_edge ? edge : inside;
        }
    return tim(2, {{.x = x, .y = y, .width = width, .height = height, .words = words}});
}

// Digits 0 to 9, three columns by five rows each, a row's bits left to
// right from bit 2.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigitGlyphs{{{7, 5, 5, 5, 7},
                                                                {2, 6, 2, 2, 7},
                                                                {7, 1, 7, 4, 7},
                                                                {7, 1, 7, 1, 7},
                                                                {5, 5, 7, 1, 1},
                                                                {7, 4, 7, 1, 7},
                                                                {7, 4, 7, 5, 7},
                                                                {7, 1, 1, 1, 1},
                                                                {7, 5, 7, 5, 7},
                                                                {7, 5, 7, 1, 7}}};

Bytes digit_strip(uint16_t x, uint16_t y) {
    constexpr uint16_t kWidth = 40, kHeight = 5;
    std::vector<uint16_t> words(size_t(kWidth) * kHeight, 0);
    for (size_t digit = 0; digit < kDigitGlyphs.size(); ++digit)
        for (size_t row = 0; row < kHeight; ++row)
            for (size_t column = 0; column < 3; ++column)
                if (kDigitGlyphs[digit][row] & (4 >> column))
                    words[row * kWidth + 4 * digit + column] = rgb15(31, 31, 31);
    return tim(2, {{.x = x, .y = y, .width = kWidth, .height = kHeight, .words = words}});
}

std::vector<Bytes> hud_item_textures() {
    std::vector<Bytes> out = item_textures(65);
    const uint16_t frame = rgb15(28, 28, 28);
    out[34] = framed_picture(0, 300, 64, 8, frame, 0);
    out[35] = framed_picture(64, 300, 64, 8, frame, 0);
    out[36] = framed_picture(128, 300, 16, 16, rgb15(8, 16, 31), rgb15(4, 8, 24), 2);
    out[40] = framed_picture(0, 310, 64, 8, rgb15(31, 6, 4), rgb15(31, 6, 4));
    out[41] = framed_picture(64, 310, 64, 8, rgb15(31, 20, 4), rgb15(31, 20, 4));
    for (size_t item = 0; item < 21; ++item) {
        const int shade = int(8 + item);
        out[42 + item] = framed_picture(uint16_t(16 * item), 320, 16, 16, rgb15(4, 4, 4),
                                        rgb15(shade, 31 - shade, int(item % 3) * 10 + 8), 2);
    }
    out[63] = framed_picture(0, 340, 16, 16, rgb15(31, 31, 31), 0, 2);
    return out;
}

// A round stain `size` across at (x, y): dark red, its rim darker still,
// clear (word 0) outside, as the game's blood pictures are; the game draws
// it opaque and fades it by adding and subtracting it.
Bytes blood_picture(uint16_t x, uint16_t y, uint16_t size) {
    std::vector<uint16_t> words(size_t(size) * size, 0);
    const int twice = size;  // distances doubled, so the centre falls between texels
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            const int dx = 2 * column + 1 - twice, dy = 2 * row + 1 - twice;
            const int reach = dx * dx + dy * dy;
            if (reach > twice * twice) continue;
            words[size_t(row) * size + column] = reach * 2 > twice * twice ? rgb15(12, 0, 1) : rgb15(19, 1, 2);
        }
    return tim(2, {{.x = x, .y = y, .width = size, .height = size, .words = words}});
}

// effect.arc as the area writes it, with the blood pictures (the flying
// drop, the splat, the wall stain and the pool), the digit strip and the
// aim marker.
Bytes hud_effect_archive(size_t count) {
    std::vector<Bytes> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(tim(2, {{.x = uint16_t(4 * i % 1024), .y = uint16_t(2 * (4 * i / 1024)), .width = 4,
                                   .height = 2, .fill = uint16_t(0x4000 + 8 * i)}}));
    entries.at(kKitFlyingDropImage) = blood_picture(224, 300, 8);
    for (size_t i = kKitSplatImage; i <= kKitPoolImage; ++i)
        entries.at(i) = blood_picture(uint16_t(240 + 16 * (i - kKitSplatImage)), 300, 16);
    entries.at(27) = digit_strip(160, 300);
    entries.at(30) = framed_picture(208, 300, 16, 16, rgb15(31, 31, 8), 0);
    return arc(entries);
}

std::array<std::array<uint8_t, 3>, 256> shade_table() {
    std::array<std::array<uint8_t, 3>, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    // The ramp between the two greys, so that the interpolated corners stay
    // on it.
    for (size_t i = kKitNearGrey; i <= kKitFarGrey; ++i) {
        const size_t t = i - kKitNearGrey, span = kKitFarGrey - kKitNearGrey;
        for (size_t c = 0; c < 3; ++c)
            table[i][c] = uint8_t((kKitNearColour[c] * (span - t) + kKitFarColour[c] * t) / span);
    }
    return table;
}

// The fixture's sine, arctangent and root tables at the second game's own
// addresses (a zero sine turns every frame, the camera's among them, to
// nothing).
void plant_second_game_math(Morvek2Disc& disc) { plant_morvek2_math(disc); }

// A second of interleaved XA music (150 sectors at double speed), sector s
// on channel s mod 8, each channel a tone of its own.
std::vector<RawSector> kit_music() {
    constexpr std::array<double, 8> kHz = {220.0, 247.5, 275.0, 293.3, 330.0, 366.7, 412.5, 440.0};
    constexpr uint32_t kSectors = morvek_assets::morvek2::music::kSectorsPerSecond;
    constexpr uint64_t kFramesPerSector = 18 * 112;
    std::array<uint64_t, 8> played{};
    std::vector<RawSector> out;
    out.reserve(kSectors);
    for (uint32_t s = 0; s < kSectors; ++s) {
        const uint8_t channel = uint8_t(s % 8);
        out.push_back(xa_audio(1, channel, 0x01, xa_tone_groups(kHz[channel], played[channel])));
        played[channel] += kFramesPerSector;
    }
    return out;
}

using Sprite = morvek_assets::morvek2::selection::Sprite;

// ---- The menu program: the title, the mission selection and the prologue
//
// MORVEK2/MENU.EXE holds the screens' tables and the menu folder their
// pictures, drawn like the results board: the kit's half-width face over
// a few plain colours, in a frame.

// A label of `text` centred by its ink in the box from (x0, y0) to (x1, y1),
// each pixel of the face `scale` pixels square, and clipped to the box.
void menu_label(Sheet& sheet, int x0, int y0, int x1, int y1, std::string_view text, uint8_t index, int scale = 1,
           int narrow = 16) {
    constexpr int kRows = int(kKitFaceRows);
    int top = kRows, bottom = -1;
    for (const char c : text) {
        const KitGlyph glyph = kit_glyph(c);
        for (int r = 0; r < int(glyph.rows.size()); ++r)
            if (glyph.rows[size_t(r)] != 0) top = std::min(top, r), bottom = std::max(bottom, r);
    }
    if (bottom < 0) return;
    const int width = Sheet::width_of(text, narrow) * scale;
    const int left = x0 + (x1 - x0 - width) / 2;
    const int above = y0 + (y1 - y0 - (bottom - top + 1) * scale) / 2 - top * scale;
    Sheet ink(Sheet::width_of(text, narrow), kRows);
    ink.text(0, 0, text, 1, narrow);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < ink.width(); ++x) {
            if (ink.at(x, y) == 0) continue;
            const int px = left + x * scale, py = above + y * scale;
            sheet.fill(std::max(px, x0), std::max(py, y0), std::min(px + scale, x1), std::min(py + scale, y1), index);
        }
}

// A frame two pixels wide inside the box.
void menu_frame(Sheet& sheet, int x0, int y0, int x1, int y1, uint8_t index) {
    sheet.fill(x0, y0, x1, y0 + 2, index);
    sheet.fill(x0, y1 - 2, x1, y1, index);
    sheet.fill(x0, y0, x0 + 2, y1, index);
    sheet.fill(x1 - 2, y0, x1, y1, index);
}

// A triangle pointing up (or down) filling the box's width at its base.
void arrow(Sheet& sheet, int x0, int y0, int x1, int y1, bool up, uint8_t index) {
    const int height = y1 - y0, half = (x1 - x0) / 2;
    for (int r = 0; r < height; ++r) {
        const int reach = half * (r + 1) / height;
        const int y = up ? y0 + r : y1 - 1 - r;
        sheet.fill(x0 + half - reach, y, x0 + half + reach, y + 1, index);
    }
}

// The menus' colours, one palette for every sheet: entry 0 is clear, and
// nothing uses entry 15, which some screens make translucent.
enum : uint8_t { kClear, kNight, kDusk, kPlate, kEdge, kInk, kGold, kRed, kBlue, kGreen, kOrange, kDim };
std::array<uint16_t, 16> menu_palette() {
    std::array<uint16_t, 16> p{};
    p[kNight] = sheet_colour(2, 3, 8);
    p[kDusk] = sheet_colour(4, 6, 14);
    p[kPlate] = sheet_colour(6, 9, 18);
    p[kEdge] = sheet_colour(12, 16, 28);
    p[kInk] = sheet_colour(31, 31, 31);
    p[kGold] = sheet_colour(31, 26, 8);
    p[kRed] = sheet_colour(31, 8, 8);
    p[kBlue] = sheet_colour(10, 16, 31);
    p[kGreen] = sheet_colour(5, 27, 7);
    p[kOrange] = sheet_colour(27, 7, 5);
    p[kDim] = sheet_colour(16, 18, 24);
    return p;
}

Bytes menu_sheet(const Sheet& sheet) { return sheet.tim(menu_palette()); }

// A triangle pointing left (or right) filling the box's height at its base.
void side_arrow(Sheet& sheet, int x0, int y0, int x1, int y1, bool left, uint8_t index) {
    const int width = x1 - x0, half = (y1 - y0) / 2;
    for (int c = 0; c < width; ++c) {
        const int reach = half * (c + 1) / width;
        const int x = left ? x0 + c : x1 - 1 - c;
        sheet.fill(x, y0 + half - reach, x + 1, y0 + half + reach, index);
    }
}

// The title's background: night above the kit's floor, which runs from
// green to red, and the line that says how the menu opens.
Bytes title_background() {
    Sheet s(320, 240);
    s.fill(0, 0, 320, 240, kNight);
    s.fill(0, 120, 320, 240, kDusk);
    for (int x = 0; x < 320; x += 4) s.fill(x, 226, x + 4, 240, x < 160 ? kGreen : kOrange);
    menu_frame(s, 4, 4, 316, 236, kEdge);
    menu_label(s, 0, 204, 320, 222, "PRESS ANY BUTTON", kDim);
    return menu_sheet(s);
}

// The logo, "MORVEK" twice the face's size over a gold rule, and its
// second part.
Bytes title_logo() {
    Sheet s(96, 42);
    menu_label(s, 0, 2, 96, 34, "MORVEK", kGold, 2, 6);
    s.fill(4, 37, 92, 39, kGold);
    return menu_sheet(s);
}

Bytes title_logo_tail() {
    Sheet s(128, 16);
    menu_label(s, 0, 0, 128, 16, "2  -  THE KIT", kInk);
    return menu_sheet(s);
}

// Labels one under another, 16 rows each, in the kit's ink.
Bytes label_strip(int width, std::span<const std::string_view> labels) {
    Sheet s(width, 16 * int(labels.size()));
    for (size_t k = 0; k < labels.size(); ++k) {
        const int top = 16 * int(k);
        menu_label(s, 0, top, width, top + 16, labels[k], kInk);
    }
    return menu_sheet(s);
}

// The menu's three entries in the title's order; the screen lights the
// chosen one and reddens the others.
constexpr std::array<std::string_view, 3> kTitleEntries = {"CAMPAIGN", "MISSION EDITOR", "PC SETTINGS"};
Bytes title_entries() { return label_strip(128, kTitleEntries); }

std::vector<Sprite> kit_title_layout() {
    std::vector<Sprite> out{{.flags = 1, .sheet = 0, .x = 160, .y = 120},
                            {.flags = 1, .sheet = 1, .x = 160, .y = 56},
                            {.flags = 1, .sheet = 2, .x = 160, .y = 92}};
    for (uint8_t k = 0; k < 3; ++k)
        out.push_back({.flags = 0x81, .sheet = 3, .x = 160, .y = int16_t(140 + 20 * k), .period = 3, .step = k});
    return out;
}

// The selection screen, on the 320 x 240 screen: the list of missions at
// the left (rows of 104 x 12 titles from (87, 55), 25 apart), the hero on a
// plate at the right, the mission's lines in a frame below and the buttons
// under them.
constexpr int kListX = 87, kListY = 55, kListStep = 25;
Bytes selection_background() {
    Sheet s(320, 240);
    s.fill(0, 0, 320, 240, kNight);
    menu_frame(s, 4, 4, 316, 236, kEdge);
    menu_label(s, 28, 8, 170, 26, "MISSION SELECT", kGold);
    s.fill(12, 28, 170, 29, kGold);
    // Left and Right beside the hero's plate turn to the next hero.
    side_arrow(s, 170, 86, 179, 102, true, kGold);
    side_arrow(s, 305, 86, 314, 102, false, kGold);
    return menu_sheet(s);
}

// The plate the hero stands on, which turns with the carousel.
Bytes hero_plate() {
    Sheet s(120, 116);
    s.fill(0, 0, 120, 116, kPlate);
    menu_frame(s, 0, 0, 120, 116, kEdge);
    s.fill(20, 96, 100, 100, kDim);
    return menu_sheet(s);
}

// A list row's plate.
Bytes row_plate() {
    Sheet s(116, 20);
    s.fill(0, 0, 116, 20, kPlate);
    menu_frame(s, 0, 0, 116, 20, kEdge);
    return menu_sheet(s);
}

// More missions above, more below, and a top rank: a strip of three.
Bytes list_marks() {
    Sheet s(16, 48);
    arrow(s, 2, 3, 14, 13, true, kGold);
    arrow(s, 2, 19, 14, 29, false, kGold);
    s.ring(16, 80, 6, 0, kGold);
    return menu_sheet(s);
}

// The heroes' names, a strip of three in hero order.
constexpr std::array<std::string_view, 3> kHeroNames = {"VENDARYO", "QUIRA", "BRENOMAR"};
Bytes hero_names() { return label_strip(96, kHeroNames); }

// The frame about the mission's lines.
Bytes lines_frame() {
    Sheet s(296, 52);
    menu_frame(s, 0, 0, 296, 52, kEdge);
    return menu_sheet(s);
}

// A small star that spins by the heading.
Bytes spinner() {
    Sheet s(16, 16);
    s.fill(7, 1, 9, 15, kGold);
    s.fill(1, 7, 15, 9, kGold);
    s.ring(16, 16, 3, 0, kGold);
    return menu_sheet(s);
}

// The mission titles (dai.tim): 104 x 12 cells, 20 to a column, name i
// in column i / 20, row i % 20; the screen adds them to what lies under
// them, the chosen row bright and the others dim.
constexpr std::array<std::string_view, 2> kMissionNames = {"FIRST STEPS", "THE CORNER"};
Bytes mission_titles() {
    Sheet s(208, 240);
    for (size_t i = 0; i < kMissionNames.size(); ++i) {
        const int x = 104 * int(i / 20), y = 12 * int(i % 20);
        menu_label(s, x, y, x + 104, y + 12, kMissionNames[i], kInk);
    }
    return menu_sheet(s);
}

// The button bar's icons (five rows of 14: the circle in row 1, the cross
// in row 2) and labels (twelve rows of 14: the confirmation's in row 0,
// the way back's in row 2), under the lines' frame.
constexpr int kBarRow = 14;
Bytes button_icons() {
    Sheet s(16, 5 * kBarRow);
    s.ring(16, 2 * kBarRow + kBarRow, 6, 3, kRed);
    for (int k = 2; k < 11; ++k) {
        s.fill(k + 1, 2 * kBarRow + 1 + k, k + 3, 2 * kBarRow + 3 + k, kBlue);
        s.fill(13 - k, 2 * kBarRow + 1 + k, 15 - k, 2 * kBarRow + 3 + k, kBlue);
    }
    return menu_sheet(s);
}

Bytes button_labels() {
    Sheet s(48, 12 * kBarRow);
    menu_label(s, 0, 0, 48, kBarRow, "CHOOSE", kInk);
    menu_label(s, 0, 2 * kBarRow, 48, 3 * kBarRow, "BACK", kInk);
    return menu_sheet(s);
}

// The selection's 18 sprites: the four row plates, the marks above and
// below the list, the spinner, the hero's name, the top-rank stars of the
// rows and five unused slots (hidden).
std::vector<Sprite> kit_selection_layout() {
    const auto centred = [](int x, int y) { return std::pair{int16_t(x - 160), int16_t(y - 120)}; };
    std::vector<Sprite> out;
    for (int k = 0; k < 4; ++k) {
        const auto [x, y] = centred(kListX, kListY + kListStep * k);
        out.push_back({.flags = 0x01, .sheet = 2, .x = x, .y = y, .aux = 10});
    }
    const auto [ax, above] = centred(kListX, kListY - 17);
    out.push_back({.flags = 0x81, .sheet = 3, .x = ax, .y = above, .period = 3, .step = 0});
    const auto [bx, below] = centred(kListX, kListY + kListStep * 3 + 17);
    out.push_back({.flags = 0x81, .sheet = 3, .x = bx, .y = below, .period = 3, .step = 1});
    const auto [sx, sy] = centred(18, 17);
    out.push_back({.flags = 0x01, .sheet = 6, .x = sx, .y = sy});
    out.push_back({.flags = 0x00, .sheet = 0});
    const auto [nx, ny] = centred(242, 24);
    out.push_back({.flags = 0x81, .sheet = 4, .x = nx, .y = ny, .period = 3, .step = 0});
    for (int k = 0; k < 4; ++k) {
        const auto [x, y] = centred(kListX + 48, kListY + kListStep * k);
        out.push_back({.flags = 0x81, .sheet = 3, .x = x, .y = y, .period = 3, .step = 2});
    }
    while (out.size() < morvek_assets::morvek2::selection::kLayoutSprites) out.push_back({.flags = 0x00, .sheet = 0});
    return out;
}

// Every hero's missions in list order: the name shown, the sequence the
// campaign's start table opens (for the record), and its three lines.
struct KitMission {
    size_t hero, slot;
    uint8_t name;
    std::array<std::string_view, 3> lines;
};
constexpr std::array<KitMission, 4> kKitMissions = {{
    {0, 0, 0, {"Walk forward onto the goal ahead,", "where the floor turns from green", "to red. Nobody guards it."}},
    {0, 1, 1, {"Two guards patrol a walled corner.", "Catch the ledge, break the crate", "and fell both guards to clear it."}},
    {1, 0, 0, {"Quira's first steps: walk forward", "onto the goal ahead.", ""}},
    {2, 0, 0, {"Brenomar's first steps: walk", "forward onto the goal ahead.", ""}},
}};

// The two secret sequences, newest first as the screen compares them: each
// press and the release before it. The first unlocks Brenomar (Left,
// Right, Left, Right, Up, Up, Down, Down, Select four times, Start), the
// second opens every mission (Select, Start, Select, Start, Up, Down, Up,
// Down, Start).
template <size_t N>
std::array<uint16_t, N> pressed_in_turn(std::initializer_list<uint16_t> presses) {
    std::array<uint16_t, N> out{};
    size_t i = 0;
    for (auto press = std::rbegin(presses); press != std::rend(presses) && i + 1 < N; ++press) {
        out[i++] = *press;
        out[i++] = 0;
    }
    return out;
}

MenuRules kit_mission_rules() {
    constexpr uint16_t kSelect = 0x0001, kStart = 0x0008, kUp = 0x0010, kRight = 0x0020, kDown = 0x0040,
                       kLeft = 0x0080;
    MenuRules rules;
    for (const KitMission& m : kKitMissions) {
        rules.rows[m.hero][m.slot] = m.name;
        for (size_t line = 0; line < m.lines.size(); ++line)
            if (!m.lines[line].empty())
                rules.texts[{11 * m.hero + m.slot, line}] = Bytes(m.lines[line].begin(), m.lines[line].end());
    }
    rules.first_sequence = pressed_in_turn<26>(
        {kLeft, kRight, kLeft, kRight, kUp, kUp, kDown, kDown, kSelect, kSelect, kSelect, kSelect, kStart});
    rules.second_sequence = pressed_in_turn<18>({kSelect, kStart, kSelect, kStart, kUp, kDown, kUp, kDown, kStart});
    return rules;
}

// The carousel's motions (demo.mot): each hero's idle and its
// presentation as the screen turns to it, all held poses of no frames,
// which play their first keys as they stand. The kit's spline weights are
// the world fixture's byte pattern, not weights that sum to one: a clip
// with frames samples its keys through them, and a hero lifted by the
// screen's presentation height then leapt toward and away from the camera
// and out of sight behind its plate.
constexpr std::array<int16_t, 6> kKitMenuMotions = {401, 402, 403, 404, 405, 406};
Bytes kit_menu_motions() {
    Mot file;
    for (const int16_t id : kKitMenuMotions)
        file.clips.push_back(
            {.id = id, .frames = 0, .root = MotTrack{{{0, 0, 0}, 0}}, .joints = {MotTrack{{{0, 0, 0}, 0}}}});
    return mot(file);
}

// A tune on one channel of an interleaved XA stream of `channels`: each
// note of `notes` (in hertz, 0 for a rest) lasts `sectors` of its channel,
// the other channels' sectors silent.
std::vector<RawSector> tune_stream(uint8_t channel, uint8_t channels, const std::vector<double>& notes,
                                   uint32_t sectors, uint8_t shift) {
    constexpr uint64_t kFramesPerSector = 18 * 112;
    std::vector<RawSector> out;
    uint64_t played = 0;
    const size_t total = notes.size() * sectors * channels;
    for (size_t s = 0; s < total; ++s) {
        const uint8_t c = uint8_t(s % channels);
        const double hz = c == channel ? notes[s / channels / sectors] : 0.0;
        out.push_back(xa_audio(1, c, 0x01, hz > 0 ? xa_tone_groups(hz, played, shift) : Bytes(18 * 128, 0)));
        if (c == channel) played += kFramesPerSector;
    }
    return out;
}

// The kit's movies: pictures of 64 x 32, a band of light sweeping across a
// dusk blue, each with a sector of a rising tone after it on channel 1.
// The last picture carries the number the game's count ends the movie at.
std::vector<RawSector> kit_movie(uint32_t pictures, uint32_t last_number, double hz) {
    constexpr uint16_t kWidth = 64, kHeight = 32;
    constexpr uint8_t kStereo = 0x01;
    constexpr uint64_t kFramesPerSector = 18 * 112;
    const Subheader video{1, 1, uint8_t(kSubmodeData | kSubmodeRealTime), 0};
    std::vector<RawSector> out;
    for (uint32_t n = 1; n <= pictures; ++n) {
        mdec::Picture picture{.version = 2, .scale = 1, .macroblocks = {}};
        const uint32_t columns = kWidth / 16, rows = kHeight / 16;
        for (uint32_t m = 0; m < columns * rows; ++m) {
            mdec::Macroblock block{};
            const bool lit = m / rows == n / 4 % columns;
            block[0].dc = -20;  // Cr
            block[1].dc = 60;   // Cb
            for (size_t b = 2; b < 6; ++b) block[b].dc = lit ? 200 : -260;
            picture.macroblocks.push_back(block);
        }
        const uint32_t number = n == pictures ? last_number : n;
        for (mdec::Bytes& s : mdec::video_sectors(mdec::encode(picture), number, kWidth, kHeight))
            out.push_back(RawSector::form1(std::move(s), video));
        out.push_back(xa_audio(1, 1, kStereo, xa_tone_groups(hz * (1.0 + double(n % 8) / 8.0), n * kFramesPerSector, 5)));
    }
    return out;
}

// The prologue's text, Japanese read in columns from the right, 16 pixels
// a column and a glyph (kmozi01.tim, 256 wide, and kmozi02.tim, 64 wide),
// added over its background (katari.tim).
constexpr std::array<std::string_view, 4> kPrologueColumns = {"忍びの道は", "影にあり", "試しの地へ", "いざ行かん"};
Bytes prologue_columns(int width, bool text) {
    namespace japanese = morvek_assets::font::japanese;
    constexpr int kHeight = 112;
    Sheet s(width, kHeight);
    if (text)
        for (size_t c = 0; c < kPrologueColumns.size(); ++c) {
            const int x = width - 16 * int(c + 1);
            const auto encoded = morvek_assets::shift_jis::encode(kPrologueColumns[c]).bytes;
            int y = 0;
            for (size_t i = 0; i + 1 < encoded.size(); i += 2, y += 16)
                if (const auto g = japanese::glyph(uint16_t(encoded[i] << 8 | encoded[i + 1])))
                    for (int r = 0; r < int(g->size()); ++r)
                        for (int k = 0; k < 16; ++k)
                            if ((*g)[size_t(r)] & (0x8000 >> k)) s.fill(x + k, y + r, x + k + 1, y + r + 1, kInk);
        }
    return menu_sheet(s);
}

Bytes prologue_background() {
    Sheet s(320, 240);
    s.fill(0, 0, 320, 240, kNight);
    menu_frame(s, 4, 4, 316, 236, kEdge);
    return menu_sheet(s);
}

// The heroes as the menu shows them (the actor folder's "vendaryo",
// "quira" and "brenomar"): blocks like the area's, red, blue and green as
// the main kit dresses its two heroes.
void add_menu_heroes(Morvek2Area& area) {
    area.models["vendaryo"] = body_model(uint16_t(28 | (8 << 5) | (6 << 10)));
    area.models["quira"] = body_model(uint16_t(8 | (14 << 5) | (30 << 10)));
    area.models["brenomar"] = body_model(uint16_t(6 | (24 << 5) | (8 << 10)));
}

// The menu program and everything its screens read: the title, the
// selection with its music, the prologue with its narration, and the
// title and opening movies the title plays when left alone.
void add_kit_menu(Morvek2Disc& game) {
    namespace selection = morvek_assets::morvek2::selection;
    namespace fe = morvek_assets::morvek2::frontend;
    MenuFiles menu{.sprites = kit_selection_layout(),
                   .rules = kit_mission_rules(),
                   .motion_ids = kKitMenuMotions,
                   .music = {.number = selection::kMusicNumber, .flag = 1, .channel = 0, .start = 0, .end = 1},
                   .layout_value = 99,
                   .sheets = {selection_background(), hero_plate(), row_plate(), list_marks(), hero_names(),
                              lines_frame(), spinner()},
                   .dai = mission_titles(),
                   .button = button_icons(),
                   .select = button_labels(),
                   .demo = kit_menu_motions(),
                   .title = {title_background(), title_logo(), title_logo_tail(), title_entries()},
                   .title_sprites = kit_title_layout(),
                   .replace = {},
                   .music_bytes = std::nullopt,
                   .rigs = false};
    game.add_menu_files(menu);
    // A phrase of eight notes of a second each, over and over: one channel
    // of every sector, so the cue's second of disc holds eight of sound.
    game.extra_sectors[std::string(selection::kMusicPath)] =
        tune_stream(0, 1, {262, 330, 392, 330, 294, 349, 440, 392}, 19, 4);
    // The prologue's narration, cue 117 of the menu's table: 24 seconds of
    // slow notes on three seconds of disc, as long as its text takes to
    // cross the screen.
    game.menu().poke(fe::kMenuNarrationTable,
                     cue_table({{.number = fe::kPrologueCue, .channel = 0, .start = 0, .end = 3}}));
    game.extra_sectors[std::string(morvek_assets::morvek2::tutorial::kNarrationPath)] =
        tune_stream(0, 1, {196, 220, 247, 220, 196, 0}, 75, 5);
    const std::string folder(selection::kFolder);
    game.volume.add(folder, "kmozi01.tim", prologue_columns(256, true));
    game.volume.add(folder, "kmozi02.tim", prologue_columns(64, false));
    game.volume.add(folder, "katari.tim", prologue_background());
    game.extra_sectors[std::string(fe::kTitleMovie)] = kit_movie(45, fe::kTitleFrames, 330);
    game.extra_sectors[std::string(fe::kOpeningMovie)] = kit_movie(90, fe::kOpeningFrames, 262);
}

Morvek2Kit make_kit() {
    Morvek2Kit kit{.area = playable_area(), .game = Morvek2Disc(Edition::Japan), .files = {}};
    Morvek2Area& area = kit.area;
    area.map = kKitMap;
    // GAME.EXE's fight tuning: a guard that faces its target at a decision
    // strikes at the difficulty's chance (without one it strikes only
    // between decisions, which a guard off the screen, its stance frozen on
    // a decision's frame, never reaches), and an alert lasts. The chances
    // are low: a guard off the screen decides on every update.
    area.combat = {.chances = kKitCombatChances,
                   .approach = kCombatApproach,
                   .reach = kCombatReach,
                   .item_odds = {3, 2, 1},
                   .alert_raise = {300, 300, 300},
                   .alert_reset = {90, 90, 90}};
    // The walk the forward key plays: a forward speed carries the body
    // along its facing.
    for (MotClip& clip : area.clips.clips)
        if (clip.id == kAreaWalkClip) clip.value_8 = kKitWalkSpeed;
    // The heroes and the guards draw and sheathe over the idle's keys
    // (0x0700 and 0x0701 play one clip long enough to reach its weapon
    // frame, where the weapon changes hands); the heroes catch a ledge and
    // hang from it (the idle's keys serve), shimmy along it (a positive
    // sideways speed carries a body to its left) and climb up onto it.
    for (const MotClip& clip : std::vector<MotClip>(area.clips.clips))
        if (clip.id == kAreaIdleClip) {
            for (const int16_t id : {kKitHangClip, kKitDrawClip}) {
                MotClip copy = clip;
                copy.id = id;
                area.clips.clips.push_back(copy);
            }
            for (const auto& [id, sideways] : {std::pair{kKitShimmyRightClip, int16_t(-kKitShimmySpeed)},
                                               std::pair{kKitShimmyLeftClip, kKitShimmySpeed}}) {
                MotClip shimmy = clip;
                shimmy.id = id;
                shimmy.value_10 = sideways;
                area.clips.clips.push_back(shimmy);
            }
        }
    area.clips.clips.push_back({.id = kKitClimbClip,
                                .frames = kKitClimbFrames,
                                .root = ramp(int16_t(kKitClimbFrames)),
                                .joints = {ramp(int16_t(kKitClimbFrames))}});
    // The swing and the stagger stand still at their roots: an attack's
    // start puts the body where the clip's root is.
    const auto held = [](uint16_t frames) {
        return MotTrack{{{0, 0, 0}, 0}, {{0, 0, 0}, int16_t(frames)}};
    };
    const auto lunge = [](int16_t id) {
        return id == kKitAttackClip ? kKitLungeSpeed : id == kKitHeroAttackClip ? kKitHeroLungeSpeed : int16_t(0);
    };
    for (const auto& [id, frames] :
         {std::pair{kKitAttackClip, kKitAttackFrames}, std::pair{kKitHeroAttackClip, kKitAttackFrames},
          std::pair{kKitHurtClip, kKitHurtFrames}, std::pair{kKitJumpClip, kKitJumpFrames},
          std::pair{kKitFallClip, kKitFallFrames}, std::pair{kKitLandClip, kKitLandFrames}})
        area.clips.clips.push_back({.id = id,
                                    .frames = frames,
                                    .value_8 = lunge(id),
                                    .root = held(frames),
                                    // Every joint of the body is posed, so
                                    // that the blade's joint follows it.
                                    .joints = {held(frames), held(frames), held(frames)}});
    for (const auto& [id, frames] : {std::pair{kKitLyingClip, kKitHurtFrames}, std::pair{kKitDyingClip, kKitDyingFrames}}) {
        const MotTrack over = {{{0, 0, 0}, 0},
                               {{kKitFallOverTurn, 0, 0}, int16_t(kKitFallOverFrames)},
                               {{kKitFallOverTurn, 0, 0}, int16_t(frames)}};
        area.clips.clips.push_back(
            {.id = id, .frames = frames, .root = held(frames), .joints = {over, held(frames), held(frames)}});
    }
    // The swings' rows: the weapon's joint strikes while the row is open,
    // a hero's harder than a guard's.
    for (const auto& [clip, power] :
         {std::pair{kKitAttackClip, kKitAttackPower}, std::pair{kKitHeroAttackClip, kKitHeroAttackPower}})
        area.weapons.attacks->push_back({.motion = clip,
                                         .power = power,
                                         .steering = kKitStrikeStart,
                                         .combo = kKitComboFrame,
                                         .start = kKitStrikeStart,
                                         .end = kKitStrikeEnd,
                                         .mask = kKitStrikingJoints});
    // The blades' colliders in front of the bodies, at the height of a
    // body's box (which stands about the feet).
    for (WeaponRow& row : area.weapons.registry)
        if ((row.id == kAreaHeroWeapon || row.id == kAreaGuardWeapon) && row.radius != 0) {
            row.centre = {0, int16_t(kKitBodyJoint - kKitStrikeHeight), int16_t(-kKitReach)};
            row.radius = kKitBladeRadius;
        }
    // Stepping back and crawling: the walk's keys at their own speeds.
    for (const MotClip& clip : std::vector<MotClip>(area.clips.clips))
        if (clip.id == kAreaWalkClip)
            for (const auto& [id, speed] : {std::pair{kKitBackClip, int16_t(-kKitBackSpeed)},
                                            std::pair{kKitCrawlClip, kKitCrawlSpeed},
                                            std::pair{kKitCrawlBackClip, int16_t(-kKitCrawlSpeed)}}) {
                MotClip copy = clip;
                copy.id = id;
                copy.value_8 = speed;
                area.clips.clips.push_back(copy);
            }
    // A body moves by its clips' speeds, never by their roots, which every
    // jump, attack and stand puts the body on: only the climb carries it.
    for (MotClip& clip : area.clips.clips)
        if (clip.id != kKitClimbClip) clip.root = held(clip.frames);
    // Every move the direction keys reach, standing, with the weapon drawn
    // and crouched: turning on the spot (the idle's keys; the controls turn
    // the body), walking forward and stepping back. The guards walk, turn
    // and step the same way on their patrol and in a fight.
    const std::vector<std::pair<int16_t, int16_t>> moves = {
        {0x0001, kAreaIdleClip},     {0x0002, kAreaIdleClip},     {0x0004, kKitBackClip},
        {0x0100, kAreaIdleClip},     {0x0101, kAreaIdleClip},     {0x0102, kAreaIdleClip},
        {0x0103, kAreaWalkClip},     {0x0104, kKitBackClip},      {0x0200, kAreaIdleClip},
        {0x0201, kKitCrawlClip},     {0x0202, kKitCrawlBackClip}, {0x0203, kAreaIdleClip},
        {0x0204, kAreaIdleClip}};
    for (ModuleActor& actor : area.actors)
        if (actor.kind < 3 || actor.kind == kAreaGuard) {
            for (auto& [motion, clip] : actor.motions) {
                if (motion == 0x0700) clip = kKitDrawClip;
                if (motion == 0x0B00) clip = kKitDyingClip;
            }
            actor.motions.insert(actor.motions.end(), moves.begin(), moves.end());
            actor.motions.push_back({0x0701, kKitDrawClip});
        }
    // Fights: every attack the standing, crouched and jumping moves start,
    // the stealth kills and their victims' halves (a victim plays the
    // attacker's definition), the staggers and knock-backs, and the deaths.
    const auto fight = [](int16_t attack) {
        std::vector<std::pair<int16_t, int16_t>> out;
        for (int16_t a = 0x0900; a <= 0x0916; ++a)
            if (a <= 0x090C || a >= 0x0910) out.push_back({a, attack});
        for (int16_t a = 0x0920; a <= 0x0926; ++a) out.push_back({a, attack});
        for (int16_t a = 0x0B10; a <= 0x0B16; ++a) out.push_back({a, kKitDyingClip});
        for (int16_t a = 0x0A00; a <= 0x0A03; ++a) out.push_back({a, kKitHurtClip});
        for (int16_t a = 0x0A21; a <= 0x0A26; ++a) out.push_back({a, a == 0x0A25 ? kKitLyingClip : kKitHurtClip});
        for (int16_t a = 0x0B01; a <= 0x0B05; ++a) out.push_back({a, kKitDyingClip});
        return out;
    };
    for (ModuleActor& actor : area.actors)
        if (actor.kind < 3 || actor.kind == kAreaGuard) {
            const auto moves = fight(actor.kind < 3 ? kKitHeroAttackClip : kKitAttackClip);
            actor.motions.insert(actor.motions.end(), moves.begin(), moves.end());
        }
    // The heroes jump, fall and land; a guard only falls.
    for (ModuleActor& actor : area.actors) {
        if (actor.kind < 3)
            for (int16_t a = 0x0600; a <= 0x0607; ++a) actor.motions.push_back({a, kKitJumpClip});
        if (actor.kind < 3 || actor.kind == kAreaGuard)
            actor.motions.insert(actor.motions.end(), {{0x0702, kKitFallClip}, {0x0703, kKitLandClip}});
    }
    for (size_t hero = 0; hero < 3; ++hero)
        area.actors[hero].motions.insert(area.actors[hero].motions.end(), {{0x0400, kKitHangClip},
                                                                           {0x0401, kKitHangClip},
                                                                           {0x0402, kKitShimmyRightClip},
                                                                           {0x0403, kKitShimmyLeftClip},
                                                                           {0x0410, kKitClimbClip}});
    for (uint32_t hero = 0; hero < 3; ++hero) area.bundles.try_emplace({hero, uint32_t(kKitMap)}, mot(area.clips));
    area.campaign.sequences.resize(kKitBenchmarkSequences.back() + 1);
    for (size_t sequence : kKitBenchmarkSequences)
        area.campaign.sequences[sequence] = {.code = 0x36, .value = kKitMap, .next = uint16_t(kKitResults)};
    // Alone, the player would clear an eliminate-all area at once, which
    // closes the pad: those areas end at a spot on the floor ahead instead.
    for (size_t sequence : kKitBenchmarkSequences)
        if (sequence != kKitPatrolSequence)
            area.campaign.sequences[sequence] = {.code = 0x31,
                                                 .value = kKitMap,
                                                 .next = uint16_t(kKitResults),
                                                 .words = {0, 0, kKitGoalZ, kKitGoalRadius}};
    area.campaign.sequences[kKitResults] = {.code = 0x40};
    area.campaign.starts[0] = uint16_t(kKitSequence);
    area.campaign.starts[1] = uint16_t(kKitPatrolSequence);
    // The benchmark's last two scenes are the second and the third hero's
    // (the starts are hero-major, 11 missions each).
    area.campaign.starts[11] = uint16_t(kKitBenchmarkSequences[2]);
    area.campaign.starts[22] = uint16_t(kKitBenchmarkSequences[3]);

    // A cell whose centre is the world's origin (a cell's piece stands at
    // its centre, so the floor lies where the player and the collision
    // are) and the corner's cell before it along z.
    const int16_t cell_width = int16_t(morvek_assets::morvek2::level::grid::kCellWidth);
    area.stage.grid = {.origin = {-kCellHalf, kCellHalf, int16_t(-kCellHalf - cell_width)},
                       .counts = {1, 1, 2},
                       .occupied = {0, 1}};
    area.stage.scenery = {{0, slab_model()}, {1, floor_model()}};
    // The world fixture's framings, looking down at the floor ahead: the
    // eye behind and above the player, the player in the lower half. The
    // framings turn with the player; a half turn keeps them where they
    // were for a player facing +z.
    area.camera = camera_tables();
    const auto half_turn = [](morvek_assets::model::Short3& point) {
        point[0] = int16_t(-point[0]);
        point[2] = int16_t(-point[2]);
    };
    for (auto& mode : area.camera.first_setups)
        for (auto& setup : mode) {
            setup[0][1] = setup[1][1] = 1200;
            for (auto& point : setup) half_turn(point);
        }
    for (auto& entry : area.camera.second_setups)
        for (auto& setup : entry)
            for (auto& point : setup) half_turn(point);
    // Bodies the frame shows: the hero light grey, the guards red.
    area.models["vend"] = body_model(uint16_t(26 | (26 << 5) | (26 << 10)));
    area.models["guard"] = body_model(uint16_t(28 | (4 << 5) | (4 << 10)));
    area.stage.textures = {floor_texture(), object_texture()};
    area.stage.variants[morvek_assets::morvek2::level::objects::Variant::Base] = corner_objects();
    area.stage.fog = fog_tim(shade_table());
    // Two sky layers over the one picture.
    area.stage.background_flags = morvek_assets::morvek2::level::background::kSkyLayers;
    area.stage.background = {{"mapBG.arc", sky_textures()}, {"mapBG2.mdl", sky_model()}, {"mapBG1.mdl", sky_model()}};
    area.stage.collision["map.mcd"] = kit_collision();
    area.collision_rules = collision_rules();
    area.items.textures = hud_item_textures();
    // The registry names the heroes' alias models stand for, so the
    // character list (the model library's second-game bodies) reads.
    add_hero_registry_names(area);
    add_menu_heroes(area);
    kit.game = area.disc();
    {
        namespace fx = morvek_assets::morvek2::effects;
        const auto hashes = std::pair{morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.folder)),
                                      morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.name))};
        for (auto& resource : kit.game.volume.resources)
            if (resource.hashes == hashes) resource.data = hud_effect_archive(area.effect_counts[0]);
    }
    plant_second_game_math(kit.game);
    // The results screen every area leads to: its sheet (with the two
    // button icons inside it), the digits and the ranks.
    kit.game.add_results_sheets(results_board(), results_digits(), results_ranks());
    // Map 2, whose props Level Studio's mixed-game example places.
    kit.game.add_stage(kKitPropsMap, props_stage());

    // The player alone, facing +z, for the pictures and the benchmark.
    const Bytes alone = layout_file({.start = {0, 0, 0}, .facing = kKitFacing});
    // The corner, and two guards on a short patrol each beyond its blocks.
    const int32_t gx = kKitGuardAt[0], gz = kKitGuardAt[2], sx = kKitSecondGuardAt[0], sz = kKitSecondGuardAt[2];
    const Bytes patrol = layout_file(
        {.start = kKitCorner,
         .facing = kKitFacing,
         .slots = {{.slot = 0, .kind = kAreaGuard, .route = 1, .program = kKitGuardProgram, .position = kKitGuardAt},
                   {.slot = 1, .kind = kAreaGuard, .route = 2, .program = kKitGuardProgram, .position = kKitSecondGuardAt}},
         .routes = {{.route = 1, .waypoints = {{.x = gx, .z = gz, .wait = 30}, {.x = gx + 1000, .z = gz, .wait = 30}}},
                    {.route = 2,
                     .waypoints = {{.x = sx, .z = sz, .wait = 30}, {.x = sx, .z = sz + 1000, .wait = 30}}}}});
    for (size_t sequence : kKitBenchmarkSequences)
        kit.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                            morvek_assets::morvek2::layout::file_name(sequence),
                            sequence == kKitPatrolSequence ? patrol : alone);
    // The stage banks of every hero, a tone for every sound the area plays
    // (the ambient calls, 42 to 47, and the voices, 80 on, among them), the
    // ambience's bank, and
    // the map's ambient call every kKitAmbienceInterval ticks.
    SoundFiles sound{.letters = "VQB", .intervals = {0, kKitAmbienceInterval}};
    uint8_t tag = 1;
    for (char letter : {'V', 'Q', 'B'})
        sound.stage_banks[{letter, uint32_t(kKitMap)}] = program_bank(tag++, kKitSounds, kKitSoundFrames, 0, true);
    sound.ambience_banks[uint32_t(kKitMap)] = program_bank(tag++, 3, kKitSoundFrames, 0, true);
    // The heroes' voices, which the model library reads from map 0's banks;
    // the first hero's (bank 0, the one Level Studio lists first) ends with
    // a short sound effect.
    for (char letter : {'V', 'Q', 'B'})
        sound.stage_banks[{letter, 0}] = program_bank(tag++, 8, 28, letter == 'V' ? kKitEffectFrames : 0);
    // The eight music themes, a tone each on its own channel of one
    // interleaved stream: a second of sound a theme.
    std::vector<CueRecord> cues;
    uint8_t channel = 0;
    for (const uint16_t cue : morvek_assets::morvek2::music::kMusicCues)
        cues.push_back({.number = cue, .channel = channel++, .start = 0, .end = 1});
    // The menu bank the results screen plays its cursor and confirmation
    // from.
    sound.menu = program_bank(tag++, 8, kKitSoundFrames, 0, true);
    sound.music_path = kKitMusicPathText;
    sound.music_cues = cue_table(cues);
    kit.game.add_sound_banks(sound);
    kit.game.extra_sectors[std::string(kKitMusicPath)] = kit_music();
    add_kit_menu(kit.game);
    kit.files = kit.game.files();
    kit.image = to_layout(kit.game.iso(kit.files), SectorFormat::Mode2);
    return kit;
}

// The sandbox's stage: the kit's floor quad in one cell at the origin over
// one floor node under it, and one box model placed three times.
StageFiles sandbox_stage(uint32_t map) {
    StageFiles stage;
    // A cell whose centre is the origin, where its piece stands, so that the
    // drawn floor lies on the floor node as both games draw a map piece: the
    // grid's top half a layer up (the bare map's layers are lower).
    const int16_t half_layer = map == kSandboxBareMap ? 3 : kCellHalf;
    stage.grid = {.origin = {-kCellHalf, half_layer, -kCellHalf}, .counts = {1, 1, 1}, .occupied = {0}};
    stage.scenery = {{0, floor_model()}};
    stage.textures = {floor_texture(), object_texture()};
    StageGrid grid{.x = -1000, .z = -1000, .columns = 1, .rows = 1, .cell_size = 2000};
    grid.cells = {{flat_node(-400, -200, 400, 600, 0, kPlainFloor)}};
    stage.collision["map.mcd"] = grid_mcd(grid);
    // x rotations in 256ths of a turn.
    const uint8_t pitch = uint8_t(kSandboxPitch / morvek_assets::morvek2::level::objects::kAngleScale);
    StageVariant objects{.models = {box_model(200, 200, -400, 0)}};
    objects.placements.statics = {{.position = {100, 0, 100}, .y_rotation = 16, .x_rotation = pitch, .flag = 1},
                                  {.position = {-100, 0, 200}, .x_rotation = pitch, .flag = 1},
                                  {.position = {0, 0, 300}, .y_rotation = 64, .flag = 1},
                                  {.position = {0, 0, 400}, .flag = 0, .value = 1}};
    for (const auto variant : morvek_assets::morvek2::level::objects::kVariants) stage.variants[variant] = objects;
    return stage;
}

Morvek2Sandbox make_sandbox(Edition edition) {
    Morvek2Area area = playable_area();
    area.edition = edition;
    area.map = kSandboxMap;
    const std::vector<std::pair<int16_t, int16_t>> own = {{0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}};
    area.actors.push_back(
        {.kind = kSandboxSpeakerKind, .name = "gosk", .words = {100, kAreaGuardWeapon, 64, 3, 2}, .motions = own});
    area.models["gosk"] = {chain_model(kWorldJoints), texture_archive(small_tims(1))};
    // The heroes' alias models name registry models the area lacks.
    for (const char* alias : {"venda", "quiraa", "brena", "brena_m", "bren2_m"}) area.models.erase(alias);
    area.stage = sandbox_stage(kSandboxMap);
    area.campaign.sequences.resize(std::max(area.campaign.sequences.size(), kSandboxSequence + 1));
    area.campaign.sequences[kSandboxSequence] = {.code = 0x36, .value = uint16_t(kSandboxMap)};
    area.intervals = std::vector<int16_t>(24, 30);

    Morvek2Sandbox out{.game = area.disc(), .files = {}};
    // The campaign tables stand at the Japanese addresses; the layouts'
    // sequence records must also stand where a European disc keeps them.
    if (edition == Edition::Europe)
        for (size_t sequence = 0; sequence < area.campaign.sequences.size(); ++sequence)
            if (const auto& record = area.campaign.sequences[sequence]; record.code != 0)
                out.game.plant_sequence(sequence, record.code, record.value);
    out.game.add_stage(kSandboxBareMap, sandbox_stage(kSandboxBareMap));
    const int32_t near = kSandboxNear;
    const Bytes layout = layout_file(
        {.start = kSandboxStart,
         .facing = kSandboxFacing,
         .slots = {{.slot = 0, .kind = kSandboxSpeakerKind, .route = 1, .program = 3, .value_6 = 256,
                    .position = {1000, 0, 2000}},
                   {.slot = 1, .kind = kSandboxSpeakerKind, .value_6 = 512, .position = {-1000, -near, 2000}},
                   {.slot = 2, .kind = kAreaGuard, .position = {0, -near - 1, 3000}},
                   {.slot = 3, .kind = kAreaGuard, .value_6 = 768, .position = {2000, 0, 4000}}},
         .routes = {{.route = 1, .waypoints = {{.x = 1000, .z = 2000, .wait = 30}, {.x = 2000, .z = 2500, .wait = 40}}}}});
    out.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                        morvek_assets::morvek2::layout::file_name(kSandboxSequence), layout);
    // The eight themes, each on its own channel.
    constexpr const char* kStream = "MORVEK2/XA/M.XA";
    std::vector<CueRecord> cues;
    uint8_t channel = 0;
    for (const uint16_t cue : {1, 2, 3, 9, 10, 11, 12, 13})
        cues.push_back({.number = cue, .channel = channel++, .start = 0, .end = 1});
    SoundFiles sound{.ambience_banks = {{kSandboxBareMap, program_bank(4, 3)}, {kSandboxMap, program_bank(5, 3)}},
                     .intervals = area.intervals,
                     .music_path = "\\MORVEK2\\XA\\M.XA;1",
                     .music_cues = cue_table(cues),
                     .stream = {{kStream, 150 * 2048}}};
    out.game.add_sound_banks(sound);
    out.files = out.game.files();
    return out;
}

}  // namespace

const Morvek2Sandbox& Morvek2Sandbox::shared() {
    static const Morvek2Sandbox disc = make_sandbox(Edition::Japan);
    return disc;
}

const Morvek2Sandbox& Morvek2Sandbox::europe() {
    static const Morvek2Sandbox disc = make_sandbox(Edition::Europe);
    return disc;
}

StageFiles props_stage() {
    StageFiles stage;
    std::vector<Bytes> props;
    for (int16_t i = 0; i < 9; ++i) {
        Mdl m;
        const int16_t size = int16_t(100 + i);
        m.joints = {{.parent = -1, .vertices = {{{size, 0, 0}, 0}, {{0, size, 0}, 1}, {{0, 0, int16_t(-size)}, 2}}}};
        m.faces = {MdlFace::triangle(0, 1, 2)};
        props.push_back(mdl(m));
    }
    stage.variants = {{morvek_assets::morvek2::level::objects::Variant::Base, {props, {}}}};
    return stage;
}

const Morvek2Kit& Morvek2Kit::shared() {
    static const Morvek2Kit kit = make_kit();
    return kit;
}

morvek_assets::morvek2::DiscInput Morvek2Kit::input() const {
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(image);
    return {morvek_assets::disc::Disc::open(std::move(source), SectorFormat::Mode2, 0).value(), game.profile(files)};
}

Morvek2KitFiles write_morvek2_kit(const std::filesystem::path& folder) {
    const Morvek2Kit& kit = Morvek2Kit::shared();
    const WrittenDisc written = kit.game.write(folder, kit.files, SectorFormat::Mode2);
    Morvek2KitFiles out{.cue = written.cue,
                        .image = written.image,
                        .profile = folder / std::string(morvek_assets::morvek2::kProfileFileName),
                        .profile_json = kit.game.profile(kit.files).json_text(),
                        .fight = folder / "fight.txt"};
    write_text(out.profile, out.profile_json);
    write_text(out.fight, kit_fight_input());
    return out;
}

Morvek2KitFiles write_morvek2_sandbox(const std::filesystem::path& folder) {
    const Morvek2Sandbox& disc = Morvek2Sandbox::shared();
    const WrittenDisc written = disc.game.write(folder, disc.files, SectorFormat::Mode2);
    Morvek2KitFiles out{.cue = written.cue,
                        .image = written.image,
                        .profile = folder / std::string(morvek_assets::morvek2::kProfileFileName),
                        .profile_json = disc.game.profile(disc.files).json_text()};
    write_text(out.profile, out.profile_json);
    return out;
}

std::string source_profile_json() {
    std::ifstream in(std::filesystem::path(MORVEK_SOURCE_DIR) / "data" / "supported-build.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace morvek_test
