// Marks laid onto the stage and onto receivers, the retail texturing and the
// retail spots kept after the game drops them; runoff trails.
#include "pc/visuals/blood/blood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pc/visuals/blood/runoff.h"
#include "pc/visuals/vec3.h"
#include "tests/support/vertex_builder.h"

namespace blood_retail_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace kind = blood::storage::kind;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
using blood::Blood;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using morvek_pc::visuals::surfaces::Surfaces;
using Point = std::array<float, 3>;

// A floor at Y 0 around the origin, a wall at z 1000 facing -z, a 45° slope
// falling towards +x beyond x 2000, a pond at x -3000 and a ceiling at Y -2000
// over x -6000.
Surfaces stage() {
    // Y grows downwards throughout: the wall reaches up to Y -2000, and the slope's Y rises from 0
    // to 2000 as x goes from 2000 to 4000. Shapes lie far apart in x so that a test picks its
    // surface by the point it uses.
    morvek_test::VertexBuilder b;
    b.flags(rm::SCENERY)
        .quad({-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000})
        .quad({-1000, 0, 1000}, {1000, 0, 1000}, {1000, -2000, 1000}, {-1000, -2000, 1000})
        .quad({2000, 0, -1000}, {4000, 2000, -1000}, {4000, 2000, 1000}, {2000, 0, 1000})
        .quad({-6500, -2000, -500}, {-5500, -2000, -500}, {-5500, -2000, 500}, {-6500, -2000, 500});
    // The pond carries SCENERY as well as WATER, so a refusal over it comes from the water flag
    // and not from a missing scenery flag.
    b.flags(rm::SCENERY | rm::WATER).quad({-3500, 0, -500}, {-2500, 0, -500}, {-2500, 0, 500}, {-3500, 0, 500});
    return Surfaces::make(b.build());
}

Surfaces::Hit down_at(const Surfaces& s, Point at) {
    // The ray runs from 100 above the point to 100 below it, since a smaller Y is higher. The
    // point given therefore has to lie within 100 of the surface wanted.
    const auto hit = s.cast({at[0], at[1] - 100, at[2]}, {at[0], at[1] + 100, at[2]});
    EXPECT_TRUE(hit) << at[0] << " " << at[2];
    // A miss is recorded as a failure by the check above but does not stop the test. The default
    // hit merely avoids reading an empty optional.
    return hit.value_or(Surfaces::Hit{});
}

// A starting state for the tests, which then override single settings. Those that want retail
// marks set ground to Style::Original; runoff is on, so a refused trail has some other cause
// unless the case turns it off.
Blood modern() {
    Blood b;
    morvek_pc::settings::blood::Blood g;
    g.ground = Style::Modern;
    g.runoff = true;
    b.settings = g;
    return b;
}

// A box receiver of the floor's shape under `matrix`.
blood::Receiver box(const Matrix& matrix, size_t index) {
    morvek_test::VertexBuilder b;
    b.quad({-200, 0, -200}, {200, 0, -200}, {200, 0, 200}, {-200, 0, 200});
    std::vector<rm::Vertex> v = b.build();
    // The quad is built in the box's own frame and moved to world space here, because receivers
    // are cast against in world coordinates. If no frame can be made from the matrix, the vertices
    // stay as built and the receiver still has surfaces.
    const auto frame = blood::FloatMatrix::of(matrix);
    if (frame)
        for (auto& x : v) x.position = frame->to_world(x.position);
    // The index becomes the StageObject's identity. It is separate from the receiver's position in
    // Receivers::list, which is what callers pass to choose a receiver.
    return {part::StageObject{index}, matrix, Surfaces::make(v)};
}

// Expected on vertices laid with Style::Original. Style::OriginalHd is expected to carry the same
// bits plus rm::BLOOD_HD.
constexpr uint32_t kRetailFlags = 0x1831;

TEST(BloodProjection, ASingularReceiverTakesNoPatchWhereTheStageTakesAMark) {
    const Surfaces s = stage();
    const Blood b = modern();
    // Matrix entries are fixed point with 4096 as one: 2896 / 4096 is about 0.707, so this is a
    // 45° turn about z. The second part is the translation, which puts the box's origin at (500,
    // -300, 8000), well away from the stage shapes.
    const Matrix tilted{{{{2896, -2896, 0}, {2896, 2896, 0}, {0, 0, 4096}}}, {500, -300, 8000}};
    const Matrix singular{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 8000}};
    // List position 0 holds StageObject 4 and position 1 holds StageObject 5. The numbers differ
    // on purpose here: a mark that stored the list position as its part would fail the comparison
    // with StageObject 4 below.
    const blood::Receivers receivers{&s, {box(tilted, 4), box(singular, 5)}};

    // No receiver index means the stage itself takes the mark, and its patch then carries no part.
    const blood::Mark on_stage = b.project_contact(receivers, std::nullopt, down_at(s, {0, 0, 0}), 40, 7);
    EXPECT_TRUE(std::holds_alternative<kind::Ground>(on_stage.kind));
    ASSERT_EQ(on_stage.patches.size(), 1u);
    EXPECT_FALSE(on_stage.patches[0].part);
    EXPECT_FALSE(on_stage.patches[0].vertices.empty());
    EXPECT_FALSE(on_stage.patches[0].sources.empty());  // a flat floor stamp names its triangles

    // The same hit that gave the stage a patch is reused with the singular receiver, so the
    // receiver is the one thing that differs.
    EXPECT_TRUE(b.project_contact(receivers, size_t{1}, down_at(s, {0, 0, 0}), 40, 7).patches.empty());

    // On the tilted box: vertices in the box's own frame, where it is flat.
    const auto& box_surfaces = receivers.list[0].surfaces;
    // The ray passes through the box's origin at Y -300, from 1000 above to 1000 below, so it
    // meets the tilted face whatever the tilt about z.
    const auto hit = box_surfaces.cast({500, -1300, 8000}, {500, 700, 8000});
    ASSERT_TRUE(hit);
    const blood::Mark on_box = b.project_contact(receivers, size_t{0}, *hit, 40, 7);
    ASSERT_EQ(on_box.patches.size(), 1u);
    EXPECT_EQ(on_box.patches[0].part, (std::optional<morvek_pc::visuals::interpolation::Part>(part::StageObject{4})));
    // Unlike the flat stamp on the stage, a patch on a receiver names no source triangles.
    EXPECT_TRUE(on_box.patches[0].sources.empty());
    ASSERT_FALSE(on_box.patches[0].vertices.empty());
    // Lifted half a unit off the face.
    for (const rm::Vertex& v : on_box.patches[0].vertices) EXPECT_NEAR(v.position[1], -0.5f, 0.05f);
}

TEST(BloodProjection, TheRetailLookIsWhiteAndHdOnlyAddsItsFlag) {
    const Surfaces s = stage();
    const Blood b = modern();
    const blood::Receivers receivers{&s, {}};
    // The checks below show the field order: width 32, height 16, page, palette, then the sprite's
    // corner at u 64 and v 128.
    const blood::OriginalTexture sprite{32, 16, 0x1234, 0x5678, 64, 128};
    morvek_pc::visuals::surfaces::Stamp stamp;
    stamp.center = {0, 0, 0};
    // With Y pointing down, a normal of -1 in Y faces up, so this stamp lies on the floor.
    stamp.normal = {0, -1, 0};
    stamp.radius = 60;
    stamp.depth = 80;
    const blood::Mark plain =
        b.project_original(receivers, std::nullopt, stamp, {1, 0, 0}, 50, 25, sprite, Style::Original);
    const blood::Mark hd = b.project_original(receivers, std::nullopt, stamp, {1, 0, 0}, 50, 25, sprite, Style::OriginalHd);
    ASSERT_EQ(plain.patches.size(), 1u);
    ASSERT_FALSE(plain.patches[0].vertices.empty());
    EXPECT_TRUE(plain.patches[0].sources.empty());
    // Equal vertex counts are asserted first because the loop walks both patches with one index.
    ASSERT_EQ(hd.patches[0].vertices.size(), plain.patches[0].vertices.size());
    for (size_t i = 0; i < plain.patches[0].vertices.size(); ++i) {
        const rm::Vertex& v = plain.patches[0].vertices[i];
        EXPECT_EQ(v.color, (Point{1, 1, 1}));
        EXPECT_EQ(v.flags, kRetailFlags);
        EXPECT_EQ(v.page, 0x1234u);
        EXPECT_EQ(v.palette, 0x5678u);
        EXPECT_EQ(v.material, 0u);
        EXPECT_EQ(v.opacity, 0.9f);
        // The texture range stops one short of the sprite's size: u runs from 64 to 95 for a width
        // of 32 and v from 128 to 143 for a height of 16. Going one further would reach the
        // neighbouring texels of the page.
        EXPECT_GE(v.uv[0], 64.0f);
        EXPECT_LE(v.uv[0], 64.0f + 31.0f);
        EXPECT_GE(v.uv[1], 128.0f);
        EXPECT_LE(v.uv[1], 128.0f + 15.0f);
        // The arguments 50 and 25 are half extents: 50 along the given direction, x here, and 25
        // across it, z here. The extra 0.01 allows for rounding in the clipping.
        EXPECT_LE(std::fabs(v.position[0]), 50.01f);
        EXPECT_LE(std::fabs(v.position[2]), 25.01f);
        rm::Vertex other = hd.patches[0].vertices[i];
        EXPECT_EQ(other.flags, kRetailFlags | rm::BLOOD_HD);
        // With the flags made equal, the whole-vertex comparison proves that the HD flag is the
        // sole difference, including in fields not checked by name above.
        other.flags = v.flags;
        EXPECT_EQ(other, v);
    }
}

TEST(BloodRetainSpot, ABillboardOrAMarkOnTheSurfaceUnderIt) {
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {}};
    // The list has 57 entries so that cutting it to 56 below takes away just index 56. Entry 4
    // gets a size of its own, 64 by 32, so the measured extents show that variant 2 picked it and
    // not a 16 by 8 neighbour.
    std::vector<blood::OriginalTexture> sprites(57, blood::OriginalTexture{16, 8, 1, 2, 0, 0});
    sprites[4] = {64, 32, 1, 2, 0, 0};
    blood::body::Sample spot;
    spot.position = {10, -5, 20};
    spot.parameter_a = -4096;  // scale -1
    spot.parameter_b = 0;
    spot.variant = 2;          // entry 4

    Blood flat = modern();
    flat.settings.ground = Style::Original;
    // With conforming off, the spot becomes a billboard at its own position and keeps its negative
    // scale on both axes. No mark is stored.
    flat.settings.conform_retained = false;
    flat.retain_spot(spot, sprites, receivers);
    ASSERT_EQ(flat.billboards.size(), 1u);
    EXPECT_EQ(flat.billboards[0].position, (morvek_core::math::Vector3<int32_t>{10, -5, 20}));
    EXPECT_EQ(flat.billboards[0].scale, (std::array<int32_t, 2>{-4096, -4096}));
    EXPECT_EQ(flat.billboards[0].colour, (morvek_core::effects::Colour{128, 128, 128}));
    EXPECT_EQ(flat.marks.count, 0u);

    Blood laid = modern();
    laid.settings.ground = Style::Original;
    laid.retain_spot(spot, sprites, receivers);
    EXPECT_TRUE(laid.billboards.empty());
    ASSERT_EQ(laid.marks.count, 1u);
    // Half extents 64 × 4096 / 2048 = 128 along x and 64 across, whatever
    // the sign.
    float x = 0, z = 0;
    // Distances are taken from the spot's x 10 and z 20. The height gives the extent across: 32 ×
    // 4096 / 2048 = 64. The flags show that the mark has the plain retail look, without the HD
    // bit.
    for (const rm::Vertex& v : *laid.marks.pages[0].vertices) {
        x = std::max(x, std::fabs(v.position[0] - 10));
        z = std::max(z, std::fabs(v.position[2] - 20));
        EXPECT_EQ(v.flags, kRetailFlags);
    }
    EXPECT_NEAR(x, 128.0f, 0.01f);
    EXPECT_NEAR(z, 64.0f, 0.01f);

    struct Case {
        const char* name;
        Point at;
        uint8_t variant;
        size_t sprites;
    };
    // A spot that cannot be laid must leave nothing at all: it may not fall back to a billboard.
    // The first two cases fail on the surface below, the last two on the choice of sprite.
    const Case none[] = {
        {"over water", {-3000, -5, 0}, 2, 57},
        {"over nothing", {0, -5, -9000}, 2, 57},
        {"a sprite the list lacks", {10, -5, 20}, 3, 56},
        {"a sprite choice past 3", {10, -5, 20}, 4, 57},
    };
    for (const Case& c : none) {
        Blood b = modern();
        b.settings.ground = Style::Original;
        blood::body::Sample s2 = spot;
        s2.position = c.at;
        s2.variant = c.variant;
        b.retain_spot(s2, std::span(sprites).first(c.sprites), receivers);
        EXPECT_EQ(b.marks.count, 0u) << c.name;
        EXPECT_TRUE(b.billboards.empty()) << c.name;
    }
}

// ---- Runoff -----------------------------------------------------------------

Surfaces::Hit hit(Point at, Point normal, uint32_t flags = 0) { return {at, normal, 0.5f, flags}; }

// The upward unit normal of the 45° slope, leaning towards +x, the side it falls to.
const Point kSlope{0.70710677f, -0.70710677f, 0};

TEST(BloodRunoff, WhereATrailStarts) {
    const Surfaces s = stage();
    const Matrix singular{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 8000}};
    const blood::Receivers receivers{&s, {box(singular, 5)}};
    struct Case {
        const char* name;
        Surfaces::Hit at;
        std::optional<size_t> receiver;
        std::function<void(Blood&)> before;
        bool starts;
    };
    const auto none = [](Blood&) {};
    const auto trail_at = [](Point p) {
        // The planted trail has no part, so it belongs to the stage like the new one. The
        // neighbour rule compares trails of one owner: at the same point, a trail on StageObject 1
        // does not block.
        return [p](Blood& b) { b.runoff.push_back({std::nullopt, p, kSlope, 10, 50, 0}); };
    };
    // The cases bracket the limits: a normal Y of -0.981 is already too level, and a neighbour
    // blocks at 199 but not at 201. The 32 planted trails sit at Y -5000, far from the hit, so
    // their number refuses the new one and not their distance.
    const std::vector<Case> cases = {
        {"a slope", hit({3000, 1000, 0}, kSlope), std::nullopt, none, true},
        {"a wall", hit({0, -500, 1000}, {0, 0, -1}), std::nullopt, none, true},
        {"the floor", hit({0, 0, 0}, {0, -1, 0}), std::nullopt, none, false},
        {"nearly level", hit({0, 0, 0}, {0, -0.981f, 0.194f}), std::nullopt, none, false},
        {"a ceiling", hit({-6000, -2000, 0}, {0, 1, 0}), std::nullopt, none, false},
        {"water", hit({3000, 1000, 0}, kSlope, rm::WATER), std::nullopt, none, false},
        {"runoff off", hit({3000, 1000, 0}, kSlope), std::nullopt,
         [](Blood& b) { b.settings.runoff = false; }, false},
        {"32 trails", hit({3000, 1000, 0}, kSlope), std::nullopt,
         [](Blood& b) { b.runoff.assign(32, blood::runoff::Runoff{std::nullopt, {0, 0, -5000}, kSlope, 10, 50, 0}); },
         false},
        {"a neighbour at 199", hit({3000, 1000, 0}, kSlope), std::nullopt, trail_at({3000, 1000, 199}), false},
        {"a neighbour at 201", hit({3000, 1000, 0}, kSlope), std::nullopt, trail_at({3000, 1000, 201}), true},
        {"a neighbour on another owner", hit({3000, 1000, 0}, kSlope), std::nullopt,
         [](Blood& b) { b.runoff.push_back({part::StageObject{1}, {3000, 1000, 0}, kSlope, 10, 50, 0}); }, true},
        {"a singular receiver", hit({0, 0, 8000}, kSlope), size_t{0}, none, false},
    };
    for (const Case& c : cases) {
        Blood b = modern();
        b.seed = 1234;
        c.before(b);
        // Counted after the case's own setup, since some cases plant trails first.
        const size_t count = b.runoff.size();
        b.start_runoff(receivers, c.receiver, c.at, 80);
        ASSERT_EQ(b.runoff.size(), count + (c.starts ? 1 : 0)) << c.name;
        EXPECT_EQ(b.seed, 1234u) << c.name;  // copied, not drawn
        // Without a new trail, back() would read a planted one or an empty vector.
        if (!c.starts) continue;
        const auto& t = b.runoff.back();
        // A stain of 80 gives 80 / 4 = 20, inside the limits, so neither clamp acts here.
        EXPECT_EQ(t.size, 20.0f) << c.name;
        EXPECT_EQ(t.life, 90u);
        EXPECT_EQ(t.seed, 1234u);
        EXPECT_EQ(t.position, c.at.point);
    }
    // The size is a quarter of the stain's, within 8 to 28.
    for (const auto& [size, expected] : std::vector<std::pair<float, float>>{{4, 8}, {200, 28}}) {
        // A stain of 4 gives 1, raised to 8; one of 200 gives 50, cut to 28.
        Blood b = modern();
        b.start_runoff(receivers, std::nullopt, hit({3000, 1000, 0}, kSlope), size);
        ASSERT_EQ(b.runoff.size(), 1u);
        EXPECT_EQ(b.runoff[0].size, expected);
    }
}

TEST(BloodRunoff, ATrailRunsDownTheSlopeAndEndsOnTheFloor) {
    // The slope ends at x 4000 on a floor at Y 2000.
    morvek_test::VertexBuilder v;
    v.quad({2000, 0, -1000}, {4000, 2000, -1000}, {4000, 2000, 1000}, {2000, 0, 1000})
        .quad({4000, 2000, -1000}, {6000, 2000, -1000}, {6000, 2000, 1000}, {4000, 2000, 1000});
    const Surfaces s = Surfaces::make(v.build());
    const blood::Receivers receivers{&s, {}};
    bool odd_landing = false;
    // Thirteen starts, 3900 to 3984, each 7 further down the slope. The shifting distance to the
    // floor varies the step on which a trail lands, so both odd and even landings can occur.
    for (float start = 3900; start < 3990; start += 7) {
        SCOPED_TRACE(start);
        Blood b = modern();
        b.start_runoff(receivers, std::nullopt, hit({start, start - 2000, 0}, kSlope), 112);
        ASSERT_EQ(b.runoff.size(), 1u);
        bool landed = false;
        // 90 steps are a new trail's whole life, so a trail still present after the loop has
        // outlived it.
        for (int step = 0; step < 90 && !b.runoff.empty(); ++step) {
            // Count and height are taken before the step, because the checks below judge what that
            // one step changed.
            const size_t marks = b.marks.count;
            const float y = b.runoff[0].position[1];
            b.advance_runoff({}, receivers, 8192);
            // The landed flag is set from a live trail, so the trail must survive the step that
            // reaches the floor and go on a later one.
            if (b.runoff.empty()) {
                EXPECT_TRUE(landed) << "it ends only after reaching the floor";
                break;
            }
            const auto& t = b.runoff[0];
            // Y may not shrink, as that would be a climb; half a unit is allowed for the surface
            // lookup.
            EXPECT_GE(t.position[1], y - 0.5f);
            const bool floor = t.normal[1] < -0.98f;
            // Life counts down from 90 and a mark falls on even values. On the floor a mark is
            // laid whatever the parity, so the end of the trail is not left bare.
            EXPECT_EQ(b.marks.count - marks, (t.life % 2 == 0 || floor) ? 1u : 0u) << step;
            if (floor && !landed) odd_landing |= t.life % 2 == 1;
            landed |= floor;
        }
        EXPECT_TRUE(b.runoff.empty());
    }
    // If the landings were all on even steps, the mark check above would pass even without the
    // rule for the floor.
    EXPECT_TRUE(odd_landing) << "some start lands on an odd step";
}

TEST(BloodRunoff, DownhillRefusesClimbsOverhangsAndLevelGround) {
    // A shallow slope with a plateau floating 5 above its lower end.
    morvek_test::VertexBuilder v;
    // The slope drops 1 in 5, so Y is x / 5: the start points (10, 2) and (45, 9) both lie on it.
    // At x 50, where the plateau begins at Y 5, the slope is at Y 10.
    v.quad({0, 0, -100}, {100, 20, -100}, {100, 20, 100}, {0, 0, 100});
    v.quad({50, 5, -100}, {200, 5, -100}, {200, 5, 100}, {50, 5, 100});
    const Surfaces s = Surfaces::make(v.build());
    const Point normal = morvek_pc::visuals::vec3::normalised_or_zero({0.2f, -1.0f, 0});
    EXPECT_TRUE(blood::runoff::downhill(s, {10, 2, 0}, normal, 10));
    // A step of 10 from x 45 ends near x 55, where the plateau at Y 5 is the higher surface. Going
    // from Y 9 to Y 5 would be a climb, so there is no way down.
    EXPECT_FALSE(blood::runoff::downhill(s, {45, 9, 0}, normal, 10)) << "the plateau lies 4 above";
    EXPECT_FALSE(blood::runoff::downhill(s, {10, 2, 0}, {0, -1, 0}, 10)) << "level";
    EXPECT_FALSE(blood::runoff::downhill(s, {10, 2, 0}, {0.2f, 0.97f, 0}, 10)) << "overhanging";
}

TEST(BloodRunoff, ATrailOnALeafFollowsItAndEndsWithIt) {
    // The stage is left empty, so a trail that lost its box could not carry on along some other
    // surface.
    const Surfaces s;
    const Matrix tilted{{{{2896, -2896, 0}, {2896, 2896, 0}, {0, 0, 4096}}}, {500, -300, 0}};
    blood::Receivers receivers{&s, {box(tilted, 4)}};
    Blood b = modern();
    const auto h = receivers.list[0].surfaces.cast({500, -1300, 0}, {500, 700, 0});
    ASSERT_TRUE(h);
    b.start_runoff(receivers, size_t{0}, *h, 80);
    ASSERT_EQ(b.runoff.size(), 1u);
    // The trail stores its part and a position in the box's frame, though the hit came in world
    // space. That is what lets it follow the box.
    EXPECT_EQ(b.runoff[0].part, (std::optional<morvek_pc::visuals::interpolation::Part>(part::StageObject{4})));
    EXPECT_NEAR(b.runoff[0].position[1], 0.0f, 0.01f);  // in the box's frame, on its face
    const Point before = b.runoff[0].position;
    b.advance_runoff({}, receivers, 8192);
    ASSERT_EQ(b.runoff.size(), 1u);
    EXPECT_NE(b.runoff[0].position, before);
    EXPECT_NEAR(b.runoff[0].position[1], 0.0f, 0.05f);
    // Swung further: the trail still finds its face.
    const Matrix swung{{{{2048, -3547, 0}, {3547, 2048, 0}, {0, 0, 4096}}}, {500, -300, 0}};
    // The turn goes from 45° to 60° (2048 / 4096 = 0.5), but the StageObject is still 4. The trail
    // finds its receiver by that part, and its local position is still on the face.
    receivers.list[0] = box(swung, 4);
    b.advance_runoff({}, receivers, 8192);
    ASSERT_EQ(b.runoff.size(), 1u);
    EXPECT_NEAR(b.runoff[0].position[1], 0.0f, 0.05f);
    // With the owner gone, the next step drops the trail.
    receivers.list.clear();
    b.advance_runoff({}, receivers, 8192);
    EXPECT_TRUE(b.runoff.empty());
}

TEST(BloodRunoff, RetailMarksTakeSpriteZeroOrTwoByTheSeed) {
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {}};
    // The pages 10, 11 and 12 differ so that a mark's page tells which entry it used: seed 4 takes
    // entry 0, seed 5 entry 2.
    const std::vector<blood::OriginalTexture> sprites = {{8, 8, 10, 0, 0, 0}, {8, 8, 11, 0, 0, 0},
                                                         {8, 8, 12, 0, 0, 0}};
    for (const uint32_t seed : {4u, 5u}) {
        Blood b = modern();
        b.settings.ground = Style::Original;
        b.seed = seed;
        b.start_runoff(receivers, std::nullopt, hit({2500, 500, 0}, kSlope), 80);
        ASSERT_EQ(b.runoff.size(), 1u);
        // Two steps take the life from 90 to 88, passing one even value, hence one mark.
        b.advance_runoff(sprites, receivers, 8192);
        b.advance_runoff(sprites, receivers, 8192);
        ASSERT_EQ(b.marks.count, 1u);  // the even step
        EXPECT_EQ(b.marks.pages[0].vertices->front().page, seed % 2 == 0 ? 10u : 12u);
        // A list without the entry makes no retail mark.
        Blood c = b;
        // The list is cut just short of the entry needed: to none for the even seed, to two for
        // the odd one. The count of 1 was copied from b, so the two further steps added nothing.
        c.advance_runoff(std::span(sprites).first(seed % 2 == 0 ? 0 : 2), receivers, 8192);
        c.advance_runoff(std::span(sprites).first(seed % 2 == 0 ? 0 : 2), receivers, 8192);
        EXPECT_EQ(c.marks.count, 1u);
    }
}

}  // namespace
}  // namespace blood_retail_test
