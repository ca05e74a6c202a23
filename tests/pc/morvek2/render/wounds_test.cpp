// The wound watcher over the drawn cast: the wounds, gushes, coats and drops
// each tick leaves in the blood system, the weapon-part rules, the landing
// sounds, the saved form and the frame geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/actor.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/weapons.h"
#include "pc/morvek2/native/render/wounds.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/blood.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/vertex_builder.h"

namespace morvek2_wounds_test {

namespace render = morvek_pc::morvek2::native::render;
namespace native = morvek_pc::morvek2::native;
namespace m2 = morvek_core::morvek2;
namespace gush = morvek_pc::visuals::blood::gush;
namespace codec = morvek_assets::codec;
using m2::actor::State;
using morvek_core::math::Vector3;
using render::wounds::Wounds;
using Spot = std::array<int32_t, 3>;

// Slots index the agents and the instances of the world alike, so one number finds both an actor
// and its rig.
constexpr size_t kGuard = morvek_test::kCastGuard;
constexpr size_t kPlayer = morvek_test::kCastPlayer;
constexpr size_t kHidden = morvek_test::kCastHidden;
constexpr size_t kCorpse = morvek_test::kCastCorpse;

// The drawn cast as a session with its model set, an environment whose
// blood system records its calls, and blood settings that want wounds,
// gushes and weapon blood.
struct Rig {
    // Members are initialised in the order they are declared, and that order matters: the session
    // is made from the cast, and the meshes are then looked up by the parts in the session's
    // assets.
    morvek_test::DrawnCast cast = morvek_test::wound_cast();
    native::Session session = native::Session::from_parts(cast.world, cast.assets,
                                                          std::make_shared<const morvek_assets::audio::bank::Bank>());
    // Keyed by the session's own assets' parts.
    morvek_test::CastMeshes meshes = morvek_test::cast_meshes(session.assets);
    render::Models models;
    render::environment::Environment environment;
    Wounds wounds;
    morvek_pc::settings::blood::Blood settings;

    // Fills the model set from the meshes and switches on model stains, gushes and weapon blood.
    // Settings not named here keep their defaults, and tests change them before the tick they
    // matter for.
    Rig() {
        models.actors = meshes.actors;
        models.weapons = meshes.weapons;
        models.items = meshes.items;
        models.weapon_names = cast.weapon_names;
        settings.model_stains = true;
        settings.death_gush = 100;
        settings.weapons = true;
        // The tests read the order and the number of blood calls from this log, so it has to be on
        // before the first tick.
        environment.blood.log.enabled = true;
    }

    m2::actor::Actor& actor(size_t slot) { return session.world.agents[slot].actor; }
    // The root node of the actor's rig. The watcher's maps and the gushes are keyed by this number
    // and not by the slot.
    size_t key(size_t slot) const { return session.world.instances[slot].rig.root; }
    // Turns a joint number into the node number that blood events and part keys use.
    size_t node(size_t slot, size_t joint) const { return session.world.instances[slot].rig.joints[joint]; }

    morvek_assets::Status step(uint32_t tick, std::vector<native::contact::Wound> events = {},
                               std::set<size_t> melee = {}) {
        // Both contact lists are replaced on each call, so a step without arguments has no events,
        // and nothing is left over from the step before.
        session.world.tick = tick;
        session.contacts.wounds = std::move(events);
        session.contacts.melee = std::move(melee);
        return wounds.tick(session, models, environment, settings);
    }
    // A blood event of the guard's chest at `at`.
    native::contact::Wound bleed(size_t slot, const Spot& at) const {
        // Joint 1 of whichever slot is passed.
        return {slot, node(slot, 1), {at[0], at[1], at[2]}};
    }

    // The recorded calls of `name`, without the name.
    std::vector<std::string> calls(std::string_view name) const {
        return named(environment.blood.log.calls, name);
    }
    void forget_calls() { environment.blood.log.calls.clear(); }
    // The body marks the wounds placed so far (the settings keep marks
    // without wounds).
    size_t wound_marks() const { return environment.blood.marks.attached.size(); }
    // A drop far above the stage, first in the list: how many drop steps
    // ran since is 90 less its life.
    void plant_drop() {
        // Goes in at the front, so `drop_steps` still finds it after a tick has added drops of its
        // own. It starts at rest, with its previous position equal to its current one.
        environment.blood.drops.insert(environment.blood.drops.begin(),
                                       {morvek_pc::visuals::blood::DropOrigin::Wound, kHigh, kHigh, {}, 90});
    }
    int drop_steps() const {
        const auto& drops = environment.blood.drops;
        // Gives -1 when the planted drop is gone: the list is empty, or the first drop lies more
        // than 1,000 below the planting height and so must be another one. A few steps of falling
        // stay well within that margin.
        if (drops.empty() || drops.front().position[1] > kHigh[1] + 1000) return -1;
        return 90 - drops.front().life;
    }
    // Y grows downwards, so this is a million units up, out of reach of any surface.
    static constexpr std::array<float, 3> kHigh{0, -1'000'000, 0};

    static std::vector<std::string> named(const std::vector<std::string>& lines, std::string_view name) {
        std::vector<std::string> out;
        // The space keeps one name from matching a longer one that begins with it, and is cut off
        // with the name: "start_gush 5 1" gives "5 1". A line holding a name alone has no space
        // and is not matched.
        const std::string prefix = std::string(name) + " ";
        for (const std::string& line : lines)
            if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
        return out;
    }
};

// ---- Wounds ----------------------------------------------------------------

struct Beat {
    // What the guard looks like in one tick, set just before the watcher runs.
    uint32_t tick = 0;
    int16_t health = 100;
    State state = State::Hurt;
    std::vector<Spot> events;  // the guard's blood events
};

struct Script {
    const char* name;
    std::vector<Beat> beats;
    size_t wounds = 0;                // the wound marks placed
    bool waiting = false;             // the guard still in `hurt` at the end
};

// A drop from 100 to 80 between ticks that follow each other makes the guard wait for a place to
// bleed. An event in the same tick or a later one settles it, provided the guard is still hurt, or
// dead, by then.
TEST(Morvek2Wounds, HitsPlaceOneWoundAtTheFirstBloodEventOfTheHurtState) {
    const std::vector<Script> scripts = {
        {"hurt at two consecutive ticks, two events in the second",
         // The second lies beyond the body's reach: taken, it would place nothing.
         {{10, 100, State::Hurt, {}}, {11, 80, State::Hurt, {{1, 2, 3}, {90000, 5, 6}}}},
         1,
         false},
        {"hit points lost without an event wait for a later one",
         {{10, 100, State::Hurt, {}}, {11, 80, State::Hurt, {}}, {12, 80, State::Hurt, {{7, 8, 9}}}},
         1,
         false},
        {"waiting without an event",
         {{10, 100, State::Hurt, {}}, {11, 80, State::Hurt, {}}, {12, 80, State::Hurt, {}}},
         0,
         true},
        {"leaving the hurt state drops the waiting wound",
         {{10, 100, State::Hurt, {}}, {11, 80, State::Hurt, {}}, {12, 80, State::Normal, {{7, 8, 9}}}},
         0,
         false},
        {"a dead body with a running death motion still takes it",
         {{10, 100, State::Dead, {}}, {11, 0, State::Dead, {{5, 5, 5}}}},
         1,
         false},
        {"hit points lost outside the hurt state",
         {{10, 100, State::Normal, {}}, {11, 80, State::Normal, {{1, 2, 3}}}},
         0,
         false},
        {"a tick after a rewind",
         {{10, 100, State::Hurt, {}}, {5, 80, State::Hurt, {{1, 2, 3}}}},
         0,
         false},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // A new rig for each script, since the watcher and the blood system both carry state
        // between ticks.
        Rig rig;
        for (const Beat& beat : script.beats) {
            // Set before the step, so the watcher compares this value with the one it stored in
            // the previous tick.
            rig.actor(kGuard).health = beat.health;
            rig.actor(kGuard).state = beat.state;
            std::vector<native::contact::Wound> events;
            for (const Spot& at : beat.events) events.push_back(rig.bleed(kGuard, at));
            ASSERT_TRUE(rig.step(beat.tick, events).ok());
        }
        EXPECT_EQ(rig.wound_marks(), script.wounds);
        // Being in `hurt` means a wound is still owed. It ends when the wound is placed or when
        // the guard leaves the state.
        EXPECT_EQ(rig.wounds.hurt.contains(rig.key(kGuard)), script.waiting);
        EXPECT_EQ(rig.wounds.last_tick, script.beats.back().tick);
    }
}

TEST(Morvek2Wounds, ATickThatDoesNotFollowOnlyReseeds) {
    Rig rig;
    rig.actor(kGuard).state = State::Hurt;
    ASSERT_TRUE(rig.step(10).ok());
    rig.actor(kGuard).health = 80;
    ASSERT_TRUE(rig.step(11).ok());
    ASSERT_TRUE(rig.wounds.hurt.contains(rig.key(kGuard)));
    rig.actor(kGuard).health = 60;
    // Put there by hand to show that a jump in time also discards landings that have not sounded
    // yet.
    rig.wounds.landings = {{1, 2, 3}};
    rig.forget_calls();
    rig.plant_drop();

    // Tick 4 after tick 11 is no successor. Everything a normal tick would act on is present here,
    // a loss from 80 to 60, an event and a waiting wound, and all of it must be ignored.
    ASSERT_TRUE(rig.step(4, {rig.bleed(kGuard, {1, 2, 3})}).ok());
    EXPECT_EQ(rig.wound_marks(), 0u);
    EXPECT_TRUE(rig.calls("start_gush").empty());
    EXPECT_EQ(rig.drop_steps(), 0);  // the drops do not move
    EXPECT_TRUE(rig.wounds.landings.empty());
    EXPECT_TRUE(rig.wounds.hurt.empty());
    // 60 becomes the new baseline, so the loss across the jump is not counted as a hit in a later
    // tick either.
    EXPECT_EQ(rig.wounds.health.at(rig.key(kGuard)), 60);
    EXPECT_EQ(rig.wounds.last_tick, 4u);

    // The same tick again is already processed; the next one runs.
    ASSERT_TRUE(rig.step(4).ok());
    EXPECT_EQ(rig.drop_steps(), 0);
    ASSERT_TRUE(rig.step(5).ok());
    EXPECT_EQ(rig.drop_steps(), 1);
}

// The gushes and attached parts that no longer apply are dropped before severed bodies add new
// blood, and the drops move last.
TEST(Morvek2Wounds, AProcessedTickCallsTheBloodSystemInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.step(10).ok());
    // Tick 10 only seeds the watcher; clearing the log leaves the calls of tick 11 alone to be
    // compared.
    rig.forget_calls();
    rig.plant_drop();
    ASSERT_TRUE(rig.step(11).ok());
    std::vector<std::string> names;
    // Keeps the name in front of the first space. A line without a space is taken whole, because
    // substr accepts npos as its length.
    for (const std::string& line : rig.environment.blood.log.calls) names.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"retain_gushes", "retain_attached_parts", "emit_severed_sources"}));
    // Then the drop step, once.
    EXPECT_EQ(rig.drop_steps(), 1);
}

TEST(Morvek2Wounds, ASeveredCorpseBleedsFromTheTickItsCutIsFirstSeen) {
    // The uncut corpse runs through the same steps as a control, so the drops can be put down to
    // the cut.
    for (const bool cut : {true, false}) {
        Rig rig;
        // Replacing the cast means redoing what the constructor did, in the same order: session
        // from the cast, meshes from the session's assets, model set from the meshes. Meshes of
        // the old session would be keyed by parts this one does not have.
        rig.cast = morvek_test::wound_cast(0, cut);
        rig.session = native::Session::from_parts(rig.cast.world, rig.cast.assets,
                                                  std::make_shared<const morvek_assets::audio::bank::Bank>());
        rig.meshes = morvek_test::cast_meshes(rig.session.assets);
        rig.models.actors = rig.meshes.actors;
        rig.models.weapons = rig.meshes.weapons;
        rig.models.items = rig.meshes.items;
        rig.settings.severed = 100;
        ASSERT_TRUE(rig.step(10).ok());
        // The first tick only seeds, so even a cut corpse has shed nothing yet.
        EXPECT_TRUE(rig.environment.blood.drops.empty());
        ASSERT_TRUE(rig.step(11).ok());
        const auto& drops = rig.environment.blood.drops;
        // Counted by origin, so drops from another source cannot stand in for severed ones.
        const auto severed = std::count_if(drops.begin(), drops.end(), [](const auto& d) {
            return d.origin == morvek_pc::visuals::blood::DropOrigin::Severed;
        });
        EXPECT_EQ(severed > 0, cut);
        EXPECT_EQ(rig.environment.blood.severed.size(), cut ? 1u : 0u);
    }
}

// ---- Gushes ----------------------------------------------------------------

TEST(Morvek2Wounds, ADeathGushesUnlessInWaterOrThePlayersWithoutPlayerDeath) {
    struct Case {
        const char* name;
        size_t slot;
        int16_t action;
        bool player_death;
        bool gushes;
    };
    // The ordinary death uses action 0x0B00, which is 2816 and so neither of the two water
    // actions, 2824 and 2826. The player's two cases differ only in the setting.
    const std::vector<Case> cases = {
        {"a guard's death", kGuard, 0x0B00, false, true},
        {"drowning, 2824", kGuard, 2824, false, false},
        {"afloat, 2826", kGuard, 2826, false, false},
        {"the player without player_death", kPlayer, 0x0B00, false, false},
        {"the player with it", kPlayer, 0x0B00, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.settings.player_death = c.player_death;
        ASSERT_TRUE(rig.step(10).ok());
        rig.actor(c.slot).health = 0;
        rig.actor(c.slot).state = State::Dead;
        rig.actor(c.slot).motion.action = c.action;
        const size_t node = rig.node(c.slot, 2);
        // The event comes in the very tick of the death, so the gush starts at once.
        ASSERT_TRUE(rig.step(11, {{c.slot, node, {0, 0, 0}}}).ok());
        EXPECT_EQ(rig.calls("start_gush").size(), c.gushes ? 1u : 0u);
        const auto found = rig.environment.blood.gushes.find(rig.key(c.slot));
        // The assertion also protects the read that follows: when a gush is expected, the iterator
        // is known to be valid.
        ASSERT_EQ(found != rig.environment.blood.gushes.end(), c.gushes);
        if (c.gushes) {
            const auto& flowing = std::get<gush::Flowing>(found->second);
            // The gush is tied to the part that was hit, named by the actor's kind, its root and
            // the node of the event, so it can follow that part as it moves.
            EXPECT_EQ(flowing.part, render::part_key(rig.actor(c.slot).definition_kind(), rig.key(c.slot), node));
            EXPECT_EQ(flowing.offset, (std::array<float, 3>{}));
            EXPECT_EQ(flowing.elapsed, 1);  // its first pulse in the same update
        }
        // Holds in all five cases: the death either found its event and was taken off the list, or
        // never qualified for it.
        EXPECT_TRUE(rig.wounds.dying.empty());
    }
}

TEST(Morvek2Wounds, TurningPlayerDeathOffForgetsThePlayersDeath) {
    Rig rig;
    rig.settings.player_death = true;
    ASSERT_TRUE(rig.step(10).ok());
    rig.actor(kPlayer).health = 0;
    rig.actor(kPlayer).state = State::Dead;
    // No event in this tick, so the death waits in `dying` for a place to gush from.
    ASSERT_TRUE(rig.step(11).ok());
    ASSERT_EQ(rig.wounds.dying, (std::set<size_t>{rig.key(kPlayer)}));
    rig.settings.player_death = false;
    // An event the waiting death could have used. With the setting now off, the player is removed
    // first and nothing starts.
    ASSERT_TRUE(rig.step(12, {{kPlayer, rig.node(kPlayer, 2), {0, 0, 0}}}).ok());
    EXPECT_TRUE(rig.wounds.dying.empty());
    EXPECT_TRUE(rig.environment.blood.gushes.empty());
}

TEST(Morvek2Wounds, AnExistingGushIsNotRestartedAndEndsWithTheDeath) {
    Rig rig;
    ASSERT_TRUE(rig.step(10).ok());
    // A part key made of numbers that belong to nothing in this cast, with a non-zero offset and
    // elapsed count, so a restarted gush would be easy to tell from this one.
    const gush::Gush running = gush::Flowing{render::part_key(1, 2, 3), {1, 1, 1}, 7};
    // Placed after the seeding tick and before the death, so the death finds a gush already under
    // its key.
    rig.environment.blood.gushes[rig.key(kGuard)] = running;
    rig.actor(kGuard).health = 0;
    rig.actor(kGuard).state = State::Dead;
    ASSERT_TRUE(rig.step(11, {rig.bleed(kGuard, {0, 0, 0})}).ok());
    EXPECT_TRUE(rig.calls("start_gush").empty());
    // Not restarted; its part is not drawn, so the emission stops it.
    EXPECT_EQ(rig.environment.blood.gushes.at(rig.key(kGuard)), gush::Gush(gush::Stopped{}));
    // The body finished (a negative death phase): no longer dying, but
    // still a qualifying death, so the gush stays; a revived body ends it.
    rig.actor(kGuard).motion.loops = -1;
    ASSERT_TRUE(rig.step(12).ok());
    EXPECT_TRUE(rig.environment.blood.gushes.contains(rig.key(kGuard)));
    // The state still says dead, but a body with hit points no longer counts as a death.
    rig.actor(kGuard).health = 10;
    ASSERT_TRUE(rig.step(13).ok());
    EXPECT_TRUE(rig.environment.blood.gushes.empty());
}

// ---- The attacker's direction ----------------------------------------------

TEST(Morvek2Wounds, TheWoundPointsAtTheNearestLivingActiveActorWithinReach) {
    // The hit lies 100 above the ground, while the directions expected below have no vertical
    // part.
    constexpr Spot kHit{600, -100, 0};
    struct Case {
        const char* name;
        Spot player;
        std::optional<Spot> hidden;  // shown and alive at this place
        Spot corpse;
        // None and a zero vector are different answers: none means nobody was near enough, zero
        // means somebody was but stands straight above or below the hit.
        std::optional<std::array<float, 3>> direction;
    };
    // In the first case the player is 3,000 off along x, and the corpse, only 100 off, is passed
    // over because it is dead. In the third, both actors are 1,000 away on opposite sides, and +x
    // is the player's side. In the last, 500 beats 1,000.
    const std::vector<Case> cases = {
        {"nobody within 3,000", {3600, 0, 0}, std::nullopt, {700, 0, 0}, std::nullopt},
        {"an attacker at the hit's x and z", {600, -900, 0}, std::nullopt, {0, 0, 1500}, std::array<float, 3>{0, 0, 0}},
        {"a tie goes to the lower slot", {1600, 0, 0}, Spot{-400, 0, 0}, {0, 0, 1500}, std::array<float, 3>{1, 0, 0}},
        {"the nearer one wins", {1600, 0, 0}, Spot{600, 0, 500}, {0, 0, 1500}, std::array<float, 3>{0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.actor(kPlayer).position = {c.player[0], c.player[1], c.player[2]};
        rig.actor(kCorpse).position = {c.corpse[0], c.corpse[1], c.corpse[2]};
        if (c.hidden) {
            // Clearing bit 0x8 brings the otherwise hidden actor into the search.
            rig.actor(kHidden).flags &= ~uint32_t(0x8);
            rig.actor(kHidden).position = {(*c.hidden)[0], (*c.hidden)[1], (*c.hidden)[2]};
        }
        const auto& world = rig.session.world;
        // The smaller of the two counts, so that a slot taken from the search is valid in both
        // lists.
        const auto direction = render::wounds::attacker_direction(
            world, std::min(world.agents.size(), world.instances.size()), kGuard, {600, -100, 0});
        EXPECT_EQ(direction, c.direction);
        // Through the tick: one wound mark at the hit.
        rig.actor(kGuard).state = State::Hurt;
        ASSERT_TRUE(rig.step(10).ok());
        rig.actor(kGuard).health = 50;
        ASSERT_TRUE(rig.step(11, {rig.bleed(kGuard, kHit)}).ok());
        // One mark in every case, so a wound is placed even when no direction could be found for
        // it.
        EXPECT_EQ(rig.wound_marks(), 1u);
    }
}

// ---- Weapons ---------------------------------------------------------------

TEST(Morvek2Wounds, WeaponsInTheHandsStrikeAndStowedOnesOnlyCoat) {
    // The guard carries two weapons, one in the hands and one stowed. Both are listed as weapon
    // parts, but only the one in the hands may strike.
    Rig rig;
    auto& guard = rig.actor(kGuard);
    // The guard's flag 0x40 goes with having its weapon in hand; the player gets the same flag in
    // the next test before it can strike.
    guard.flags |= 0x40;
    guard.state = State::Attack;
    // A weapon's part is keyed by the node one after the node its attachment names, hence the + 1.
    const auto sword = render::part_key(guard.definition_kind(), rig.key(kGuard), rig.cast.guard_sword + 1);
    const auto stowed = render::part_key(guard.definition_kind(), rig.key(kGuard), rig.cast.guard_stowed + 1);

    // Set directly because `parts` is called here without a tick. The step further down passes the
    // same set itself, since it would otherwise replace this with an empty one.
    rig.session.contacts.melee = {kGuard};
    const auto parts = render::weapons::parts(rig.session, rig.models, rig.environment.blood);
    ASSERT_TRUE(parts.ok()) << parts.error();
    // The hidden guard's sword is put away: it coats without attacking.
    const auto hidden = render::part_key(rig.actor(kHidden).definition_kind(), rig.key(kHidden),
                                         rig.session.world.instances[kHidden].rig.attachments[0].value() + 1);
    // The bool says whether the carrier is attacking, not whether this weapon strikes: the stowed
    // one is true here and yet does not appear in the striking set.
    EXPECT_EQ(parts->weapon_parts, (std::map<morvek_pc::visuals::interpolation::Part, bool>{
                                       {sword, true}, {stowed, true}, {hidden, false}}));
    EXPECT_EQ(parts->striking_parts, (std::set<morvek_pc::visuals::interpolation::Part>{sword}));

    // Through the tick: the striking sword touches blood during the walk.
    ASSERT_TRUE(rig.step(10).ok());
    ASSERT_TRUE(rig.step(11, {}, {kGuard}).ok());
    const auto& coats = rig.environment.blood.weapons.coatings;
    // Only the striking sword picks up blood. Being a weapon part was not enough for the stowed
    // one.
    ASSERT_EQ(coats.size(), 1u);
    ASSERT_TRUE(coats.contains(sword));
    EXPECT_EQ(coats.at(sword).contact_tick, 11u);
    EXPECT_FLOAT_EQ(coats.at(sword).amount, 0.7f);
    // Advanced once after the contact: a tick of drying.
    EXPECT_EQ(coats.at(sword).wetness, 1.0f + -0.000555555569f);
}

TEST(Morvek2Wounds, ThePlayerStrikesABleedingTarget) {
    struct Case {
        const char* name;
        int16_t action;
        bool target_bleeds;
        bool striking;
    };
    // The strike actions run from 2336 to 2342 with both ends included; 2343 is the first one
    // outside.
    const std::vector<Case> cases = {
        {"first strike action", 2336, true, true},
        {"last strike action", 2342, true, true},
        {"past the strike actions", 2343, true, false},
        {"a target that does not bleed", 2336, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The player holds the guard's sword for the test.
        auto& instance = rig.session.world.instances[kPlayer];
        instance.rig.attachments[1] = rig.cast.guard_sword;
        auto& player = rig.actor(kPlayer);
        player.flags |= 0x40;
        player.motion.action = c.action;
        // A player's strike counts through its target: that slot must have a blood event in the
        // same tick. The last case gives the event to the corpse instead.
        player.target = kGuard;
        rig.session.contacts.wounds = {rig.bleed(c.target_bleeds ? kGuard : kCorpse, {0, 0, 0})};
        const auto parts = render::weapons::parts(rig.session, rig.models, rig.environment.blood);
        ASSERT_TRUE(parts.ok()) << parts.error();
        EXPECT_EQ(parts->striking_parts.size(), c.striking ? 1u : 0u);
    }
}

TEST(Morvek2Wounds, ANegativeWeaponSetTakesBloodFromAnUnnamedRowOfTheSameJoint) {
    struct Case {
        const char* name;
        uint16_t unnamed_joint;
        int16_t unnamed_value;
        bool coats;
    };
    // Only a row on joint 11 with a non-zero value passes its blood on to the named row, so each
    // failing case breaks one of the two conditions.
    const std::vector<Case> cases = {
        {"same joint, carrying blood", 11, 5, true},
        {"another joint", 12, 5, false},
        {"same joint, no blood", 11, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // All definitions are changed, so each actor in the cast uses the negative set whichever
        // entry it looks up.
        for (auto& definition : rig.session.assets.resources.registry.actors) definition.value_12 = -3;
        auto& rows = rig.session.assets.resources.weapons.parts;
        rows.clear();
        morvek_assets::morvek2::weapons::Part named;
        named.id = -3;
        named.model = morvek_test::kCastSword;
        named.joint = 11;
        // The named row brings no blood of its own, so a coat can come only from the unnamed one.
        named.radius = 0;
        morvek_assets::morvek2::weapons::Part unnamed;
        unnamed.id = -3;
        unnamed.joint = c.unnamed_joint;
        unnamed.radius = c.unnamed_value;
        rows = {named, unnamed};
        rig.session.contacts.melee = {kGuard};
        const auto parts = render::weapons::parts(rig.session, rig.models, rig.environment.blood);
        ASSERT_TRUE(parts.ok()) << parts.error();
        // It is all or nothing: the sets share these two rows, so the three weapon parts of the
        // cast appear together or not at all.
        EXPECT_EQ(parts->weapon_parts.size(), c.coats ? 3u : 0u);
    }
}

TEST(Morvek2Wounds, AnActorTheWeaponRulesCannotResolveEndsTheTick) {
    struct Case {
        const char* name;
        bool rows;  // whether the assets list weapon rows
        bool unknown_kind;
        bool unknown_weapon;
        bool missing_model;
        std::string message;
    };
    // The first two faults give the same message with and without weapon rows, so they have to be
    // found before the rows are looked at.
    const std::vector<Case> cases = {
        {"no definition", true, true, false, false, "Missing native weapon definition"},
        {"no definition, no weapon rows", false, true, false, false, "Missing native weapon definition"},
        {"an unknown weapon", true, false, true, false, "Missing native weapon instance"},
        {"an unknown weapon, no weapon rows", false, false, true, false, "Missing native weapon instance"},
        {"a weapon model the assets lack", true, false, false, true, "Missing Morvek 2 model sword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (!c.rows) rig.session.assets.resources.weapons.parts.clear();
        if (c.unknown_kind) rig.actor(kCorpse).kind = 0x7F;
        // The stowed weapon is enough: a name is needed for each weapon carried, not only for the
        // one in use.
        if (c.unknown_weapon) rig.models.weapon_names.erase(rig.cast.guard_stowed);
        if (c.missing_model) rig.session.assets.weapon_models.clear();
        // Succeeds in spite of the broken data, because a seeding tick does not reach the weapon
        // rules.
        ASSERT_TRUE(rig.step(10).ok());
        // Planted after the seeding tick, so its life shows whether the failing tick still moved
        // the drops.
        rig.plant_drop();
        const auto status = rig.step(11, {}, {kGuard});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), c.message);
        // The tick's state stays; the drop step does not run.
        EXPECT_EQ(rig.wounds.last_tick, 11u);
        EXPECT_EQ(rig.drop_steps(), 0);
    }
}

// ---- Blood switched off ----------------------------------------------------

TEST(Morvek2Wounds, AmountZeroForgetsTheActorsWhileTheDropsRunOut) {
    Rig rig;
    rig.actor(kGuard).state = State::Hurt;
    ASSERT_TRUE(rig.step(10).ok());
    rig.actor(kGuard).health = 50;
    // Leaves the guard waiting for an event, so there is something to forget when the blood is
    // switched off.
    ASSERT_TRUE(rig.step(11).ok());
    ASSERT_FALSE(rig.wounds.hurt.empty());
    // The amount overrides the other settings, which stay switched on here.
    rig.settings.amount = 0;
    rig.forget_calls();
    rig.plant_drop();
    ASSERT_TRUE(rig.step(12).ok());
    EXPECT_TRUE(rig.wounds.health.empty());
    EXPECT_TRUE(rig.wounds.hurt.empty());
    EXPECT_TRUE(rig.wounds.dying.empty());
    // Switched off, the layer is emptied: the drop step runs over nothing.
    EXPECT_TRUE(rig.environment.blood.drops.empty());
    EXPECT_TRUE(rig.calls("retain_gushes").empty());
    // The same tick twice runs the drop step once.
    rig.plant_drop();
    ASSERT_TRUE(rig.step(12).ok());
    // Tick 12 was already handled, so the drop planted since then has not moved. The tick is
    // remembered even while the blood is off; otherwise each repeated call would move the drops
    // again.
    EXPECT_EQ(rig.drop_steps(), 0);
    EXPECT_EQ(rig.wounds.last_tick, 12u);
}

TEST(Morvek2Wounds, EverythingOffResetsLikeAmountZero) {
    Rig rig;
    // Each of the five sources of blood is turned off on its own here while the amount keeps its
    // default.
    rig.settings.model_stains = false;
    rig.settings.drips = morvek_pc::settings::blood::Style::Off;
    rig.settings.death_gush = 0;
    rig.settings.weapons = false;
    rig.settings.severed = 0;
    ASSERT_TRUE(rig.step(10).ok());
    rig.plant_drop();
    ASSERT_TRUE(rig.step(11).ok());
    EXPECT_TRUE(rig.wounds.health.empty());
    // Unlike with amount 0, the layer is not emptied: drops already in the air stay and go on
    // falling, one step a tick.
    EXPECT_EQ(rig.drop_steps(), 1);
    EXPECT_TRUE(rig.calls("retain_gushes").empty());
}

TEST(Morvek2Wounds, AChangeOfAComparedSettingMarksTheBloodChanged) {
    Rig rig;
    ASSERT_TRUE(rig.step(10).ok());
    // The first tick may have raised the flag by copying the settings, so it is lowered before the
    // part that counts.
    rig.environment.blood_changed = false;
    rig.settings.seconds = 9;  // not one of the compared five
    ASSERT_TRUE(rig.step(11).ok());
    EXPECT_FALSE(rig.environment.blood_changed);
    rig.settings.death_size = 150;
    ASSERT_TRUE(rig.step(12).ok());
    EXPECT_TRUE(rig.environment.blood_changed);
    // The settings are copied whole once one of the compared values differs, so the seconds
    // changed a tick earlier are carried over as well.
    EXPECT_EQ(rig.environment.blood.settings, rig.settings);
}

// ---- Broken session data ---------------------------------------------------

TEST(Morvek2Wounds, BrokenSessionDataGivesAMessage) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*breakage)(Rig&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the player's slot names no actor", [](Rig& r) { r.session.world.player_id = 9; },
         "Invalid Morvek 2 actor instance"},
        {"an event's slot with an instance and no actor",
         [](Rig& r) {
             // The hidden actor has the last slot, so removing the last agent leaves its instance
             // without an actor while the lower slots stay as they were.
             r.session.world.agents.pop_back();
             r.session.contacts.wounds = {{kHidden, 0, {0, 0, 0}}};
         },
         "Invalid Morvek 2 actor instance"},
        {"two effect images", [](Rig& r) { r.session.assets.sprites.effects.resize(2); },
         "Morvek 2 effect sprite table too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Seeded with whole data first, so that tick 11 follows on and is processed fully instead
        // of only reseeding.
        ASSERT_TRUE(rig.step(10).ok());
        c.breakage(rig);
        // The tick is set by hand because `step` would overwrite the contact list that one of the
        // cases has just filled.
        rig.session.world.tick = 11;
        const auto status = rig.wounds.tick(rig.session, rig.models, rig.environment, rig.settings);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), c.message);
    }
}

// ---- Sounds ----------------------------------------------------------------

TEST(Morvek2Wounds, LandingsSoundFromTheListenerOnACopyOfTheAudioState) {
    Rig rig;
    // The listener is the player at (-600, 0, 0) facing angle 0.
    rig.session.world.audio.next_voice = 23;
    // Encoded before the call, so the audio state can be compared byte for byte with what is left
    // afterwards.
    const auto audio = codec::encode(rig.session.world.audio);
    // Measured from the listener at x -600, these lie 1,000 to the right, 1,000 to the left and
    // 100,000 straight along z.
    rig.wounds.landings = {{400, 0, 0}, {-1600, 0, 0}, {-600, 0, 100000}};
    const auto sounds = rig.wounds.sounds(rig.session);
    ASSERT_TRUE(sounds.ok()) << sounds.error();
    // The call takes the landings over, so asking again in the same tick would not sound them
    // twice.
    EXPECT_TRUE(rig.wounds.landings.empty());
    EXPECT_EQ(codec::encode(rig.session.world.audio), audio);
    ASSERT_EQ(sounds->size(), 2u);  // the third is out of hearing
    const auto& right = (*sounds)[0].sound;
    const auto& left = (*sounds)[1].sound;
    for (const auto& s : {right, left}) {
        EXPECT_EQ(s.sound, 29);
        EXPECT_EQ(s.note, 36);
    }
    EXPECT_EQ(right.voice, 23);
    // Voices are handed out in turn and go from 23 back to 4. The second sound gets the wrapped
    // number although the session's own counter has not moved.
    EXPECT_EQ(left.voice, 4);
    // To the right the pan's bit 0x800 is set: the volume comes first and
    // the far side second; to the left the other way round. The far side
    // loses the sine's share, shifted arithmetically, so the negative pan
    // loses one more. At 1,000 units the volume is 127 - 62 × 127 / 1250.
    EXPECT_EQ(int(right.left), 121);
    // In whole numbers 62 × 127 / 1250 is 6, so the near side plays at 127 - 6 = 121 and the far
    // side at 12 less.
    EXPECT_EQ(int(right.right), 109);
    EXPECT_EQ(int(left.left), 110);
    EXPECT_EQ(int(left.right), 121);
    EXPECT_EQ((*sounds)[0].bank, rig.session.bank);
}

TEST(Morvek2Wounds, OfTenLandingsTheLastEightAreKeptForTheSounds) {
    Rig rig;
    rig.environment.surfaces = morvek_pc::visuals::surfaces::Surfaces::make(
        morvek_test::VertexBuilder().quad({-5000, 0, -5000}, {5000, 0, -5000}, {5000, 0, 5000}, {-5000, 0, 5000}).build());
    ASSERT_TRUE(rig.step(10).ok());
    // A landing sounds only in updates that are a multiple of four: a drop
    // just above the floor lands in each of ten of them.
    std::vector<Vector3<int32_t>> landed;
    // The multiples of four from 12 to 48 make exactly ten landings, two more than are kept.
    for (uint32_t tick = 11; tick <= 48; ++tick) {
        // Each drop gets its own x, from 1,200 to 4,800, which stays on the floor quad and
        // identifies the landing later. It starts 5 above the floor, and a speed of 20 takes it
        // through within one step.
        const std::array<float, 3> above{float(tick * 100), -5, 0};
        if (tick % 4 == 0)
            rig.environment.blood.drops.push_back(
                {morvek_pc::visuals::blood::DropOrigin::Wound, above, above, {0, 20, 0}, 90});
        ASSERT_TRUE(rig.step(tick).ok());
        if (tick % 4 != 0) continue;
        landed.push_back({int32_t(tick * 100), 22, 0});  // where the drop is after its step
        // The list grows to eight and then stays there, the oldest landing making room for the
        // newest.
        ASSERT_EQ(rig.wounds.landings.size(), std::min<size_t>(landed.size(), 8)) << tick;
    }
    ASSERT_EQ(landed.size(), 10u);
    // The landings at 1,200 and 1,600 are gone and the other eight keep their order.
    EXPECT_EQ(rig.wounds.landings, std::vector<Vector3<int32_t>>(landed.begin() + 2, landed.end()));
    // The watcher takes the blood system's requests over as it processes them, so none is left to
    // be handled twice.
    EXPECT_TRUE(rig.environment.blood.sound_requests.empty());
}

// A fight over 300 ticks: the guard is struck and bleeds every 20 ticks
// while the other guard swings at it, and dies at tick 200.
void fight(Rig& rig, uint32_t from, uint32_t to) {
    // `from` is included and `to` is not, so 1 to 151 followed by 151 to 301 runs the same ticks
    // as 1 to 301. What happens depends only on the tick number and the rig's state, which lets a
    // restored rig pick up in the middle.
    for (uint32_t tick = from; tick < to; ++tick) {
        auto& guard = rig.actor(kGuard);
        std::vector<native::contact::Wound> events;
        std::set<size_t> melee;
        // Strikes fall on ticks 5, 25, 45 and so on, the last non-fatal one on 185. The fatal one
        // is tick 205, the first of these from 200 on, and the check on health keeps it from
        // happening again.
        if (tick % 20 == 5 && guard.health > 0) {
            guard.state = tick >= 200 ? State::Dead : State::Hurt;
            guard.health = tick >= 200 ? 0 : int16_t(guard.health - 5);
        }
        // The blood event comes one tick after the strike, so each wound and the death itself wait
        // a tick before they find their place.
        if (tick % 20 == 6) events.push_back(rig.bleed(kGuard, {int32_t(tick % 40), -int32_t(tick % 30), 0}));
        if (tick % 5 == 0) melee.insert(kGuard);
        ASSERT_TRUE(rig.step(tick, events, melee).ok()) << tick;
    }
}

TEST(Morvek2Wounds, AFightIsTheSameBytesTwiceAndAcrossASaveState) {
    // Applied to the restored rig too, since the settings are not among the things carried over
    // from the saved one.
    const auto run = [](Rig& rig) {
        rig.settings.drips = morvek_pc::settings::blood::Style::Modern;
        rig.settings.spurts = 150;
        rig.settings.weapon_flow = 100;
        rig.actor(kGuard).flags |= 0x40;
        rig.actor(kGuard).state = State::Attack;
    };
    Rig first, second;
    run(first);
    run(second);
    fight(first, 1, 301);
    fight(second, 1, 301);
    const auto bytes = codec::encode(first.environment.blood);
    EXPECT_EQ(codec::encode(second.environment.blood), bytes);
    // Two empty blood systems would also encode to the same bytes, so the fight must have left a
    // coat and a gush behind.
    EXPECT_FALSE(first.environment.blood.weapons.coatings.empty());
    EXPECT_FALSE(first.environment.blood.gushes.empty());

    // Saved at tick 150 and restored into a fresh rig, the fight goes on
    // to the same bytes.
    Rig saved;
    run(saved);
    fight(saved, 1, 151);
    Rig restored;
    run(restored);
    // These three, the world, the blood system and the watcher, are all that has to be carried
    // over. The contacts are not, because each step replaces them.
    restored.session.world = saved.session.world;
    restored.environment.blood =
        codec::decode<morvek_pc::visuals::blood::Blood>(codec::encode(saved.environment.blood)).value();
    // Without the watcher's state, tick 151 would count as a first tick and only reseed, and the
    // two runs would part from there.
    restored.wounds = codec::decode<Wounds>(codec::encode(saved.wounds)).value();
    fight(restored, 151, 301);
    EXPECT_EQ(codec::encode(restored.environment.blood), bytes);
}

// ---- The saved form --------------------------------------------------------

TEST(Morvek2Wounds, TheSavedFormIsTheFieldsInOrder) {
    Wounds w;
    w.last_tick = 5;
    w.health = {{3, -2}, {7, 100}};
    w.hurt = {3};
    w.dying = {7};
    w.landings = {{1, -1, 0}};
    const morvek_assets::Bytes bytes = codec::encode(w);
    // The tick comes first as a 1 for present and then its value; each collection starts with its
    // count. Signed numbers are zigzagged, so -2 becomes 3 and 100 becomes 200, which needs the
    // two bytes C8 01. Reordering the fields would make older saves unreadable.
    EXPECT_EQ(bytes, (morvek_assets::Bytes{1, 5,                 // tick
                                           2, 3, 3, 7, 0xC8, 1,  // health: zigzag -2, 100
                                           1, 3,                 // hurt
                                           1, 7,                 // dying
                                           1, 2, 1, 0}));        // landings: zigzag 1, -1, 0
    const auto back = codec::decode<Wounds>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, w);
    // One zero for the absent tick and one for the count of each of the four empty collections.
    EXPECT_EQ(codec::encode(Wounds{}), (morvek_assets::Bytes{0, 0, 0, 0, 0}));
}

TEST(Morvek2Wounds, ClearKeepsTheHitPointsAndTheTick) {
    Wounds w;
    w.last_tick = 5;
    w.health = {{3, 1}};
    w.hurt = {3};
    w.dying = {3};
    w.landings = {{1, 1, 1}};
    w.clear();
    // With the tick and the hit points kept, the next tick still follows on and can notice a loss,
    // while whatever was waiting is gone.
    EXPECT_EQ(w.last_tick, 5u);
    EXPECT_EQ(w.health.size(), 1u);
    EXPECT_TRUE(w.hurt.empty() && w.dying.empty() && w.landings.empty());
}

// ---- Frame geometry --------------------------------------------------------

TEST(Morvek2Wounds, NothingToDrawIsOneEmptyBatch) {
    Rig rig;
    const auto g = render::wounds::geometry(rig.environment.blood, rig.session, rig.models, nullptr, nullptr,
                                            std::nullopt, std::nullopt, 1.0f);
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_TRUE(g->vertices.empty());
    // A frame without blood still has its batch, with an empty range, so code reading the first
    // batch need not check for one.
    ASSERT_EQ(g->batches.size(), 1u);
    EXPECT_EQ(g->batches[0].range.start, 0u);
    EXPECT_EQ(g->batches[0].range.end, 0u);
    EXPECT_EQ(g->batches[0].blend, 5);

    // A flying drop is six vertices of that batch.
    rig.environment.blood.settings.drips = morvek_pc::settings::blood::Style::Modern;
    // Placed straight into the blood system. No tick runs in this test, so the drip style has to
    // be set on the blood's own settings and not on the rig's.
    rig.environment.blood.drops.push_back(
        {morvek_pc::visuals::blood::DropOrigin::Wound, {0, -50, 0}, {0, -40, 0}, {0, 10, 0}, 20});
    const auto one = render::wounds::geometry(rig.environment.blood, rig.session, rig.models, nullptr, nullptr,
                                              std::nullopt, std::nullopt, 1.0f);
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(one->vertices.size(), 6u);
    EXPECT_EQ(one->batches.at(0).range.end, 6u);

    // Done last, because the short table makes every later call on this rig fail. It fails even
    // with only one drop to draw.
    rig.session.assets.sprites.effects.resize(2);
    const auto short_table = render::wounds::geometry(rig.environment.blood, rig.session, rig.models, nullptr,
                                                      nullptr, std::nullopt, std::nullopt, 1.0f);
    ASSERT_FALSE(short_table.ok());
    EXPECT_EQ(short_table.error(), "Morvek 2 effect sprite table too short");
}

}  // namespace morvek2_wounds_test
