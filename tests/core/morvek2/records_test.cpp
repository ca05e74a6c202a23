/*
 * Pins how the actor, its carried records, the rig and the shared resources are written to bytes
 * and read back, and what is refused on the way. Most tests encode a value, decode it and compare,
 * or damage a copy or a byte and expect a fixed message. Actors and resources come from one world
 * that is built once and handed out as const, so a test that damages them works on a copy. Two
 * layers of checking are kept apart: decoding catches what a record shows by itself, while check
 * needs the resources or the scene that its indices point into.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/rig.h"
#include "tests/support/capture.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_test::ByteChange;
using morvek_test::expect_refused;
using morvek_test::expect_truncations_end_early;

const Resources& world_resources() {
    static const Resources r = morvek_test::morvek2_resources();
    return r;
}

Actor built_actor() {
    return Actor::with_definition(0, morvek_test::kHumanoid, morvek_test::humanoid_parts(), world_resources()).value();
}

// Every optional part present, every field off its initial value.
Actor full() {
    // The start must be a built actor, not Actor{}: the lines below write through
    // definition_override, which a default actor leaves empty.
    Actor a = built_actor();
    a.replaced_kind = 31;
    a.definition_override->attacks[201] = {};
    a.definition_override->moveset_flag = true;
    a.state = State::Attack;
    a.flags = 0x200048;
    a.health = -5;
    a.invulnerable = true;
    a.encounters = {3, false};
    a.bleeding = morvek_core::game::bleeding::State{};
    a.bleeding->settings.enabled = true;
    a.bleeding->bandages = 2;
    a.sheathing = sheathing::State{{}, true, true};
    auto moves = std::make_shared<sheathing::UnarmedMoves>();
    moves->style = sheathing::UnarmedStyle::Brennomar;
    moves->rest_yaw = -12;
    moves->clips[0x0900] = 201;
    a.unarmed = sheathing::Unarmed{moves, true};
    a.death = dismemberment::Death{dismemberment::Strike{true}, morvek_core::game::dismemberment::Part{}};
    a.death->part->index = 4;
    a.breath = 7;
    a.terrain = {-300, 12, 0x0200, 1, 2, 4};
    a.position = {-70000, 5, 90000};
    a.previous = {-69990, 5, 90000};
    a.rotation = {-1, 4095, 2};
    a.velocity = {-8, 3, 12};
    a.fall_speed = -30;
    a.hit = 9;
    a.target = 2;
    a.motion.frame = -3;
    a.changes = 65535;
    a.pad = {0x1000, 0x0010, -4, {0x20, 0x40, 0, 0, 0, 0, 0}};
    a.attack = {1, 0x800, 3};
    a.inventory.counts[4] = 12;
    a.inventory.selected = inventory::Item{20};
    a.inventory.active = inventory::Item{4};
    a.inventory.resurrections = 1;
    a.removed = true;
    a.joint_overrides = {{0, 0, 0}, {0, 0, 0}, {-500, 900, 0}};
    return a;
}

TEST(Morvek2Records, ActorRoundTripsWithAndWithoutItsOptionalParts) {
    // A built actor carries an override and a selected item (the default selection is item 0, not
    // none), so they are cleared here to reach the empty form.
    Actor absent = built_actor();
    absent.definition_override.reset();
    absent.attack.index.reset();
    absent.inventory.selected.reset();
    for (const Actor& a : {full(), built_actor(), absent, Actor{}}) {
        const Bytes bytes = codec::encode(a);
        auto back = codec::decode<Actor>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, a);
        EXPECT_EQ(codec::encode(*back), bytes);
    }
    // The first fields in declaration order: kind 0, no replaced kind, the
    // override (present, kind 10, no attacks, two flags), the state.
    const Bytes start = codec::encode(built_actor());
    // Zigzag writes a signed n >= 0 as 2n, so the kind 10 appears as 20. The 0 after it is the
    // count of attacks, and the last 0 is the state.
    EXPECT_EQ(Bytes(start.begin(), start.begin() + 8), (Bytes{0, 0, 1, 20, 0, 0, 0, 0}));
    // `removed` is written just before the joint overrides, which come last.
    Actor removed = built_actor();
    // With no joint overrides the tail is the flag 1 and a list count of 0. With one entry the
    // count becomes 1 and three numbers follow, hence five bytes below.
    removed.removed = true;
    const Bytes tail = codec::encode(removed);
    EXPECT_EQ(Bytes(tail.end() - 2, tail.end()), (Bytes{1, 0}));
    removed.joint_overrides = {{1, -1, 2}};
    // One entry: zigzag 1, -1, 2.
    const Bytes with_override = codec::encode(removed);
    EXPECT_EQ(Bytes(with_override.end() - 5, with_override.end()), (Bytes{1, 1, 2, 1, 4}));
}

// An override, made on the heap, claims its memory from the decode first.
TEST(Morvek2Records, AnOverrideClaimsItsMemory) {
    const Bytes bytes = codec::encode(OwnedOverride(Override{}));
    OwnedOverride read;
    // The budget covers the bare cost of an allocation but not the override that goes with it, so
    // the read stops with the pointer still empty. The second reader starts again from the first
    // byte with the default budget and fills the same variable.
    codec::Reader short_of_memory(bytes, codec::kAllocationCost);
    const morvek_assets::Status refused = codec::read(short_of_memory, read);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Binary record is too large to decode");
    EXPECT_FALSE(read);
    codec::Reader enough(bytes);
    ASSERT_TRUE(codec::read(enough, read).ok());
    EXPECT_TRUE(read);
}

TEST(Morvek2Records, CarriedRecordsRefuseWhatTheyCannotHold) {
    const dismemberment::Death strike{dismemberment::Strike{false}, std::nullopt};
    const Bytes death = codec::encode(strike);
    // Byte by byte: cause present, variant 0 for Strike, its bool false, part absent. Stealth has
    // no fields, so its form drops the bool. The offsets in the refusals below point into the
    // four-byte form.
    EXPECT_EQ(death, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(codec::encode(dismemberment::Death{dismemberment::Stealth{}, std::nullopt}), (Bytes{1, 1, 0}));
    expect_refused<dismemberment::Death>(death, {
                                                    {"cause presence", 0, 2, "Invalid option byte 2"},
                                                    {"variant past Stealth", 1, 2, "Unknown variant index 2"},
                                                    {"dive byte", 2, 2, "Invalid bool byte 2"},
                                                    {"part presence", 3, 2, "Invalid option byte 2"},
                                                });
    expect_truncations_end_early<dismemberment::Death>(
        codec::encode(dismemberment::Death{dismemberment::Strike{true}, morvek_core::game::dismemberment::Part{}}));

    sheathing::UnarmedMoves moves;
    moves.rest_yaw = 3;
    moves.clips[7] = 8;
    const Bytes moves_bytes = codec::encode(moves);
    expect_refused<sheathing::UnarmedMoves>(moves_bytes, {{"style 2", 0, 2, "Unknown variant index 2"}});
    expect_truncations_end_early<sheathing::UnarmedMoves>(moves_bytes);

    inventory::Inventory held;
    held.selected = inventory::Item{3};
    const Bytes items = codec::encode(held);
    // That puts the option byte of the selected item at 20, the item itself at 21, the active item
    // at 22 and the resurrections at 23. The refusals below rely on these offsets, so a changed
    // layout stops the test here.
    ASSERT_EQ(items.size(), 20u + 2 + 1 + 1);  // raw counts, the option and its item, active, resurrections
    expect_refused<inventory::Inventory>(items, {
                                                    {"selected 21", 21, 21, "Invalid Morvek 2 item byte 21"},
                                                    {"active 21", 22, 21, "Invalid Morvek 2 item byte 21"},
                                                });
    EXPECT_EQ(inventory::Item{3}.text(), "Item(3)");
}

TEST(Morvek2Records, JsonFormsOfTheCarriedRecords) {
    // An empty optional is written as null. The comparison is on the dumped text, so the order of
    // the keys counts too.
    EXPECT_EQ(codec::to_json(Attack{std::nullopt, 5, 1}).dump(), R"({"index":null,"contacts":5,"trails":1})");
    inventory::Inventory held;
    held.counts[1] = 2;
    held.active = inventory::Item{1};
    EXPECT_EQ(codec::to_json(held).dump(),
              R"({"counts":[0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"selected":0,"active":1,"resurrections":0})");
    const auto json = codec::to_json(full());
    EXPECT_EQ(json["state"], "Attack");
    EXPECT_EQ(json["definition_override"]["kind"], morvek_test::kHumanoid);
    EXPECT_EQ(json["joint_overrides"][2]["y"], 900);
    EXPECT_TRUE(codec::to_json(Actor{})["definition_override"].is_null());
}

// Damage that the actor alone reveals is caught while decoding. An attack index is only a number
// until the weapons are at hand, so it passes decoding and is refused by check; a caller that
// loads an actor needs both steps before using the index.
TEST(Morvek2Records, DecodedActorIsCheckedBeforeUse) {
    struct Case {
        const char* name;
        void (*damage)(Actor&);
        const char* message;
    };
    const Case cases[] = {
        {"track joint past the pose", [](Actor& a) { a.motion.tracks[3].joint = 15; }, "Invalid Morvek 2 actor"},
        {"pose parent past its parts", [](Actor& a) { a.motion.pose.parents[2] = 40; },
         "Pose parent outside its parts"},
        {"pose lists differ", [](Actor& a) { a.motion.pose.rotations.pop_back(); }, "Pose lists differ in length"},
    };
    for (const auto& c : cases) {
        Actor a = built_actor();
        c.damage(a);
        // The pose reports its own message during decoding, as two of the cases show. Calling
        // validate on the damaged actor gives the general actor message for all three.
        EXPECT_EQ(codec::decode<Actor>(codec::encode(a)).error(), c.message) << c.name;
        EXPECT_EQ(a.validate().error(), "Invalid Morvek 2 actor") << c.name;
    }
    Actor attacking = built_actor();
    EXPECT_TRUE(attacking.check(world_resources()).ok());
    // An index equal to the size is the first one past the last attack. No index at all is
    // accepted, as the last two lines show.
    attacking.attack.index = world_resources().weapons.attacks.size();
    const auto decoded = codec::decode<Actor>(codec::encode(attacking));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->check(world_resources()).error(), "Invalid Morvek 2 actor");
    attacking.attack.index.reset();
    EXPECT_TRUE(attacking.check(world_resources()).ok());
}

TEST(Morvek2Records, DecodedRigIsChecked) {
    scene::Scene scene;
    const rig::Rig bound = rig::Rig::bind(built_actor(), scene, world_resources().math);
    const auto back = codec::decode<rig::Rig>(codec::encode(bound));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, bound);
    rig::Rig broken = bound;
    broken.attachments[0] = 9999;
    // Decoding has to succeed here, because only the scene knows how many models it holds; check
    // then compares the attachment with them.
    EXPECT_EQ(codec::decode<rig::Rig>(codec::encode(broken))->check(scene).error(), "Invalid Morvek 2 rig");
}

TEST(Morvek2Records, ResourcesRoundTripAndRefuseThroughTheirPartsChecks) {
    const Bytes bytes = codec::encode(world_resources());
    auto back = codec::decode<Resources>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, world_resources());
    // In order: the registry, the clips, the weapons, the commands, the tables.
    const auto written = [](const morvek_assets::executable::MathTables& tables) {
        Bytes out;
        for (const Bytes& part : {codec::encode(world_resources().registry), codec::encode(*world_resources().clips),
                                  codec::encode(world_resources().weapons), codec::encode(world_resources().commands),
                                  codec::encode(tables)})
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    EXPECT_EQ(bytes, written(world_resources().math.tables()));
    // Tables of the wrong size, which no Math holds, are refused as Math::create refuses them.
    auto short_tables = world_resources().math.tables();
    short_tables.sin_cos.resize(10);
    EXPECT_EQ(codec::decode<Resources>(written(short_tables)).error(), "Math table sin_cos has 10 entries, expected 4096");

    struct Case {
        const char* name;
        void (*damage)(Resources&);
        const char* message;
    };
    const Case cases[] = {
        {"23 casts", [](Resources& r) { r.registry.casts.pop_back(); }, "Invalid Morvek 2 map cast count"},
        {"a clip without joints",
         [](Resources& r) {
             // The clips are shared and const, and a copied Resources still points at the world's
             // own. The lambda therefore edits a copy of the clips and makes r point at that.
             auto clips = *r.clips;
             clips.at(morvek_test::kWalkClip).joints.clear();
             r.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(clips);
         },
         "Invalid Morvek 2 motion"},
        {"a weapon joint past 64", [](Resources& r) { r.weapons.parts[0].joint = 64; },
         "Invalid Morvek 2 weapon attachment"},
        {"an empty command", [](Resources& r) { r.commands.second.push_back({}); }, "Invalid Morvek 2 command sequence"},
    };
    for (const auto& c : cases) {
        Resources r = world_resources();
        c.damage(r);
        EXPECT_EQ(codec::decode<Resources>(codec::encode(r)).error(), c.message) << c.name;
    }
}

TEST(Morvek2Records, ResourcesCaptureSharesClipsAndTables) {
    morvek_test::FlatCapture capture;
    ASSERT_TRUE(world_resources().capture(capture).ok());
    EXPECT_EQ(capture.bytes(), codec::encode(world_resources()));
    // One entry per part in encoding order: registry, clips, weapons, commands, tables. The clips
    // and the tables go through shared_arc, yet the flattened bytes match a plain encoding.
    EXPECT_EQ(capture.log(), (std::vector<std::string>{"value", "shared_arc", "value", "value", "shared_arc"}));
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
