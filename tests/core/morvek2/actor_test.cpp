/*
 * Checks how an actor record is built from model parts and a registry of definitions and motions,
 * and how its derived reads behave. Construction goes through Actor::with_definition, while
 * model_bounds is also called directly, so its arithmetic can be told apart from the sizes built
 * on it. The tests share one read-only Resources value, and a test that needs a broken registry
 * alters its own copy. Failures come back as error text, which is compared exactly.
 */
#include "core/morvek2/actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "tests/support/clip_builder.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

using morvek_assets::model::Part;
using morvek_assets::morvek2::edition::Edition;
using morvek_test::kHumanoid;
using morvek_test::part;
using morvek_test::part_chain;

// Built on the first call and kept for the whole run, so a test must copy it before changing
// anything.
const Resources& resources() {
    static const Resources r = morvek_test::morvek2_resources();
    return r;
}

// Sizes follow from the bounds noted beside the models. A plain kind is three times X wide, at
// most 450, and 200 higher than the model: humanoid gives 120 * 3 = 360 and 900 + 200 = 1100,
// while wide gives 900, cut to 450, and 30 + 200 = 230. Heroes and doubles expect 450 even where
// the dog model would give 240. Kind 113 repeats its width as its height; 117 and 229 use the bare
// model height for both.
TEST(Morvek2Actor, ConstructionByKind) {
    struct Case {
        const char* name;
        int16_t kind;
        int16_t definition;
        std::vector<Part> parts;
        int16_t width;
        int16_t height;
        int16_t health;
    };
    const auto humanoid = morvek_test::humanoid_parts();  // X 120, Z 60, H 900
    const auto dog = morvek_test::dog_parts();            // X 80, Z 40, H 120
    const auto wide = part_chain(3, {100, -10, 50});      // X 300, Z 150, H 30
    const int16_t health = morvek_test::kHumanoidHealth;
    const Case cases[] = {
        {"plain kind", kHumanoid, kHumanoid, humanoid, 360, 1100, health},
        {"plain kind past the limit", kHumanoid, kHumanoid, wide, 450, 230, health},
        {"shared idle only", morvek_test::kDog, morvek_test::kDog, dog, 240, 320, health},
        {"hero 0", 0, kHumanoid, humanoid, 450, 1100, health},
        {"hero 1, small model", 1, kHumanoid, dog, 450, 320, health},
        {"hero 2", 2, kHumanoid, wide, 450, 230, health},
        {"double 246", 246, kHumanoid, dog, 450, 320, health},
        {"104 cannot die", morvek_test::kImmortal, morvek_test::kImmortal, humanoid, 360, 1100, 32767},
        {"113 square", morvek_test::kSquare, morvek_test::kSquare, humanoid, 360, 360, health},
        {"117 as high as wide", 117, kHumanoid, humanoid, 900, 900, health},
        {"229 as high as wide", 229, kHumanoid, dog, 120, 120, health},
        {"121 fixed", morvek_test::kLarge, morvek_test::kLarge, wide, 200, 1000, health},
        {"122 fixed", 122, kHumanoid, dog, 200, 1000, health},
        {"negative kind", -3, kHumanoid, wide, 450, 230, health},
        {"negative kind, small", -300, kHumanoid, dog, 240, 320, health},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = Actor::with_definition(c.kind, c.definition, c.parts, resources());
        ASSERT_TRUE(built.ok()) << built.error();
        const Actor& a = *built;
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.dimensions, (std::array<int16_t, 2>{c.width, c.height}));
        EXPECT_EQ(a.health, c.health);
        EXPECT_EQ(a.max_health, c.health);
        // An override exists only when the actor borrows another kind's definition, as hero 0 does
        // with kHumanoid; definition_kind() then gives the borrowed number.
        EXPECT_EQ(a.definition_override.has_value(), c.kind != c.definition);
        EXPECT_EQ(a.definition_kind(), c.definition);
        if (a.definition_override) {
            EXPECT_EQ(a.definition_override->kind, c.definition);
            EXPECT_EQ(*a.definition_override, (Override{c.definition, {}, false, false}));
        }
    }
}

TEST(Morvek2Actor, NewActorStandsInItsIdleClip) {
    const Actor a = Actor::with_definition(kHumanoid, kHumanoid, morvek_test::humanoid_parts(), resources()).value();
    EXPECT_EQ(a.motion.action, 0);
    EXPECT_EQ(a.motion.clip, std::optional<int16_t>(morvek_test::kIdleClip));
    // There is one track more than there are joints, so the two counts must not be taken as equal.
    EXPECT_EQ(a.motion.tracks.size(), morvek_test::kHumanoidJoints + 1);
    EXPECT_EQ(a.motion.mask, 0xFFFFFFFFu);
    EXPECT_EQ(a.turn, morvek_test::kHumanoidTurn);
    EXPECT_EQ(a.skill, morvek_test::kHumanoidSkill);
    EXPECT_EQ(a.state, State::Normal);
    EXPECT_EQ(a.breath, 100);
    EXPECT_TRUE(a.encounters.ready);
    EXPECT_EQ(a.attack, (Attack{0, 0, 0}));
    EXPECT_EQ(a.inventory.selected, std::optional<inventory::Item>(inventory::Item{0}));
    EXPECT_EQ(a.terrain.floor, std::nullopt);
    EXPECT_FALSE(a.removed);
    EXPECT_FALSE(a.action_ready());
    const Actor dog =
        Actor::with_definition(morvek_test::kDog, morvek_test::kDog, morvek_test::dog_parts(), resources()).value();
    EXPECT_EQ(dog.motion.clip, std::optional<int16_t>(morvek_test::kSharedIdleClip));
}

TEST(Morvek2Actor, ConstructionFailures) {
    const auto humanoid = morvek_test::humanoid_parts();
    Resources european = resources();
    european.registry.edition = Edition::Europe;
    // Definition 77 is unknown as well, so this message also shows that the edition is checked
    // before the definition is looked up.
    EXPECT_EQ(Actor::with_definition(kHumanoid, 77, humanoid, european).error(),
              "Native Morvek 2 gameplay requires Japanese actor definitions");
    EXPECT_EQ(Actor::with_definition(kHumanoid, 77, humanoid, resources()).error(), "Unknown Morvek 2 actor");
    // Parent 9 is not in the list. model_bounds words this failure differently, as a missing
    // joint, so the message also shows that it is not the bounds that refuse first.
    EXPECT_EQ(Actor::with_definition(kHumanoid, kHumanoid, std::vector{part(0, 9, {})}, resources()).error(),
              "Missing model parent");

    Resources idle_nowhere = resources();
    idle_nowhere.registry.motions.erase(idle_nowhere.registry.motions.begin());  // the shared idle
    EXPECT_EQ(Actor::with_definition(morvek_test::kDog, morvek_test::kDog, humanoid, idle_nowhere).error(),
              "Missing Morvek 2 idle motion");

    Resources clip_gone = resources();
    // The clips sit behind a pointer to const that copies of Resources share, so the map itself is
    // copied, trimmed and wrapped anew.
    auto clips = *clip_gone.clips;
    clips.erase(morvek_test::kIdleClip);
    clip_gone.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(clips);
    EXPECT_EQ(Actor::with_definition(kHumanoid, kHumanoid, humanoid, clip_gone).error(), "Missing Morvek 2 motion 200");

    // A pose the player accepts but whose chain the bounds cannot follow is
    // not possible: both refuse the same parts, the pose first.
    EXPECT_EQ(Actor::with_definition(kHumanoid, kHumanoid, std::vector{part(0, 1, {}), part(1, 0, {})}, resources())
                  .error(),
              "Cyclic model hierarchy");
}

// A part's position is the sum of the offsets up to its root; the bounds are the largest absolute
// X and Z and the largest rise, with negative Y as up. Three steps of (-10, -20, 30) reach (-30,
// -60, 90), giving {30, 60, 90}. Part 7 reaches Z 1 - 300 = -299, so its parent's 300 wins. Two
// steps of 20000 make 40000, which wraps to -25536 and counts as 25536.
TEST(Morvek2Actor, ModelBoundsFollowParentsAndWrap) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        ModelBounds bounds;
    };
    const Case cases[] = {
        {"empty", {}, {0, 0, 0}},
        {"chain", part_chain(3, {-10, -20, 30}), {30, 60, 90}},
        {"below the root counts no height", {part(0, -1, {0, 50, 0}), part(1, 0, {5, 25, -7})}, {5, 0, 7}},
        {"parents by number, listed after",
         {part(7, 3, {1, -1, 1}), part(3, -1, {100, -200, -300})},
         {101, 201, 300}},
        {"16-bit sums wrap", part_chain(2, {20000, 0, 0}), {25536, 0, 0}},
    };
    for (const auto& c : cases) {
        auto bounds = model_bounds(c.parts);
        ASSERT_TRUE(bounds.ok()) << c.name << ": " << bounds.error();
        EXPECT_EQ(*bounds, c.bounds) << c.name;
    }
    EXPECT_EQ(model_bounds(std::vector{part(0, -1, {}), part(1, 4, {})}).error(), "Missing Morvek 2 joint");
    // Parts 1 and 2 name each other while root 0 is sound, so a cycle must be found even when it
    // never touches the root.
    EXPECT_EQ(model_bounds(std::vector{part(0, -1, {}), part(1, 2, {}), part(2, 1, {})}).error(),
              "Cyclic model hierarchy");
    EXPECT_EQ(model_bounds(std::vector{part(5, 5, {})}).error(), "Cyclic model hierarchy");
}

// The high byte picks the state and the low byte does not matter: 0x0523 gives 0x05, Swimming.
// Negative actions are reported as their 16-bit pattern, so -1 reads 0xffff.
TEST(Morvek2Actor, StateFromAction) {
    EXPECT_EQ(*State::from_action(0x0000), State::Normal);
    EXPECT_EQ(*State::from_action(0x0523), State::Swimming);
    EXPECT_EQ(*State::from_action(0x0BFF), State::Dead);
    EXPECT_EQ(State::from_action(0x0C00).error(), "Unknown Morvek 2 action state 0xc00");
    EXPECT_EQ(State::from_action(-1).error(), "Unknown Morvek 2 action state 0xffff");
    EXPECT_EQ(State::from_action(-32768).error(), "Unknown Morvek 2 action state 0x8000");
    EXPECT_EQ(morvek_assets::codec::to_json(State(State::Swimming)).dump(), "\"Swimming\"");
    EXPECT_EQ(State(State::Item).name(), "Item");
}

// Bits 5 and 11, together 0x820, are the hands; they drop out once a severed part is recorded,
// while a death without a part keeps the full mask. Index 2 adds 0x4 for 0x824, and index 36
// becomes 4 and adds 0x10 for 0x830.
TEST(Morvek2Actor, AttachedMaskDropsTheSeveredJointAndTheHands) {
    Actor a;
    EXPECT_EQ(a.attached_mask(), 0xFFFFFFFFu);
    a.death = dismemberment::Death{dismemberment::Stealth{}, std::nullopt};
    EXPECT_EQ(a.attached_mask(), 0xFFFFFFFFu);
    a.death->part = morvek_core::game::dismemberment::Part{};
    a.death->part->index = 2;
    EXPECT_EQ(a.attached_mask(), ~0x824u);
    a.death->part->index = 36;  // joint numbers wrap at 32
    EXPECT_EQ(a.attached_mask(), ~0x830u);
    a.death->part->index = 5;  // a hand itself
    EXPECT_EQ(a.attached_mask(), ~0x820u);
}

TEST(Morvek2Actor, CopyIsDeepButSharesTheUnarmedMoves) {
    // Kind 0 on the humanoid definition gives the actor an override, which the checks below
    // dereference.
    Actor a = Actor::with_definition(0, kHumanoid, morvek_test::humanoid_parts(), resources()).value();
    auto moves = std::make_shared<sheathing::UnarmedMoves>();
    moves->clips[0x0900] = 4;
    a.unarmed = sheathing::Unarmed{moves, true};
    const Actor copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.unarmed->moves.get(), a.unarmed->moves.get());
    EXPECT_NE(&*copy.definition_override, &*a.definition_override);
    // The original changes after the copy was taken, so an attack table, pose or track list shared
    // between the two would show up in the copy.
    a.definition_override->attacks[5] = {};
    a.motion.pose.rotations[3].y = 99;
    a.motion.tracks.pop_back();
    EXPECT_TRUE(copy.definition_override->attacks.empty());
    EXPECT_EQ(copy.motion.pose.rotations[3].y, 0);
    EXPECT_EQ(copy.motion.tracks.size(), morvek_test::kHumanoidJoints + 1);
}

TEST(Morvek2Actor, NamedReadsOfTheRecord) {
    Actor a;
    a.terrain.floor = -40;
    a.terrain.height = 120;
    a.invulnerable = true;
    EXPECT_TRUE(a.action_ready());
    // The value comes from terrain.height, not from terrain.floor, which is -40 here.
    EXPECT_EQ(a.height_floor(), 120);
    EXPECT_TRUE(a.damage_immune());
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
