// The cosmetic blood state as a whole: what a new settings group keeps and
// drops, clearing, letting go of models, the sounds of an update, the binary
// record and its capture, and the receivers of one update.
#include "pc/visuals/blood/blood.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/blood_pages.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_set_fake.h"

namespace blood_state_test {
namespace {

namespace codec = morvek_assets::codec;
namespace blood = morvek_pc::visuals::blood;
namespace kind = blood::storage::kind;
namespace part = morvek_pc::visuals::interpolation::part;
using blood::Blood;
using blood::DropOrigin;
using morvek_assets::Bytes;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using morvek_pc::visuals::interpolation::Part;
using morvek_test::MarkBuilder;
using Group = morvek_pc::settings::blood::Blood;
using morvek_pc::visuals::surfaces::Surfaces;

// One limb of body 7, shared by the model mark, the wound and the gush in busy(), so that letting
// go of models has something to remove in all three places.
const Part kLimb = part::Actor{7, 3, 2, false};

// Something of every feature on, so that each change below turns one off.
Group busy_group() {
    // The fields left alone here keep their defaults. The default group itself counts as inactive,
    // as a case below shows, so without these settings configure would empty the whole state.
    Group g;
    g.ground = Style::Modern;
    g.death = Style::Modern;
    g.drips = Style::Original;
    g.model_stains = true;
    g.weapons = true;
    g.death_gush = 50;
    g.severed = 50;
    g.runoff = true;
    return g;
}

// Marks live in two places, the entries of the pages and the marks attached to model parts, and
// both are counted. A count over the pages alone would miss the model stains.
size_t count_kind(const Blood& b, const std::function<bool(const blood::storage::Kind&)>& is) {
    size_t n = 0;
    for (const auto& page : b.marks.pages)
        for (const auto& entry : page.entries) n += is(entry.kind) ? 1 : 0;
    for (const auto& attached : b.marks.attached) n += is(attached.mark->kind) ? 1 : 0;
    return n;
}

bool ground(const blood::storage::Kind& k) { return std::holds_alternative<kind::Ground>(k); }
bool model(const blood::storage::Kind& k) { return std::holds_alternative<kind::Model>(k); }
// The order matters: std::get throws on another alternative, so the holds_alternative test has to
// come first. Enemy and player pools share the Death kind and differ only in its flag.
bool enemy_pool(const blood::storage::Kind& k) {
    return std::holds_alternative<kind::Death>(k) && !std::get<kind::Death>(k).player;
}
bool player_pool(const blood::storage::Kind& k) {
    return std::holds_alternative<kind::Death>(k) && std::get<kind::Death>(k).player;
}

bool has_drop(const Blood& b, DropOrigin origin) {
    for (const blood::Drop& d : b.drops)
        if (d.origin == origin) return true;
    return false;
}

// One entry in every collection: body 7 an enemy, body 8 the player.
Blood busy() {
    // The expected numbers in the tests below come from this fixture: four marks with 3 + 6 + 3 +
    // 3 = 15 vertices, one drop of each of four origins, and one live pool each for bodies 7 and
    // 8. Changing an entry here means changing those numbers too.
    Blood b;
    b.settings = busy_group();
    // The update this state belongs to. The sound requests on the next line are handed out for 42
    // and no other number.
    b.last_tick = 42;
    b.sound_requests = {{{1, -2, 3}, 55}};
    b.health = {{7, -3}, {8, 100}};
    b.pending = {7};
    // One empty slot and one filled, so that the tests show the empty one staying in place while
    // the filled one loses its mark flag.
    b.samples = {std::nullopt, blood::body::Sample{{1, 2, 3}, 2, -5, true, 9, -9, 4}};
    b.marks.insert(MarkBuilder(kind::Ground{}).patch(3, 1).build(), 100);
    // The mark on the limb is the one that ends up among the attached marks. Its six vertices,
    // against three for the others, make its removal recognisable in the vertex total.
    b.marks.insert(MarkBuilder(kind::Model{}).patch(6, 2, kLimb).build(), 100);
    b.marks.insert(MarkBuilder(kind::Death{false}).patch(3, 3).build(), 100);
    b.marks.insert(MarkBuilder(kind::Death{true}).patch(3, 4).build(), 100);
    b.billboards.push_back(morvek_core::effects::Billboard{.position = {5, 6, 7}, .scale = {-4096, 4096}});
    b.wounds.push_back({kLimb, {1, 2, 3}, {0, -1, 0}, 12});
    b.gushes = {{7, blood::gush::Flowing{kLimb, {4, 5, 6}, 3}}};
    b.severed = {{7, 5}};
    b.weapons.coatings[Part{part::Actor{7, 9, 301, false}}] = morvek_pc::visuals::blood::weapons::Coating{.amount = 0.5f};
    // One drop per origin, so a change that ends a single origin must leave exactly three drops.
    for (const DropOrigin origin : {DropOrigin::Wound, DropOrigin::Weapon, DropOrigin::Gush, DropOrigin::Severed})
        b.drops.push_back({origin, {0, 0, 0}, {1, 1, 1}, {0, 7, 0}, 20});
    b.runoff.push_back({part::StageObject{1}, {1, 2, 3}, {1, 0, 0}, 12.5f, 90, 77});
    blood::Patch patch;
    patch.vertices.resize(3);
    // Only this pool has a patch, with three vertices; the pool of body 8 has none. The flag in
    // the kind must agree with the one in pooled below: false for body 7, true for body 8.
    b.pools[7] = blood::Pool{30, 1234, {patch}, kind::Death{false}};
    b.pools[8] = blood::Pool{24, 5678, {}, kind::Death{true}};
    b.pooled = {{7, false}, {8, true}};
    b.seed = 99;
    return b;
}

TEST(BloodState, ANewStateIsEmptyWithTheDefaultGroup) {
    const Blood b;
    EXPECT_FALSE(b.last_tick);
    EXPECT_EQ(b.seed, 0u);
    // The stored settings are converted back to a plain group here and below, so that the
    // comparison is between two values of the same type.
    EXPECT_EQ(Group(b.settings), Group{});
    EXPECT_TRUE(b.sounds(0).empty());
}

// Each case starts from busy(), applies one change to the busy group and compares the state before
// and after. The checks cover what must survive as well as what must go, so a configure that
// simply cleared everything would fail.
TEST(BloodConfigure, WhatEachChangeKeepsAndDrops) {
    struct Case {
        const char* name;
        std::function<void(Group&)> change;
        std::function<void(const Blood& before, const Blood& after)> check;
    };
    // An inactive group leaves nothing but the settings: the result has to equal a new state, so
    // the followed update, health, samples and seed go too. clear() is milder and keeps those.
    const auto inactive = [](const Blood&, const Blood& after) {
        Blood empty;
        empty.settings = after.settings;
        EXPECT_EQ(after, empty);
        EXPECT_FALSE(after.last_tick);
    };
    const std::vector<Case> cases = {
        {"the same group", [](Group&) {}, [](const Blood& before, const Blood& after) { EXPECT_EQ(after, before); }},
        {"amount 0", [](Group& g) { g.amount = 0; }, inactive},
        {"the default group", [](Group& g) { g = Group{}; }, inactive},
        {"only player_death",
         [](Group& g) { g.player_death = true; },
         [](const Blood& before, const Blood& after) {
             // Only the player's share goes: the mark with the Death{true} kind, its three
             // vertices, the live pool of body 8 and its pooled entry. Marks fall from 4 to 3, and
             // body 7 keeps both its mark and its pool.
             EXPECT_EQ(count_kind(after, player_pool), 0u);
             EXPECT_EQ(count_kind(after, enemy_pool), 1u);
             EXPECT_EQ(count_kind(after, ground), 1u);
             EXPECT_EQ(count_kind(after, model), 1u);
             EXPECT_EQ(after.marks.count, 3u);
             EXPECT_EQ(after.marks.vertices, before.marks.vertices - 3);
             EXPECT_EQ(after.pools.size(), 1u);
             EXPECT_TRUE(after.pools.contains(7));
             EXPECT_EQ(after.pooled, (std::map<uint64_t, bool>{{7, false}}));
             EXPECT_EQ(after.billboards, before.billboards);
             EXPECT_EQ(after.runoff, before.runoff);
             EXPECT_EQ(after.last_tick, before.last_tick);
         }},
        {"death_size",
         [](Group& g) { g.death_size = 150; },
         [](const Blood&, const Blood& after) {
             // The size applies to both sorts of pool, so the marks, the live pools and the pooled
             // entries of enemy and player all go, while the ground and model marks stay.
             EXPECT_EQ(count_kind(after, player_pool) + count_kind(after, enemy_pool), 0u);
             EXPECT_EQ(count_kind(after, ground) + count_kind(after, model), 2u);
             EXPECT_TRUE(after.pools.empty());
             EXPECT_TRUE(after.pooled.empty());
         }},
        {"ground",
         [](Group& g) { g.ground = Style::Off; },
         [](const Blood& before, const Blood& after) {
             EXPECT_TRUE(after.billboards.empty());
             // The size is asserted before the slots are indexed. A failing ASSERT leaves only
             // this lambda, and the loop then goes on with the next step.
             ASSERT_EQ(after.samples.size(), 2u);
             EXPECT_FALSE(after.samples[0]);
             // The sample stays with its flag reset; removing the slot would change the size
             // checked above.
             EXPECT_FALSE(after.samples[1]->marked);
             EXPECT_EQ(count_kind(after, ground), 0u);
             // Death pools lie on the ground as well but are a kind of their own, so turning the
             // ground style off must not touch them.
             EXPECT_EQ(count_kind(after, enemy_pool) + count_kind(after, player_pool), 2u);
             EXPECT_TRUE(after.runoff.empty());  // the ground's spots are no longer kept
             EXPECT_EQ(after.pools, before.pools);
         }},
        {"runoff off",
         [](Group& g) { g.runoff = false; },
         [](const Blood& before, const Blood& after) {
             EXPECT_TRUE(after.runoff.empty());
             // Comparing the whole store shows that ending the runoff leaves the marks it ran
             // beside unchanged.
             EXPECT_EQ(after.marks, before.marks);
             EXPECT_EQ(after.billboards, before.billboards);
         }},
        {"drips off",
         [](Group& g) { g.drips = Style::Off; },
         [](const Blood& before, const Blood& after) {
             EXPECT_TRUE(after.wounds.empty());
             EXPECT_FALSE(has_drop(after, DropOrigin::Wound));
             // Four drops less the one from the wound.
             EXPECT_EQ(after.drops.size(), 3u);
             EXPECT_EQ(after.pending, before.pending);  // model stains still wait for their hits
         }},
        {"drips and model stains off",
         [](Group& g) {
             g.drips = Style::Off;
             g.model_stains = false;
         },
         [](const Blood&, const Blood& after) {
             // Pending hits serve both drips and model stains. They go only once neither is left
             // to use them, whereas the case above keeps them with drips alone turned off.
             EXPECT_TRUE(after.pending.empty());
             EXPECT_EQ(count_kind(after, model), 0u);
             EXPECT_TRUE(after.marks.attached.empty());
         }},
        {"no seconds of drips and no model stains",
         [](Group& g) {
             g.seconds = 0;
             g.model_stains = false;
         },
         [](const Blood& before, const Blood& after) {
             // Zero seconds count as no drips where pending is concerned, but the wounds depend on
             // the style alone and therefore stay.
             EXPECT_TRUE(after.pending.empty());
             EXPECT_EQ(after.wounds, before.wounds);  // the style is still on
         }},
        {"weapons off",
         [](Group& g) { g.weapons = false; },
         [](const Blood&, const Blood& after) {
             EXPECT_TRUE(after.weapons.coatings.empty());
             EXPECT_FALSE(has_drop(after, DropOrigin::Weapon));
         }},
        {"metal only",
         [](Group& g) { g.weapon_metal_only = true; },
         [](const Blood&, const Blood& after) {
             // The coating in the fixture is dropped along with the weapon drop, though weapons as
             // such are still on. The other three drops are untouched.
             EXPECT_TRUE(after.weapons.coatings.empty());
             EXPECT_FALSE(has_drop(after, DropOrigin::Weapon));
             EXPECT_EQ(after.drops.size(), 3u);
         }},
        {"no gush seconds",
         [](Group& g) { g.gush_seconds = 0; },
         [](const Blood&, const Blood& after) {
             // The entry for body 7 is removed altogether here, while clear() and
             // invalidate_models() leave it in the map as Stopped.
             EXPECT_TRUE(after.gushes.empty());
             EXPECT_FALSE(has_drop(after, DropOrigin::Gush));
         }},
        {"severed bleeding off",
         [](Group& g) { g.severed_style = Style::Off; },
         [](const Blood&, const Blood& after) {
             // The body stays in the map and its count of 5 becomes 0xFFFF, the same value clear()
             // leaves. An empty map would be a different result and fail.
             EXPECT_EQ(after.severed, (std::map<uint64_t, uint16_t>{{7, 0xFFFF}}));
             EXPECT_FALSE(has_drop(after, DropOrigin::Severed));
             EXPECT_EQ(after.drops.size(), 3u);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since all the checks run from this one loop.
        SCOPED_TRACE(c.name);
        const Blood before = busy();
        Group group = busy_group();
        c.change(group);
        Blood after = before;
        after.configure(group);
        // The new group is stored in every case, including those that empty the state.
        EXPECT_EQ(Group(after.settings), group);
        c.check(before, after);
        // Configuring again with the same group changes nothing.
        const Blood again = after;
        after.configure(group);
        EXPECT_EQ(after, again);
    }
}

TEST(BloodConfigure, TheMarkLimitDropsTheOldestBillboardsFirst) {
    Blood b;
    // Setting the group directly, without configure, leaves the mark limit as the only difference
    // when configure is called below.
    b.settings = busy_group();
    for (int32_t i = 0; i < 40; ++i) b.billboards.push_back(morvek_core::effects::Billboard{.position = {i, 0, 0}});
    Group group = busy_group();
    group.marks = 10;  // counts as 32
    b.configure(group);
    ASSERT_EQ(b.billboards.size(), 32u);
    // Of 40 billboards 32 may stay, so the first 8, at x 0 to 7, go. The front is then x 8 and the
    // back is still the newest, x 39.
    EXPECT_EQ(b.billboards.front().position.x, 8);
    EXPECT_EQ(b.billboards.back().position.x, 39);

    // Stored marks count against the limit too and are trimmed after.
    Blood m;
    m.settings = busy_group();
    for (int32_t i = 0; i < 30; ++i) m.billboards.push_back(morvek_core::effects::Billboard{.position = {i, 0, 0}});
    for (int i = 0; i < 40; ++i) m.marks.insert(MarkBuilder(kind::Ground{}).patch(3, float(i)).build(), 100);
    m.configure(group);
    // Here 30 billboards and 40 marks make 70, which is 38 over the limit of 32. All 30 billboards
    // go first and the remaining 8 come off the marks, leaving 32.
    EXPECT_TRUE(m.billboards.empty());
    EXPECT_EQ(m.marks.count, 32u);
}

TEST(BloodClear, EverythingGoesButThePooledBodiesAndTheFollowing) {
    const Blood before = busy();
    Blood b = before;
    b.clear();
    // The store must equal a new one in full, unlike after invalidate_models(), which leaves the
    // pages and next as they were.
    EXPECT_EQ(b.marks, blood::storage::Marks{});
    EXPECT_TRUE(b.billboards.empty() && b.wounds.empty() && b.pending.empty() && b.drops.empty() &&
                b.runoff.empty() && b.pools.empty() && b.weapons.coatings.empty());
    // Gushes and severed limbs are ended without forgetting the body: its key stays, with Stopped
    // and 0xFFFF as the values.
    EXPECT_EQ(b.gushes, (std::map<uint64_t, blood::gush::Gush>{{7, blood::gush::Stopped{}}}));
    EXPECT_EQ(b.severed, (std::map<uint64_t, uint16_t>{{7, 0xFFFF}}));
    EXPECT_EQ(b.pooled, before.pooled);
    // From here on come the fields that follow the game and not the blood on show, which clear()
    // has to leave exactly as they were.
    EXPECT_EQ(b.last_tick, before.last_tick);
    EXPECT_EQ(b.sound_requests, before.sound_requests);
    EXPECT_EQ(b.health, before.health);
    EXPECT_EQ(b.samples, before.samples);
    EXPECT_EQ(b.seed, before.seed);
    EXPECT_EQ(b.settings, before.settings);
}

TEST(BloodInvalidateModels, MarksOnModelPartsWoundsAndCoatingsGo) {
    const Blood before = busy();
    Blood b = before;
    b.invalidate_models();
    EXPECT_TRUE(b.marks.attached.empty());
    EXPECT_EQ(b.marks.pages, before.marks.pages);
    // Four marks less the attached one. The total and the vertex count, which falls by that mark's
    // six, must be corrected along with the list, since the pages do not change.
    EXPECT_EQ(b.marks.count, 3u);
    EXPECT_EQ(b.marks.vertices, before.marks.vertices - 6);
    EXPECT_EQ(b.marks.next, before.marks.next);
    EXPECT_TRUE(b.wounds.empty());
    EXPECT_TRUE(b.weapons.coatings.empty());
    EXPECT_EQ(b.gushes, (std::map<uint64_t, blood::gush::Gush>{{7, blood::gush::Stopped{}}}));
    // Drops and pools hold positions of their own and no model part, so they outlive the models.
    EXPECT_EQ(b.drops, before.drops);
    EXPECT_EQ(b.pools, before.pools);
    EXPECT_TRUE(b.marks.validate());
}

// The requests stay stored, but sounds() returns them only when asked for the number in last_tick.
// The updates just before and just after 42 both get nothing.
TEST(BloodSounds, OnlyForTheUpdateFollowed) {
    const Blood b = busy();
    EXPECT_EQ(b.sounds(42), b.sound_requests);
    EXPECT_TRUE(b.sounds(41).empty());
    EXPECT_TRUE(b.sounds(43).empty());
}

TEST(BloodPools, ThePoolVerticesAreEveryLivePoolsPatches) {
    const Blood b = busy();
    // Body 7's patch gives three vertices and body 8's pool, without patches, adds none.
    EXPECT_EQ(b.pool_vertices().size(), 3u);
    EXPECT_TRUE(Blood{}.pool_vertices().empty());
}

// The record's tail: the settings text after its length.
Bytes with_settings_text(Bytes bytes, const std::string& old_text, const Bytes& text) {
    // The length before the text is a varint with seven bits to a byte: one byte below 128, two up
    // to 16,383. A text of 200 bytes therefore means cutting 202 bytes off the end. The old text
    // must be exactly the one the record ends with.
    const size_t prefix = old_text.size() < 128 ? 1 : 2;
    bytes.resize(bytes.size() - old_text.size() - prefix);
    codec::Writer w;
    w.varint(text.size());
    bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

TEST(BloodRecord, RoundTripsWithTheSettingsAsJsonText) {
    const Blood b = busy();
    const Bytes bytes = codec::encode(b);
    const std::string text = codec::compact(codec::to_json(Group(b.settings)));
    // Guards the next line, which steps back from the end by the length of the text.
    ASSERT_GT(bytes.size(), text.size());
    EXPECT_EQ(std::string(bytes.end() - ptrdiff_t(text.size()), bytes.end()), text);
    const auto back = codec::decode<Blood>(bytes);
    ASSERT_TRUE(back) << back.error();
    Blood expected = b;
    expected.sound_requests.clear();  // never saved
    EXPECT_EQ(*back, expected);
    // The original holds a sound request and the decoded state none, yet both encode to the same
    // bytes, so the requests leave no trace in the record.
    EXPECT_EQ(codec::encode(*back), bytes);

    // The text is read as the settings are: clamped, missing keys defaulted.
    const std::string clamped = R"({"amount":900,"death_size":0})";
    const auto read = codec::decode<Blood>(with_settings_text(bytes, text, Bytes(clamped.begin(), clamped.end())));
    ASSERT_TRUE(read) << read.error();
    // 900 is brought down to 200, and the 0 for death_size below is raised to 10. Values out of
    // range are corrected, not refused.
    EXPECT_EQ(read->settings.amount, 200);
    EXPECT_EQ(read->settings.death_size, 10);
    // The busy group had Modern, so Original shows that a missing key takes the default and not
    // the value from the earlier text.
    EXPECT_EQ(read->settings.ground, Style::Original);

    // Not UTF-8, not a group, a key of the wrong type, cut short.
    for (const std::string& bad : {std::string("\xC3\x28"), std::string("5"), std::string(R"({"amount":"x"})"),
                                  std::string(R"({"amount":)")}) {
        // Each bad text gets a correct length in front of it, so the refusal has to come from
        // reading the text and not from the framing of the record.
        const auto refused = codec::decode<Blood>(with_settings_text(bytes, text, Bytes(bad.begin(), bad.end())));
        EXPECT_FALSE(refused) << bad;
    }
}

TEST(BloodRecord, CaptureIssuesTheRecordAndStopsAtTheFirstError) {
    Blood b = busy();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(b.capture(flat));
    const Bytes whole = codec::encode(b);
    // Capturing and encoding are two ways to the same record and must agree byte for byte.
    EXPECT_EQ(flat.bytes(), whole);

    morvek_test::MemoCapture memo;
    ASSERT_TRUE(b.capture(memo));
    EXPECT_EQ(memo.bytes(), whole);
    // The second capture comes in a new frame with two fields changed, so it has to equal a fresh
    // encoding and not repeat the bytes of the first.
    memo.next_frame();
    b.seed = 100;
    b.settings.amount = 150;
    ASSERT_TRUE(b.capture(memo));
    EXPECT_EQ(memo.bytes(), codec::encode(b));

    morvek_test::FlatCapture full;
    full.fail_after = 3;
    const auto status = b.capture(full);
    ASSERT_FALSE(status);
    // The capture's own error comes back unchanged, and the log of exactly three entries shows
    // that nothing more was issued after it.
    EXPECT_EQ(status.error(), "Capture full");
    EXPECT_EQ(full.log().size(), 3u);
    const Bytes& written = full.bytes();
    // The bytes in whole date from before the seed and the amount were changed. The comparison
    // holds as long as those fields come later in the record than the part written before the
    // stop.
    EXPECT_EQ(written, Bytes(whole.begin(), whole.begin() + ptrdiff_t(written.size())));
}

// ---- Receivers --------------------------------------------------------------

TEST(BloodReceivers, PlacedObjectsThenLeavesUnderTheirTransforms) {
    const morvek_core::game::Game g = morvek_test::posed_game();
    const Surfaces stage;
    const auto made = blood::Receivers::build(g, nullptr, stage);
    ASSERT_TRUE(made) << made.error();
    // The receivers keep the address of the stage surfaces, not a copy, so the stage has to
    // outlive them.
    EXPECT_EQ(made->surfaces, &stage);
    // Object 2 is parked at Y 1,000,000; the plain object takes nothing.
    const std::vector<Part> keys = {part::StageObject{1}, part::Hinged{0, 0, 0}, part::Hinged{0, 1, 1},
                                    part::Hinged{2, 0, 2}};
    ASSERT_EQ(made->list.size(), keys.size());
    std::set<Part> wanted(keys.begin(), keys.end());
    // The transforms are worked out a second time from the keys alone, which gives the loop
    // something independent of the build to compare with.
    const auto matrices = blood::body::transforms(g, nullptr, nullptr, false, wanted);
    ASSERT_TRUE(matrices) << matrices.error();
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const blood::Receiver& r = made->list[i];
        EXPECT_EQ(r.identity, keys[i]);
        EXPECT_EQ(r.transform, matrices->at(keys[i]));
        // The kit's model: one opaque face and one translucent, left out.
        std::vector<morvek_pc::render_mesh::Vertex> faces;
        // The first key is a StageObject and has no model field, so its object part is given
        // directly as 1. The condition also keeps std::get from throwing on that key.
        const auto& object = g.assets.object_parts()[i == 0 ? 1 : std::get<part::Hinged>(keys[i]).model];
        morvek_pc::render_mesh::append_geometry(faces, object.geometry, r.transform, nullptr);
        EXPECT_EQ(r.surfaces, Surfaces::make(faces));
        // Checked apart from the comparison above, which would also pass if both sides were empty.
        EXPECT_EQ(r.surfaces.triangles.size(), 1u);
    }
}

TEST(BloodReceivers, TheModelSetsDeformedTrianglesWhenItHasThem) {
    const morvek_core::game::Game g = morvek_test::posed_game();
    morvek_test::FakeModelSet models;
    models.claimed = 601;  // object 1's model
    models.triangles.assign(6, morvek_test::FakeModelSet::tagged(77));
    // Six vertices make two triangles whose corners do not lie on one line: the first has (0,0,0),
    // (1,1,0) and (2,0,1), the second the same shape moved by 3 along x.
    for (size_t i = 0; i < 6; ++i) models.triangles[i].position = {float(i), float(i % 3 == 1), float(i % 3 == 2)};
    const Surfaces stage;
    const auto made = blood::Receivers::build(g, &models, stage);
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->list.size(), 4u);
    // Two triangles can only come from the model set, since the kit's own model yields one.
    EXPECT_EQ(made->list[0].surfaces.triangles.size(), 2u);
    EXPECT_EQ(made->list[1].surfaces.triangles.size(), 1u);  // declined: the disc faces
}

TEST(BloodReceivers, TablesThatDisagreeWithTheGameAreMessages) {
    struct Case {
        std::function<void(morvek_core::game::Game&)> change;
        std::string message;
    };
    // Each change points one table at an entry that does not exist, and the message must carry
    // that very number. The build has to return it as an error and not index past the table.
    const std::vector<Case> cases = {
        {[](morvek_core::game::Game& g) { g.assets.trial_setup->marked = {1, 40}; }, "Missing placed object 40"},
        {[](morvek_core::game::Game& g) { g.assets.placements.edit()[1].part = 77; }, "Missing model 77"},
        {[](morvek_core::game::Game& g) {
             // This relies on misc object 2 of the posed game being a HingedAlternate; with
             // another kind std::get would throw before the build is reached.
             std::get<morvek_assets::misc::kind::HingedAlternate>(g.misc.objects[2].kind).index = 9;
         },
         "Missing door definition 9"},
        {[](morvek_core::game::Game& g) { g.assets.misc.edit().hinged[0].models[1] = 50; }, "Missing door model 50"},
    };
    const Surfaces stage;
    for (const Case& c : cases) {
        // A new game for each case, so that one broken table does not affect the next and each
        // message has a single cause.
        morvek_core::game::Game g = morvek_test::posed_game();
        c.change(g);
        const auto made = blood::Receivers::build(g, nullptr, stage);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error(), c.message);
    }
}

}  // namespace
}  // namespace blood_state_test
