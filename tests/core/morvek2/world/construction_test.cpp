/*
 * Builds worlds from the playable test area through World::create and checks both sides of it: the
 * exact message of a refusal, and the state of a world that was accepted. A test copies the shared
 * assets or makes a layout, changes a detail or two, and passes the result to built() when
 * creation has to succeed, or straight to World::create when it has to fail. Some tests then call
 * create_defined_actor or build_actor on a finished world, to look at the rig, collision bodies
 * and scene nodes of one more actor. The last ones build the large area and compare encoded worlds
 * byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
namespace campaign = morvek_assets::morvek2::campaign;
using morvek_assets::morvek2::layout::Layout;
using morvek_test::kAreaGuard;
using morvek_test::kAreaHound;
using V = math::Vector3<int32_t>;

// A bit of actor.flags, read by drawn() below. The same word carries the 0x10 mark checked for
// four-field codes.
constexpr uint32_t kWeaponOut = 0x2;

// One load of the playable area for every test; tests edit copies.
const assets::Assets& area_assets() {
    // Loaded on the first call. The const reference makes an edit without a copy fail to compile,
    // so no test depends on which ran before it.
    static const assets::Assets loaded = morvek_test::playable_area().assets().value();
    return loaded;
}

// Returned by value and made anew on each call, so a test may edit its layout directly.
Layout area_layout() { return morvek_test::placed_layout(morvek_test::playable_area()); }

// The defaults agree with the area: hero 0 matches its assets, and seed 1 is the one FreshWorld
// replays. The inventory counts differ from zero so that FreshWorld can tell a copied inventory
// from a default one.
Start start_of(size_t hero = 0, uint8_t difficulty = 2) {
    Start s;
    s.hero = hero;
    s.seed = 1;
    s.difficulty = difficulty;
    s.inventory.counts[3] = 7;
    s.inventory.resurrections = 2;
    return s;
}

// The hero comes from the assets because World::create refuses a start whose hero differs from
// theirs. A fatal ASSERT can't be used in a function that returns a value, so a failure is
// recorded and an empty World returned; tests that index agents are better off asserting the count
// first.
World built(const assets::Assets& a = area_assets(), const Layout& layout = area_layout()) {
    Result<World> w = World::create(layout, start_of(a.hero), a);
    EXPECT_TRUE(w.ok()) << w.error();
    return w.ok() ? std::move(w).value() : World{};
}

V at(const std::array<int32_t, 3>& p) { return {p[0], p[1], p[2]}; }

// A registry kind over the guard's record and model, placed in the cast.
void add_kind(assets::Assets& a, int16_t kind) {
    // A copy, not a reference: the guard's own record has to keep its kind, and push_back may move
    // the storage the record lives in.
    auto guard = *a.resources.registry.actor(kAreaGuard);
    guard.kind = kind;
    a.resources.registry.actors.push_back(guard);
    // Appended at the end, so the kinds already in the cast keep their places and with them their
    // cast slots.
    a.cast.push_back(kind);
}

TEST(Morvek2WorldConstruction, RefusesWhatDoesNotBelongTogether) {
    // An edit may change any of the three inputs in place; the message is compared whole, not
    // searched for a part.
    struct Case {
        const char* name;
        std::function<void(Layout&, Start&, assets::Assets&)> edit;
        std::string message;
    };
    const std::string invalid = "Invalid Morvek 2 hero or difficulty";
    const std::string mismatch = "Morvek 2 layout or hero does not match its resources";
    const std::string not_gameplay = "Not a Morvek 2 gameplay sequence";
    // Makes an edit that turns sequence 20, the area's own, into another kind. The kind is
    // captured by value because the edit runs long after this call has returned.
    const auto kind = [](campaign::SequenceKind k) {
        return [k](Layout&, Start&, assets::Assets& a) { a.campaign.sequences[20].kind = k; };
    };
    // The first three start from assets with no campaign: the check comes
    // before anything of them is read.
    const std::vector<Case> cases = {
        {"hero 3", [](Layout&, Start& s, assets::Assets& a) { s.hero = 3; a = {}; }, invalid},
        {"difficulty 0", [](Layout&, Start& s, assets::Assets& a) { s.difficulty = 0; a = {}; }, invalid},
        {"difficulty 4", [](Layout&, Start& s, assets::Assets& a) { s.difficulty = 4; a = {}; }, invalid},
        {"another map", [](Layout& l, Start&, assets::Assets&) { l.map = 4; }, mismatch},
        {"another sequence", [](Layout& l, Start&, assets::Assets&) { l.sequence = 21; }, mismatch},
        {"another hero", [](Layout&, Start&, assets::Assets& a) { a.hero = 1; }, mismatch},
        {"past the table", [](Layout&, Start&, assets::Assets& a) { a.campaign.sequences.resize(20); },
         "Missing Morvek 2 mission descriptor"},
        {"introduction", kind(campaign::kind::Introduction{}), not_gameplay},
        {"story", kind(campaign::kind::Story{}), not_gameplay},
        {"movie", kind(campaign::kind::Movie{}), not_gameplay},
        {"results", kind(campaign::kind::Results{}), not_gameplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each case, so that one edit can't reach the next. Resizing the table to
        // 20, for instance, leaves indexes 0 to 19 and so no descriptor for sequence 20.
        Layout layout = area_layout();
        Start start = start_of();
        assets::Assets a = area_assets();
        c.edit(layout, start, a);
        const Result<World> w = World::create(layout, start, a);
        // Stops the test before error() is read from a result that holds a world.
        ASSERT_FALSE(w.ok());
        EXPECT_EQ(w.error(), c.message);
    }
}

// The flag depends on the sequence that next leads to: set for the unedited area, clear with no
// next at all, and clear when next leads to a sequence of another kind.
TEST(Morvek2WorldConstruction, AreaBeforeResultsIsFinal) {
    EXPECT_TRUE(built().mission.results_next);
    assets::Assets a = area_assets();
    a.campaign.sequences[20].next.reset();
    EXPECT_FALSE(built(a).mission.results_next);
    a.campaign.sequences[20].next = 19;  // an introduction
    EXPECT_FALSE(built(a).mission.results_next);
}

TEST(Morvek2WorldConstruction, FreshWorld) {
    const World w = built();
    // The player, then the guard and the hound; the stranger is in no cast.
    ASSERT_EQ(w.agents.size(), 3u);
    // Agents and instances run in parallel: one index names the same actor in both, as the checks
    // on slots 1 and 2 below rely on.
    ASSERT_EQ(w.instances.size(), 3u);
    EXPECT_EQ(w.agents[0].actor.kind, 0);
    EXPECT_EQ(w.agents[1].actor.kind, kAreaGuard);
    EXPECT_EQ(w.agents[2].actor.kind, kAreaHound);
    // The start point as the area gives it, not the raised position the player is put at.
    EXPECT_EQ(w.fallback_point, at(morvek_test::kPlayerStart));
    EXPECT_EQ(w.player_id, 0u);
    EXPECT_EQ(w.tick, 0u);
    EXPECT_EQ(w.script, 0u);
    EXPECT_EQ(w.travel, 0);
    EXPECT_EQ(w.effort, 0u);
    EXPECT_FALSE(w.tracking);
    EXPECT_FALSE(w.training);
    EXPECT_TRUE(w.script_hidden.empty());
    EXPECT_EQ(w.area, 3u);
    EXPECT_EQ(w.sequence, 20u);
    EXPECT_EQ(w.difficulty, 2u);
    EXPECT_EQ(w.stealth_counter, 0u);
    EXPECT_FALSE(w.resurrecting);
    EXPECT_EQ(w.stage_collision, *area_assets().level.collision);
    // Only the placed actors draw: their starting stock (the guard is of
    // class one: its rice balls) and their programs, two draws in all.
    morvek_core::random::Random drawn(1);
    // The reference generator starts from the same seed as start_of. Comparing its state as well
    // as the call count means that one more draw anywhere in creation fails here.
    drawn.next();
    drawn.next();
    EXPECT_EQ(w.random.seed, drawn.seed);
    EXPECT_EQ(w.random.calls, 2u);

    std::array<bool, 20> unlocked{};
    // The whole array is compared afterwards, so the other fifteen items have to be locked.
    for (size_t item : {1, 4, 5, 12, 15}) unlocked[item] = true;
    EXPECT_EQ(w.controls.unlocked_items, unlocked);
    EXPECT_TRUE(w.controls.wall_allowed);
    EXPECT_TRUE(w.controls.death_music);
    EXPECT_TRUE(w.controls.transition_ready);
    EXPECT_EQ(w.controls.drain_uses, 0u);
    EXPECT_EQ(w.controls.dismemberment, game::dismemberment::Settings{});

    const actor::Actor& player = w.agents[0].actor;
    EXPECT_EQ(player.position, (V{100, -30, 300}));  // 10 above the start
    EXPECT_EQ(player.previous, player.position);
    EXPECT_EQ(player.rotation.y, 0x2345);
    EXPECT_EQ(player.inventory, start_of().inventory);
    EXPECT_FALSE(player.target);
    // Player one's pad drives it (a code of one program: no draw).
    EXPECT_EQ(w.agents[0].behavior.programs.idle, ai::Program::PlayerOne);

    const ai::runtime::Agent& guard = w.agents[1];
    EXPECT_EQ(guard.actor.position, at(morvek_test::kPlacedGuardAt));
    EXPECT_EQ(guard.behavior.home, guard.actor.position);
    EXPECT_EQ(guard.actor.rotation.y, 512);
    // The slot is 7 while the guard's index in agents is 1: the two numbers are not
    // interchangeable.
    EXPECT_EQ(guard.slot, 7);
    EXPECT_EQ(guard.behavior.layout_idle, ai::Program::LookAround);
    EXPECT_EQ(guard.behavior.patrol.route.size(), 3u);
    // Creation has to place the rig's root node too, or the model would stand apart from its
    // actor.
    EXPECT_EQ(w.scene.models[w.instances[1].rig.root].local.translation, guard.actor.position);
    EXPECT_EQ(w.agents[2].actor.position, at(morvek_test::kPlacedHoundAt));

    // The hero is in no cast; the cast kinds by their place in it.
    const std::vector<int16_t>& cast = area_assets().cast;
    EXPECT_EQ(w.instances[0].cast_slot, kHeroCastSlot);
    // The expected slot is the base plus the kind's index in the cast, so the first kind of the
    // cast gets kCastSlotBase itself. A kind that is not in the cast would give the base plus the
    // cast's size.
    const auto place = [&](int16_t kind) {
        return kCastSlotBase + (std::find(cast.begin(), cast.end(), kind) - cast.begin());
    };
    EXPECT_EQ(w.instances[1].cast_slot, place(kAreaGuard));
    EXPECT_EQ(w.instances[2].cast_slot, place(kAreaHound));
    EXPECT_EQ(w.instances[0].bounds_height, 300);  // three joints of 100
}

TEST(Morvek2WorldConstruction, SightRangesFollowTheDrawDistance) {
    struct Case {
        int32_t draw;
        // The expected values follow from the view distance. For a draw of 3000 that is 2992:
        // standing is 2992 - 4000 = -1008, 2992 / 2 = 1496 and 2992 + 2000 = 4992. Crouched is
        // seven tenths of each, cut toward zero, so -705.6 becomes -705.
        ai::sight::Thresholds standing, crouched;
        // Clearing low bits rounds down, also below zero: 3000 - 6000 = -3000 becomes -3008, while
        // 16007 - 6000 = 10007 becomes 10000.
        int16_t sight;  // draw − 2000 × the sight step 3, low bits cleared
    };
    const std::vector<Case> cases = {
        {16000, {12000, 8000, 18000}, {8400, 5600, 12600}, 10000},
        {16007, {12000, 8000, 18000}, {8400, 5600, 12600}, 10000},
        // Negative ranges divide toward zero.
        {3000, {-1008, 1496, 4992}, {-705, 1047, 3494}, -3008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        assets::Assets a = area_assets();
        a.draw_distance = c.draw;
        const World w = built(a);
        EXPECT_EQ(w.view_distance, c.draw & ~0xF);
        EXPECT_EQ(w.ai.ranges.standing, c.standing);
        EXPECT_EQ(w.ai.ranges.crouched, c.crouched);
        EXPECT_EQ(w.agents[1].sight_range, c.sight);
    }
}

// Needs both the flag and the Ready state, so a false result does not tell which of the two is
// missing.
bool drawn(const actor::Actor& a) { return (a.flags & kWeaponOut) && a.state == actor::State::Ready; }

TEST(Morvek2WorldConstruction, WhoStartsWithTheWeaponDrawn) {
    // Moves the area's mission to another sequence number. The table is grown when needed and
    // never shrunk, descriptor 20 is copied to the new index, and assets and layout get the same
    // number, since World::create refuses a pair that differs.
    const auto at_sequence = [](size_t sequence) {
        assets::Assets a = area_assets();
        a.sequence = sequence;
        a.campaign.sequences.resize(std::max<size_t>(a.campaign.sequences.size(), sequence + 1));
        a.campaign.sequences[sequence] = a.campaign.sequences[20];
        Layout layout = area_layout();
        layout.sequence = sequence;
        return built(a, layout);
    };
    // The sequence number is the one difference between these two worlds, and the change falls
    // between 93 and 94.
    EXPECT_FALSE(drawn(at_sequence(93).agents[0].actor));
    EXPECT_TRUE(drawn(at_sequence(94).agents[0].actor));
    // A placed guard with a still stance keeps it; the hound has none and
    // stands ready.
    const World w = built();
    EXPECT_FALSE(drawn(w.agents[1].actor));
    EXPECT_TRUE(drawn(w.agents[2].actor));

    morvek_test::Morvek2Area area = morvek_test::playable_area();
    // Set before the assets and the layout are made, so that both come from the same hero.
    area.hero = 2;
    const World brennomar = built(area.assets().value(), morvek_test::placed_layout(area));
    EXPECT_TRUE(drawn(brennomar.agents[0].actor));
}

TEST(Morvek2WorldConstruction, RefusedActors) {
    struct Case {
        const char* name;
        std::function<void(assets::Assets&)> edit;
        std::string message;
    };
    // The return type is spelled out because a plain lambda would return a copy of the part, and
    // the edits below would then change nothing in the assets.
    const auto hero_part = [](assets::Assets& a) -> morvek_assets::morvek2::weapons::Part& {
        for (auto& part : a.resources.weapons.parts)
            if (part.id == morvek_test::kAreaHeroWeapon) return part;
        throw std::logic_error("no hero weapon");
    };
    // Joints count from 0, so a joint equal to kWorldJoints is the first one past the end.
    const std::vector<Case> cases = {
        {"weapon model", [](assets::Assets& a) { a.weapon_models.erase("ninjato"); },
         "Missing Morvek 2 weapon model"},
        {"weapon joint at the count",
         [&](assets::Assets& a) { hero_part(a).joint = uint16_t(morvek_test::kWorldJoints); },
         "Missing Morvek 2 weapon bone"},
        {"weapon slot 5", [&](assets::Assets& a) { hero_part(a).kind = 5; }, "Invalid Morvek 2 weapon slot"},
        {"actor model", [](assets::Assets& a) { a.rigs.erase("vend"); }, "Missing Morvek 2 actor model"},
        {"registry record",
         [](assets::Assets& a) {
             auto& actors = a.resources.registry.actors;
             // Kind 0 is the player's own kind, so the player too is built from a registry record.
             std::erase_if(actors, [](const auto& r) { return r.kind == 0; });
         },
         "Missing Morvek 2 actor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assets::Assets a = area_assets();
        c.edit(a);
        const Result<World> w = World::create(area_layout(), start_of(), a);
        ASSERT_FALSE(w.ok());
        EXPECT_EQ(w.error(), c.message);
    }
}

TEST(Morvek2WorldConstruction, LargeKindsHaveASecondBody) {
    assets::Assets a = area_assets();
    add_kind(a, 113);
    add_kind(a, 117);
    World w = built(a);
    // Both kinds share the guard's record and model, so the offset of the second body can come
    // from nothing but the kind: 500 along negative y for 113, 1000 along negative z for 117.
    for (const auto& [kind, offset] : {std::pair{int16_t(113), Vector3<int16_t>{0, -500, 0}},
                                       std::pair{int16_t(117), Vector3<int16_t>{0, 0, -1000}}}) {
        SCOPED_TRACE(kind);
        const size_t slot = w.create_defined_actor(kind, kind, {0, 0, 0}, 0, a).value();
        const Instance& instance = w.instances[slot];
        const actor::Actor& actor = w.agents[slot].actor;
        // Bodies are stored as half sizes. Width serves for both x and z, height for y, and an odd
        // dimension loses its half: 301 gives 150.
        const Vector3<int16_t> half{int16_t(actor.dimensions[0] / 2), int16_t(actor.dimensions[1] / 2),
                                    int16_t(actor.dimensions[0] / 2)};
        // Bodies are looked up by scene joint: the main one hangs on the rig's first joint, the
        // second on its next.
        const auto* second = w.collision.get(instance.rig.joints[1]);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->owner, slot);
        EXPECT_EQ(second->flags, 0x2000);
        EXPECT_EQ(second->offset, offset);
        EXPECT_EQ(second->size, half);
        const auto* body = w.collision.get(instance.rig.joints[0]);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->size, half);
        EXPECT_EQ(body->offset, (Vector3<int16_t>{}));
    }
    // One joint is too few for the second body, none too few for any.
    a.rigs.at("guard").edit().parts.resize(1);
    // Kind 113 borrows the guard's model, so cutting that rig to one part leaves no joint for the
    // second body. The world was built earlier, but the new actor is made from the assets passed
    // here.
    EXPECT_EQ(w.create_defined_actor(113, 113, {}, 0, a).error(), "Missing Morvek 2 body joint");
}

TEST(Morvek2WorldConstruction, DeadActorsLie) {
    assets::Assets a = area_assets();
    add_kind(a, 61);
    // This value becomes the starting health, as the assertion on health below confirms.
    for (auto& record : a.resources.registry.actors)
        if (record.kind == 61) record.value_2 = 0;
    World w = built(a);
    const size_t slot = w.create_defined_actor(61, 61, {}, 0, a).value();
    const actor::Actor& actor = w.agents[slot].actor;
    ASSERT_EQ(actor.health, 0);
    const auto* body = w.collision.get(w.instances[slot].rig.joints[0]);
    ASSERT_NE(body, nullptr);
    // An eighth of the height in place of the usual half: an actor 160 high gets 20 here, not 80.
    EXPECT_EQ(body->size.y, actor.dimensions[1] / 8);
}

TEST(Morvek2WorldConstruction, WhomPlacedActorsTarget) {
    assets::Assets a = area_assets();
    Layout layout = area_layout();
    layout.actors.clear();
    // Each kind needs a registry record and a cast entry as well as its place in the layout. With
    // the guard and hound cleared, the player and these five make six agents.
    for (int16_t kind : {0x15, 107, 0x25, 110, 0x1F}) {
        add_kind(a, kind);
        layout.actors.push_back(morvek_test::placed_actor(kind, {0, 0, 0}));
    }
    const World w = built(a, layout);
    ASSERT_EQ(w.agents.size(), 6u);
    // The 0 is an optional that holds index 0, the player, and is not the same as no target. Entry
    // i belongs to agent i + 1, so the one with a target is 0x25.
    const std::vector<std::optional<size_t>> targets = {std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt};
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(w.agents[i + 1].actor.target, targets[i]) << i;
}

// A four-field layout code marks the actor (flag 0x10) and gives it a
// suspicious program; a single-program code does neither. The idle program
// comes from the code's low four bits either way.
TEST(Morvek2WorldConstruction, FourFieldCodesMarkTheActor) {
    struct Case {
        uint16_t code;
        bool marked;
    };
    // 0x0001 and 0x1101 share their low four bits, so they expect the same idle program although
    // just the second is marked. A failure prints the code in decimal, 4353 for 0x1101.
    for (const Case c : {Case{0x0001, false}, Case{0x0002, false}, Case{0x0003, true}, Case{0x1101, true}}) {
        Layout layout = area_layout();
        // Keeps the first placed actor, the guard, so that agent 1 is the one the code was given
        // to.
        layout.actors.resize(1);
        layout.actors[0].program = c.code;
        const World w = built(area_assets(), layout);
        ASSERT_EQ(w.agents.size(), 2u) << c.code;
        const auto& guard = w.agents[1];
        EXPECT_EQ((guard.actor.flags & 0x10) != 0, c.marked) << c.code;
        EXPECT_EQ(guard.behavior.has_suspicious_program, c.marked) << c.code;
        EXPECT_EQ(guard.behavior.layout_idle, ai::Program::from_code(c.code & 0xF).value()) << c.code;
    }
}

TEST(Morvek2WorldConstruction, FailedBuildKeepsItsWeaponModels) {
    assets::Assets a = area_assets();
    // The added entry does not stop the area itself from building, which still yields three
    // agents. It comes into play when definition 2 is put on the guard's body.
    for (auto& record : a.resources.registry.actors)
        if (record.kind == kAreaGuard) record.motions.push_back({0x0100, 999});  // a clip the area lacks
    World w = built(a);
    // Taken after the area is built, so the growth measured below comes from the failed call
    // alone.
    const size_t before = w.scene.models.size();
    const size_t bodies = w.collision.count;
    // Takes the next free index as its slot but hands the actor back in the result and does not
    // append it, which is why a failure leaves agents and instances at three.
    const Result<BuiltActor> b = w.build_actor(w.agents.size(), 2, kAreaGuard, {}, 0, a);
    ASSERT_FALSE(b.ok());
    EXPECT_NE(b.error().find("999"), std::string::npos) << b.error();
    // Brennomar's definition on the guard's body draws the weapon last. The
    // rig, the weapon's node and its pose stay in the scene, and the body in
    // the collision table; the agents do not grow.
    EXPECT_GT(w.scene.models.size(), before + morvek_test::kWorldJoints + 1);
    EXPECT_GT(w.collision.count, bodies);
    EXPECT_EQ(w.agents.size(), 3u);
    EXPECT_EQ(w.instances.size(), 3u);
}

// The large area builds whole: every placed actor an agent with its own
// rig of the cast model's joints, and the World valid.
TEST(Morvek2WorldConstruction, LargeArea) {
    const morvek_test::Morvek2Area area = morvek_test::large_area();
    const auto a = area.assets();
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->cast.size(), morvek_test::kLargeCastKinds);
    const World w = built(*a, morvek_test::large_layout(area));
    ASSERT_EQ(w.agents.size(), morvek_test::kLargePlaced + 1);
    // Starts at 1 because slot 0 is the player, who is not one of the placed actors.
    for (size_t slot = 1; slot < w.agents.size(); ++slot)
        EXPECT_EQ(w.instances[slot].rig.joints.size(), morvek_test::kLargeJoints) << slot;
    EXPECT_TRUE(w.validate().ok());
}

TEST(Morvek2WorldConstruction, DeterministicAndRoundTrips) {
    const World first = built();
    const World second = built();
    // Equal inputs and an equal seed have to give equal bytes, so anything in creation that
    // depends on addresses or on unset memory and reaches the encoding would show up here.
    const auto bytes = codec::encode(first);
    EXPECT_EQ(bytes, codec::encode(second));
    const auto decoded = codec::decode<World>(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The decoded world is encoded again and the bytes compared, which covers what encode writes.
    EXPECT_EQ(codec::encode(*decoded), bytes);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
