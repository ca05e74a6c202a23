/*
 * Checks the blood shown during a death replay in two halves. The merge tests cover the functions
 * that combine the game's effect tables with a Presented held by a Frame: game records linked to
 * the presented coordinate give way to the presentation's own, and the rest stay. The replay tests
 * cover db::Blood, which is created from a game, advanced with tick and hands out a shared
 * Presented after each update. Its generator, scene and presentation together must survive
 * encoding, so that a restored replay continues exactly as an unbroken one.
 */
#include "pc/visuals/death/blood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace death_blood_test {
namespace {

namespace effects = morvek_core::effects;
namespace db = morvek_pc::visuals::death::blood;
using morvek_pc::visuals::interpolation::Frame;

constexpr uint64_t kBody = 12;  // the presented coordinate

// The x coordinate serves as the record's identity: the tests read it back to see which records
// survived a merge and in what order.
effects::Billboard billboard(std::optional<size_t> link, int32_t x) {
    effects::Billboard out;
    out.link = link;
    out.position = {x, 0, 0};
    return out;
}

effects::Drawing drawing(std::optional<size_t> link, int16_t x) {
    effects::Drawing out;
    out.link = link;
    out.screen = {x, 0};
    return out;
}

effects::Effect spark(int32_t x) {
    effects::blood::Bleed bleed;
    bleed.position = {x, 0, 0};
    return bleed;
}

// The game: records on the body, on another node and on none.
effects::Effects game_table() {
    // Slot 199 is the last one the merge watches, so filling it checks the upper end of the range.
    // Slot 2 has no link and must stay visible under any presentation.
    effects::Effects table = morvek_test::effects_with({{0, spark(1)}, {1, spark(2)}, {2, spark(3)}, {199, spark(4)}});
    table.links[0] = kBody;
    table.links[1] = 13;
    table.links[3] = kBody;  // an empty slot on the body stays empty
    table.billboards = {billboard(kBody, 1), billboard(13, 2), billboard(std::nullopt, 3), billboard(kBody, 4)};
    table.drawings = {drawing(std::nullopt, 1), drawing(kBody, 2), drawing(13, 3)};
    return table;
}

// The frame shares ownership of the Presented, so the pointers a merge returns into it stay valid
// while the frame lives.
Frame frame_with(const effects::Effects& own) {
    auto shown = std::make_shared<db::Presented>();
    shown->coordinate = kBody;
    shown->effects = own;
    Frame frame;
    frame.presented = db::SharedPresented(shown);
    return frame;
}

template <typename Record, typename Key>
std::vector<int32_t> keys(const std::vector<const Record*>& list, Key key) {
    std::vector<int32_t> out;
    for (const Record* record : list) out.push_back(key(*record));
    return out;
}

// An empty slot reads as -1, which no record here uses as its x. std::get throws if the slot holds
// another kind of effect.
int32_t slot_key(const effects::Effect* effect) {
    return effect == nullptr ? -1 : std::get<effects::blood::Bleed>(*effect).position.x;
}

TEST(DeathBloodMerge, WithoutAPresentationTheGamesListsUnchanged) {
    const effects::Effects game = game_table();
    const Frame no_blood;  // a frame without blood behaves as no frame
    // The cast gives both list elements the same pointer type, which the braced list needs to
    // deduce its own.
    for (const Frame* frame : {static_cast<const Frame*>(nullptr), &no_blood}) {
        EXPECT_EQ(keys(db::billboards(game, frame), [](auto& b) { return b.position.x; }),
                  (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_EQ(keys(db::drawings(game, frame), [](auto& d) { return int32_t(d.screen[0]); }),
                  (std::vector<int32_t>{1, 2, 3}));
        const auto watched = db::slots(game, frame);
        ASSERT_EQ(watched.size(), 200u);  // the spare slot 200 is not watched
        EXPECT_EQ(slot_key(watched[0]), 1);
        EXPECT_EQ(slot_key(watched[1]), 2);
        EXPECT_EQ(slot_key(watched[3]), -1);
        EXPECT_EQ(slot_key(watched[199]), 4);
        EXPECT_EQ(watched[0], &*game.slots[0]);  // the game's records, not copies
    }
}

TEST(DeathBloodMerge, PresentationReplacesTheRecordsOnItsCoordinate) {
    // The game's own records keep their order and the presentation's follow them. Billboards 1 and
    // 4 are on the body and drop out, leaving 2 and 3, then 100 and 101.
    const effects::Effects game = game_table();
    effects::Effects own = morvek_test::effects_with({{0, spark(100)}, {5, spark(105)}});
    own.billboards = {billboard(0, 100), billboard(std::nullopt, 101)};
    own.drawings = {drawing(0, 100)};
    own.links[0] = kBody;  // the presentation's own links never hide anything
    const Frame frame = frame_with(own);

    EXPECT_EQ(keys(db::billboards(game, &frame), [](auto& b) { return b.position.x; }),
              (std::vector<int32_t>{2, 3, 100, 101}));
    EXPECT_EQ(keys(db::drawings(game, &frame), [](auto& d) { return int32_t(d.screen[0]); }),
              (std::vector<int32_t>{1, 3, 100}));

    const auto watched = db::slots(game, &frame);
    ASSERT_EQ(watched.size(), 400u);
    std::vector<int32_t> held;
    for (size_t i = 0; i < watched.size(); ++i) {
        // Packs index and record into one number: slot 1 holding x = 2 gives 1002, and slot 205
        // holding 105 gives 205105. One comparison then checks both place and content.
        if (watched[i] != nullptr) held.push_back(int32_t(i) * 1000 + slot_key(watched[i]));
    }
    // Game slot 0 is on the body; slots 200 + k are the presentation's k.
    EXPECT_EQ(held, (std::vector<int32_t>{1002, 2003, 199004, 200100, 205105}));
}

TEST(DeathBloodMerge, ShortTablesFromARestoredStateReadAsNone) {
    effects::Effects game = game_table();
    game.slots.resize(3);
    // Only slot 0 still has a link, the one to the body, so it is hidden. Slots 1 and 2 lie past
    // the end of the links and count as unlinked, so they stay.
    game.links.resize(1);
    effects::Effects own;
    own.slots.resize(2);
    own.slots[1] = spark(101);
    const Frame frame = frame_with(own);
    const auto watched = db::slots(game, &frame);
    ASSERT_EQ(watched.size(), 400u);
    EXPECT_EQ(watched[0], nullptr);  // on the body
    EXPECT_EQ(slot_key(watched[1]), 2);
    EXPECT_EQ(slot_key(watched[2]), 3);
    EXPECT_EQ(watched[199], nullptr);
    EXPECT_EQ(watched[200], nullptr);
    EXPECT_EQ(slot_key(watched[201]), 101);
    EXPECT_EQ(watched[399], nullptr);

    Frame empty_pointer;
    // Here the frame has a presented value, but the pointer in it is null. It must count as no
    // presentation, which gives 200 entries instead of 400.
    empty_pointer.presented = db::SharedPresented();
    EXPECT_EQ(db::slots(game, &empty_pointer).size(), 200u);
}

// --- The replay's own blood ---------------------------------------------------

TEST(DeathBloodMerge, SoundsGoreSourcesAndTheActorsPresentation) {
    effects::Effects game = game_table();
    game.sounds = {{{1, 0, 0}, 10}, {{2, 0, 0}, 11}, {{3, 0, 0}, 12}};
    // Owners are keyed by the sound's index. Sounds 0 and 2 belong to the body and give way, so
    // cue 11 remains and the presentation's 20 follows it.
    game.sound_owners = {{0, kBody}, {1, 13}, {2, kBody}};
    effects::Effects own;
    own.sounds = {{{100, 0, 0}, 20}};
    own.links[7] = 99;  // any set link stands for the body
    const Frame frame = frame_with(own);
    const auto cues = [](const std::vector<const effects::Sound*>& list) {
        std::vector<int16_t> out;
        for (const auto* s : list) out.push_back(s->second);
        return out;
    };
    EXPECT_EQ(cues(db::sounds(game, nullptr)), (std::vector<int16_t>{10, 11, 12}));
    EXPECT_EQ(cues(db::sounds(game, &frame)), (std::vector<int16_t>{11, 20}));

    struct Case {
        const char* name;
        const Frame* frame;
        size_t index;
        std::optional<uint64_t> source;
    };
    // Indices are those of the merged slot list: below 200 they read the game's links, and 200 + k
    // reads the presentation's link k. Index 207 thus finds links[7] = 99 and reports the body's
    // coordinate, not 99. Indices past the table give no source instead of reading out of bounds.
    const Case cases[] = {
        {"a game slot's link", nullptr, 1, 13},
        {"a game slot without one", &frame, 2, std::nullopt},
        {"200 + k without a presentation", nullptr, 207, std::nullopt},
        {"200 + k with its slot linked", &frame, 207, kBody},
        {"200 + k with its slot unlinked", &frame, 206, std::nullopt},
        {"beyond the presented table", &frame, 400, std::nullopt},
        {"far beyond it", &frame, 100000, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(db::gore_source(game, c.frame, c.index), c.source) << c.name;

    morvek_core::actor::Actor body;
    // The match is on models[1], the same entry that Blood::create takes as its coordinate.
    body.models = {11, kBody};
    morvek_core::actor::Actor other;
    other.models = {kBody};  // one part only: never matches
    EXPECT_EQ(db::for_actor(&frame, body), frame.presented->get());
    EXPECT_EQ(db::for_actor(&frame, other), nullptr);
    EXPECT_EQ(db::for_actor(nullptr, body), nullptr);
}

TEST(DeathReplayBlood, TheSeedIsTheFinalisedSeedWordAndUpdate) {
    EXPECT_EQ(db::replay_mix(0x5EED, 7), 0x24B206D929B011EEull);
    EXPECT_EQ(db::replay_mix(0, 0), 0u);
    EXPECT_EQ(db::replay_mix(0xFFFFFFFF, 0x100000000ull), 0xAB35D1CE46143757ull);
    // A copy, because the seed and tick are changed below and the kit's game is shared with other
    // tests.
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    game.random.seed = 0x5EED;
    game.tick = 7;
    const auto made = db::Blood::create(game);
    ASSERT_TRUE(made) << made.error();
    // The generator starts from the low 32 bits of the mix: 0x24B206D929B011EE for this seed and
    // update gives 0x29B011EE.
    EXPECT_EQ(made->random, morvek_core::random::Random(0x29B011EEu));
    EXPECT_EQ(made->random.calls, 0u);
    EXPECT_EQ(made->presented->coordinate, uint64_t(game.player_actor().models[1]));
    EXPECT_EQ(made->presented->position, game.player_actor().position);
    EXPECT_FALSE(made->presented->resting);
    EXPECT_EQ(made->scene, morvek_core::scene::Scene());
    EXPECT_EQ(game.random.seed, 0x5EEDu) << "the game's generator is not advanced";
}

morvek_core::math::Matrix at(int32_t x, int32_t y, int32_t z) {
    morvek_core::math::Matrix m;
    m.translation = {x, y, z};
    return m;
}

TEST(DeathReplayBlood, EmittingSpawnsGoreUnderCoordinateZeroAndFramesKeepTheirs) {
    const auto& game = morvek_test::MissionKit::shared();
    auto blood = db::Blood::create(game);
    ASSERT_TRUE(blood) << blood.error();
    const auto part = at(500, -300, 800);
    // The first matrix places the bleeding part and becomes the local matrix of scene model 0. The
    // second gives the presentation's position. The flag between them turns emission on, and the
    // last one is passed on as resting.
    auto still = blood->tick(game, part, false, at(1, 2, 3), false);
    ASSERT_TRUE(still) << still.error();
    EXPECT_EQ((*still)->position, (morvek_core::math::vector::Vector3<int32_t>{1, 2, 3}));
    size_t before = 0;
    for (const auto& s : (*still)->effects.slots) before += s.has_value();
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(blood->scene.models[0].local, part);
    EXPECT_EQ(blood->scene.models[0].flags, 0u);

    auto bleeding = blood->tick(game, part, true, at(1, 2, 3), true);
    ASSERT_TRUE(bleeding) << bleeding.error();
    // The test still holds the first presentation, so the next update must write to a new one.
    // Writing in place would change a frame already handed out.
    EXPECT_NE(bleeding->get(), still->get()) << "the held presentation is copied";
    size_t spawned = 0;
    for (const auto& s : (*bleeding)->effects.slots) spawned += s.has_value();
    EXPECT_GT(spawned, 0u);
    EXPECT_TRUE((*bleeding)->resting);
    // The frame kept from the first update still shows nothing.
    before = 0;
    for (const auto& s : (*still)->effects.slots) before += s.has_value();
    EXPECT_EQ(before, 0u);
    // The gore is linked to coordinate 0, which stands for the body.
    bool linked = false;
    for (size_t i = 0; i < effects::Effects::kLive; ++i)
        linked = linked || ((*bleeding)->effects.slots[i] && (*bleeding)->effects.links[i] == size_t(0));
    EXPECT_TRUE(linked);
}

TEST(DeathReplayBlood, TheRevisionSkipsZero) {
    const auto& game = morvek_test::MissionKit::shared();
    auto blood = db::Blood::create(game);
    ASSERT_TRUE(blood);
    // The next increment wraps to 0, which is skipped, so the revision becomes 1.
    blood->scene.tick = 0xFFFFFFFFu;
    ASSERT_TRUE(blood->tick(game, at(0, 0, 0), false, at(0, 0, 0), false));
    EXPECT_EQ(blood->scene.tick, 1u);
}

TEST(DeathReplayBlood, SixtyUpdatesAreDeterministicAndSurviveARoundTrip) {
    const auto& game = morvek_test::MissionKit::shared();
    // Blood is emitted in updates 4 to 7, 12 to 15, 20 to 23, 28 to 31 and 36 to 39, and the body
    // rests from 51. An ASSERT in here leaves just the lambda, not the test.
    const auto run = [&](db::Blood& b, int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto r = b.tick(game, at(100 + i, -400, 200), (i & 4) != 0 && i < 40, at(i, 0, 0), i > 50);
            ASSERT_TRUE(r) << r.error();
        }
    };
    auto a = db::Blood::create(game);
    auto b = db::Blood::create(game);
    ASSERT_TRUE(a && b);
    run(*a, 0, 60);
    // Stopping before update 30 saves in the middle of the emission from 28 to 31, so the restored
    // copy has to go on spawning with the same random numbers.
    run(*b, 0, 30);
    const auto bytes = morvek_assets::codec::encode(*b);
    auto back = morvek_assets::codec::decode<db::Blood>(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, *b);
    run(*back, 30, 60);
    EXPECT_EQ(morvek_assets::codec::encode(*back), morvek_assets::codec::encode(*a));
    // Both writer forms agree.
    morvek_assets::codec::Writer w;
    // The writer already holds a byte, so write must append after it. The comparison skips that
    // byte.
    w.bytes = {0xAA};
    morvek_assets::codec::write(w, *a);
    EXPECT_EQ(morvek_assets::Bytes(w.bytes.begin() + 1, w.bytes.end()), morvek_assets::codec::encode(*a));

    // A restored scene without coordinate 0 is refused.
    db::Blood broken = *a;
    broken.scene.models.clear();
    // Encoding accepts the broken state; the check is made on decoding. Each update writes the
    // part's matrix to model 0, so a scene without it cannot go on.
    const auto refused = morvek_assets::codec::decode<db::Blood>(morvek_assets::codec::encode(broken));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Invalid death replay blood");
}

}  // namespace
}  // namespace death_blood_test
