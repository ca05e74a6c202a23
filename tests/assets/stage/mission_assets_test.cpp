/*
 * Checks the mission record on its own, with no disc: equality, the binary form, the checks made
 * on decoding, triangle counting and frame capture. sample() fills a record by hand, and tests
 * copy it, change one thing and compare the copy or its encoding with the untouched record. Large
 * parts sit behind shared pointers, so a test swaps in a new part; writing through the pointer
 * would change the other copies as well. The capture tests compare a log of operations with
 * capture_table(), whose rows follow the order in which MissionAssets::fields visits the record,
 * so a new or moved field has to be carried into that table.
 */
#include "assets/stage/mission_assets.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "tests/support/acm_writer.h"
#include "tests/support/capture.h"
#include "tests/support/share.h"

namespace morvek_assets::stage {
namespace {

using Strings = std::vector<std::string>;

// One geometry whose faces have the given corner counts, over four vertices.
model::Geometry faces(std::vector<size_t> corners) {
    // The face count is the number of entries in `corners`: faces({3, 4}) gives a triangle and a
    // square in one geometry, which triangle_count() counts as 1 + 2.
    model::Geometry g;
    g.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    for (size_t n : corners) {
        model::Face f;
        f.mode = 0x20;
        // Corner indexes run 0, 1, 2, 3 and start again at 0, so a face of more than four corners
        // would still stay inside the four vertices.
        for (size_t i = 0; i < n; ++i) f.corners.push_back(model::Corner{uint16_t(i % 4), {}, {1, 2, 3}, {}});
        g.faces.push_back(f);
    }
    return g;
}

model::Part part(std::vector<model::Geometry> geometry, int16_t number = 0) {
    model::Part p;
    p.number = number;
    p.geometry = std::move(geometry);
    return p;
}

using morvek_test::share;

// A record with something in every field.
MissionAssets sample() {
    // trial_setup and sandbox_vram are left absent; the tests that need them set them on a copy.
    // The other values have to differ from what the edits in the equality test write, or such an
    // edit would change nothing and its check would fail.
    MissionAssets m;
    m.misc.edit().sprites = {{3, -7}};
    m.stage = game::Stage{4, 5, "Castle", "ST04", {1, 2, 3}, 6, 7};
    m.map = share(Parts{part({faces({4})})});
    m.map_image = texture::Image{0x1C, 0x7C00, {0, 128}, 64, 64};
    m.map_placement = hud::MapPlacement{200, 1024, {160, 120}};
    m.objects = share(Parts{part({faces({3})}, 0), part({faces({3, 4})}, 1)});
    m.object_names = {"GATE", "TREE"};
    // The first value of a placement indexes m.objects, which holds two parts, so 0 and 1 are the
    // values that decoding accepts. The third placement puts object 0 down again as a clone.
    m.placements = {Placement{0, false, {1, 2, 3}, 1024}, Placement{1, false, {4, 5, 6}, 0},
                    Placement{0, true, {7, 8, 9}, -2048}};
    m.terrain = morvek_test::terrain_map({{0, {morvek_test::flat_node(0, 0, 100, 100, 5)}}});
    m.orvan_terrain = morvek_test::terrain_map({{4, {morvek_test::flat_node(-50, -50, 50, 50, -3)}}});
    m.vram.pixels.set(7, 0x1234);
    m.vram.revision = 3;
    m.vram.images = {texture::Image{1, 2, {3, 4}, 5, 6}};
    m.images = {texture::Image{0x10, 0, {0, 0}, 32, 32}, texture::Image{0x11, 0x40, {8, 8}, 16, 16}};
    // Decoding refuses a record with fewer than 53 pictures, so the two described above are padded
    // with default ones to 62.
    m.images.edit().resize(62);
    m.characters = {executable::Character{0, {1, 2, 3, 400, 1800}, "VENDARYO", {{0x100, 7}}},
                    executable::Character{169, {0, 0, 0, 300, 300}, "KAGE", {}}};
    m.models = share(CharacterModels{{0, {part({faces({3})})}}, {169, {part({}), part({}, 1)}}});
    auto image = std::make_shared<texture::Vram>();
    // The imported model reaches this image through a pointer of its own, so equality and encoding
    // have to follow it. The equality test changes this very pixel to show that they do.
    image->pixels.set(9, 0x7FFF);
    m.imported_models = share(ImportedModels{{256, imports::Model{300, "morvek2/ninja", image, {{-32768, 4}}}}});
    m.imported_voices = {imports::Voice{3, 0, 7}};
    auto bank = std::make_shared<audio::bank::Bank>();
    bank->volume = 90;
    m.voice_sets = share(VoiceSets{{128, share(audio::voice::VoiceSet{bank, audio::voice::Dialect::Morvek2})}});
    m.motions = share(Clips{motion::Clip{7, 10, 1, 2, 3, {motion::Key{{1, 2, 3}, 0}}, {}}});
    m.registrations = {{0x100, 7}, {0x501, -32768}};
    m.weapons.names = {{19, "KATANA"}};
    m.weapons.attacks = {weapon::Attack{-1, 0, 0, 0, 0, 0, 0, 0}};
    m.death_events.edit()[2] = {executable::DeathEvent{3, 4, {1, 2}}};
    // Decoding wants a key for each number in kItemModels, but an empty geometry list is enough,
    // as most of these entries show.
    m.item_models = share(NumberedModels{{20, {}}, {21, {}}, {25, {faces({3})}}, {26, {}}, {27, {}}, {28, {}}});
    Enemy e;
    e.slot = 4;
    e.kind = 169;
    e.think = 0x1234;
    e.patrol = {{Point{1, 2, 3}, -1}};
    m.enemies = {e};
    m.stage_enemies = {Enemy{2, 12, 0, {9, 9, 9}, 100, {}}};
    m.stage_pickups = {{5, Pickup{3, {1, 1, 1}}}};
    m.pickups = {Pickup{24, {7, 8, 9}}};
    m.hero_stage_kind = 12;
    m.stage_kinds = {13, -14};
    m.reinforcements = {imports::Reinforcement{imports::Actor{2, 256}, -3, 50}, std::nullopt};
    m.story_actors = {executable::StoryActor{3, {1000, 0, -2000}, 5, 6}};
    m.stage_con = {1, 2, 3};
    m.layout_bytes = {4, 5};
    m.layout = 1;
    // Entry 1 repeats layout_bytes and the enemy above, in line with layout = 1: the index counts
    // from 0. The entries before and after it differ, so a mix-up between layouts would show.
    m.layouts = std::vector<Layout>{Layout{0, {1}, {}, {}}, Layout{1, {4, 5}, {e}, {}}, Layout{2, {}, {}, {}}};
    m.scripts.edit().language = script::Language::French;
    m.scripts.edit().events = {script::Event{1, 2, 3, 4, 255, 6, 7, {1, 2}, {3, 4}, {5, 6}}};
    m.font.edit().widths[0] = 9;
    m.tanka_images = {texture::Image{9, 9, {9, 9}, 9, 9}};
    return m;
}

// Counts the calls that MissionAssets::fields makes on a default record. The visitor takes `auto&`
// because each field has its own type, and the count does not depend on what the fields hold.
size_t field_count() {
    MissionAssets m;
    size_t n = 0;
    MissionAssets::fields(m, [&](const char*, auto&) { ++n; });
    return n;
}

// Works in two directions. A record rebuilt from new allocations must equal the first one, and a
// change to any single field must break both the equality and the encoding, so a field left out of
// either one is caught by its name.
TEST(MissionAssetsRecord, EqualityComparesEveryFieldAndSharedPartsByContent) {
    const MissionAssets m = sample();
    // Fresh allocations of equal content compare equal.
    MissionAssets fresh = m;
    fresh.map = share(*m.map);
    fresh.models = share(*m.models);
    // The map and the voice set inside it are both allocated anew, while the bank below them stays
    // shared. Comparing pointers at either of the upper levels would make the records unequal.
    fresh.voice_sets = share(VoiceSets{{128, share(*m.voice_sets->at(128))}});
    fresh.imported_models = share(*m.imported_models);
    fresh.sandbox_vram.reset();
    EXPECT_EQ(fresh, m);

    using Edit = std::function<void(MissionAssets&)>;
    // Holds one edit per field, named so that a failure says which field was overlooked. An edit
    // must leave its field different from sample() and must not touch data that the copy shares
    // with `m`.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"trial_setup", [](MissionAssets& x) { x.trial_setup.emplace(); }},
        {"misc", [](MissionAssets& x) { x.misc.edit().sprites.clear(); }},
        {"stage", [](MissionAssets& x) { x.stage.folder = "ST05"; }},
        {"map", [](MissionAssets& x) { x.map = share(Parts{}); }},
        {"map_image", [](MissionAssets& x) { x.map_image.width = 1; }},
        {"map_placement", [](MissionAssets& x) { x.map_placement.center[1] = 0; }},
        {"objects", [](MissionAssets& x) { x.objects = share(Parts{x.objects->front()}); }},
        {"object_names", [](MissionAssets& x) { x.object_names.edit().pop_back(); }},
        {"placements", [](MissionAssets& x) { x.placements.edit()[2].cloned = false; }},
        {"terrain", [](MissionAssets& x) { x.terrain = terrain::AreaMap{}; }},
        {"orvan_terrain", [](MissionAssets& x) { x.orvan_terrain.reset(); }},
        {"vram", [](MissionAssets& x) { x.vram.pixels.set(7, 0); }},
        {"sandbox_vram", [](MissionAssets& x) { x.sandbox_vram = share(texture::Vram{}); }},
        {"images", [](MissionAssets& x) { x.images.edit().pop_back(); }},
        {"characters", [](MissionAssets& x) { x.characters.edit()[1].name = "KAGE2"; }},
        {"models", [](MissionAssets& x) { x.models = share(CharacterModels{{0, {}}}); }},
        {"imported_models",
         [](MissionAssets& x) {
             // The map is copied, and then the image below it, because both are still shared with
             // `m`. Setting the pixel through the old pointer would change the two records
             // together and leave them equal.
             auto copy = *x.imported_models;
             auto image = std::make_shared<texture::Vram>(*copy.at(256).vram);
             image->pixels.set(9, 1);
             copy.at(256).vram = image;
             x.imported_models = share(copy);
         }},
        {"imported_voices", [](MissionAssets& x) { x.imported_voices[0].slot = 8; }},
        {"voice_sets",
         [](MissionAssets& x) {
             x.voice_sets = share(VoiceSets{{128, share(audio::voice::VoiceSet{
                                                      std::make_shared<audio::bank::Bank>(),
                                                      audio::voice::Dialect::Morvek2})}});
         }},
        {"motions", [](MissionAssets& x) { x.motions = share(Clips{}); }},
        {"registrations", [](MissionAssets& x) { x.registrations[1].clip = 0; }},
        {"weapons", [](MissionAssets& x) { x.weapons.names.clear(); }},
        {"death_events", [](MissionAssets& x) { x.death_events.edit()[2].clear(); }},
        {"item_models", [](MissionAssets& x) { x.item_models = share(NumberedModels{{25, {}}}); }},
        {"enemies", [](MissionAssets& x) { x.enemies.edit()[0].think = 0; }},
        {"stage_enemies", [](MissionAssets& x) { x.stage_enemies[0].slot = 3; }},
        {"stage_pickups", [](MissionAssets& x) { x.stage_pickups[0].first = 6; }},
        {"pickups", [](MissionAssets& x) { x.pickups.clear(); }},
        {"hero_stage_kind", [](MissionAssets& x) { x.hero_stage_kind = 0; }},
        {"stage_kinds", [](MissionAssets& x) { x.stage_kinds[1] = 14; }},
        {"reinforcements", [](MissionAssets& x) { x.reinforcements[1].emplace(); }},
        {"story_actors", [](MissionAssets& x) { x.story_actors.edit()[0].kind = 2; }},
        {"stage_con", [](MissionAssets& x) { x.stage_con.edit().clear(); }},
        {"layout_bytes", [](MissionAssets& x) { x.layout_bytes.edit().push_back(0); }},
        {"layout", [](MissionAssets& x) { x.layout = 2; }},
        {"layouts", [](MissionAssets& x) { x.layouts.reset(); }},
        {"scripts", [](MissionAssets& x) { x.scripts.edit().language = script::Language::English; }},
        {"font", [](MissionAssets& x) { x.font.edit().widths[0] = 0; }},
        {"tanka_images", [](MissionAssets& x) { x.tanka_images.clear(); }},
    };
    // A field added to the record without a row above stops the test here. The check compares
    // counts, so a row that edits the wrong field would still pass it.
    ASSERT_EQ(edits.size(), field_count());
    const Bytes plain = codec::encode(m);
    for (const auto& [name, edit] : edits) {
        MissionAssets changed = m;
        // Each edit works on a new copy, so the changes do not pile up and a difference comes from
        // the named field alone.
        edit(changed);
        EXPECT_FALSE(changed == m) << name;
        EXPECT_NE(codec::encode(changed), plain) << name;
    }
}

TEST(MissionAssetsRecord, BinaryFormRoundTripsByteForByte) {
    // Runs with sandbox_vram absent and present, so both forms of that option are read back.
    for (const bool sandbox : {false, true}) {
        MissionAssets m = sample();
        if (sandbox) m.sandbox_vram = share(texture::Vram{});
        const Bytes bytes = codec::encode(m);
        const auto back = codec::decode<MissionAssets>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, m);
        // Encoding the decoded record again catches what equality could miss, such as a value read
        // into an equal but differently written form.
        EXPECT_EQ(codec::encode(*back), bytes);
        // The read record holds its own parts.
        EXPECT_NE(back->objects, m.objects);
        EXPECT_EQ(back->object_parts().size(), 2u);
    }
}

// The plain form of the first `n` fields.
Bytes leading_fields(const MissionAssets& m, size_t n) {
    // Visits every field but writes just the first n. As the plain form has no header, the length
    // of the result is the offset at which field n + 1 starts in the full encoding.
    codec::Writer w;
    size_t i = 0;
    MissionAssets::fields(m, [&](const char*, const auto& field) {
        if (i++ < n) codec::write(w, field);
    });
    return w.bytes;
}

TEST(MissionAssetsRecord, PlainFormHasNoHeaderAndTagsItsOptions) {
    MissionAssets disc = sample();
    // trial_setup is the first field and absent here, so the very first byte is its tag, 0. A
    // header of any kind would push it further back.
    EXPECT_EQ(codec::encode(disc).front(), 0);
    // sandbox_vram, field 13, follows the image: tag 0 when absent.
    const Bytes first12 = leading_fields(disc, 12);
    // Twelve fields take bytes 0 to size - 1, which makes the byte at index size the first one of
    // field 13.
    EXPECT_EQ(codec::encode(disc)[first12.size()], 0);

    MissionAssets tile = disc;
    tile.trial_setup.emplace();
    tile.trial_setup->mission.title = "Tile";
    const Bytes b = codec::encode(tile);
    const Bytes setup = codec::encode(*tile.trial_setup);
    EXPECT_EQ(b.front(), 1);
    // A present option is its tag 1 followed directly by the plain form of its value, with no
    // length in between.
    EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 1 + long(setup.size())), setup);
    EXPECT_EQ(codec::decode<MissionAssets>(b).value(), tile);
}

TEST(MissionAssetsRecord, DecodedPlacementsMustNameAnObject) {
    MissionAssets m = sample();
    m.placements.edit().push_back(Placement{2, true, {}, 0});  // two objects
    EXPECT_EQ(codec::decode<MissionAssets>(codec::encode(m)).error(), "CON object outside MAD archive");
    // With two objects the highest valid part is 1, so the same placement that was refused with
    // part 2 now decodes. This pins the limit from both sides.
    m.placements.edit().back().part = 1;
    EXPECT_TRUE(codec::decode<MissionAssets>(codec::encode(m)).ok());
}

TEST(MissionAssetsRecord, DecodedRecordHoldsWhatTheItemsDraw) {
    const MissionAssets m = sample();
    for (const uint32_t number : kItemModels) {
        MissionAssets without = m;
        // The erase works on a copy of the map, which is then shared anew, so `m` keeps its full
        // set for the next number.
        NumberedModels models = m.numbered_models();
        models.erase(number);
        without.item_models = share(models);
        EXPECT_EQ(codec::decode<MissionAssets>(codec::encode(without)).error(),
                  "Mission lacks item model " + std::to_string(number));
    }
    MissionAssets few = m;
    few.images.edit().resize(53);
    EXPECT_TRUE(codec::decode<MissionAssets>(codec::encode(few)).ok());
    few.images.edit().resize(52);
    EXPECT_EQ(codec::decode<MissionAssets>(codec::encode(few)).error(),
              "Mission holds 52 pictures, fewer than the aiming sight's 53");
    // A default record lacks several things at once. The item models are looked at first, and 20
    // is the number reported.
    EXPECT_EQ(MissionAssets{}.validate().error(), "Mission lacks item model 20");
}

// Doors and gates draw on separate tables: HingedPrimary takes rows of `hinged`, HingedAlternate
// rows of `hinged_alternate`. The second number of a spawn is the row, and it is this row that the
// error names. With two objects, model 2 is the first one out of range.
TEST(MissionAssetsRecord, PlacedDoorsAndGatesMustNameObjectModels) {
    MissionAssets m = sample();  // two objects
    m.misc.edit().hinged = {{{0, 1}, 600}, {{std::nullopt, 2}, 300}};
    m.misc.edit().hinged_alternate = {{{2, std::nullopt}, 300}};
    // Rows no spawn uses are not checked.
    EXPECT_TRUE(codec::decode<MissionAssets>(codec::encode(m)).ok());
    m.misc.edit().spawns = {{0, {}, misc::kind::HingedPrimary{0, 0}}};
    EXPECT_TRUE(codec::decode<MissionAssets>(codec::encode(m)).ok());
    m.misc.edit().spawns.push_back({1, {}, misc::kind::HingedPrimary{0, 1}});
    EXPECT_EQ(codec::decode<MissionAssets>(codec::encode(m)).error(),
              "Door row 1 names object model 2, which the stage lacks");
    // Replacing the last spawn takes door row 1 out of use again, so the fault now comes from gate
    // row 0. validate() is called directly here, without a round trip through the bytes.
    m.misc.edit().spawns.back().kind = misc::kind::HingedAlternate{0, 0};
    EXPECT_EQ(m.validate().error(), "Gate row 0 names object model 2, which the stage lacks");
}

// A face with n corners adds n - 2 in unsigned 64-bit arithmetic, and an object counts once per
// placement, clones included. In the first case the square map gives 2 and the triangle placed
// twice gives 1 + 1, so 4.
TEST(MissionAssetsRecord, TriangleCount) {
    struct Case {
        const char* name;
        Parts map;
        Parts objects;
        std::vector<uint32_t> placed;  // part per placement
        uint64_t want;
    };
    // A one-corner face adds 1 - 2, which wraps to the largest 64-bit value. A square after it
    // adds 2 and wraps the sum back to 1. These records are not decoded, so a placement can name
    // part 5, and it is passed over.
    const std::vector<Case> cases = {
        {"square map, triangle placed twice", {part({faces({4})})}, {part({faces({3})})}, {0, 0}, 4},
        {"every geometry of every part", {part({faces({3, 3}), faces({4})}), part({faces({3})})}, {}, {}, 5},
        {"unplaced objects count nothing", {}, {part({faces({3})}), part({faces({4, 4})})}, {1}, 4},
        {"two corners add nothing", {part({faces({2})})}, {}, {}, 0},
        {"one corner wraps below zero", {part({faces({1})})}, {}, {}, ~uint64_t(0)},
        {"and back", {part({faces({1, 4})})}, {}, {}, 1},
        {"outside the objects is not counted", {}, {part({faces({3})})}, {0, 5}, 1},
    };
    for (const auto& c : cases) {
        MissionAssets m;
        m.map = share(c.map);
        m.objects = share(c.objects);
        for (size_t i = 0; i < c.placed.size(); ++i)
            m.placements.edit().push_back(Placement{c.placed[i], i > 0, {}, 0});
        EXPECT_EQ(m.triangle_count(), c.want) << c.name;
    }
}
// The fields the stage construction and the packet budget read.
MissionAssets layout_sample() {
    model::Geometry g;
    g.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    model::Face f;
    f.mode = 0x20;
    f.flags = 1;
    // resize leaves each corner with vertex 0, so just corners 1 and 2 need setting to make a
    // triangle over vertices 0, 1 and 2.
    f.corners.resize(3);
    f.corners[1].vertex = 1;
    f.corners[2].vertex = 2;
    g.faces = {f};
    model::Part p;
    p.number = 3;
    p.offset = {10, -20, 30};
    p.geometry = {g};

    MissionAssets m;
    m.map = std::make_shared<const Parts>(Parts{p});
    m.objects = std::make_shared<const Parts>(Parts{p, p});
    m.placements = {Placement{1, true, {5, 6, 7}, 1024}};
    m.item_models = std::make_shared<const NumberedModels>(
        NumberedModels{{20, {g}}, {21, {g}}, {25, {g}}, {26, {}}, {27, {g}}, {28, {g}}});
    // 53 is the lowest picture count that decoding accepts.
    m.images.edit().resize(53);
    Enemy e;
    e.slot = 4;
    e.kind = 169;
    e.patrol = {{Point{1, 2, 3}, -1}};
    m.enemies = {e};
    m.pickups = {Pickup{24, {7, 8, 9}}};
    m.layout_bytes = {1, 2, 3};
    m.layout = 2;
    return m;
}

TEST(MissionAssets, BinaryFormKeepsTheSharedParts) {
    const MissionAssets m = layout_sample();
    const MissionAssets back = codec::decode<MissionAssets>(codec::encode(m)).value();
    EXPECT_EQ(back, m);
    // Decoded copies hold their own parts, equal by content.
    EXPECT_NE(back.objects, m.objects);
    EXPECT_EQ(back.object_parts().size(), 2u);
    EXPECT_EQ(back.numbered_models().at(25).front().vertices[2], (model::Short3{7, 8, 9}));

    MissionAssets other = m;
    other.item_models = std::make_shared<const NumberedModels>();
    EXPECT_NE(other, m);
    other = m;
    other.layout = 1;
    EXPECT_NE(other, m);
}

// A null pointer must read as an empty part and compare equal to a default record, so callers can
// use the accessors without testing the pointers first.
TEST(MissionAssets, UnsetPartsReadAsEmpty) {
    MissionAssets m;
    m.map = nullptr;
    m.objects = nullptr;
    m.item_models = nullptr;
    EXPECT_TRUE(m.map_parts().empty());
    EXPECT_TRUE(m.object_parts().empty());
    EXPECT_TRUE(m.numbered_models().empty());
    EXPECT_EQ(m, MissionAssets{});
}

// The operations of one capture, per field in declaration order.
std::vector<Strings> capture_table(bool sandbox) {
    // The image and the weapons are the fields that log several operations each. Their lists mix
    // values with shared entries, so on a second frame they turn into references in part.
    const Strings vram = {"words", "value", "shared", "value", "shared", "shared"};
    const Strings weapons = {"shared_arc", "shared_arc", "value", "value", "value", "value",
                             "value",      "value",      "shared_arc"};
    std::vector<Strings> t = {{"value"},  {"value"},      {"value"},      {"shared_arc"}, {"value"},
                              {"value"},  {"shared_arc"}, {"value"},      {"value"},      {"shared"},
                              {"shared"}, vram,           {"value"},      {"value"},      {"value"},
                              {"shared_arc"}, {"shared_arc"}, {"value"},  {"shared_arc"}, {"shared_arc"},
                              {"value"},  weapons,        {"value"},      {"shared_arc"}};
    // Index 12 is field 13, sandbox_vram. Its tag is logged as a value either way, and the image
    // follows as a shared entry when it is present.
    if (sandbox) t[12].push_back("shared_arc");
    for (int field = 25; field <= 39; ++field) t.push_back({"value"});
    return t;
}

Strings flat(const std::vector<Strings>& table) {
    Strings out;
    for (const auto& ops : table) out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

TEST(MissionAssetsCapture, WritesThePlainFormWithTheOperationOfEachField) {
    for (const bool sandbox : {false, true}) {
        MissionAssets m = sample();
        if (sandbox) m.sandbox_vram = share(texture::Vram{});
        morvek_test::FlatCapture capture;
        ASSERT_TRUE(m.capture(capture).ok());
        // Capturing and encoding have to give the same bytes, so a captured record can be decoded
        // like an encoded one. The log then checks which operation produced them.
        EXPECT_EQ(capture.bytes(), codec::encode(m)) << sandbox;
        EXPECT_EQ(capture.log(), flat(capture_table(sandbox))) << sandbox;
    }
}

TEST(MissionAssetsCapture, TheFirstRecorderErrorStopsIt) {
    const MissionAssets m = sample();
    const size_t operations = flat(capture_table(false)).size();
    // Without the sandbox image the table holds 52 operations. Each limit from 0 to 51 must end
    // the capture with the recorder's error and exactly that many logged operations, so no step
    // goes on after a failure. A limit of 52 lets the capture finish.
    for (size_t k = 0; k < operations; ++k) {
        morvek_test::FlatCapture capture;
        capture.fail_after = k;
        EXPECT_EQ(m.capture(capture).error(), "Capture full") << k;
        EXPECT_EQ(capture.log().size(), k);
    }
    morvek_test::FlatCapture capture;
    capture.fail_after = operations;
    EXPECT_TRUE(m.capture(capture).ok());
}

// The second frame's log of a table whose shared entries are all found again.
Strings as_references(std::vector<Strings> table) {
    // The table comes in by value, so the caller's stays as it was. Plain values are not renamed,
    // because they are written again on each frame.
    for (auto& ops : table)
        for (auto& op : ops)
            if (op == "shared" || op == "shared_arc") op = "reference";
    return flat(table);
}

TEST(MissionAssetsCapture, AnUnchangedRecordSharesTheNineLargeFields) {
    for (const bool sandbox : {false, true}) {
        MissionAssets m = sample();
        if (sandbox) m.sandbox_vram = share(texture::Vram{});
        morvek_test::FrameCapture frames;
        ASSERT_TRUE(m.capture(frames).ok());
        // On the first frame there is nothing earlier to point to, so a reference here would mean
        // that two parts of one record were taken for the same.
        EXPECT_EQ(std::count(frames.log().begin(), frames.log().end(), "reference"), 0);
        frames.next_frame();
        ASSERT_TRUE(m.capture(frames).ok());
        const std::vector<Strings> table = capture_table(sandbox);
        EXPECT_EQ(frames.log(), as_references(table));

        // Fields that are nothing but references, besides the image's and
        // the weapons' own lists.
        std::vector<int> referenced;
        size_t at = 0;
        for (size_t f = 0; f < table.size(); ++f) {
            // The log is flat, so `at` walks it by the number of operations each field has in the
            // table. A field qualifies if its whole slice is references. sandbox_vram does not,
            // even when present, because its tag is a value.
            const bool all = std::all_of(frames.log().begin() + long(at),
                                         frames.log().begin() + long(at + table[f].size()),
                                         [](const std::string& op) { return op == "reference"; });
            if (all) referenced.push_back(int(f + 1));
            at += table[f].size();
        }
        EXPECT_EQ(referenced, (std::vector<int>{4, 7, 10, 11, 16, 17, 19, 20, 24}));
    }
}

TEST(MissionAssetsCapture, ModelsByIdentityTerrainByContent) {
    MissionAssets m = sample();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(m.capture(frames).ok());
    frames.next_frame();
    m.models = share(*m.models);     // equal content, new allocation
    m.terrain = terrain::AreaMap(m.terrain);  // an equal copy
    ASSERT_TRUE(m.capture(frames).ok());
    std::vector<Strings> table = capture_table(false);
    Strings want = as_references(table);
    size_t models_at = 0;
    // Adds up the operations of fields 1 to 15, which gives the log position of field 16,
    // `models`: 14 fields with one operation and the image with 6 make 20. That entry is written
    // anew, while the copied terrain is still found.
    for (size_t f = 0; f < 15; ++f) models_at += table[f].size();
    want[models_at] = "shared";
    EXPECT_EQ(frames.log(), want);
}

}  // namespace
}  // namespace morvek_assets::stage
