#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/clip_builder.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace clip = morvek_test::clip;
using morvek_assets::motion::Clip;
using morvek_test::MissionKit;
using Bytes = std::vector<uint8_t>;
using ClipMotions = sheathing::Motions<Clip>;

// The hero's running clip (action 0x0600), forward speed 40.
constexpr int16_t kRunClip = clip::kSheathedWalk;

Game kit_game() {
    static const MissionKit kit;
    auto game = kit.game(7);
    EXPECT_TRUE(game.ok()) << game.error();
    return std::move(game).value();
}

// A clip of the kit's humanoid that no disc clip equals.
Clip fresh(int16_t id, int16_t duration = 20, int16_t forward = 0) {
    return morvek_test::humanoid_clip(id, duration, forward);
}

ClipMotions sheathing_motions() { return {fresh(900), fresh(901), fresh(902), fresh(903)}; }

const Clip& disc_clip(const Game& game, int16_t id) {
    return (*game.assets.motions)[morvek_test::clip_index(game.assets, id)];
}

sheathing::Settings on(uint16_t speed = 100) {
    sheathing::Settings s;
    s.enabled = true;
    s.speed = speed;
    return s;
}

// Installs the edit, failing the test when it refuses.
void sheathe_on(Game& game, uint16_t speed = 100) {
    sheathing::Settings s = on(speed);
    const auto r = game.set_player_sheathing(s, sheathing_motions());
    ASSERT_TRUE(r.ok()) << r.error();
}

void expect_refused(Game& game, const Status& result, const std::string& message, const Bytes& before) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), message);
    EXPECT_EQ(codec::encode(game), before);
}

TEST(ImportClip, FindsAnEqualClipAndAppendsToItsOwnList) {
    Game game = kit_game();
    const Game other = game;  // shares the clip list
    const size_t size = game.assets.motions->size();
    const Clip& idle = disc_clip(game, clip::kIdle);
    EXPECT_EQ(game.import_clip(idle), morvek_test::clip_index(game.assets, clip::kIdle));
    EXPECT_EQ(game.assets.motions->size(), size);

    // The same id with other keys is another clip.
    Clip changed = idle;
    changed.root.front().value[0] += 1;
    EXPECT_EQ(game.import_clip(changed), size);
    EXPECT_EQ(game.import_clip(changed), size);
    EXPECT_EQ(game.assets.motions->size(), size + 1);
    EXPECT_EQ(other.assets.motions->size(), size);
}

TEST(PlayerSheathing, SettingsAreClampedWhenApplied) {
    struct Case {
        uint16_t speed, visibility, damage;
        uint16_t want_speed, want_visibility, want_damage;
    };
    for (const Case c : {Case{100, 100, 100, 100, 100, 100}, Case{10, 300, 50, 25, 100, 100},
                         Case{500, 10, 1000, 200, 25, 400}}) {
        Game game = kit_game();
        sheathing::Settings s = on(c.speed);
        s.visibility = c.visibility;
        s.damage = c.damage;
        ASSERT_TRUE(game.set_player_sheathing(s, sheathing_motions()).ok());
        EXPECT_EQ(s.speed, c.want_speed);
        EXPECT_EQ(s.visibility, c.want_visibility);
        EXPECT_EQ(s.damage, c.want_damage);
        EXPECT_EQ(game.player_actor().sheathing->settings, s);
    }
}

TEST(PlayerSheathing, RefusalsAndOffWhenOffChangeNothing) {
    Game game = kit_game();
    const Bytes before = codec::encode(game);
    sheathing::Settings off;
    EXPECT_TRUE(game.set_player_sheathing(off, std::nullopt).ok());
    EXPECT_EQ(codec::encode(game), before);

    sheathing::Settings s = on();
    expect_refused(game, game.set_player_sheathing(s, std::nullopt), "Missing player sheathing motions", before);
    ClipMotions still_draw = sheathing_motions();
    still_draw.draw.duration = 0;
    expect_refused(game, game.set_player_sheathing(s, still_draw), "Invalid player sheathing animations", before);
    ClipMotions no_tracks = sheathing_motions();
    no_tracks.turn.bones.clear();
    expect_refused(game, game.set_player_sheathing(s, no_tracks), "Invalid player sheathing animations", before);
}

TEST(PlayerSheathing, OnAgainSwapsOnlyTheSettingsAndOffOnReusesTheClips) {
    Game game = kit_game();
    sheathe_on(game);
    const sheathing::State first = *game.player_actor().sheathing;
    const size_t size = game.assets.motions->size();
    EXPECT_EQ(first.motions.idle, size - 4);
    EXPECT_EQ(first.motions.sheathe, size - 1);

    ASSERT_TRUE(game.set_player_unarmed({{0x0700, disc_clip(game, clip::kCut)}}).ok());
    sheathing::Settings faster = on(150);
    ASSERT_TRUE(game.set_player_sheathing(faster, std::nullopt).ok());
    const sheathing::State& second = *game.player_actor().sheathing;
    EXPECT_EQ(second.settings.speed, 150);
    EXPECT_EQ(second.attacks.size(), 1u);
    EXPECT_EQ(second.motions, first.motions);

    sheathing::Settings off;
    ASSERT_TRUE(game.set_player_sheathing(off, std::nullopt).ok());
    EXPECT_FALSE(game.player_actor().sheathing);
    sheathe_on(game);
    EXPECT_EQ(game.player_actor().sheathing->motions, first.motions);
    EXPECT_TRUE(game.player_actor().sheathing->attacks.empty());
    EXPECT_EQ(game.assets.motions->size(), size);
}

TEST(PlayerSheathing, NewSpeedTakesEffectOnARunningPlayer) {
    Game game = kit_game();
    actor::Actor& p = game.player_actor();
    p.attribute &= uint16_t(~actor::kWeaponDrawn);
    p.rotation[1] = 0;
    p.motion.action = 0x0600;
    ASSERT_TRUE(p.motion.select_clip(morvek_test::clip_index(game.assets, kRunClip), *game.assets.motions).ok());
    sheathe_on(game, 50);
    EXPECT_EQ(game.player_actor().velocity[2], -20);  // forward speed 40 at half speed, facing -z
}

TEST(PlayerSheathing, OffDuringAnUnarmedAttackEndsItAndStandsArmed) {
    Game game = kit_game();
    sheathe_on(game);
    ASSERT_TRUE(game.set_player_unarmed({{0x0700, disc_clip(game, clip::kCut)}}).ok());
    actor::Actor& p = game.player_actor();
    p.attribute &= uint16_t(~actor::kWeaponDrawn);
    p.status = actor::state::State::Attack;
    p.motion.action = 0x0700;
    p.motion.clip = p.sheathing->attacks.front().clip;
    ASSERT_TRUE(p.unarmed_attack());
    // A refused Brennomar import during the attack changes nothing.
    const Bytes before = codec::encode(game);
    expect_refused(game, game.set_player_brennomar(morvek_test::brennomar_moves()),
                   "Finish the unarmed attack before changing its moveset", before);

    sheathing::Settings off;
    const auto r = game.set_player_sheathing(off, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error();
    const actor::Actor& after = game.player_actor();
    EXPECT_FALSE(after.sheathing);
    EXPECT_NE(after.attribute & actor::kWeaponDrawn, 0);
    EXPECT_EQ(uint16_t(after.motion.action), 0x0501);
    EXPECT_EQ(after.motion.clip, morvek_test::clip_index(game.assets, clip::kStance));
}

TEST(PlayerUnarmed, RefusedListsChangeNothing) {
    Game game = kit_game();
    const Bytes bare = codec::encode(game);
    const Clip cut = disc_clip(game, clip::kCut);
    expect_refused(game, game.set_player_unarmed({{0x0700, cut}}),
                   "Enable player sheathing before importing unarmed attacks", bare);

    sheathe_on(game);
    const Bytes before = codec::encode(game);
    const std::string bad = "Unarmed attacks require animated combat clips with valid hit timings";
    Clip flat = cut;
    flat.bones.clear();
    Clip untimed = fresh(904);
    const std::vector<std::vector<std::pair<int16_t, Clip>>> refused = {
        {},
        {{0x0701, cut}},
        {{0x0700, cut}, {0x070E, cut}},
        {{0x0700, cut}, {0x0710, cut}},
        {{0x0700, flat}},
        {{0x0700, cut}, {0x0701, untimed}},
    };
    for (const auto& list : refused) expect_refused(game, game.set_player_unarmed(list), bad, before);
}

TEST(PlayerUnarmed, InstallsMurrethAttacksAndFoldsTheirActions) {
    Game game = kit_game();
    sheathe_on(game);
    const Clip cut = disc_clip(game, clip::kCut);
    const Clip slash = disc_clip(game, clip::kSlash);
    const size_t size = game.assets.motions->size();
    ASSERT_TRUE(game.set_player_unarmed({{0x0700, cut}, {0x0707, slash}, {0x0712, cut}}).ok());
    const sheathing::State& s = *game.player_actor().sheathing;
    EXPECT_EQ(game.assets.motions->size(), size);  // disc clips are found, not copied
    ASSERT_EQ(s.attacks.size(), 3u);
    EXPECT_EQ(s.attacks[0].clip, morvek_test::clip_index(game.assets, clip::kCut));
    EXPECT_EQ(s.attacks[1].contacts, (std::array<std::optional<size_t>, 2>{}));
    EXPECT_EQ(s.loaded_style, sheathing::UnarmedStyle::Murreth);
    EXPECT_FALSE(s.attack_rest_yaw);
    EXPECT_EQ(s.unarmed_clip(0x0708), morvek_test::clip_index(game.assets, clip::kSlash));
}

TEST(PlayerBrennomar, InstallsTheTwelveMovesUnderImportedIds) {
    Game game = kit_game();
    sheathe_on(game);
    auto moves = morvek_test::brennomar_moves();
    moves.attacks[2].clip.sweep = 6;
    const size_t rows = game.assets.weapons.attacks.size();
    const size_t clips = game.assets.motions->size();
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    // A second import finds its clips and rows again.
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    EXPECT_EQ(game.assets.weapons.attacks.size(), rows + 12);
    EXPECT_EQ(game.assets.motions->size(), clips + 12);
    const sheathing::State& s = *game.player_actor().sheathing;
    ASSERT_EQ(s.attacks.size(), 12u);
    EXPECT_EQ(s.loaded_style, sheathing::UnarmedStyle::Brennomar);
    EXPECT_EQ(s.attack_rest_yaw, -512);
    const std::vector<int16_t> actions = {0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705,
                                          0x0780, 0x0706, 0x0709, 0x070D, 0x0711, 0x070C};
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(s.attacks[k].action, actions[k]);
        const Clip& c = (*game.assets.motions)[s.attacks[k].clip];
        EXPECT_EQ(uint16_t(c.id), uint16_t(moves.attacks[k].clip.id + 0x6000));
        EXPECT_EQ(s.attacks[k].contacts[0], moves.attacks[k].part);
        EXPECT_EQ(s.attacks[k].contacts[1], moves.attacks[k].secondary_part);
        const auto& row = game.assets.weapons.attacks[rows + k];
        EXPECT_EQ(row.clip, c.id);
        EXPECT_EQ(row.start, moves.attacks[k].attack.start);
    }
    EXPECT_EQ(int8_t((*game.assets.motions)[s.attacks[2].clip].sweep), -6);
    EXPECT_EQ(s.unarmed_clip(0x0712), s.attacks[10].clip);
    EXPECT_EQ(s.contact(s.attacks[1].clip), s.attacks[1].contacts);

    moves.rest_yaw.reset();
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    EXPECT_EQ(game.player_actor().sheathing->attack_rest_yaw, moves.attacks[0].clip.bones[0][0].value[1]);
}

TEST(PlayerBrennomar, RefusedMovesChangeNothing) {
    Game game = kit_game();
    const Bytes bare = codec::encode(game);
    expect_refused(game, game.set_player_brennomar(morvek_test::brennomar_moves()),
                   "Enable player sheathing before importing unarmed attacks", bare);
    sheathe_on(game);
    const Bytes before = codec::encode(game);
    auto eleven = morvek_test::brennomar_moves();
    eleven.attacks.pop_back();
    expect_refused(game, game.set_player_brennomar(eleven), "Not a supported Brennomar moveset", before);
    auto swapped = morvek_test::brennomar_moves();
    std::swap(swapped.attacks[0], swapped.attacks[1]);
    const auto r = game.set_player_brennomar(swapped);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("0xb8"), std::string::npos) << r.error();
    EXPECT_EQ(codec::encode(game), before);
    auto late = morvek_test::brennomar_moves();
    late.attacks[4].clip.bones[3].back().time = 241;
    expect_refused(game, game.set_player_brennomar(late), "Invalid Brennomar motion track 0xba", before);
}

TEST(PlayerWalk, RefusesClipsThatDoNotWalk) {
    Game game = kit_game();
    const Bytes before = codec::encode(game);
    Clip flat = fresh(905, 20, 30);
    flat.bones.clear();
    for (const Clip& c : {fresh(905, 20, 0), fresh(905, 0, 30), flat})
        expect_refused(game, game.set_player_walk(c), "Walking requires a moving, animated character clip", before);
}

TEST(PlayerWalk, InstallsOnceAndRunsAgainWhenRemoved) {
    struct Case {
        bool sheathed;
        bool walking;
        int16_t velocity;  // along z after the removal, facing -z
    };
    for (const Case c : {Case{false, true, -40}, Case{true, true, -20}, Case{false, false, 7}}) {
        SCOPED_TRACE(c.sheathed * 2 + c.walking);
        Game game = kit_game();
        if (c.sheathed) sheathe_on(game, 50);
        const Clip walk = fresh(906, 24, 30);
        ASSERT_TRUE(game.set_player_walk(walk).ok());
        const size_t size = game.assets.motions->size();
        ASSERT_TRUE(game.set_player_walk(walk).ok());
        EXPECT_EQ(game.assets.motions->size(), size);
        ASSERT_TRUE(game.walking);
        EXPECT_EQ(*game.walking, (walking::State{size - 1, false}));

        actor::Actor& p = game.player_actor();
        p.rotation[1] = 0;
        p.velocity = {0, 0, 7};
        if (c.sheathed) p.attribute &= uint16_t(~actor::kWeaponDrawn);
        if (c.walking) {
            p.motion.action = 0x0600;
            ASSERT_TRUE(p.motion.select_clip(game.walking->clip, *game.assets.motions).ok());
        }
        const std::optional<size_t> playing = p.motion.clip;
        ASSERT_TRUE(game.set_player_walk(std::nullopt).ok());
        EXPECT_FALSE(game.walking);
        const actor::Actor& after = game.player_actor();
        EXPECT_EQ(after.velocity[2], c.velocity);
        if (c.walking) {
            EXPECT_EQ(after.motion.clip, morvek_test::clip_index(game.assets, kRunClip));
        } else {
            EXPECT_EQ(after.motion.clip, playing);
        }
    }
}

TEST(PlayerWalk, RemovalWithoutARunningClipIsRefused) {
    Game game = kit_game();
    ASSERT_TRUE(game.set_player_walk(fresh(906, 24, 30)).ok());
    // No running registration anywhere.
    for (auto& c : game.assets.characters)
        std::erase_if(c.motions, [](const auto& r) { return uint16_t(r.action) == 0x0600; });
    std::erase_if(game.assets.registrations, [](const auto& r) { return uint16_t(r.action) == 0x0600; });
    actor::Actor& p = game.player_actor();
    p.motion.action = 0x0600;
    ASSERT_TRUE(p.motion.select_clip(game.walking->clip, *game.assets.motions).ok());
    const Bytes before = codec::encode(game);
    expect_refused(game, game.set_player_walk(std::nullopt), "Player running motion is missing", before);
}

}  // namespace
}  // namespace morvek_core::game
