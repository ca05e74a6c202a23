/*
 * Checks how Debug takes its values from a game and stays in step with it. A test usually alters
 * the kit's game first and then calls tools(), because Debug::create reads the player's position,
 * the inventory and several switches at that moment. From then on update follows the game from
 * tick to tick, while reload drops the modes, cameras and trail but keeps the overlay switches.
 * The later tests put actors and boxes at chosen places, so that the camera positions and ray hits
 * can be worked out by hand.
 */
#include "pc/debug/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/ai/profiles.h"
#include "core/game/game.h"
#include "pc/debug/overlay.h"
#include "tests/pc/debug/debug_kit.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug {
namespace {

// The table's defaults, field by field.
TEST(DebugDefaults, EveryFieldAsTheTableGivesIt) {
    const Debug d = Debug::defaults();
    EXPECT_FALSE(d.camera_actor);
    EXPECT_EQ(d.selected_actor, 0u);
    EXPECT_FALSE(d.free_camera);
    EXPECT_FALSE(d.orbit_camera);
    EXPECT_FALSE(d.bookmark);
    EXPECT_FALSE(d.looking);
    EXPECT_EQ(d.flight_speed, 12);
    EXPECT_EQ(d.simulation_speed_percent, 100);
    EXPECT_EQ(d.sight_percent, 100);
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_EQ(d.target, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_TRUE(d.snap_to_floor);
    EXPECT_FALSE(d.teleport_armed);
    EXPECT_FALSE(d.place_actor);
    EXPECT_FALSE(d.click_teleport);
    EXPECT_FALSE(d.click_kill);
    // The overlay and view switches are checked together, so a failure here does not say which of
    // them was on.
    for (bool flag : {d.hitboxes, d.sight, d.collision, d.collision_only, d.patrols, d.events, d.sound_triggers,
                      d.labels, d.xray, d.show_trail, d.inspect_actor, d.photo_mode})
        EXPECT_FALSE(flag);
    EXPECT_EQ(d.sight_stance, 0);
    EXPECT_FALSE(d.light);
    EXPECT_FALSE(d.light_follow);
    EXPECT_FALSE(d.god_mode);
    EXPECT_FALSE(d.stealth);
    EXPECT_FALSE(d.armor);
    EXPECT_FALSE(d.bandages);
    // The profile test below meets these values again: 254 while the player is selected, and 255
    // as the combat profile where none applies.
    EXPECT_EQ(d.combat_override, 254);
    EXPECT_EQ(d.idle_override, 0);
    EXPECT_EQ(d.combat_profile, 255);
    EXPECT_TRUE(d.inventory.empty());
    EXPECT_TRUE(d.surfaces.empty());
    EXPECT_TRUE(d.trail.empty());
    EXPECT_EQ(d.trail_tick, 0u);
    EXPECT_FALSE(d.occluders);
    EXPECT_FALSE(d.notice);
    EXPECT_TRUE(d.imported_actor_models.empty());
    EXPECT_FALSE(d.actors_edited);
    EXPECT_FALSE(d.pause_view);
    EXPECT_FALSE(d.rewind_view.present());  // an empty history
    EXPECT_EQ(d.rewind_view.bytes, 0u);
    EXPECT_FALSE(d.rewind_playing);
    EXPECT_EQ(d.savestate_slot, 0);
}

TEST(InventorySlots, NamesBySlot) {
    const std::string_view want[] = {
        "Grappling hook", "Shuriken", "Caltrops", "Healing potion", "Grenade", "Smoke bomb", "Mine", "Poisoned rice",
        "Colored rice", "Sleeping gas", "Resurrection", "Disguise", "Protection", "Speed scroll", "Decoy",
        "Eight-way shuriken", "Ninja dog", "Fire-eater scroll", "Ninja flute", "Ninja armour",
    };
    // The sizes are compared with ASSERT because the loop indexes kInventoryNames up to the length
    // of want, and a shorter table would be read past its end.
    ASSERT_EQ(kInventoryNames.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(kInventoryNames[i], want[i]) << i;
}

// ---------------------------------------------------------------------------
// Following the game

using morvek_core::game::Game;
using morvek_test::MissionKit;
namespace profiles = morvek_core::ai::profiles;

// The kit's game with a guard that profiles may steer.
using test::Kit;

// The game's fields are set before tools() because create reads them once. The player's position
// becomes the target, invulnerable becomes god_mode, and the sight percentage and armor come from
// the intelligence and combat settings. The current tick becomes trail_tick, yet no trail sample
// is taken.
TEST(DebugCreate, StartsAtThePlayerWithTheGamesRows) {
    Kit kit;
    morvek_core::actor::Actor& player = kit.game.player_actor();
    player.position = {1500, -200, -3000};
    player.inventory[4] = 7;
    player.invulnerable = true;
    kit.game.intelligence.sight_percent = 175;
    kit.game.combat.armor = true;
    kit.game.tick = 42;
    const Debug d = kit.tools();
    EXPECT_EQ(d.selected_actor, kit.game.player);
    EXPECT_EQ(d.target, (std::array<int32_t, 3>{1500, -200, -3000}));
    EXPECT_EQ(d.trail_tick, 42u);
    EXPECT_TRUE(d.trail.empty());
    EXPECT_EQ(d.sight_percent, 175);
    EXPECT_TRUE(d.god_mode);
    EXPECT_TRUE(d.armor);
    // There are 20 names but 19 rows: the last row, index 18, is the flute, and the twentieth name
    // gets no row.
    ASSERT_EQ(d.inventory.size(), 19u);
    EXPECT_EQ(d.inventory[4], (InventorySlot{"Grenade", 4, 7}));
    EXPECT_EQ(d.inventory[18].name, "Ninja flute");
    EXPECT_FALSE(d.surfaces.empty()) << "the kit's floor";
}

// The player's slot is emptied in a second Game, so the tools were made from a complete one.
// update and reload must find the missing player before they change anything, which the comparison
// with the copy proves. show_trail is switched on first so that the state differs from the
// defaults and a silent reset would be noticed.
TEST(DebugCreate, AGameWithoutItsPlayerIsRefusedEverywhere) {
    Kit kit;
    Debug d = kit.tools();
    d.show_trail = true;
    Game empty = kit.game;
    empty.roster.slots[empty.player].reset();
    const auto made = Debug::create(empty);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "Missing player actor");
    const Debug before = d;
    const auto updated = d.update(empty);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Missing player actor");
    const auto reloaded = d.reload(empty);
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error(), "Missing player actor");
    EXPECT_EQ(d, before);
}

TEST(DebugTrail, OneSampleATickRestartedByARewindAndSixtySecondsLong) {
    Kit kit;
    Debug d = kit.tools();
    // create leaves trail_tick at the game's tick with an empty trail, so the tick moves on before
    // the first sample is expected. The second update comes at the same tick and must add nothing.
    kit.game.tick += 1;
    ASSERT_TRUE(d.update(kit.game));
    ASSERT_TRUE(d.update(kit.game));
    EXPECT_EQ(d.trail.size(), 1u) << "two updates in one tick";
    kit.game.tick += 1;
    kit.game.player_actor().position.x += 50;
    ASSERT_TRUE(d.update(kit.game));
    ASSERT_EQ(d.trail.size(), 2u);
    EXPECT_EQ(d.trail.back()[0], float(kit.game.player_actor().position.x));
    // The tick steps back below the last recorded one. The two old samples are dropped and the
    // present position is recorded, which leaves one sample and not zero.
    kit.game.tick -= 1;
    ASSERT_TRUE(d.update(kit.game));
    EXPECT_EQ(d.trail.size(), 1u) << "a rewind starts the trail again";
    EXPECT_EQ(d.trail_tick, kit.game.tick);

    Debug long_trail;
    // The trail holds 1800 samples. The 1801st pushes out the oldest, so the x values kept run
    // from 2 to 1801. The ticks start at 1 because a default Debug has trail_tick 0.
    for (uint64_t t = 1; t <= 1801; ++t) long_trail.record_trail(t, {float(t), 0, 0});
    ASSERT_EQ(long_trail.trail.size(), 1800u);
    EXPECT_EQ(long_trail.trail.front()[0], 2.0f);
    EXPECT_EQ(long_trail.trail.back()[0], 1801.0f);
    long_trail.clear_trail();
    EXPECT_TRUE(long_trail.trail.empty());
    EXPECT_EQ(long_trail.trail_tick, 0u);
}

TEST(DebugTrail, ATeleportLeavesAGap) {
    Debug d;
    d.show_trail = true;
    // Steps of 100, then one of exactly 4000, then 100 again.
    for (const float z : {5000.0f, 5100.0f, 9100.0f, 9200.0f}) d.trail.push_back({0, 0, z});
    const camera::Camera ahead{{0, 0, 0}, 0, 0, camera::kGameFieldOfView};
    overlay::Builder builder(ahead.matrix(1.0f), 1.0f, false);
    d.draw_trail(builder);
    // Each drawn line takes 6 vertices. The steps 5000 to 5100 and 9100 to 9200 give 12, while the
    // step of exactly 4000 between them is already treated as a jump and left out.
    EXPECT_EQ(builder.vertices().size(), 12u) << "two steps drawn of three";
    d.show_trail = false;
    overlay::Builder hidden(ahead.matrix(1.0f), 1.0f, false);
    d.draw_trail(hidden);
    EXPECT_TRUE(hidden.vertices().empty());
}

// update turns the selected guard's profile settings into two bytes. combat_override shows the
// guard's own override, 255 when it has none and 254 when the selected actor is no guard.
// combat_profile shows the profile in force, 255 when profiles are off or still shut by
// progression. With profiles off the override is therefore still shown, as in the first row: 2
// beside 255.
TEST(DebugUpdate, TheSelectedGuardsProfileRows) {
    struct Case {
        const char* name;
        bool select_player;
        bool enabled;
        bool progression;
        int32_t mission;
        std::optional<profiles::Combat> override_combat;
        uint8_t combat_override, combat_profile;
    };
    // The expected mix comes from the same profiles::combat that the game code offers, with just
    // the seed set. Such a comparison cannot notice a change in the mix itself, which is why one
    // result is pinned as a plain number at the end of the test.
    const auto mixed = [](const morvek_core::actor::Actor& a, uint16_t seed) {
        profiles::Settings s;
        s.seed = seed;
        return uint8_t(profiles::combat(s, a));
    };
    Kit base;
    // The seed 1 given here must equal the seed set in the loop, and the mix must be taken from
    // the kit's own guard, since it is dealt per actor.
    const uint8_t mix = mixed(*base.game.roster.get(base.guard), 1);
    const Case cases[] = {
        {"profiles off: the override byte shows", false, false, false, 3, profiles::Combat::Reckless, 2, 255},
        {"the guard's override", false, true, false, 3, profiles::Combat::Flanker, 4, 4},
        {"the global mix, dealt per guard", false, true, false, 3, std::nullopt, 255, mix},
        {"progression shut on Normal before mission 4", false, true, true, 3, std::nullopt, 255, 255},
        {"progression open from mission 4", false, true, true, 4, std::nullopt, 255, mix},
        {"the player is no guard", true, true, false, 3, profiles::Combat::Flanker, 254, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kit kit;
        auto& settings = kit.game.intelligence.behavior_profiles;
        settings.enabled = c.enabled;
        settings.progression = c.progression;
        settings.combat = profiles::Combat::Mixed;
        settings.seed = 1;
        // The two progression rows differ only in the mission number, so at this difficulty
        // mission 3 yields no profile and mission 4 yields the mix.
        kit.game.intelligence.difficulty = morvek_core::ai::Difficulty::Normal;
        kit.game.assets.stage.mission = c.mission;
        kit.game.roster.get_mut(kit.guard)->behavior_overrides = {c.override_combat, profiles::Idle::Lookout};
        Debug d = kit.tools();
        // 9 is a marker. For the guard, update overwrites it with Lookout; for the player it must
        // survive, which shows that the row is left alone.
        d.idle_override = 9;
        d.selected_actor = c.select_player ? kit.game.player : kit.guard;
        ASSERT_TRUE(d.update(kit.game));
        EXPECT_EQ(d.combat_override, c.combat_override);
        EXPECT_EQ(d.combat_profile, c.combat_profile);
        EXPECT_EQ(d.idle_override, c.select_player ? 9 : uint8_t(profiles::Idle::Lookout)) << "kept for no guard";
    }
    // The mix of index 0, kind 0 and seed 0: h = 12345, r = 0, profile 1.
    morvek_core::actor::Actor first;
    EXPECT_EQ(mixed(first, 0), 1);
}

// A followed actor is known by its slot index together with its id, because a slot can be given to
// another actor. When the id differs, or the index lies past the roster, update ends the following
// and with it the orbit camera, the armed teleport and the looking state. The third row also needs
// the index to be checked before the slot is read.
TEST(DebugUpdate, AFollowedActorWhoseSlotIsReusedResetsTheCameras) {
    Kit kit;
    const morvek_core::actor::Actor& guard = *kit.game.roster.get(kit.guard);
    struct Case {
        const char* name;
        camera::Subject subject;
        bool kept;
    };
    const Case cases[] = {
        {"still there", {kit.guard, uint64_t(guard.id)}, true},
        {"reused slot", {kit.guard, uint64_t(guard.id) + 1000}, false},
        {"past the roster", {kit.game.roster.slots.size() + 3, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Debug d = kit.tools();
        d.camera_actor = c.subject;
        d.orbit_camera = camera::Camera{};
        d.teleport_armed = true;
        d.looking = true;
        ASSERT_TRUE(d.update(kit.game));
        EXPECT_EQ(d.camera_actor.has_value(), c.kept);
        EXPECT_EQ(d.orbit_camera.has_value(), c.kept);
        EXPECT_EQ(d.teleport_armed, c.kept);
        EXPECT_EQ(d.looking, c.kept);
    }
}

// Every field set here is one that reload must change back, apart from show_trail, which must stay
// on. The surfaces are cleared by hand so that finding some afterwards proves they were gathered
// again. Tick 900 differs from the tick at which the tools were made, so trail_tick must come from
// the reload.
TEST(DebugReload, ModesAndCamerasOffThePlayerSelectedAndTheTrailRestarted) {
    Kit kit;
    Debug d = kit.tools();
    d.click_kill = true;
    d.free_camera = camera::Camera{};
    d.bookmark = camera::Camera{};
    d.light = Vec3{1, 2, 3};
    d.light_follow = true;
    d.actors_edited = true;
    d.selected_actor = kit.guard;
    d.occluders = sight::Occluders{};
    d.surfaces.clear();
    d.trail = {{1, 2, 3}, {4, 5, 6}};
    d.show_trail = true;
    kit.game.tick = 900;
    ASSERT_TRUE(d.reload(kit.game));
    EXPECT_FALSE(d.click_kill);
    EXPECT_FALSE(d.free_camera);
    EXPECT_FALSE(d.bookmark);
    EXPECT_FALSE(d.light);
    EXPECT_FALSE(d.light_follow);
    EXPECT_FALSE(d.actors_edited);
    EXPECT_FALSE(d.occluders);
    EXPECT_EQ(d.selected_actor, kit.game.player);
    EXPECT_FALSE(d.surfaces.empty());
    EXPECT_TRUE(d.trail.empty());
    EXPECT_EQ(d.trail_tick, 900u);
    EXPECT_TRUE(d.show_trail) << "the overlay switches stay";
}

// The toggle has three outcomes: with no debug camera it starts a free one at the game's view,
// with a free one it drops it, and while an actor is followed it ends the following without
// starting a free camera. eye reports the position of whichever camera is in use, here the orbit
// camera while following.
TEST(DebugCamera, TheF2ToggleAndTheFocusFraming) {
    Kit kit;
    Debug d = kit.tools();
    const camera::Camera game_view = camera::Camera::from_game(kit.game);
    EXPECT_EQ(d.eye(kit.game), game_view.position);
    d.toggle_camera(kit.game);
    ASSERT_TRUE(d.free_camera);
    EXPECT_EQ(*d.free_camera, game_view);
    d.toggle_camera(kit.game);
    EXPECT_FALSE(d.free_camera);
    // While following, F2 returns to the game's camera.
    d.camera_actor = camera::Subject{kit.guard, uint64_t(kit.game.roster.get(kit.guard)->id)};
    d.orbit_camera = camera::Camera{{5, 6, 7}, 1, 0, 50};
    EXPECT_EQ(d.eye(kit.game), (Vec3{5, 6, 7}));
    d.toggle_camera(kit.game);
    EXPECT_FALSE(d.free_camera);
    EXPECT_FALSE(d.camera_actor);
    EXPECT_FALSE(d.orbit_camera);

    // Framing: from behind along the view's yaw, or from nearly above.
    morvek_core::actor::Actor& player = kit.game.player_actor();
    // The player is moved after game_view was taken, and the yaw is still expected to match it.
    player.position = {10000, -100, -20000};
    for (const bool overhead : {false, true}) {
        SCOPED_TRACE(overhead);
        Debug f = kit.tools();
        f.selected_actor = kit.game.roster.slots.size() + 1;  // gone: the player is framed
        f.focus(kit.game, overhead);
        ASSERT_TRUE(f.free_camera);
        const camera::Camera& c = *f.free_camera;
        EXPECT_EQ(c.yaw, game_view.yaw);
        EXPECT_EQ(c.pitch, overhead ? -1.55f : -0.3f);
        // The framed point is 900 above the actor, and up is negative y. From behind, the camera
        // is 6000 away at pitch 0.3: y is -1000 - 0.2955 * 6000, about -2773, and it stands about
        // 5732 back. Overhead, at 18000 and 1.55, y is about -18996 with only some 374 of
        // horizontal distance.
        const float d_far = overhead ? 18000.0f : 6000.0f;
        const float pitch = overhead ? 1.55f : 0.3f;
        EXPECT_NEAR(c.position[0], 10000 - std::sin(c.yaw) * std::cos(pitch) * d_far, 0.1f);
        EXPECT_NEAR(c.position[1], -100 - 900 - std::sin(pitch) * d_far, 0.1f);
        EXPECT_NEAR(c.position[2], -20000 - std::cos(c.yaw) * std::cos(pitch) * d_far, 0.1f);
        // The actor lies ahead of the framed camera.
        const auto r = camera::ray(c.matrix(1.0f), 0, 0);
        const Vec3 to{10000 - c.position[0], -1000 - c.position[1], -20000 - c.position[2]};
        const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        // This is the cosine between the view's centre ray and the way to the framed point. Above
        // 0.999 the two are within about 2.6 degrees, so a wrong sign in yaw or pitch would fail
        // here even if the position were right.
        EXPECT_GT((to[0] * r.direction[0] + to[1] * r.direction[1] + to[2] * r.direction[2]) / length, 0.999f);
    }
}

// Two body boxes: the player's and the guard's, placed by the test.
struct Boxes {
    Kit kit;
    size_t player_slot = 0, guard_slot = 0;

    Boxes() {
        auto& slots = kit.game.collision.slots;
        // Finds the first used slot that belongs to the actor and is no attack volume. The owner
        // is optional and may be something other than an actor, so both are tested before the
        // index is read. If there is none, the test is marked failed and slot 0 is returned.
        const auto body_of = [&](size_t index) {
            for (size_t i = 0; i < kit.game.collision.used; ++i) {
                const auto* owner =
                    slots[i].owner ? std::get_if<morvek_core::collision::owner::Actor>(&*slots[i].owner) : nullptr;
                if (owner && owner->index == index && !(slots[i].kind & morvek_core::collision::kKindAttack))
                    return i;
            }
            ADD_FAILURE() << "no body box for actor " << index;
            return size_t(0);
        };
        player_slot = body_of(kit.game.player);
        guard_slot = body_of(kit.guard);
    }
    // Both boxes are centred on the z axis, along which the test ray runs from the origin, so
    // their z alone decides which is hit first.
    void place(size_t slot, int32_t z) {
        auto& s = kit.game.collision.slots[slot];
        s.position = {0, 0, z};
        s.extent = {100, 100, 100};
    }
};

// A successful pick returns the actor, selects it and opens the inspector. Click-to-kill leaves
// the player out of the candidates, so in the third row the guard at 3000 is picked although the
// player at 2000 is nearer. In the last row the guard is dormant as well, and nobody remains.
TEST(DebugPick, TheNearestBodyBoxWinsAndTheEarlierSlotOnATie) {
    struct Case {
        const char* name;
        int32_t player_z, guard_z;
        bool kill;
        bool guard_dormant;
        std::optional<bool> picks_guard;  // none: nothing picked
    };
    const Case cases[] = {
        {"the nearer", 3000, 2000, false, false, true},
        {"the player when nearer", 2000, 3000, false, false, false},
        {"click-to-kill passes over the player", 2000, 3000, true, false, true},
        {"a suspended owner is passed over", 3000, 2000, false, true, false},
        {"click-to-kill with only the player", 2000, 3000, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes b;
        b.place(b.player_slot, c.player_z);
        b.place(b.guard_slot, c.guard_z);
        if (c.guard_dormant) b.kit.game.roster.get_mut(b.kit.guard)->attribute |= morvek_core::actor::kDormant;
        Debug d = b.kit.tools();
        d.click_kill = c.kill;
        const auto picked = d.pick_actor(b.kit.game, {0, 0, 0}, {0, 0, 1});
        ASSERT_EQ(picked.has_value(), c.picks_guard.has_value());
        if (!picked) {
            // A miss must leave the inspector closed and the selection where create put it, on the
            // player.
            EXPECT_FALSE(d.inspect_actor);
            EXPECT_EQ(d.selected_actor, b.kit.game.player);
            continue;
        }
        const size_t want = *c.picks_guard ? b.kit.guard : b.kit.game.player;
        EXPECT_EQ(*picked, want);
        EXPECT_EQ(d.selected_actor, want);
        EXPECT_TRUE(d.inspect_actor);
    }
    // The same box twice: the earlier slot's owner.
    Boxes tie;
    tie.place(tie.player_slot, 2000);
    tie.place(tie.guard_slot, 2000);
    Debug d = tie.kit.tools();
    // Which of the two owns the earlier slot depends on the kit, so the expected actor is worked
    // out instead of assumed.
    const size_t first = tie.player_slot < tie.guard_slot ? tie.kit.game.player : tie.kit.guard;
    EXPECT_EQ(d.pick_actor(tie.kit.game, {0, 0, 0}, {0, 0, 1}), first);
}

// The distance is where the ray has entered the box on every axis. In the slanted row x reaches
// -10 at 65 / 0.6, about 108, and z reaches 100 at 100 / 0.8 = 125. The later one, 125, counts,
// and it comes before x leaves the box at about 142. A start inside gives 0, not a negative
// distance. A zero component cannot be divided by, so that axis just asks whether the origin lies
// within the bounds, edges included.
TEST(DebugPick, RayBoxEntryDistances) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
        std::optional<float> t;
    };
    const Vec3 lo{-10, -10, 100}, hi{10, 10, 120};
    const Case cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 1}, 100.0f},
        {"from inside", {0, 0, 110}, {0, 0, 1}, 0.0f},
        {"behind", {0, 0, 200}, {0, 0, 1}, std::nullopt},
        {"zero x inside the bounds", {5, 0, 0}, {0, 0, 1}, 100.0f},
        {"zero x on the bound", {10, 0, 0}, {0, 0, 1}, 100.0f},
        {"zero x outside", {10.5f, 0, 0}, {0, 0, 1}, std::nullopt},
        {"slanted", {-75, 0, 0}, {0.6f, 0, 0.8f}, 125.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = ray_box(c.origin, c.direction, lo, hi);
        ASSERT_EQ(t.has_value(), c.t.has_value());
        if (t) { EXPECT_NEAR(*t, *c.t, 1e-3f); }
    }
}

}  // namespace
}  // namespace morvek_pc::debug
