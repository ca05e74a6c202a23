// Campaign surface edits: one stored edit per surface, none when back to the
// disc's state, and the points standing on a surface carried with it by the
// height rule of each game.
#include "pc/level_editor/campaign.h"

#include <gtest/gtest.h>

#include <functional>

#include "pc/level_editor/campaign/mesh.h"

namespace morvek_pc::level_editor::campaign {
namespace {

using morvek_assets::terrain::Node;

// A flat surface 1,000 units square at height 0: X0 = Z0 = 0, X1 = Z1 = 990.
constexpr Node kFlat{0, 0, {0, 0, 99, 99}, 0x0123, 0xFFFF};

Node with(Node n, const std::function<void(Node&)>& change) {
    change(n);
    return n;
}

Campaign on_surface(Source source = sources::Morvek{3, 1}) {
    Campaign c;
    c.source = source;
    c.start = {500, 0, 500};
    Actor a;
    a.name = "Guard";
    a.enabled = false;  // disabled characters are carried too
    a.spawn.position = {100, 0, 100};
    a.spawn.patrol = {{{200, 0, 200}, 0}, {{5000, 0, 200}, 0}};
    c.actors = {a};
    c.props = {{1, false, {300, 0, 300}, 0}};
    Pickup p;
    p.position = {400, 0, 400};
    c.pickups = {p};
    return c;
}

// The y of every point in the carrying order.
std::vector<int32_t> heights(const Campaign& c) {
    std::vector<int32_t> out{c.start[1]};
    for (const Actor& a : c.actors) {
        out.push_back(a.spawn.position[1]);
        for (const auto& [point, wait] : a.spawn.patrol) out.push_back(point[1]);
    }
    for (const auto& prop : c.props) out.push_back(prop.position[1]);
    for (const Pickup& p : c.pickups) out.push_back(p.position[1]);
    return out;
}

TEST(CampaignSurfaceEdit, OneEditPerSurfaceAndNoneWhenRestored) {
    Campaign c = on_surface();
    const Node raised = with(kFlat, [](Node& n) { n.y = -50; });
    const Node lowered = with(kFlat, [](Node& n) { n.y = 20; });
    c.edit_surface(Edit{{0, 1}, kFlat, raised, true}, false);
    c.edit_surface(Edit{{4, 2}, kFlat, raised, false}, false);
    // Edited again: one edit for the key, moved to the end, holding the new node.
    c.edit_surface(Edit{{0, 1}, kFlat, lowered, true}, false);
    ASSERT_EQ(c.terrain.size(), 2u);
    EXPECT_EQ(c.terrain[0].key, (std::array<uint64_t, 2>{4, 2}));
    EXPECT_EQ(c.terrain[1].key, (std::array<uint64_t, 2>{0, 1}));
    EXPECT_EQ(c.terrain[1].node, lowered);
    // Back to the disc's state: the key's edit goes.
    c.edit_surface(Edit{{0, 1}, kFlat, kFlat, true}, false);
    ASSERT_EQ(c.terrain.size(), 1u);
    EXPECT_EQ(c.terrain[0].key, (std::array<uint64_t, 2>{4, 2}));
    // A surface never edited, given its own state: nothing stored.
    c.edit_surface(Edit{{9, 9}, kFlat, kFlat, false}, true);
    EXPECT_EQ(c.terrain.size(), 1u);
    EXPECT_EQ(heights(c), std::vector<int32_t>(6, 0));
}

TEST(CampaignSurfaceEdit, WhatStandsOnTheSurfaceIsCarried) {
    struct Case {
        const char* name;
        Source source;
        Node node;
        bool carry;
        std::function<void(Campaign&)> place;  // before the edit
        std::vector<int32_t> expected;          // start, spawn, 2 patrol points, prop, pickup
    };
    const Source m1 = sources::Morvek{3, 1};
    const Source m2 = sources::Morvek2{4, 0, Edition::Europe};
    const Node raised = with(kFlat, [](Node& n) { n.y = -50; });
    const std::vector<Case> cases = {
        // The second patrol point lies off the surface.
        {"raised 0.5 m", m1, raised, true, {}, {-500, -500, -500, 0, -500, -500}},
        {"carry flag clear", m1, raised, false, {}, {0, 0, 0, 0, 0, 0}},
        {"only the low attribute bits", m1, with(kFlat, [](Node& n) { n.attributes = 0x3FFF; }), true, {},
         {0, 0, 0, 0, 0, 0}},
        {"200 and 201 units off the surface", m1, raised, true,
         [](Campaign& c) {
             c.start[1] = 200;
             c.actors[0].spawn.position[1] = -201;
             c.props[0].position[1] = -200;
         },
         {-300, -201, -500, 0, -700, -500}},
        {"first game: x = X1 + 9 is over", m1, raised, true, [](Campaign& c) { c.start[0] = 999; },
         {-500, -500, -500, 0, -500, -500}},
        {"first game: x = X1 + 10 is not", m1, raised, true, [](Campaign& c) { c.start[0] = 1000; },
         {0, -500, -500, 0, -500, -500}},
        {"second game: x = X1 is not", m2, raised, true, [](Campaign& c) { c.start[0] = 990; },
         {0, -500, -500, 0, -500, -500}},
        {"second game: x = X1 - 1 is", m2, raised, true, [](Campaign& c) { c.start[0] = 989; },
         {-500, -500, -500, 0, -500, -500}},
    };
    for (const Case& c : cases) {
        Campaign campaign = on_surface(c.source);
        if (c.place) c.place(campaign);
        campaign.edit_surface(Edit{{0, 0}, kFlat, c.node, true}, c.carry);
        EXPECT_EQ(heights(campaign), c.expected) << c.name;
    }
}

TEST(CampaignSurfaceEdit, ARampCarriesByThePointsOwnRampParameter) {
    // First game, along X: x0 0, x1 9, dy 100; at x = 50, l = 50 / 100.
    const Node small{0, 0, {0, 0, 9, 9}, 0, 0xFFFF};
    Campaign c = on_surface();
    c.start = {50, 0, 50};
    c.actors[0].spawn.position = {25, 0, 90};
    c.edit_surface(Edit{{0, 0}, small, with(small, [](Node& n) {
                            n.attributes = 0x4000;
                            n.dy = 100;
                        }),
                        true},
                   true);
    EXPECT_EQ(c.start[1], 500);
    EXPECT_EQ(c.actors[0].spawn.position[1], 250);
    // The current surface is the stored edit's: flattening it again carries
    // the points back down by the ramp's height under them.
    c.edit_surface(Edit{{0, 0}, small, small, true}, true);
    EXPECT_EQ(c.start[1], 0);
    EXPECT_EQ(c.actors[0].spawn.position[1], 0);
    EXPECT_TRUE(c.terrain.empty());
}

TEST(CampaignSurfaceHeight, RampCodesOfBothGames) {
    // Bounds 0 to 99: the first game's ramp runs over 1,000 units, the
    // second game's, without the far-edge allowance, over 990.
    const std::array<float, 3> at{250.0f, 0.0f, 750.0f};
    struct Case {
        uint16_t attributes;
        bool second;
        float expected;
    };
    const float h = 100.0f * 10.0f;  // dy 100
    const Case cases[] = {
        {0x0000, false, 0.0f}, {0x4000, false, h * (250.0f / 1000.0f)}, {0x8000, false, h * (750.0f / 1000.0f)},
        {0xC000, false, 0.0f}, {0x0000, true, 0.0f},                      {0x4000, true, 0.0f},
        {0x8000, true, h * (250.0f / 990.0f)},                            {0xC000, true, h * (750.0f / 990.0f)},
    };
    for (const Case& c : cases) {
        const Node n{0, 100, {0, 0, 99, 99}, uint16_t(c.attributes | 0x0055), 0xFFFF};
        EXPECT_FLOAT_EQ(mesh::height(n, at, c.second), c.expected) << std::hex << c.attributes << " " << c.second;
    }
}

}  // namespace
}  // namespace morvek_pc::level_editor::campaign
