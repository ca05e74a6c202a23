/*
 * Checks that the start of a mission, read out of a retail RAM image, builds the same game as
 * constructing it directly. Initial::capture takes the observation and the image, load() builds a
 * Game from what was captured, and capture_sounds() then reads the ambient sound timers, for which
 * it takes the loaded game; a later load() applies them by itself. RetailRam paints the images,
 * direct_game() gives the state to reach, and painted() adds the settings that must agree with it.
 * The kit in sound_kit() is built once and shared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/executable.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "pc/retail/observation.h"
#include "pc/retail/tape.h"
#include "tests/support/mission_kit.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::retail::tape {
namespace {

using morvek_assets::Bytes;
using morvek_core::game::Game;
using morvek_test::MissionKit;
using morvek_test::RetailRam;
using morvek_test::RetailRecording;
using observation::Observation;
using observation::Ram;

// Seed and epoch go into both the boundary and direct_game(), so the two sides can agree. The
// epoch becomes scene.tick, where 0 would load as 1.
constexpr uint32_t kSeed = 0x1234ABCD;
constexpr uint32_t kEpoch = 77;

Ram ram_of(const Bytes& bytes) {
    Ram ram;
    std::copy(bytes.begin(), bytes.end(), ram.image().begin());
    return ram;
}

// The clock is left at its default, which capture() takes as the start of a mission; with a clock
// of 1 it refuses.
Observation boundary() { return Observation{.field = 10, .stage = 3, .seed = kSeed, .epoch = kEpoch, .patched = true}; }

TEST(RetailInitial, CaptureReadsTheBoundarysRam) {
    struct Case {
        const char* name;
        std::function<void(RetailRam&)> paint;
        std::function<void(Bytes&)> poke;  // after painting
        std::string expected;              // empty: captured
        std::function<void(const Initial&)> check;
    };
    const auto none = [](auto&) {};
    const auto accept = [](const Initial&) {};
    // The limits are met from both sides. 256 actors pass and 257 do not. An actor record at
    // 0x801FFFD0 has its terrain pointer at +0x30, which is 0x80200000, one past the last byte; an
    // inventory at +0xB4 from 0x801FFF80 starts at 0x80200034, past the end as well.
    const std::vector<Case> cases = {
        {"no actors", none, none, "", [](const Initial& i) { EXPECT_TRUE(i.terrain_caches.empty()); }},
        {"256 actors",
         [](RetailRam& r) {
             for (uint64_t a = 0; a < 256; ++a) r.cursors.emplace_back(16 * a, a);
         },
         none, "",
         [](const Initial& i) {
             ASSERT_EQ(i.terrain_caches.size(), 256u);
             EXPECT_EQ(i.terrain_caches[255], (std::pair<uint64_t, uint64_t>{16 * 255, 255}));
         }},
        {"257 actors", [](RetailRam& r) { r.count = 257; }, none, "Invalid initial actor count", accept},
        {"a count of 0x8000", [](RetailRam& r) { r.count = int16_t(0x8000); }, none, "Invalid initial actor count",
         accept},
        {"a count of -1", [](RetailRam& r) { r.count = -1; }, none, "Invalid initial actor count", accept},
        {"a terrain pointer below the base",
         [](RetailRam& r) { r.cursors = {{0, 0}}; },
         [](Bytes& ram) {
             // Differences wrap in 32 bits: 16 below the base gives 0xFFFFFFF0, and 32 below gives
             // 0xFFFFFFE0, which divided by 16 is the second number, 0x0FFFFFFE.
             morvek_test::put_retail_word(ram, RetailRam::kActors + 0x30, RetailRam::kTerrainBase - 16);
             morvek_test::put_retail_word(ram, RetailRam::kActors + 0x34, RetailRam::kTerrainBase - 32);
         },
         "",
         [](const Initial& i) {
             EXPECT_EQ(i.terrain_caches, (std::vector<std::pair<uint64_t, uint64_t>>{{0xFFFFFFF0u, 0x0FFFFFFEu}}));
         }},
        {"an actor record passing the image's end", [](RetailRam& r) { r.cursors = {{0, 0}}; },
         [](Bytes& ram) { morvek_test::put_retail_word(ram, 0xBE7B8, 0x801FFFD0); },
         "Retail RAM read outside the image", accept},
        {"an inventory passing the image's end", none,
         [](Bytes& ram) { morvek_test::put_retail_word(ram, 0x97C60, 0x801FFF80); },
         "Retail RAM read outside the image", accept},
        {"an inventory ending at the image's end", none,
         [](Bytes& ram) {
             // The 26 inventory bytes start at 0xB4 from this pointer, so the last of them, byte
             // 25, is the image's last byte, 0x1FFFFF.
             morvek_test::put_retail_word(ram, 0x97C60, 0x80200000 - 0xB4 - 26);
             ram[0x1FFFFF] = 1;
         },
         "", [](const Initial& i) { EXPECT_EQ(i.inventory[25], 1); }},
        {"armour not worn, whatever the body word",
         [](RetailRam& r) {
             r.armor_worn = 0;
             r.armor_body = 0x800979B0;
         },
         none, "", [](const Initial& i) { EXPECT_EQ(i.armor, 0); }},
        {"the heroine's second armoured body",
         [](RetailRam& r) {
             r.armor_worn = 1;
             // This body word is captured as 255, which is -1 in a byte, the value direct_game()
             // passes to load_equipped.
             r.armor_body = 0x800979B0;
         },
         none, "", [](const Initial& i) { EXPECT_EQ(i.armor, 255); }},
        {"armour worn",
         [](RetailRam& r) {
             // The low byte here is 0, so the whole value has to be tested for being worn.
             r.armor_worn = 0x100;
             r.armor_body = 0x800979B4;
         },
         none, "", [](const Initial& i) { EXPECT_EQ(i.armor, 1); }},
        {"layout 0 in RAM is layout 1", [](RetailRam& r) { r.layout = 1; }, none, "",
         [](const Initial& i) { EXPECT_EQ(i.layout, 1u); }},
        {"every other value",
         [](RetailRam& r) {
             r.character = 1;
             r.layout = 3;
             r.language = 3;
             r.difficulty = 2;
             for (uint8_t k = 0; k < 26; ++k) r.inventory[k] = uint8_t(40 + k);
         },
         none, "",
         [](const Initial& i) {
             Initial expected{.stage = 3, .character = 1, .layout = 3, .language = 3, .difficulty = 2, .seed = kSeed,
                              .epoch = kEpoch};
             for (uint8_t k = 0; k < 26; ++k) expected.inventory[k] = uint8_t(40 + k);
             EXPECT_EQ(i, expected);
         }},
    };
    for (const Case& c : cases) {
        RetailRam painter;
        c.paint(painter);
        Bytes bytes = painter.paint();
        c.poke(bytes);
        const auto captured = Initial::capture(boundary(), ram_of(bytes));
        EXPECT_EQ(captured.ok() ? "" : captured.error(), c.expected) << c.name;
        if (captured.ok()) c.check(*captured);
    }
    Observation later = boundary();
    later.clock = 1;
    EXPECT_EQ(Initial::capture(later, Ram()).error(), "Replay must begin at the initial mission boundary");
}

TEST(RetailInitial, OptionsCheckTheLanguageFirst) {
    const auto options = [](uint8_t language, uint8_t difficulty) {
        Initial i{.character = 1, .layout = 2, .language = language, .difficulty = difficulty};
        const auto o = i.options(7);
        return o.ok() ? std::string("ok") : o.error();
    };
    EXPECT_EQ(options(4, 0), "Invalid recorded language");
    // With both values out of range the language is the one reported.
    EXPECT_EQ(options(4, 3), "Invalid recorded language");
    EXPECT_EQ(options(3, 3), "Invalid recorded difficulty");
    const Initial i{.character = 1, .layout = 2, .language = 3, .difficulty = 2};
    session::Options expected;
    expected.mission = 7;
    expected.character = 1;
    expected.layout = 2;
    expected.difficulty = morvek_core::ai::Difficulty::Hard;
    expected.language = morvek_assets::script::Language::Japanese;
    EXPECT_EQ(i.options(7).value(), expected);
}

// The kit with three props: ambient sounds at object indices 0 and 2, a
// value prop between them.
struct SoundKit {
    MissionKit kit;
    morvek_assets::game::GameAssets assets;
    // Members are built in the order they are declared: kit has to come before assets, whose
    // initializer edits the kit's props in place and then builds the assets from it. Declared the
    // other way round, assets would be made from a kit not yet constructed.
    SoundKit() : kit(), assets(with_props(kit).game_assets().value()) {}
    static MissionKit& with_props(MissionKit& kit) {
        kit.disc.con.props({{.kind = 7, .position = {2000, 0, -2000}, .parameters = {3, 1, 2}},
                            {.kind = 6, .position = {2500, 0, -2000}, .parameters = {5, 0, 0}},
                            {.kind = 7, .position = {3000, 0, -2000}, .parameters = {4, 1, 2}}});
        return kit;
    }
};

const SoundKit& sound_kit() {
    static const SoundKit kit;
    return kit;
}

// Quira in her second armour on layout 2, hard, in French, built without
// the capture: the state a retail boundary must rebuild.
Game direct_game() {
    const auto& assets = sound_kit().assets;
    const auto exe = morvek_assets::executable::Executable::create(assets.main_executable()).value();
    auto mission = morvek_assets::stage::MissionAssets::load_equipped(assets, exe, morvek_test::kKitStage, 1, 2,
                                                                      morvek_assets::script::Language::French, -1);
    EXPECT_TRUE(mission.ok()) << mission.error();
    Game game = Game::with_random(std::move(mission).value(), exe, 1, morvek_core::random::Random(kSeed)).value();
    // Set once more after construction, so numbers drawn while the game is built cannot leave it
    // off kSeed.
    game.random.seed = kSeed;
    game.intelligence.difficulty = morvek_core::ai::Difficulty::Hard;
    game.combat.armor = true;
    auto& player = game.player_actor();
    for (size_t k = 0; k < player.inventory.size(); ++k) player.inventory[k] = uint8_t(k * 3 + 1);
    // Travels through the capture as the inventory byte at kAimingByte, where load() refuses a 2.
    player.aiming = true;
    for (size_t i = 0; i < game.roster.live.size(); ++i) {
        auto* actor = game.roster.get_mut(game.roster.live[i]);
        actor->map.node = 0x40 * i + 8;
        // Each live actor gets a node and a row of its own, which come back from capture() as a
        // pair in terrain_caches: actor 1 has node 0x48 and row 3.
        actor->map.row = i + 2;
    }
    game.scene.tick = kEpoch;
    return game;
}

// The numbers repeat what direct_game() builds: French is language 1, Hard is difficulty 2, and
// the body word with armour worn stands for the armour of -1. A change on one side needs the same
// change on the other.
RetailRam painted(const Game& game) {
    RetailRam r = RetailRam::of(game);
    r.character = 1;
    r.layout = 2;
    r.language = 1;
    r.difficulty = 2;
    r.armor_worn = 1;
    r.armor_body = 0x800979B0;
    return r;
}

TEST(RetailInitial, ACapturedKitBoundaryLoadsAsTheGameBuiltDirectly) {
    Game direct = direct_game();
    ASSERT_EQ(direct.misc.objects.size(), 3u);
    ASSERT_GE(direct.roster.live.size(), 2u);
    direct.misc.objects[0].timer = 500;
    direct.misc.objects[2].timer = -7;
    const Bytes expected = morvek_assets::codec::encode(direct);

    morvek_test::TempDir dir;
    RetailRecording recording;
    recording.snapshot({.field = 10, .stage = 3, .seed = kSeed, .epoch = kEpoch}, painted(direct).paint());
    ASSERT_TRUE(recording.write(dir / "run.ram.gz"));
    auto reader = observation::Reader::open(dir / "run.ram.gz").value();
    const Observation at = reader.next().value().value();

    Initial initial = Initial::capture(at, reader.ram()).value();
    auto loaded = initial.load(sound_kit().assets);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // A fresh load does not hold 500 yet, which proves that the 500 checked later comes from the
    // image.
    EXPECT_NE(loaded->misc.objects[0].timer, 500);
    // Does two things: it records index and timer pairs in initial and writes the timers into the
    // loaded game, so the encodings match afterwards. The prop at index 1 gets no pair.
    initial.capture_sounds(*loaded, reader.ram());
    EXPECT_EQ(initial.sound_timers, (std::vector<std::pair<uint64_t, int32_t>>{{0, 500}, {2, -7}}));
    EXPECT_EQ(morvek_assets::codec::encode(*loaded), expected);
    // A tape's replay loads the timers itself.
    EXPECT_EQ(morvek_assets::codec::encode(initial.load(sound_kit().assets).value()), expected);
}

TEST(RetailInitial, LoadRefusesWhatTheMissionCannotHold) {
    Game direct = direct_game();
    Initial initial = Initial::capture(boundary(), ram_of(painted(direct).paint())).value();
    // Every edit is made on a copy of the same capture, so the refusals do not add up, and the
    // unedited copy must load first.
    const auto load = [&](const std::function<void(Initial&)>& edit) {
        Initial i = initial;
        edit(i);
        auto g = i.load(sound_kit().assets);
        return g.ok() ? std::string("ok") : g.error();
    };
    EXPECT_EQ(load([](Initial&) {}), "ok");
    EXPECT_EQ(load([](Initial& i) { i.inventory[kAimingByte] = 2; }), "Invalid initial aiming flag 2");
    EXPECT_EQ(load([](Initial& i) { i.terrain_caches.pop_back(); }), "Initial actor count disagrees with mission");
    EXPECT_EQ(load([](Initial& i) { i.terrain_caches.emplace_back(0, 0); }),
              "Initial actor count disagrees with mission");
    // Three props have the indices 0 to 2, so 3 is out of range; index 1 exists but is the value
    // prop.
    EXPECT_EQ(load([](Initial& i) { i.sound_timers = {{3, 1}}; }), "Invalid ambient sound index");
    EXPECT_EQ(load([](Initial& i) { i.sound_timers = {{1, 1}}; }), "Invalid ambient sound timer");
    EXPECT_EQ(load([](Initial& i) { i.language = 4; }), "Invalid recorded language");
    EXPECT_EQ(load([](Initial& i) { i.difficulty = 3; }), "Invalid recorded difficulty");
    EXPECT_EQ(load([](Initial& i) { i.character = -1; }), "Invalid character or layout");
    // Cut to 32 bits this would be layout 1 and pass, so the check has to see the full 64 bits.
    EXPECT_EQ(load([](Initial& i) { i.layout = (uint64_t(1) << 32) + 1; }), "Invalid character or layout");
    EXPECT_EQ(load([](Initial& i) { i.stage = 99; }), "Unknown stage");
}

TEST(RetailInitial, LoadTakesTimersInAnyOrderTheLastWinningAndAnEpochOf0AsOne) {
    const Game direct = direct_game();
    Initial initial = Initial::capture(boundary(), ram_of(painted(direct).paint())).value();
    const Game built = initial.load(sound_kit().assets).value();
    EXPECT_EQ(built.scene.tick, kEpoch);
    EXPECT_TRUE(built.player_actor().aiming);

    // An empty list keeps the timers the construction gave.
    initial.sound_timers.clear();
    const Game plain = initial.load(sound_kit().assets).value();
    EXPECT_EQ(plain.misc.objects[0].timer, built.misc.objects[0].timer);

    // Applied in list order: object 2 is set to 9 and later to -30, object 0 to 4, and object 1
    // keeps what construction gave.
    initial.sound_timers = {{2, 9}, {0, 4}, {2, -30}};
    const Game timed = initial.load(sound_kit().assets).value();
    EXPECT_EQ(timed.misc.objects[0].timer, 4);
    EXPECT_EQ(timed.misc.objects[1].timer, plain.misc.objects[1].timer);
    EXPECT_EQ(timed.misc.objects[2].timer, -30);

    // The native frame counter is never 0.
    initial.epoch = 0;
    EXPECT_EQ(initial.load(sound_kit().assets).value().scene.tick, 1u);
    // The largest epoch is kept as it is; the step from 0 to 1 is not an addition that would wrap
    // here.
    initial.epoch = 0xFFFFFFFFu;
    EXPECT_EQ(initial.load(sound_kit().assets).value().scene.tick, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace morvek_pc::retail::tape
