// The inspection overlay of the second game: the overlay builder, the
// collision pieces and the floor pick, the sound markers and their pick,
// and what the overlay draws of a running mission.
#include "pc/morvek2/native/inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pc/debug/camera.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/inspection/sounds.h"
#include "pc/morvek2/native/inspection/surfaces.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::inspection {
namespace inspection_test {
namespace {

using debug::overlay::Builder;
using debug::overlay::Colour;
using debug::overlay::Label;
using debug::overlay::Vec3;
using morvek_assets::terrain::Node;
using morvek_test::SessionDisc;
namespace m2 = morvek_core::morvek2;

// Bounds, level and rise are in tenths of a world unit: the cases below turn a node at x 10 to 30
// and y -5 into corners at x 100 to 300 and y -50. The default mask sets all sixteen bits, one for
// each quarter cell, so the node is whole unless a test passes its own.
Node node(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, int16_t dy, uint16_t attributes,
          uint16_t mask = 0xFFFF) {
    Node n;
    n.y = y;
    n.dy = dy;
    n.bounds = {x0, z0, x1, z1};
    n.attributes = attributes;
    n.division = mask;
    return n;
}

// A camera above and behind the origin looking at it.
glm::mat4 view(float aspect = 4.0f / 3.0f) {
    debug::camera::Camera camera;
    camera.position = {0, -6000, -8000};
    // Up is -y, so the eye stands 6000 above and 8000 behind the origin. atan(6000 / 8000) is
    // 0.6435, and that pitch puts the origin on the view axis. A change to the position needs a
    // new pitch.
    camera.pitch = -0.6435f;
    return camera.matrix(aspect);
}

// Six vertices a primitive: how many of each colour.
std::map<std::array<float, 3>, size_t> primitives(const debug::overlay::Drawn& d) {
    std::map<std::array<float, 3>, size_t> out;
    // The first vertex's colour stands for its whole group of six. The bound i + 5 < size keeps a
    // short tail from being counted and makes an empty list give an empty map.
    for (size_t i = 0; i + 5 < d.geometry.vertices.size(); i += 6) ++out[d.geometry.vertices[i].color];
    return out;
}

// Counts primitives, not shapes: a line or a surface quad counts as 1 and a box as 12, one for
// each edge. A colour that was not drawn gives 0 instead of a failed lookup.
size_t count_of(const debug::overlay::Drawn& d, const Colour& c) {
    const auto p = primitives(d);
    const auto it = p.find(c);
    return it == p.end() ? 0 : it->second;
}

// Returns the first label whose text starts with the prefix, or null. The pointer leads into
// d.labels, so the Drawn must be a named variable that outlives it.
const Label* label_with(const debug::overlay::Drawn& d, const std::string& prefix) {
    for (const Label& l : d.labels)
        if (l.text.rfind(prefix, 0) == 0) return &l;
    return nullptr;
}

// ---- The builder ----------------------------------------------------------

TEST(DebugOverlayBuilder, LinesAreCutAtTheNearPlaneAndDropBehindTheCamera) {
    debug::camera::Camera camera;  // at the origin looking along +z
    Builder b(camera.matrix(1.0f), 1.0f, false);
    b.line({0, 0, -100}, {10, 0, -200}, {1, 0, 0});
    EXPECT_TRUE(b.vertices().empty());
    // One end lies behind the camera and one before it, so the line is shortened to the visible
    // part and still makes a single quad of six vertices.
    b.line({0, 0, -100}, {0, 100, 1000}, {1, 0, 0});
    ASSERT_EQ(b.vertices().size(), 6u);
    for (const auto& v : b.vertices()) {
        EXPECT_EQ(v.flags, 66u);
        EXPECT_GE(v.position[2], 0.0f);
        EXPECT_EQ(v.opacity, 1.0f);
    }
    b.line({0, 0, 500}, {0, 0, 500}, {1, 0, 0});  // a point still adds its quad
    EXPECT_EQ(b.vertices().size(), 12u);
    b.box_at({-100, -100, 1900}, {100, 100, 2100}, {0, 1, 0});
    // A box is twelve edges of six vertices each, 72 in all, added to the two lines' 12.
    EXPECT_EQ(b.vertices().size(), 12u + 72u);
    // finish() is called on an rvalue and takes the builder's contents, so the checks on
    // vertices() have to come first.
    const auto drawn = std::move(b).finish();
    ASSERT_EQ(drawn.geometry.batches.size(), 1u);
    // The single batch has to reach the end of the list: 6 for the cut line, 6 for the point and
    // 72 for the box make 84.
    EXPECT_EQ(drawn.geometry.batches[0].range.end, 84u);
}

TEST(DebugOverlayBuilder, XrayPutsLinesAtDepthZeroAndMarksSurfaces) {
    debug::camera::Camera camera;
    for (const bool xray : {false, true}) {
        Builder b(camera.matrix(1.0f), 1.0f, xray);
        b.line({0, 0, 1000}, {100, 0, 2000}, {1, 1, 1});
        b.surface({Vec3{0, 0, 1000}, Vec3{100, 0, 1000}, Vec3{0, 0, 1100}, Vec3{100, 0, 1100}}, {1, 1, 1});
        // Vertices keep the order of the calls: 0 to 5 belong to the line and 6 to 11 to the
        // surface. The index ranges below rest on this.
        ASSERT_EQ(b.vertices().size(), 12u);
        // Comparing the equality with xray tests both ways at once: depth is exactly 0 with xray
        // on, and differs from 0 for each of these vertices with it off.
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(b.vertices()[i].position[2] == 0.0f, xray);
        // The two surface values differ by 128, the one bit that xray adds.
        for (size_t i = 6; i < 12; ++i) EXPECT_EQ(b.vertices()[i].flags, xray ? 208u : 80u);
        // A surface keeps its world coordinates in the vertices, with or without xray, whereas a
        // line's vertices are already projected.
        EXPECT_EQ(b.vertices()[6].position, (Vec3{0, 0, 1000}));
        EXPECT_EQ(b.vertices()[9].position, (Vec3{100, 0, 1000}));  // corner 1 starts the second triangle
    }
    // A builder that was given nothing still finishes with one batch, so code that reads
    // batches[0] finds one for an empty overlay too.
    EXPECT_EQ(std::move(Builder(glm::mat4(1.0f), 1.0f, false)).finish().geometry.batches.size(), 1u);
}

TEST(DebugOverlayBuilder, LabelsOnlyInsideTheMarginInFrontOfTheCamera) {
    const Builder b(glm::mat4(1.0f), 1.0f, false);  // clip space is world space
    // Clip range -1 to 1 becomes a screen fraction from 0 to 1: x 0.5 gives (0.5 + 1) / 2 = 0.75,
    // and y 0 gives 0.5.
    EXPECT_EQ(b.project({0.5f, 0.0f, 0.5f}), (std::array<float, 2>{0.75f, 0.5f}));
    // 0.95 is still inside the clip range, so it is the margin that refuses it; the next check
    // does the same for y. This keeps label text from starting at the very edge.
    EXPECT_FALSE(b.project({0.95f, 0.0f, 0.5f}));
    EXPECT_FALSE(b.project({0.0f, -0.9f, 0.5f}));
    EXPECT_FALSE(b.project({0.0f, 0.0f, -0.1f}));
    debug::camera::Camera camera;
    const Builder c(camera.matrix(1.0f), 1.0f, false);
    EXPECT_TRUE(c.project({0, 0, 1000}));
    // Dividing by a negative w would bring this point back to the centre of the screen, so the
    // projection has to refuse it by its sign before any range check could accept it.
    EXPECT_FALSE(c.project({0, 0, -1000}));  // exactly behind
}

TEST(DebugOverlayBuilder, ActorLabelsAreGreyWhileSuspendedEvenWhenSelected) {
    Builder b(glm::mat4(1.0f), 1.0f, false);
    debug::inspection::Actor a;
    a.index = 3;
    a.kind = 0x2a;
    a.health = 40;
    a.height = 100;
    a.position = {0, 400, 0.5f};  // the anchor 400 units up lies at the centre
    // The second argument is the index of the selected actor. Here it matches a.index, and in the
    // third call, with 4, it does not.
    b.actor(a, 3);
    a.suspended = true;
    b.actor(a, 3);
    a.suspended = false;
    b.actor(a, 4);
    ASSERT_EQ(b.labels().size(), 3u);
    // The index and health are printed in decimal and the kind in hex: 0x2a appears as 2a and
    // health 40 as 40.
    EXPECT_EQ(b.labels()[0].text, "#3 2a HP 40");
    EXPECT_EQ(b.labels()[0].position, (std::array<float, 2>{0.5f, 0.5f}));
    EXPECT_EQ(b.labels()[0].colour, (Colour{1.0f, 0.85f, 0.2f}));
    // This actor was selected as well, so the grey of a suspended actor has to be chosen ahead of
    // the selection's yellow.
    EXPECT_EQ(b.labels()[1].colour, (Colour{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(b.labels()[2].colour, (Colour{0.7f, 0.95f, 1.0f}));
}

// ---- Collision pieces and the floor pick ----------------------------------

TEST(Morvek2NativeInspection, CollisionPiecesFollowMaskAndSlope) {
    // `first` lists the corners as (x0, z0), (x1, z0), (x0, z1), (x1, z1), the order in which
    // Builder::surface takes them.
    struct Case {
        const char* name;
        Node n;
        size_t count;
        std::array<Vec3, 4> first;
    };
    // The attribute's top bits choose the slope: 0x4000 is flat and ignores dy (the 99 leaves no
    // trace), 0x8000 rises along x and 0xC000 along z. Mask bits run row by row, so bit 6 is row
    // 1, column 2. In a node 40 wide that quarter spans x 20 to 30, where a rise of -40 gives -20
    // and -30, hence corners at -200 and -300.
    const std::vector<Case> cases = {
        {"whole flat", node(10, 20, 30, 60, -5, 99, 0x4000), 1,
         {Vec3{100, -50, 200}, Vec3{300, -50, 200}, Vec3{100, -50, 600}, Vec3{300, -50, 600}}},
        {"rising along x", node(0, 0, 40, 20, 0, -40, 0x8000), 1,
         {Vec3{0, 0, 0}, Vec3{400, -400, 0}, Vec3{0, 0, 200}, Vec3{400, -400, 200}}},
        {"rising along z", node(0, 0, 40, 20, 0, -40, 0xC000), 1,
         {Vec3{0, 0, 0}, Vec3{400, 0, 0}, Vec3{0, -400, 200}, Vec3{400, -400, 200}}},
        {"quarter column 2 row 1 and one more", node(0, 0, 40, 40, 0, -40, 0x8000, (1 << 6) | (1 << 15)), 2,
         {Vec3{200, -200, 100}, Vec3{300, -300, 100}, Vec3{200, -200, 200}, Vec3{300, -300, 200}}},
        {"no extent", node(5, 5, 5, 30, 0, 0, 0x4000), 0, {}},
        {"reversed", node(0, 30, 10, 20, 0, 0, 0x4000), 0, {}},
        {"empty mask", node(0, 0, 10, 10, 0, 0, 0x4000, 0), 0, {}},
    };
    for (const Case& c : cases) {
        const auto p = surfaces::surfaces(c.n);
        EXPECT_EQ(p.count, c.count) << c.name;
        // The first quad is compared only when both counts are above zero, since the cases without
        // pieces have no meaningful corners.
        if (p.count && c.count) {
            EXPECT_EQ(p.quads[0], c.first) << c.name;
        }
    }
}

TEST(Morvek2NativeInspection, FloorPickTakesTheTerrainLevelAndIgnoresWalls) {
    // One cell holds four nodes: a floor at -300, a ceiling at -800 over it, a face climbing 10000
    // within 100 units of x, and a slope climbing 200 over 1000. Each ray below is aimed at one of
    // them.
    const auto grid = morvek_test::stage_grid(
        {.cell_size = 200,
         .cells = {{node(0, 0, 100, 100, -30, 0, 0x4000), node(0, 0, 100, 100, -80, 0, 0x4100),
                    node(100, 0, 110, 100, 0, -1000, 0x8000), node(0, 100, 100, 200, 0, -20, 0x8000)}}});
    const Vec3 down{0, 1, 0};
    // The ceiling above is not a floor: the floor below it is hit.
    EXPECT_EQ(surfaces::pick(grid, {250, -2000, 250}, down), (std::array<int32_t, 3>{250, -300, 250}));
    // A steep face: the terrain there lies 500 away.
    EXPECT_FALSE(surfaces::pick(grid, {1055, -20000, 500}, down));
    // A gentle slope: the point takes the terrain's level.
    const auto slope = surfaces::pick(grid, {555, -2000, 1500}, down);
    ASSERT_TRUE(slope);
    EXPECT_EQ((*slope)[0], 555);
    // The level is taken at whole tenths: x 555 is column 55, and -20 * 55 / 100 = -11 gives -110.
    // The slope itself is at -111 there, so this tells the terrain's level from the raw hit.
    EXPECT_EQ((*slope)[1], -110);
    // Looking away, and past the far limit.
    EXPECT_FALSE(surfaces::pick(grid, {250, -2000, 250}, {0, -1, 0}));
    // The same ray as the first one, started much higher: the floor is now 299700 below the start.
    EXPECT_FALSE(surfaces::pick(grid, {250, -300000, 250}, down));
    // A zero direction has no length to normalise by and must give no hit.
    EXPECT_FALSE(surfaces::pick(grid, {250, -2000, 250}, {0, 0, 0}));
}

// ---- A mission to inspect ---------------------------------------------------

const Session& mission() {
    // Loaded on first use and shared by the tests as a constant, so the disc is read once. A test
    // that changes anything works on a copy.
    static const Session session = [] {
        auto s = Session::load(SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a lambda
        // that returns a Session.
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// Owns a full copy of the mission, so one test's changes do not reach the next. `guard` is an
// index into session.world.agents, not the actor's slot.
struct Inspected {
    Session session = mission();
    size_t guard = 0;
};

// The mission with its own floor, no triggers, no route, and one guard at
// the origin facing -z with the AI on; every other actor's AI off.
Inspected inspected() {
    Inspected out;
    // The fan's directions come from the sine table.
    out.session.assets.resources.math = morvek_test::synthetic_math();
    auto& world = out.session.world;
    // One flat floor from -10000 to 10000 on both axes, well beyond the guard's sight range of
    // 4000, so no ray of the fan runs off it.
    world.stage_collision = morvek_test::stage_grid(
        {.x = -1000, .z = -1000, .cell_size = 2000, .cells = {{node(-1000, -1000, 1000, 1000, 0, 0, 0x4000)}}});
    world.environment.triggers.clear();
    world.environment.objects.clear();
    world.training.reset();
    world.script = 0;
    // An objective that names no place, so the events overlay has no destination box to add to the
    // counts.
    world.mission.objective = morvek_assets::morvek2::campaign::EliminateAll{};
    bool found = false;
    for (size_t i = 0; i < world.agents.size(); ++i) {
        auto& agent = world.agents[i];
        agent.behavior.patrol.route.clear();
        // Runs before the skip below, so the player and the guard lose these bits too. The guard
        // gets 0x10 back further down, and the order of the two steps matters.
        agent.actor.flags &= ~0x18u;
        // The guard is the first agent that is not the player; later ones keep their place with
        // their AI off.
        if (found || i == world.player_id) continue;
        found = true;
        out.guard = i;
        agent.actor.health = 10;
        agent.actor.flags |= 0x10;
        agent.actor.position = {0, 0, 0};
        agent.actor.rotation = {0, 0, 0};
        agent.actor.dimensions[1] = 1000;
        agent.actor.target.reset();
        agent.sight_range = 4000;
    }
    // Without a second agent `guard` would stay 0 and the tests would inspect the wrong actor, so
    // the fixture reports it here.
    EXPECT_TRUE(found);
    world.ai.sight_percent = 100;
    world.ai.ignore_player = false;
    return out;
}

// These must equal the overlay's own values to the last bit, because count_of finds a colour by
// exact float comparison. A shade changed there and not here shows up as a count of 0.
constexpr Colour kFan{0.4f, 0.8f, 0.35f};
constexpr Colour kSoundCyan{0.15f, 0.85f, 1.0f};
constexpr Colour kTriggerRed{1.0f, 0.3f, 0.15f};
constexpr Colour kGround{0.23f, 0.84f, 0.65f};
constexpr Colour kCeiling{0.74f, 0.35f, 1.0f};
constexpr Colour kWater{0.12f, 0.57f, 1.0f};

TEST(Morvek2NativeInspection, TheCleanPhotoViewDrawsNothing) {
    Inspected m = inspected();
    debug::Debug tools;
    // Everything is switched on first and shown to draw, so the empty result further down can only
    // come from photo_mode.
    tools.collision = tools.sight = tools.labels = tools.hitboxes = tools.events = tools.sound_triggers = true;
    tools.patrols = tools.show_trail = tools.inspect_actor = true;
    tools.trail = {{0, 0, 0}, {10, 0, 0}};
    const auto on = overlay(m.session, tools, view(), 4.0f / 3.0f);
    EXPECT_FALSE(on.geometry.vertices.empty());
    EXPECT_FALSE(on.labels.empty());
    tools.photo_mode = true;
    const auto off = overlay(m.session, tools, view(), 4.0f / 3.0f);
    EXPECT_TRUE(off.geometry.vertices.empty());
    EXPECT_TRUE(off.labels.empty());
}

TEST(Morvek2NativeInspection, SurfacesByKindAndTheSoundTriggerOverlayAlone) {
    Inspected m = inspected();
    auto& world = m.session.world;
    // Triggers 0 a door (sounding), 1 kind 14 (silent); cell 3 names a
    // trigger past the list.
    world.environment.triggers = {{{0, 0, 0}, 0, 1, 0, 0}, {{0, 0, 0}, 0, 14, 0, 0}};
    const Node ground = node(-1000, -1000, 1000, 1000, 0, 0, 0x4000);
    // The low byte of a 0x44xx attribute names the trigger: 0, 1 and 5, of which 5 does not exist.
    // 0x4100 marks the ceiling and 0x4200 the water, whose mask 0x0003 leaves two quarter cells.
    world.stage_collision = morvek_test::stage_grid(
        {.x = -1000,
         .z = -1000,
         .columns = 2,
         .cell_size = 1000,
         .cells = {{ground, node(-100, -100, 0, 0, -10, 0, 0x4400), node(0, 0, 100, 100, -10, 0, 0x4401),
                    node(0, -100, 100, 0, -10, 0, 0x4405), node(-100, 0, 0, 100, -50, 0, 0x4100),
                    node(-200, 0, -100, 100, -20, 0, 0x4200, 0x0003)},
                   {ground}}});  // the ground again in the second cell: drawn once
    debug::Debug tools;
    tools.sound_triggers = true;
    auto d = overlay(m.session, tools, view(), 1.0f);
    EXPECT_EQ(count_of(d, kSoundCyan) - 0, 1u + 12u);  // the door cell, and its marker's box
    EXPECT_EQ(count_of(d, kTriggerRed), 0u);
    // The sound overlay picks out the sounding trigger's cell and leaves the ordinary trigger and
    // ground surfaces to the other switches.
    EXPECT_EQ(count_of(d, kGround), 0u);
    tools.sound_triggers = false;
    tools.events = true;
    d = overlay(m.session, tools, view(), 1.0f);
    // All three trigger cells are drawn, the silent one and the one naming a missing trigger
    // included. An index past the list must not hide the cell or fail.
    EXPECT_EQ(count_of(d, kTriggerRed), 3u);
    EXPECT_EQ(count_of(d, kGround), 0u);
    tools.events = false;
    tools.collision = true;
    d = overlay(m.session, tools, view(), 1.0f);
    // Events are off by now, so the collision view draws the trigger cells by itself.
    EXPECT_EQ(count_of(d, kTriggerRed), 3u);
    // Both grid cells list the same ground node; drawing it twice would give 2 here.
    EXPECT_EQ(count_of(d, kGround), 1u);
    EXPECT_EQ(count_of(d, kCeiling), 1u);
    EXPECT_EQ(count_of(d, kWater), 2u);  // two quarter cells
    tools.xray = true;
    d = overlay(m.session, tools, view(), 1.0f);
    for (const auto& v : d.geometry.vertices) EXPECT_EQ(v.flags, 208u);
}

TEST(Morvek2NativeInspection, ARayCutByTheFloorsEndLeavesAGap) {
    Inspected m = inspected();
    debug::Debug tools;
    tools.sight = true;
    tools.selected_actor = m.guard;
    auto open = overlay(m.session, tools, view(), 1.0f);
    // 26 lines make the complete fan, the number the later tests compare with.
    EXPECT_EQ(count_of(open, kFan), 26u);
    // The floor ends 1500 ahead for the rays left of the heading.
    auto& world = m.session.world;
    // The guard looks along -z, so its left is -x. The first node ends at z -150, which is -1500
    // in the world, and the second carries the floor on to -10000 for positive x only.
    world.stage_collision = morvek_test::stage_grid(
        {.x = -1000,
         .z = -1000,
         .cell_size = 2000,
         .cells = {{node(-1000, -150, 1000, 1000, 0, 0, 0x4000), node(0, -1000, 1000, -150, 0, 0, 0x4000)}}});
    auto cut = overlay(m.session, tools, view(), 1.0f);
    const size_t lines = count_of(cut, kFan);
    EXPECT_LT(lines, 26u);
    // Bounds instead of an exact number: some lines must go, but no more than six, so the rest of
    // the fan has to survive the gap.
    EXPECT_GE(lines, 20u);
    EXPECT_TRUE(label_with(cut, "M2 sight: eye-height bounds"));
}

TEST(Morvek2NativeInspection, AKindWithoutASightDefinitionHasAFanButNoPrediction) {
    Inspected m = inspected();
    auto& world = m.session.world;
    const auto& registry = m.session.assets.resources.registry;
    auto& guard = world.agents[m.guard].actor;
    ASSERT_TRUE(registry.actor(guard.kind)) << "the fixture's guard has a definition";
    // The fixture clears the target, and the prediction is made for a guard that has one.
    guard.target = world.player_id;
    debug::Debug tools;
    tools.sight = true;
    tools.selected_actor = m.guard;
    const auto with = overlay(m.session, tools, view(), 1.0f);
    EXPECT_TRUE(label_with(with, morvek_assets::format("#{} next sight check: ", m.guard)));
    // The query answers in two layers: the outer result tells whether it failed, the inner
    // optional whether there is a check to predict.
    const auto predicted = sight::query(m.session, m.guard, 0);
    ASSERT_TRUE(predicted.ok()) << predicted.error();
    ASSERT_TRUE(*predicted);
    // Checks come round every 32 frames, shifted by the slot so that actors take turns. With slot
    // 5 they fall on frames 27, 59 and so on, as 27 + 5 = 32.
    EXPECT_EQ(((*predicted)->frame + uint32_t(uint16_t(world.agents[m.guard].slot))) % 32, 0u);
    EXPECT_GE((*predicted)->frame, world.tick);
    // Together with the lower bound this leaves a window of 32 frames, which holds exactly one
    // frame that fits the slot, so the prediction must be the very next check.
    EXPECT_LT((*predicted)->frame, world.tick + 32);

    // The lowest kind from 32 to 95 without a definition is looked up in the registry, so the test
    // does not depend on which kinds the fixture defines.
    int16_t missing = -1;
    for (int16_t k = 32; k <= 95 && missing < 0; ++k)
        if (!registry.actor(k)) missing = k;
    ASSERT_GE(missing, 0);
    guard.kind = missing;
    const auto without = overlay(m.session, tools, view(), 1.0f);
    EXPECT_EQ(count_of(without, kFan), 26u);
    EXPECT_FALSE(label_with(without, "#"));
    EXPECT_EQ(without.geometry.vertices.size(), 26u * 6);  // no prediction line or box
    const auto none = sight::query(m.session, m.guard, 0);
    ASSERT_TRUE(none.ok());
    // A kind without a definition is an ordinary empty answer, not an error, and so is an actor
    // index past the list.
    EXPECT_FALSE(*none);
    EXPECT_FALSE(*sight::query(m.session, world.agents.size(), 0));
    // A restored target index past the actors is no target.
    guard.kind = world.agents[world.player_id].actor.kind;
    // Ends on the highest defined kind in the range, so the query gets past the definition and
    // comes to the bad target index.
    for (int16_t k = 32; k <= 95; ++k)
        if (registry.actor(k)) guard.kind = k;
    guard.target = world.agents.size() + 5;
    const auto lost = sight::query(m.session, m.guard, 0);
    ASSERT_TRUE(lost.ok()) << lost.error();
}

TEST(Morvek2NativeInspection, IgnoredPlayerGreysTheFanAndStanceNarrowsIt) {
    Inspected m = inspected();
    auto& world = m.session.world;
    world.agents[m.guard].actor.target = world.player_id;
    world.ai.ignore_player = true;
    debug::Debug tools;
    tools.sight = true;
    // An index equal to the number of agents matches none of them; the fan is drawn even without a
    // selection.
    tools.selected_actor = world.agents.size();  // none
    auto d = overlay(m.session, tools, view(), 1.0f);
    EXPECT_EQ(count_of(d, Colour{0.45f, 0.45f, 0.45f}), 26u);
    // ignore_player is still set, yet the fan returns to its normal colour: the setting greys it
    // only while script is 0.
    world.script = 1;
    d = overlay(m.session, tools, view(), 1.0f);
    EXPECT_EQ(count_of(d, kFan), 26u);
    EXPECT_FALSE(sight::crouched(m.session, 1));
    EXPECT_TRUE(sight::crouched(m.session, 2));
    world.ai.sight_percent = 900;
    // A setting of 900 percent has to be held to 400 at most.
    EXPECT_LE(sight::sight_percent(m.session), 400);
}

TEST(Morvek2NativeInspection, TheDestinationBoxAtTheCellBoundaries) {
    // Cells come from dividing by 1000 toward zero, so cell 0 covers -999 to 999, cell 1 covers
    // 1000 to 1999 and cell -1 covers -1999 to -1000. In the first case x runs over cells 0 to 2,
    // giving -999 to 2999. With radius 1 the height reaches two cells either way: centre 2 runs
    // over 0 to 4, giving -999 to 4999.
    struct Case {
        std::array<int16_t, 3> centre;
        int16_t radius;
        Vec3 min, max;
    };
    // cx - r at 0 and 1, cx + r at -1 and 0, cy at 2, 3, -2 and -3.
    const std::vector<Case> cases = {
        {{1, 2, 5}, 1, {-999, -999, 4000}, {2999, 4999, 6999}},
        {{2, 3, 6}, 1, {1000, 1000, 5000}, {3999, 5999, 7999}},
        {{-2, -2, -1}, 1, {-3999, -4999, -2999}, {-1000, 999, 999}},
        {{-1, -3, 1}, 1, {-2999, -5999, -999}, {999, -1000, 2999}},
    };
    for (const Case& c : cases) {
        Inspected m = inspected();
        m.session.world.mission.objective =
            morvek_assets::morvek2::campaign::Reach{{c.centre, c.radius}, false};
        debug::Debug tools;
        tools.events = true;
        // Built with the same matrix, aspect and xray setting as the overlay, so projection and
        // cutting agree and the vertices can be compared exactly.
        Builder expected(view(), 1.0f, false);
        expected.box_at(c.min, c.max, {0.95f, 0.35f, 1.0f});
        const auto d = overlay(m.session, tools, view(), 1.0f);
        // Comparing the whole list also proves that nothing but the box is drawn.
        EXPECT_EQ(d.geometry.vertices, expected.vertices()) << c.centre[0];
    }
}

TEST(Morvek2NativeInspection, TriggerLabelsPatrolsHitboxesAndTheStateBlock) {
    Inspected m = inspected();
    auto& world = m.session.world;
    // The second trigger lies at z -90000, far behind the eye at z -8000, so its label has to be
    // dropped.
    world.environment.triggers = {{{0, 0, 0}, 0, 6, 0, 0x8003}, {{0, 0, -90000}, 0, 14, 0, 0}};
    world.agents[m.guard].behavior.patrol.route = {{0, 1000}, {1000, 1000}, {1000, 0}};
    world.agents[m.guard].behavior.patrol.next = 1;
    world.collision.slots.resize(4);
    world.collision.count = 3;  // the fourth is a retired leftover
    // Slot 0 is a body and slot 1 an attack volume. Slot 2 has 0x8000 beside the body's 0x2000 and
    // is left out, and slot 3 is past the count.
    const std::array<uint16_t, 4> flags = {0x2000, 0x4000, 0xA000, 0x2000};
    for (size_t i = 0; i < 4; ++i) {
        world.collision.slots[i].position = {int32_t(i) * 300, -500, 0};
        world.collision.slots[i].size = {100, 200, 100};
        world.collision.slots[i].flags = flags[i];
    }
    debug::Debug tools;
    tools.events = tools.patrols = tools.hitboxes = tools.inspect_actor = true;
    tools.selected_actor = m.guard;
    const auto d = overlay(m.session, tools, view(), 1.0f);
    ASSERT_TRUE(label_with(d, "Trigger #0 type 6 active"));
    EXPECT_EQ(label_with(d, "Trigger #0")->colour, (Colour{1.0f, 0.7f, 0.3f}));
    EXPECT_FALSE(label_with(d, "Trigger #1"));  // behind the camera
    EXPECT_EQ(count_of(d, Colour{0.95f, 0.55f, 0.9f}), 3u);
    EXPECT_EQ(count_of(d, Colour{1.0f, 0.85f, 0.2f}), 1u);
    // Twelve edges are one box. Drawing slot 2 or the leftover slot 3 as a body would make it 24
    // or more.
    EXPECT_EQ(count_of(d, Colour{0.25f, 0.9f, 1.0f}), 12u);  // the body
    EXPECT_EQ(count_of(d, Colour{1.0f, 0.7f, 0.15f}), 12u);  // the attack volume
    const auto* first = label_with(d, morvek_assets::format("#{} kind ", m.guard));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->anchor, uint32_t(debug::overlay::kTopLeft));
    // The state block is placed by an offset from its corner, unlike the actor labels, whose
    // positions are fractions of the screen.
    EXPECT_EQ(first->position, (std::array<float, 2>{10, 36}));
    EXPECT_TRUE(label_with(d, "AI searching "));
}

// ---- Markers ----------------------------------------------------------------

TEST(Morvek2NativeInspection, MarkersFromTheCourseAndTheSoundingTriggers) {
    Inspected m = inspected();
    auto& world = m.session.world;
    auto tutorial = morvek_test::training_tutorial();
    // Sign n uses entry n - 1. Signs 1 and 4 lead to lessons 0 and 1 and get markers; sign 2 leads
    // to lesson 3, whose region is removed below.
    tutorial.course_starts = {0, 3, 99, 1};  // a sign naming no lesson is left out
    // Clears the fixture's commands first, so that lessons 0 and 4 alone produce target markers.
    for (auto& l : tutorial.lessons) l.command = morvek_assets::morvek2::tutorial::Command::Command0;
    tutorial.lessons[0].command = morvek_assets::morvek2::tutorial::Command::Command1;
    tutorial.lessons[4].command = morvek_assets::morvek2::tutorial::Command::Command2;
    tutorial.lessons[3].radius = 0;  // no region: no marker
    // The course takes a copy of the tutorial, so the edits above must be finished by now. The
    // local one remains for the expected values.
    world.training = m2::tutorial::Training::make(std::make_shared<const m2::tutorial::Tutorial>(tutorial));
    world.training->state.lesson = 4;
    world.environment.objects.resize(2);
    world.environment.objects[1].position = {500, -100, 700};
    world.environment.triggers = {{{1, 2, 3}, 0, 1, 0x0901, 0},  // a door whose pair names object 1
                                  {{4, 5, 6}, 0, 9, 7, 0x8000},   // a rock naming no object
                                  {{7, 8, 9}, 0, 12, 1, 0},       // a trap keeps its own place
                                  {{0, 0, 0}, 0, 3, 0, 0}};
    const auto markers = sounds::markers(m.session);
    std::vector<std::string> labels;
    for (const auto& marker : markers) labels.push_back(marker.label);
    const auto& l = tutorial.lessons;
    // The order is part of the check, since the indices below rely on it: signs, then lesson
    // targets, then triggers in list order. The trigger of kind 3 makes no sound and has no
    // marker.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          morvek_assets::format("Sign 1 · narration {}", l[0].cue),
                          morvek_assets::format("Sign 4 · narration {}", l[1].cue),
                          morvek_assets::format("Lesson 1 target · next narration {}", l[1].cue),
                          morvek_assets::format("Lesson 5 target · next narration {}", l[5].cue),
                          "Door #0 · sound 28", "Rolling rock #1 · sound 37", "Arrow trap #2 · sound 3d"}));
    // Sign 1: lesson 0 at cells (0, 0, 0) with half size 2, inactive inside a course.
    EXPECT_EQ(markers[0].region, (std::pair<Vec3, Vec3>{{-1999, -999, -1999}, {1999, 999, 1999}}));
    // Markers float 800 above their place, and up is -y: 0 becomes -800 here, and the door's
    // object at -100 becomes -900 below.
    EXPECT_EQ(markers[0].position, (Vec3{0, -800, 0}));
    EXPECT_EQ(markers[0].kind, 0);
    EXPECT_FALSE(markers[0].active);
    EXPECT_FALSE(markers[2].active);
    // Lesson 5 follows the current lesson 4 and takes record 5's region.
    EXPECT_TRUE(markers[3].active);
    EXPECT_EQ(markers[3].region, sounds::region(l[5].position[0], l[5].position[1], l[5].position[2], l[5].radius));
    EXPECT_EQ(markers[4].position, (Vec3{500, -900, 700}));
    EXPECT_EQ(markers[4].kind, 1);
    // The id is the number that the label prints in hex: 40 is 28.
    EXPECT_EQ(markers[4].id, 40);
    // The rock names object 7 and there are two objects, so it falls back to its own place: 5 -
    // 800 = -795.
    EXPECT_EQ(markers[5].position, (Vec3{4, -795, 6}));
    EXPECT_TRUE(markers[5].active);
    EXPECT_EQ(markers[6].position, (Vec3{7, -792, 9}));
    world.training->state.lesson.reset();
    // With no lesson running, a sign can start its course and is active again.
    EXPECT_TRUE(sounds::markers(m.session)[0].active);
    // A restored lesson number past the course: nothing is active, nothing fails.
    world.training->state.lesson = 1000;
    // Kind 0 covers signs and lesson targets. Trigger markers are kind 1 and may stay active, so
    // both conditions are needed.
    for (const auto& marker : sounds::markers(m.session)) EXPECT_FALSE(marker.kind == 0 && marker.active);

    // The pick: the nearer of two markers on one ray.
    const auto hit = sounds::pick(m.session, {500, -900, -5000}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->label, "Door #0 · sound 28");
    world.environment.triggers.push_back({{500, 0, 300}, 0, 10, 0, 0});
    // The new marker sits at z 300, in front of the door's at 700, so it wins although the door
    // comes first in the list.
    EXPECT_EQ(sounds::pick(m.session, {500, -800, -5000}, {0, 0, 1})->label, "Spear trap #4 · sound 3f");
    EXPECT_FALSE(sounds::pick(m.session, {500, -900, -5000}, {0, 0, -1}));
}

TEST(Morvek2NativeInspection, RegionsAtTheCellBoundaries) {
    // Half size r covers the centre cell and r - 1 cells either side in x and z, so 0 leaves no
    // region and 1 leaves the centre cell alone. The height is the centre's own cell, even at half
    // size 2. The destination box above counts differently and reaches r cells out.
    EXPECT_FALSE(sounds::region(0, 0, 0, 0));
    EXPECT_EQ(sounds::region(1, 1, 1, 1), (std::pair<Vec3, Vec3>{{1000, 1000, 1000}, {1999, 1999, 1999}}));
    EXPECT_EQ(sounds::region(0, -1, 0, 1), (std::pair<Vec3, Vec3>{{-999, -1999, -999}, {999, -1000, 999}}));
    EXPECT_EQ(sounds::region(-1, 0, -1, 1), (std::pair<Vec3, Vec3>{{-1999, -999, -1999}, {-1000, 999, -1000}}));
}

}  // namespace
}  // namespace inspection_test
}  // namespace morvek_pc::morvek2::native::inspection
