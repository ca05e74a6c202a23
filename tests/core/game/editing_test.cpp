/*
 * Checks the mission edits that a Game accepts from outside its normal update: moving, placing,
 * killing, removing and replacing actors, and changing inventory, equipment and combat settings.
 * Apart from the destination test, which only reads the shared kit mission, the tests work on
 * their own copy of it, so one test's edits can't reach another. A typical test puts the copy in a
 * known state, makes one edit, then compares fields across the roster, scene, camera and effects.
 * Refusals are matched on their exact message, so rewording an error in the game breaks these
 * tests. Several tests also step the game afterwards, because an edit must leave a state the
 * update can carry on from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::MissionKit;
using V3 = math::Vector3<int32_t>;
using ai::programs::Idle;

using morvek_test::ran;

// Takes the first match in the order of the live list and skips the player even when its kind
// matches. A miss records a failure that doesn't stop the test, and the player's id is returned so
// the caller still holds an id it can look up.
size_t first_of(const Game& game, int16_t kind) {
    for (size_t id : game.roster.live)
        if (id != game.player && game.roster.get(id)->kind == kind) return id;
    ADD_FAILURE() << "no actor of kind " << kind;
    return game.player;
}

// The kit's layout guard, awake and fighting.
size_t guard_of(Game& game) {
    // The id stays good for later lookups; callers use it to fetch the actor again after an edit.
    const size_t id = first_of(game, morvek_test::kGuardKind);
    actor::Actor& g = *game.roster.get_mut(id);
    // Only the two named bits change: dormant goes off, sight goes on, the rest stay as the layout
    // set them. The cast is there because the bit operators widen the value to int.
    g.attribute = uint16_t((g.attribute & ~actor::kDormant) | actor::kSightOn);
    return id;
}

// A point on the kit's open floor.
constexpr V3 kOpen{10000, 0, -30000};

// The limit is inclusive and holds for each axis by itself. Without snapping no floor is looked
// for, so points far outside the kit's geometry can still pass.
TEST(EditDestination, LimitsAndTheSnappedFloor) {
    const Game& game = MissionKit::shared();
    struct Case {
        V3 point;
        bool ok;
    };
    // Each axis is tried at its edge: x passes at 320000 and fails at 320001, y does the same on
    // the negative side, z fails at 320001 and passes at -320000.
    const Case cases[] = {{{320000, 0, -100}, true},  {{320001, 0, -100}, false}, {{100, -320000, -100}, true},
                          {{100, -320001, -100}, false}, {{100, 0, 320001}, false},  {{100, 0, -320000}, true}};
    for (const Case& c : cases) {
        // The call takes the point by reference and may rewrite it, so the table's entry is copied
        // first.
        V3 p = c.point;
        const auto r = game.edit_destination(p, 300, false);
        EXPECT_EQ(r.ok(), c.ok) << c.point.x << " " << c.point.y << " " << c.point.z;
        if (!c.ok) {
            EXPECT_EQ(r.error(), "Teleport coordinates must be within +/-320000");
        }
    }
    // Snapped: the floor under the point 1000 above; y grows downward.
    V3 p{10000, -3000, -30000};
    // The point starts 3000 above the floor. The snapped height 0 comes back twice: written into p
    // and as the first member of the result.
    const auto snapped = game.edit_destination(p, 300, true);
    ASSERT_TRUE(snapped.ok()) << snapped.error();
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(snapped.value().first, (V3{10000, 0, -30000}));
    // From 1000 under the block's top the probe starts on it.
    V3 on{30500, -50, -1000};
    // The probe starts 1000 above the given -50, at -1050, level with the block's top. A surface
    // met exactly at the start of the probe must still count as floor.
    ASSERT_TRUE(game.edit_destination(on, 300, true).ok());
    EXPECT_EQ(on.y, morvek_test::kBlockY);
    V3 off{-5000, 0, 5000};
    // A failed snap must leave the caller's point at the height it came with.
    EXPECT_EQ(game.edit_destination(off, 300, true).error(), "No collision floor below the destination");
    EXPECT_EQ(off.y, 0);
}

// Velocity, pad, attribute bits and a wire are all set beforehand, so the checks for cleared state
// can't pass just because the kit started out clean.
TEST(Teleport, MovesThePlayerAndTheCameraByTheDisplacement) {
    Game game = MissionKit::shared();
    actor::Actor& p = game.player_actor();
    p.velocity = {5, 6, 7};
    p.pad.held = 0x1000;
    p.attribute |= actor::kWeaponDrawn | 0x0100;
    game.effects.wires.emplace_back();
    // These three are copies, not references: the teleport overwrites the originals, and the
    // displacement can only be worked out from the old values.
    const V3 from = p.position;
    const V3 eye = game.camera.position;
    const V3 look = game.camera.reference;
    ASSERT_TRUE(ran(game.teleport_player({kOpen.x, -2000, kOpen.z}, true)));
    // The height uses 0 and not the requested -2000, because the snap puts the player on the floor
    // before the camera is shifted.
    const V3 d{kOpen.x - from.x, 0 - from.y, kOpen.z - from.z};
    const actor::Actor& q = game.player_actor();
    EXPECT_EQ(q.position, (V3{kOpen.x, 0, kOpen.z}));
    // The previous position is moved too, so no leftover displacement remains between the two.
    EXPECT_EQ(q.previous, q.position);
    EXPECT_EQ(q.velocity, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_EQ(q.pad, input::Pad{});
    // The 0x0100 set above must be gone along with the rest of the high byte. The low byte is not
    // checked here.
    EXPECT_EQ(q.attribute & 0xFF00, 0);
    EXPECT_EQ(q.motion.action, 0x0501);  // the drawn weapon's stance
    EXPECT_EQ(game.camera.mode, 0);
    // Eye and look-at point shift by the same displacement, which keeps the camera's angle and
    // distance to the player as they were.
    EXPECT_EQ(game.camera.position, (V3{eye.x + d.x, eye.y + d.y, eye.z + d.z}));
    EXPECT_EQ(game.camera.reference, (V3{look.x + d.x, look.y + d.y, look.z + d.z}));
    EXPECT_EQ(game.camera.target, q.position);
    // The game holds its own copy of the camera's view, and the two must agree straight after the
    // teleport, before the next update.
    EXPECT_EQ(game.view, game.camera.view);
    EXPECT_TRUE(game.effects.wires.empty());
    // The scene node stores its own translation, so it has to be written together with the actor's
    // position or the model would stay behind.
    EXPECT_EQ(game.scene.models.at(q.root_model).local.translation, q.position);
    // The game plays on from there.
    ASSERT_TRUE(ran(game.step(0)));
}

// The stage set-up removes the disguise's hidden actor but its slot stays in
// the item table; the layout guard that took the slot is an ordinary guard.
TEST(EditableActor, TheGuardInTheHiddenActorsOldSlot) {
    Game game = MissionKit::shared();
    const size_t id = first_of(game, morvek_test::kGuardKind);
    // This is the precondition of the test: the recorded id really is the guard's. A matching id
    // alone must not block editing; the refusal cases further down also give the actor the animal
    // kind.
    ASSERT_EQ(game.items.summoned_dog, id);
    game.roster.get_mut(id)->attribute &= uint16_t(~actor::kDormant);
    EXPECT_TRUE(ran(game.editable_actor(id)));
    EXPECT_TRUE(ran(game.kill_actor(id)));
}

// Moving a guard away from its route has to undo everything tied to the old place or pose: the
// route, a severed part, its shadow, its home point and its passing attribute bits.
TEST(MoveActor, APatrollingGuardStopsItsRoute) {
    Game game = MissionKit::shared();
    const size_t id = guard_of(game);
    actor::Actor& g = *game.roster.get_mut(id);
    ASSERT_TRUE(g.patrol);
    g.think.idle = Idle::Trace;
    g.attribute |= 0x0100;
    // A cut head and a ground shadow of the guard's.
    const size_t head = g.models.at(2);
    const auto parent = game.scene.models.at(head).parent;
    ASSERT_TRUE(parent);
    g.severed = dismemberment::Part{2, *parent, {}, {}, true};
    game.scene.models.at(head).parent = 0;
    game.scene.models.at(head).flags |= 0x0002;
    // Cleared so that the later check for 0x6004 can only pass if the move sets those bits itself.
    g.motion.mask = 0;
    // One shadow belongs to the guard and one to the player. The move must drop the first and keep
    // the second, so the check looks at which node is left and not just at the count.
    game.effects.shadows.push_back({g.root_model, g.position, {}, 4096});
    game.effects.shadows.push_back({game.player_actor().root_model, {}, {}, 4096});
    ASSERT_TRUE(ran(game.move_actor(id, {kOpen.x, -5000, kOpen.z}, 512, true)));
    const actor::Actor& m = *game.roster.get(id);
    EXPECT_FALSE(m.severed);
    EXPECT_EQ(game.scene.models.at(head).parent, parent);
    EXPECT_EQ(game.scene.models.at(head).flags & 0x0002, 0);
    EXPECT_EQ(m.motion.mask & 0x6004u, 0x6004u);
    ASSERT_EQ(game.effects.shadows.size(), 1u);
    EXPECT_EQ(game.effects.shadows[0].node, game.player_actor().root_model);
    EXPECT_FALSE(m.patrol);
    // Trace follows a route, and the route has just been dropped, so the idle program falls back
    // to Watch.
    EXPECT_EQ(m.think.idle, Idle::Watch);
    EXPECT_EQ(m.position, (V3{kOpen.x, 0, kOpen.z}));
    // Home holds x and z only and becomes the new spot, so the guard no longer belongs to the
    // place it was moved from.
    EXPECT_EQ(m.home, (std::array<int32_t, 2>{kOpen.x, kOpen.z}));
    EXPECT_EQ(m.rotation[1], 512);
    // No bit outside 0x77 may survive, which includes the 0x0100 set before the move.
    EXPECT_EQ(m.attribute & ~0x77, 0);
    ASSERT_TRUE(ran(game.step(0)));
}

// A living guard whose slot went with an earlier death (a returner set back
// on its feet) is moved or killed without a box: its body is flagged only
// where a slot is held, and the game plays on.
TEST(Editing, ALivingGuardWithoutASlotGetsNoBoxSwitchedOn) {
    // Both edits go through one signature so that they face the same checks; the name appears in
    // the trace when one of them fails.
    const std::pair<const char*, std::function<morvek_assets::Status(Game&, size_t)>> edits[] = {
        {"move", [](Game& g, size_t id) { return g.move_actor(id, kOpen, 0, true); }},
        {"kill", [](Game& g, size_t id) { return g.kill_actor(id); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Game game = MissionKit::shared();
        const size_t id = guard_of(game);
        actor::Actor& g = *game.roster.get_mut(id);
        // Taking the body out of the collision world while the guard lives builds the state under
        // test: health above zero, but no slot.
        ASSERT_TRUE(ran(game.collision.remove(game.scene, g.models.front())));
        g.health = 1;
        ASSERT_TRUE(ran(edit(game, id)));
        const scene::Model& body = game.scene.models.at(game.roster.get(id)->models.front());
        EXPECT_FALSE(body.slot);
        // The flag and the slot have to agree. Setting the flag here would announce a collision
        // box that the body does not have.
        EXPECT_EQ(body.flags & scene::kHasSlot, 0);
        for (int u = 0; u < 30; ++u) ASSERT_TRUE(ran(game.step(0))) << u;
    }
}

// A placed guard has no route, so Player and Trace both turn into Watch, while Wander, which needs
// none, is kept.
TEST(PlaceActor, NewGuardsWatchAndTargetThePlayer) {
    for (const Idle idle : {Idle::Player, Idle::Trace, Idle::Wander}) {
        SCOPED_TRACE(int(idle));
        Game game = MissionKit::shared();
        // The definition is borrowed from a guard already in the layout, so it is known to exist
        // in this mission.
        const size_t definition = game.roster.get(guard_of(game))->definition;
        ai::programs::Programs program;
        program.idle = idle;
        program.combat = ai::programs::Combat::Chase;
        const auto placed = game.place_actor(definition, morvek_test::kGuardKind, program, kOpen, 100, false);
        ASSERT_TRUE(placed.ok()) << placed.error();
        const actor::Actor& a = *game.roster.get(placed.value());
        EXPECT_EQ(a.think.idle, idle == Idle::Wander ? Idle::Wander : Idle::Watch);
        // -1 means the new guard stands in for no scripted kind, unlike a replaced actor, which
        // keeps the kind it was created under.
        EXPECT_EQ(a.script_kind, int16_t(-1));
        EXPECT_EQ(a.target_model, game.player_actor().root_model);
        EXPECT_EQ(a.position, kOpen);
        EXPECT_NE(a.attribute & actor::kSightOn, 0);
    }
    Game game = MissionKit::shared();
    // Definitions are counted from zero, so an index equal to the size is the first invalid one.
    EXPECT_EQ(game.place_actor(game.assets.characters.size(), 16, {}, kOpen, 0, false).error(),
              "Missing actor definition");
}

TEST(RemoveActor, LeavesTheRosterAndTheDrawnList) {
    Game game = MissionKit::shared();
    const size_t id = guard_of(game);
    // The id is put in the drawn list by hand, because no update runs here to fill it. A stale id
    // left there would point at an empty slot.
    game.visible_actors.push_back(id);
    const size_t live = game.roster.live.size();
    ASSERT_TRUE(ran(game.remove_actor(id)));
    EXPECT_EQ(game.roster.get(id), nullptr);
    EXPECT_EQ(game.roster.live.size(), live - 1);
    EXPECT_EQ(std::count(game.visible_actors.begin(), game.visible_actors.end(), id), 0);
    // The slot itself remains but holds nobody, so a second removal is refused and not taken as
    // done.
    EXPECT_EQ(game.remove_actor(id).error(), "Actor no longer exists");
}

// Being named by a stage event makes an actor an objective. That blocks moving and removing, but a
// kill is still allowed.
TEST(KillActor, ObjectivesMayDieButNotMove) {
    Game game = MissionKit::shared();
    const size_t id = guard_of(game);
    // The guard's kind becomes an objective of the stage events.
    auto event = game.assets.scripts.edit().events.back();
    event.actor = uint8_t(morvek_test::kGuardKind);
    game.assets.scripts.edit().events.push_back(event);
    const std::string refused = "Player, story actors and mission objectives cannot be edited here";
    EXPECT_EQ(game.move_actor(id, kOpen, 0, false).error(), refused);
    EXPECT_EQ(game.remove_actor(id).error(), refused);
    ASSERT_TRUE(ran(game.kill_actor(id)));
    EXPECT_LE(game.roster.get(id)->health, 0);
    EXPECT_FALSE(game.roster.reserved);
    // A killed actor stays in the roster with no health left, so the answer differs from the "no
    // longer exists" given after a removal.
    EXPECT_EQ(game.kill_actor(id).error(), "Choose a living NPC outside a scripted scene");
    EXPECT_EQ(game.kill_actor(game.player).error(), "Choose a living NPC outside a scripted scene");
}

// Replacement swaps the body and kind but keeps what the story relies on: the script kind, the
// health of -1 and the route.
TEST(ReplaceActor, OnlyBeforeTheFirstUpdate) {
    Game game = MissionKit::shared();
    const size_t story = first_of(game, morvek_test::kBossKind);
    actor::Actor& s = *game.roster.get_mut(story);
    ASSERT_EQ(s.health, -1);
    // The story actor is lent the guard's route, so the test can see both that the route survives
    // and that it decides the idle program.
    s.patrol = game.roster.get(guard_of(game))->patrol;
    ASSERT_TRUE(s.patrol);
    const auto route = s.patrol;
    const size_t definition = game.roster.get(first_of(game, morvek_test::kCitizenKind))->definition;
    const size_t body = s.models.front();
    ASSERT_TRUE(ran(game.replace_actor(story, definition, morvek_test::kCitizenKind, 0x2220)));
    const actor::Actor& r = *game.roster.get(story);
    EXPECT_EQ(r.kind, morvek_test::kCitizenKind);
    EXPECT_EQ(r.script_kind, morvek_test::kBossKind);
    EXPECT_EQ(r.health, -1);
    EXPECT_EQ(r.patrol, route);
    // The low four bits of the program word pick the idle program. In 0x2220 they are 0, yet the
    // result is Trace, because having a route overrides them.
    EXPECT_EQ(r.think.idle, Idle::Trace);  // a patroller's idle program is 3
    EXPECT_NE(r.models.front(), body);
    // The old body may keep a slot value or the flag, but not both, so it no longer counts as a
    // solid body.
    EXPECT_FALSE(game.scene.models.at(body).slot && (game.scene.models.at(body).flags & scene::kHasSlot));
    // The lookup goes by script kind, so stage scripts asking for the boss still reach this actor
    // although its kind is now the citizen's.
    EXPECT_EQ(game.roster.find(morvek_test::kBossKind), story);

    const std::string early = "Actor replacement is only available before a mission starts";
    EXPECT_EQ(game.replace_actor(game.player, definition, 0, 0).error(), early);
    // Mended: a slot that holds nobody.
    EXPECT_EQ(game.replace_actor(game.roster.slots.size() + 3, definition, 0, 0).error(), "Actor no longer exists");
    // A single update is enough to close the window; the same story actor that was replaced above
    // is now refused.
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.replace_actor(story, definition, morvek_test::kCitizenKind, 0).error(), early);
}

TEST(SetActorBehavior, AnOrdinaryGuardKeepsItsOverrides) {
    Game game = MissionKit::shared();
    const size_t id = guard_of(game);
    actor::Actor& g = *game.roster.get_mut(id);
    g.think.combat = ai::programs::Combat::Chase;
    // The held button is a marker: it shows which of the two calls below resets the guard's
    // control.
    g.pad.held = 0x1000;
    const ai::profiles::Overrides overrides{ai::profiles::Combat::Coward, std::nullopt};
    ASSERT_TRUE(ran(game.set_actor_behavior(id, overrides)));
    EXPECT_EQ(game.roster.get(id)->behavior_overrides, overrides);
    // Profiles off: the guard's pad is left alone.
    EXPECT_EQ(game.roster.get(id)->pad.held, 0x1000);

    ai::profiles::Settings on;
    on.enabled = true;
    game.set_behavior_profiles(on);
    EXPECT_EQ(game.intelligence.behavior_profiles, on);
    // Switching profiles on clears the held button, so input left from the earlier control does
    // not carry over.
    EXPECT_EQ(game.roster.get(id)->pad.held, 0);
}

// The selection has to name an item the player still holds. It moves only when the selected count
// reaches zero.
TEST(SetInventory, EquipmentSlotsAndTheSelection) {
    Game game = MissionKit::shared();
    actor::Actor& p = game.player_actor();
    // The kit's own items are cleared first, so the slots filled here are the only ones the
    // selection can move to.
    p.inventory.fill(0);
    p.inventory[4] = 2;
    p.inventory[9] = 1;
    game.hud.selected = items::kind::Kind(4);
    game.hud.cursor = 4;
    ASSERT_TRUE(ran(game.set_inventory(18, 7)));
    EXPECT_EQ(game.player_actor().inventory[18], 7);
    EXPECT_EQ(game.hud.selected, items::kind::Kind(4));
    // Slot 18 is the last editable one and 19 the first refused.
    EXPECT_EQ(game.set_inventory(19, 1).error(), "Only equipment slots can be edited");
    ASSERT_TRUE(ran(game.set_inventory(4, 0)));
    // With 4 used up, the selection goes on to 9, the next slot with a count, and the cursor
    // follows it.
    EXPECT_EQ(game.hud.selected, items::kind::Kind(9));
    EXPECT_EQ(game.hud.cursor, 9u);
    for (size_t k : {9, 18}) ASSERT_TRUE(ran(game.set_inventory(k, 0)));
    // With nothing left to hold, the selection is empty and the cursor returns to 0.
    EXPECT_FALSE(game.hud.selected);
    EXPECT_EQ(game.hud.cursor, 0u);
}

TEST(DamageEscalation, SwitchingOnOrOffStartsEncountersAfresh) {
    struct Case {
        uint16_t increment;
        uint16_t maximum;
        bool reset;
        ai::escalation::Settings stored;
    };
    // All cases start from 10 and 400. A zero in either value switches escalation off and resets
    // the encounters; 20 and 400 only adjust it. 500 and 900 are stored as 100 and 400, the upper
    // limits.
    const Case cases[] = {{0, 400, true, {0, 400}}, {20, 400, false, {20, 400}}, {10, 0, true, {10, 0}},
                          {500, 900, false, {100, 400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        Game game = MissionKit::shared();
        game.intelligence.damage_escalation = {10, 400};
        actor::Actor& g = *game.roster.get_mut(guard_of(game));
        // Both fields are set away from their reset values, so a reset and a kept state can be
        // told apart.
        g.encounters.detections = 5;
        g.encounters.ready = false;
        game.set_damage_escalation(c.increment, c.maximum);
        const actor::Actor& after = *game.roster.get(g.id);
        EXPECT_EQ(after.encounters.detections, c.reset ? 0 : 5);
        EXPECT_EQ(after.encounters.ready, c.reset);
        EXPECT_EQ(game.intelligence.damage_escalation, c.stored);
    }
}

TEST(SetBleeding, ConfiguresThePlayersWound) {
    Game game = MissionKit::shared();
    bleeding::Settings on;
    on.enabled = true;
    on.bandages = 500;
    // The settings are passed by reference and corrected in place: the caller's 500 bandages come
    // back as 99.
    game.set_bleeding(on);
    EXPECT_EQ(on.bandages, 99);
    ASSERT_TRUE(game.player_actor().bleeding);
    // The wound gets its own random sequence, derived from the game's seed with a salt. It is
    // repeatable for a given game yet starts from a different seed.
    EXPECT_EQ(game.player_actor().bleeding->random.seed, game.random.seed ^ bleeding::kSeedSalt);
    on.enabled = false;
    game.set_bleeding(on);
    // Switching bleeding off removes the player's wound state altogether; it is not kept for
    // later.
    EXPECT_FALSE(game.player_actor().bleeding);
}

// A refused edit must change nothing, so the checks have to run before the first write. Comparing
// the encoded game before and after covers the whole encoded state, not only the fields an edit
// normally touches.
TEST(Editing, EveryRefusalLeavesTheGameAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Game&)> prepare;
        std::function<morvek_assets::Status(Game&)> refused;
        std::string message;
    };
    const std::string actor_editing = "Actor editing requires a living player outside a cutscene or stealth kill";
    const std::string guarded = "Player, story actors and mission objectives cannot be edited here";
    const auto none = [](Game&) {};
    const auto cutscene = [](Game& g) { g.cinematic.active = true; };
    const auto stealth_camera = [](Game& g) { g.camera.mode = 4; };
    const auto guard = [](const Game& g) { return first_of(g, morvek_test::kGuardKind); };
    const Case cases[] = {
        {"move during a cutscene", cutscene, [&](Game& g) { return g.move_actor(guard(g), kOpen, 0, false); },
         actor_editing},
        {"move in the stealth-kill camera", stealth_camera,
         [&](Game& g) { return g.move_actor(guard(g), kOpen, 0, false); }, actor_editing},
        {"teleport ignores the camera but not a dead player",
         [](Game& g) {
             // The camera mode that blocks moving an actor is set here too, but the message must
             // be the teleport's own, which speaks only of a living player and a cutscene.
             g.camera.mode = 4;
             g.player_actor().health = 0;
         },
         [](Game& g) { return g.teleport_player(kOpen, false); }, "Teleport requires a living player outside a cutscene"},
        {"teleport too far", none, [](Game& g) { return g.teleport_player({0, 0, 320001}, false); },
         "Teleport coordinates must be within +/-320000"},
        {"teleport onto no floor", none, [](Game& g) { return g.teleport_player({-9000, 0, 9000}, true); },
         "No collision floor below the destination"},
        {"move the player", none, [](Game& g) { return g.move_actor(g.player, kOpen, 0, false); }, guarded},
        {"move a story actor", none,
         [](Game& g) { return g.move_actor(first_of(g, morvek_test::kCitizenKind), kOpen, 0, false); }, guarded},
        {"move the hidden actor",
         [&](Game& g) {
             // Both halves are needed to make the guard the hidden actor: the recorded id and the
             // animal kind.
             const size_t id = guard(g);
             g.items.summoned_dog = id;
             g.roster.get_mut(id)->kind = items::kAnimalKind;
         },
         [](Game& g) { return g.move_actor(*g.items.summoned_dog, kOpen, 0, false); }, guarded},
        {"kill the hidden actor",
         [&](Game& g) {
             const size_t id = guard(g);
             g.items.summoned_dog = id;
             g.roster.get_mut(id)->kind = items::kAnimalKind;
         },
         [](Game& g) { return g.kill_actor(*g.items.summoned_dog); }, "Choose a living NPC outside a scripted scene"},
        {"move a dead guard", [&](Game& g) { g.roster.get_mut(guard(g))->health = 0; },
         [&](Game& g) { return g.move_actor(guard(g), kOpen, 0, false); }, "Only living actors can be moved"},
        {"remove nobody", none, [](Game& g) { return g.remove_actor(g.roster.slots.size()); },
         "Actor no longer exists"},
        {"kill a scripted actor", [&](Game& g) { g.roster.get_mut(guard(g))->scripted = true; },
         [&](Game& g) { return g.kill_actor(guard(g)); }, "Choose a living NPC outside a scripted scene"},
        {"place in a cutscene", cutscene,
         [](Game& g) -> morvek_assets::Status {
             // Placing returns an id on success, while the table wants a plain status, so the id
             // is dropped and only the error is passed on.
             auto placed = g.place_actor(0, 16, {}, kOpen, 0, false);
             if (placed.ok()) return {};
             return std::move(placed).take_error();
         },
         actor_editing},
        {"inventory during a cutscene", cutscene, [](Game& g) { return g.set_inventory(3, 1); },
         "Inventory editing requires a living player outside a cutscene"},
        {"behaviour during a cutscene", cutscene,
         [&](Game& g) { return g.set_actor_behavior(guard(g), {}); },
         "Wait for the cutscene to finish before editing guard behavior"},
        {"behaviour of the player", none, [](Game& g) { return g.set_actor_behavior(g.player, {}); },
         "Behavior overrides are available for ordinary living guards, outside scripted scenes"},
        {"replace with a bad program", none,
         [](Game& g) { return g.replace_actor(first_of(g, morvek_test::kCitizenKind), 0, 16, 0x000F); },
         "Unknown idle AI program 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = MissionKit::shared();
        // The guard is woken before the case prepares its state, so a preparation can still
        // override what waking sets.
        guard_of(game);
        c.prepare(game);
        // Taken after the preparation, so the refused call is the only thing that happens between
        // the two encodings.
        const auto before = codec::encode(game);
        const auto result = c.refused(game);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(codec::encode(game), before);
    }
}

}  // namespace
}  // namespace morvek_core::game

namespace morvek_core::game {
namespace {

using morvek_assets::weapon::Draw;

// The kit player with its weapon of slot 0 alone.
Game armed_game() {
    Game game = MissionKit::shared();
    actor::Actor& p = game.player_actor();
    EXPECT_TRUE(p.weapons[0]);
    // Starting at 1 leaves slot 0 as the only weapon, which lets the tests read the first exported
    // entry without searching for it.
    for (size_t i = 1; i < p.weapons.size(); ++i) p.weapons[i].reset();
    return game;
}

TEST(PlayerEquipment, ExportsTheSheathedLayout) {
    Game game = armed_game();
    actor::Actor& p = game.player_actor();
    p.draw_style = Draw::Single;
    p.weapons[0]->grip = 1;
    scene::Model& node = game.scene.models.at(p.weapons[0]->model);
    math::Matrix local = node.local;
    // The translation holds 32-bit values but the export holds 16-bit ones, so 70000 comes out as
    // 70000 - 65536 = 4464. The small values pass unchanged, sign included.
    local.translation = {70000, -3, 12};  // x truncated to 16 bits
    node.set_local(local);
    const auto vram = std::make_shared<const morvek_assets::texture::Vram>();
    p.attribute |= actor::kWeaponDrawn;
    const auto drawn = game.player_equipment(vram);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    ASSERT_FALSE(drawn.value().entries.empty());
    const auto& e = drawn.value().entries.front();
    EXPECT_EQ(drawn.value().draw, Draw::Single);
    EXPECT_EQ(e.slot, 2u);  // the drawn weapon goes out where it is sheathed
    // The attachment is an index into the actor's own model list, not a scene node; looking it up
    // there must give the weapon node's parent.
    EXPECT_EQ(p.models.at(e.attachment), *node.parent);
    EXPECT_EQ(e.offset, (std::array<int16_t, 3>{int16_t(70000 - 65536), -3, 12}));
    EXPECT_EQ(e.grip, 1);
    const int16_t number = p.weapons[0]->number;
    EXPECT_EQ(e.model->name, "dravel:weapons/" + std::to_string(number));
    // The name carries the number in decimal and the key carries it as four hex digits, so number
    // 26 would give "26" and "001a". The cast keeps a negative number within four digits.
    EXPECT_EQ(e.model->key, morvek_assets::format("weapons/{:04x}", uint16_t(number)));
    EXPECT_EQ(e.model->geometry, game.assets.weapons.models->at(number));
    EXPECT_EQ(e.model->vram, vram);

    p.attribute &= uint16_t(~actor::kWeaponDrawn);
    const auto sheathed = game.player_equipment(vram);
    ASSERT_TRUE(sheathed.ok()) << sheathed.error();
    EXPECT_EQ(sheathed.value().entries.front().slot, 0u);
    // Fixed weapons never move.
    p.draw_style = Draw::Fixed;
    p.attribute |= actor::kWeaponDrawn;
    // The drawn bit is set again here, so the slot stays 0 because of the Fixed style and not
    // because the weapon is sheathed.
    EXPECT_EQ(game.player_equipment(vram).value().entries.front().slot, 0u);
}

TEST(PlayerEquipment, AttachedGripsAndRefusals) {
    Game game = armed_game();
    actor::Actor& p = game.player_actor();
    for (auto& w : p.weapons)
        if (w) w->grip = actor::weapon::kAttachedGrip;
    const auto vram = std::make_shared<const morvek_assets::texture::Vram>();
    const int16_t number = p.weapons[0]->number;
    // A grip of 2 is 1 when a hitbox reference names the weapon's model.
    auto& table = game.assets.weapons.hitboxes;
    table.push_back({});
    table.back().model = number;
    // The reference is the index of the row just added, and it sits in the second place, so the
    // search can't stop at the empty first one.
    p.hitboxes = {std::nullopt, table.size() - 1};
    EXPECT_EQ(game.player_equipment(vram).value().entries.front().grip, 1);
    // With no reference left to name the weapon's model, the same attached grip is exported as 0.
    p.hitboxes = {std::nullopt, std::nullopt};
    EXPECT_EQ(game.player_equipment(vram).value().entries.front().grip, 0);

    // Mended: a weapon the mission has no geometry for.
    p.weapons[0]->number = 30000;
    EXPECT_EQ(game.player_equipment(vram).error(), "Missing weapon geometry");
    // The valid number goes back first; otherwise the missing geometry could hide the attachment
    // error tested next.
    p.weapons[0]->number = number;
    // Node 0 is not one of the player's models, so no attachment index can be found for the
    // weapon.
    game.scene.models.at(p.weapons[0]->model).parent = 0;
    EXPECT_EQ(game.player_equipment(vram).error(), "Missing weapon attachment");
}

// The returned flag tells whether anything changed. The identity bytes decide that, and the
// player's voice is filed under the key -1.
TEST(SetPlayerEquipment, IdentityAndVoice) {
    Game game = armed_game();
    const auto voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();
    const morvek_assets::Bytes identity{1, 2, 3};
    auto changed = game.set_player_equipment(identity, std::nullopt, voice);
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_TRUE(changed.value());
    EXPECT_EQ(game.moveset.equipment, identity);
    EXPECT_EQ(game.assets.voice_sets->at(-1), voice);
    const auto before = codec::encode(game);
    // The identity is the same as before, so the call reports no change and the encoded game stays
    // equal, even though the voice passed is null.
    changed = game.set_player_equipment(identity, std::nullopt, nullptr);
    ASSERT_TRUE(changed.ok());
    EXPECT_FALSE(changed.value());
    EXPECT_EQ(codec::encode(game), before);
    // An empty identity takes the voice away.
    changed = game.set_player_equipment({}, std::nullopt, voice);
    ASSERT_TRUE(changed.ok()) << changed.error();
    // A voice is passed here as well, but the empty identity wins and the entry under -1 is
    // removed.
    EXPECT_FALSE(game.assets.voice_sets->contains(-1));
    // Refused while the player is down.
    game.player_actor().health = 0;
    // The snapshot is taken after the health is set to 0, so the comparison sees only what the
    // refused call might have done.
    const auto down = codec::encode(game);
    EXPECT_EQ(game.set_player_equipment(identity, std::nullopt, voice).error(),
              "Change equipment with a living player outside a cutscene");
    EXPECT_EQ(codec::encode(game), down);
}

}  // namespace
}  // namespace morvek_core::game
