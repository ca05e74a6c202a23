/*
 * Checks how a construction places its scenery in the scene, files it in a grid of 512 cells and
 * works out a packet total for a camera. Create turns parts and placements into scene models and
 * objects; select scans cells, drops what the camera cannot see and sorts the rest into depth
 * buckets; packets then adds up bytes from near to far. The construction holds indices, not
 * geometry, so matching assets and a matching scene have to be passed in again, and the last tests
 * feed it mismatched or restored ones.
 */
#include "core/construction.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/wrap.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/printers.h"

namespace morvek_core::construction {
namespace {

using morvek_assets::model::Face;
using morvek_assets::model::Part;
using morvek_assets::model::Short3;
using morvek_assets::stage::Parts;
using morvek_assets::stage::Placement;
using math::Matrix;
namespace codec = morvek_assets::codec;

const math::Math& tables() { return morvek_test::synthetic_math(); }

// `count` copies of one square face of the given kind facing a camera that
// looks along +z: 2 × half units wide.
Geometry squares(size_t count, int16_t half, uint8_t kind = 7, bool lit = false) {
    Geometry g;
    g.vertices = morvek_test::square_vertices(half);
    // Bit 1 of the kind decides the shape: kind 7 has it and makes a four-cornered face, kind 0
    // makes a triangle. Later totals rest on 52 bytes for the former and 20 for the latter.
    const Face f = morvek_test::polygon_face(
        kind, (kind & 2) ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2}, lit);
    g.faces.assign(count, f);
    return g;
}

// For object parts, parent is matched against another part's number and not against its place in
// the list; -1 and numbers nobody has hang the part from the construction root. In a map the field
// feeds the radius instead.
Part part(std::vector<Geometry> geometry, int16_t parent = -1, int16_t number = 0, Short3 offset = {}) {
    Part p;
    p.parent = parent;
    p.number = number;
    p.offset = offset;
    p.geometry = std::move(geometry);
    return p;
}

// cloned decides what the placement acts on: true adds a new model for the part, false moves the
// part's own model.
Placement place(uint32_t part, std::array<int32_t, 3> at, bool cloned = true, int32_t facing = 0) {
    return Placement{part, cloned, at, facing};
}

MissionAssets mission(Parts objects, std::vector<Placement> placements, Parts map = {}) {
    MissionAssets m;
    m.objects = std::make_shared<const Parts>(std::move(objects));
    m.map = std::make_shared<const Parts>(std::move(map));
    m.placements = std::move(placements);
    return m;
}

// At the origin looking along +z.
camera::Camera looking_ahead(Vector3<int32_t> eye = {}) {
    camera::Camera c;
    c.position = eye;
    c.view.translation = {-eye.x, -eye.y, -eye.z};
    return c;
}

TEST(Construction, CellsRepeatEveryEightCells) {
    struct Case {
        int32_t v;
        int32_t cell;
        size_t column;
    };
    // Cells are 16000 wide. A negative coordinate takes the truncated quotient minus one, so
    // -15999 gives 0 - 1 = -1 and -16000 gives -1 - 1 = -2, where rounding down would give -1. The
    // column is the cell modulo 8 and is never negative: -9 falls in column 7.
    const Case cases[] = {
        {0, 0, 0},           {15999, 0, 0},     {16000, 1, 1},  {-1, -1, 7},      {-15999, -1, 7},
        {-16000, -2, 6},     {127999, 7, 7},    {128000, 8, 0}, {-128000, -9, 7}, {2147483647, 134217, 1},
        {-2147483647 - 1, -134218, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(cell(c.v), c.cell);
        // The index is x column * 64 + y column * 8 + z column, which stays within 0 to 511.
        EXPECT_EQ(cell_index({c.v, 0, 0}), c.column * 64);
        EXPECT_EQ(cell_index({0, c.v, 0}), c.column * 8);
        EXPECT_EQ(cell_index({0, 0, c.v}), c.column);
    }
}

TEST(Construction, VisibilityOfBoundingSpheres) {
    struct Case {
        const char* what;
        Vector3<int32_t> p;
        int32_t r;
        bool seen;
    };
    // A sphere needs z - r <= 17000 and z + r > 150. On screen the limit is 160 across and 120
    // down, plus the scaled radius. With z + r = 300 the scale is 1, so x = 161 fails for radius 0
    // but passes for radius 100, where 161 <= 100 + 160.
    const Case cases[] = {
        {"centre at 17000 + r", {0, 0, 17100}, 100, true},
        {"one unit further", {0, 0, 17101}, 100, false},
        {"z + r = 151", {0, 0, 51}, 100, true},
        {"z + r = 150", {0, 0, 50}, 100, false},
        {"x at the screen edge", {160, 0, 300}, 0, true},
        {"x past the screen edge", {161, 0, 300}, 0, false},
        {"x past the edge, within the radius", {161, 0, 200}, 100, true},
        {"y at the screen edge", {0, -120, 300}, 0, true},
        {"y past the screen edge", {0, -121, 300}, 0, false},
        {"30000 to the side", {30000, 0, 17000}, 17000, true},
        {"30001 to the side", {30001, 0, 17000}, 17000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(visible(c.p, c.r, {}, math::kIdentityRotation).has_value(), c.seen);
    }
    // The camera's rotation and eye: here view z is world x.
    const math::Rotation turned = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    // The eye is subtracted first, leaving (1000, 0, 0), and the third rotation row turns that
    // into depth 1000. In the next check the same distance lies along world z, the depth comes out
    // 0 and the point is not seen.
    EXPECT_EQ(visible({11000, 0, 0}, 10, {10000, 0, 0}, turned), (Seen{0, 0, 1000}));
    EXPECT_FALSE(visible({10000, 0, 1000}, 10, {10000, 0, 0}, turned));
}

// The screen test decided by products answers as the quotients do, around
// every bound, for negative radii and at the largest view coordinates.
TEST(Construction, SphereTestAnswersAsDividing) {
    // A second way to the same answer, with real divisions. The steps depend on their order: the
    // 30000 limit comes before the narrowing to 16 bits, and the depth test comes before the
    // quotients, so the divisor is at least 151.
    const auto divided = [](const Vector3<int32_t>& point, int32_t radius, const Vector3<int32_t>& eye,
                            const math::Rotation& rotation) -> std::optional<Seen> {
        namespace w = morvek_assets::wrap;
        const auto row = [](const std::array<int16_t, 3>& r, const Vector3<int16_t>& d) {
            // Three products of 16-bit values can pass the 32-bit range, so the sum is taken in 64
            // bits; the shift by 12 removes the scale of 4096.
            return w::to_i32((int64_t(r[0]) * d.x + int64_t(r[1]) * d.y + int64_t(r[2]) * d.z) >> 12);
        };
        const auto magnitude = [](int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); };
        const Vector3<int32_t> d{w::sub32(point.x, eye.x), w::sub32(point.y, eye.y), w::sub32(point.z, eye.z)};
        if (magnitude(d.x) > 30000 || magnitude(d.y) > 30000 || magnitude(d.z) > 30000) return std::nullopt;
        const Vector3<int16_t> s{int16_t(d.x), int16_t(d.y), int16_t(d.z)};
        const int32_t z = row(rotation[2], s), x = row(rotation[0], s), y = row(rotation[1], s);
        if (w::sub32(z, radius) > 17000 || w::add32(z, radius) <= 150) return std::nullopt;
        const int32_t depth = w::add32(z, radius);
        const int32_t size = w::div32(w::mul32(radius, 300), depth);
        const int64_t sx = magnitude(w::div32(w::mul32(x, 300), depth));
        const int64_t sy = magnitude(w::div32(w::mul32(y, 300), depth));
        if (sx > int64_t(size) + 160 || sy > int64_t(size) + 120) return std::nullopt;
        return Seen{x, y, z};
    };
    uint32_t seed = 3;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const math::Rotation turned = {{{2896, 0, -2896}, {0, 4096, 0}, {2896, 0, 2896}}};
    // No real rotation: its first two rows sit at the 16-bit limits to push view coordinates far
    // out.
    const math::Rotation extreme = {{{32767, -32768, 32767}, {-32768, 32767, -32768}, {4096, 0, 0}}};
    int seen = 0;
    for (int i = 0; i < 40000; ++i) {
        const math::Rotation& rotation = i % 3 == 0 ? math::kIdentityRotation : i % 3 == 1 ? turned : extreme;
        // Points near the screen's edges at a random depth, or anywhere.
        const int32_t z = int32_t(next() % 17500) - 100;
        const int32_t r = i % 5 == 0 ? -int32_t(next() % 200) : int32_t(next() % 12000);
        // Solves the screen limit for x, so points land right where the answer flips. For z = 200
        // and r = 100 the depth is 300 and the edge (100 + 160) * 300 / 300 = 260. The floor of
        // 151 is the smallest depth that passes.
        const int32_t edge = int32_t((int64_t(r) * 300 / std::max(z + r, 151) + 160) * std::max(z + r, 151) / 300);
        const int32_t jitter = int32_t(next() % 7) - 3;
        // Odd rounds place x at the edge; half of the rounds place y there, scaled by 3/4 for the
        // 120 to 160 limits. The others spread from -30000 to 30000.
        Vector3<int32_t> p{i % 2 ? edge + jitter : int32_t(next() % 60001) - 30000,
                           i % 4 < 2 ? -(edge + jitter) * 3 / 4 : int32_t(next() % 60001) - 30000, z};
        const Vector3<int32_t> eye{int32_t(next() % 201) - 100, 0, int32_t(next() % 201) - 100};
        p = {p.x + eye.x, p.y + eye.y, p.z + eye.z};
        const auto expected = divided(p, r, eye, rotation);
        seen += expected.has_value();
        ASSERT_EQ(visible(p, r, eye, rotation), expected) << i;
    }
    EXPECT_GT(seen, 1000);
}

TEST(Construction, BuildsScenery) {
    scene::Scene scene;
    // Object part 0 hangs from part 1 (number 7); part 2 names a missing parent.
    const Geometry high = [] {
        Geometry g = squares(1, 10);
        g.vertices = {{10, 20, 30}, {30, 60, 40}, {20, 40, 90}};
        return g;
    }();
    // The parent numbers are 7, which finds part 1 although it comes later in the list, and 9,
    // which finds nothing. The first placement moves part 0 itself and adds no model; the other
    // two add one clone each.
    const MissionAssets assets = mission(
        {part({squares(1, 100)}, 7, 3, {1, 2, 3}), part({high}, -1, 7, {4, 5, 6}), part({squares(1, 8)}, 9, 2, {})},
        {place(0, {100, 200, 3000}, false, 0x10400), place(1, {-1, 0, 0}, true), place(0, {128000, 0, -16000})},
        {part({squares(1, 10)}, -10, 0, {1, 2, 3}), part({}, 3, 1, {0, 0, 0})});
    const Construction c = Construction::create(assets, scene, tables()).value();

    // Scene: root, construction root, three parts, two clones, map root, two map parts.
    ASSERT_EQ(scene.models.size(), 10u);
    const size_t root = 1, parts = 2, clones = 5, map_root = 7, map = 8;
    EXPECT_EQ(scene.models[root].parent, std::optional<size_t>(0));
    EXPECT_EQ(scene.models[parts + 0].parent, std::optional<size_t>(parts + 1));
    EXPECT_EQ(scene.models[parts + 1].parent, std::optional<size_t>(root));
    EXPECT_EQ(scene.models[parts + 2].parent, std::optional<size_t>(root));
    EXPECT_EQ(scene.models[parts + 1].local.translation, (Vector3<int32_t>{4, 5, 6}));
    EXPECT_EQ(scene.models[parts + 2].local.translation, (Vector3<int32_t>{}));
    // A placement of the part itself moves the part's model, turned by the
    // low 16 bits of its facing (0x0400, a quarter turn).
    const Matrix& moved = scene.models[parts + 0].local;
    EXPECT_EQ(moved.translation, (Vector3<int32_t>{100, 200, 3000}));
    EXPECT_EQ(moved.rotation, tables().rotate_yxz({0, 1024, 0}));
    EXPECT_EQ(scene.models[clones + 0].parent, std::optional<size_t>(0));
    EXPECT_EQ(scene.models[clones + 1].local.translation, (Vector3<int32_t>{128000, 0, -16000}));
    EXPECT_EQ(scene.models[map_root].parent, std::optional<size_t>(0));
    EXPECT_EQ(scene.models[map].parent, std::optional<size_t>(map_root));
    // Map offsets are multiplied by 10: (1, 2, 3) becomes (10, 20, 30).
    EXPECT_EQ(scene.models[map].local.translation, (Vector3<int32_t>{10, 20, 30}));

    // The fields are model, source, radius, centre and mode. A placed part's radius is a quarter
    // of its largest extent: 200 / 4 = 50, and 90 / 4 = 22 for the tall one. Map radii are -14
    // times the parent field, so -10 gives 140 and 3 gives -42, with or without geometry. Mode is
    // 0 for clones and 2 for the rest.
    const std::vector<Object> expected = {
        {parts + 0, source::Objects{0}, 50, 0, 2},
        // All y above 0: the box still starts at 0, so the centre is 60 / 2.
        {clones + 0, source::Objects{1}, 22, 30, 0},
        {clones + 1, source::Objects{0}, 50, 0, 0},
        {map + 0, source::Map{0}, 140, 0, 2},
        {map + 1, source::Map{1}, -42, 0, 2},
    };
    EXPECT_EQ(c.objects, expected);
    ASSERT_EQ(c.cells.size(), kCells);
    EXPECT_EQ(c.cells[0], (std::vector<size_t>{0, 3, 4}));
    // x = -1 is cell -1, column 7, and the x column weighs 64.
    EXPECT_EQ(c.cells[7 * 64], (std::vector<size_t>{1}));
    // x 128000 wraps to column 0; z -16000 is cell -2, row 6.
    EXPECT_EQ(c.cells[6], (std::vector<size_t>{2}));
}

TEST(Construction, RadiusKeepsSixteenBits) {
    // The x extent of 65535 wraps to -1 in 16 bits; y's 20000 is the largest.
    Geometry g = squares(1, 10);
    g.vertices = {{-32768, 0, 0}, {32767, 20000, 0}, {0, 0, 400}};
    scene::Scene scene;
    const Construction c =
        Construction::create(mission({part({g})}, {place(0, {0, 0, 0})}), scene, tables()).value();
    // 20000 / 4 = 5000. An x extent kept at 65535 would win instead and give 16383.
    EXPECT_EQ(c.objects[0].radius, 5000);
    EXPECT_EQ(c.objects[0].centre, 10000);
}

TEST(Construction, RefusesBadPlacements) {
    scene::Scene scene;
    // A placed part needs geometry to measure, while a map part without any is accepted at this
    // point, as the scenery test shows.
    EXPECT_EQ(Construction::create(mission({part({})}, {place(0, {0, 0, 0})}), scene, tables()).error(),
              "Empty construction object");
    EXPECT_EQ(Construction::create(mission({part({squares(1, 10)})}, {place(1, {0, 0, 0})}), scene, tables()).error(),
              "CON object outside MAD archive");
}

TEST(Construction, SelectsByDepthBucket) {
    // Two objects in the cell at x < 0 and two at x >= 0, all in the
    // nearest bucket; one further away; one map part hidden behind the eye.
    scene::Scene scene;
    // Half-width 100 gives radius 50, so z = 3000 has its front at 2950, and (2950 >> 8) - 11 = 0.
    // The map part ends up at z = -1000 after the scaling by 10, and z + r = -860 hides it.
    const MissionAssets assets = mission({part({squares(1, 100)})},
                                         {place(0, {-100, 0, 3000}), place(0, {-50, 0, 3000}), place(0, {50, 0, 3000}),
                                          place(0, {100, 0, 3000}), place(0, {0, 0, 5000})},
                                         {part({squares(1, 10)}, -10, 0, {0, 0, -100})});
    const Construction c = Construction::create(assets, scene, tables()).value();
    const Buckets b = c.select(looking_ahead(), scene).value();
    EXPECT_EQ(b.size(), 5u);
    // Later cells first; inside a cell, filing order.
    EXPECT_EQ(std::vector<size_t>(b[0].begin(), b[0].end()), (std::vector<size_t>{2, 3, 0, 1}));
    // z - r = 4950: bucket (4950 >> 8) - 11.
    EXPECT_EQ(std::vector<size_t>(b[8].begin(), b[8].end()), (std::vector<size_t>{4}));
    for (size_t i = 0; i < kBuckets; ++i) {
        if (i == 0 || i == 8) continue;
        EXPECT_TRUE(b[i].empty()) << i;
    }
    EXPECT_TRUE(b[kBuckets].empty());
}

TEST(Construction, DepthBucketsFromTheSphereFront) {
    // Radius 50: the nearest bucket ends where z - r reaches 3072; the
    // deepest visible sphere (z - r = 17000) lands in bucket 55, and one unit
    // further nothing is selected.
    for (const auto& [z, bucket] : {std::pair{3121, 0}, {3122, 1}, {3377, 1}, {3378, 2}, {17050, 55}, {17051, -1}}) {
        SCOPED_TRACE(z);
        scene::Scene scene;
        const Construction c =
            Construction::create(mission({part({squares(1, 100)})}, {place(0, {0, 0, z})}), scene, tables()).value();
        // 3121 - 50 = 3071 is still 11 * 256 + 255, so bucket 0; 3072 starts the next 256 units. A
        // -1 in the list stands for nothing selected.
        const Buckets b = c.select(looking_ahead(), scene).value();
        ASSERT_EQ(b.size(), bucket < 0 ? 0u : 1u);
        if (bucket >= 0) {
            EXPECT_EQ(b[size_t(bucket)].size(), 1u);
        }
    }
}

TEST(Construction, AtMostOneHundredVisibleObjects) {
    for (const size_t count : {100, 101}) {
        SCOPED_TRACE(count);
        std::vector<Placement> placements;
        for (size_t i = 0; i < count; ++i) placements.push_back(place(0, {int32_t(i) * 10 - 500, 0, 3000}));
        // Objects out of sight do not count toward the limit.
        for (size_t i = 0; i < 20; ++i) placements.push_back(place(0, {int32_t(i) * 10, 0, -3000}));
        scene::Scene scene;
        const Construction c =
            Construction::create(mission({part({squares(1, 100)})}, placements), scene, tables()).value();
        const auto b = c.select(looking_ahead(), scene);
        if (count == 100) {
            EXPECT_EQ(b.value().size(), 100u);
        } else {
            // One too many fails the whole selection; nothing is dropped quietly.
            EXPECT_EQ(b.error(), "Construction drawing list overflow");
        }
    }
}

TEST(Construction, CameraFarFromTheOriginOverflowsTheScan) {
    scene::Scene scene;
    const Construction c = Construction::create(mission({}, {}), scene, tables()).value();
    struct Case {
        int32_t v;
        bool ok;
    };
    // Cells 32764 and -32765 are the last that pass. Three cells further out, at 32767 and -32768,
    // 16 bits are used up. Negative cells sit one lower because of the minus one in their
    // quotient, which explains the lopsided bounds.
    const Case cases[] = {{16000 * 32764 + 15999, true},
                          {16000 * 32765, false},
                          {-16000 * 32764 - 1, true},
                          {-16000 * 32765 - 1, false}};
    for (const Case& k : cases) {
        for (size_t axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(testing::Message() << k.v << " axis " << axis);
            Vector3<int32_t> eye{};
            eye[axis] = k.v;
            const auto b = c.select(looking_ahead(eye), scene);
            if (k.ok) {
                EXPECT_TRUE(b.ok()) << b.error();
            } else {
                EXPECT_EQ(b.error(), "Construction scan overflows its source iterator");
            }
        }
    }
}

TEST(Construction, CountsNearObjectsWholeAndStopsPastTheFarBudget) {
    // Flat triangles of 20 bytes each.
    struct Case {
        const char* what;
        std::vector<size_t> faces;  // per object, nearest first
        std::vector<int32_t> depths;
        uint32_t expected;
    };
    // The budget is tested after an object is added, so the total may pass it once. Second case:
    // 1270 * 20 = 25400, plus 200 is exactly 25600 and goes on, plus 20 is 25620 and stops,
    // leaving out the last object. In the first case the near 26000 is counted whole and one far
    // object follows before the stop.
    const Case cases[] = {
        {"near objects count in full", {1300, 10, 10}, {2500, 5000, 6000}, 26000 + 200},
        {"far objects count until the total passes 25600", {1270, 10, 1, 1}, {5000, 6000, 7000, 8000}, 25620},
        {"under the budget everything counts", {10, 10, 10}, {2500, 5000, 9000}, 600},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Parts parts;
        std::vector<Placement> placements;
        for (size_t i = 0; i < k.faces.size(); ++i) {
            parts.push_back(part({squares(k.faces[i], 100, 0)}));
            placements.push_back(place(uint32_t(i), {0, 0, k.depths[i]}));
        }
        const MissionAssets assets = mission(parts, placements);
        scene::Scene scene;
        const Construction c = Construction::create(assets, scene, tables()).value();
        EXPECT_EQ(c.packets(assets, scene, looking_ahead(), packets::kGameSubdivision).value(), k.expected);
    }
}

TEST(Construction, NearestBucketPathFollowsTheMode) {
    // A lit geometry tells the paths apart: the plain path for placed copies
    // (mode 0), subdivision for parts moved in place (mode 2), and the TMD
    // path, which stops at the lit face, for far scenery.
    struct Case {
        bool cloned;
        int32_t z;
        std::string result;
    };
    // Radius 50 puts z = 2500 in the nearest bucket and z = 5000 in bucket 8. There the mode no
    // longer matters: both give 0 without an error.
    const Case cases[] = {
        {true, 2500, "Lit SDK geometry is not implemented yet"},
        {false, 2500, "Lit adaptive geometry is not implemented yet"},
        {true, 5000, "0"},
        {false, 5000, "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.cloned << " " << k.z);
        const MissionAssets assets = mission({part({squares(1, 100, 7, true)})}, {place(0, {0, 0, k.z}, k.cloned)});
        scene::Scene scene;
        const Construction c = Construction::create(assets, scene, tables()).value();
        const auto total = c.packets(assets, scene, looking_ahead(), packets::kGameSubdivision);
        EXPECT_EQ(total.ok() ? std::to_string(*total) : total.error(), k.result);
    }
}

TEST(Construction, CountsThroughTheSceneAndTheCamera) {
    // A map part seen from a camera turned a quarter about y, with its own
    // offset scaled by 10; a quad of 52 bytes in the nearest bucket.
    const Parts map = {part({squares(1, 100)}, -4, 0, {250, 0, 0})};
    const MissionAssets assets = mission({}, {}, map);
    scene::Scene scene;
    const Construction c = Construction::create(assets, scene, tables()).value();
    camera::Camera cam;
    cam.view.rotation = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    EXPECT_EQ(c.packets(assets, scene, cam, packets::kGameSubdivision).value(), 0u);  // seen edge-on
    // Turn the part to face the camera.
    const math::Rotation facing = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    // Camera rotation times this one is the identity, so the square faces the eye as in the
    // unrotated tests. The translation repeats the old value, because set_local replaces the whole
    // matrix.
    scene.models[c.objects[0].model].set_local({facing, {2500, 0, 0}});
    scene.finish_tick();
    EXPECT_EQ(c.packets(assets, scene, cam, packets::kGameSubdivision).value(), 52u);
}

TEST(Construction, PassesOnGeometryAndSceneErrors) {
    {
        // A map part without geometry, in view.
        const MissionAssets assets = mission({}, {}, {part({}, -10, 0, {0, 0, 300})});
        scene::Scene scene;
        // Building succeeds; the missing geometry is reported only when packets reaches the part
        // in view.
        const Construction c = Construction::create(assets, scene, tables()).value();
        EXPECT_EQ(c.packets(assets, scene, looking_ahead(), packets::kGameSubdivision).error(),
                  "Empty construction geometry");
    }
    {
        // A part that names itself as its parent.
        const MissionAssets assets = mission({part({squares(1, 100)}, 5, 5)}, {place(0, {0, 0, 3000}, false)});
        scene::Scene scene;
        const Construction c = Construction::create(assets, scene, tables()).value();
        // The loop in the hierarchy passes create and comes out when the part's world position is
        // needed.
        EXPECT_EQ(c.packets(assets, scene, looking_ahead(), packets::kGameSubdivision).error(),
                  "Cyclic coordinate hierarchy");
    }
    {
        // Assets that lost the part a construction was built with.
        const MissionAssets assets = mission({part({squares(1, 100)})}, {place(0, {0, 0, 3000})});
        scene::Scene scene;
        const Construction c = Construction::create(assets, scene, tables()).value();
        // The construction kept only the part's index, so other assets leave that index pointing
        // at nothing.
        EXPECT_EQ(c.packets(mission({}, {}), scene, looking_ahead(), packets::kGameSubdivision).error(),
                  "Missing construction part");
        // A scene that lost its models.
        scene::Scene bare;
        // Likewise objects name models by index, and a new scene has none at that index.
        EXPECT_EQ(c.select(looking_ahead(), bare).error(), "Missing coordinate");
    }
}

TEST(Construction, BinaryFormAndChecks) {
    const Object o{3, source::Map{7}, -2, 5, 2};
    // Model 3, source form 1 with number 7, then the signed radius and centre: -2 is written as 3
    // and 5 as 10. Mode 2 closes the row as it is.
    EXPECT_EQ(codec::encode(o), (std::vector<uint8_t>{3, 1, 7, 3, 10, 2}));

    scene::Scene scene;
    const MissionAssets assets = mission({part({squares(1, 100)})}, {place(0, {0, 0, 3000}), place(0, {-5, 0, 0})},
                                         {part({squares(1, 10)}, -3)});
    const Construction c = Construction::create(assets, scene, tables()).value();
    const auto bytes = codec::encode(c);
    EXPECT_EQ(codec::decode<Construction>(bytes).value(), c);
    EXPECT_EQ(morvek_test::json_round_trip(c).value(), c);

    Construction short_grid = c;
    short_grid.cells.pop_back();
    EXPECT_EQ(codec::decode<Construction>(codec::encode(short_grid)).error(), "Construction needs 512 cells");
    Construction stray = c;
    // Two placements and one map part make three objects, so 3 is the first index out of range.
    stray.cells[9].push_back(3);
    EXPECT_EQ(codec::decode<Construction>(codec::encode(stray)).error(), "Missing construction object");
    Construction deep = c;
    deep.objects[0].mode = 3;
    EXPECT_EQ(codec::decode<Construction>(codec::encode(deep)).error(), "Construction subdivision depth above 2");
}

TEST(Construction, FarCountsFollowTheSceneUnderARestingView) {
    // Counted again under the same view update after update, the far
    // scenery gives what it shows then: the same while it stands, less once
    // a far part turns its back.
    Parts parts;
    std::vector<Placement> placements;
    const std::array<int32_t, 3> depths = {2500, 5000, 9000};
    for (size_t i = 0; i < depths.size(); ++i) {
        parts.push_back(part({squares(10, 100, 0)}));
        placements.push_back(place(uint32_t(i), {0, 0, depths[i]}));
    }
    const MissionAssets assets = mission(parts, placements);
    scene::Scene scene;
    const Construction c = Construction::create(assets, scene, tables()).value();
    const camera::Camera cam = looking_ahead();
    for (int update = 0; update < 3; ++update) {
        EXPECT_EQ(c.packets(assets, scene, cam, packets::kGameSubdivision).value(), 600u) << update;
        scene.finish_tick();
    }
    scene::Model& farthest = scene.models[c.objects[2].model];
    Matrix turned = farthest.local;
    // A half turn about y. The triangles then show their backs and count for nothing, leaving 400.
    turned.rotation = {{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}};
    farthest.set_local(turned);
    for (int update = 0; update < 2; ++update) {
        EXPECT_EQ(c.packets(assets, scene, cam, packets::kGameSubdivision).value(), 400u) << update;
        scene.finish_tick();
    }
}

TEST(Construction, SameCountAfterRestore) {
    // The count depends on the construction, the scene's cached frames and
    // the camera; restoring both from their binary forms gives the same.
    Parts parts = {part({squares(40, 100, 7)}), part({squares(300, 100, 0)}, -1, 1, {0, 0, 0})};
    const MissionAssets assets = mission(parts, {place(0, {0, 0, 2500}, false), place(1, {100, 50, 6000}, true),
                                                 place(1, {-300, 0, 9000}, true)});
    scene::Scene scene;
    const Construction c = Construction::create(assets, scene, tables()).value();
    const camera::Camera cam = looking_ahead({0, 0, -100});
    const uint32_t first = c.packets(assets, scene, cam, packets::kGameSubdivision).value();
    // 2080 + 6000 + 6000 = 14080 lies under the budget of 25600, so every object is in the total.
    EXPECT_EQ(first, 40 * 52 + 300 * 20 + 300 * 20u);

    const auto saved_scene = codec::encode(scene);
    const auto saved = codec::encode(c);
    scene::Scene restored_scene = codec::decode<scene::Scene>(saved_scene).value();
    const Construction restored = codec::decode<Construction>(saved).value();
    EXPECT_EQ(restored.packets(assets, restored_scene, cam, packets::kGameSubdivision).value(), first);
    EXPECT_EQ(c.packets(assets, scene, cam, packets::kGameSubdivision).value(), first);
}

}  // namespace
}  // namespace morvek_core::construction
