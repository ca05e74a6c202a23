/*
 * Checks what sheathing::configure does to a game: the clips, voice and unarmed attacks it
 * installs from a disc, the requests it refuses with a message, and the calls it answers without
 * reading. Each test changes its own Game, while the shared CountedKit counts reads; the count
 * before and after a call tells whether the disc was touched. The later tests use the configured
 * player: stowed_mount places a sheathed sword, and a stepped game must repeat itself byte for
 * byte, also after a save.
 */
#include "pc/sheathing/sheathing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "assets/stage/imports.h"
#include "core/game/game.h"
#include "pc/sheathing/imports.h"
#include "pc/walking/walking.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
namespace sheathing = morvek_pc::sheathing;
using morvek_core::game::Game;
using morvek_core::game::sheathing::Settings;
using morvek_core::game::sheathing::UnarmedStyle;
using morvek_assets::stage::imports::Voice;
using morvek_test::CountedKit;

Settings on() { return {.enabled = true}; }
Settings unarmed(UnarmedStyle style) { return {.enabled = true, .unarmed = true, .unarmed_style = style}; }

// Where the ninja of a hero stands in stage 1's appearance list.
uint64_t cast_slot(const CountedKit& kit, int16_t ninja) {
    // Slots of the list count from 6, so its third entry gives 8. A ninja that is not listed gives
    // 6 plus the length of the list, a slot past its end, instead of an error here.
    const auto cast = kit.executable().appearance(1).value();
    return 6 + uint64_t(std::find(cast.begin(), cast.end(), ninja) - cast.begin());
}

TEST(SheathingConfigure, OffCallsTheGameAndReadsNothing) {
    const CountedKit& kit = CountedKit::shared();
    Game game = morvek_test::MissionKit::shared();
    const auto voices = game.assets.imported_voices;
    // The kit is shared between tests, so its counter may already have risen; differences are
    // compared, not totals.
    const uint64_t reads = kit.reads();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), Settings{}).ok());
    EXPECT_EQ(kit.reads(), reads);
    EXPECT_FALSE(game.player_actor().sheathing);
    EXPECT_EQ(game.assets.imported_voices, voices);
}

TEST(SheathingConfigure, OnInstallsTheMotionsAndSoundsOnce) {
    const CountedKit& kit = CountedKit::shared();
    Game game = morvek_test::MissionKit::shared();
    uint64_t reads = kit.reads();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), on()).ok());
    EXPECT_GT(kit.reads(), reads);
    // state refers into the player's sheathing, which the last configure of this test empties, so
    // the checks after a further call go through player_actor() again. voices below refers to a
    // member of game and keeps showing the current list.
    const auto& state = *game.player_actor().sheathing;
    const auto& clips = *game.assets.motions;
    // The motions are positions in game.assets.motions, not clip ids, so each is looked up there
    // and the id of the clip found is compared.
    EXPECT_EQ(clips.at(state.motions.idle).id, morvek_test::kSheathingClips[0]);
    EXPECT_EQ(clips.at(state.motions.turn).id, morvek_test::kSheathingClips[1]);
    EXPECT_EQ(clips.at(state.motions.draw).id, morvek_test::kSheathingClips[2]);
    EXPECT_EQ(clips.at(state.motions.sheathe).id, morvek_test::kSheathingClips[3]);
    EXPECT_TRUE(state.attacks.empty());
    // The first hero's ninja is model 33: its voice in stage 1's bank.
    const Voice voice{1, 0, cast_slot(kit, morvek_test::kFirstSheathNinjaKind)};
    const auto& voices = game.assets.imported_voices;
    ASSERT_EQ(std::count(voices.begin(), voices.end(), voice), 1);
    const auto at = std::find(voices.begin(), voices.end(), voice) - voices.begin();
    // The program number is 128 plus the position in the imported voices: position 0 gives 128,
    // position 3 gives 131. The count is asserted first because an absent voice would make the
    // position the length of the list.
    EXPECT_EQ(state.weapon_program, int16_t(128 + at));

    // Again, and with only the percentages changed: nothing is read and the
    // voice stays one entry.
    Settings slower = on();
    slower.speed = 50;
    slower.visibility = 60;
    slower.damage = 300;
    for (const Settings& s : {on(), slower}) {
        reads = kit.reads();
        ASSERT_TRUE(sheathing::configure(game, kit.assets(), s).ok());
        EXPECT_EQ(kit.reads(), reads);
    }
    // The new percentages must arrive although nothing was loaded again.
    EXPECT_EQ(game.player_actor().sheathing->settings.speed, 50);
    EXPECT_EQ(std::count(voices.begin(), voices.end(), voice), 1);

    // Off: the state goes, the borrowed voice stays where the bank has it.
    reads = kit.reads();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), Settings{}).ok());
    EXPECT_EQ(kit.reads(), reads);
    EXPECT_FALSE(game.player_actor().sheathing);
    EXPECT_EQ(std::count(voices.begin(), voices.end(), voice), 1);
}

TEST(SheathingConfigure, TheSecondHeroHasItsOwnNinjaAndVoice) {
    const CountedKit& kit = CountedKit::shared();
    auto made = morvek_test::MissionKit().game(1, 1);
    ASSERT_TRUE(made.ok()) << made.error();
    Game game = std::move(made).value();
    ASSERT_EQ(game.player_actor().kind, 1);
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), on()).ok());
    const Voice voice{1, 1, cast_slot(kit, morvek_test::kOtherNinjaKind)};
    const auto& voices = game.assets.imported_voices;
    EXPECT_EQ(std::count(voices.begin(), voices.end(), voice), 1);
    // No voice of hero 0 may come along; the count above would not notice an extra one.
    EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.hero == 0 && v.stage == 1; }),
              0);
}

TEST(SheathingConfigure, MurrethsAttacksComeFromTheDisc) {
    const CountedKit& kit = CountedKit::shared();
    const auto attacks = sheathing::murreth_attacks(kit.assets());
    ASSERT_TRUE(attacks.ok()) << attacks.error();
    ASSERT_EQ(attacks->size(), morvek_test::kMurrethAttacks);
    for (size_t i = 0; i < attacks->size(); ++i) {
        // The attack codes have a gap: positions 0 to 13 give 0x0700 to 0x070d and position 14
        // gives 0x0711, so 0x070e to 0x0710 are skipped. The clip ids run on without one.
        EXPECT_EQ((*attacks)[i].first, int16_t(i < 14 ? 0x0700 + i : 0x0711 + (i - 14))) << i;
        EXPECT_EQ((*attacks)[i].second.id, int16_t(morvek_test::kFirstMurrethClip + i)) << i;
    }
    Game game = morvek_test::MissionKit::shared();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Murreth)).ok());
    const auto& state = *game.player_actor().sheathing;
    EXPECT_EQ(state.loaded_style, UnarmedStyle::Murreth);
    ASSERT_EQ(state.attacks.size(), morvek_test::kMurrethAttacks);
    EXPECT_EQ(game.assets.motions->at(state.attacks.back().clip).id,
              int16_t(morvek_test::kFirstMurrethClip + morvek_test::kMurrethAttacks - 1));
    // Installed once: the same style again reads nothing.
    const uint64_t reads = kit.reads();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Murreth)).ok());
    EXPECT_EQ(kit.reads(), reads);
}

TEST(SheathingConfigure, BrennomarNeedsTheMovesFileAndAnIdleHand) {
    const CountedKit& kit = CountedKit::shared();
    morvek_test::TempDir dir;
    const fs::path stored = dir / "brennomar.m2moves";
    morvek_test::ScopedEnv env({{"MORVEK_M2_MOVES", stored.string()}});
    // No moves file: its message, before the game is touched.
    Game game = morvek_test::MissionKit::shared();
    EXPECT_EQ(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Brennomar)).error(),
              "Import Brennomar's moves in F1 > Movement first: No such file or directory");
    EXPECT_FALSE(game.player_actor().sheathing);

    morvek_test::write_bytes(stored, morvek_pc::sheathing::imports::encode(morvek_test::brennomar_moves()).value());
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Murreth)).ok());
    // Switching while an unarmed attack plays is refused; with the weapon
    // drawn the switch goes ahead.
    auto& player = game.player_actor();
    player.status = morvek_core::actor::state::State::Attack;
    // The complement is computed as an int, so the cast brings the mask back to 16 bits. It clears
    // the drawn bit and keeps the others; together with the Attack status this makes an unarmed
    // attack.
    player.attribute &= uint16_t(~morvek_core::actor::kWeaponDrawn);
    EXPECT_EQ(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Brennomar)).error(),
              "Finish the unarmed attack before changing its moveset");
    EXPECT_EQ(game.player_actor().sheathing->loaded_style, UnarmedStyle::Murreth);
    // The status is still Attack, so this bit is the one difference from the refused call.
    player.attribute |= morvek_core::actor::kWeaponDrawn;
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Brennomar)).ok());
    EXPECT_EQ(game.player_actor().sheathing->loaded_style, UnarmedStyle::Brennomar);
    EXPECT_EQ(game.player_actor().sheathing->attacks.size(), 12u);
}

void erase_row(morvek_test::MissionKit& kit, int16_t kind) {
    std::erase_if(kit.disc.characters, [kind](const auto& c) { return c.kind == kind; });
}
// The id is taken out of every motion list of the disc, so the same id under another name cannot
// satisfy the lookup.
void erase_clip(morvek_test::MissionKit& kit, int16_t id) {
    for (auto& [name, clips] : kit.disc.motions) std::erase_if(clips, [id](const auto& c) { return c.id == id; });
}

// A kit with one thing of the disc taken away, and what configure says.
TEST(SheathingConfigure, EachMissingPieceOfTheDiscIsNamed) {
    using morvek_test::MissionKit;
    struct Case {
        const char* name;
        void (*change)(MissionKit&);
        Settings settings;
        const char* message;
    };
    // The clip at kFirstMurrethClip + 13 belongs to attack 0x70d, the last before the gap in the
    // codes. The final case keeps the ninja's row and clips but replaces stage 1's appearance list
    // with one of hero and guard, so the weapon sounds are what cannot be found.
    const Case cases[] = {
        {"no row 33", [](MissionKit& k) { erase_row(k, morvek_test::kFirstSheathNinjaKind); }, on(),
         "Missing ninja character"},
        {"no draw clip", [](MissionKit& k) { erase_clip(k, morvek_test::kSheathingClips[2]); }, on(),
         "Missing ninja sheathing motion 0x80e"},
        {"no row 135", [](MissionKit& k) { erase_row(k, morvek_test::kMurrethKind); },
         unarmed(UnarmedStyle::Murreth), "Missing Murreth character"},
        {"no 0x70d clip", [](MissionKit& k) { erase_clip(k, morvek_test::kFirstMurrethClip + 13); },
         unarmed(UnarmedStyle::Murreth), "Missing Murreth attack motion"},
        {"stage 1 without the ninja",
         [](MissionKit& k) { k.other_appearances[1] = {morvek_test::kHeroKind, morvek_test::kGuardKind}; }, on(),
         "Missing ninja weapon sounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh kit for each case keeps the removals from adding up. The game comes from the
        // shared kit, so the change is confined to the assets handed to configure.
        MissionKit kit;
        c.change(kit);
        const auto assets = kit.game_assets();
        ASSERT_TRUE(assets.ok()) << assets.error();
        Game game = MissionKit::shared();
        EXPECT_EQ(sheathing::configure(game, *assets, c.settings).error(), c.message);
    }
}

TEST(StowedMount, OnlyASheathedSwordOfTheTableHasOne) {
    Game game = morvek_test::MissionKit::shared();
    ASSERT_TRUE(sheathing::configure(game, CountedKit::shared().assets(), on()).ok());
    // base clones the configured player, so the sheathing state is present and game itself stays
    // unchanged. It puts the weapon away and the same number in slots 2 and 3, leaving hero,
    // weapon and slot as what the calls below vary.
    const auto base = [&](int16_t hero, int16_t weapon) {
        morvek_core::actor::Actor a = game.player_actor().clone();
        a.kind = hero;
        a.attribute &= uint16_t(~morvek_core::actor::kWeaponDrawn);
        for (const size_t slot : {2, 3}) a.weapons[slot] = morvek_core::actor::weapon::Weapon{.number = weapon};
        return a;
    };
    using morvek_core::math::Matrix;
    using morvek_core::math::Rotation;
    // The rotations are fixed-point with 4096 as one. For the first row, 3439² + 20² + 2225² is
    // 16777746, close to 4096² = 16777216, so its length is one up to rounding. The last three
    // numbers are the offset.
    const Matrix first{Rotation{{{3439, 20, -2225}, {-2225, 30, -3439}, {0, 4096, 36}}}, {-198, -535, 134}};
    const Matrix second{Rotation{{{-1167, 300, -3915}, {-3926, -89, 1163}, {0, 4084, 312}}}, {269, -134, 60}};
    const Matrix third{Rotation{{{-977, -583, 3935}, {3978, -143, 966}, {0, 4052, 601}}}, {-269, -119, 40}};
    // Hero, weapon and slot decide together: hero 0 has a mount for weapon 4 in slot 2 but none
    // for 19 in slot 3, while hero 1 has one for 19 in slot 2 and another for 4 in slot 3.
    EXPECT_EQ(sheathing::stowed_mount(base(0, 4), 2), (sheathing::Mount{1, first}));
    EXPECT_EQ(sheathing::stowed_mount(base(0, 19), 3), std::nullopt);
    EXPECT_EQ(sheathing::stowed_mount(base(1, 19), 2), (sheathing::Mount{0, second}));
    EXPECT_EQ(sheathing::stowed_mount(base(1, 4), 3), (sheathing::Mount{0, third}));
    EXPECT_EQ(sheathing::stowed_mount(base(1, 4), 1), std::nullopt);
    EXPECT_EQ(sheathing::stowed_mount(base(2, 4), 2), std::nullopt);
    EXPECT_EQ(sheathing::stowed_mount(base(0, 7), 2), std::nullopt);
    // From here each actor starts as base(0, 4), which has a mount in slot 2 above, and loses one
    // condition: the weapon being away, the sheathing state, or the sword in that slot. Each empty
    // result thus has a single cause.
    auto drawn = base(0, 4);
    drawn.attribute |= morvek_core::actor::kWeaponDrawn;
    EXPECT_EQ(sheathing::stowed_mount(drawn, 2), std::nullopt);
    auto bare = base(0, 4);
    bare.sheathing.reset();
    EXPECT_EQ(sheathing::stowed_mount(bare, 2), std::nullopt);
    auto empty = base(0, 4);
    empty.weapons[2].reset();
    EXPECT_EQ(sheathing::stowed_mount(empty, 2), std::nullopt);
}

}  // namespace

namespace {

// The kit's game with both edits from the disc, sheathed on the fifth
// update and walking ahead; its bytes after each stretch.
std::vector<morvek_assets::Bytes> play(Game& game, size_t updates) {
    std::vector<morvek_assets::Bytes> out;
    for (size_t t = 0; t < updates; ++t) {
        // The request follows game.tick, not t, so a copied or restored game gets the same input
        // at the same point of its own clock. Both latches are set before step so that this update
        // can act on them.
        if (game.player_actor().sheathing) game.player_actor().sheathing->latch(true, game.tick % 40 == 5);
        if (game.walking) game.walking->latch(true, true);
        const auto stepped = game.step(0x1000);
        EXPECT_TRUE(stepped.ok()) << stepped.error();
        // With 40 updates this saves after the 10th, 20th, 30th and 40th, four entries in all. The
        // first entry that differs tells in which stretch two plays parted.
        if (t % 10 == 9) out.push_back(morvek_assets::codec::encode(game));
    }
    return out;
}

TEST(SheathingConfigure, APlayWithBothEditsIsTheSameTwiceAndAcrossASave) {
    const CountedKit& kit = CountedKit::shared();
    Game game = morvek_test::MissionKit::shared();
    ASSERT_TRUE(sheathing::configure(game, kit.assets(), unarmed(UnarmedStyle::Murreth)).ok());
    ASSERT_TRUE(morvek_pc::walking::configure(game, kit.assets(), true).ok());
    // The copy is taken after both edits are configured and before any step, so the two start
    // alike. Playing game first also tests that stepping it does not change the copy.
    Game again = game;
    const auto first = play(game, 40);
    EXPECT_EQ(play(again, 40), first);
    // The sheathe request took: the weapon is away.
    EXPECT_FALSE(game.player_actor().attribute & morvek_core::actor::kWeaponDrawn);
    // The save is taken in mid-play with the weapon away, and the restored game is not configured
    // again, so the saved bytes have to carry all that the next 40 updates need.
    auto restored = morvek_assets::codec::decode<Game>(morvek_assets::codec::encode(game));
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(play(*restored, 40), play(game, 40));
}

}  // namespace
