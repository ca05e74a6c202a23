// Stamps laid onto surfaces: outlines, fades, flags, flat floor sources
// and the stored form of a source range.
#include "pc/visuals/surfaces/stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets/codec.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/codec_checks.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace codec = morvek_assets::codec;
namespace projected = morvek_pc::visuals::surfaces::projected;
using morvek_pc::visuals::surfaces::clip;
using morvek_pc::visuals::surfaces::Stamp;
using morvek_pc::visuals::surfaces::stamp_triangle;
using morvek_pc::visuals::surfaces::StampProjection;
using morvek_pc::visuals::surfaces::Surfaces;
using morvek_test::VertexBuilder;
using Point = Surfaces::Point;

constexpr float kOnSlope = 2543.837890625f;  // the slope's rise whose cosine is exactly 0.3f

// One large floor triangle around the origin at y 0, an emitter with a
// texture.
std::vector<rm::Vertex> large_floor(uint32_t flags = rm::EMITTER | rm::TEXTURED) {
    // The three corners share one uv, so every cut vertex must read exactly {8, 8} wherever the
    // outline falls.
    return VertexBuilder()
        .flags(flags)
        .page(7, 9)
        .color({0.5f, 0.25f, 1})
        .uv({8, 8}, {8, 8}, {8, 8})
        .triangle({-1000, 0, -1000}, {2000, 0, -1000}, {-1000, 0, 2000})
        .build();
}

Stamp floor_stamp(uint32_t seed = 5) {
    Stamp s;
    s.center = {0, 0, 0};
    // Height runs towards negative y here, so this normal points up from the floor.
    s.normal = {0, -1, 0};
    s.radius = 100;
    s.depth = 10;
    s.seed = seed;
    return s;
}

// The distance from the origin to the line through two points, in x-z.
float side_distance(const rm::Vertex& a, const rm::Vertex& b) {
    const float dx = b.position[0] - a.position[0], dz = b.position[2] - a.position[2];
    // The cross product of a point on the line with the line's direction, divided by the
    // direction's length, is the distance from the origin.
    return std::fabs(a.position[0] * dz - a.position[2] * dx) / std::sqrt(dx * dx + dz * dz);
}

TEST(Stamp, ARoundStampIsAJaggedFanOfAtMostTwelveSides) {
    const Surfaces floor = Surfaces::make(large_floor());
    const auto decal = floor.project(floor_stamp());
    ASSERT_FALSE(decal.empty());
    ASSERT_EQ(decal.size() % 3, 0u);
    const size_t sides = decal.size() / 3;
    EXPECT_GE(sides, 3u);
    // An edge set far out can be cut away entirely by its neighbours, so fewer than twelve sides
    // is a valid result.
    EXPECT_LE(sides, 12u);
    for (size_t i = 0; i < decal.size(); i += 3) {
        SCOPED_TRACE(i);
        // Each fan triangle (centre, Pi, Pi+1): its outer side is one edge.
        const float d = side_distance(decal[i + 1], decal[i + 2]);
        // The twelve edges lie at 0.85 to 1.00 of the radius in steps of 0.015, which is 85 to 100
        // here.
        EXPECT_GE(d, 85.0f - 1e-3f);
        EXPECT_LE(d, 100.0f + 1e-3f);
    }
    for (const rm::Vertex& v : decal) {
        EXPECT_EQ(v.position[1], -0.5f);  // lifted against the normal's side
        EXPECT_FLOAT_EQ(v.opacity, 0.92f);  // the surface lies in the stamp's plane
        EXPECT_EQ(v.flags, rm::TEXTURED | rm::SOFT | rm::ALPHA | rm::STAIN);
        EXPECT_EQ(v.uv, (std::array<float, 2>{8, 8}));
        EXPECT_EQ(v.page, 7u);
        EXPECT_EQ(v.palette, 9u);
        // On a soft stamp the first two colour channels carry the decal coordinates. The third
        // holds the surface's brightness: 0.1063 + 0.1788 + 0.0722 = 0.3573.
        EXPECT_FLOAT_EQ(v.color[2], 0.2126f * 0.5f + 0.7152f * 0.25f + 0.0722f);
        // The decal coordinates: the outline's corners lie at most
        // 1 / cos 15° beyond the radius.
        EXPECT_LE(std::hypot(v.color[0], v.color[1]), 1.0353f);
    }
    // Another seed moves the edges and turns the texture.
    const auto other = floor.project(floor_stamp(6));
    const auto a = Stamp::prepare(floor_stamp());
    const auto b = Stamp::prepare(floor_stamp(6));
    ASSERT_TRUE(a.rotation && b.rotation);
    EXPECT_NE(*a.rotation, *b.rotation);
    bool distances_differ = false;
    // One differing edge is enough, since two seeds may well agree on some of the distances.
    for (size_t k = 0; k < 12; ++k) distances_differ |= a.outline[k].distance != b.outline[k].distance;
    EXPECT_TRUE(distances_differ);
    EXPECT_NE(other, decal);
    // Eleven steps of the radius, the seed's sum in unsigned arithmetic.
    const auto wrapped = Stamp::prepare(floor_stamp(0xFFFFFFFFu));
    // In 32 bits the sum wraps to 6, so the distance is 100 * (0.85 + 0.09) = 94. A 64-bit sum
    // would leave a remainder of 10 and give 100, changing the outline.
    EXPECT_FLOAT_EQ(wrapped.outline[1].distance, 100 * (0.85f + float((0xFFFFFFFFu + 7u) % 11) * 0.015f));
}

TEST(Stamp, ADirectionalStampIsLongAndFadesAtItsOutline) {
    const Surfaces floor = Surfaces::make(large_floor());
    Stamp s = floor_stamp(0);
    s.direction = Point{1, 0, 0};
    s.aspect = 0.5f;
    const StampProjection p = Stamp::prepare(s);
    // A stamp with a direction takes its tangent from that direction, so the seed does not turn
    // it.
    EXPECT_FALSE(p.rotation);
    EXPECT_EQ(p.tangent, (Point{1, 0, 0}));
    const auto decal = floor.project(s);
    ASSERT_FALSE(decal.empty());
    float along = 0, across = 0;
    bool faded = false, inner = false;
    for (const rm::Vertex& v : decal) {
        along = std::max(along, std::fabs(v.position[0]));
        across = std::max(across, std::fabs(v.position[2]));
        EXPECT_GE(v.opacity, 0.0f);
        EXPECT_LE(v.opacity, 0.92f);
        // Without SOFT the colour channels hold the surface's real colour and no decal
        // coordinates, so the fade has to travel in the opacity.
        EXPECT_EQ(v.color, (Point{0.5f, 0.25f, 1}));  // the colour stays
        EXPECT_FALSE(v.flags & rm::SOFT);
        // Full opacity a band 0.3 × radius (30) in from the outline, none
        // on it.
        float margin = 1e9f;
        // The distance to the nearest edge, positive inside the outline. The y part is left out
        // because the floor lies in the x-z plane.
        for (const auto& e : p.outline)
            margin = std::min(margin, e.distance - (e.direction[0] * v.position[0] + e.direction[2] * v.position[2]));
        // Half a unit beyond the 30 of the band, and a thousandth at the outline, keep rounding
        // from deciding which check applies.
        if (margin >= 30.5f) { EXPECT_FLOAT_EQ(v.opacity, 0.92f); }
        if (margin <= 1e-3f) { EXPECT_NEAR(v.opacity, 0.0f, 1e-4f); }
        faded |= v.opacity > 0.05f && v.opacity < 0.87f;
        inner |= v.opacity == 0.92f;
    }
    // An aspect of 0.5 makes the stamp twice as long as it is wide; the tolerance allows for the
    // jagged edges.
    EXPECT_NEAR(along / across, 2.0f, 0.15f);
    EXPECT_TRUE(faded);
    EXPECT_TRUE(inner);
    // The fan was refined where the fade bends: more than one triangle a
    // side, at most four.
    EXPECT_GT(decal.size() / 3, 12u);
    // Each side is split once at most, into four triangles.
    EXPECT_LE(decal.size() / 3, 4 * 12u);
}

TEST(Stamp, SurfacesThatTakeNothing) {
    // A slope rising by kOnSlope over 800: its cosine to the floor stamp is
    // 0.3 exactly; one step steeper falls below.
    const auto slope = [](float rise) {
        return VertexBuilder().triangle({-400, 0, -400}, {400, 0, -400}, {-400, rise, 400}).build();
    };
    Stamp on_slope = floor_stamp();
    on_slope.depth = 30;
    // The slope passes y = rise / 2 at z 0, so the stamp's centre lies on the surface and the
    // angle alone decides.
    on_slope.center = {-100, kOnSlope / 2, 0};
    EXPECT_FALSE(Surfaces::make(slope(kOnSlope)).project(on_slope).empty());
    // The next larger float is the smallest possible step past the limit, which pins the
    // comparison as inclusive at 0.3.
    EXPECT_TRUE(Surfaces::make(slope(std::nextafter(kOnSlope, 1e9f))).project(on_slope).empty());

    const auto wall = VertexBuilder().triangle({-500, -500, 0}, {500, -500, 0}, {0, 500, 0}).build();
    // The wall stands at right angles to the floor, so its cosine to the stamp is 0 although it
    // passes through the centre.
    EXPECT_TRUE(Surfaces::make(wall).project(floor_stamp()).empty());

    Stamp above = floor_stamp();
    above.center = {0, -50, 0};  // the slab reaches y -40 at most
    EXPECT_TRUE(Surfaces::make(large_floor()).project(above).empty());

    auto water = large_floor(0);
    // Only the first corner carries WATER, and that is enough to refuse the whole triangle.
    water[0].flags = rm::WATER;
    EXPECT_TRUE(Surfaces::make(water).project(floor_stamp()).empty());
    Stamp none = floor_stamp();
    none.radius = 0;
    EXPECT_TRUE(Surfaces::make(large_floor()).project(none).empty());
    EXPECT_TRUE(Surfaces::make({}).project(floor_stamp()).empty());
}

TEST(Stamp, FloorDecalsNameTheirFlatTriangles) {
    const auto quad = VertexBuilder()
                          .flags(rm::SCENERY)
                          .quad({-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500})
                          .build();
    const Surfaces floor = Surfaces::make(quad);
    const Surfaces::Decal decal = floor.project_decal(floor_stamp());
    // Both calls must lay the same vertices; the sources are extra information beside them.
    EXPECT_EQ(decal.vertices, floor.project(floor_stamp()));
    ASSERT_EQ(decal.sources.size(), 2u);
    // The ranges start at 0, meet without a gap and end at the last vertex, so each decal vertex
    // belongs to exactly one source triangle.
    EXPECT_EQ(decal.sources[0].range.start, 0u);
    EXPECT_EQ(decal.sources[0].range.end, decal.sources[1].range.start);
    EXPECT_EQ(decal.sources[1].range.end, decal.vertices.size());
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(*decal.sources[i].source, projected::Source::create(floor.triangles[i]));

    // In the cases below the decal is still laid but names no sources. Checking for vertices first
    // keeps an empty decal from passing.
    const auto none = [&](const std::vector<rm::Vertex>& mesh, const Stamp& stamp) {
        const Surfaces::Decal d = Surfaces::make(mesh).project_decal(stamp);
        EXPECT_FALSE(d.vertices.empty());
        EXPECT_TRUE(d.sources.empty());
    };
    {
        SCOPED_TRACE("a slope");
        Stamp s = floor_stamp();
        s.depth = 30;
        s.center = {-100, kOnSlope / 2, 0};
        none(VertexBuilder().triangle({-400, 0, -400}, {400, 0, -400}, {-400, kOnSlope, 400}).build(), s);
    }
    {
        SCOPED_TRACE("a directional stamp");
        Stamp s = floor_stamp();
        s.direction = Point{1, 0, 0};
        s.aspect = 0.5f;
        none(quad, s);
    }
    {
        SCOPED_TRACE("another normal");
        Stamp s = floor_stamp();
        s.normal = {0, 1, 0};
        // With the normal turned over the quad still takes the stamp, but the decal no longer
        // counts as a flat floor one.
        none(quad, s);
    }
    {
        SCOPED_TRACE("foliage");
        none(large_floor(rm::FOLIAGE), floor_stamp());
    }
}

// A pool re-laid each update as it grows: the earlier decal's sources are
// shared again, and the decal is the one laid afresh.
TEST(Stamp, AGrowingDecalSharesTheEarlierSources) {
    VertexBuilder b;
    for (int i = -10; i < 10; ++i)
        for (int j = -10; j < 10; ++j) {
            // The squares are 40 wide and reach from -400 to 400, so the stamps stay inside the
            // grid and each covers many small triangles.
            const float x = float(i * 40), z = float(j * 40);
            b.quad({x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40});
        }
    const Surfaces grid = Surfaces::make(b.build());
    Stamp small = floor_stamp();
    small.radius = 120;
    Stamp large = small;
    large.radius = 190;
    const Surfaces::Decal first = grid.project_decal(small);
    // The half-of-the-sources check for the moved stamp needs a fair number of sources to mean
    // anything.
    ASSERT_GT(first.sources.size(), 20u);
    const auto shared = [](const Surfaces::Decal& from, const Surfaces::Decal& to) {
        size_t n = 0;
        for (const auto& a : from.sources)
            for (const auto& c : to.sources) n += a.source == c.source;
        return n;
    };
    struct Case {
        const char* name;
        Stamp stamp;
        bool all_shared;
    };
    Stamp moved = large;
    // The first stamp reaches x -120 and the moved one at most 95 - 190 = -95, so triangles at the
    // left edge drop out while most are still covered.
    moved.center = {95, 0, 0};  // some of the earlier triangles left behind
    const Case cases[] = {{"grown", large, true}, {"the same", small, true}, {"moved", moved, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing the earlier sources lets the call reuse them instead of building equal ones
        // again.
        const Surfaces::Decal again = grid.project_decal(c.stamp, first.sources);
        const Surfaces::Decal fresh = grid.project_decal(c.stamp);
        EXPECT_EQ(again.vertices, fresh.vertices);
        // Here sources compare by value: the fresh decal shares no object with the first one, yet
        // has to equal the decal that does.
        EXPECT_EQ(again.sources, fresh.sources);
        EXPECT_EQ(shared(first, fresh), 0u);
        if (c.all_shared) EXPECT_EQ(shared(first, again), first.sources.size());
        else EXPECT_GT(shared(first, again), first.sources.size() / 2);
    }
    // Sources of another mesh's triangles are never taken.
    const Surfaces other = Surfaces::make(large_floor());
    const Surfaces::Decal elsewhere = other.project_decal(floor_stamp());
    // Offering sources that match no triangle of this grid must change nothing, neither the result
    // nor the objects it holds.
    const Surfaces::Decal again = grid.project_decal(large, elsewhere.sources);
    EXPECT_EQ(again.sources, grid.project_decal(large).sources);
    EXPECT_EQ(shared(elsewhere, again), 0u);
}

TEST(Stamp, RectanglesRunTheirCoordinatesFromEdgeToEdge) {
    const Surfaces floor = Surfaces::make(large_floor());
    Stamp s = floor_stamp();
    s.radius = 80;
    // Finds the lowest and highest value of one colour channel, which on a soft stamp is one decal
    // coordinate.
    const auto range = [](const std::vector<rm::Vertex>& v, int component) {
        float lo = 1e9f, hi = -1e9f;
        for (const rm::Vertex& x : v) {
            lo = std::min(lo, x.color[component]);
            hi = std::max(hi, x.color[component]);
        }
        return std::array<float, 2>{lo, hi};
    };
    const auto rect = floor.project_rectangle(s, {1, 0, 0}, 50, 20);
    ASSERT_FALSE(rect.empty());
    float x_lo = 1e9f, x_hi = -1e9f;
    for (const rm::Vertex& v : rect) {
        x_lo = std::min(x_lo, v.position[0]);
        x_hi = std::max(x_hi, v.position[0]);
        EXPECT_TRUE(v.flags & rm::SOFT);
    }
    // The half extent of 50 sets the width along x, not the stamp's radius of 80.
    EXPECT_NEAR(x_lo, -50, 1e-3f);
    EXPECT_NEAR(x_hi, 50, 1e-3f);
    for (int c : {0, 1}) {
        const auto r = range(rect, c);
        // Both ends must have size 1; the absolute value leaves open which way the coordinate
        // runs.
        EXPECT_NEAR(std::fabs(r[0]), 1.0f, 1e-4f) << c;
        EXPECT_NEAR(std::fabs(r[1]), 1.0f, 1e-4f) << c;
    }
    // A half extent below 0.001 counts as 0.001: a strip 0.001 wide runs
    // to ±0.5.
    // (A narrow floor, so that the cuts stay exact to a ten-thousandth.)
    const Surfaces narrow =
        Surfaces::make(VertexBuilder().quad({-1, 0, -100}, {1, 0, -100}, {1, 0, 100}, {-1, 0, 100}).build());
    const auto strip = narrow.project_rectangle(s, {1, 0, 0}, 0.0005f, 20);
    ASSERT_FALSE(strip.empty());
    const auto r = range(strip, 0);
    // The strip keeps its real half width of 0.0005, and dividing by the raised 0.001 gives 0.5.
    EXPECT_NEAR(std::max(-r[0], r[1]), 0.5f, 0.01f);
}

TEST(Stamp, ClipKeepsTheInsideOfOnePlane) {
    const auto triangle = VertexBuilder()
                              .uv({0, 0}, {10, 0}, {0, 10})
                              .triangle({0, 0, 0}, {10, 0, 0}, {0, 0, 10})
                              .build();
    struct Case {
        const char* name;
        Point normal;
        float offset;
        size_t vertices;
    };
    // The plane keeps points where normal · position is at most the offset. At offset 10 the
    // corner with x 10 lies exactly on it and stays, so the triangle is unchanged. Turning the
    // normal to -1 with offset -5 keeps x of 5 and more, a small triangle around corner 1.
    const Case cases[] = {
        {"one corner outside: a quadrilateral", {1, 0, 0}, 5, 4},
        {"all outside", {1, 0, 0}, -1, 0},
        {"all inside", {1, 0, 0}, 10, 3},
        {"two corners outside", {-1, 0, 0}, -5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rm::Vertex> polygon = triangle;
        polygon[1].opacity = 0.25f;
        clip(polygon, c.normal, c.offset);
        EXPECT_EQ(polygon.size(), c.vertices);
        for (const rm::Vertex& v : polygon) {
            EXPECT_LE(c.normal[0] * v.position[0], c.offset + 1e-5f);
            // The uv was set equal to x and z at the corners, so a cut vertex with the wrong blend
            // shows up at once.
            EXPECT_FLOAT_EQ(v.uv[0], v.position[0]);  // interpolated with the position
        }
    }
    // The crossing vertices take the previous corner's opacity: the walk
    // starts from the last corner.
    std::vector<rm::Vertex> polygon = triangle;
    polygon[1].opacity = 0.25f;
    // The order is corner 0, the crossing towards corner 1, the crossing towards corner 2, then
    // corner 2. Position and uv are interpolated at a crossing, the opacity is copied.
    clip(polygon, {1, 0, 0}, 5);
    ASSERT_EQ(polygon.size(), 4u);
    EXPECT_EQ(polygon[0].position, (Point{0, 0, 0}));
    EXPECT_EQ(polygon[1].position, (Point{5, 0, 0}));
    EXPECT_EQ(polygon[1].opacity, 1.0f);  // from corner 0
    EXPECT_EQ(polygon[2].position, (Point{5, 0, 5}));
    EXPECT_EQ(polygon[2].opacity, 0.25f);  // from corner 1
    std::vector<rm::Vertex> empty;
    // With no last corner to start the walk from, an empty polygon must come back empty.
    clip(empty, {1, 0, 0}, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(Stamp, RefinementSplitsOnceWhereTheMapBends) {
    const auto corners = VertexBuilder().triangle({0, 0, 0}, {10, 0, 0}, {0, 0, 10}).build();
    const rm::Triangle t{corners[0], corners[1], corners[2]};
    // A map is linear if its value halfway along an edge is the mean of the two ends: at x 5 this
    // gives 0.5 between 0 and 1, so no split is needed.
    const auto linear = [](const rm::Vertex& v) {
        rm::Vertex out = v;
        out.opacity = v.position[0] / 10;
        return out;
    };
    // Squaring bends the map: at x 5 it gives 0.25 where the mean of the ends is 0.5.
    const auto bent = [](const rm::Vertex& v) {
        rm::Vertex out = v;
        out.opacity = (v.position[0] / 10) * (v.position[0] / 10);
        return out;
    };
    std::vector<rm::Vertex> out;
    stamp_triangle(t, 0, 1, linear, out);
    EXPECT_EQ(out.size(), 3u);
    out.clear();
    stamp_triangle(t, 0, 1, bent, out);
    // The smaller triangles are still bent, with 0.0625 at x 2.5 against a mean of 0.125, but the
    // limit of 1 is used up.
    ASSERT_EQ(out.size(), 12u);  // four triangles, not split again
    // The first of the four is corner 0 with the midpoints of its two edges, in the winding of the
    // whole triangle.
    EXPECT_EQ(out[0].position, (Point{0, 0, 0}));
    EXPECT_EQ(out[1].position, (Point{5, 0, 0}));
    EXPECT_EQ(out[2].position, (Point{0, 0, 5}));
    out.clear();
    // With a limit of 0 even the bent map yields one triangle.
    stamp_triangle(t, 0, 0, bent, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST(SourceRange, StoredFormAndTheInvertedRange) {
    const auto floor = large_floor();
    projected::SourceRange range;
    // 300 does not fit into one varint byte, so the two numbers cover both the short and the
    // longer form.
    range.range = {3, 300};
    range.source = std::make_shared<const projected::Source>(projected::Source::create({floor[0], floor[1], floor[2]}));
    const std::vector<uint8_t> bytes = codec::encode(range);
    // Start and end, then the 48 words, each a varint.
    codec::Writer w;
    w.varint(3);
    w.varint(300);
    for (uint32_t word : range.source->bits) w.varint(word);
    // Comparing with bytes written by hand fixes the stored layout; reading back alone would also
    // pass if writer and reader changed together.
    EXPECT_EQ(bytes, w.bytes);
    const auto read = codec::decode<projected::SourceRange>(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->range, range.range);
    EXPECT_NE(read->source, range.source);  // a source of its own
    // The decoded source is a new object, so equality is checked on the contents behind the
    // pointers.
    EXPECT_EQ(*read->source, *range.source);
    EXPECT_EQ(read->source->fingerprint, range.source->fingerprint);
    morvek_test::expect_truncations_end_early<projected::SourceRange>(bytes);

    projected::SourceRange inverted = range;
    // Encoding does not object to an end before its start; the reader is what refuses it.
    inverted.range = {9, 3};
    EXPECT_EQ(codec::decode<projected::SourceRange>(codec::encode(inverted)).error(), "Invalid decal source range");
    projected::SourceRange empty = range;
    // Start equal to end is an empty range and is accepted, so the reader's check must refuse only
    // an end below the start.
    empty.range = {9, 9};
    EXPECT_TRUE(codec::decode<projected::SourceRange>(codec::encode(empty)).ok());
}

}  // namespace
