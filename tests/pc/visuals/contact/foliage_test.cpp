// Falling-foliage canopies: found per model from its blossom and autumn
// regions, placed in world space, and stored with the contact state.
#include "pc/visuals/contact/foliage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"
#include "tests/support/material_builder.h"
#include "tests/support/vertex_builder.h"

namespace foliage_canopy_test {

using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::contact::foliage::Canopy;
using morvek_pc::visuals::models::Material;
using morvek_pc::visuals::pixels::Image;
using morvek_pc::visuals::vegetation::Kind;
using morvek_pc::visuals::vegetation::Rules;
using Texel = std::array<uint8_t, 4>;
using Point = std::array<float, 3>;

// An image of the texels in a row; `tail` bytes more that make no texel.
Image texels(std::vector<Texel> row, size_t tail = 0) {
    Image out{uint32_t(row.size()), 1, {}};
    for (const Texel& t : row) out.pixels.insert(out.pixels.end(), t.begin(), t.end());
    // A tail shorter than four bytes leaves an incomplete texel at the end, which must add nothing
    // to the colour: with 3, the four texels of the blossom image take 19 bytes.
    out.pixels.resize(out.pixels.size() + tail, 255);
    return out;
}

// Counted: opaque, red above 30 and above green. Then one of each refusal.
const Texel kRose{200, 100, 150, 255};
// Red must be above 30, so 30 is refused; it is also below green.
const Texel kGreen{30, 200, 30, 255};
// Alpha 200 is refused while the 201 of an autumn texel counts, so the limit lies just above 200.
const Texel kSheer{250, 10, 10, 200};
// Red is above green here, so only the limit of 30 refuses it.
const Texel kDark{30, 10, 10, 255};

std::vector<Vertex> mesh() {
    return morvek_test::VertexBuilder()
        .material(1)
        .triangle({0, -100, 0}, {10, -120, 5}, {-4, -90, 2})
        .material(2)
        .triangle({50, -10, 50}, {60, -20, 70}, {55, -5, 40})
        .material(4)
        .triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1})
        .build();
}

void expect_near(const Point& got, const Point& want) {
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "channel " << i;
}

TEST(FoliageCanopy, BlossomThenAutumnCanopiesFromTheirRegionsVerticesAndTexels) {
    // A vertex's material number is the place in this list counted from 1, so mesh() draws with
    // blossom, autumn and crown, and number 3, unused, has no vertex. Crown is drawn, but its kind
    // makes no canopy, which leaves two.
    const std::vector<Material> materials{
        morvek_test::own_material("blossom", texels({kRose, kGreen, kSheer, kDark}, 3)),
        morvek_test::own_material("autumn", texels({{180, 60, 20, 255}, {100, 90, 0, 201}})),
        // Classified but drawn by no vertex: neither box nor colour.
        morvek_test::own_material("unused", texels({{255, 0, 0, 255}})),
        morvek_test::own_material("crown", texels({kRose})),
    };
    const Rules rules{{"autumn", Kind::Autumn}, {"blossom", Kind::Blossoms}, {"unused", Kind::Blossoms},
                      {"crown", Kind::Leaves}};
    const std::vector<Canopy> found = Canopy::local(mesh(), materials, rules);
    ASSERT_EQ(found.size(), 2u);

    // kRose is the one counted texel, so the colour is its own: (1, 0.5, 0.75) after division by
    // red, (1, 0.7, 0.85) paled, then times 0.85, about (0.85, 0.595, 0.72).
    EXPECT_TRUE(found[0].blossom);
    // Each axis is taken on its own, so the corner need not be a vertex: -4 comes from the third,
    // -120 from the second and 0 from the first.
    EXPECT_EQ(found[0].lower, (Point{-4, -120, 0}));
    EXPECT_EQ(found[0].upper, (Point{10, -90, 5}));
    // (200, 100, 150) scaled to its red, then paled.
    expect_near(found[0].colour, {0.85f, (0.4f + 0.6f * 0.5f) * 0.85f, (0.4f + 0.6f * 0.75f) * 0.85f});

    EXPECT_FALSE(found[1].blossom);
    EXPECT_EQ(found[1].lower, (Point{50, -20, 40}));
    EXPECT_EQ(found[1].upper, (Point{60, -5, 70}));
    // The mean of (180, 60, 20) and (100, 90, 0): (140, 75, 10), by its red.
    expect_near(found[1].colour, {0.85f, 75.0f / 140.0f * 0.85f, 10.0f / 140.0f * 0.85f});
}

TEST(FoliageCanopy, KindsWithoutCanopiesAndRegionsOfNoTexelOrOneVertex) {
    // Two materials only, though mesh() also has vertices of material 4: a number past the end of
    // the list must be passed over.
    const std::vector<Material> green{morvek_test::own_material("a", texels({kRose})),
                                      morvek_test::own_material("b", texels({kRose}))};
    for (const Kind kind : {Kind::Leaves, Kind::Grass, Kind::Trunk, Kind::Off}) {
        SCOPED_TRACE(int(kind));
        EXPECT_TRUE(Canopy::local(mesh(), green, {{"a", kind}, {"b", kind}}).empty());
    }
    EXPECT_TRUE(Canopy::local(mesh(), green, {}).empty()) << "unclassified";

    // No counted texel: black leaves, grey petals.
    const std::vector<Material> dull{morvek_test::own_material("a", texels({kGreen, kDark})),
                                     morvek_test::own_material("b", texels({kSheer}))};
    // With no counted texel the mean is black. Paling still applies to blossom, 0.4 × 0.85 = 0.34
    // in each channel, while autumn keeps 0.
    const auto plain = Canopy::local(mesh(), dull, {{"a", Kind::Blossoms}, {"b", Kind::Autumn}});
    ASSERT_EQ(plain.size(), 2u);
    expect_near(plain[0].colour, {0.34f, 0.34f, 0.34f});
    EXPECT_EQ(plain[1].colour, (Point{0, 0, 0}));

    // A single vertex: a box of no size, still a canopy.
    Vertex single;
    single.material = 1;
    single.position = {7, -8, 9};
    // The image claims one texel but holds no bytes, so the colour has nothing to read.
    const std::vector<Material> one{morvek_test::own_material("a", Image{1, 1, {}})};
    const auto point = Canopy::local(std::vector<Vertex>{single}, one, {{"a", Kind::Autumn}});
    ASSERT_EQ(point.size(), 1u);
    EXPECT_EQ(point[0].lower, (Point{7, -8, 9}));
    EXPECT_EQ(point[0].upper, (Point{7, -8, 9}));
}

TEST(FoliageCanopy, APlacementEnclosesTheTurnedAndMovedBox) {
    const Canopy local{{0, -10, 0}, {10, 0, 20}, {0.5f, 0.25f, 0.125f}, true};
    const std::array<std::array<float, 3>, 3> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Canopy moved = Canopy::transformed(local, identity, {100, 5, -50}, std::nullopt);
    EXPECT_EQ(moved, (Canopy{{100, -5, -50}, {110, 5, -30}, local.colour, true}));

    // A quarter turn about y: x' = z, z' = -x.
    const std::array<std::array<float, 3>, 3> quarter{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    // Local z 0 to 20 becomes x 100 to 120, and local x 0 to 10 becomes z -60 to -50. The turn
    // swaps which end is smaller, so the bounds must be taken again after it.
    const Canopy turned = Canopy::transformed(local, quarter, {100, 5, -50}, std::nullopt);
    EXPECT_EQ(turned, (Canopy{{100, -5, -60}, {120, 5, -50}, local.colour, true}));

    // An eighth turn: the box around the diamond, wider than the box.
    const float r = std::sqrt(0.5f);
    const std::array<std::array<float, 3>, 3> eighth{{{r, 0, r}, {0, 1, 0}, {-r, 0, r}}};
    const Canopy square{{-10, 0, -10}, {10, 0, 10}, {}, false};
    // The corner (-10, -10) goes to x = -10r - 10r, about -14.1, past the -10 of the unturned box.
    const Canopy diamond = Canopy::transformed(square, eighth, {0, 0, 0}, std::nullopt);
    EXPECT_FLOAT_EQ(diamond.lower[0], -20 * r);
    EXPECT_FLOAT_EQ(diamond.upper[2], 20 * r);
}

TEST(FoliageCanopy, TheStoredFormIsNineFloatsAndABlossomByte) {
    const Canopy c{{1, 2, 3}, {4, 5, 6}, {0.5f, 0.25f, 1}, true};
    const std::vector<uint8_t> bytes = morvek_assets::codec::encode(c);
    ASSERT_EQ(bytes.size(), 9 * 4 + 1u);
    EXPECT_EQ(bytes.back(), 1);
    const auto back = morvek_assets::codec::decode<Canopy>(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c);
    // Byte 36 is the last, after nine floats of four bytes. A 2 there is an error and is not read
    // as true.
    morvek_test::expect_refused<Canopy>(bytes, {{"blossom 2", 36, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<Canopy>(bytes);
}

}  // namespace foliage_canopy_test
