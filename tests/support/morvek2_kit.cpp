#include "tests/support/morvek2_kit.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "assets/morvek2/collision.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/grid.h"
#include "assets/morvek2/level/objects.h"
#include "tests/support/acm_writer.h"
#include "tests/support/files.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/sector_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

constexpr int16_t kCellHalf = morvek_assets::morvek2::level::grid::kCellWidth / 2;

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

// One quad 8,000 wide from z = -2,000 to 6,000 at height 0, its near
// corners kKitNearGrey and its far ones kKitFarGrey, wound to face up (a
// face is drawn from the side its corners run clockwise on the screen).
Bytes floor_model() {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-4000, 0, -2000}, 0}, {{4000, 0, -2000}, 1}, {{-4000, 0, 6000}, 2}, {{4000, 0, 6000}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x101);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {kKitNearGrey, kKitFarGrey, kKitNearGrey, kKitFarGrey};
    m.faces = {face};
    return mdl(m);
}

// The sky's picture: one blue, 16-bit, at (128, 0).
Bytes sky_textures() {
    const uint16_t blue = uint16_t(8 | (14 << 5) | (28 << 10));
    return arc({tim(2, {{.x = 128, .y = 0, .width = 64, .height = 64, .words = std::vector<uint16_t>(64 * 64, blue)}})});
}

// A wall of sky 12,000 ahead of the camera it follows, 32,000 wide,
// from 8,000 below the eye to 12,000 above it: the frame's top rows look at it past the
// floor's far edge.
Bytes sky_model() {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-16000, -12000, 12000}, 0},
                              {{16000, -12000, 12000}, 1},
                              {{-16000, 8000, 12000}, 2},
                              {{16000, 8000, 12000}, 3}}}};
    MdlFace face = MdlFace::quad(0, 1, 2, 3, 0x102);
    face.uv = {{{0, 0}, {63, 0}, {0, 63}, {63, 63}}};
    face.grey = {128, 128, 128, 128};
    m.faces = {face};
    return mdl(m);
}

// A body 1,500 high and 500 wide standing on its root: two crossed
// upright quads, each wound both ways so that it shows from every side,
// over a 16 × 16 picture of one colour at (0, 0); two bare joints above it
// hold the weapons.
std::pair<Bytes, Bytes> body_model(uint16_t colour) {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-250, -1500, 0}, 0},
                              {{250, -1500, 0}, 1},
                              {{-250, 0, 0}, 2},
                              {{250, 0, 0}, 3},
                              {{0, -1500, -250}, 4},
                              {{0, -1500, 250}, 5},
                              {{0, 0, -250}, 6},
                              {{0, 0, 250}, 7}}},
                {.parent = 0, .offset = {0, -900, 0}, .vertices = {}},
                {.parent = 1, .offset = {0, -300, 0}, .vertices = {}}};
    for (const auto& [a, b, c, d] : std::vector<std::array<uint16_t, 4>>{{0, 1, 2, 3}, {1, 0, 3, 2}, {4, 5, 6, 7}, {5, 4, 7, 6}}) {
        MdlFace face = MdlFace::quad(a, b, c, d, 0x100);
        face.uv = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
        face.grey = {128, 128, 128, 128};
        m.faces.push_back(face);
    }
    return {mdl(m), texture_archive({tim(2, {{.x = 0, .y = 0, .width = 16, .height = 16,
                                               .words = std::vector<uint16_t>(16 * 16, colour)}})})};
}

// The corner's pictures, 16-bit at (192, 0): three columns 16 wide, the
// wall's slate with mortar rows, the ledge's orange with a darker lip and
// the crate's yellow boards with dark seams.
constexpr uint16_t kObjectPage = 0x103;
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

// The corner's floor: its cell's piece, 8,000 wide from 5,000 behind the
// start to 8,000 ahead of it (still 5,000 behind the other cameras), in the
// ramp's near green.
Bytes slab_model() {
    const auto z = [](int32_t world) { return int16_t(world - kKitCorner[2]); };
    const int16_t near = z(kKitCorner[2] - 5000), far = z(kKitCorner[2] + 8000);
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-4000, 0, near}, 0}, {{4000, 0, near}, 1}, {{-4000, 0, far}, 2}, {{4000, 0, far}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x101);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {kKitNearGrey, kKitNearGrey, kKitNearGrey, kKitNearGrey};
    m.faces = {face};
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

// The stage's collision: the plain floor at y 0 from x -10,000 to 10,000
// and z -25,000 to 10,000 in cells of 5,000, with the corner's wall and
// ledge standing on it. A block is its top alone: a floor query finds the
// surface at or below a point, so the floor stops at the block's foot,
// where a body's probe finds none (the way is barred: a wall) and a probe
// from above finds the top (a ledge within reach), and runs on around it
// in up to four strips. The floor along a block's face, as deep as
// kKitBlockFoot, carries a slope code: the wall's is kKitFootCode, the bit
// of the way the wall lies, whose pair in the rules holds back a body
// walking into it; the ledge's, kKitLedgeFootCode, has no pair. A body
// walking forward over either reaches for a ledge ahead, which the
// ledge's top answers and the wall's, too high, does not.
Bytes kit_collision() {
    constexpr int16_t kFromX = -1000, kFromZ = -2500, kCell = 500;  // tenths
    StageGrid grid{.x = kFromX, .z = kFromZ, .columns = 4, .rows = 7, .cell_size = kCell};
    const auto strip = [](std::vector<morvek_assets::terrain::Node>& out, int32_t x0, int32_t z0, int32_t x1,
                          int32_t z1, int32_t y, uint16_t attributes = kPlainFloor) {
        if (x1 > x0 && z1 > z0)
            out.push_back(flat_node(int16_t(x0), int16_t(z0), int16_t(x1), int16_t(z1), int16_t(y), attributes));
    };
    constexpr int32_t kFoot = kKitBlockFoot / 10;
    for (int16_t row = 0; row < 7; ++row)
        for (int16_t column = 0; column < 4; ++column) {
            const int32_t x = kFromX + column * kCell, z = kFromZ + row * kCell;
            std::vector<morvek_assets::terrain::Node> surfaces;
            const KitBlock* inside = nullptr;
            for (const KitBlock* b : {&kKitWall, &kKitLedge})
                if (b->x0 / 10 >= x && b->x1 / 10 <= x + kCell && b->z0 / 10 >= z && b->z1 / 10 <= z + kCell)
                    inside = b;
            if (!inside) {
                strip(surfaces, x, z, x + kCell, z + kCell, 0);
            } else {
                const int32_t bx0 = inside->x0 / 10, bz0 = inside->z0 / 10;
                const int32_t bx1 = inside->x1 / 10, bz1 = inside->z1 / 10;
                strip(surfaces, bx0, bz0, bx1, bz1, inside->top / 10);
                const int32_t foot = std::max(z, bz0 - kFoot);
                strip(surfaces, x, z, x + kCell, foot, 0);
                strip(surfaces, x, foot, bx0, bz0, 0);
                const uint16_t code = inside == &kKitWall ? kKitFootCode : kKitLedgeFootCode;
                strip(surfaces, bx0, foot, bx1, bz0, 0, uint16_t(kPlainFloor | code));
                strip(surfaces, bx1, foot, x + kCell, bz0, 0);
                strip(surfaces, x, bz1, x + kCell, z + kCell, 0);
                strip(surfaces, x, bz0, bx0, bz1, 0);
                strip(surfaces, bx1, bz0, x + kCell, bz1, 0);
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
// walls with the facing of a body whose back is to each, and their pairs,
// which push away from each wall (a block's foot, whose slope code is its
// wall's bit, pushes a body off it and holds back a walk into it); every
// transition between floors allowed.
std::vector<uint8_t> collision_rules() {
    std::vector<uint8_t> table(128, 0);
    const auto put = [&](size_t at, int16_t value) {
        table[at] = uint8_t(uint16_t(value) & 0xFF);
        table[at + 1] = uint8_t(uint16_t(value) >> 8);
    };
    for (size_t i = 0; i < 16; ++i) put(2 * i, int16_t(morvek_assets::morvek2::collision::kAbsentValue));
    const std::array<std::pair<size_t, int16_t>, 4> walls{{{1, 2048}, {2, 1024}, {4, 0}, {8, 3072}}};
    for (const auto& [index, facing] : walls) put(2 * index, facing);
    const std::array<std::pair<size_t, std::array<int16_t, 2>>, 4> pushes{
        {{1, {0, 1}}, {2, {-1, 0}}, {4, {0, -1}}, {8, {1, 0}}}};
    for (const auto& [index, push] : pushes) {
        put(32 + 4 * index, push[0]);
        put(34 + 4 * index, push[1]);
    }
    const std::array<std::array<int16_t, 2>, 4> directions{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    for (size_t k = 0; k < 4; ++k) {
        put(96 + 4 * k, directions[k][0]);
        put(98 + 4 * k, directions[k][1]);
    }
    return table;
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

Morvek2Kit make_kit() {
    Morvek2Kit kit{.area = playable_area(), .game = Morvek2Disc(Edition::Japan), .files = {}};
    Morvek2Area& area = kit.area;
    area.map = kKitMap;
    // The walk the forward key plays: a forward speed carries the body
    // along its facing.
    for (MotClip& clip : area.clips.clips)
        if (clip.id == kAreaWalkClip) clip.value_8 = kKitWalkSpeed;
    // The heroes sheathe as they draw (0x0700 and 0x0701 play the same
    // still clip), catch a ledge and hang from it (the idle's keys serve),
    // shimmy along it (a positive sideways speed carries a body to its
    // left) and climb up onto it.
    for (const MotClip& clip : std::vector<MotClip>(area.clips.clips))
        if (clip.id == kAreaIdleClip) {
            MotClip hang = clip;
            hang.id = kKitHangClip;
            area.clips.clips.push_back(hang);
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
    for (size_t hero = 0; hero < 3; ++hero)
        area.actors[hero].motions.insert(area.actors[hero].motions.end(), {{0x0400, kKitHangClip},
                                                                           {0x0401, kKitHangClip},
                                                                           {0x0402, kKitShimmyRightClip},
                                                                           {0x0403, kKitShimmyLeftClip},
                                                                           {0x0410, kKitClimbClip},
                                                                           {0x0701, kAreaStillClip}});
    for (uint32_t hero = 0; hero < 3; ++hero) area.bundles.try_emplace({hero, uint32_t(kKitMap)}, mot(area.clips));
    area.campaign.sequences.resize(kKitBenchmarkSequences.back() + 1);
    for (size_t sequence : kKitBenchmarkSequences)
        area.campaign.sequences[sequence] = {.code = 0x36, .value = kKitMap, .next = uint16_t(kKitResults)};
    // Alone, the player would clear an eliminate-all area at once, which
    // closes the pad: those areas end at a spot off the floor instead.
    for (size_t sequence : kKitBenchmarkSequences)
        if (sequence != kKitPatrolSequence)
            area.campaign.sequences[sequence] = {
                .code = 0x31, .value = kKitMap, .next = uint16_t(kKitResults), .words = {0, 0, 30000, 100}};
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
    kit.game = area.disc();
    plant_second_game_math(kit.game);

    // The player alone, facing +z, for the pictures and the benchmark.
    const Bytes alone = layout_file({.start = {0, 0, 0}, .facing = kKitFacing});
    // The corner, and two guards on a short patrol each beyond its blocks.
    const int32_t gx = kKitGuardAt[0], gz = kKitGuardAt[2], sx = kKitSecondGuardAt[0], sz = kKitSecondGuardAt[2];
    const Bytes patrol = layout_file(
        {.start = kKitCorner,
         .facing = kKitFacing,
         .slots = {{.slot = 0, .kind = kAreaGuard, .route = 1, .program = 0x0003, .position = kKitGuardAt},
                   {.slot = 1, .kind = kAreaGuard, .route = 2, .program = 0x0003, .position = kKitSecondGuardAt}},
         .routes = {{.route = 1, .waypoints = {{.x = gx, .z = gz, .wait = 30}, {.x = gx + 1000, .z = gz, .wait = 30}}},
                    {.route = 2,
                     .waypoints = {{.x = sx, .z = sz, .wait = 30}, {.x = sx, .z = sz + 1000, .wait = 30}}}}});
    for (size_t sequence : kKitBenchmarkSequences)
        kit.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                            morvek_assets::morvek2::layout::file_name(sequence),
                            sequence == kKitPatrolSequence ? patrol : alone);
    // The stage banks of every hero.
    SoundFiles sound{.letters = "VQB"};
    uint8_t tag = 1;
    for (char letter : {'V', 'Q', 'B'}) sound.stage_banks[{letter, uint32_t(kKitMap)}] = program_bank(tag++, 4);
    kit.game.add_sound_banks(sound);
    kit.files = kit.game.files();
    return kit;
}

// The sandbox's stage: the kit's floor quad in one cell at the origin over
// one floor node under it, and one box model placed three times.
StageFiles sandbox_stage(int32_t floor = 0) {
    StageFiles stage;
    // The cell's piece at the origin, at height 0.
    stage.grid = {.origin = {-kCellHalf, 0, -kCellHalf}, .counts = {1, 1, 1}, .occupied = {0}};
    stage.scenery = {{0, floor_model()}};
    stage.textures = {floor_texture(), object_texture()};
    StageGrid grid{.x = -1000, .z = -1000, .columns = 1, .rows = 1, .cell_size = 2000};
    grid.cells = {{flat_node(-400, -200, 400, 600, int16_t(floor / 10), kPlainFloor)}};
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

Morvek2Sandbox make_sandbox() {
    Morvek2Area area = playable_area();
    area.map = kSandboxMap;
    const std::vector<std::pair<int16_t, int16_t>> own = {{0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}};
    area.actors.push_back(
        {.kind = kSandboxSpeakerKind, .name = "gosk", .words = {100, kAreaGuardWeapon, 64, 3, 2}, .motions = own});
    area.models["gosk"] = {chain_model(kWorldJoints), texture_archive(small_tims(1))};
    // The heroes' alias models name registry models the area lacks.
    for (const char* alias : {"venda", "quiraa", "brena", "brena_m", "bren2_m"}) area.models.erase(alias);
    area.stage = sandbox_stage();
    area.campaign.sequences.resize(std::max(area.campaign.sequences.size(), kSandboxSequence + 1));
    area.campaign.sequences[kSandboxSequence] = {.code = 0x36, .value = uint16_t(kSandboxMap)};
    area.intervals = std::vector<int16_t>(24, 30);

    Morvek2Sandbox out{.game = area.disc(), .files = {}};
    out.game.add_stage(kSandboxBareMap, sandbox_stage(kSandboxBareFloor));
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
    static const Morvek2Sandbox disc = make_sandbox();
    return disc;
}

const Morvek2Kit& Morvek2Kit::shared() {
    static const Morvek2Kit kit = make_kit();
    return kit;
}

Morvek2KitFiles write_morvek2_kit(const std::filesystem::path& folder) {
    const Morvek2Kit& kit = Morvek2Kit::shared();
    const WrittenDisc written = kit.game.write(folder, kit.files, SectorFormat::Mode2);
    Morvek2KitFiles out{.cue = written.cue,
                        .image = written.image,
                        .profile = folder / std::string(morvek_assets::morvek2::kProfileFileName),
                        .profile_json = kit.game.profile(kit.files).json_text()};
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
