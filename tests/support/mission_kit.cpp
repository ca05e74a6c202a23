#include "tests/support/mission_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/game/stage.h"
#include "assets/script/scripts.h"
#include "core/effects/wire.h"
#include "core/misc/misc.h"
#include "core/terrain.h"
#include "tests/support/kit_font.h"
#include "pc/campaign/sound.h"
#include "pc/level_editor/example.h"
#include "pc/session/options.h"
#include "tests/support/acm_writer.h"
#include "tests/support/clip_builder.h"
#include "tests/support/model_files.h"
#include "tests/support/rule_tables.h"
#include "tests/support/script_builder.h"
#include "tests/support/sound_bank.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/texture_files.h"
#include "tests/support/xa_track.h"

namespace morvek_test {

namespace exe = morvek_assets::executable;
namespace stage = morvek_assets::stage;
using morvek_assets::Bytes;
using morvek_assets::Result;

namespace {

// Definition rows: kind, model name, weapon style, width, health.
struct Row {
    int16_t kind;
    const char* name;
    uint16_t style;
    int16_t width;
    int16_t health;
};
constexpr Row kRows[] = {
    {kHeroKind, "VENDARYO", 22, kHeroWidth, 100}, {1, "QUIRA", 22, kHeroWidth, 100},
    {kGuardKind, "GUARD", 9, 240, 60},           {kBossKind, "LORD", 4, 320, 200},
    {kCitizenKind, "TOWN", 0, 240, 30},          {kHiddenKind, "KAGE", 0, 240, 30},
    {kDisguiseKind, "ROAD", 0, 240, 60},
};
// The heroes' alternate outfits.
constexpr const char* kOutfits[] = {"VENDARUA", "QUIRAS", "QUIRAA"};

std::vector<exe::MotionRegistration> kit_motions() {
    auto motions = human_motions();
    motions.push_back({0x1000, clip::kKnockdown});
    motions.push_back({0x1100, clip::kKnockdown});
    return motions;
}

// The guards' sword: their cut (0x0700) lunges kGuardLungeSpeed an update,
// and its blade's volume crosses the guard's line kGuardBladeReach ahead of
// it at the hit frames (blade_offset), as a sword's does, so that a guard
// striking from the distances its combat program strikes from reaches a
// body. The lunge's whole travel (24 updates) stays
// short of the nearest distance the program cuts from (1,000), and the
// contact push (a width of 240 over 8) undoes it, so that a guard never ends
// a cut inside the body it aimed at.
constexpr int16_t kGuardLunge = 150;
constexpr int16_t kGuardLungeSpeed = 30;
constexpr int16_t kGuardSword = 9;  // the weapon model of style 9
constexpr int kGuardBladeReach = 1200;
constexpr int16_t kGuardBladeRadius = 350;
// The heroes' blade (the weapon model of style 22): its volume reaches
// kHeroBladeReach ahead, so that a hero cuts a guard a step away.
// Where the life gauges' numbers end, right of the gauges' origin.
constexpr int16_t kLifeReadoutX = 24;
constexpr int16_t kHeroBlade = 22;
constexpr int kHeroBladeReach = 900;
constexpr int16_t kHeroBladeRadius = 300;

// Where a blade's volume sits in the hand's frame so that, at the middle of
// the cut's hit frames (count 5 of the actor world's cut, whose joints each
// turn 256 over its 24 frames), it lies on the striker's line `reach` ahead
// of it: the shoulder hangs 200 to the side, turned by the waist and the
// torso, and the hand's frame is turned by the five joints down to it. The
// swing of the other hit frames carries it a few hundred to either side.
morvek_assets::model::Short3 blade_offset(int reach) {
    constexpr double kUnit = 2 * 3.14159265358979 / 4096;
    constexpr double kJoint = 256.0 * 5 / 24 * kUnit;
    const double shoulder = 2 * kJoint, hand = 5 * kJoint;
    // The hand's place in the striker's frame: x to its side, -z ahead.
    const double hx = -200 * std::cos(shoulder), hz = 200 * std::sin(shoulder);
    // The volume's place on the line less the hand's, turned back into the hand's frame.
    const double wx = -hx, wz = -reach - hz;
    return {int16_t(std::lround(std::cos(hand) * wx - std::sin(hand) * wz)), 0,
            int16_t(std::lround(std::sin(hand) * wx + std::cos(hand) * wz))};
}
// The clash rule reads an attack row by collision slot number: the table
// has a row for each of the 80 slots before its closing row, as the game's has.
constexpr size_t kAttackRows = 80;

std::vector<exe::MotionRegistration> guard_motions() {
    auto motions = kit_motions();
    for (auto& m : motions)
        if (m.action == 0x0700) m.clip = kGuardLunge;
    return motions;
}

// Every pose of the camera tables: the eye 3,600 behind the actor and 2,200
// above its feet, the look-at point on its chest, clear of the kit's floor.
// Both smoothers close a quarter of the way each update, the step growing
// by 160 an update, so the camera settles behind the start within 30.
morvek_assets::camera::CameraTables follow_camera() {
    const morvek_assets::camera::OffsetSet behind{{{0, 0, 0}, {0, 0, 100}, {0, -800, 0}, {0, -2200, 3600}}};
    morvek_assets::camera::CameraTables tables;
    tables.base_offsets = behind;
    tables.random_offsets.fill(behind);
    tables.mode_offsets.fill(behind);
    tables.initial_a = {2, 160, 0, 0, 0, 0};
    tables.initial_b = {2, 160, 0, 0, 0, 0};
    return tables;
}

stage::Enemy guard(uint32_t slot, int32_t x, int32_t z) {
    stage::Enemy e;
    e.slot = slot;
    e.kind = kGuardKind;
    e.think = kGuardProgram;
    e.position = {x, 0, z};
    e.facing = 1024;
    // The patrol's far point stays a step short of the room's far wall.
    e.patrol = {{stage::Point{x + 3000, 0, z}, 30},
                {stage::Point{x, 0, std::max(z - 3000, kKitSceneryZ + 1000)}, 0}};
    return e;
}

// ---------------------------------------------------------------------------
// What the kit draws: its texture pages, the scenery and the bodies' faces.

namespace model = morvek_assets::model;

constexpr uint16_t rgb(int r, int g, int b) { return uint16_t(r | g << 5 | b << 10); }  // 5 bits each

// Where the pictures lie in video memory (words, rows) and the texture page
// and palette words that name them.
constexpr std::array<uint16_t, 2> kCheckerAt = {640, 0}, kBrickAt = {704, 0}, kGradientAt = {768, 0},
                                  kClothAt = {832, 0}, kPaperAt = {896, 256},  // kKitPaperPage
    kLeavesAt = {896, 0}, kBambooAt = {960, 0},  // kKitLeavesPage, kKitBambooPage
    kPoolAt = {896, 64};                         // kKitLeavesPage, 64 rows down
constexpr uint16_t kPaletteRow = 480;
constexpr uint16_t palette_word(uint16_t x, uint16_t y) { return uint16_t(x / 16 | y << 6); }
constexpr uint16_t kKitCheckerPage = 640 / 64;            // 4-bit
constexpr uint16_t kBrickPage = 704 / 64 | 1 << 7;     // 8-bit
constexpr uint16_t kGradientPage = 768 / 64 | 2 << 7;  // 15-bit
constexpr uint16_t kClothPage = 832 / 64;              // 4-bit
// The 16-entry palettes side by side on one row, the brick's 256 below.
enum Palette : uint16_t { kFloorPalette, kHeroPalette, kGuardPalette, kOtherPalette, kSkinPalette, kQuiraPalette };
constexpr uint16_t palette(Palette p) { return palette_word(uint16_t(16 * p), kPaletteRow); }
constexpr uint16_t kBrickPalette = palette_word(0, kPaletteRow + 1);
static_assert(kKitWaterPage == kClothPage && kKitWaterPalette == palette(kQuiraPalette));

// One picture of 64 × 64 texels: `depth` 0 (4-bit) or 1 (8-bit) through
// `colours`, 2 (15-bit) the texel values themselves.
Bytes texture_tim(unsigned depth, std::array<uint16_t, 2> at, uint16_t palette_at, std::vector<uint16_t> colours,
                  uint32_t (*texel)(int x, int y)) {
    const int per_word = depth == 0 ? 4 : depth == 1 ? 2 : 1;
    const int bits = 16 / per_word;
    const auto width = uint16_t(64 / per_word);
    std::vector<uint16_t> words(size_t(width) * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            words[size_t(y) * width + size_t(x / per_word)] |= uint16_t(texel(x, y) << (bits * (x % per_word)));
    std::vector<TimBlock> blocks;
    if (depth < 2) {
        colours.resize(depth == 0 ? 16 : 256, rgb(31, 0, 31));  // unused entries glaring
        blocks.push_back({uint16_t(16 * (palette_at & 63)), uint16_t(palette_at >> 6), uint16_t(colours.size()), 1,
                          colours});
    }
    blocks.push_back({at[0], at[1], width, 64, words});
    return tim(depth < 2 ? (8 | depth) : 2, blocks);
}

// Squares of 8 texels in colours 1 and 2.
uint32_t checker_texel(int x, int y) { return 1 + uint32_t((x / 8 + y / 8) % 2); }
// Courses of bricks 16 × 8 texels, every other course set off by half a
// brick, in three shades (2 to 4) between mortar (1).
uint32_t brick_texel(int x, int y) {
    const int course = y / 8;
    const int along = x + (course % 2) * 8;
    if (y % 8 == 7 || along % 16 == 15) return 1;
    return 2 + uint32_t((along / 16 * 7 + course * 3) % 3);
}
// Red across, green down, blue falling; the mask bit keeps every word from
// reading as the transparent 0.
uint32_t gradient_texel(int x, int y) { return uint32_t(rgb(8 + x / 3, 10 + y / 4, 28 - y / 3)) | 0x8000; }
// Bands of 8 rows and a seam down the middle in colour 1, the rest 2.
uint32_t cloth_texel(int x, int y) { return (y / 8) % 2 == 0 || (x >= 30 && x < 34) ? 1 : 2; }
// A paper lantern's glowing paper, warm and bright, between dark ribs
// every 16 rows.
uint32_t paper_texel(int, int y) { return y % 16 < 2 ? rgb(9, 5, 2) : rgb(31, 27, 16); }
// Round clumps of radius 7 on a grid of 16, every third one orange, the
// rest green; 0 (transparent) between them.
uint32_t leaves_texel(int x, int y) {
    const int cx = x / 16 * 16 + 8, cy = y / 16 * 16 + 8;
    const int dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy > 49) return 0;
    const bool orange = (x / 16 + 2 * (y / 16)) % 3 == 0;
    return orange ? rgb(28, 14, 3) : rgb(6 + (x + y) % 4, 20 + y / 16, 5);
}
// Deep blue with pale wavy crests.
uint32_t pool_texel(int x, int y) {
    return (y + (x / 8) % 4) % 12 == 0 ? rgb(14, 20, 26) | 0x8000 : rgb(3, 8, 18 + (x + y) % 3) | 0x8000;
}
// Four stalks 6 texels wide, every 16th column from 5, banded at the nodes.
uint32_t bamboo_texel(int x, int y) {
    if (x % 16 < 5 || x % 16 >= 11) return 0;
    return y % 21 == 0 ? rgb(14, 16, 6) : rgb(16, 23, 7 + x % 16 - 5);
}

// The shop's rows with the slots on a grid of five columns, 32 × 30 apart,
// as the page shows them.
std::vector<ShopRow> kit_shop_rows() {
    auto rows = shop_rows();
    for (size_t n = 0; n < rows.size(); ++n) {
        const auto x = uint16_t(int16_t(-132 + 32 * int(n % 5)));
        const auto y = uint16_t(int16_t(-90 + 30 * int(n / 5)));
        rows[n].value = int32_t(uint32_t(y) << 16 | x);
    }
    return rows;
}

// The checker floor's two colours on each stage the kit carries: every copy
// of the stage has its own, so that a picture tells the missions apart. No
// floor has the heroes' strong red or blue.
std::vector<uint16_t> floor_colours(size_t stage) {
    switch (stage) {
        case kFirstStage:
            return {0, rgb(12, 24, 10), rgb(20, 8, 18)};
        case kSecondStage:
            return {0, rgb(25, 25, 6), rgb(9, 17, 17)};
        case kTrainingStage:
            return {0, rgb(22, 22, 22), rgb(6, 6, 6)};
        default:
            return {0, rgb(27, 22, 13), rgb(7, 11, 16)};
    }
}

// The music number each stage's start event streams, one the kit carries.
uint8_t stage_music(size_t stage) {
    switch (stage) {
        case kFirstStage:
            return 1;
        case kSecondStage:
            return 5;
        case kTrainingStage:
            return 2;
        default:
            return 14;
    }
}

const std::pair<Palette, std::vector<uint16_t>> kCloths[] = {
    {kHeroPalette, {0, rgb(27, 4, 4), rgb(28, 26, 20)}},
    {kGuardPalette, {0, rgb(4, 20, 18), rgb(6, 7, 12)}},
    {kOtherPalette, {0, rgb(26, 20, 4), rgb(12, 6, 16)}},
    {kSkinPalette, {0, rgb(28, 21, 16), rgb(25, 18, 13)}},
    {kQuiraPalette, {0, rgb(4, 10, 28), rgb(24, 26, 28)}},
};

// The cloth picture under one palette.
Bytes cloth_tim(Palette p) {
    for (const auto& [q, colours] : kCloths)
        if (q == p) return texture_tim(0, kClothAt, palette(p), colours, cloth_texel);
    return {};
}

// TIM.TPD: the checker, the brick, the gradient, the lantern's paper, the
// leaves, the bamboo and the pool, and the cloth once under each of its
// palettes.
Bytes kit_pictures(size_t stage = kKitStage) {
    const std::vector<uint16_t> floor = floor_colours(stage);
    std::vector<Bytes> tims = {
        texture_tim(0, kCheckerAt, palette(kFloorPalette), floor, checker_texel),
        texture_tim(1, kBrickAt, kBrickPalette, {0, rgb(21, 21, 19), rgb(22, 8, 5), rgb(26, 11, 6), rgb(17, 6, 4)},
                    brick_texel),
        texture_tim(2, kGradientAt, 0, {}, gradient_texel),
        texture_tim(2, kPaperAt, 0, {}, paper_texel),
        texture_tim(2, kLeavesAt, 0, {}, leaves_texel),
        texture_tim(2, kBambooAt, 0, {}, bamboo_texel),
        texture_tim(2, kPoolAt, 0, {}, pool_texel),
    };
    for (const auto& [p, colours] : kCloths) tims.push_back(cloth_tim(p));
    return tpd(tims);
}

// A hero's own picture pack: the cloth under the hero's palette and the
// skin's, where the stage's pack has them too, so that the character page
// (which loads only the heroes' packs) dresses them as the stage does.
Bytes hero_pictures(Bytes first, Palette cloth) {
    return tpd({std::move(first), cloth_tim(cloth), cloth_tim(kSkinPalette)});
}

// Corner colours about mid grey (128 leaves a texel as it is), varied by a
// number so that neighbouring faces shade apart.
std::array<std::array<uint8_t, 3>, 4> shades(int n) {
    std::array<std::array<uint8_t, 3>, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const int k = (n * 5 + i * 3) % 7;
        out[size_t(i)] = {uint8_t(100 + 8 * k), uint8_t(108 + 6 * ((k + 2) % 7)), uint8_t(116 + 5 * ((k + 4) % 7))};
    }
    return out;
}

using Point = model::Short3;

// A gouraud textured face over new vertices: a quad in strip order (top
// left, top right, bottom left, bottom right as seen from its front) or a
// triangle clockwise from its front, over the whole 64 × 64 picture (the
// one `v0` rows down its page).
void add_face(model::Geometry& g, const std::vector<Point>& corners, model::Texture texture, int shade,
              uint8_t v0 = 0) {
    std::vector<uint16_t> vertices;
    for (const Point& c : corners) {
        vertices.push_back(uint16_t(g.vertices.size()));
        g.vertices.push_back(c);
    }
    model::Face face = polygon_face(corners.size() == 4 ? 0b111 : 0b101, vertices);
    face.texture = texture;
    const std::array<std::array<uint8_t, 2>, 4> uv{{{0, 0}, {63, 0}, {0, 63}, {63, 63}}};
    const auto colours = shades(shade);
    for (size_t i = 0; i < face.corners.size(); ++i) {
        face.corners[i].uv = {uv[i][0], uint8_t(uv[i][1] + v0)};
        face.corners[i].colour = colours[i];
    }
    g.faces.push_back(std::move(face));
}

// A box between two corners (y grows downward, so `low`'s y is its top)
// without its bottom.
void add_box(model::Geometry& g, Point low, Point high, model::Texture texture, int shade) {
    for (const auto& side : box_sides(low, high))
        add_face(g, std::vector<Point>(side.begin(), side.end()), texture, shade++);
}

// A scenery part whose vertices lie about (x, 0, z); the offset is stored
// in tenths.
model::Part map_part(int32_t x, int32_t z, model::Geometry geometry) {
    model::Part p;
    p.offset = {int16_t(x / 10), 0, int16_t(z / 10)};
    p.geometry = {std::move(geometry)};
    return p;
}

// MAP.MAD: the checkered floor before the start, three brick walls round
// it, the step (a block and the ramp up to it from +x), the probe block,
// and the waterfall sheet with the vegetation cards, each part's vertices
// about its offset.
std::vector<model::Part> kit_map() {
    constexpr int32_t x0 = 0, x1 = kKitSceneryX, z0 = kKitSceneryZ, z1 = kKitSceneryNearZ;
    constexpr int32_t cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    const auto lx = [](int32_t x) { return int16_t(x - cx); };
    const auto lz = [](int32_t z) { return int16_t(z - cz); };
    const model::Texture checker{kKitCheckerPage, palette(kFloorPalette)}, brick{kBrickPage, kBrickPalette},
        gradient{kGradientPage, 0};

    model::Geometry floor;
    int n = 0;
    for (int32_t x = x0; x < x1; x += kKitTile)
        for (int32_t z = z0; z < z1; z += kKitTile) {
            // From above, +z up the screen and +x to the right.
            const int16_t a = lx(x), b = lx(x + kKitTile), c = lz(z), d = lz(z + kKitTile);
            add_face(floor, {{a, 0, d}, {b, 0, d}, {a, 0, c}, {b, 0, c}}, checker, n++);
        }
    model::Geometry walls;
    constexpr auto top = int16_t(-kKitWallHeight);
    for (int32_t z = z0; z < z1; z += kKitTile) {  // the far wall at x 0, facing +x, and the one behind the start
        const int16_t a = lz(z), b = lz(z + kKitTile), x = lx(x0), back = lx(x1);
        add_face(walls, {{x, top, a}, {x, top, b}, {x, 0, a}, {x, 0, b}}, brick, n++);
        add_face(walls, {{back, top, b}, {back, top, a}, {back, 0, b}, {back, 0, a}}, brick, n++);
    }
    for (int32_t x = x0; x < x1; x += kKitTile) {  // the side walls, facing in
        const int16_t a = lx(x), b = lx(x + kKitTile), near = lz(z0), far = lz(z1);
        add_face(walls, {{b, top, near}, {a, top, near}, {b, 0, near}, {a, 0, near}}, brick, n++);
        add_face(walls, {{a, top, far}, {b, top, far}, {a, 0, far}, {b, 0, far}}, brick, n++);
    }

    model::Geometry step;
    constexpr int16_t w = kKitStepWidth, r = w + kKitRampLength, h = kKitStepY;
    add_box(step, {0, h, 0}, {w, 0, w}, gradient, 0);
    add_face(step, {{w, h, w}, {r, 0, w}, {w, h, 0}, {r, 0, 0}}, gradient, 5);  // the ramp
    add_face(step, {{w, h, 0}, {r, 0, 0}, {w, 0, 0}}, gradient, 6);            // its sides
    add_face(step, {{w, h, w}, {w, 0, w}, {r, 0, w}}, gradient, 7);
    model::Geometry block;
    add_box(block, {0, int16_t(kBlockY), 0}, {2000, 0, 2000}, brick, 0);
    model::Geometry waterfall;
    {
        constexpr auto fall = int16_t(-kKitWaterfallHeight);
        const int16_t x = lx(kKitWaterfallX);
        const int16_t a = lz(kKitWaterfallZ), b = lz(kKitWaterfallZ + kKitWaterfallWidth);
        add_face(waterfall, {{x, fall, a}, {x, fall, b}, {x, 0, a}, {x, 0, b}},
                 {kClothPage, palette(kQuiraPalette)}, n++);
    }
    {  // the vegetation cards and the pool, in the same part: no scene coordinate of their own
        const int16_t x = lx(kKitTreeX);
        const int16_t a = lz(kKitTreeZ), b = lz(kKitTreeZ + kKitTreeWidth);
        constexpr auto foot = int16_t(-kKitTreeFoot), crown = int16_t(-kKitTreeFoot - kKitTreeHeight);
        add_face(waterfall, {{x, crown, a}, {x, crown, b}, {x, foot, a}, {x, foot, b}}, {kKitLeavesPage, 0}, n++);
        const int16_t c = lz(kKitBambooZ), d = lz(kKitBambooZ + kKitTreeWidth);
        constexpr auto top = int16_t(-kKitBambooHeight);
        add_face(waterfall, {{x, top, c}, {x, top, d}, {x, 0, c}, {x, 0, d}}, {kKitBambooPage, 0}, n++);
        // The pool's water, 2 above the floor.
        const int16_t p0 = lx(kKitPoolX), p1 = lx(kKitPoolX + kKitPoolSize);
        const int16_t q0 = lz(kKitPoolZ), q1 = lz(kKitPoolZ + kKitPoolSize);
        add_face(waterfall, {{p0, -2, q1}, {p1, -2, q1}, {p0, -2, q0}, {p1, -2, q0}}, {kKitLeavesPage, 0}, n++, 64);
    }
    return {map_part(cx, cz, std::move(floor)), map_part(cx, cz, std::move(walls)),
            map_part(kKitStepX, kKitStepZ, std::move(step)), map_part(kBlockX, kBlockZ, std::move(block)),
            map_part(cx, cz, std::move(waterfall))};
}

// Object 1, a paper lantern: a paper box hanging 300 to 900 above the
// ground on a dark post.
model::Part kit_lantern(model::Part part) {
    model::Geometry g;
    add_box(g, {-250, -900, -250}, {250, -300, 250}, {kKitPaperPage, 0}, 0);
    add_box(g, {-60, -300, -60}, {60, 0, 60}, {kClothPage, palette(kGuardPalette)}, 5);
    part.geometry = {std::move(g)};
    return part;
}

// The humanoid body's parts with faces: a box on each, reaching from the
// part's joint toward the next (the front is -z), the head in skin.
std::vector<model::Part> kit_body(Palette cloth) {
    struct Extent {
        Point low, high;
    };
    constexpr Extent kExtents[15] = {
        {{-150, -300, -90}, {150, 80, 90}},   {{-190, -400, -100}, {190, 0, 100}}, {{-110, -260, -110}, {110, -20, 110}},
        {{-55, -20, -55}, {55, 280, 55}},     {{-50, 0, -50}, {50, 250, 50}},      {{-55, -20, -55}, {55, 280, 55}},
        {{-50, 0, -50}, {50, 250, 50}},       {{-75, 0, -75}, {75, 420, 75}},      {{-65, 0, -65}, {65, 400, 65}},
        {{-60, -40, -170}, {60, 20, 60}},     {{-75, 0, -75}, {75, 420, 75}},      {{-65, 0, -65}, {65, 400, 65}},
        {{-60, -40, -170}, {60, 20, 60}},     {{-45, 0, -45}, {45, 130, 45}},      {{-45, 0, -45}, {45, 130, 45}},
    };
    auto body = humanoid_body();
    for (size_t i = 0; i < body.size(); ++i) {
        model::Geometry g;
        const model::Texture texture{kClothPage, palette(i == 2 ? kSkinPalette : cloth)};
        add_box(g, kExtents[i].low, kExtents[i].high, texture, int(i));
        body[i].geometry = {std::move(g)};
    }
    return body;
}

// The ninja and Murreth rows with their clips and timing rows; the timing
// rows go after the rows the clash rule reads by slot.
void add_sheathing_rows(MissionDisc& disc) {
    const auto moving = [](int16_t id, int16_t duration, int16_t speed) {
        return morvek_assets::motion::Clip{id, duration, 0, speed, 0,
                                           {{{0, 0, 0}, 0}, {{0, 0, int16_t(speed * duration)}, duration}},
                                           {{{{0, 0, 0}, 0}, {{0, 256, 0}, duration}}}};
    };
    auto& clips = disc.motions["STAGE" + std::to_string(kKitStage + 1)];
    std::vector<exe::MotionRegistration> sheathing;
    constexpr std::array<int16_t, 4> kSheathingActions = {0x0000, 0x0002, 0x080E, 0x080F};
    for (size_t i = 0; i < kSheathingClips.size(); ++i) {
        clips.push_back(moving(kSheathingClips[i], 30, 0));
        sheathing.push_back({kSheathingActions[i], kSheathingClips[i]});
    }
    clips.push_back(moving(kNinjaWalkClip, 30, 12));
    const exe::MotionRegistration walk{0x0200, kNinjaWalkClip};
    std::vector<exe::MotionRegistration> both = sheathing;
    both.push_back(walk);
    const std::pair<int16_t, std::vector<exe::MotionRegistration>> ninjas[] = {
        {kWalkingNinjaKind, {walk}}, {kFirstSheathNinjaKind, sheathing}, {kOtherNinjaKind, both}};
    for (const auto& [kind, registrations] : ninjas) {
        auto row = character_definition(kind, 0, 240, 60, registrations);
        row.name = "NINJA" + std::to_string(kind);
        disc.characters.push_back(std::move(row));
    }
    std::vector<exe::MotionRegistration> murreth;
    for (size_t i = 0; i < kMurrethAttacks; ++i) {
        const auto action = int16_t(i < 14 ? 0x0700 + i : 0x0711 + (i - 14));
        const auto id = int16_t(kFirstMurrethClip + i);
        clips.push_back(moving(id, 24, 0));
        murreth.push_back({action, id});
        disc.weapons.attacks.insert(disc.weapons.attacks.end() - 1,
                                    morvek_assets::weapon::Attack{.clip = id, .power = 20, .start = 4, .end = 12});
    }
    // The unarmed weapon's contacts (model 2), which the second game's
    // conversion of these attacks reads.
    disc.weapons.hitboxes.push_back({.model = 2, .offset = {0, 300, 0}, .radius = 120});
    auto boss = character_definition(kMurrethKind, 0, 320, 200, murreth);
    boss.name = "MURRETH";
    disc.characters.push_back(std::move(boss));
}

// The death motions the view's alternate deaths read: the heroes' own death
// clips (copies of the common file's, so the pool of the stage's and the
// hero's motion files finds them) and one moving death per ninja row, each
// registered for both death states. The game's own clips come first, so
// nothing the game plays changes.
void add_death_clips(MissionDisc& disc, const std::vector<morvek_assets::motion::Clip>& common) {
    auto& clips = disc.motions["STAGE" + std::to_string(kKitStage + 1)];
    for (const auto& c : common)
        if (c.id == clip::kDeath || c.id == clip::kKnockdown) clips.push_back(c);
    struct Fall {
        int16_t kind, id, duration, forward, side;
    };
    constexpr Fall kFalls[] = {{kWalkingNinjaKind, 0x420, 40, 20, 0},
                               {kFirstSheathNinjaKind, 0x421, 30, 0, 15},
                               {kOtherNinjaKind, 0x422, 50, -10, 10}};
    for (const Fall& fall : kFalls) {
        clips.push_back(morvek_assets::motion::Clip{
            fall.id, fall.duration, 0, fall.forward, fall.side,
            {{{0, 0, 0}, 0}, {{0, 0, 0}, fall.duration}},
            {{{{0, 0, 0}, 0}, {{1024, 0, 0}, fall.duration}}}});
        for (auto& row : disc.characters)
            if (row.kind == fall.kind) {
                row.motions.push_back({0x1100, fall.id});
                row.motions.push_back({0x1101, fall.id});
            }
    }
}

// The Character page's clips on the kit's boxy bodies: standing holds the
// rest pose; the highlighted hero waves both arms out and in, waves that
// show from the front, and comes to rest with its arms half raised, so that
// even once the clip has ended the highlighted hero is not standing.
std::vector<morvek_assets::motion::Clip> kit_menu_clips() {
    constexpr size_t kBodyParts = 15;
    constexpr size_t kRightArm = 3, kRightForearm = 4, kLeftArm = 5, kLeftForearm = 6;
    constexpr int16_t kWave = 48, kWaves = 10, kLast = kWave * kWaves;
    constexpr int16_t kRaised = 900, kBent = 500, kHalf = 450;
    const auto waving = [&](int16_t raised, int16_t half) {
        Track keys;
        for (int16_t w = 0; w < kWaves; ++w) {
            keys.push_back(key(int16_t(w * kWave), 0, 0, 0));
            keys.push_back(key(int16_t(w * kWave + kWave / 2), 0, 0, raised));
        }
        keys.push_back(key(kLast, 0, 0, half));
        return keys;
    };
    ClipBuilder highlighted(kHighlightedClip);
    highlighted.duration(kLast).root(still(kLast, 0, 4096, 0));
    for (size_t p = 0; p < kBodyParts; ++p) {
        if (p == kRightArm)
            highlighted.bone(waving(int16_t(-kRaised), int16_t(-kHalf)));
        else if (p == kLeftArm)
            highlighted.bone(waving(kRaised, kHalf));
        else if (p == kRightForearm)
            highlighted.bone(waving(int16_t(-kBent), int16_t(-kBent)));
        else if (p == kLeftForearm)
            highlighted.bone(waving(kBent, kBent));
        else
            highlighted.bone(still(kLast, 0, 0, 0));
    }
    const auto standing = ClipBuilder(kStandingClip)
                              .duration(kIdleFrames)
                              .root(still(kIdleFrames, 0, 4096, 0))
                              .bones(kBodyParts, still(kIdleFrames, 0, 0, 0))
                              .build();
    return {standing, highlighted.build(), humanoid_clip(kChosenClip, kChosenFrames)};
}

}  // namespace

MissionKit::MissionKit(bool full_cast) : disc(kKitStage, 0) {
    menus.clips = kit_menu_clips();
    // Bodies and definitions.
    disc.characters.clear();
    disc.bodies.clear();
    const auto motions = kit_motions();
    const auto guards = guard_motions();
    for (const Row& row : kRows) {
        auto definition =
            character_definition(row.kind, row.style, row.width, row.health, row.kind == kGuardKind ? guards : motions);
        definition.name = row.name;
        disc.characters.push_back(std::move(definition));
        // The heroes differ in a picture: Quira's cloth is blue.
        const Palette cloth = row.kind == kHeroKind ? kHeroPalette
                              : row.kind == 1       ? kQuiraPalette
                              : row.kind == kGuardKind ? kGuardPalette
                                                      : kOtherPalette;
        disc.bodies[row.name] = kit_body(cloth);
    }
    for (const char* outfit : kOutfits) disc.bodies[outfit] = kit_body(kHeroPalette);
    disc.hero_packs = {hero_pictures(picture(16, 0, 4, 2, 0x0400), kHeroPalette),
                       hero_pictures(picture(16, 0, 4, 2, 0x0500), kQuiraPalette)};
    disc.stage_kinds = {kGuardKind, kGuardKind};
    disc.hero_stage_kind = uint8_t(kDisguiseKind);

    // The actor world's clips, all in the common file, the ready stance
    // first: the enemy programs read clip 0 as the stance and wait while a
    // clip with any of its low bits plays.
    const stage::MissionAssets actors = morvek_test::mission_assets();
    disc.motions.clear();
    auto& common = disc.motions["COMMON"];
    common = actors.clips();
    std::stable_partition(common.begin(), common.end(),
                          [](const morvek_assets::motion::Clip& c) { return c.id == clip::kStance; });
    for (const auto& c : actors.clips())
        if (c.id == clip::kCut) {
            auto lunge = c;
            lunge.id = kGuardLunge;
            lunge.forward_speed = kGuardLungeSpeed;
            disc.motions["COMMON"].push_back(lunge);
        }
    disc.motions["VENDARYO"] = {};
    disc.motions["QUIRA"] = {};
    disc.motions["STAGE" + std::to_string(kKitStage + 1)] = {};
    disc.registrations = actors.registrations;
    const auto& file = disc.weapons.files.front().first;
    disc.weapons.models = {{4, file}, {9, file}, {22, file}, {23, file}, {24, file}};
    disc.weapons.hitboxes = actors.weapons.hitboxes;
    for (auto& h : disc.weapons.hitboxes)
        if (h.model == kGuardSword) {
            h.offset = blade_offset(kGuardBladeReach);
            h.radius = kGuardBladeRadius;
        } else if (h.model == kHeroBlade) {
            h.offset = blade_offset(kHeroBladeReach);
            h.radius = kHeroBladeRadius;
        }
    disc.weapons.attacks = actors.weapons.attacks;
    for (const auto& a : actors.weapons.attacks)
        if (a.clip == clip::kCut) {
            auto lunge = a;
            lunge.clip = kGuardLunge;
            disc.weapons.attacks.insert(disc.weapons.attacks.end() - 1, lunge);
        }
    while (disc.weapons.attacks.size() < kAttackRows)
        disc.weapons.attacks.insert(disc.weapons.attacks.end() - 1, morvek_assets::weapon::Attack{0, 30});
    add_sheathing_rows(disc);
    add_death_clips(disc, actors.clips());

    // The terrain, in strips along x (terrain units are tenths; a row's
    // nodes in order of their least z): the drawn room's floor with the step
    // and its ramp, the pool and its walls; beyond the walls the far floor
    // with the block in the strip nearest z 0.
    const auto t = [](int32_t world) { return int16_t(world / 10); };
    const int16_t ramp_x = t(kKitStepX + kKitStepWidth), ramp_end = t(kKitStepX + kKitStepWidth + kKitRampLength);
    const int16_t step_z0 = t(kKitStepZ), step_z1 = int16_t(t(kKitStepZ + kKitStepWidth) - 1);
    const int16_t pool_x0 = t(kKitPoolX), pool_x1 = int16_t(t(kKitPoolX + kKitPoolSize) - 1);
    const int16_t pool_z0 = t(kKitPoolZ), pool_z1 = int16_t(t(kKitPoolZ + kKitPoolSize) - 1);
    const int16_t room_x = t(kKitSceneryX), room_z0 = t(kKitSceneryZ), room_z1 = t(kKitSceneryNearZ);
    const int16_t wall = t(kKitTerrainWall), wall_y = t(kKitTerrainWallY);
    const int16_t far_x = int16_t(room_x + wall), last_x = int16_t(t(kKitFloorX) - 1);
    const int16_t block_x0 = t(kBlockX), block_x1 = int16_t(t(kBlockX + 2000) - 1);
    std::vector<morvek_assets::terrain::Node> nodes;
    // One strip z0..z1: the room's nodes (none outside its z), the walls
    // and the far floor.
    const auto strip = [&](int16_t z0, int16_t z1, std::vector<morvek_assets::terrain::Node> room, bool walled,
                           bool block) {
        if (walled) nodes.push_back(flat_node(int16_t(-wall), z0, -1, z1, wall_y));
        for (auto& n : room) nodes.push_back(n);
        if (walled) nodes.push_back(flat_node(room_x, z0, int16_t(far_x - 1), z1, wall_y));
        const int16_t from = walled || !room.empty() ? far_x : 0;
        if (!block) {
            nodes.push_back(flat_node(from, z0, last_x, z1, 0));
            return;
        }
        nodes.push_back(flat_node(from, z0, int16_t(block_x0 - 1), z1, 0));
        nodes.push_back(flat_node(block_x0, z0, block_x1, z1, t(kBlockY)));
        nodes.push_back(flat_node(int16_t(block_x1 + 1), z0, last_x, z1, 0));
    };
    const auto floor = [&](int16_t z0, int16_t z1) { return flat_node(0, z0, int16_t(room_x - 1), z1, 0); };
    const int16_t block_z = t(kBlockZ);
    strip(t(kKitFloorZ), int16_t(room_z0 - wall - 1), {}, false, false);
    strip(int16_t(room_z0 - wall), int16_t(room_z0 - 1), {flat_node(0, int16_t(room_z0 - wall), int16_t(room_x - 1),
                                                                   int16_t(room_z0 - 1), wall_y)},
          true, false);
    strip(room_z0, int16_t(step_z0 - 1), {floor(room_z0, int16_t(step_z0 - 1))}, true, false);
    strip(step_z0, step_z1,
          {flat_node(0, step_z0, int16_t(t(kKitStepX) - 1), step_z1, 0),
           flat_node(t(kKitStepX), step_z0, int16_t(ramp_x - 1), step_z1, t(kKitStepY)),
           flat_node(ramp_x, step_z0, int16_t(ramp_end - 1), step_z1, t(kKitStepY),
                     morvek_core::terrain::kAttributeSlopeX, 0xFFFF, int16_t(-t(kKitStepY))),
           flat_node(ramp_end, step_z0, int16_t(room_x - 1), step_z1, 0)},
          true, false);
    strip(int16_t(step_z1 + 1), int16_t(pool_z0 - 1), {floor(int16_t(step_z1 + 1), int16_t(pool_z0 - 1))}, true,
          false);
    strip(pool_z0, pool_z1,
          {flat_node(0, pool_z0, int16_t(pool_x0 - 1), pool_z1, 0),
           flat_node(pool_x0, pool_z0, pool_x1, pool_z1, 0, kKitWading),
           flat_node(int16_t(pool_x1 + 1), pool_z0, int16_t(room_x - 1), pool_z1, 0)},
          true, false);
    strip(int16_t(pool_z1 + 1), int16_t(block_z - 1), {floor(int16_t(pool_z1 + 1), int16_t(block_z - 1))}, true,
          false);
    strip(block_z, int16_t(room_z1 - 1), {floor(block_z, int16_t(room_z1 - 1))}, true, true);
    strip(room_z1, int16_t(room_z1 + wall - 1),
          {flat_node(0, room_z1, int16_t(room_x - 1), int16_t(room_z1 + wall - 1), wall_y)}, true, true);
    strip(int16_t(room_z1 + wall), 0, {}, false, true);
    disc.terrain = {plain_row(100, std::move(nodes))};
    // What is drawn: the scenery, the pictures and the bodies' faces.
    disc.map = kit_map();
    disc.stage_pack = kit_pictures();
    disc.objects[1] = kit_lantern(disc.objects[1]);

    // STAGE.CON: two objects (the second the lantern), a clone and a pickup.
    disc.con = StageObjects()
                   .object("GATE", {5000, 0, -5000}, 1024)
                   .skipped(1)
                   .object("LANTERN", kKitLantern, -2048)
                   .clone(0, {9000, 0, -9000}, 3072)
                   .pickup(5, {6000, 0, -4000});

    // Layouts: a patrolling guard (all 30 in the full cast) and a pickup each.
    for (uint32_t l = 0; l < 3; ++l) {
        const auto row = int32_t(l);
        stage::Layout& layout = disc.layouts[l];
        layout = stage::Layout{l, {}, {}, {stage::Pickup{kLayoutPickupKind + l, {13000, 0, -15000 - 500 * row}}}};
        const size_t count = full_cast ? stage::kLayoutSlots : 1;
        for (uint32_t s = 0; s < count; ++s) {
            const auto column = int32_t(s % 10);
            const auto rank = int32_t(s / 10);
            layout.enemies.push_back(
                guard(s, kLayoutGuardX - 500 * row - 2500 * rank, kLayoutGuardZ - 1500 * column));
        }
    }

    // Story actors (positions in thousands): a citizen and a boss.
    const auto key = int16_t(kKitStage + 1);
    disc.story = {StoryRecord{key, kCitizenKind, {12, 0, -12}, 1024, 0},
                  StoryRecord{key, kBossKind, {40, 0, -40}, 2048, 0}};

    // Stage events: the start (which streams the stage's music), an
    // area-triggered end, the two deaths. None plays a cinematic.
    EventRecord start;
    start.id = 0;
    start.next_first = 1;  // arms the end
    start.actor = 255;
    start.mode = 8;
    start.value = int16_t(100 + stage_music(kKitStage));
    EventRecord end;
    end.id = 1;
    end.actor = 255;
    end.mode = 1;  // the player inside the bounds
    end.bounds = {kEndArea[0], kEndArea[1], -5, 5, kEndArea[2], kEndArea[3]};
    EventRecord death;
    death.id = 2;
    death.actor = 255;
    death.mode = 1;  // the player died inside the bounds
    death.bounds = {kDeathArea[0], kDeathArea[1], -5, 5, kDeathArea[2], kDeathArea[3]};
    EventRecord boss_death;
    boss_death.id = 3;
    boss_death.actor = uint8_t(kBossKind);
    boss_death.mode = 5;  // the boss's health at most 0
    for (EventRecord* e : {&start, &end, &death, &boss_death}) {
        e->param = 255;
        if (e != &start) e->next_first = 255;
        e->next_second = 255;
    }
    disc.scripts.clear();
    disc.scripts[morvek_assets::script::stage_events_name(kKitStage)] = event_file({start, end, death, boss_death});
    // One sequence: place the hero, play its run, a caption, waits, the end.
    const Bytes cutscene = CadBuilder()
                               .sequence(1)
                               .record(2, 0, {12, 0, -12}, 1024)
                               .record(3, 0, {0x0200, 0, 0})
                               .text("Caption")
                               .wait(30)
                               .blank()
                               .wait(60)
                               .wait(0)
                               .bytes();
    for (const auto language : morvek_assets::script::kLanguages)
        for (uint16_t hero : {0, 1})
            disc.scripts[morvek_assets::script::cutscene_script_name(language, kKitStage, hero)] = cutscene;

    // Theme 2 (the castle town Level Studio's mixed-game example paints):
    // theme 0's pictures and tiles, tile 16 a plain ornament for its
    // lanterns.
    std::vector<TrialTileRecord> town = trial_tiles();
    town[16] = town[kTrialPlain];
    trial.volume["TRIAL/THEME/THEME2.LND"] = lnd(town);
    trial.volume["TRIAL/THEME/THEME2.TPD"] = trial.volume.at("TRIAL/THEME/THEME0.TPD");
    // The tile missions play with the mission's cast, in every theme.
    trial.cast_from(disc);
    trial.add_themes();
}

MissionDisc MissionKit::written() const {
    MissionDisc out = disc;
    out.font_picture = kit_font().tim;
    if (stage_enemy) out.con.enemy(kGuardKind, {7000, 0, -7000}, 0);
    if (library) {
        const std::vector<exe::MotionRegistration> beast = {
            {0, kBeastClips[0]}, {0x100, kBeastClips[1]}, {0x200, kMissingClip}};
        const std::pair<int16_t, const char*> rows[] = {{kNinjaKind, "NINJA"},
                                                        {kBusiKind, "BUSI"},
                                                        {kKumaKind, "KUMA"},
                                                        {kFirstDogKind, "DOG"},
                                                        {kSecondDogKind, "DOG"}};
        for (const auto& [kind, name] : rows) {
            auto row = character_definition(kind, 0, 240, 30, beast);
            row.name = name;
            out.characters.push_back(std::move(row));
            if (kind != kBusiKind) out.bodies[name] = kit_body(kOtherPalette);
        }
        out.bodies[kRowlessModel] = kit_body(kOtherPalette);
        const auto& common = out.motions.at("COMMON");
        const morvek_assets::motion::Clip& model = *std::find_if(
            common.begin(), common.end(), [](const morvek_assets::motion::Clip& c) { return c.id == clip::kIdle; });
        for (const int16_t id : kBeastClips) {
            auto clip = model;
            clip.id = id;
            out.motions["BEAST"].push_back(clip);
        }
    }
    if (const auto carried = stages(); std::find(carried.begin(), carried.end(), kStageTen) != carried.end()) {
        auto row = character_definition(kVictimKind, 0, 240, 30, kit_motions());
        row.name = kVictimModel;
        out.characters.push_back(std::move(row));
        out.bodies[kVictimModel] = kit_body(kOtherPalette);
    }
    return out;
}

std::map<std::string, Bytes> MissionKit::files() const { return written().assets(); }

namespace {

// The kit's sound: the stage's bank for either hero in the data volume
// (sound stage 0's prefix "SOUND/SE"), the catalogue tables in the main
// executable (above the planted rule tables), and XA files for music 15 (the launcher) and 12, one second
// (150 sectors) each, every sector on the cue's channel.
constexpr uint32_t kSoundScratch = 0x800C0000;
constexpr uint32_t kBankPrefixText = 0x800C8000;

// Programs 0 to 15 of a mission bank, every tone a short sound a player
// hears: the game's own sounds are programs 0 to 4 (numbers 0 to 79), the
// heroes' and the cast's voices program 5 on, a tone per voice kind. A tone
// the bank already holds stays.
void heard_effects(vab::Bank& bank, uint8_t volume) {
    using vab::Cue;
    constexpr Cue kCues[] = {Cue::Click, Cue::Burst, Cue::Thud, Cue::Cry, Cue::Alert, Cue::Buzz, Cue::Blip};
    const auto first = int16_t(bank.samples.size() + 1);
    for (const Cue cue : kCues) bank.samples.push_back(vab::cue(cue));
    const auto sample = [&](Cue cue) {
        return int16_t(first + (std::find(std::begin(kCues), std::end(kCues), cue) - std::begin(kCues)));
    };
    // The game's own numbers: blows, falls, the death cry, a refusal, the
    // pick-ups and the map; a click for the rest.
    const auto own = [](int number) {
        switch (number) {
            case 37: case 48: case 52: case 64: return Cue::Burst;
            case 49: case 53: case 55: return Cue::Thud;
            case 65: return Cue::Cry;
            case 12: return Cue::Buzz;
            case 11: case 13: case 39: return Cue::Blip;
            default: return Cue::Click;
        }
    };
    // A voice set's kinds: steps and draws, blows, hurts, alerts.
    constexpr Cue kKinds[16] = {Cue::Click, Cue::Click, Cue::Burst, Cue::Burst, Cue::Burst, Cue::Burst,
                                Cue::Cry,   Cue::Cry,   Cue::Alert, Cue::Thud,  Cue::Thud,  Cue::Thud,
                                Cue::Alert, Cue::Alert, Cue::Alert, Cue::Cry};
    // An update asks for some sounds by the dozen (the kit's fight: 30 of
    // number 16, and a call of a dozen guards, who share a voice set), and
    // copies started together add up: those are quiet, the cast's voices
    // softer than the hero's, so that a fight stays under full scale.
    const auto bulk = [](int number) { return (number >= 16 && number <= 18) || number == 54 || number == 55; };
    for (int p = 0; p < 16; ++p) {
        vab::Program& program = bank.programs[p];
        program.tone_count = 16;
        program.volume = volume;
        for (int t = int(program.tones.size()); t < 16; ++t) {
            vab::Tone tone = vab::cue_tone(sample(p < 5 ? own(16 * p + t) : kKinds[t]));
            tone.volume = p < 5 ? (bulk(16 * p + t) ? 16 : 64) : p == 5 ? 127 : 32;
            program.tones.push_back(tone);
        }
    }
}

void plant_sound(DravelDisc& game, const std::vector<size_t>& stages, bool languages) {
    game.main.poke_u32(morvek_assets::audio::bank::kBankPrefixes, kBankPrefixText);
    game.main.poke_text(kBankPrefixText, "SOUND/SE");
    if (languages) {
        constexpr const char* kPrefixes[] = {"SOUND/FR", "SOUND/IT", "SOUND/JA"};
        for (uint32_t language = 1; language <= 3; ++language) {
            const uint32_t text = kBankPrefixText + 16 * language;
            game.main.poke_u32(morvek_assets::audio::bank::kBankPrefixes + 4 * language, text);
            game.main.poke_text(text, kPrefixes[language - 1]);
            vab::Bank voices;
            heard_effects(voices, uint8_t(90 + language));
            // The training's first-hero bank of sound stage 3 (Level Studio's
            // bank 0) ends with a short sound effect on program 16: a tenth
            // of a second of a 441 Hz tone that fades out, played once.
            vab::Bank effects = voices;
            if (language == 3) {
                std::vector<int16_t> effect(28 * 160);
                for (size_t i = 0; i < effect.size(); ++i)
                    effect[i] = int16_t(std::lround(12000.0 * double(effect.size() - i) / double(effect.size()) *
                                                    std::sin(2.0 * 3.14159265358979 * 441.0 * double(i) / 44100.0)));
                effects.programs[16] = vab::Program{1, 127, 64, {vab::Tone{.sample = int16_t(effects.samples.size() + 1)}}};
                effects.samples.push_back(vab::encode(effect));
            }
            for (const size_t number : stages)
                for (const char* hero : {"V", "Q"})
                    game.add_asset(std::string(kPrefixes[language - 1]) + "STAGE" + std::to_string(number + 1) + hero +
                                       ".VAB",
                                   vab::build(number == kTrainingStage && hero[0] == 'V' ? effects : voices));
        }
    }
    std::vector<int16_t> pcm(28 * 8);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t((i % 28) * 1000 - 14000);
    vab::Bank bank;
    bank.programs[0] = vab::Program{1, 127, 64, {vab::Tone{.sample = 1}}};
    bank.samples = {vab::encode(pcm, 0)};
    heard_effects(bank, 127);
    for (const size_t number : stages) {
        const std::string stage = std::to_string(number + 1);
        game.add_asset("SOUND/SESTAGE" + stage + "V.VAB", vab::build(bank));
        game.add_asset("SOUND/SESTAGE" + stage + "Q.VAB", vab::build(bank));
    }
    // Each tile-mission theme's bank for either hero, so that the kit's tile
    // missions are heard (without them every start said a bank was missing).
    if (languages)
        for (size_t theme = 1; theme <= morvek_pc::campaign::kTileMissionTracks.size(); ++theme)
            for (const char* hero : {"R", "A"})
                game.add_asset("SOUND/TRIAL/TRIAL" + std::to_string(theme) + hero + ".VAB", vab::build(bank));
    catalog::Tables tables = catalog::sample();
    // A briefing reads the catalogue with its language as the sound stage:
    // every language's stage has a table.
    tables.stages[2] = tables.stages[1];
    tables.stages[3] = tables.stages[1];
    tables.voice_files.push_back("\\MORVEK\\XA\\STAGE2.XA;1");
    tables.voice_files.push_back("\\MORVEK\\XA\\STAGE3.XA;1");
    // The menus' tracks (12, 15) and the missions' (1, 2, 5, 14), so that no
    // mission of the kit is silent.
    for (uint8_t music : {uint8_t(1), uint8_t(2), uint8_t(5), uint8_t(12), uint8_t(14), uint8_t(15)}) {
        tables.music[music].second = catalog::Cue{music, 0x00, 0x00, 0x00, 0x01};
        game.extra_sectors["MORVEK/XA/" + tables.music[music].first.substr(0, 6)] =
            xa_sectors(150, music, 1, 100u + music);
    }
    catalog::poke(game.main, tables, kSoundScratch);
}

// The kit's own files of a stage under another stage's names: its folder,
// its stage motions, its events and its cutscene scripts. The files every
// stage shares are left out.
std::map<std::string, Bytes> restaged(const std::map<std::string, Bytes>& files, const DravelDisc& game,
                                      size_t from, size_t to) {
    namespace script = morvek_assets::script;
    const auto folder = [&](size_t s) {
        return "STAGE/" + morvek_assets::game::folder_of(game.stages.at(s).folder_path) + "/";
    };
    const auto motions = [](size_t s) { return "HUMAN/MOTION/STAGE" + std::to_string(s + 1) + ".AMD"; };
    std::map<std::string, std::string> names = {{motions(from), motions(to)},
                                                {script::stage_events_name(from), script::stage_events_name(to)}};
    for (const auto language : script::kLanguages)
        for (uint16_t hero : {0, 1})
            names[script::cutscene_script_name(language, from, hero)] = script::cutscene_script_name(language, to, hero);
    std::map<std::string, Bytes> out;
    for (const auto& [path, bytes] : files) {
        if (path.starts_with(folder(from))) {
            out[folder(to) + path.substr(folder(from).size())] = bytes;
        } else if (const auto renamed = names.find(path); renamed != names.end()) {
            out[renamed->second] = bytes;
        }
    }
    return out;
}

// The training stage's STAGE.CON and OBJECTS.MAD: the kit's objects and,
// in the floor's far corner out of every view, the three garden models
// Level Studio's mixed-game example places from this stage's library.
std::map<std::string, Bytes> garden_objects(const MissionDisc& planted) {
    StageObjects con = planted.con;
    std::vector<MadPart> parts;
    for (const auto& p : planted.objects) parts.push_back(MadPart{p.parent, p.number, p.offset, tmd(p.geometry)});
    int32_t x = 60000;
    for (const std::string_view name : morvek_pc::level_editor::example::kGardenModels) {
        parts.push_back(parts.front());
        con.object(std::string(name), {x, 0, -62000}, 0);
        x += 1000;
    }
    return {{"STAGE.CON", con.bytes()}, {"OBJECTS.MAD", mad(parts)}};
}

}  // namespace

std::vector<size_t> MissionKit::stages() const {
    std::vector<size_t> out(kKitStages.begin(), kKitStages.end());
    if (every_stage || library)
        for (size_t s = 0; s < kDiscStages; ++s)
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    return out;
}

DravelDisc MissionKit::dravel() const {
    DravelDisc game;
    const MissionDisc planted = this->written();
    const auto written = planted.assets();
    planted.plant(game, written);
    const std::vector<size_t> carried = stages();
    // A real disc carries every mission, and start-up builds mission 1
    // before anything chooses another: the kit's stage is mission 1's, 2's
    // and the training's too, each with its own copy of the stage's files
    // and tables.
    auto menu_files = menus.files(false);
    const std::map<std::string, Bytes> garden = garden_objects(planted);
    for (const size_t copy : carried) {
        if (copy == kKitStage) continue;
        for (auto [path, bytes] : restaged(written, game, kKitStage, copy)) {
            // The front end's menus keep stage 8's motions for themselves.
            if (menu_files.contains(path)) continue;
            if (path.ends_with("/TIM.TPD")) bytes = kit_pictures(copy);
            if (copy == kTrainingStage)
                for (const auto& [name, replaced] : garden)
                    if (path.ends_with("/" + name)) bytes = replaced;
            // The start event (the first record) streams the copy's own music.
            if (path == morvek_assets::script::stage_events_name(copy) && bytes.size() >= 8 && bytes[5] == 8) {
                const auto event = uint16_t(100 + stage_music(copy));
                bytes[6] = uint8_t(event & 0xFF);
                bytes[7] = uint8_t(event >> 8);
            }
            // Stage 4's second map is the first one again.
            if (copy == 4 && path.ends_with("/STAGE.ACM"))
                game.add_asset(path.substr(0, path.size() - 9) + "ORVANE.ACM", bytes);
            game.add_asset(path, std::move(bytes));
        }
    }
    plant_sound(game, carried, library);
    for (auto& [name, bytes] : menu_files) game.add_asset(name, std::move(bytes));
    menus.poke(game.menu);
    menus.poke_main(game.main);
    const KitFont font = kit_font();
    for (size_t i = 0; i < font.widths.size(); ++i)
        game.main.poke_u8(morvek_assets::font::kWidthsAddress + uint32_t(i), font.widths[i]);
    std::vector<StoryRecord> story = disc.story;
    for (const size_t copy : carried)
        for (StoryRecord r : disc.story)
            if (copy != kKitStage) {
                r.key = int16_t(copy + 1);
                if (copy == kStageTen && r.kind == kBossKind) {
                    r.position = kStageTenBosses[0];
                    story.push_back(r);
                    r.kind = kVictimKind;
                    r.position = kStageTenBosses[1];
                }
                story.push_back(r);
            }
    TablePlanter tables(game.main);
    tables.story_actors(story);
    for (const size_t copy : carried) {
        if (copy == kKitStage) continue;
        tables.map_placement(copy, disc.map_placement);
        const uint32_t kinds = stage::kStageKindsAddress + 4 * uint32_t(copy);
        game.main.poke_i16(kinds, disc.stage_kinds[0]);
        game.main.poke_i16(kinds + 2, disc.stage_kinds[1]);
    }
    // The disguise kind for both heroes.
    for (const size_t s : carried)
        for (uint32_t hero : {0u, 1u})
            game.main.poke_u8(stage::kHeroStageKindsAddress + (2 * uint32_t(s) | hero), uint8_t(kDisguiseKind));
    std::vector<int16_t> kinds = appearance;
    if (kinds.empty())
        for (const Row& row : kRows) kinds.push_back(row.kind);
    if (appearance.empty() && library) kinds.insert(kinds.end(), {kNinjaKind, kSecondDogKind});
    TablePlanter planter(game.main, TablePlanter::kScratch + 0x8000);
    std::vector<int16_t> first_stage = kinds;
    first_stage.insert(first_stage.end(), {kFirstSheathNinjaKind, kOtherNinjaKind});
    std::vector<int16_t> stage_ten = kinds;
    stage_ten.push_back(kVictimKind);
    for (const size_t s : carried)
        planter.appearance(s, s == kFirstStage ? first_stage : s == kStageTen && appearance.empty() ? stage_ten : kinds);
    for (const auto& [s, cast] : other_appearances) planter.appearance(s, cast);
    planter.body_tables(wall_tables())
        .commands(commands)
        .camera(follow_camera())
        // The gauges' numbers right of their origin, as a disc has them:
        // the digits run leftward from there, so a count of three reads
        // whole inside the 320-wide frame.
        .life_styles({morvek_assets::hud::LifeStyle{.readout = {kLifeReadoutX, 0}},
                      morvek_assets::hud::LifeStyle{.readout = {kLifeReadoutX, 0}}})
        // The item shop the campaign opens before the mission.
        .shop(kit_shop_rows());
    for (const size_t number : carried) {
        DravelStage& s = game.stages.at(number);
        s.focus = {10000, 0, -10000};
        s.aux = 1024;
    }
    trial.install(game);
    return game;
}

namespace {

class CountingReadAt final : public morvek_assets::ReadAt {
public:
    CountingReadAt(Bytes bytes, std::shared_ptr<uint64_t> reads) : inner_(std::move(bytes)), reads_(std::move(reads)) {}
    uint64_t len() const override { return inner_.len(); }
    morvek_assets::Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override {
        ++*reads_;
        return inner_.read_exact_at(offset, buffer);
    }

private:
    morvek_assets::MemoryReadAt inner_;
    std::shared_ptr<uint64_t> reads_;
};

}  // namespace

CountedKit::CountedKit() : reads_(std::make_shared<uint64_t>(0)) {
    const DravelDisc game = MissionKit().dravel();
    const auto files = game.files();
    auto disc = morvek_assets::disc::Disc::detect(std::make_unique<CountingReadAt>(game.iso(files).image, reads_));
    if (!disc.ok()) ADD_FAILURE() << disc.error();
    auto opened = morvek_assets::game::GameAssets::open(std::move(disc).value(), DravelDisc::profile(files));
    if (!opened.ok()) ADD_FAILURE() << opened.error();
    assets_ = std::make_unique<morvek_assets::game::GameAssets>(std::move(opened).value());
    executable_ = std::make_unique<exe::Executable>(exe::Executable::create(assets_->main_executable()).value());
}

const CountedKit& CountedKit::shared() {
    static const CountedKit* kit = new CountedKit();
    return *kit;
}

Result<morvek_assets::game::GameAssets> MissionKit::game_assets() const {
    const DravelDisc game = dravel();
    return game.open(game.files());
}

Result<exe::Executable> MissionKit::executable() const {
    const DravelDisc game = dravel();
    executables_.push_back(game.files().main);
    return exe::Executable::create(executables_.back());
}

Result<stage::MissionAssets> MissionKit::mission_assets(uint16_t hero, uint32_t layout) const {
    const auto game = MORVEK_TRY(game_assets());
    const auto main = MORVEK_TRY(exe::Executable::create(game.main_executable()));
    auto assets = MORVEK_TRY(stage::MissionAssets::load_equipped(game, main, kKitStage, hero, layout,
                                                                 morvek_assets::script::Language::English, 0));
    if (assets.layouts && assets.layouts->size() > layouts) assets.layouts->resize(layouts);
    if (missing_definition)
        std::erase_if(assets.characters.edit(), [&](const exe::Character& c) { return c.kind == *missing_definition; });
    return assets;
}

Result<stage::MissionAssets> MissionKit::tile_mission_assets(morvek_assets::trial::setup::Setup setup,
                                                             uint16_t hero) const {
    auto assets = MORVEK_TRY(mission_assets(hero));
    // The floor, row by row from the farthest (a layer's nodes rise in z;
    // terrain units are tenths); a crumbling tile is a node of its own.
    const auto crumbles = [&](int16_t c, int16_t r) {
        return std::any_of(setup.ornaments.begin(), setup.ornaments.end(),
                           [&](const auto& entry) { return entry.first.x == c && entry.first.z == r; });
    };
    std::vector<morvek_assets::terrain::Node> nodes;
    for (int16_t r = 31; r >= 0; --r) {
        const auto z0 = int16_t(-200 * r - 199), z1 = int16_t(-200 * r);
        int16_t run = 0;
        for (int16_t c = 0; c <= 32; ++c) {
            if (c < 32 && !crumbles(c, r)) continue;
            if (c > run) nodes.push_back(flat_node(int16_t(200 * run), z0, int16_t(200 * c - 1), z1, 0));
            if (c < 32) nodes.push_back(flat_node(int16_t(200 * c), z0, int16_t(200 * c + 199), z1, 0, 0x1000));
            run = int16_t(c + 1);
        }
    }
    assets.terrain = MORVEK_TRY(morvek_assets::terrain::AreaMap::parse(write_acm({plain_row(100, nodes)})));
    for (const auto& [cell, object] : setup.ornaments) {
        if (object >= assets.placements.size()) continue;  // left for the refusal
        assets.placements.edit()[object].position = {2000 * cell.x + 1000, 0, -2000 * cell.z - 1000};
        if (std::find(setup.marked.begin(), setup.marked.end(), object) == setup.marked.end())
            setup.marked.push_back(object);
    }
    // The objective kinds, as guards.
    const auto guard = std::find_if(assets.characters.begin(), assets.characters.end(),
                                    [](const exe::Character& c) { return c.kind == kGuardKind; });
    if (guard == assets.characters.end()) return morvek_assets::fail("The kit lost its guard");
    const exe::Character copied = *guard;
    auto models = *assets.models;
    for (const int16_t kind : {kTilePrincessKind, kTileLordKind, kTileHerbKind, kTileCivilianKind}) {
        if (std::any_of(assets.characters.begin(), assets.characters.end(),
                        [&](const exe::Character& c) { return c.kind == kind; }))
            continue;
        exe::Character added = copied;
        added.kind = kind;
        assets.characters.edit().push_back(added);
        models[kind] = models.at(kGuardKind);
    }
    assets.models = std::make_shared<const stage::CharacterModels>(std::move(models));
    assets.trial_setup = std::move(setup);
    return assets;
}

morvek_assets::trial::setup::Setup MissionKit::tile_setup(
    morvek_assets::trial::mission::Objective objective,
    std::vector<morvek_assets::trial::mission::Placement> placements) {
    namespace mission = morvek_assets::trial::mission;
    morvek_assets::trial::setup::Setup setup;
    setup.mission = mission::Mission::create(0, objective, kGuardKind).value();
    setup.mission.placements = {mission::Placement{0, {5, 5}, {}}};
    for (auto& p : placements) setup.mission.placements.push_back(std::move(p));
    setup.characters = {kHeroKind,         1,           kGuardKind,    kBossKind,        kCitizenKind,
                        kTilePrincessKind, kTileLordKind, kTileHerbKind, kTileCivilianKind};
    setup.cell_codes.assign(1024, 0);
    setup.timer = kTileDigits;
    setup.candles.assign(kTileMarkers.begin(), kTileMarkers.end());
    return setup;
}

Result<morvek_core::game::Game> MissionKit::tile_game(morvek_assets::trial::setup::Setup setup, uint32_t seed,
                                                      uint16_t hero) const {
    auto assets = MORVEK_TRY(tile_mission_assets(std::move(setup), hero));
    const auto main = MORVEK_TRY(executable());
    return morvek_core::game::Game::with_random(std::move(assets), main, hero, morvek_core::random::Random(seed));
}

Result<morvek_core::game::Game> MissionKit::game(uint32_t seed, uint16_t hero, uint64_t layout) const {
    const auto opened = MORVEK_TRY(game_assets());
    morvek_pc::session::Options options;
    options.mission = kMission;
    options.character = int16_t(hero);
    options.layout = layout;
    morvek_pc::session::Equipment equipment = morvek_pc::session::kDefaultEquipment;
    return options.load_equipped(opened, seed, equipment);
}

void MissionKit::install(ActorWorld& world, stage::MissionAssets assets) {
    world.assets = std::move(assets);
    world.use_terrain(world.assets.terrain);
    world.props = morvek_core::misc::Misc::make(*world.assets.misc, world.scene);
}

morvek_assets::Status MissionKit::use_cutscene(morvek_core::game::Game& game, const Bytes& script) {
    game.assets.scripts.edit().cutscenes = MORVEK_TRY(morvek_assets::script::Cutscenes::parse(script));
    return {};
}

void MissionKit::start_scene(morvek_core::game::Game& game) {
    morvek_assets::script::Event start;
    start.actor = 255;
    start.param = 1;
    start.next_first = start.next_second = 255;
    game.assets.scripts.edit().events = {start};
    game.events = morvek_core::game::events::Events::make(game.assets.scripts.edit().events, game.roster, game.player);
}

void MissionKit::set_sword_guards(size_t count) {
    for (uint32_t l = 0; l < disc.layouts.size(); ++l) {
        const int32_t x = kLayoutGuardX - 500 * int32_t(l);
        disc.layouts[l].enemies.clear();
        for (uint32_t g = 0; g < count; ++g) {
            stage::Enemy sword = guard(g, x - 2000 * int32_t(g), kLayoutGuardZ);
            if (g > 0) sword.patrol.clear();
            disc.layouts[l].enemies.push_back(sword);
        }
    }
}

const morvek_core::game::Game& MissionKit::shared(bool full_cast, uint32_t seed) {
    static std::map<std::pair<bool, uint32_t>, morvek_core::game::Game> built;
    const auto key = std::make_pair(full_cast, seed);
    if (auto found = built.find(key); found != built.end()) return found->second;
    auto made = MissionKit(full_cast).game(seed);
    if (!made.ok()) {
        std::fprintf(stderr, "the kit mission does not build: %s\n", made.error().c_str());
        std::abort();
    }
    return built.emplace(key, std::move(made).value()).first->second;
}

morvek_assets::model::Geometry kit_geometry(int16_t tag) {
    morvek_assets::model::Geometry g;
    g.vertices = {{tag, 0, 0}, {0, tag, 0}, {0, 0, tag}, {tag, tag, 0}};
    g.faces.push_back(polygon_face(0, {0, 1, 2}));
    auto translucent = polygon_face(0, {1, 3, 2});
    translucent.translucent = true;
    g.faces.push_back(translucent);
    return g;
}

morvek_core::game::Game posed_game() {
    using morvek_core::math::Matrix;
    namespace kind = morvek_assets::misc::kind;
    morvek_core::game::Game g = MissionKit::shared();
    auto& assets = g.assets;

    auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(assets.character_models());
    for (size_t m = 0; m < 2; ++m) {
        morvek_assets::stage::Parts parts(5);
        for (size_t k = 0; k < 5; ++k) parts[k].geometry = {kit_geometry(int16_t(100 * (m + 1) + k))};
        (*bodies)[kPosedModels[m]] = parts;
    }
    assets.models = bodies;
    auto held = std::make_shared<morvek_assets::weapon::GeometryMap>();
    for (size_t i = 0; i < kPosedItems.size(); ++i) (*held)[kPosedItems[i]] = {kit_geometry(int16_t(300 + i))};
    assets.weapons.models = held;
    auto sheathed = std::make_shared<morvek_assets::weapon::GeometryMap>();
    (*sheathed)[4] = {kit_geometry(404)};
    (*sheathed)[19] = {kit_geometry(419)};
    (*sheathed)[5] = {kit_geometry(405)};
    assets.weapons.grips = sheathed;

    const auto root = [&] {
        g.scene.models.push_back(morvek_core::scene::Model{});
        return g.scene.models.size() - 1;
    };
    const auto weapon = [&](int16_t number) {
        morvek_core::actor::weapon::Weapon w;
        w.number = number;
        w.model = root();
        w.offset = Matrix{morvek_core::math::kIdentityRotation, {number, 7, int32_t(w.model)}};
        return w;
    };

    const size_t player = g.player;
    morvek_core::actor::Actor first = g.player_actor().clone();
    for (auto& slot : g.roster.slots) slot.reset();
    const size_t second_slot = std::max<size_t>(player + 1, 2);
    const size_t third_slot = second_slot + 1;
    if (g.roster.slots.size() <= third_slot) g.roster.slots.resize(third_slot + 1);

    const auto pose = [&](morvek_core::actor::Actor& a, size_t id, size_t m) {
        a.id = id;
        a.kind = int16_t(m);
        a.mesh_kind = a.drawn_mesh_kind = kPosedModels[m];
        a.attribute = 0;
        a.models.clear();
        a.part_matrices.edit().clear();
        for (size_t k = 0; k < 5; ++k) {
            a.models.push_back(root());
            a.part_matrices.edit().push_back(Matrix{morvek_core::math::kIdentityRotation,
                                             {int32_t(1000 * (m + 1) + 10 * k), int32_t(k), 0}});
        }
        a.render_mask = 0x1F;
        a.weapons = {};
        a.sheathing = morvek_core::game::sheathing::State{};
    };
    pose(first, player, 0);
    first.render_mask = 0x17;
    first.weapons[0] = weapon(kPosedItems[0]);
    first.weapons[2] = weapon(4);
    first.weapons[3] = weapon(19);
    first.weapons[4] = weapon(kPosedItems[1]);
    morvek_core::actor::Actor second = first.clone();
    pose(second, second_slot, 1);
    second.weapons[1] = weapon(kPosedItems[2]);
    second.weapons[2] = weapon(19);
    second.weapons[3] = weapon(4);
    morvek_core::actor::Actor third = second.clone();
    pose(third, third_slot, 1);
    third.attribute = 0x80;

    g.roster.slots[player] = std::move(first);
    g.roster.slots[second_slot] = std::move(second);
    g.roster.slots[third_slot] = std::move(third);
    g.roster.live = {player, second_slot, third_slot};
    g.visible_actors = {second_slot, player};
    g.drawing.step = morvek_core::drawing::Step::Normal;

    morvek_assets::model::Part map_part;
    map_part.offset = {1, -2, 3};
    map_part.geometry = {kit_geometry(500)};
    assets.map = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{map_part});
    morvek_assets::stage::Parts objects(4);
    for (size_t i = 0; i < objects.size(); ++i) objects[i].geometry = {kit_geometry(int16_t(600 + i))};
    assets.objects = std::make_shared<const morvek_assets::stage::Parts>(objects);
    assets.placements.edit().clear();
    for (uint32_t i = 0; i < 4; ++i) {
        morvek_assets::stage::Placement p;
        p.part = i;
        p.position = {int32_t(10000 + i), i == 2 ? 1000000 : -int32_t(i), int32_t(i)};
        p.facing = int32_t(256 * i);
        assets.placements.edit().push_back(p);
    }
    assets.trial_setup = morvek_assets::trial::setup::Setup{};
    assets.trial_setup->marked = {1, 2};

    assets.misc.edit().hinged = {morvek_assets::misc::Hinged{{0, 1}, 1000}};
    assets.misc.edit().hinged_alternate = {morvek_assets::misc::Hinged{{2, std::nullopt}, 500}};
    g.misc.objects.clear();
    morvek_core::misc::Object door;
    door.position = {2000, -100, -3000};
    door.kind = kind::HingedPrimary{512, 0};
    door.angle = 1024;
    morvek_core::misc::Object plain;
    plain.kind = kind::Plain{};
    morvek_core::misc::Object gate;
    gate.position = {4000, 0, -5000};
    gate.kind = kind::HingedAlternate{-256, 0};
    gate.angle = 512;
    g.misc.objects = {door, plain, gate};
    return g;
}

morvek_core::game::Game effects_game() {
    namespace ef = morvek_core::effects;
    morvek_core::game::Game g = posed_game();
    g.view = {};
    auto& images = g.assets.images.edit();
    images.assign(61, {});
    for (size_t i = 0; i < images.size(); ++i) {
        images[i].width = uint16_t(i + 1);
        images[i].height = 16;
        images[i].page = uint16_t(0x100 + i);
        images[i].clut = uint16_t(0x200 + i);
        images[i].uv = {uint8_t(i), uint8_t(2 * i)};
    }
    auto numbered = std::make_shared<morvek_assets::stage::NumberedModels>(g.assets.numbered_models());
    (*numbered)[25] = {kit_geometry(700)};
    (*numbered)[26] = {kit_geometry(701)};
    (*numbered)[31] = {kit_geometry(702)};
    g.assets.item_models = numbered;

    auto& e = g.effects;
    ef::Shadow shadow;
    shadow.position = {0, 0, 2000};
    shadow.size = 4096;
    e.shadows = {shadow};
    e.corpse_shadows = {shadow};
    ef::wire::Wire wire;
    wire.segments = {{{{{-10, 0}, {10, 20}}}, 50}};
    wire.points = {{0, 0, 1000}, {100, 0, 1000}};
    morvek_core::math::Matrix hook;
    hook.translation = {0, 0, 1500};
    wire.drawn_hook = std::pair{hook, false};
    wire.hook = hook;
    e.wires = {wire};
    g.hud.map.shade = 64;
    e.push_drawing(ef::Plain{5, 1}, {10, 20}, {4096, 4096}, {128, 128, 128}, 0, 100);
    e.push_billboard(ef::Plain{20, 0}, {0, 0, 1000}, {1024, 1024}, {128, 128, 128}, 0);
    ef::Line line;
    line.ends = {{{-50, -50}, {50, 50}}};
    line.depth = 10;
    line.colour = {255, 0, 0};
    e.lines = {line};

    morvek_core::actor::trail::Trail trail;
    for (size_t i = 0; i < 4; ++i) {
        const auto k = int16_t(10 * i);
        trail.screen[i] = {{{k, 0}, {k, 30}}};
        trail.world[i] = {{{k, 0, 1000}, {k, 30, 1000}}};
    }
    trail.count = 4;
    trail.depth = 200;
    g.roster.get_mut(g.player)->trails.edit()[0] = trail;

    morvek_assets::texture::Image picture{0x10, 0x20, {0, 0}, 16, 16};
    g.hud.sprites = {morvek_core::hud::Sprite::make(picture, {-100, -80}),
                     morvek_core::hud::Sprite::make(picture, {100, -80})};
    return g;
}

morvek_assets::weapon::Equipment kit_equipment() {
    morvek_assets::weapon::Equipment out;
    const std::array<size_t, 6> parts = {0, 1, 2, 3, 3, 99};
    for (size_t i = 0; i < parts.size(); ++i) {
        auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
        model->key = "weapons/kit" + std::to_string(i);
        model->name = "kit:weapons/" + std::to_string(i);
        model->geometry = {kit_geometry(int16_t(800 + i))};
        morvek_assets::weapon::Equipment::Entry entry;
        entry.model = std::move(model);
        entry.attachment = parts[i];
        entry.slot = std::min<size_t>(i, 4);
        entry.offset = {int16_t(10 * i + 1), 20, -30};
        out.entries.push_back(std::move(entry));
    }
    out.draw = morvek_assets::weapon::Draw::Fixed;
    return out;
}

uint16_t scripted_pad(size_t update) {
    namespace button = morvek_core::actor::button;
    constexpr uint16_t kScript[] = {button::kUp, button::kUp | button::kRight, 0, button::kCross,
                                    button::kUp | button::kLeft, button::kSquare, button::kDown, 0};
    return kScript[(update / 23) % std::size(kScript)];
}

uint16_t steer(const morvek_core::actor::Actor& actor, const morvek_core::math::Vector3<int32_t>& to, bool run) {
    namespace button = morvek_core::actor::button;
    const double dx = double(to.x) - actor.position.x, dz = double(to.z) - actor.position.z;
    // Facing 0 looks along -z and 1,024 along -x, 4,096 to a turn.
    const auto facing = int(std::lround(std::atan2(-dx, -dz) * 2048.0 / 3.14159265358979));
    int error = (facing - actor.rotation[1]) % 4096;
    if (error > 2048) error -= 4096;
    if (error < -2048) error += 4096;
    uint16_t pad = 0;
    if (error > 64) pad |= button::kRight;
    if (error < -64) pad |= button::kLeft;
    if (run && std::abs(error) < 400) pad |= button::kUp;
    return pad;
}

bool on_drawn_floor(const morvek_core::math::Vector3<int32_t>& at, int32_t margin) {
    return at.x >= -margin && at.x <= kKitSceneryX + margin && at.z >= kKitSceneryZ - margin &&
           at.z <= kKitSceneryNearZ + margin;
}

}  // namespace morvek_test

namespace morvek_test {

morvek_core::game::Game export_game() {
    using morvek_assets::model::Face;
    using morvek_assets::model::Geometry;
    using morvek_assets::model::Texture;
    namespace kind = morvek_assets::misc::kind;
    morvek_core::game::Game g = MissionKit::shared();
    auto& assets = g.assets;

    const auto upload = [&](uint16_t x, uint16_t width, uint16_t height, uint16_t fill, bool alphas) {
        TimBlock block{.x = x, .y = 256, .width = width, .height = height};
        block.words = block_words(TimBlock{.width = width, .height = height, .fill = fill});
        if (alphas)
            for (size_t r = 0; r < height; ++r) {
                block.words[16 * r] = 0;
                block.words[16 * r + 1] |= 0x8000;
            }
        const auto uploaded = assets.vram.upload_tim(tim(2, {block}));
        EXPECT_TRUE(uploaded.ok()) << uploaded.error();
        return assets.vram.images->back();
    };
    const auto a = upload(960, 16, 8, 0x1000, true);
    upload(976, 8, 8, 0x2000, false);
    const auto c = upload(984, 4, 4, 0x3000, false);
    upload(988, 4, 4, 0x4000, false);

    const auto face = [](std::vector<uint16_t> corners, std::optional<uint16_t> page,
                         std::vector<std::array<uint8_t, 2>> uv = {}) {
        Face f = polygon_face(uint8_t((page ? 1 : 0) | (corners.size() == 4 ? 2 : 0) | 4), corners);
        if (page) f.texture = Texture{*page, 0};
        for (size_t i = 0; i < f.corners.size(); ++i) {
            f.corners[i].colour = {100, 100, 100};
            if (i < uv.size()) f.corners[i].uv = uv[i];
        }
        return f;
    };
    const std::vector<std::array<uint8_t, 2>> on_a = {{0, 0}, {15, 0}, {0, 7}, {15, 7}};

    Geometry all;
    all.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}, {200, 0, 0}};
    Face textured = face({0, 1, 2}, kExportPage, on_a);
    textured.corners[0].colour = {128, 64, 255};
    textured.corners[1].colour = {129, 0, 0};
    textured.corners[2].colour = {0, 0, 0};
    all.faces.push_back(textured);
    Face quad = face({0, 1, 2, 3}, kExportPage | 2 << 5, on_a);
    quad.translucent = true;
    quad.double_sided = true;
    all.faces.push_back(quad);
    Face collinear = face({0, 1, 4, 3}, kExportPage | 1 << 5, on_a);
    collinear.translucent = true;
    all.faces.push_back(collinear);
    Face flat = face({0, 1, 2}, std::nullopt);
    flat.double_sided = true;
    for (auto& corner : flat.corners) corner.colour = {255, 255, 255};
    all.faces.push_back(flat);
    Face flat_translucent = face({0, 1, 2}, std::nullopt);
    flat_translucent.translucent = true;
    all.faces.push_back(flat_translucent);
    Face lit = face({0, 1, 2}, kExportPage, on_a);
    lit.flags = 0;
    all.faces.push_back(lit);
    all.faces.push_back(textured);
    Geometry dark;
    dark.vertices = all.vertices;
    dark.faces = {lit, textured};

    Geometry samples;
    const auto horizontal = [&](int16_t x, int16_t z) {
        const auto n = uint16_t(samples.vertices.size());
        samples.vertices.push_back({x, 0, z});
        samples.vertices.push_back({int16_t(x + 3), 0, z});
        samples.vertices.push_back({x, 0, int16_t(z + 3)});
        samples.faces.push_back(face({n, uint16_t(n + 1), uint16_t(n + 2)}, kExportPage, {{16, 0}, {23, 0}, {16, 7}}));
    };
    horizontal(-30000, 0);
    horizontal(-30000 + 3000, 4000);
    for (int x = -24000; x <= 30000; x += 6000) horizontal(int16_t(x), 0);
    horizontal(-30000, 6000);
    horizontal(-24000, 6000);

    Geometry slopes;
    slopes.vertices = {{-20005, 0, 20000}, {-20005, 0, 20100}, {-17005, 986, 20000},
                       {-20000, 0, 20000}, {-20000, 0, 20100}, {-19000, 332, 20000}};
    const std::vector<std::array<uint8_t, 2>> on_d = {{28, 0}, {31, 0}, {28, 3}};
    slopes.faces = {face({0, 1, 2}, kExportPage, on_d), face({3, 4, 5}, kExportPage, on_d)};

    morvek_assets::stage::Parts map(3);
    map[0].geometry = {all, dark};
    map[1].offset = {100, 0, 0};
    map[1].geometry = {samples};
    map[2].geometry = {slopes};
    assets.map = std::make_shared<const morvek_assets::stage::Parts>(std::move(map));

    assets.terrain = terrain_map({{0,
                                   {flat_node(0, 0, 10, 10, 0, 0x41), flat_node(-1900, 1990, -1890, 2010, 33, 0x10),
                                    flat_node(-1900, 1990, -1890, 2010, 33, 0x40, 0),
                                    flat_node(-1900, 1990, -1890, 2010, 40, 0x80),
                                    flat_node(-1970, 1990, -1960, 2010, 11, 0x20)}}});

    assets.images.edit().push_back(a);
    assets.images.edit().push_back(c);
    morvek_assets::executable::Character nobody;
    nobody.kind = 999;
    nobody.name = "Nobody";
    assets.characters.edit().push_back(nobody);

    auto& misc = assets.misc;
    misc.edit().hinged = {{.models = {3, std::nullopt}}};
    misc.edit().hinged_alternate = {{.models = {std::nullopt, 1}}};
    misc.edit().sprites = {{9, 0}};
    misc.edit().spawns.clear();
    const std::vector<morvek_assets::misc::Kind> kinds = {
        kind::Plain{},
        kind::Parameters{{1, 2}},
        kind::HingedPrimary{.yaw = -1024, .index = 0},
        kind::HingedAlternate{.yaw = 512, .index = 0},
        kind::Snowfall{},
        kind::Sprite{.index = 0},
        kind::ScrollingTexture{.source = {832, 256, 16, 32}, .target_x = 840, .target_y = 300, .values = {-2, 3}},
        kind::Value{7},
        kind::Triple{.first = 200, .second = 1, .third = 2},
        kind::HingedPrimary{.yaw = 0, .index = 5},
    };
    for (size_t i = 0; i < kinds.size(); ++i)
        misc.edit().spawns.push_back(
            {.placement = 40 + i, .position = {int32_t(i), -int32_t(i), 1000}, .kind = kinds[i]});
    return g;
}

}  // namespace morvek_test
