// A main-game body's clips, actions, attacks, weapons, equipment and parts
// converted for the second game's engine: over an imported moveset built in
// code and over the kit's game as the donor.
#include "pc/morvek2/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "core/game/moveset.h"
#include "core/morvek2/world/assets.h"
#include "tests/support/body_builder.h"
#include "tests/support/clip_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::convert {
namespace {

using morvek_assets::morvek2::registry::Actor;
using morvek_assets::morvek2::registry::Registration;
using morvek_assets::weapon::ImportedAttack;
using morvek_core::morvek2::world::assets::Assets;
using morvek_test::ClipBuilder;
using morvek_test::key;
using Body = visuals::appearance::library::Body;
using Links = std::array<std::optional<int16_t>, 3>;

// Just the resources are filled in. The weapon and imported models start empty, so a test can
// count what a conversion adds.
Assets fresh_assets() {
    Assets assets;
    assets.resources = morvek_test::morvek2_resources();
    return assets;
}

// Returned by value, so a test can add registrations to its player and still compare it with an
// unchanged record.
Actor host_record() { return *morvek_test::morvek2_registry().actor(morvek_test::kHumanoid); }

// The clip's id is also the first angle of its bones' keys, so a converted clip can be traced to
// its source by looking at a joint.
morvek_assets::motion::Clip clip(int16_t id, int16_t duration = 20) {
    return ClipBuilder(id).duration(duration).root({key(0, 0, 0, 0)}).bones(15, {key(0, int16_t(id), 0, 0)}).build();
}

// An imported moveset: idle on clip 1, main 0x504 on clip 4, the draw 0x80E
// on clip 2 (with a recorded transition), and the attacks 0x700 and 0x701
// both on clip 3, whose record touches bone 5 and chains into 0x701.
struct Imported {
    morvek_core::game::moveset::Imported moves;

    Imported() {
        moves.character.kind = 7;
        // The second parameter, 55, is the one the tests look for in the player's `value_14`.
        moves.character.parameters = {19, 55, 100, 300, 1400};
        moves.character.motions = {{0x000, 1}, {0x504, 4}, {0x80E, 2}, {0x700, 3}, {0x701, 3}};
        moves.clips = {clip(1), clip(2, 30), clip(3), clip(4)};
        // Frame 9 without sound differs from the fallback for this clip of 30 frames, which is
        // frame 15 with sound, so the tests can tell which was used.
        moves.transitions = {{2, {.frame = 9, .sound = false}}};
        morvek_core::game::moveset::Attack attack;
        // The power is above 255 and the end below 0 on purpose: the converted rows must hold 255
        // and 0.
        attack.timing = {.clip = 3, .power = 300, .start = 2, .end = -4, .combo = 5};
        attack.data.contacts[0] = morvek_assets::weapon::Contact{.part = 5, .hitbox = {.radius = 40}};
        attack.data.clips = {0x701, std::nullopt, std::nullopt};
        moves.attacks = {attack};
        moves.weapons.draw = morvek_assets::weapon::Draw::Single;
    }
    // The moves are copied into the body at the time of the call, so a test must change `moves`
    // before it calls this.
    Body body() const {
        Body out = morvek_test::library_body("morvek2-jp:runner", 15);
        out.imported = std::make_shared<const morvek_core::game::moveset::Imported>(moves);
        return out;
    }
};

// Converted clips get negative ids, which sets them apart from the host's own.
std::vector<int16_t> negative_clips(const Assets& assets) {
    std::vector<int16_t> out;
    for (const auto& [id, c] : *assets.resources.clips)
        if (id < 0) out.push_back(id);
    return out;
}

TEST(Morvek2Convert, DravelClipMapsTheBonesAndTheHeader) {
    morvek_assets::motion::Clip source = ClipBuilder(7).duration(18).sweep(-16).speeds(30, -5).root({key(0, 1, 2, 3)}).build();
    // The keys hold the bone's number, so the order in which bones land on joints is visible in
    // the result.
    for (int16_t bone = 0; bone < 15; ++bone) source.bones.push_back({key(0, bone, 0, 0), key(18, bone, 1, 0)});
    // The new id comes from the argument, not from the source's 7.
    const auto out = dravel_clip(source, -2);
    EXPECT_EQ(out.id, -2);
    EXPECT_EQ(out.frames, 18);
    EXPECT_EQ(out.blend, 16);
    EXPECT_EQ(out.value_8, 30);
    EXPECT_EQ(out.value_10, -5);
    EXPECT_EQ(out.root, source.root);
    ASSERT_EQ(out.joints.size(), 15u);
    // The two skeletons number their joints differently: bone 5 goes to joint 9 and bone 13 to
    // joint 5.
    EXPECT_EQ(out.joints[9], source.bones[5]);
    EXPECT_EQ(out.joints[5], source.bones[13]);
    EXPECT_TRUE(out.validate().ok());
    // A positive sweep has no blend; 20 bones keep 15, 10 leave the other
    // joints on one zero key.
    source.sweep = 12;
    source.bones.resize(20, {key(0, 99, 0, 0)});
    EXPECT_EQ(dravel_clip(source, 1).blend, 0);
    EXPECT_EQ(dravel_clip(source, 1).joints.size(), 15u);
    // Bones 10 to 14 are now missing, and they feed the five joints listed below. Those joints get
    // one zero key instead of an empty list, while joint 10 still has its bone 6.
    source.bones.resize(10);
    const auto short_clip = dravel_clip(source, 1);
    for (const size_t joint : {12, 13, 14, 5, 11})
        EXPECT_EQ(short_clip.joints[joint], std::vector<morvek_assets::motion::Key>{{}}) << joint;
    EXPECT_EQ(short_clip.joints[10], source.bones[6]);
}

TEST(Morvek2Convert, DravelAttackClampsItsBytes) {
    // Power 300 and end -4 are brought to the nearest byte, 255 and 0. The values 255 and 254
    // already fit and must pass unchanged.
    const auto row = dravel_attack(
        {.clip = 3, .power = 300, .start = 7, .end = -4, .combo = 2, .steering = 255, .trail_start = 0, .trail_end = 254},
        -5, 0x200);
    EXPECT_EQ(row.id, -5);
    EXPECT_EQ(row.power, 255);
    EXPECT_EQ(row.end, 0);
    EXPECT_EQ(row.start, 7);
    EXPECT_EQ(row.combo, 2);
    EXPECT_EQ(row.steering, 255);
    EXPECT_EQ(row.trail_end, 254);
    EXPECT_EQ(row.flags, 0x200u);
}

TEST(Morvek2Convert, ImportedMovesBecomeNegativeClipsRowsAndRegistrations) {
    const Imported imported;
    Assets assets = fresh_assets();
    Actor player = host_record();
    const auto result = convert_moves(imported.body(), nullptr, player, assets, false);
    ASSERT_TRUE(result.ok()) << result.error();
    // Ids in order of first use: idle, 0x504, the draw, the shared attack clip.
    EXPECT_EQ(negative_clips(assets), (std::vector<int16_t>{-5, -4, -3, -2}));
    EXPECT_EQ(assets.resources.clips->at(-5).joints[9][0].value[0], 3);  // bone 5 of clip 3
    // The motions are renumbered as well: 0x504 becomes 0x101, the draw 0x80E becomes 0x700, and
    // the attacks 0x700 and 0x701 become 0x900 and 0x901. The new 0x700 is therefore the draw, not
    // an attack.
    const std::vector<Registration> converted = {{0x000, -2}, {0x101, -3}, {0x700, -4}, {0x900, -5}, {0x901, -5}};
    for (const Registration& r : converted)
        EXPECT_NE(std::find(player.motions.begin(), player.motions.end(), r), player.motions.end()) << r.motion;
    EXPECT_EQ(uint16_t(player.weapon()), 0x8100);  // the single-hand weapon
    EXPECT_EQ(player.value_14, 55);
    // One record for the shared clip, two rows.
    ASSERT_EQ(result->size(), 1u);
    // Records are keyed by the converted clip's id, which is why two attacks on one clip share a
    // record.
    const ImportedAttack& record = result->at(-5);
    ASSERT_TRUE(record.contacts[0]);
    EXPECT_EQ(record.contacts[0]->part, 9u);
    // The follow-up must be renumbered along with the motions, or it would still name 0x701.
    EXPECT_EQ(record.clips, (Links{0x901, std::nullopt, std::nullopt}));
    size_t rows = 0;
    for (const auto& row : assets.resources.weapons.attacks)
        if (row.id == -5) {
            ++rows;
            // The flags are a mask of contact joints, so bone 5 on joint 9 sets bit 9.
            EXPECT_EQ(row.flags, 1u << 9);
            EXPECT_EQ(row.power, 255);
            EXPECT_EQ(row.end, 0);
        }
    EXPECT_EQ(rows, 2u);
    // The recorded transition of the draw's clip.
    using Events = std::map<int16_t, morvek_assets::weapon::WeaponTransition>;
    // The event moves from clip 2 to that clip's new id -4 and keeps its recorded frame and sound.
    EXPECT_EQ(assets.resources.registry.imported_weapon_events, (Events{{-4, {.frame = 9, .sound = false}}}));

    // Converting again purges the first conversion: the same assets.
    const auto once = morvek_assets::codec::encode(assets);
    // A fresh record is needed because `player` already carries the converted registrations.
    Actor again = host_record();
    ASSERT_TRUE(convert_moves(imported.body(), nullptr, again, assets, false).ok());
    EXPECT_EQ(morvek_assets::codec::encode(assets), once);
    EXPECT_EQ(again, player);
}

TEST(Morvek2Convert, ATransitionWithoutARecordTakesHalfTheClip) {
    Imported imported;
    // The draw is still registered but has no recorded transition, so it falls back to half of the
    // clip's 30 frames, with sound.
    imported.moves.transitions.clear();
    Assets assets = fresh_assets();
    Actor player = host_record();
    ASSERT_TRUE(convert_moves(imported.body(), nullptr, player, assets, false).ok());
    EXPECT_EQ(assets.resources.registry.imported_weapon_events.at(-4),
              (morvek_assets::weapon::WeaponTransition{.frame = 15, .sound = true}));
}

TEST(Morvek2Convert, PlayerMovementKeepsTheHostsOwnMoves) {
    const Imported imported;
    Assets assets = fresh_assets();
    Actor player = host_record();
    // The host gets its own 0x101, the motion that the imported 0x504 would otherwise supply.
    player.motions.push_back({0x101, morvek_test::kWalkClip});
    const int16_t turn = player.value_14;
    ASSERT_TRUE(convert_moves(imported.body(), nullptr, player, assets, true).ok());
    EXPECT_NE(std::find(player.motions.begin(), player.motions.end(), Registration{0x101, morvek_test::kWalkClip}),
              player.motions.end());
    // One clip fewer is converted ahead of the draw, so the draw is -3 and the attack clip -4,
    // against -4 and -5 when movement is converted too.
    EXPECT_NE(std::find(player.motions.begin(), player.motions.end(), Registration{0x700, -3}), player.motions.end());
    EXPECT_NE(std::find(player.motions.begin(), player.motions.end(), Registration{0x900, -4}), player.motions.end());
    // The turn value goes with movement and stays the host's instead of becoming 55.
    EXPECT_EQ(player.value_14, turn);
}

TEST(Morvek2Convert, RefusalsOfTheMoves) {
    // The extra clip -9 poses as a leftover of an earlier conversion. Whether it is still there
    // afterwards tells if the purge had run before the refusal.
    const auto assets_with_mark = [] {
        Assets assets = fresh_assets();
        // The clips are held through a shared pointer, so the map is copied, extended and swapped
        // in rather than edited in place.
        auto clips = std::make_shared<morvek_assets::morvek2::motions::Clips>(*assets.resources.clips);
        clips->emplace(-9, dravel_clip(clip(9), -9));
        assets.resources.clips = std::move(clips);
        return assets;
    };
    {
        // An unmapped follow-up fails after the purge.
        Imported imported;
        // No motion is mapped from 0x123, so this link cannot be renumbered.
        imported.moves.attacks[0].data.clips[1] = 0x123;
        Assets assets = assets_with_mark();
        Actor player = host_record();
        const auto result = convert_moves(imported.body(), nullptr, player, assets, false);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Unmapped combo");
        // After this refusal the assets are no longer what they were, so a caller must not count
        // on finding its earlier conversion.
        EXPECT_FALSE(assets.resources.clips->contains(-9));
    }
    {
        // A contact joint no mask bit names: nothing changes.
        Imported imported;
        // A 32-bit mask names joints 0 to 31, so 32 is the first that does not fit.
        imported.moves.attacks[0].data.contacts[1] = morvek_assets::weapon::Contact{.part = 32};
        Assets assets = assets_with_mark();
        const Assets before = assets;
        Actor player = host_record();
        const auto result = convert_moves(imported.body(), nullptr, player, assets, false);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Invalid attack contact joint");
        // This check comes before the purge: even the leftover clip -9 is still in place, and the
        // player is unchanged.
        EXPECT_EQ(morvek_assets::codec::encode(assets), morvek_assets::codec::encode(before));
        EXPECT_EQ(player, host_record());
    }
    Body plain = morvek_test::library_body("disc:RUNNER", 15);
    Assets assets = fresh_assets();
    Actor player = host_record();
    EXPECT_EQ(convert_moves(plain, nullptr, player, assets, false).error(), "Model has no moveset");
    // With a character present but no donor game to supply the attack data, the message asks for
    // the disc instead of saying there is no moveset.
    plain.character = morvek_assets::executable::Character{};
    EXPECT_EQ(convert_moves(plain, nullptr, player, assets, false).error(), "Connect the M1 disc to use this moveset");
    // The same character under a `morvek2/` path gets the plain message again, so the model's path
    // decides between the two.
    plain.model_path = "morvek2/actors/runner";
    EXPECT_EQ(convert_moves(plain, nullptr, player, assets, false).error(), "Model has no moveset");
    EXPECT_EQ(convert_weapons(morvek_test::library_body("disc:RUNNER", 15), nullptr, -1, {}, assets).error(),
              "Connect the M1 disc to use these weapons");
}

// The kit's game after a second of play, wearing its own moveset.
const morvek_core::game::Game& donor() {
    // The game is built and stepped once, then shared by reference. A test that needs to change it
    // must take a copy.
    static const morvek_core::game::Game game = [] {
        morvek_core::game::Game g = morvek_test::MissionKit::shared();
        for (int update = 0; update < 30; ++update) EXPECT_TRUE(g.step(0).ok());
        return g;
    }();
    return game;
}

TEST(Morvek2Convert, ADonorBuildsTheAttackRecordAndItsFollowUpsArePruned) {
    // Two attack clips of the donor's table with a hit timing and no
    // imported record: the body's 0x700 and 0x701.
    morvek_core::game::Game game = donor();
    auto& rows = game.assets.weapons.attacks;
    // The rows go in front, so a search from the start meets them before anything in the kit's own
    // table.
    rows.insert(rows.begin(), {{.clip = 500, .power = 20, .start = 3, .end = 9}, {.clip = 501, .power = 30, .start = 2, .end = 8}});
    Body body = morvek_test::library_body("disc:RUNNER", 15);
    morvek_assets::executable::Character moves;
    moves.kind = 9;
    moves.motions = {{0x700, 500}, {0x701, 501}};
    body.character = moves;
    // The body brings its own clips 500 and 501; the donor supplies the attack data for them.
    body.motions = std::make_shared<const visuals::appearance::library::Clips>(
        visuals::appearance::library::Clips{clip(500), clip(501)});
    Assets assets = fresh_assets();
    Actor player = host_record();
    const auto result = convert_moves(body, &game, player, assets, false);
    ASSERT_TRUE(result.ok()) << result.error();
    // The attacks use different clips here, so there are two records. No other motion is
    // registered, so they take the first ids, -2 for clip 500 and -3 for 501.
    ASSERT_EQ(result->size(), 2u);
    // 0x900 chains into 0x901, 0x902 and 0x903: only 0x901 is registered;
    // 0x901's own follow-up 0x904 is not.
    const ImportedAttack& first = result->at(-2);
    EXPECT_EQ(first.clips, (Links{0x901, std::nullopt, std::nullopt}));
    EXPECT_EQ(result->at(-3).clips, (Links{}));
    EXPECT_TRUE(first.align_yaw);
    EXPECT_FALSE(first.swap_frames);
    const auto* hero = game.roster.get(game.player);
    ASSERT_NE(hero, nullptr);
    // A contact needs a hitbox slot that is filled and an index inside the table. The expectation
    // is worked out from the donor, so the test holds whether or not the kit's player has one.
    const bool first_slot = hero->hitboxes[0] && *hero->hitboxes[0] < game.assets.weapons.hitboxes.size();
    EXPECT_EQ(first.contacts[0].has_value(), first_slot);
    // The first contact's bone by the donor's kind, on its native joint.
    const uint16_t kind = game.assets.characters[hero->definition].weapon();
    // Weapon kind 2 strikes with bone 8, kind 3 with bone 2 and the others with bone 13. The
    // result is then mapped to a native joint.
    const size_t bone = kind == 2 ? 8 : kind == 3 ? 2 : 13;
    if (first.contacts[0]) { EXPECT_EQ(first.contacts[0]->part, size_t(kBoneMap[bone])); }
    // Power 20 fits a byte and comes through as it is.
    for (const auto& row : assets.resources.weapons.attacks)
        if (row.id == -2) { EXPECT_EQ(row.power, 20); }

    // The donor's weapons: its equipment and one part per contact joint.
    const auto parts = convert_weapons(body, &game, player.weapon(), *result, assets);
    ASSERT_TRUE(parts.ok()) << parts.error();
    for (const auto& part : *parts) EXPECT_EQ(part.id, player.weapon());
}

TEST(Morvek2Convert, EquipmentBecomesImportedWeaponModelsAndParts) {
    morvek_assets::weapon::ImportedModel model;
    model.key = "disc:KATANA";
    model.geometry.resize(1);
    model.geometry[0].vertices = {{1, 2, 3}};
    morvek_assets::weapon::Equipment equipment;
    // Attachment 5 is a body bone and must come out as joint 9. Slot 2 decides the model's name,
    // `imported-weapon-2`, and the part's kind, 3.
    equipment.entries.push_back({.model = std::make_shared<const morvek_assets::weapon::ImportedModel>(model),
                                 .attachment = 5,
                                 .slot = 2,
                                 .offset = {10, 20, 30}});
    Assets assets = fresh_assets();
    // These entries and the part with the negative id stand for an earlier conversion that used
    // slot 4. They must be gone afterwards, although the new equipment does not touch that slot.
    assets.weapon_models["imported-weapon-4"] = {};
    assets.imported_models["imported-weapon-4"] = equipment.entries[0].model;
    assets.resources.weapons.parts.push_back({.id = -32000, .joint = 1});
    // The id 7 and the model name are there to be overwritten: a contact part takes the weapon's
    // id and has no model, and keeps its joint and radius.
    const morvek_assets::morvek2::weapons::Part contact{.id = 7, .model = "stale", .joint = 9, .radius = 40};
    const int16_t weapon = int16_t(0x8100);
    const auto parts = convert_equipment(equipment, weapon, {contact}, assets);
    ASSERT_TRUE(parts.ok()) << parts.error();
    // Equipment parts come first, followed by the contacts.
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].model, std::optional<std::string>("imported-weapon-2"));
    EXPECT_EQ((*parts)[0].kind, 3);
    EXPECT_EQ((*parts)[0].joint, 9);
    EXPECT_EQ((*parts)[1].model, std::nullopt);
    EXPECT_EQ((*parts)[1].id, weapon);
    EXPECT_EQ((*parts)[1].radius, 40);
    EXPECT_FALSE(assets.weapon_models.contains("imported-weapon-4"));
    ASSERT_TRUE(assets.weapon_models.contains("imported-weapon-2"));
    // The attachment offset is carried by the converted model's geometry part.
    EXPECT_EQ(assets.weapon_models.at("imported-weapon-2")[0].offset, (morvek_assets::model::Short3{10, 20, 30}));
    EXPECT_EQ(assets.weapon_models.at("imported-weapon-2")[0].geometry, model.geometry);
    EXPECT_EQ(assets.imported_models.size(), 1u);
    // The earlier conversion's part is gone, the new ones appended.
    size_t negative = 0;
    // As an int16_t, 0x8100 is -32512, so the two new parts count as negative. A total of 3 would
    // mean that the part with id -32000 had stayed.
    for (const auto& part : assets.resources.weapons.parts) negative += part.id < 0;
    EXPECT_EQ(negative, 2u);

    // A slot past the five: nothing changes.
    equipment.entries[0].slot = 5;
    const auto before = morvek_assets::codec::encode(assets);
    const auto refused = convert_equipment(equipment, weapon, {}, assets);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Invalid weapon equipment slot");
    EXPECT_EQ(morvek_assets::codec::encode(assets), before);
}

TEST(Morvek2Convert, WeaponsOfTheImportedMovesTakeTheFirstContactPerJoint) {
    Imported imported;
    Assets assets = fresh_assets();
    Actor player = host_record();
    const auto attacks = convert_moves(imported.body(), nullptr, player, assets, false);
    ASSERT_TRUE(attacks.ok());
    // The contact joints come from the records returned by `convert_moves`, and the parts take
    // their id from the weapon that call set on the player.
    const auto parts = convert_weapons(imported.body(), nullptr, player.weapon(), *attacks, assets);
    ASSERT_TRUE(parts.ok()) << parts.error();
    // The one record has a single contact, and no equipment was given, so one part results. Its
    // kind is 0, unlike the 3 of the equipment in slot 2.
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].joint, 9);
    EXPECT_EQ((*parts)[0].radius, 40);
    EXPECT_EQ((*parts)[0].kind, 0);
}

TEST(Morvek2Convert, PartsArePlacedOnTheNativeSkeleton) {
    const std::vector<morvek_assets::model::Part> host = morvek_test::humanoid_parts();
    ASSERT_EQ(host.size(), 15u);
    const struct {
        size_t body;
        size_t host;
        // Selects the function under test: `native_parts` demands 15 parts of both body and host,
        // while `placement_parts` is tried here for its limits, where 0 and 65 parts are refused.
        bool humanoid;
        std::string error;
    } refusals[] = {
        {14, 15, true, "This model has no compatible humanoid rig"},
        {15, 14, true, "Host player has no compatible humanoid rig"},
        {65, 15, false, "This model exceeds the native actor skeleton limit"},
        {0, 15, false, "This model exceeds the native actor skeleton limit"},
    };
    for (const auto& c : refusals) {
        const Body body = morvek_test::library_body("disc:RUNNER", c.body);
        // The host is cut to the case's count, so 14 drops its last part.
        const std::vector<morvek_assets::model::Part> hosted(host.begin(), host.begin() + std::ptrdiff_t(c.host));
        const auto placed = c.humanoid ? native_parts(body, hosted) : placement_parts(body, hosted);
        ASSERT_FALSE(placed.ok()) << c.body;
        EXPECT_EQ(placed.error(), c.error);
    }

    // Twenty parts cover both rules: the first 15 are moved to their native joints, and the five
    // extra ones keep their own numbers.
    const Body body = morvek_test::library_body("disc:RUNNER", 20);
    const auto placed = placement_parts(body, host);
    ASSERT_TRUE(placed.ok()) << placed.error();
    ASSERT_EQ(placed->size(), 20u);
    // Body part 5 lands on joint 9, hanging from part 4's joint; its
    // vertices name the joint.
    EXPECT_EQ((*placed)[9].parent, 4);
    EXPECT_EQ((*placed)[9].number, 9);
    EXPECT_EQ((*placed)[9].offset, body.parts[5].offset);
    // The part has three vertices, and their tags must follow the part to joint 9, or they would
    // still point at joint 5.
    EXPECT_EQ((*placed)[9].geometry[0].vertex_tags, std::vector<uint8_t>(3, 9));
    // Part 6 hangs from part 5, now joint 9.
    EXPECT_EQ((*placed)[10].parent, 9);
    for (size_t k = 15; k < 20; ++k) {
        EXPECT_EQ((*placed)[k].number, int16_t(k));
        EXPECT_EQ((*placed)[k].geometry[0].vertex_tags, std::vector<uint8_t>(3, uint8_t(k)));
    }
    // The root has no parent, and its -1 must pass through without being looked up as a joint.
    EXPECT_EQ((*placed)[0].parent, -1);

    // The source keys are arranged in the same joint order as the placed parts, so an index means
    // the same part in both lists.
    const auto sources = native_sources(body, placed->size());
    ASSERT_EQ(sources.size(), 20u);
    EXPECT_EQ(sources[9], body.sources()[5].key);
    EXPECT_EQ(sources[19], body.sources()[19].key);
    // A count short of the mapped entries leaves them out.
    EXPECT_EQ(native_sources(body, 3).size(), 3u);
}

}  // namespace
}  // namespace morvek_pc::morvek2::convert
