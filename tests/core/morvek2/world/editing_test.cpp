/*
 * Tests the operations that edit a running world: moving, teleporting, killing, placing, removing
 * and replacing actors, overriding a guard's behaviour, and steering the player. Tests take their
 * own copies of one shared area, put them into a chosen state, call the operation and then read
 * the world's fields back. Where an edit must change nothing, the world is encoded before and
 * after and the two encodings are compared. The random generator is compared or its calls counted
 * as well, because an extra draw would alter everything that happens later. Many cases therefore
 * plant a non-default value first, so that a reset can be told from a field that was never set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
namespace campaign = morvek_assets::morvek2::campaign;
using morvek_test::EditingArea;
using morvek_test::kEditingGuard;
using morvek_test::kEditingHound;
using morvek_test::kEditingPlayer;
using V = math::Vector3<int32_t>;

// The messages are compared as whole strings, so a change of wording in the world code has to be
// made here too. This one answers for several states: the player, a hidden or removed actor, a
// mission target, a caught player and an ending.
constexpr const char* kProtected = "Player, story actors and mission objectives cannot be edited here";
constexpr const char* kKillRefused = "Choose a living NPC outside a scripted scene";
constexpr const char* kTeleportRefused =
    "Teleport requires a living player outside combat animations and scripted transitions.";
constexpr const char* kBlocked = "Destination is blocked or too close to a wall";
constexpr const char* kOutside = "Destination is outside this area's collision map";
constexpr const char* kReplaceLate = "Actor replacement is only available before a mission starts";
constexpr const char* kNoController = "Choose a native M2 actor controller";
constexpr int16_t kCaptain = morvek_test::kAreaCaptain;

// Shared by all tests and handed out as const; a test that needs other assets copies them first,
// as with_clip does.
const assets::Assets& editing_assets() { return EditingArea::shared().assets; }
// Returns the world by value, so a test can damage its copy without affecting the next one.
World area_world() { return EditingArea::shared().world; }

// A reference into the world's agents, not a copy: tests use it both to prepare the guard and to
// read the result of an edit.
actor::Actor& guard(World& w) { return w.agents[kEditingGuard].actor; }

// Drops the index of a successful placement and keeps the error, so that place_actor fits the same
// Status-returning signature as the other edits.
Status placed(const Result<size_t>& r) { return r.ok() ? Status{} : Status(morvek_assets::fail(r.error())); }

// A free spot on the floor, away from the actors.
constexpr V kOpenFloor{2000, -300, 3000};

// A placement that succeeds on open floor in the unmodified area. Cases spoil one thing at a time,
// starting from this. With snap on, a requested height of -300 ends at the floor's 0.
Placement guard_at(const V& at, bool snap = true) {
    Placement p;
    p.position = at;
    p.definition = morvek_test::kAreaGuard;
    p.kind = morvek_test::kAreaGuard;
    p.program = 0x0003;
    p.facing = 700;
    p.snap = snap;
    return p;
}

// The assets with `motion` playing `clip` in the kind's own list.
assets::Assets with_clip(int16_t kind, int16_t motion, int16_t clip) {
    // Works on a copy, because the registry is shared with the other tests. The motion is appended
    // after those the kind already has.
    assets::Assets a = editing_assets();
    for (auto& record : a.resources.registry.actors)
        if (record.kind == kind) record.motions.push_back({motion, clip});
    return a;
}

// Each case prepares a fresh world, tries one edit and expects both the exact message and an
// unchanged encoding. An edit must therefore finish the checks tested here before it writes
// anything, including the quota, the collision table and the random generator.
TEST(Morvek2Editing, RefusalsLeaveTheWorldAsItWas) {
    using Edit = std::function<Status(World&, const assets::Assets&)>;
    const auto reposition = [](size_t index, V to = kOpenFloor, bool snap = true) -> Edit {
        return [=](World& w, const assets::Assets& a) { return w.reposition_actor(index, to, 100, snap, a); };
    };
    const auto teleport = [](V to = kOpenFloor, bool snap = true) -> Edit {
        return [=](World& w, const assets::Assets& a) { return w.teleport_player(to, snap, a); };
    };
    const auto kill = [](size_t index) -> Edit {
        return [=](World& w, const assets::Assets& a) { return w.kill_actor(index, a); };
    };
    const auto place = [](Placement p) -> Edit {
        return [=](World& w, const assets::Assets& a) { return placed(w.place_actor(p, a)); };
    };
    // Passes the same number for both kind arguments, so the replacement is played by its own
    // kind's definition.
    const auto replace = [](size_t index, int16_t kind) -> Edit {
        return [=](World& w, const assets::Assets& a) { return w.replace_actor(index, kind, kind, a); };
    };
    // The captain stays registered but has 0 in value_2. That gets past the check for an
    // unregistered kind and reaches the later refusal for a replacement without life.
    assets::Assets lifeless = editing_assets();
    for (auto& record : lifeless.resources.registry.actors)
        if (record.kind == kCaptain) record.value_2 = 0;

    // A null assets pointer stands for the shared assets. The pointer does not own anything:
    // lifeless is declared before the table and outlives the loop that uses it.
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        Edit edit;
        std::string message;
        const assets::Assets* assets = nullptr;
    };
    const auto none = [](World&) {};
    // Neighbouring cases show which check answers. A guard with health -1 counts as removed and is
    // protected, while health 0 is merely dead and gets the message about living actors. Likewise
    // x = 15000 is inside the grid but has no floor: a snapped move reports the missing floor, an
    // unsnapped teleport reports a blocked destination.
    const std::vector<Case> cases = {
        {"reposition a slot past the agents", none, reposition(99), "Actor no longer exists"},
        {"reposition the player", none, reposition(kEditingPlayer), kProtected},
        {"reposition a script-hidden guard", [](World& w) { w.script_hidden.insert(kEditingGuard); },
         reposition(kEditingGuard), kProtected},
        {"reposition a mission target", [](World& w) { w.mission.targets[1] = kEditingGuard; },
         reposition(kEditingGuard), kProtected},
        {"reposition a removed guard", [](World& w) { guard(w).health = -1; }, reposition(kEditingGuard),
         kProtected},
        {"reposition while the player is caught", [](World& w) { w.agents[0].actor.motion.action = 0x92F; },
         reposition(kEditingGuard), kProtected},
        {"reposition during an ending",
         [](World& w) { w.mission.phase = mission::phase::Ending{}; }, reposition(kEditingGuard), kProtected},
        {"reposition a dead guard", [](World& w) { guard(w).health = 0; }, reposition(kEditingGuard),
         "Only living actors can be moved"},
        {"reposition past the far edge", none, reposition(kEditingGuard, {morvek_test::kEditingFarX, 0, 0}),
         kOutside},
        {"reposition onto the void", none, reposition(kEditingGuard, {15000, 0, 0}),
         "No collision floor below that destination"},
        {"reposition a guard without a drawn idle", [](World& w) { guard(w).flags |= actor::kWeaponDrawn; },
         reposition(kEditingGuard), "No idle motion for this actor"},
        {"teleport beside the void", none, teleport({morvek_test::kEditingVoidX - 100, 0, 0}), kBlocked},
        {"teleport unsnapped over the void", none, teleport({15000, 0, 0}, false), kBlocked},
        {"teleport while attacking", [](World& w) { w.agents[0].actor.state = actor::State::Attack; }, teleport(),
         kTeleportRefused},
        {"teleport while hurt", [](World& w) { w.agents[0].actor.state = actor::State::Hurt; }, teleport(),
         kTeleportRefused},
        {"teleport a dead player", [](World& w) { w.agents[0].actor.health = 0; }, teleport(), kTeleportRefused},
        {"teleport a player without a drawn idle",
         [](World& w) { w.agents[0].actor.flags |= actor::kWeaponDrawn; }, teleport(),
         "No idle motion for this player."},
        {"kill with a dead player", [](World& w) { w.agents[0].actor.health = 0; }, kill(kEditingGuard),
         "Killing actors requires a living player outside a cutscene or stealth kill"},
        {"kill a slot past the agents", none, kill(99), "Actor no longer exists"},
        {"kill the player", none, kill(kEditingPlayer), kKillRefused},
        {"kill a dead guard", [](World& w) { guard(w).health = 0; }, kill(kEditingGuard), kKillRefused},
        {"kill a script-hidden guard", [](World& w) { w.script_hidden.insert(kEditingGuard); }, kill(kEditingGuard),
         kKillRefused},
        {"kill a guard in its death state", [](World& w) { guard(w).state = actor::State::Dead; },
         kill(kEditingGuard), kKillRefused},
        {"kill a hound without death clips", none, kill(kEditingHound), "This actor has no death animation"},
        {"place while the player is caught", [](World& w) { w.agents[0].actor.motion.action = 0x920; },
         place(guard_at(kOpenFloor)), "Placing actors requires a living player outside a cutscene or stealth kill"},
        {"place onto the void", none, place(guard_at({15000, 0, 0})), "No collision floor below that destination"},
        {"place a guard into a full quota",
         [](World& w) {
             // The quota is shared by bosses and guards: 200 + 55 = 255 is full.
             // QuotaCountsGuardsButNotCivilians shows that 254 still has room for one more.
             w.mission.population.bosses = 200;
             w.mission.population.guards = 55;
         },
         place(guard_at(kOpenFloor)), "This mission's enemy quota is full"},
        {"place into a full collision table",
         [](World& w) {
             // Fills the table to 64 entries with model numbers from 10000 up. The loop watches
             // the count rather than the number of inserts, because the area's own colliders
             // already take some of the entries.
             for (size_t model = 10000; w.collision.count < 64; ++model) (void)w.collision.insert(model);
         },
         place(guard_at(kOpenFloor)), "No free Morvek 2 collision slot"},
        {"place an unknown kind", none,
         place([] {
             // Starts from a valid placement and changes only the kind, so the unknown kind is the
             // one thing that can be refused.
             Placement p = guard_at(kOpenFloor);
             p.kind = p.definition = 250;
             return p;
         }()),
         "Missing Morvek 2 actor"},
        {"remove a guard counted by an eliminate-all quota", none,
         [](World& w, const assets::Assets& a) { return w.remove_actor(kEditingGuard, a); },
         "This actor contributes to the mission's kill quota; use Kill selected actor"},
        {"remove a guard counted by an unseen quota",
         [](World& w) { w.mission.objective = campaign::EliminateUnseen{3}; },
         [](World& w, const assets::Assets& a) { return w.remove_actor(kEditingGuard, a); },
         "This actor contributes to the mission's kill quota; use Kill selected actor"},
        {"remove the player", none,
         [](World& w, const assets::Assets& a) { return w.remove_actor(kEditingPlayer, a); }, kProtected},
        {"replace after the first frame", [](World& w) { w.tick = 1; }, replace(kEditingGuard, kCaptain),
         kReplaceLate},
        {"replace the player", none, replace(kEditingPlayer, kCaptain), kReplaceLate},
        {"replace a slot past the agents", none, replace(99, kCaptain), "Missing actor to replace"},
        {"replace a dead guard", [](World& w) { guard(w).health = 0; }, replace(kEditingGuard, kCaptain),
         "Only living or scripted dormant NPCs can be replaced"},
        {"replace a guard of no health", [](World& w) { guard(w).max_health = 0; }, replace(kEditingGuard, kCaptain),
         "Only living or scripted dormant NPCs can be replaced"},
        {"replace by a negative kind", none, replace(kEditingGuard, -1), kNoController},
        {"replace by an unregistered kind", none, replace(kEditingGuard, 250), kNoController},
        {"replace by a lifeless kind", none, replace(kEditingGuard, kCaptain),
         "The replacement has no living actor controller", &lifeless},
    };
    // An ASSERT that fails ends the whole test, not just this case; the trace then names the case
    // that stopped it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = area_world();
        c.setup(w);
        // Encoded after the setup, so that the case's own preparation is not mistaken for a change
        // made by the edit.
        const auto before = codec::encode(w);
        const Status result = c.edit(w, c.assets ? *c.assets : editing_assets());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(codec::encode(w), before);
    }
}

// The near edges belong to the grid and the far edges do not. Inside it, the point still needs a
// floor under it and under the body's radius. The far corner cases tell the two refusals apart: x
// = far is outside the area, x = far - 1 is inside but over the void, so it is blocked.
TEST(Morvek2Editing, DestinationIsTheHalfOpenGridWithRoomForTheBody) {
    const World w = area_world();
    struct Case {
        const char* name;
        V at;
        int16_t radius;
        bool snap;
        std::string error;  // empty: accepted
        // The height expected after the test, read only for accepted cases.
        int32_t y = 0;
    };
    const int32_t near = morvek_test::kEditingNear;
    // Negative y is up: snapping down takes -300 to 0 and snapping up takes 800 to 0. With radius
    // 225, a point 100 from the void is blocked because the body reaches over it, while one 300
    // away is accepted.
    const std::vector<Case> cases = {
        {"near corner", {near, 0, near}, 0, false, ""},
        {"far x edge", {morvek_test::kEditingFarX, 0, 0}, 0, false, kOutside},
        {"far z edge", {0, 0, morvek_test::kEditingFarZ}, 0, false, kOutside},
        {"before the near x edge", {near - 1, 0, 0}, 0, false, kOutside},
        {"inside the far x edge, over the void", {morvek_test::kEditingFarX - 1, 0, 0}, 0, false, kBlocked},
        {"snapped down from above", {0, -300, 0}, 0, true, "", 0},
        {"snapped up from below", {0, 800, 0}, 0, true, "", 0},
        {"unsnapped keeps its height", {0, -300, 0}, 0, false, "", -300},
        {"a void within the radius", {morvek_test::kEditingVoidX - 100, 0, 0}, 225, false, kBlocked},
        {"the void beyond the radius", {morvek_test::kEditingVoidX - 300, 0, 0}, 225, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // edit_destination takes the position by reference and writes the snapped height into it,
        // so the table's entry is copied first.
        V at = c.at;
        const auto tested = w.edit_destination(at, c.radius, 500, c.snap, editing_assets());
        if (!c.error.empty()) {
            ASSERT_FALSE(tested.ok());
            EXPECT_EQ(tested.error(), c.error);
            // A refused result has no value to look at, so the checks below are for accepted cases
            // only.
            continue;
        }
        ASSERT_TRUE(tested.ok()) << tested.error();
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(tested.value().first, at);
        // The floor is that of the terrain, not the actor's height: it is 0 even for the unsnapped
        // case that stays at -300.
        EXPECT_EQ(tested.value().second.floor, std::optional<int32_t>(0));
        EXPECT_EQ(tested.value().second.blocked, 0);
    }
}

// The kill statistics by the victim's displayed kind, its weapon and the
// bonus of heroine 2 past map 11.
TEST(Morvek2Editing, KillsAreCreditedByDisplayedKind) {
    // The counters are compared by position. Both guard kills raise the first; the sheathed one
    // adds to the second and the drawn one to the third. The fourth counts innocents, and the
    // bonus case moves a villager from the fourth to the third without touching the first.
    struct Case {
        const char* name;
        int16_t displayed;
        bool drawn;
        bool bonus;
        Statistics expected;
        // The script number expected after the kill. The world starts each case at 5, and only the
        // stealth kill is expected to bring it back to 0.
        uint16_t script = 0;
    };
    const std::vector<Case> cases = {
        {"a guard, sheathed: a stealth kill", 0x21, false, false, {1, 1, 0, 0}},
        {"a guard, drawn: a combat kill", 0x21, true, false, {1, 0, 1, 0}, 5},
        {"a villager: an innocent", 0x65, false, false, {0, 0, 0, 1}, 5},
        {"a villager past map 11 for heroine 2", 0x65, false, true, {0, 0, 1, 0}, 5},
        {"a servant of group 1", 0x12, true, false, {0, 0, 0, 1}, 5},
        {"an animal: nothing", 0x74, false, false, {0, 0, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = area_world();
        w.script = 5;
        // The actor's own kind stays that of the guard, so a credit taken from kind instead of
        // replaced_kind would count each case as a guard.
        guard(w).replaced_kind = c.displayed;
        if (c.drawn) guard(w).flags |= actor::kWeaponDrawn;
        // The bonus needs both parts: area 12 is the first one past 11, and the player must be of
        // kind 2.
        if (c.bonus) {
            w.area = 12;
            w.agents[0].actor.kind = 2;
        }
        // The drawn guard plays its death too: the death is not the idle.
        ASSERT_TRUE(w.kill_actor(kEditingGuard, editing_assets()).ok());
        EXPECT_EQ(w.statistics, c.expected);
        EXPECT_EQ(w.script, c.script);
    }
}

// Velocity, attack contacts and the inactive flag are set beforehand, so that the checks prove the
// kill clears them. A guard that stayed inactive or kept moving would not simply play its death
// where it stands.
TEST(Morvek2Editing, KillPlaysTheDeathAndShowsTheBar) {
    World w = area_world();
    guard(w).velocity = {10, 0, -20};
    guard(w).attack.contacts = 0xFF;
    guard(w).flags |= activation::kInactive;
    const random::Random before = w.random;
    ASSERT_TRUE(w.kill_actor(kEditingGuard, editing_assets()).ok());
    const actor::Actor& a = guard(w);
    EXPECT_EQ(a.motion.action, 0x0B00);
    EXPECT_EQ(a.motion.clip, std::optional<int16_t>(morvek_test::kAreaDeathClip));
    EXPECT_EQ(a.health, 0);
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{}));
    EXPECT_EQ(a.attack.contacts, 0u);
    EXPECT_FALSE(a.flags & activation::kInactive);
    // The guard's own death: no draw.
    EXPECT_EQ(w.random, before);
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(w.controls.hud.enemies[0].has_value());
    EXPECT_EQ(w.controls.hud.enemies[0]->actor, kEditingGuard);
}

// Which death the hound plays with one clip added, and the draws it costs.
TEST(Morvek2Editing, DeathClipChoiceCountsItsDraw) {
    constexpr int16_t kClip = morvek_test::kAreaDeathClip;
    // A seed whose first draw picks 0x0B03 (0x0B01 + 2).
    const uint32_t seed = morvek_test::seed_where([](random::Random& r) { return r.next() % 5 == 2; });
    struct Case {
        const char* name;
        int16_t added;  // the hound's extra death motion
        std::function<void(actor::Actor&)> setup;
        std::optional<int16_t> played;  // none: refused
        // The expected number of calls on the generator, which is made anew from the seed for each
        // case. A refusal has to leave it at 0 even though the choice depended on the next value.
        uint64_t draws;
    };
    const std::vector<Case> cases = {
        {"a varied death by the draw", 0x0B03, [](actor::Actor&) {}, 0x0B03, 1},
        {"the drawn variant missing", 0x0B04, [](actor::Actor&) {}, std::nullopt, 0},
        {"kind 117 plays its own", 0x0B0A, [](actor::Actor& a) { a.kind = 117; }, 0x0B0A, 0},
        {"kind 117 never draws", 0x0B03, [](actor::Actor& a) { a.kind = 117; }, std::nullopt, 0},
        {"drowning", 0x0B08,
         [](actor::Actor& a) {
             a.state = actor::State::Swimming;
             a.motion.action = 0x0512;
         },
         0x0B08, 0},
        {"drowning without its clip never draws", 0x0B03,
         [](actor::Actor& a) {
             a.state = actor::State::Swimming;
             a.motion.action = 0x0512;
         },
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kind 117 keeps the hound's definition and clips.
        assets::Assets a = with_clip(morvek_test::kAreaHound, c.added, kClip);
        World w = area_world();
        w.random = random::Random(seed);
        actor::Actor& hound = w.agents[kEditingHound].actor;
        c.setup(hound);
        // The registry lookup must still lead to the hound's record, which is where with_clip put
        // the added motion. Without the override the case would depend on a record for kind 117
        // itself.
        if (hound.kind == 117) {
            actor::Override as_hound;
            as_hound.kind = morvek_test::kAreaHound;
            hound.definition_override = as_hound;
        }
        const Status killed = w.kill_actor(kEditingHound, a);
        EXPECT_EQ(killed.ok(), c.played.has_value()) << (killed.ok() ? "" : killed.error());
        if (c.played) {
            EXPECT_EQ(hound.motion.action, *c.played);
        }
        EXPECT_EQ(w.random.calls, c.draws);
    }
}

// A placed actor goes to the end of the agents and gets the bitwise complement of its index as its
// slot, for example -5 for index 4. A negative slot tells it from the actors of the layout, whose
// slots are not negative.
TEST(Morvek2Editing, PlacedActorTakesTheComplementSlotAndStandsThere) {
    World w = area_world();
    const size_t agents = w.agents.size();
    V expected_at = kOpenFloor;
    // Tests the same destination separately, to learn which terrain the placed actor should carry.
    const auto tested = w.edit_destination(expected_at, 0, 500, true, editing_assets());
    ASSERT_TRUE(tested.ok());
    const auto placed = w.place_actor(guard_at(kOpenFloor), editing_assets());
    ASSERT_TRUE(placed.ok()) << placed.error();
    const size_t index = placed.value();
    ASSERT_EQ(index, agents);
    // Agents and instances run in parallel: the same index must lead to an actor and to its rig,
    // so both have to grow together.
    ASSERT_EQ(w.instances.size(), agents + 1);
    const ai::runtime::Agent& agent = w.agents[index];
    EXPECT_EQ(agent.slot, ~int16_t(index));
    EXPECT_EQ(agent.actor.kind, morvek_test::kAreaGuard);
    // Only the height differs from the request: -300 was snapped to the floor at 0. The previous
    // position, the sight's destination and the home below must agree with it, or the actor would
    // start with a movement or a way back that it never had.
    EXPECT_EQ(agent.actor.position, (V{2000, 0, 3000}));
    EXPECT_EQ(agent.actor.previous, agent.actor.position);
    EXPECT_EQ(agent.sight.destination, agent.actor.position);
    EXPECT_EQ(agent.actor.terrain, tested.value().second);
    EXPECT_EQ(agent.actor.rotation.y, 700);
    EXPECT_EQ(agent.behavior.home, agent.actor.position);
    EXPECT_FALSE(agent.actor.flags & activation::kInactive);
    // Published: the rig's root stands at the destination.
    const auto root = w.scene.world(w.instances[index].rig.root);
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(root.value().translation, agent.actor.position);
    // Colliders are looked up by the model number of a joint, and the owner leads back to the
    // agent's index.
    const collision::Slot* body = w.collision.get(w.instances[index].rig.joints[0]);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->owner, std::optional<size_t>(index));
    // Counted by the eliminate-all mission.
    EXPECT_EQ(w.mission.population.guards, area_world().mission.population.guards + 1);
}

// Starts from a full quota of 200 + 55 and places the same model twice, under a kind that counts
// and under one that does not. Only the kind decides, both for the refusal and for the count
// afterwards.
TEST(Morvek2Editing, QuotaCountsGuardsButNotCivilians) {
    World full = area_world();
    full.mission.population.bosses = 200;
    full.mission.population.guards = 55;
    // The hound's kind group is 3; the same model as a villager (0x60) is free.
    Placement villager = guard_at(kOpenFloor);
    // The first attempt still uses the hound's own kind; the villager's number is put in below,
    // once a record for it exists.
    villager.kind = villager.definition = morvek_test::kAreaHound;
    {
        World w = full;
        EXPECT_EQ(w.place_actor(villager, editing_assets()).error(), "This mission's enemy quota is full");
    }
    assets::Assets a = editing_assets();
    for (auto& record : a.resources.registry.actors)
        if (record.kind == morvek_test::kAreaHound) {
            // The copy is taken before push_back, which may move the records and leave the
            // reference dangling. For the same reason the loop is left at once after the
            // insertion.
            auto copy = record;
            copy.kind = 0x60;
            a.resources.registry.actors.push_back(copy);
            break;
        }
    villager.kind = villager.definition = 0x60;
    World w = full;
    const auto placed = w.place_actor(villager, a);
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_EQ(w.mission.population.guards, 55);
    // At 254 a guard still fits.
    World room = area_world();
    // 200 + 54 = 254 leaves exactly one place, and the placement brings the total to 255.
    room.mission.population.bosses = 200;
    room.mission.population.guards = 54;
    ASSERT_TRUE(room.place_actor(guard_at(kOpenFloor), editing_assets()).ok());
    EXPECT_EQ(room.mission.population.guards, 55);
}

// The layout slot must stay negative: index 32,767 is the last placeable.
TEST(Morvek2Editing, PlacementStopsAtTheSixteenBitSlot) {
    World w = area_world();
    // With 32767 entries the next index is 32767, whose complement is -32768, the lowest 16-bit
    // value. One further, ~32768 = -32769 no longer fits and would wrap to a positive slot.
    w.agents.resize(32767, w.agents[kEditingHound]);
    // The instances must grow in step, since they share their indices with the agents.
    w.instances.resize(32767, w.instances[kEditingHound]);
    const auto last = w.place_actor(guard_at(kOpenFloor), editing_assets());
    ASSERT_TRUE(last.ok()) << last.error();
    EXPECT_EQ(last.value(), 32767u);
    EXPECT_EQ(w.agents[32767].slot, int16_t(-32768));
    const auto before = codec::encode(w);
    // Uses another spot on the floor, so that the guard just placed does not come into the
    // refusal.
    const auto beyond = w.place_actor(guard_at({-2000, -300, 3000}), editing_assets());
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error(), "Too many placed actors");
    EXPECT_EQ(codec::encode(w), before);
}

// Plants the guard's index wherever the world may hold it, removes the guard and looks at each
// place. The guard's entry itself stays in the list, since erasing it would shift the indices of
// the agents behind it; it is marked as removed instead.
TEST(Morvek2Editing, RemovalDropsEveryReferenceToTheActor) {
    World w = area_world();
    // The area's own mission is to eliminate all, which would refuse to let go of a living guard.
    w.mission.objective = campaign::Reach{};
    ai::runtime::Agent& hound = w.agents[kEditingHound];
    hound.actor.target = kEditingGuard;
    hound.actor.hit = 1;
    hound.behavior.profile.recruited_by = kEditingGuard;
    w.agents[0].actor.target = kEditingHound;
    w.agents[0].actor.hit = 0;
    guard(w).hit = 2;
    guard(w).target = kEditingPlayer;
    guard(w).velocity = {3, 0, 3};
    guard(w).death = dismemberment::Death{};
    w.tracking = kEditingGuard;
    w.controls.focus = kEditingGuard;
    w.controls.camera_actor = kEditingGuard;
    w.controls.hud.enemies[0] = hud::Enemy{kEditingGuard, 30};
    w.controls.hud.enemies[1] = hud::Enemy{kEditingHound, 30};
    // Read before the removal, so that the collider can still be looked up by its number
    // afterwards.
    const size_t body = w.instances[kEditingGuard].rig.joints[0];
    ASSERT_TRUE(w.remove_actor(kEditingGuard, editing_assets()).ok());

    const actor::Actor& g = guard(w);
    // -1 is the mark of a removed actor, distinct from the 0 of a corpse. Together with the entry
    // in script_hidden it keeps later edits away.
    EXPECT_EQ(g.health, -1);
    EXPECT_EQ(g.target, std::nullopt);
    EXPECT_EQ(g.velocity, (Vector3<int16_t>{}));
    EXPECT_EQ(g.death, std::nullopt);
    EXPECT_TRUE(w.script_hidden.contains(kEditingGuard));
    EXPECT_TRUE(g.flags & activation::kInactive);
    EXPECT_EQ(w.collision.get(body), nullptr);
    // The hits were set to 0, 1 and 2, and all of them go, whichever actor they named. Targets are
    // treated differently: only those that name the removed guard are cleared.
    for (const ai::runtime::Agent& agent : w.agents) EXPECT_EQ(agent.actor.hit, std::nullopt);
    EXPECT_EQ(w.agents[kEditingHound].actor.target, std::nullopt);
    // References to other agents stay.
    EXPECT_EQ(w.agents[0].actor.target, std::optional<size_t>(kEditingHound));
    // recruited_by keeps the removed guard's index, unlike the target above.
    EXPECT_EQ(w.agents[kEditingHound].behavior.profile.recruited_by, std::optional<uint64_t>(kEditingGuard));
    EXPECT_EQ(w.controls.hud.enemies[1], (hud::Enemy{kEditingHound, 30}));
    EXPECT_EQ(w.tracking, std::nullopt);
    EXPECT_EQ(w.controls.focus, std::nullopt);
    EXPECT_EQ(w.controls.hud.enemies[0], std::nullopt);
    // The camera falls back to the player instead of to nothing, so it still has an actor to
    // follow.
    EXPECT_EQ(w.controls.camera_actor, kEditingPlayer);
    // Gone for good: no edit touches it again.
    EXPECT_EQ(w.editable_actor(kEditingGuard).error(), kProtected);
}

// An eliminate-all mission lets go of what its quota does not count.
TEST(Morvek2Editing, RemovalOutsideTheQuota) {
    struct Case {
        const char* name;
        std::function<void(actor::Actor&)> setup;
    };
    const std::vector<Case> cases = {
        {"a villager shown in a guard's place", [](actor::Actor& a) { a.replaced_kind = 0x60; }},
        {"an animal", [](actor::Actor& a) { a.replaced_kind = 0x71; }},
        {"a guard's corpse", [](actor::Actor& a) { a.health = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = area_world();
        c.setup(guard(w));
        const Status removed = w.remove_actor(kEditingGuard, editing_assets());
        EXPECT_TRUE(removed.ok()) << removed.error();
        EXPECT_EQ(guard(w).health, -1);
    }
}

TEST(Morvek2Editing, BehaviorOverridesGoToOrdinaryGuards) {
    using morvek_core::ai::profiles::Combat;
    using morvek_core::ai::profiles::Idle;
    // The layout's guard has no combat program of its own: give it one.
    const auto on_duty = [] {
        World w = area_world();
        w.agents[kEditingGuard].behavior.programs.combat = ai::Program::Combat;
        return w;
    };
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        size_t index = kEditingGuard;
    };
    // All refusals share one message, so each case breaks a single condition of a guard that would
    // otherwise be accepted.
    const std::vector<Case> refused = {
        {"the player", [](World&) {}, kEditingPlayer},
        {"a hound without a combat program", [](World&) {}, kEditingHound},
        {"a slot past the agents", [](World&) {}, 99},
        {"a held script", [](World& w) { w.script = 1; }},
        {"an ending", [](World& w) { w.mission.phase = mission::phase::Ending{}; }},
        {"a dead player", [](World& w) { w.agents[0].actor.health = 0; }},
        {"a dead guard", [](World& w) { guard(w).health = 0; }},
        {"a protected guard", [](World& w) { w.agents[kEditingGuard].behavior.profile.protected_ = true; }},
        {"a guard the player drives", [](World& w) { w.agents[kEditingGuard].behavior.programs.idle = ai::Program::PlayerOne; }},
        {"a mission target", [](World& w) { w.mission.targets[2] = kEditingGuard; }},
        {"a script-hidden guard", [](World& w) { w.script_hidden.insert(kEditingGuard); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        World w = on_duty();
        c.setup(w);
        const auto before = codec::encode(w);
        const Status set = w.set_actor_behavior(c.index, Idle::Lookout, Combat::Reckless);
        EXPECT_EQ(set.error(), "Behavior overrides require an ordinary living guard outside a scripted scene");
        EXPECT_EQ(codec::encode(w), before);
    }
    World w = on_duty();
    // An empty combat choice leaves combat without an override. The call takes idle before combat,
    // while the Overrides value below lists combat first.
    ASSERT_TRUE(w.set_actor_behavior(kEditingGuard, Idle::Lookout, std::nullopt).ok());
    EXPECT_EQ(w.agents[kEditingGuard].behavior.profile.overrides,
              (morvek_core::ai::profiles::Overrides{std::nullopt, Idle::Lookout}));
}

// Everything tied to the player's old place has to go: speed, motion, tracking, focus, camera,
// ledge check and water. The generator must stay as it was, so that a teleport does not alter
// later random events.
TEST(Morvek2Editing, TeleportStartsThePlayerOverWithoutADraw) {
    World w = area_world();
    actor::Actor& p = w.agents[0].actor;
    p.velocity = {40, 0, 40};
    // The first three bits must be cleared and 0x20 must survive, which shows that the flags are
    // masked and not simply set to 0. NavigationToolTests uses 0x1000 and 0x80000 for an airborne
    // and a struck player.
    p.flags |= 0x1000 | 0x80000 | 0x400000 | 0x20;
    w.tracking = kEditingGuard;
    w.controls.focus = kEditingGuard;
    w.controls.camera_actor = kEditingGuard;
    w.controls.previous_camera = 12;
    w.controls.ledge_check = 7;
    w.water.surface = -55;

    const random::Random before = w.random;
    const V to{-3000, -400, 4000};
    V tested_at = to;
    // A teleport tests the body with half of dimensions[0] as its radius and dimensions[1] as its
    // height. The same values are needed here to get the terrain that the world's probe should
    // hold.
    const auto tested = w.edit_destination(tested_at, int16_t(p.dimensions[0] / 2), p.dimensions[1], true,
                                           editing_assets());
    ASSERT_TRUE(tested.ok());
    ASSERT_TRUE(w.teleport_player(to, true, editing_assets()).ok());
    EXPECT_EQ(w.random, before);
    const actor::Actor& moved = w.agents[0].actor;
    EXPECT_EQ(moved.position, (V{-3000, 0, 4000}));
    EXPECT_EQ(moved.previous, moved.position);
    EXPECT_EQ(moved.velocity, (Vector3<int16_t>{}));
    EXPECT_EQ(moved.flags, 0x20u);
    EXPECT_EQ(moved.motion.action, 0);
    EXPECT_EQ(w.probe, tested.value().second);
    EXPECT_EQ(w.tracking, std::nullopt);
    EXPECT_EQ(w.controls.focus, std::nullopt);
    EXPECT_EQ(w.controls.camera_actor, kEditingPlayer);
    EXPECT_EQ(w.controls.previous_camera, 0);
    EXPECT_EQ(w.controls.ledge_check, 0);
    EXPECT_EQ(w.water, physics::Water{});
    // Cut to the player: the reset camera moved from the player's new place.
    World cut = w;
    // Starts from the generator's state before the teleport, so that the camera comparison stands
    // on its own. Cutting once more must give the same camera, which shows that the teleport had
    // already cut to the new place.
    cut.random = before;
    ASSERT_TRUE(cut.update_camera(editing_assets(), true).ok());
    EXPECT_EQ(w.camera, cut.camera);
}

// The guard begins afresh at the new place, which also becomes its home. Old sight, surroundings
// and patrol route refer to the place it left and would mislead it.
TEST(Morvek2Editing, RepositionStartsTheGuardOverAtItsDestination) {
    World w = area_world();
    actor::Actor& g = guard(w);
    // Sets every flag except the drawn weapon, which would have the move refused because this
    // guard has no idle motion for it. Of all the others only 0x12 is left afterwards.
    g.flags = ~actor::kWeaponDrawn;
    g.velocity = {5, 0, 5};
    w.agents[kEditingGuard].behavior.layout_idle = ai::Program::Patrol;
    w.agents[kEditingGuard].sight.distance = 900;
    w.agents[kEditingGuard].surroundings.ahead.height = 300;
    ASSERT_TRUE(w.reposition_actor(kEditingGuard, {-4000, -100, -5000}, 1500, true, editing_assets()).ok());
    const ai::runtime::Agent& agent = w.agents[kEditingGuard];
    const V to{-4000, 0, -5000};
    EXPECT_EQ(agent.actor.flags, 0x12u);
    EXPECT_EQ(agent.actor.position, to);
    EXPECT_EQ(agent.actor.previous, to);
    EXPECT_EQ(agent.actor.rotation.y, 1500);
    EXPECT_EQ(agent.actor.velocity, (Vector3<int16_t>{}));
    EXPECT_EQ(agent.behavior.home, to);
    EXPECT_TRUE(agent.behavior.patrol.route.empty());
    // A patroller without its route looks around instead.
    EXPECT_EQ(agent.behavior.programs.idle, ai::Program::LookAround);
    EXPECT_EQ(agent.behavior.layout_idle, ai::Program::LookAround);
    // Everything except the destination is back at its default, so the planted distance of 900 is
    // gone.
    EXPECT_EQ(agent.sight, (ai::sight::Sight{.destination = to}));
    EXPECT_EQ(agent.surroundings, ai::navigation::Surroundings{});
    EXPECT_TRUE(w.collision.growable);
    const collision::Slot* body = w.collision.get(w.instances[kEditingGuard].rig.joints[0]);
    ASSERT_NE(body, nullptr);
    // The collider must be there and have 0x0400 clear after the move.
    EXPECT_FALSE(body->flags & 0x0400);
}

// A collider step that fails after the write-back leaves the guard moved.
TEST(Morvek2Editing, RepositionFailingLateKeepsTheMove) {
    World w = area_world();
    // Without joints there is no body collider to update, and that step comes after the new
    // position and home have been written. A caller cannot take an error from this edit to mean
    // that the world is unchanged.
    w.instances[kEditingGuard].rig.joints.clear();
    const Status moved = w.reposition_actor(kEditingGuard, {-4000, 0, -5000}, 1500, true, editing_assets());
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error(), "Missing Morvek 2 body joint");
    EXPECT_EQ(guard(w).position, (V{-4000, 0, -5000}));
    EXPECT_EQ(w.agents[kEditingGuard].behavior.home, (V{-4000, 0, -5000}));
}

// The new kind takes over the old actor's place in the mission: slot, programs, patrol, home,
// protection and position. The dormant case has health -1 and is accepted because it is inactive
// and removed, whereas a dead guard with health 0 is refused in the table above.
TEST(Morvek2Editing, ReplacementInheritsWhatTheMissionKnows) {
    struct Case {
        const char* name;
        bool inactive;
        int16_t health;
    };
    for (const Case& c : {Case{"awake", false, 100}, Case{"dormant and removed", true, -1}}) {
        SCOPED_TRACE(c.name);
        World w = area_world();
        actor::Actor& old = guard(w);
        old.health = c.health;
        old.removed = c.health < 0;
        old.flags |= actor::kWeaponDrawn;
        if (c.inactive) old.flags |= activation::kInactive;
        w.agents[kEditingGuard].behavior.profile.protected_ = true;
        // A copy, since the replacement overwrites the same entry that old refers to.
        const ai::runtime::Agent before = w.agents[kEditingGuard];
        const random::Random drawn = w.random;
        // Copied for the same reason: the instance receives a new rig, and the old model numbers
        // are needed to show that their colliders are gone.
        std::vector<size_t> old_models = w.instances[kEditingGuard].rig.joints;
        ASSERT_TRUE(w.replace_actor(kEditingGuard, kCaptain, kCaptain, editing_assets()).ok());
        const ai::runtime::Agent& agent = w.agents[kEditingGuard];
        EXPECT_EQ(agent.actor.kind, kCaptain);
        // Remembers which kind the mission placed here. Kill credit and the removal check go by
        // this value.
        EXPECT_EQ(agent.actor.replaced_kind, std::optional<int16_t>(morvek_test::kAreaGuard));
        EXPECT_EQ(agent.slot, 7);
        EXPECT_EQ(agent.behavior.patrol, before.behavior.patrol);
        EXPECT_EQ(agent.behavior.programs, before.behavior.programs);
        EXPECT_EQ(agent.behavior.home, before.behavior.home);
        EXPECT_TRUE(agent.behavior.profile.protected_);
        EXPECT_EQ(agent.actor.position, before.actor.position);
        EXPECT_EQ(agent.actor.rotation.y, before.actor.rotation.y);
        EXPECT_EQ(agent.sight.destination, before.actor.position);
        EXPECT_EQ(agent.actor.removed, before.actor.removed);
        // An awake replacement starts with the full health of its new kind, not with what the old
        // actor had left. A removed one stays at -1, so replacing does not bring it back.
        EXPECT_EQ(agent.actor.health, c.health < 0 ? -1 : agent.actor.max_health);
        EXPECT_EQ(w.random, drawn);
        // The old colliders are gone; the new ones are live unless the
        // replacement sleeps.
        for (const size_t model : old_models) EXPECT_EQ(w.collision.get(model), nullptr) << model;
        // Counts enabled colliders only, because a sleeping replacement may have entries in the
        // table that are switched off.
        size_t enabled = 0;
        for (const collision::Slot& slot : w.collision.live())
            if (slot.owner == kEditingGuard && slot.live()) ++enabled;
        EXPECT_EQ(bool(agent.actor.flags & activation::kInactive), c.inactive);
        EXPECT_EQ(enabled > 0, !c.inactive);
    }
}

// Orbiting is the weaker condition: no case here allows steering without it. Airborne and struck
// players may still orbit but not steer. The limits are close together: motion 260 steers and 261
// does not, script 2 allows both and script 3 neither.
TEST(Morvek2Editing, NavigationToolTests) {
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        bool orbit;
        bool steer;
    };
    const auto player = [](World& w) -> actor::Actor& { return w.agents[0].actor; };
    // The returned lambda copies the motion number, because the factory's parameter ends with the
    // call while the case runs later.
    const auto motion = [&](int16_t m) { return [=](World& w) { player(w).motion.action = m; }; };
    const auto state = [&](actor::State s) { return [=](World& w) { player(w).state = s; }; };
    const auto camera = [](int16_t mode) { return [=](World& w) { w.camera.mode = mode; }; };
    const std::vector<Case> cases = {
        {"standing idle", [](World&) {}, true, true},
        {"walking", motion(3), true, true},
        {"motion 5 is no steering motion", motion(5), true, false},
        {"motion 260", motion(260), true, true},
        {"motion 261", motion(261), true, false},
        {"motion 1298", motion(1298), true, true},
        {"motion 1300", motion(1300), false, false},
        {"motion 1313", motion(1313), false, false},
        {"motion 1336", motion(1336), true, false},
        {"a stealth kill's motion", motion(2351), false, false},
        {"camera mode 6", camera(6), false, false},
        {"camera mode 19", camera(19), false, false},
        {"camera mode 7", camera(7), true, true},
        {"on a wall", state(actor::State::Wall), false, false},
        {"swimming", state(actor::State::Swimming), true, true},
        {"dead", state(actor::State::Dead), false, false},
        {"airborne", [&](World& w) { player(w).flags |= 0x1000; }, true, false},
        {"struck", [&](World& w) { player(w).flags |= 0x80000; }, true, false},
        {"script 3", [](World& w) { w.script = 3; }, false, false},
        {"script 2", [](World& w) { w.script = 2; }, true, true},
        {"no health", [&](World& w) { player(w).health = 0; }, false, false},
        {"an outcome pending",
         [](World& w) { w.mission.phase = mission::phase::Playing{mission::Outcome::Arrived}; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = area_world();
        c.setup(w);
        EXPECT_EQ(w.player_can_orbit(), c.orbit);
        EXPECT_EQ(w.player_can_steer(), c.steer);
    }
}

TEST(Morvek2Editing, SteeringTurnsTheVelocity) {
    const assets::Assets& a = editing_assets();
    // Angles have 4096 steps to the turn, and 4096 also stands for 1 in the table. At 1024, a
    // quarter turn, the pair is therefore sine 1 and cosine 0.
    ASSERT_EQ(a.resources.math.pair(1024), (std::pair<int32_t, int32_t>{4096, 0}));
    // Standing (motion 0): the velocity turns with the facing. A quarter
    // turn takes +x to -z, as facing 0's forward (-z) goes to 1024's (-x).
    World w = area_world();
    actor::Actor& p = w.agents[0].actor;
    p.rotation.y = 0;
    // A velocity along a single axis shows the direction of the turn: (100, 0, 0) must become (0,
    // 0, -100). A turn the other way would give +100.
    p.velocity = {100, 0, 0};
    ASSERT_TRUE(w.steer_player(1024, a).ok());
    EXPECT_EQ(p.rotation.y, 1024);
    EXPECT_EQ(p.velocity, (Vector3<int16_t>{0, 0, -100}));

    // Walking (motion 3): the walk's clip gives the velocity at the new facing.
    World walking = area_world();
    actor::Actor& walker = walking.agents[0].actor;
    ASSERT_TRUE(walker.change_motion(3, 2, a.resources).ok());
    walker.rotation.y = 0;
    // A value the walk would not produce, so it can be seen that steering replaces it instead of
    // turning it.
    walker.velocity = {1, 0, 1};
    ASSERT_TRUE(walking.steer_player(1024, a).ok());
    // Copied after the steering, so it already has the new facing. Recomputing its velocity from
    // the clip must then give the same result.
    actor::Actor expected = walker;
    ASSERT_TRUE(expected.update_velocity(2, a.resources).ok());
    EXPECT_EQ(walker.velocity, expected.velocity);
    // Needed besides the comparison above, which would also hold if neither call had touched the
    // velocity.
    EXPECT_NE(walker.velocity, (Vector3<int16_t>{1, 0, 1}));

    // Not steerable: nothing changes.
    World held = area_world();
    held.script = 3;
    const auto before = codec::encode(held);
    // Unlike the edits, steering reports success when it is not allowed and simply does nothing,
    // so a caller cannot tell from the status whether the player turned.
    ASSERT_TRUE(held.steer_player(1024, a).ok());
    EXPECT_EQ(codec::encode(held), before);
}

// Edits with mission updates between them, run twice, and again with a
// save and restore after the third edit.
TEST(Morvek2Editing, EditScriptsAreDeterministic) {
    const assets::Assets& a = editing_assets();
    const auto run = [&](bool restore) {
        World w = area_world();
        // The edits take the world as a parameter, so those after the restore work on the restored
        // one. No replacement is among them, since that is refused once the tick has left 0.
        const std::vector<std::function<Status(World&)>> edits = {
            [&](World& x) { return x.kill_actor(kEditingHound, with_clip(morvek_test::kAreaHound, 0x0B00, 304)); },
            [&](World& x) { return placed(x.place_actor(guard_at(kOpenFloor), a)); },
            [&](World& x) { return x.reposition_actor(kEditingGuard, {-4000, 0, -5000}, 300, true, a); },
            [&](World& x) { return x.teleport_player({-3000, -400, 4000}, true, a); },
            [&](World& x) { return x.kill_actor(3, a); },
        };
        for (size_t i = 0; i < edits.size(); ++i) {
            const Status edited = edits[i](w);
            // EXPECT is used throughout this lambda because ASSERT returns without a value and
            // needs a void function.
            EXPECT_TRUE(edited.ok()) << i << ": " << (edited.ok() ? "" : edited.error());
            const auto advanced = w.advance_mission(a);
            EXPECT_TRUE(advanced.ok());
            ++w.tick;
            if (restore && i == 2) {
                const auto saved = codec::encode(w);
                auto back = codec::decode<World>(saved);
                EXPECT_TRUE(back.ok());
                w = std::move(back).value();
            }
        }
        return codec::encode(w);
    };
    const auto first = run(false);
    EXPECT_EQ(run(false), first);
    EXPECT_EQ(run(true), first);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
