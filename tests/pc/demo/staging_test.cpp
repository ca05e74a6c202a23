// A clip's game in its repeatable starting state: the plain mission, a
// recording's start and first updates, the randomizer's refusals, and the
// sparring partner of the melee clips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/ai/difficulty.h"
#include "pc/demo/player.h"
#include "pc/demo/randomized.h"
#include "pc/demo/sparring.h"
#include "pc/demo/studio.h"
#include "pc/recording/recorder.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/demo_clip.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/sword_guard_game.h"
#include "tests/support/test_paths.h"

namespace demo_staging_test {
namespace {

using morvek_pc::demo::Player;
namespace catalog = morvek_pc::demo::catalog;
using Name = catalog::Feature::Name;
using morvek_core::game::Game;
namespace codec = morvek_assets::codec;

constexpr uint64_t kMission = morvek_test::MissionKit::kMission;

// The assets are built on the first call and kept for the whole run, so the tests share one copy
// and the reference stays valid. The check is an EXPECT because gtest's ASSERT can only be used in
// functions that return nothing.
const morvek_assets::game::GameAssets& kit_assets() {
    static const auto assets = morvek_test::MissionKit().game_assets();
    EXPECT_TRUE(assets.ok()) << assets.error();
    return *assets;
}

// The length of 10 seconds matters to the recording test, which counts on 300 updates at 30 a
// second.
catalog::Clip clip(Name feature, int16_t character = 0) {
    catalog::Clip c = morvek_test::demo_clip("clip", "Clip", 10, {.name = feature});
    c.mission = kMission;
    c.character = character;
    return c;
}

Player over(catalog::Clip c) { return Player::create({std::move(c)}); }

TEST(DemoStaging, APlainClipStartsSettledWithTheShowcaseInventory) {
    Player plain = over(clip(Name::Moon));
    auto loaded = plain.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // These names refer into `loaded`, so it has to stay alive until the comparison with the
    // second load below.
    auto& [game, options] = *loaded;
    EXPECT_EQ(options.mission, kMission);
    EXPECT_EQ(options.layout, 1u);
    EXPECT_EQ(options.difficulty, morvek_core::ai::Difficulty::Normal);
    // One second of updates has already run, so actors have settled before the clip's first frame.
    // The events of that second must not be left over, or the clip would open with them.
    EXPECT_EQ(game.tick, 30u);
    EXPECT_EQ(game.events, morvek_core::game::events::Events{});
    const auto& inventory = game.player_actor().inventory;
    EXPECT_EQ(inventory[0], 255);
    EXPECT_EQ(inventory[1], 10);
    EXPECT_EQ(inventory[2], 5);
    EXPECT_EQ(inventory[3], 2);
    // The remaining slots have to be empty. This is also what gives the light clips below their
    // meaning, since slots 4 and 17 are 0 here.
    for (size_t k = 4; k < 20; ++k) EXPECT_EQ(inventory[k], 0) << k;
    EXPECT_FALSE(plain.recorded || plain.randomized);

    // The same clip loads the same game.
    auto again = plain.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_TRUE(again.ok());
    // The encoded games are compared, not a few fields, so a difference anywhere in the encoded
    // state fails the test.
    EXPECT_EQ(codec::encode(again->first), codec::encode(game));

    catalog::Clip armour = clip(Name::HeroModels, 1);
    // The alternate outfit gets none of the showcase inventory: all 20 slots are empty. The clip's
    // character also has to reach the options that come back with the game.
    armour.alternate_outfit = true;
    Player outfit = over(armour);
    auto dressed = outfit.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_TRUE(dressed.ok()) << dressed.error();
    for (size_t k = 0; k < 20; ++k) EXPECT_EQ(dressed->first.player_actor().inventory[k], 0) << k;
    EXPECT_EQ(dressed->second.character, 1);

    // Each of these clips needs one particular item to show its light, and finds 255 of it in the
    // slot.
    for (const auto& [feature, kind] : {std::pair{Name::GrenadeLight, 4}, std::pair{Name::VeskLight, 17}}) {
        Player light = over(clip(feature));
        auto lit = light.load_game(kit_assets(), std::nullopt, nullptr);
        ASSERT_TRUE(lit.ok()) << lit.error();
        EXPECT_EQ(lit->first.player_actor().inventory[size_t(kind)], 255) << kind;
    }
}

// The cinematics clip gets neither the settling updates nor the showcase inventory. It is compared
// with a plain load using default options, seed 1 and the default equipment, so even one extra
// update would show.
TEST(DemoStaging, ACinematicsClipIsTheMissionExactlyAsLoaded) {
    Player cinematics = over(clip(Name::Cinematics));
    auto loaded = cinematics.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    morvek_pc::session::Options options;
    options.mission = kMission;
    morvek_pc::session::Equipment inventory = morvek_pc::session::kDefaultEquipment;
    auto start = options.load_equipped(kit_assets(), 1, inventory);
    ASSERT_TRUE(start.ok()) << start.error();
    EXPECT_EQ(codec::encode(loaded->first), codec::encode(*start));
}

// A recording in the recorder's own form: its header, then its runs.
std::string recording_text(int16_t character, uint64_t mission, const std::vector<std::string>& runs) {
    morvek_pc::recording::Start start;
    start.options.mission = mission;
    start.options.character = character;
    // Layout 2 and this seed differ from the layout 1 and seed 1 of the other clips, so a loader
    // that ignored the header would be noticed.
    start.options.layout = 2;
    start.seed = 0xC0FFEE;
    start.inventory = morvek_pc::session::kDefaultEquipment;
    std::string text = morvek_pc::recording::header_text(start);
    for (const std::string& run : runs) text += run + "\n";
    return text;
}

TEST(DemoStaging, ARecordingClipPlaysItsStartAndKeepsTheClipsInput) {
    morvek_test::TempDir dir;
    const auto recorded_clip = [&](const std::string& name, const std::string& text) {
        EXPECT_TRUE(morvek_test::write_text(dir / name, text));
        catalog::Clip c = clip(Name::Artwork);
        c.shot = catalog::Shot::Gameplay;
        c.recording = catalog::Recording{dir / name, 90};
        return over(c);
    };
    // 10 seconds after 90 updates: 390 updates are needed.
    Player enough = recorded_clip("enough.txt", recording_text(0, kMission, {"80 0", "20 1000", "290 0080", "5 0"}));
    auto loaded = enough.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->first.tick, 90u);
    EXPECT_EQ(loaded->second.layout, 2u);
    ASSERT_TRUE(enough.recorded);
    ASSERT_EQ(enough.recorded->size(), 300u);
    // Updates 80-99 held Up; the clip starts at update 90.
    EXPECT_EQ((*enough.recorded)[0], 0x1000);
    EXPECT_EQ((*enough.recorded)[9], 0x1000);
    EXPECT_EQ((*enough.recorded)[10], 0x0080);
    EXPECT_EQ((*enough.recorded)[299], 0x0080);
    EXPECT_EQ(enough.buttons(300), 0);

    // The recording's first 90 updates are the recorded game's.
    morvek_pc::session::Equipment inventory = morvek_pc::session::kDefaultEquipment;
    morvek_pc::session::Options options;
    options.mission = kMission;
    options.layout = 2;
    // The same start is loaded by hand and stepped 90 times: 80 updates without buttons, then ten
    // with 0x1000. Equal encodings mean that the loader used the header's seed and layout and
    // added no settling updates of its own.
    auto replayed = options.load_equipped(kit_assets(), 0xC0FFEE, inventory);
    ASSERT_TRUE(replayed.ok());
    for (int i = 0; i < 90; ++i) ASSERT_TRUE(replayed->step(i < 80 ? 0 : 0x1000).ok());
    EXPECT_EQ(codec::encode(loaded->first), codec::encode(*replayed));

    // Each row breaks one thing. 389 updates are one short of 390; the next two headers disagree
    // with the clip on character and on mission; then a file without a header, and a run whose
    // buttons are not hexadecimal. That last message counts lines from the top of the file, header
    // included.
    const struct {
        std::string name, text, message;
    } faults[] = {
        {"short.txt", recording_text(0, kMission, {"389 0"}), "Demo 'clip' needs recorded inputs through tick 390"},
        {"hero.txt", recording_text(1, kMission, {"400 0"}), "Demo 'clip' mission/character differ from its recording"},
        {"mission.txt", recording_text(0, 2, {"400 0"}), "Demo 'clip' mission/character differ from its recording"},
        {"bare.txt", "400 0\n", "Demo recordings need a self-contained header"},
        {"runs.txt", recording_text(0, kMission, {"400 zz"}), "5: expected tick count and hexadecimal buttons"},
    };
    for (const auto& f : faults) {
        Player p = recorded_clip(f.name, f.text);
        // Input left by an earlier load is put in place first. A refused load has to clear it, or
        // the player would go on with buttons that belong to another clip.
        p.recorded = std::vector<uint16_t>{1};
        const auto r = p.load_game(kit_assets(), std::nullopt, nullptr);
        ASSERT_FALSE(r.ok()) << f.name;
        EXPECT_EQ(r.error(), f.message) << f.name;
        EXPECT_FALSE(p.recorded) << f.name;
    }
    Player missing = recorded_clip("there.txt", "");
    // The path is changed after the player was made, so the file is opened when the game is loaded
    // and not before. The message carries the full path.
    missing.clips[0].recording->path = dir / "none.txt";
    EXPECT_EQ(missing.load_game(kit_assets(), std::nullopt, nullptr).error(),
              (dir / "none.txt").string() + ": No such file or directory");
}

TEST(DemoStaging, ARandomizerClipNeedsTheLibraryAndTheNextClipForgetsIt) {
    catalog::Clip roll = clip(Name::Randomizer);
    roll.randomizer = morvek_pc::demo::randomized::Scene{};
    roll.randomizer->inputs = {{30, 0x0010}};
    Player p = Player::create({roll, clip(Name::Moon)});
    // Stale input again: a refusal for want of a library has to clear it just as a failed
    // recording does.
    p.recorded = std::vector<uint16_t>{1, 2};
    const auto refused = p.load_game(kit_assets(), std::nullopt, nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Randomizer demo needs the full model library");
    EXPECT_FALSE(p.recorded || p.randomized);
    // With a library the roll itself answers; its outcome clears them too.
    const morvek_pc::visuals::appearance::library::Library library;
    p.recorded = std::vector<uint16_t>{1, 2};
    const auto rolled = p.load_game(kit_assets(), std::nullopt, &library);
    // Both outcomes are accepted with an empty library. If the roll fails, its message has to be
    // its own and not the one about the missing library, and nothing may be left behind.
    if (!rolled.ok()) {
        EXPECT_NE(rolled.error(), refused.error());
        EXPECT_FALSE(p.recorded || p.randomized);
    }
    // Moving on to the plain clip and loading it must leave neither inputs nor a rolled run,
    // whatever the load before it produced.
    ASSERT_TRUE(p.next());
    ASSERT_TRUE(p.load_game(kit_assets(), std::nullopt, nullptr).ok());
    EXPECT_FALSE(p.recorded || p.randomized);
}

// A randomizer clip over the kit disc's own bodies: the roll's round with
// its enemies replaced, settled, with the clip's inputs, the same twice.
TEST(DemoStaging, ARandomizerClipRollsARoundOfLibraryBodies) {
    const auto& library = morvek_test::kit_body_library();
    catalog::Clip roll = clip(Name::Randomizer);
    roll.randomizer = morvek_pc::demo::randomized::Scene{};
    // A reference into the clip. The edits have to be finished before the player is created below,
    // because the player gets its own copy of the clip.
    auto& run = roll.randomizer->run;
    run.document.seed = "demo round";
    run.document.rules.mission = kMission;
    run.document.rules.layout = 1;
    run.document.rules.enemies = morvek_pc::randomizer::config::Enemies::Mixed;
    roll.randomizer->inputs = {{30, 0x0010}, {15, 0}};
    // The roll decides the character, so the run is loaded once directly to learn it and the clip
    // is given the same one. This first result also supplies the plan and the tick for the
    // comparisons below.
    auto rolled = run.load(kit_assets(), library);
    ASSERT_TRUE(rolled.ok()) << rolled.error();
    const auto plan = rolled->second;
    roll.character = int16_t(plan.character);
    Player p = Player::create({roll});
    const auto loaded = p.load_game(kit_assets(), std::nullopt, &library);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Game& game = loaded->first;
    // The clip adds 30 settling updates to the rolled game. The imported model records show that
    // library bodies really were put in.
    EXPECT_EQ(game.tick, rolled->first.tick + 30);
    EXPECT_FALSE(game.assets.imported_model_records().empty());
    ASSERT_TRUE(p.randomized);
    EXPECT_EQ(p.randomized->plan, plan);
    EXPECT_EQ(loaded->second.mission, plan.mission);
    ASSERT_TRUE(p.recorded);
    // The two input runs are unrolled to one entry per update, 30 + 15 = 45.
    EXPECT_EQ(p.recorded->size(), 45u);
    EXPECT_EQ(p.recorded->front(), 0x0010);
    // The same player loads again with its run and inputs still set, so leftovers from the first
    // load must not influence the second.
    const auto again = p.load_game(kit_assets(), std::nullopt, &library);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(codec::encode(again->first), codec::encode(game));
}

TEST(DemoSparring, ThePartnerFacesThePlayerAndNeitherCanBeHurt) {
    Game game = morvek_test::sword_guard_game(1);
    // The player's index stands for "not found" until a live actor of kind 16 turns up.
    size_t guard = game.player;
    for (size_t index : game.roster.live)
        if (index != game.player && game.roster.get(index)->kind == 16) guard = index;
    ASSERT_NE(guard, game.player);
    // Put the guard beside the player, facing away.
    auto at = game.player_actor().position;
    at.x += 1200;
    ASSERT_TRUE(game.move_actor(guard, at, 0, true).ok());
    const uint64_t before = game.tick;
    // Taken before the call, so the setup itself must leave the player's health alone too, unlike
    // the partner's maximum, which becomes 9999.
    const int16_t player_health = game.player_actor().health;

    ASSERT_TRUE(morvek_pc::demo::sparring(game, guard).ok());
    // The setup runs 90 updates, three seconds, on the game it is given. It also changes the
    // difficulty of the whole game, not just of the partner.
    EXPECT_EQ(game.tick, before + 90);
    EXPECT_EQ(game.intelligence.difficulty, morvek_core::ai::Difficulty::Hard);
    const auto& partner = *game.roster.get(guard);
    EXPECT_EQ(partner.max_health, 9999);
    EXPECT_TRUE(partner.invulnerable && game.player_actor().invulnerable);
    // A fight scripted on: the player keeps striking for ten seconds.
    for (int update = 0; update < 300; ++update) ASSERT_TRUE(game.step(update % 20 == 0 ? 0x0080 : 0).ok());
    EXPECT_EQ(game.roster.get(guard)->health, 9999);
    EXPECT_EQ(game.player_actor().health, player_health);

    // An index that names no usable partner gives an error result.
    EXPECT_FALSE(morvek_pc::demo::sparring(game, 200).ok());
}

TEST(DemoStudio, EveryStudioFeatureHasItsCaption) {
    using morvek_pc::demo::studio::Feature;
    // These captions depend on the feature alone, so no player, settings or loaded game is needed.
    EXPECT_EQ(morvek_pc::demo::studio::readout(Feature::Workspace),
              "Mouse look / fly / pan · zoomable map · G hides guides");
    EXPECT_EQ(morvek_pc::demo::studio::readout(Feature::Mixed),
              "Staged editor showcase · decorative scenery · both discs required");
}

}  // namespace
}  // namespace demo_staging_test
