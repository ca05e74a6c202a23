// Blood coats on weapons: what a contact coats, how a coat dries, slides,
// drips and flings, the 128-coat limit, the frame's triangles and the
// saved form.
#include "pc/visuals/blood/weapons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/settings/blood.h"
#include "pc/visuals/models/meshes.h"
#include "tests/support/vertex_builder.h"

namespace blood_weapons_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace weapons = blood::weapons;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
namespace codec = morvek_assets::codec;
using morvek_core::math::Matrix;
using morvek_pc::visuals::interpolation::Part;
using Vertex = rm::Vertex;
using Point = std::array<float, 3>;

// The key shared by these tests, with the rendered flag off as in normalised keys.
const Part kSword = part::Actor{3, 40, 9, false};
const Matrix kStill{morvek_core::math::kIdentityRotation, {0, 0, 0}};

Matrix at(int32_t x, int32_t y, int32_t z) { return Matrix{morvek_core::math::kIdentityRotation, {x, y, z}}; }

// Flow and coverage are percentages. The defaults give no sliding, full coverage and blood on
// non-metal faces too.
morvek_pc::settings::blood::Blood coats(uint16_t flow = 0, bool metal_only = false) {
    morvek_pc::settings::blood::Blood s;
    s.weapons = true;
    s.weapon_flow = flow;
    s.weapon_metal_only = metal_only;
    s.weapon_coverage = 100;
    return s;
}

// A blade along +x: one triangle reaching 100 units out, normals unset.
std::vector<Vertex> blade(uint32_t flags = 0) {
    // The vertex at x 100 is the farthest from the origin, so it is the tip from which drops are
    // shed.
    return morvek_test::VertexBuilder().flags(flags).triangle({0, 0, 0}, {100, 0, 0}, {0, 10, 0}).build();
}

// Captures its own copy of the mesh, so the source stays valid after the caller's vector has gone.
weapons::MeshSource source(std::vector<Vertex> mesh) {
    return [mesh] { return mesh; };
}

weapons::Weapons coated(const std::vector<Vertex>& mesh = blade(), uint16_t flow = 0, uint64_t tick = 1) {
    weapons::Weapons w;
    w.contact(kSword, kStill, tick, coats(flow), source(mesh));
    return w;
}

// ---- Contact ------------------------------------------------------------------

TEST(BloodWeaponContact, ANewCoatStartsWetAndEachContactAddsUpToAFullCoat) {
    weapons::Weapons w = coated();
    ASSERT_EQ(w.coatings.size(), 1u);
    const weapons::Coating& coat = w.coatings.at(kSword);
    EXPECT_FLOAT_EQ(coat.amount, 0.7f);
    EXPECT_EQ(coat.wetness, 1.0f);
    EXPECT_EQ(coat.contact_tick, 1u);

    // A second contact of the same tick, and one later: the mesh is not
    // read again.
    bool read = false;
    // Notes whether the mesh is asked for. An existing coat must be refreshed without it, since
    // its vertices are already stored.
    const weapons::MeshSource watched = [&] {
        read = true;
        return blade();
    };
    // Lowered so the next contact visibly restores the wetness to 1.
    w.coatings.at(kSword).wetness = 0.2f;
    w.contact(kSword, kStill, 1, coats(), watched);
    EXPECT_EQ(w.coatings.at(kSword).amount, 1.0f);
    EXPECT_EQ(w.coatings.at(kSword).wetness, 1.0f);
    // A contact turns an amount that is not a number back into a full coat, so the bad value does
    // not persist.
    w.coatings.at(kSword).amount = std::numeric_limits<float>::quiet_NaN();
    w.contact(kSword, kStill, 5, coats(), watched);
    EXPECT_EQ(w.coatings.at(kSword).amount, 1.0f);
    EXPECT_EQ(w.coatings.at(kSword).contact_tick, 5u);
    EXPECT_FALSE(read);
}

TEST(BloodWeaponContact, WhichTrianglesTakeBlood) {
    const uint32_t metal = rm::WEAPON_METAL;
    // Makes one triangle per flag value, moved 10 further along x each time, so the vertex count
    // tells how many faces took blood.
    const auto mesh = [](std::initializer_list<uint32_t> flags) {
        morvek_test::VertexBuilder b;
        float x = 10;
        for (const uint32_t f : flags) {
            b.flags(f).triangle({x, 0, 0}, {x + 5, 0, 0}, {x, 5, 0});
            x += 10;
        }
        return b.build();
    };
    struct Case {
        const char* name;
        std::vector<Vertex> mesh;
        bool metal_only;
        size_t vertices;
    };
    // Three vertices per coated face. In the first row two of three triangles qualify, giving 6.
    // In the fourth, the translucent metal triangle switches the metal rule on but takes no blood
    // itself, and the plain one then fails the rule, giving 0. The double-sided triangle counts
    // twice, front and back.
    const std::vector<Case> cases = {
        {"no metal anywhere: all but the translucent", mesh({0, rm::TRANSLUCENT, rm::TEXTURED}), true, 6},
        {"metal present: only metal triangles", mesh({0, metal, metal | rm::TEXTURED, rm::TRANSLUCENT}), true, 6},
        {"metal present, rule off: all but the translucent", mesh({0, metal, rm::TRANSLUCENT}), false, 6},
        {"a translucent metal triangle still makes the weapon metal", mesh({0, metal | rm::TRANSLUCENT}), true, 0},
        {"a double-sided triangle gets a back face", mesh({rm::DOUBLE_SIDED}), false, 6},
        {"nothing takes blood: no coat", mesh({rm::TRANSLUCENT}), false, 0},
        {"a trailing incomplete triangle is ignored", [] {
             // Five vertices: one whole triangle and two left over, which cannot form another.
             auto m = blade();
             m.push_back(m[0]);
             m.push_back(m[1]);
             return m;
         }(), false, 3},
    };
    for (const Case& c : cases) {
        weapons::Weapons w;
        w.contact(kSword, kStill, 1, coats(0, c.metal_only), source(c.mesh));
        const size_t got = w.coatings.contains(kSword) ? w.coatings.at(kSword).vertices.size() : 0;
        EXPECT_EQ(got, c.vertices) << c.name;
        // When no face takes blood, no entry is made at all, rather than one with an empty vertex
        // list.
        EXPECT_EQ(w.coatings.contains(kSword), c.vertices > 0) << c.name;
    }
}

TEST(BloodWeaponContact, CoatVerticesFaceOutArePushedOffAndCarryTheirPattern) {
    // (0,0,0), (100,0,0), (0,10,0) turn clockwise seen from -z (y down),
    // the side the face is drawn for: its outward normal is -z. Corner
    // normals: unset (takes -z), already out, pointing into the blade
    // (turned).
    auto mesh = morvek_test::VertexBuilder()
                    .flags(rm::TEXTURED | rm::WEAPON_METAL | rm::SCENERY | rm::DOUBLE_SIDED)
                    .triangle({0, 0, 0}, {100, 0, 0}, {0, 10, 0})
                    .build();
    // Already on the outward side, so it is kept as it is, length 2 included. The next one points
    // inward and is negated to -3, again without being scaled.
    mesh[1].normal = {0, 0, -2};
    mesh[2].normal = {0, 0, 3};
    weapons::Weapons w;
    // The weapon stands at x 1000, so the tip is 100 in its own space and 1100 in the world; the
    // coat stores both.
    w.contact(kSword, at(1000, 0, 0), 4, coats(), source(mesh));
    const weapons::Coating& coat = w.coatings.at(kSword);
    ASSERT_EQ(coat.vertices.size(), 6u);
    EXPECT_EQ(coat.tip, (Point{100, 0, 0}));
    EXPECT_EQ(coat.tip_world, (Point{1100, 0, 0}));
    EXPECT_EQ(coat.vertices[0].normal, (Point{0, 0, -1}));
    EXPECT_EQ(coat.vertices[1].normal, (Point{0, 0, -2}));
    EXPECT_EQ(coat.vertices[2].normal, (Point{0, 0, -3}));
    // Front face 1.2 out along -z, in front of the face the weapon draws;
    // the back copy (a, c, b) 1.2 along +z.
    EXPECT_EQ(coat.vertices[1].position, (Point{100, 0, -1.2f}));
    // The back copy swaps its last two corners to face the other way, so index 4 is the third
    // corner and index 5 the second.
    EXPECT_EQ(coat.vertices[4].position, (Point{0, 10, 1.2f}));
    EXPECT_EQ(coat.vertices[5].position, (Point{100, 0, 1.2f}));
    EXPECT_EQ(coat.vertices[5].normal, (Point{0, 0, 2}));
    // The pattern from the position before the push.
    EXPECT_FLOAT_EQ(coat.vertices[1].color[0], 0.8f);
    EXPECT_FLOAT_EQ(coat.vertices[2].color[1], 0.06f);
    EXPECT_EQ(coat.vertices[2].color[2], 0.0f);
    // The texture and metal flags of the mesh carry over to the front and back vertices alike.
    for (const Vertex& v : coat.vertices)
        EXPECT_EQ(v.flags, rm::TEXTURED | rm::WEAPON_METAL | 0x8001830u);
}

TEST(BloodWeaponContact, TheTipIsTheFarthestVertexTheLaterOnTies) {
    // The three corners are all 50 from the origin, so the last one, on z, must win.
    const auto mesh = morvek_test::VertexBuilder().triangle({0, 50, 0}, {50, 0, 0}, {0, 0, 50}).build();
    EXPECT_EQ(coated(mesh).coatings.at(kSword).tip, (Point{0, 0, 50}));
}

TEST(BloodWeaponContact, TheSecondGamesMeshIsExpandedThroughItsIndices) {
    morvek_pc::visuals::models::Meshes set;
    morvek_pc::visuals::models::Mesh mesh;
    mesh.vertices = blade();
    mesh.vertices.push_back(mesh.vertices[0]);
    mesh.vertices.back().position = {0, -10, 0};
    // Both triangles use vertices 0 and 1, so four stored vertices expand to six in the coat.
    mesh.triangles = {{0, 1, 2}, {3, 1, 0}};
    set.meshes[77] = mesh;
    weapons::Weapons w;
    w.contact(kSword, kStill, 1, coats(), set, 77);
    ASSERT_EQ(w.coatings.at(kSword).vertices.size(), 6u);
    // Coat vertex 3 is the first corner of the second triangle, which is mesh vertex 3. The push
    // goes along z, so its y of -10 is unchanged.
    EXPECT_EQ(w.coatings.at(kSword).vertices[3].position[1], -10.0f);
    // A different part key is used, so a coat made by mistake would raise the count to 2.
    w.contact(Part{part::Actor{3, 41, 9, false}}, kStill, 1, coats(), set, 78);
    EXPECT_EQ(w.coatings.size(), 1u);  // an identity the set lacks
}

// ---- Advance -----------------------------------------------------------------

TEST(BloodWeaponAdvance, AnAbsentWeaponLosesItsCoatAnUndrawnOneKeepsIt) {
    weapons::Weapons w = coated();
    const weapons::Weapons before = w;
    std::vector<blood::Drop> drops;
    // The weapon is present but has no matrix, so nothing changes, not even its wetness. The flag
    // beside the key says whether its owner is attacking.
    w.advance(2, {{kSword, false}}, {}, drops, coats());
    EXPECT_EQ(w, before);
    // The reverse case: a matrix without presence. The coat is erased and sheds nothing on the
    // way.
    w.advance(3, {}, {{kSword, kStill}}, drops, coats());
    EXPECT_TRUE(w.coatings.empty());
    EXPECT_TRUE(drops.empty());
}

TEST(BloodWeaponAdvance, WithoutFlowItDriesDripsFromTheTipEverySixtyTicksAndNeverSlides) {
    weapons::Weapons w = coated();
    std::vector<blood::Drop> drops;
    const weapons::Matrices here{{kSword, at(0, -500, 0)}};
    std::vector<uint64_t> dripped;
    // Updates 2 to 130 are 129 drying steps after the contact at tick 1.
    for (uint64_t tick = 2; tick <= 130; ++tick) {
        const size_t before = drops.size();
        w.advance(tick, {{kSword, false}}, here, drops, coats(0));
        if (drops.size() > before) dripped.push_back(tick);
    }
    // Drips fall on multiples of 60 in the tick number; they are not counted from the contact.
    EXPECT_EQ(dripped, (std::vector<uint64_t>{60, 120}));
    const weapons::Coating& coat = w.coatings.at(kSword);
    EXPECT_EQ(coat.flow, (Point{0, 0, 0}));
    EXPECT_EQ(drops[0].origin, blood::DropOrigin::Weapon);
    EXPECT_EQ(drops[0].position, (Point{100, -500, 0}));  // the tip in the world
    EXPECT_EQ(drops[0].velocity, (Point{0, 8, 0}));
    EXPECT_EQ(drops[0].life, 90u);
    float wet = 1.0f;
    // Repeats the same 129 float subtractions, because the comparison is exact and a single
    // multiplication could round differently.
    for (int i = 0; i < 129; ++i) wet = std::max(wet + -0.000555555569f, 0.0f);
    EXPECT_EQ(coat.wetness, wet);
}

TEST(BloodWeaponAdvance, WithFlowTheBloodSlidesDownAndDripsFromTheLowestPoint) {
    weapons::Weapons w = coated(blade(), 100);
    std::vector<blood::Drop> drops;
    // Turned a quarter about z: local +x points down the world's +y.
    const Matrix turned{morvek_core::math::Rotation{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}}, {0, 0, 0}};
    w.advance(30, {{kSword, false}}, {{kSword, turned}}, drops, coats(100));
    const weapons::Coating& coat = w.coatings.at(kSword);
    const float wet = 1.0f + -0.000555555569f;
    // The world's down direction in the blade's own space is +x.
    EXPECT_EQ(coat.previous_flow, (Point{0, 0, 0}));
    // One drying step comes before the slide, so a full flow of 8 is scaled by the wetness left
    // after it.
    EXPECT_FLOAT_EQ(coat.flow[0], 8.0f * wet);
    EXPECT_EQ(coat.flow[1], 0.0f);
    ASSERT_EQ(drops.size(), 1u);  // period round(60 / 2) = 30
    // The lowest coat vertex: the tip pushed 1.2 out along -z, in the world.
    EXPECT_FLOAT_EQ(drops[0].position[1], 100.0f);
    // The turn is about z, so the push of 1.2 along -z reaches the world unchanged.
    EXPECT_FLOAT_EQ(drops[0].position[2], -1.2f);
}

TEST(BloodWeaponAdvance, FlingsFollowTheSwingWithinItsBounds) {
    struct Case {
        // The coat is made at the origin and advanced once at the given tick, so the distance
        // moved is also the tip's travel for that update.
        const char* name;
        uint64_t tick;
        bool attacking;
        int32_t moved;  // along x this tick
        bool drop;
        Point velocity;
        uint16_t flow = 0;
    };
    // A fling carries 0.6 of the tip's travel: 100 gives 60, and 300 is cut to 160 first, giving
    // 96. A travel of 75 is too slow and 1,500 too far. On tick 60 the teleported weapon still
    // drips, with the plain downward velocity of 8.
    const std::vector<Case> cases = {
        {"swing on an even tick", 2, true, 100, true, {60, 0, 0}},
        {"swing on an odd tick off the period", 3, true, 100, false, {}},
        // Flow 10 %: the period is round(60 / 1.1) = 55.
        {"swing on an odd tick on the period", 55, true, 100, true, {60, 0, 0}, 10},
        {"long swing shortened to 160", 4, true, 300, true, {96, 0, 0}},
        {"a teleport of 1,500 does not fling", 2, true, 1500, false, {}},
        {"a slow swing only drips on the period", 2, true, 75, false, {}},
        {"not attacking", 2, false, 100, false, {}},
        {"teleported on the period drips", 60, true, 1500, true, {0, 8, 0}},
    };
    for (const Case& c : cases) {
        weapons::Weapons w = coated();
        std::vector<blood::Drop> drops;
        w.advance(c.tick, {{kSword, c.attacking}}, {{kSword, at(c.moved, 0, 0)}}, drops, coats(c.flow));
        ASSERT_EQ(drops.size(), c.drop ? 1u : 0u) << c.name;
        if (!c.drop) continue;
        for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(drops[0].velocity[i], c.velocity[i]) << c.name;
        // The drop leaves from the tip's new place: moved 100, the tip at 100 is now at 200.
        EXPECT_EQ(drops[0].position, (Point{float(c.moved) + 100, 0, 0})) << c.name;
        const float wet = 1.0f + -0.000555555569f;
        // A drip costs 0.008 and a fling 0.055, both scaled by the wetness after one drying step.
        // The downward speed of 8 tells them apart here.
        const float spent = c.velocity[1] == 8 ? 0.008f * wet : 0.055f * wet;
        EXPECT_FLOAT_EQ(w.coatings.at(kSword).amount, 0.7f - spent) << c.name;
    }
}

TEST(BloodWeaponAdvance, AThinCoatKeepsItsFloorAndStopsShedding) {
    weapons::Weapons w = coated();
    // One drip would leave about 0.077, below the floor, so the amount is held at 0.08.
    w.coatings.at(kSword).amount = 0.085f;
    std::vector<blood::Drop> drops;
    const weapons::Matrices here{{kSword, kStill}};
    w.advance(60, {{kSword, false}}, here, drops, coats(0));
    EXPECT_EQ(w.coatings.at(kSword).amount, 0.08f);
    // Tick 120 is on the period, but a coat at its floor sheds nothing, so the list still holds
    // the one drop.
    w.advance(120, {{kSword, false}}, here, drops, coats(0));
    EXPECT_EQ(drops.size(), 1u);

    // A full drop list suppresses the drip.
    weapons::Weapons full = coated();
    // 128 drops fill the list. The drip is then neither added nor charged, and the amount stays at
    // 0.7.
    std::vector<blood::Drop> many(128);
    full.advance(60, {{kSword, false}}, here, many, coats(0));
    EXPECT_EQ(many.size(), 128u);
    EXPECT_FLOAT_EQ(full.coatings.at(kSword).amount, 0.7f);
}

TEST(BloodWeaponAdvance, The129thCoatEvictsTheOldestContact) {
    weapons::Weapons w;
    weapons::Present present;
    for (size_t i = 0; i < 129; ++i) {
        const Part key = part::Actor{i, 1, 9, false};
        // Tick 50 is the oldest, given to the middle coat.
        w.contact(key, kStill, i == 64 ? 50 : 100 + i, coats(), source(blade()));
        present[key] = false;
    }
    std::vector<blood::Drop> drops;
    // The weapons are all present but have no matrices, so the limit is the one reason for a coat
    // to go. The others were touched at ticks 100 to 228 and number 64 at tick 50, which shows
    // that age decides and not key order.
    w.advance(1000, present, {}, drops, coats());
    EXPECT_EQ(w.coatings.size(), 128u);
    EXPECT_FALSE(w.coatings.contains(Part{part::Actor{64, 1, 9, false}}));
}

// ---- The frame ---------------------------------------------------------------

TEST(BloodWeaponAppend, TheFrameBlendsTheFlowAndShowsCoverage) {
    weapons::Weapons w = coated(blade(), 100);
    weapons::Coating& coat = w.coatings.at(kSword);
    coat.flow = {10, 0, 0};
    coat.previous_flow = {0, 0, 0};
    coat.amount = 0.5f;
    coat.wetness = 0.5f;
    const Matrix turned{morvek_core::math::Rotation{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}}, {5, 6, 7}};
    const weapons::Matrices here{{kSword, turned}};
    struct Case {
        const char* name;
        float blend;
        uint16_t flow, coverage;
        float red, blue, opacity;
    };
    const float red = coat.vertices[1].color[0];
    // Half way between flows 0 and 10 is 5, and red falls by 0.008 × 5 × wetness 0.5, which is
    // 0.02. Opacity is amount times coverage: 0.5 at 300 % would be 1.5 and is capped at 1. With
    // flow off, neither the slide nor the wetness shows.
    const std::vector<Case> cases = {
        {"half way", 0.5f, 100, 100, red - 0.008f * 5 * 0.5f, 0.5f, 0.5f},
        {"blend NaN is the previous update", std::numeric_limits<float>::quiet_NaN(), 100, 100, red, 0.5f, 0.5f},
        {"blend above 1 is the last update", 3.0f, 100, 300, red - 0.008f * 10 * 0.5f, 0.5f, 1.0f},
        {"without flow nothing is wet", 1.0f, 0, 100, red, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        auto s = coats(c.flow);
        s.weapon_coverage = c.coverage;
        // Starts with one vertex already in the list, so the frame must add to it and not replace
        // it. Coat vertex 1 is therefore at index 2.
        std::vector<Vertex> out(1);
        w.append(out, here, s, c.blend);
        ASSERT_EQ(out.size(), 1 + coat.vertices.size()) << c.name;
        const Vertex& v = out[2];
        EXPECT_FLOAT_EQ(v.color[0], c.red) << c.name;
        EXPECT_EQ(v.color[2], c.blue) << c.name;
        EXPECT_FLOAT_EQ(v.opacity, c.opacity) << c.name;
        // (100, 0, -1.2) turned to (0, 100, -1.2), then moved.
        EXPECT_FLOAT_EQ(v.position[0], 5.0f) << c.name;
        EXPECT_FLOAT_EQ(v.position[1], 106.0f) << c.name;
        EXPECT_FLOAT_EQ(v.position[2], 5.8f) << c.name;
        EXPECT_EQ(v.normal, (Point{0, 0, -1})) << c.name;
    }
    std::vector<Vertex> none;
    // A coat whose weapon has no matrix this frame is left out.
    w.append(none, {}, coats(100), 0.5f);
    EXPECT_TRUE(none.empty());
}

TEST(BloodWeaponCoating, TheSavedFormRoundTrips) {
    weapons::Weapons w = coated(morvek_test::VertexBuilder()
                                    .flags(rm::DOUBLE_SIDED)
                                    .triangle({0, 0, 0}, {3, 0, 0}, {0, 4, 0})
                                    .build());
    // Three different values, so a saved form that swapped or dropped a component would not
    // compare equal.
    w.coatings.at(kSword).flow = {1, 2, 3};
    // Too large for 32 bits, so the tick must be saved at its full width.
    w.coatings.at(kSword).contact_tick = 1ull << 40;
    EXPECT_EQ(codec::decode<weapons::Weapons>(codec::encode(w)).value(), w);
}

}  // namespace
}  // namespace blood_weapons_test
