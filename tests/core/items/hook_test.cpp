/*
 * Runs a grappling hook or a teleport in one item slot through single updates and checks the slot,
 * the camera and the player afterwards. The fixture's helpers place the item, set the held pad
 * bits and point the camera; update then clears the per-tick lists and processes that slot. Held
 * bits keep the item aiming, while a pad of 0 stands for letting go, which ends the item and
 * writes its result into the camera target. Loops over cases build a new world for each case, so
 * nothing carries over from the one before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/terrain.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using morvek_test::kRaisedX;
using state::Behavior;

constexpr size_t kHookSlot = 4;
// The tests pass this as the held pad bits to keep aiming and pass 0 for a release.
constexpr uint16_t kAimButton = 0x0010;

struct HookAim : ::testing::Test {
    // Held by pointer so that a test can swap in a fresh world halfway. References obtained
    // through the accessors below belong to the old world and must be fetched again after a swap.
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kHookSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    // Where the scene draws the player, stored apart from the actor's own position; a move has to
    // change both.
    Vector3<int32_t> root() { return world().scene.models[hero().root_model].local.translation; }

    // The player aiming the hook in first person from `eye` toward `at`.
    void hooking(const Vector3<int32_t>& eye, const Vector3<int32_t>& at, uint16_t held) {
        world().occupy(kHookSlot, Behavior{state::behavior::Grapple{world().hero}}, Kind::Grapple, hero().position);
        // The hook ends at its next update if the user is not aiming or has left the aiming
        // motion, so both are set up here before any update.
        hero().aiming = true;
        auto ctx = world().context();
        ASSERT_TRUE(hero().enter(ctx, 0x0400, 1).ok());
        hero().pad.held = held;
        look(eye, at);
    }
    // Needs less than the hook: neither the aiming flag nor a motion is set before the teleport is
    // updated.
    void teleporting(const Vector3<int32_t>& eye, const Vector3<int32_t>& at, uint16_t held) {
        world().occupy(kHookSlot, Behavior{state::behavior::Teleport{world().hero}}, Kind::Teleport, hero().position);
        hero().pad.held = held;
        look(eye, at);
    }
    // Overwrites the camera mode too, so a test that wants to start in another mode has to set it
    // after this call.
    void look(const Vector3<int32_t>& eye, const Vector3<int32_t>& at) {
        world().camera.mode = camera::kModeLook;
        world().camera.position = eye;
        world().camera.reference = at;
    }
    // One game tick for the slot. The lists are emptied first, so sprites counted afterwards come
    // from this update alone, and the counter is raised before it is handed to process. The actor
    // view and context are rebuilt on each call because tests change the world between calls.
    morvek_assets::Status update() {
        ItemWorld& w = world();
        w.effects.begin_tick();
        w.items.begin_tick();
        ++w.update;
        auto actors = w.actors();
        auto ctx = w.context();
        return w.items.process(kHookSlot, actors, w.intelligence, w.hero, w.update, ctx);
    }
};

// ---------------------------------------------------------------------------
// Grappling hook

TEST_F(HookAim, TheHookEndsWhenAimingStopsOrTheMotionChanges) {
    hooking({kFloorX, -1500, 4000}, {kFloorX, -1600, 3000}, kAimButton);
    hero().aiming = false;
    ASSERT_TRUE(update().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().camera.mode, camera::kModeLook);

    made = std::make_unique<ItemWorld>();
    hooking({kFloorX, -1500, 4000}, {kFloorX, -1600, 3000}, kAimButton);
    // The first half ended in look mode and this one in follow mode; both modes must survive,
    // since a cancelled hook leaves the camera alone.
    world().camera.mode = camera::kModeFollow;
    auto ctx = world().context();
    // Aiming stays true here, so the change from motion 0x0400 to 0x0000 is what ends the hook.
    ASSERT_TRUE(hero().enter(ctx, 0x0000, 1).ok());
    ASSERT_TRUE(update().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().camera.mode, camera::kModeFollow);
    EXPECT_TRUE(hero().aiming);
}

TEST_F(HookAim, WhileHeldTheSightShowsOnlyLookingUp) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        size_t sprites;
    };
    // Y grows downward: from an eye at -1500, a point at -1600 is above and one at -1400 is below.
    const Case cases[] = {
        {"up", {kFloorX, -1600, 3000}, 1},
        {"down", {kFloorX, -1400, 3000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        hooking({kFloorX, -1500, 4000}, c.at, kAimButton);
        // Repeated updates show that the sight is drawn anew each tick: the count stays at 1
        // instead of climbing to 3.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(update().ok());
            EXPECT_EQ(world().items.sprites.size(), c.sprites);
        }
        EXPECT_TRUE(item().behavior.get<state::behavior::Grapple>());
        EXPECT_EQ(world().camera.target, (Vector3<int32_t>{}));
    }
}

TEST_F(HookAim, ReleasedTheHookPointLies1250BeyondTheTerrainOrAtTheUser) {
    // The eye looks along +x, a little up, toward the raised floor's wall at
    // x 4000; in the open it looks over the empty field, or down at the floor.
    struct Case {
        const char* what;
        Vector3<int32_t> eye;
        Vector3<int32_t> at;
        bool field;  // the open field far beyond the gap
        bool hooked;
    };
    const Case cases[] = {
        {"at the raised floor's wall", {3000, -1000, 3000}, {4000, -1050, 3000}, false, true},
        {"looking down at the floor", {1000, -1500, 3000}, {1500, -1000, 3000}, false, false},
        {"beyond 15,000", {1000, -1500, 20500}, {1000, -1600, 21500}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // The terrain is replaced before the hook is placed and the probe is built, so the
        // expected ray and the processed one cross the same field.
        if (c.field) world().use_terrain(morvek_test::hidden_terrain());
        hooking(c.eye, c.at, 0);
        // Where the view meets the terrain, and 1/16 of the reach on.
        const Vector3<int16_t> angles = world().math.vector_rotation(c.eye, c.at).value();
        const math::Matrix turn{world().math.rotate_yxz(angles), {}};
        // The view looks along negative z before turning, so this is the full reach of 20000 in
        // the direction of sight. A sixteenth of it, 1250, is added to the hit point below.
        const Vector3<int32_t> d = turn.apply_large({0, 0, -20000});
        terrain::Cursor probe(world().terrain);
        const Vector3<int32_t> h = terrain::ground_ray(world().terrain, probe, world().math, c.eye,
                                                       {c.eye.x + d.x, c.eye.y + d.y, c.eye.z + d.z}, 0)
                                       .value()
                                       .last;
        const Vector3<int32_t> beyond{h.x + d.x / 16, h.y + d.y / 16, h.z + d.z / 16};

        ASSERT_TRUE(update().ok());
        if (c.hooked) {
            EXPECT_EQ(world().camera.target, beyond);
            EXPECT_LT(h.x, kRaisedX - 1000);  // the ray stopped before the wall
            // Integer division drops the fraction of each component, so the length comes out near
            // 20000 / 16 = 1250, not exactly on it.
            EXPECT_NEAR(world().math.vector_distance({beyond.x - h.x, beyond.y - h.y, beyond.z - h.z}), 1250, 5);
        } else {
            // Pins down why no hook holds: the field point is more than 15000 from the user, while
            // the floor point is within that range and is refused although it is near enough.
            EXPECT_TRUE(c.field == (world().math.vector_distance({beyond.x - root().x, beyond.y - root().y,
                                                                  beyond.z - root().z}) > 15000));
            EXPECT_EQ(world().camera.target, root());
        }
        EXPECT_TRUE(item().behavior.empty());
        EXPECT_FALSE(hero().aiming);
        EXPECT_EQ(world().camera.mode, camera::kModeFrozen);
    }
}

// ---------------------------------------------------------------------------
// Teleport

TEST_F(HookAim, TheTeleportMarksItsAimWhileHeld) {
    teleporting({kFloorX, -1500, 4000}, {kFloorX, -1000, 3000}, kAimButton);
    // Starts outside look mode to show that the update itself switches to it while the button is
    // held.
    world().camera.mode = camera::kModeFollow;
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(world().camera.mode, camera::kModeLook);
    EXPECT_EQ(world().items.sprites.size(), 1u);
    EXPECT_TRUE(item().behavior.get<state::behavior::Teleport>());
    EXPECT_EQ(hero().position, (Vector3<int32_t>{kFloorX, 0, 3000}));
}

TEST_F(HookAim, ReleasedTheTeleportMovesThePlayerOnlyWithin20000) {
    // Over the empty ground past z 9999 the view snaps back by one step from
    // the eye: the eye's distance decides.
    struct Case {
        const char* what;
        int32_t eye_z;
        bool moved;
    };
    // The player starts at z 3000, so along z the eye is 12000 - 3000 = 9000 away in the first
    // case and 21000 in the second, one on each side of the 20000 limit.
    const Case cases[] = {
        {"near", 12000, true},
        {"far", 3000 + 21000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        const Vector3<int32_t> eye{kFloorX, -1000, c.eye_z};
        teleporting(eye, {kFloorX, -1000, c.eye_z + 1000}, 0);
        const Vector3<int32_t> start = hero().position;
        ASSERT_TRUE(update().ok());
        const Vector3<int32_t> t = world().camera.target;
        // A target is found in both cases, so the far case fails on distance and not for want of a
        // target.
        EXPECT_NE(t, start);
        size_t flashes = 0;
        for (const auto& s : world().effects.slots)
            if (s && std::holds_alternative<effects::blood::Bleed>(*s)) {
                ++flashes;
                EXPECT_EQ(std::get<effects::blood::Bleed>(*s).colour, (effects::Colour{255, 255, 255}));
            }
        if (c.moved) {
            // Actor position and root model must land on the same point, or the player would be
            // drawn away from where the game holds him.
            EXPECT_EQ(hero().position, t);
            EXPECT_EQ(root(), t);
            EXPECT_EQ(flashes, 50u);
        } else {
            EXPECT_GE(world().math.vector_distance({t.x - start.x, t.y - start.y, t.z - start.z}), 20000);
            EXPECT_EQ(hero().position, start);
            EXPECT_EQ(root(), start);
            EXPECT_EQ(flashes, 0u);
        }
        EXPECT_TRUE(item().behavior.empty());
        EXPECT_EQ(world().camera.mode, camera::kModeFollow);
    }
}

TEST_F(HookAim, AHookOrTeleportWhoseUserOrPlayerLeftEndsSilently) {
    struct Case {
        const char* what;
        bool teleport;
        bool player_gone;  // else the user
    };
    const Case cases[] = {
        {"hook user", false, false},
        {"teleport user", true, false},
        {"teleport player", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // For the missing player the item belongs to the guard, who stays, so the absent player
        // alone has to end it.
        const size_t user = c.player_gone ? world().guard : world().hero;
        const Behavior b = c.teleport ? Behavior{state::behavior::Teleport{user}}
                                      : Behavior{state::behavior::Grapple{user}};
        // Placed before the removal below, because the position is read from the hero's actor.
        world().occupy(kHookSlot, b, c.teleport ? Kind::Teleport : Kind::Grapple, hero().position);
        auto ctx = world().context();
        ASSERT_TRUE(world().roster.remove(world().hero, ctx).ok());
        // Copied after the removal, so the comparison covers the update alone.
        const camera::Camera view = world().camera;
        ASSERT_TRUE(update().ok());
        EXPECT_TRUE(item().behavior.empty());
        EXPECT_EQ(world().camera, view);
    }
}

}  // namespace
}  // namespace morvek_core::items
