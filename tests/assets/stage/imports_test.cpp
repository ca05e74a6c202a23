/*
 * Exercises import_actor, which adds a character, its model and its clips to a mission, and the
 * binary form of the import records. An import picks a free model number from 256 up and free clip
 * numbers from -32768 up, then rewrites the character's registrations to the new clip numbers. The
 * record filed under the model number maps each new clip number back to its source number. Running
 * out of either kind of number must leave the mission as it was, and copies of a mission made
 * earlier must not see the import.
 */
#include "assets/stage/imports.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/stage/mission_assets.h"

namespace morvek_assets::stage {
namespace {

using executable::Character;
using executable::MotionRegistration;
using motion::Clip;

// Every call returns the same image, which suits tests that don't care about its identity.
std::shared_ptr<const texture::Vram> image() {
    static const auto kImage = std::make_shared<const texture::Vram>();
    return kImage;
}

Clip clip(int16_t id, int16_t duration = 1) {
    Clip c;
    c.id = id;
    c.duration = duration;
    return c;
}

std::vector<int16_t> ids(const MissionAssets& m) {
    std::vector<int16_t> out;
    for (const auto& c : m.clips()) out.push_back(c.id);
    return out;
}

// A disc mission: the hero and one enemy kind, their clips.
MissionAssets mission(std::vector<int16_t> clip_ids = {0, 1, 0x30}) {
    MissionAssets m;
    m.characters = {Character{0, {}, "VENDARYO", {}}, Character{12, {}, "NINJA", {}}};
    model::Part body;
    body.number = 1;
    m.models = std::make_shared<const CharacterModels>(CharacterModels{{0, {body}}, {12, {body}}});
    Clips clips;
    for (int16_t id : clip_ids) clips.push_back(clip(id));
    m.motions = std::make_shared<const Clips>(clips);
    return m;
}

// The kind is 300, outside the kinds 0 and 12 of the base mission, so the imported character can't
// be mistaken for one of those.
Character definition(std::vector<MotionRegistration> motions = {}) {
    return Character{300, {1, 2, 3, 4, 5}, "MORVEK2", std::move(motions)};
}

Parts body(int16_t number) {
    model::Part p;
    p.number = number;
    return {p};
}

TEST(ImportActor, ModelNumbersFrom256) {
    MissionAssets m = mission();
    auto image = std::make_shared<const texture::Vram>();
    const auto first = m.import_actor(definition(), body(5), {}, image);
    ASSERT_TRUE(first.ok()) << first.error();
    // The actor holds an index into characters and a model number. The mission starts with two
    // characters, so the new one has index 2.
    EXPECT_EQ(*first, (imports::Actor{2, 256}));
    const auto second = m.import_actor(definition(), body(6), {}, image);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(*second, (imports::Actor{3, 257}));

    EXPECT_EQ(m.characters.size(), 4u);
    EXPECT_EQ(m.characters[3].name, "MORVEK2");
    EXPECT_EQ(m.character_models().at(257), body(6));
    const imports::Model& record = m.imported_model_records().at(256);
    EXPECT_EQ(record.kind, 300);
    EXPECT_FALSE(record.name.has_value());
    EXPECT_EQ(record.vram, image);  // taken, not copied

    // The smallest free number, gaps first.
    MissionAssets gaps = mission();
    // The map behind the pointer is const, so it is copied, changed and put back. With 256 and 258
    // taken, the first import fills the gap at 257 and the second has to go on to 259.
    auto models = *gaps.models;
    models[256] = {};
    models[258] = {};
    gaps.models = std::make_shared<const CharacterModels>(models);
    EXPECT_EQ(gaps.import_actor(definition(), {}, {}, image)->model, 257);
    EXPECT_EQ(gaps.import_actor(definition(), {}, {}, image)->model, 259);
}

TEST(ImportActor, ClipsNumberedUpwardSkippingUsedNumbers) {
    struct Case {
        const char* name;
        std::vector<int16_t> mission;
        std::vector<int16_t> want;  // of three imported clips
    };
    // The second case has a gap: -32768 and -32766 are taken, so three clips get -32767, -32765
    // and -32764.
    const std::vector<Case> cases = {
        {"no negative numbers", {0, 5}, {-32768, -32767, -32766}},
        {"two taken", {-32768, -32766, 3}, {-32767, -32765, -32764}},
    };
    for (const auto& c : cases) {
        MissionAssets m = mission(c.mission);
        const std::vector<Clip> imported = {clip(10, 4), clip(11, 5), clip(12, 6)};
        ASSERT_TRUE(m.import_actor(definition(), {}, imported, image()).ok()) << c.name;
        std::vector<int16_t> want = c.mission;
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(ids(m), want) << c.name;
        // The clips are copies in the given order, only renumbered.
        EXPECT_EQ(m.clips().back().duration, 6) << c.name;
        // The key is the new number and the value the source number, so the first case gives
        // -32768 to 10, -32767 to 11 and -32766 to 12.
        EXPECT_EQ(m.imported_model_records().at(256).motions,
                  (std::map<int16_t, int16_t>{{c.want[0], 10}, {c.want[1], 11}, {c.want[2], 12}}))
            << c.name;
    }
}

TEST(ImportActor, RegistrationsFollowTheirClips) {
    MissionAssets m = mission();
    // Two clips with source 10: its registrations go to the later one.
    const std::vector<Clip> imported = {clip(10, 1), clip(20), clip(10, 2)};
    // The clips become -32768, -32767 and -32766. Both registrations of 10 must point to -32766,
    // the one of 20 to -32767, and the one of 99 is dropped because no clip has that source. The
    // order of the rest stays.
    const auto actor =
        m.import_actor(definition({{0x100, 10}, {0x200, 99}, {0x300, 20}, {0x101, 10}}), {}, imported, image());
    ASSERT_TRUE(actor.ok()) << actor.error();
    EXPECT_EQ(ids(m), (std::vector<int16_t>{0, 1, 0x30, -32768, -32767, -32766}));
    EXPECT_EQ(m.characters[actor->character].motions,
              (std::vector<MotionRegistration>{{0x100, -32766}, {0x300, -32767}, {0x101, -32766}}));
    // The earlier clip with source 10 stays in the mission as -32768 but has no entry here, so a
    // source number occurs once in the map.
    EXPECT_EQ(m.imported_model_records().at(256).motions,
              (std::map<int16_t, int16_t>{{-32767, 20}, {-32766, 10}}));

    // No clips: no registration stays, the motion map is empty.
    const auto bare = m.import_actor(definition({{0x100, 10}, {0x200, 0}}), {}, {}, image());
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_TRUE(m.characters[bare->character].motions.empty());
    EXPECT_TRUE(m.imported_model_records().at(257).motions.empty());
    // Still the three clips of the mission and the three of the first import.
    EXPECT_EQ(m.clips().size(), 6u);
}

TEST(ImportActor, TheImportedRangeEndsAtMinusTwo) {
    // 32,767 clips fit into a mission that has none of its own below 0 ...
    std::vector<Clip> many;
    // Source numbers may repeat; here they run from 0 to 99 over and over. The count 32767 is the
    // number of values from -32768 to -2.
    for (int32_t i = 0; i < 32767; ++i) many.push_back(clip(int16_t(i % 100)));
    // The mission's own -1 lies above the imported range and so uses up none of it.
    MissionAssets m = mission({-1, 0, 7});
    ASSERT_TRUE(m.import_actor(definition(), {}, many, image()).ok());
    EXPECT_EQ(m.clips().back().id, -2);
    EXPECT_EQ(m.clips().size(), 3u + 32767u);

    // ... and one more is refused, never numbered −1 or 0.
    many.push_back(clip(5));
    // Here -1 is free, yet the 32,768th clip must still be refused.
    MissionAssets full = mission({0, 7});
    EXPECT_EQ(full.import_actor(definition(), {}, many, image()).error(), "Too many imported motions");
}

TEST(ImportActor, AFailedImportChangesNothing) {
    // Clip numbers: the mission holds −32768 to −3, so one clip still fits.
    std::vector<int16_t> taken;
    for (int32_t id = -32768; id <= -3; ++id) taken.push_back(int16_t(id));
    MissionAssets m = mission(taken);
    // Gives the encoded state some imported data that a failed import could disturb.
    m.imported_voices = {imports::Voice{1, 0, 6}};
    const Bytes before = codec::encode(m);
    // Equal encodings would not show that a part was rebuilt with the same content, so the shared
    // pointers are kept too and compared by identity.
    const auto models = m.models;
    const auto motions = m.motions;
    const auto imported = m.imported_models;
    // The first of the two clips would fit at -2 and the second would not. Nothing of the first
    // may remain, nor the character or the model.
    EXPECT_EQ(m.import_actor(definition({{0x100, 1}}), body(1), std::vector<Clip>{clip(1), clip(2)}, image()).error(),
              "Too many imported motions");
    EXPECT_EQ(codec::encode(m), before);
    EXPECT_EQ(m.models, models);
    EXPECT_EQ(m.motions, motions);
    EXPECT_EQ(m.imported_models, imported);
    // The failed call must not have used up -2, the one number left.
    ASSERT_TRUE(m.import_actor(definition(), {}, std::vector<Clip>{clip(1)}, image()).ok());
    EXPECT_EQ(m.clips().back().id, -2);

    // Model numbers: 256 to 32766 all taken.
    MissionAssets crowded = mission();
    auto bodies = *crowded.models;
    for (int32_t n = 256; n <= 32766; ++n) bodies[int16_t(n)] = {};
    crowded.models = std::make_shared<const CharacterModels>(bodies);
    const Bytes crowded_before = codec::encode(crowded);
    // The clip alone would find a number, so this shows that a failure over the model number
    // leaves no clip behind.
    EXPECT_EQ(crowded.import_actor(definition(), {}, std::vector<Clip>{clip(1)}, image()).error(),
              "Too many imported actor models");
    EXPECT_EQ(codec::encode(crowded), crowded_before);
}

TEST(ImportActor, CopiesTakenBeforeKeepTheirParts) {
    MissionAssets m = mission();
    // The copy shares its models and clips with m through pointers. An import therefore has to put
    // new containers in place and not change the shared ones.
    const MissionAssets before = m;
    ASSERT_TRUE(m.import_actor(definition({{0x100, 3}}), body(2), std::vector<Clip>{clip(3)}, image()).ok());
    EXPECT_EQ(ids(before), (std::vector<int16_t>{0, 1, 0x30}));
    EXPECT_EQ(before.character_models().size(), 2u);
    EXPECT_TRUE(before.imported_model_records().empty());
    EXPECT_EQ(before.characters.size(), 2u);
    EXPECT_NE(m, before);
    EXPECT_NE(m.motions, before.motions);
}

TEST(ImportRecords, BinaryForms) {
    // Integers are written seven bits at a time, low bits first. Signed ones are zigzag coded
    // before that: 300 gives AC 02, and -2 becomes 3.
    EXPECT_EQ(codec::encode(imports::Actor{300, -2}), (Bytes{0xAC, 0x02, 0x03}));
    EXPECT_EQ(codec::encode(imports::Voice{10, 1, 6}), (Bytes{0x0A, 0x02, 0x06}));
    // A leading 01 marks the actor as present. Then come character 1, model 256 as zigzag 512 (80
    // 04), another 01 for presence, -3 as 5, and 150 as 96 01. The empty record below has two 00
    // marks and a zero.
    EXPECT_EQ(codec::encode(imports::Reinforcement{imports::Actor{1, 256}, -3, 150}),
              (Bytes{0x01, 0x01, 0x80, 0x04, 0x01, 0x05, 0x96, 0x01}));
    EXPECT_EQ(codec::encode(imports::Reinforcement{}), (Bytes{0x00, 0x00, 0x00}));

    auto image = std::make_shared<texture::Vram>();
    image->pixels.set(3, 0x8001);
    const imports::Model model{300, "morvek2/ninja", image, {{-32768, 4}, {-32767, -1}}};
    const Bytes b = codec::encode(model);
    const auto back = codec::decode<imports::Model>(b);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, model);
    // Decoding builds a new image, so the equality above must have compared the pixels and not the
    // pointers. The changed pixel below tests the opposite case.
    EXPECT_NE(back->vram, model.vram);
    // kind, then the name's tag and text.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0xD8, 0x04, 0x01, 0x0D, 'm'}));
    imports::Model other = model;
    auto changed = std::make_shared<texture::Vram>(*image);
    changed->pixels.set(3, 0);
    other.vram = changed;
    EXPECT_FALSE(other == model);
}

}  // namespace
}  // namespace morvek_assets::stage
