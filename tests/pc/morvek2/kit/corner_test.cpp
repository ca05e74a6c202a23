// The kit's patrolled sequence as the built program opens it: the session
// of sequence 28 walks face first into the corner's wall, which stops it,
// catches and climbs the ledge and breaks the crate open, on the map's own
// collision, collision rules and object set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/update/actor.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace {

using morvek_pc::morvek2::native::Session;
using morvek_test::KitBlock;
namespace m2 = morvek_core::morvek2;

Session corner_session() { return morvek_test::kit_corner_session(); }

m2::actor::Actor& player(Session& session) { return session.world.agents[session.world.player_id].actor; }

// The blocks a body reaches for: the ledge's top is within reach, the
// wall's is not.
struct Grab {
    std::string name;
    const KitBlock* block;
    bool caught;
};
const std::vector<Grab> kGrabs = {{"ledge", &morvek_test::kKitLedge, true}, {"wall", &morvek_test::kKitWall, false}};

// Open floor between the crate and the ledge's foot.
constexpr int32_t kOpenX = morvek_test::kKitLedge.x0 - 700;

// Where the game finds a wall: the body's probe bars the way toward the
// block (bit 4, the probe direction +z), and a body with its back to it
// (facing -z, yaw 0) may press against it. The open floor between the
// blocks bars nothing.
TEST(Morvek2KitCorner, TheWallAndTheLedgeBarTheWayThatTheOpenFloorLeaves) {
    struct Case {
        std::string name;
        int32_t x;
        bool wall;
    };
    const int32_t face = morvek_test::kKitWall.z0;  // both blocks face the start at this z
    ASSERT_EQ(morvek_test::kKitLedge.z0, face);
    const std::vector<Case> cases = {{"wall", morvek_test::kKitWall.centre_x(), true},
                                     {"ledge", morvek_test::kKitLedge.centre_x(), true},
                                     {"open floor", kOpenX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        // Without the foot's push, which moves a body standing on it off it.
        session.assets.collision_rules.pairs = {};
        m2::actor::Actor& a = player(session);
        a.position = {c.x, a.position.y, face - 300};
        a.previous = a.position;
        a.rotation.y = 0;
        ASSERT_TRUE(session.step(0).ok());
        EXPECT_EQ(a.position.z, face - 300);
        EXPECT_EQ(a.terrain.blocked, c.wall ? 4 : 0);

        morvek_test::HandlerRecord events;
        auto driver = m2::world::controls::Driver<morvek_test::HandlerRecord>::create(
            session.world, session.assets, session.world.player_id, events, {});
        m2::control::Request request;
        const auto pressed = a.enter_wall(request, 0, true, driver.parts, session.assets.resources);
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ(*pressed, c.wall);
    }
}

TEST(Morvek2KitCorner, TheLedgeIsCaughtWhereTheWallIsNot) {
    for (const Grab& c : kGrabs) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        m2::world::World& world = session.world;
        m2::actor::Actor& a = player(session);
        // As the walking body asks for a grab: facing the block's face 500
        // away (forward of a half turn is +z), 1 above the floor, the height
        // above the floor its body's.
        a.position = {c.block->centre_x(), -1, c.block->z0 - 500};
        a.previous = a.position;
        a.rotation.y = 2048;
        a.terrain.floor = 0;
        a.terrain.height = a.dimensions[1];
        morvek_test::HandlerRecord events;
        auto driver = m2::world::controls::Driver<morvek_test::HandlerRecord>::create(world, session.assets,
                                                                                     world.player_id, events, {});
        m2::world::controls::Standing record;
        record.area = world.area;
        record.is_player = true;
        m2::control::Request request;
        const auto grabbed = m2::control::dispatch::standing_action(
            driver.context, driver.parts, session.assets.resources, 0, record, a, request, events, driver.random,
            m2::control::dispatch::StandingCue::of(m2::control::dispatch::StandingCue::LedgeGrab));
        ASSERT_TRUE(grabbed.ok()) << grabbed.error();
        EXPECT_EQ(*grabbed, c.caught);
        if (!c.caught) continue;
        // Hanging by the hands: the body's top at the ledge's, the hang
        // playing and the grab's voice and rumble sent.
        EXPECT_EQ(a.position.y, c.block->top + a.dimensions[1]);
        EXPECT_LT(a.position.z, c.block->z0);
        EXPECT_EQ(request.action, 0x0400);
        EXPECT_EQ(a.motion.action, 0x0400);
        EXPECT_EQ(a.state.value(), m2::actor::State::Ledge);
        EXPECT_EQ(events.events.size(), 2u);
    }
}

// The crate is one of the map's objects: seen from the start it is active
// with its collider; a blow breaks it, leaving the stage's pickup where it
// stood.
TEST(Morvek2KitCorner, AStruckCrateBreaksIntoAPickup) {
    Session session = corner_session();
    ASSERT_TRUE(session.step(0).ok());
    m2::world::World& world = session.world;
    const auto& objects = world.environment.objects;
    ASSERT_EQ(objects.size(), 3u);  // the wall, the ledge and the crate
    const m2::environment::Object crate = objects[2];
    EXPECT_EQ(crate.kind, morvek_test::kKitCrateKind);
    EXPECT_EQ(crate.position, (morvek_core::math::Vector3<int32_t>{morvek_test::kKitCrateAt[0], 0,
                                                                    morvek_test::kKitCrateAt[2]}));
    const auto* own = world.collision.get(crate.model);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->live());

    // A plain blow of the player's touching it.
    const size_t blow_node = world.scene.models.size() + 10;
    auto blow = world.collision.insert(blow_node);
    ASSERT_TRUE(blow.ok()) << blow.error();
    (*blow)->flags = 0x4000;
    (*blow)->owner = world.player_id;
    size_t blow_slot = 0;
    while (world.collision.slots[blow_slot].model != blow_node) ++blow_slot;
    world.collision.get_mut(crate.model)->contacts = {blow_slot};
    morvek_test::EnvironmentRecord sink;
    const auto frame = world.update_environment(session.assets, sink);
    ASSERT_TRUE(frame.ok()) << frame.error();

    std::vector<m2::environment::event::Pickup> pickups;
    for (const auto& event : sink.events)
        if (const auto* p = std::get_if<m2::environment::event::Pickup>(&event)) pickups.push_back(*p);
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0].kind, 1);
    EXPECT_EQ(pickups[0].position, (morvek_core::math::Vector3<int32_t>{morvek_test::kKitCrateAt[0],
                                                                         -morvek_test::kKitCrateHalf,
                                                                         morvek_test::kKitCrateAt[2]}));
    EXPECT_EQ(world.environment.objects[2].kind, -1);  // spent: it breaks once
    // The world lays the pickup down as an item where it was reported.
    const auto laid = std::find_if(world.items.entries.begin(), world.items.entries.end(), [&](const auto& entry) {
        const auto* p = std::get_if<m2::items::pickup::Pickup>(&entry.state);
        return p && p->item == 1 && p->flight.position == pickups[0].position;
    });
    EXPECT_NE(laid, world.items.entries.end());
}

// The player on a block's foot, facing the block (forward of a half turn
// is +z), `before` short of its face, as a walk over the foot brings it.
void face_block(Session& session, const KitBlock& block, int32_t before) {
    m2::actor::Actor& a = player(session);
    a.position = {block.centre_x(), a.position.y, block.z0 - before};
    a.previous = a.position;
    a.rotation.y = 2048;
}

constexpr uint16_t kUp = 0x0010, kRight = 0x0020;

// Walking forward up to a block reaches for a ledge ahead: the
// ledge's top is caught, the wall's, too high, is not.
TEST(Morvek2KitCorner, WalkingOverABlocksFootCatchesTheLedgeAndNotTheWall) {
    for (const Grab& c : kGrabs) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        face_block(session, *c.block, 200);
        m2::actor::Actor& a = player(session);
        bool caught = false;
        // Standing on the foot, the body is first pushed off it, then walks
        // back onto its edge.
        for (int update = 0; update < 40 && !caught; ++update) {
            const auto stepped = session.step(kUp);
            ASSERT_TRUE(stepped.ok()) << stepped.error();
            caught = a.state.value() == m2::actor::State::Ledge;
        }
        EXPECT_EQ(caught, c.caught);
        if (!c.caught) continue;
        EXPECT_EQ(a.motion.action, 0x0400);
        EXPECT_EQ(a.position.y, c.block->top + a.dimensions[1]);
        EXPECT_LT(a.position.z, c.block->z0);
    }
}

// Caught, the player hangs; holding right it shimmies along the edge at
// the clip's speed and hangs again when right is let go; holding forward
// it climbs up onto the ledge's top.
TEST(Morvek2KitCorner, ACaughtPlayerHangsShimmiesAndClimbsOntoTheLedge) {
    Session session = corner_session();
    face_block(session, morvek_test::kKitLedge, 200);
    m2::actor::Actor& a = player(session);
    const auto step = [&](uint16_t pad) {
        const auto stepped = session.step(pad);
        ASSERT_TRUE(stepped.ok()) << stepped.error();
    };
    const auto until = [&](uint16_t pad, int16_t action, int updates) {
        for (int update = 0; update < updates && a.motion.action != action; ++update) step(pad);
        return a.motion.action == action;
    };
    ASSERT_TRUE(until(kUp, 0x0400, 40));
    ASSERT_TRUE(until(0, 0x0401, 100));
    const int32_t hanging = a.position.y;
    EXPECT_EQ(hanging, morvek_test::kKitLedge.top + a.dimensions[1]);

    ASSERT_TRUE(until(kRight, 0x0402, 3));
    const int32_t from = a.position.x;
    for (int update = 0; update < 10; ++update) step(kRight);
    EXPECT_EQ(a.position.x, from + 10 * morvek_test::kKitShimmySpeed);  // right of a half turn is +x
    EXPECT_EQ(a.position.y, hanging);
    EXPECT_EQ(a.state.value(), m2::actor::State::Ledge);
    ASSERT_TRUE(until(0, 0x0401, 3));

    ASSERT_TRUE(until(kUp, 0x0410, 3));
    bool standing = false;
    for (int update = 0; update < 2 * morvek_test::kKitClimbFrames && !standing; ++update) {
        step(0);
        standing = a.state.value() == m2::actor::State::Normal;
    }
    ASSERT_TRUE(standing);
    // Over the top, its floor the ledge's. The climb raises the body a
    // little past the top while it crosses the face; it then drops onto the
    // top within a few updates and stands there.
    EXPECT_GE(a.position.z, morvek_test::kKitLedge.z0);
    EXPECT_LT(a.position.z, morvek_test::kKitLedge.z1);
    EXPECT_EQ(a.terrain.floor, morvek_test::kKitLedge.top);
    for (int update = 0; update < 10 && a.position.y != morvek_test::kKitLedge.top; ++update) step(0);
    EXPECT_EQ(a.position.y, morvek_test::kKitLedge.top);
    step(0);
    EXPECT_EQ(a.position.y, morvek_test::kKitLedge.top);
    EXPECT_EQ(a.flags & m2::world::update::kAirborne, 0u);
}

// Hanging, Down lets go: the player falls (0x0702) from the ledge to the
// floor below it and lands there, standing, where it hung.
TEST(Morvek2KitCorner, LettingGoOfTheLedgeFallsAndLands) {
    Session session = corner_session();
    face_block(session, morvek_test::kKitLedge, 200);
    m2::actor::Actor& a = player(session);
    const auto until = [&](uint16_t pad, int16_t action, int updates) {
        for (int update = 0; update < updates && a.motion.action != action; ++update)
            EXPECT_TRUE(session.step(pad).ok());
        return a.motion.action == action;
    };
    ASSERT_TRUE(until(kUp, 0x0400, 40));
    ASSERT_TRUE(until(0, 0x0401, 100));
    const auto hung = a.position;
    ASSERT_TRUE(until(m2::input::kDown, 0x0702, 3));
    bool standing = false;
    for (int update = 0; update < 60 && !standing; ++update) {
        ASSERT_TRUE(session.step(0).ok());
        standing = a.state.value() == m2::actor::State::Normal;
    }
    ASSERT_TRUE(standing) << "action " << a.motion.action << " y " << a.position.y;
    for (int update = 0; update < 10; ++update) ASSERT_TRUE(session.step(0).ok());
    EXPECT_EQ(a.position.y, 0);
    EXPECT_EQ(a.position.x, hung.x);
    EXPECT_LT(a.position.z, morvek_test::kKitLedge.z0);
    EXPECT_EQ(a.flags & m2::world::update::kAirborne, 0u);
}

// Hanging, the player holds right, or left, until the ledge runs out: the
// shimmy carries it along the edge to the ledge's end on that side, where
// it loses the edge within one shimmy step of the end and falls (0x0702)
// to the floor beside the ledge, landing there standing.
TEST(Morvek2KitCorner, AShimmyEndsAtEachEndOfTheLedgeAndFallsToTheFloor) {
    struct Case {
        std::string name;
        uint16_t key;
        int32_t end;  // right of a half turn is +x
    };
    const KitBlock& ledge = morvek_test::kKitLedge;
    const std::vector<Case> cases = {{"right", kRight, ledge.x1}, {"left", m2::input::kLeft, ledge.x0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        face_block(session, ledge, 200);
        m2::actor::Actor& a = player(session);
        const auto until = [&](uint16_t pad, int16_t action, int updates) {
            for (int update = 0; update < updates && a.motion.action != action; ++update)
                EXPECT_TRUE(session.step(pad).ok());
            return a.motion.action == action;
        };
        ASSERT_TRUE(until(kUp, 0x0400, 40));
        ASSERT_TRUE(until(0, 0x0401, 100));
        const int32_t hanging = a.position.y;
        // 1,000 to either end at 20 an update.
        int32_t last_x = a.position.x;
        for (int update = 0; update < 100 && a.state.value() == m2::actor::State::Ledge; ++update) {
            last_x = a.position.x;
            ASSERT_TRUE(session.step(c.key).ok());
            if (a.state.value() == m2::actor::State::Ledge) {
                EXPECT_EQ(a.position.y, hanging);
            }
        }
        ASSERT_NE(a.state.value(), m2::actor::State::Ledge) << "still hanging at x " << a.position.x;
        EXPECT_LE(std::abs(last_x - c.end), morvek_test::kKitShimmySpeed) << "let go at x " << last_x;
        bool standing = false;
        for (int update = 0; update < 60 && !standing; ++update) {
            ASSERT_TRUE(session.step(0).ok());
            standing = a.state.value() == m2::actor::State::Normal;
        }
        ASSERT_TRUE(standing) << "action " << a.motion.action << " y " << a.position.y;
        for (int update = 0; update < 10; ++update) ASSERT_TRUE(session.step(0).ok());
        EXPECT_EQ(a.position.y, 0);
        EXPECT_LE(std::abs(a.position.x - c.end), 2 * morvek_test::kKitShimmySpeed) << "landed at x " << a.position.x;
        EXPECT_LT(a.position.z, ledge.z0);
    }
}

// Holding forward from the start's side, the player walks face first
// toward +z: into the wall it stops at the edge of the wall's foot, never
// reaching its face; beside the blocks the same walk goes on.
TEST(Morvek2KitCorner, AWalkIntoTheWallStopsAtItsFoot) {
    struct Case {
        std::string name;
        int32_t x;
        bool stopped;
    };
    const KitBlock& wall = morvek_test::kKitWall;
    const std::vector<Case> cases = {{"into the wall", wall.centre_x(), true},
                                     {"on open floor", kOpenX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        m2::actor::Actor& a = player(session);
        ASSERT_EQ(a.rotation.y, morvek_test::kKitFacing);
        a.position = {c.x, a.position.y, wall.z0 - 1500};
        a.previous = a.position;
        int32_t furthest = a.position.z;
        for (int update = 0; update < 60; ++update) {
            const auto stepped = session.step(kUp);
            ASSERT_TRUE(stepped.ok()) << stepped.error();
            furthest = std::max(furthest, a.position.z);
        }
        EXPECT_EQ(a.position.x, c.x);
        EXPECT_GT(furthest, wall.z0 - 1500 + 800);  // it walked forward, face first
        if (c.stopped) {
            EXPECT_LT(furthest, wall.z0);
            EXPECT_LE(a.position.z, wall.z0 - morvek_test::kKitBlockFoot + morvek_test::kKitWalkSpeed);
            EXPECT_EQ(a.state.value(), m2::actor::State::Normal);
        } else {
            EXPECT_GT(a.position.z, wall.z0 + 300);
        }
    }
}

// Every face of the wall and every edge of the corner's floor stops a walk
// at its foot: walking face first toward it from up to 1,500 away for 60
// updates (2,400 at the walk's speed), the body never reaches the face or
// the edge and stays on the floor. The ledge's other faces have no foot:
// the floor inside the block holds the step that enters it, and the body,
// on the floor inside a moment, reaches for the ledge and hangs from its
// top, never past the face (by less than the grid's tenth, where the
// stage's collision still finds the floor outside).
TEST(Morvek2KitCorner, EveryFaceOfTheWallAndEveryEdgeOfTheFloorStopsAWalk) {
    struct Case {
        std::string name;
        int32_t x, z;     // the start
        int16_t facing;   // 0 looks along -z, 1024 along -x, 2048 along +z, 3072 along +x
        int32_t face;     // the coordinate along the walk where the way ends
        int32_t past = 0;     // how far past it the centre may stand
        bool hangs = false;   // caught the ledge
    };
    const KitBlock& wall = morvek_test::kKitWall;
    const KitBlock& ledge = morvek_test::kKitLedge;
    constexpr int32_t kTenth = 9;
    const int32_t mid_x = wall.centre_x(), mid_z = wall.centre_z();
    const int32_t corner = morvek_test::kKitCorner[2];
    const int32_t half = morvek_test::kKitCornerHalfWidth;
    const std::vector<Case> cases = {
        {"the wall's near face", mid_x, wall.z0 - 1500, 2048, wall.z0},
        {"the wall's far face", mid_x, wall.z1 + 1500, 0, wall.z1},
        {"the wall's right face", wall.x1 + 900, mid_z, 1024, wall.x1},  // the crate stands beyond
        {"the wall's left face", wall.x0 - 1500, mid_z, 3072, wall.x0},
        {"the ledge's left face", ledge.x0 - 900, ledge.centre_z(), 3072, ledge.x0, kTenth, true},
        {"the ledge's right face", ledge.x1 + 1500, ledge.centre_z(), 1024, ledge.x1, kTenth, true},
        {"the ledge's far face", ledge.centre_x(), ledge.z1 + 1500, 0, ledge.z1, kTenth, true},
        {"the floor's far edge", 3000, corner + 8000 - 1500, 2048, corner + 8000},
        {"the floor's near edge", 0, corner - 5000 + 1500, 0, corner - 5000},
        {"the floor's right edge", half - 1500, corner - 2000, 3072, half},
        {"the floor's left edge", -half + 1500, corner - 2000, 1024, -half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        m2::actor::Actor& a = player(session);
        a.position = {c.x, a.position.y, c.z};
        a.previous = a.position;
        a.rotation.y = c.facing;
        // How far along the walk's direction a point lies.
        const bool along_x = c.facing == 1024 || c.facing == 3072;
        const int32_t sign = c.facing == 0 || c.facing == 1024 ? -1 : 1;
        const auto along = [&](const auto& p) { return sign * (along_x ? p.x : p.z); };
        const int32_t from = along(a.position);
        int32_t furthest = from;
        for (int update = 0; update < 60; ++update) {
            const auto stepped = session.step(kUp);
            ASSERT_TRUE(stepped.ok()) << stepped.error();
            furthest = std::max(furthest, along(a.position));
        }
        EXPECT_GT(furthest, from + 400);  // it walked toward the face
        EXPECT_LT(furthest, sign * c.face + c.past);
        if (c.hangs) {
            EXPECT_EQ(a.state.value(), m2::actor::State::Ledge);
            continue;
        }
        EXPECT_EQ(a.position.y, 0);
        EXPECT_EQ(a.terrain.floor, 0);
    }
}

// With a mission's default settings, which leave the player no sheathing
// state, its pad program still lets conditions reach it and the walking
// option play its clip.
TEST(Morvek2KitCorner, PoisonAndTheWalkingOptionReachThePlayerWithoutTheSheathingSwitch) {
    Session poisoned = corner_session();
    m2::actor::Actor& a = player(poisoned);
    ASSERT_FALSE(a.sheathing);
    a.flags |= m2::actor::kPoisoned;
    const int16_t health = a.health;
    for (int update = 0; update < 200 && a.health == health; ++update) ASSERT_TRUE(poisoned.step(0).ok());
    EXPECT_LT(a.health, health);

    Session walker = corner_session();
    m2::actor::Actor& b = player(walker);
    walker.world.controls.walking = m2::world::controls::walking::Walking{morvek_test::kKitHangClip, true};
    for (int update = 0; update < 5 && b.motion.action != 0x0003; ++update) ASSERT_TRUE(walker.step(kUp).ok());
    EXPECT_EQ(b.motion.action, 0x0003);
    EXPECT_EQ(b.motion.clip, morvek_test::kKitHangClip);
}

// The Draw/sheathe key's latched request draws the sheathed weapon in the
// frame that reads it, and the next one sheathes it; it is dropped unheard
// while no mission plays.
TEST(Morvek2KitCorner, TheSheatheRequestIsReadOnceAndOnlyInPlay) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        Session session = corner_session();
        morvek_core::game::sheathing::Settings settings;
        settings.enabled = true;
        ASSERT_TRUE(session.world.set_player_sheathing(settings, session.assets).ok());
        m2::actor::Actor& a = player(session);
        ASSERT_TRUE(session.step(0).ok());
        ASSERT_EQ(a.motion.action, 0x0000);
        if (!playing) session.world.script = 1;
        a.sheathing->requested = true;
        ASSERT_TRUE(session.step(0).ok());
        EXPECT_FALSE(a.sheathing->requested);
        EXPECT_EQ(a.motion.action, playing ? 0x0700 : 0x0000);
        if (!playing) continue;
        // The draw passes its weapon frame, so the weapon is out when it
        // ends, and the next request sheathes it again.
        for (int update = 0; update < 60 && a.motion.action == 0x0700; ++update) ASSERT_TRUE(session.step(0).ok());
        ASSERT_NE(a.motion.action, 0x0700);
        EXPECT_NE(a.flags & m2::actor::kWeaponDrawn, 0u);
        a.sheathing->requested = true;
        ASSERT_TRUE(session.step(0).ok());
        EXPECT_FALSE(a.sheathing->requested);
        EXPECT_EQ(a.motion.action, 0x0701);
        for (int update = 0; update < 60 && a.motion.action == 0x0701; ++update) ASSERT_TRUE(session.step(0).ok());
        EXPECT_EQ(a.flags & m2::actor::kWeaponDrawn, 0u);
    }
}

}  // namespace
