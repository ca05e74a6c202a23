// Alternate player deaths over the kit: the clips the disc gives, the roll
// and its candidates, the replay's frame numbers, slide, rest and stop, the
// parts of the frame, the checks of a restored state, and determinism.
#include "pc/visuals/death/death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/sheathing/sheathing.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace death_replay_test {
namespace {

namespace death = morvek_pc::visuals::death;
namespace part = morvek_pc::visuals::interpolation::part;
using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_test::MissionKit;
using State = morvek_core::actor::state::State;

// The kit's death clips in load order: the heroes' rows (0x1100 and 0x1101
// on the death clip, then 0x1100 on the knockdown), then one per ninja row.
const std::vector<int16_t> kLoaded = {morvek_test::clip::kDeath, morvek_test::clip::kKnockdown, 0x420, 0x421, 0x422};

const death::Deaths& loaded() {
    static const death::Deaths deaths = death::Deaths::load(morvek_test::CountedKit::shared().assets()).value();
    return deaths;
}

// The kit's game with its player just dead on the open floor, in the death
// clip's fifth frame.
Game dead_game(uint32_t seed = 0x12345678, uint64_t tick = 1000) {
    Game game = MissionKit::shared();
    Actor& p = game.player_actor();
    p.health = 0;
    p.status = State::Dead;
    p.motion.action = 0x1100;
    p.motion.clip = morvek_test::clip_index(game.assets, morvek_test::clip::kDeath);
    p.motion.count = 5;
    p.motion.loops = 0;
    p.map.height = 0;
    p.map.attributes = 0;
    p.velocity = {0, 0, 0};
    p.rotation = {0, 0, 0};
    p.position = {20000, 0, -20000};
    p.severed.reset();
    game.cinematic.active = false;
    game.moveset.key.reset();
    game.random.seed = seed;
    game.tick = tick;
    return game;
}

size_t index_of(int16_t id) {
    return size_t(std::find(kLoaded.begin(), kLoaded.end(), id) - kLoaded.begin());
}

TEST(DeathsLoad, TheHeroAndNinjaDeathClipsInTableOrderEachOnce) {
    std::vector<int16_t> ids;
    for (const auto& c : loaded().clips) ids.push_back(c.id);
    EXPECT_EQ(ids, kLoaded);
    EXPECT_EQ(loaded().clips[3].side_speed, 15);
    EXPECT_FALSE(loaded().death);
    EXPECT_FALSE(loaded().frame);
}

TEST(DeathsLoad, EachMissingPieceOfTheDiscIsNamed) {
    struct Case {
        const char* name;
        void (*change)(MissionKit&);
        std::string message;  // empty: the asset reader's own for the hero file
    };
    const Case cases[] = {
        {"a ninja death clip gone",
         [](MissionKit& k) {
             for (auto& [name, clips] : k.disc.motions)
                 std::erase_if(clips, [](const auto& c) { return c.id == 0x421; });
         },
         "Missing player/ninja death motion"},
        {"no hero motion file", [](MissionKit& k) { k.disc.motions.erase("VENDARYO"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionKit kit;
        c.change(kit);
        const auto assets = kit.game_assets();
        ASSERT_TRUE(assets.ok()) << assets.error();
        const auto deaths = death::Deaths::load(*assets);
        ASSERT_FALSE(deaths.ok());
        const std::string expected =
            c.message.empty() ? assets->asset(death::kHeroDeathMotions).error() : c.message;
        EXPECT_EQ(deaths.error(), expected);
    }
}

// The roll for seed 0x12345678 at update 1000 (SplitMix64 of their XOR):
// 31, and candidate (h div 100) mod 4 = 2, which is 0x421 of the four clips
// other than the death clip the player plays.
TEST(DeathsTick, TheRollChanceCandidatesAndEligibility) {
    struct Case {
        const char* name;
        uint16_t chance;
        void (*change)(Game&);
        bool replay;
        int16_t clip;  // the chosen clip with a replay
    };
    const auto none = [](Game&) {};
    const Case cases[] = {
        {"chance 31 misses the roll of 31", 31, none, false, 0},
        {"chance 32 takes it", 32, none, true, 0x421},
        {"chance 0", 0, none, false, 0},
        {"chance 150 counts as 100", 150, none, true, 0x421},
        {"in a cinematic", 100, [](Game& g) { g.cinematic.active = true; }, false, 0},
        {"held in a stealth kill", 100, [](Game& g) { g.player_actor().motion.action = 0x1109; }, false, 0},
        {"with another moveset", 100, [](Game& g) { g.moveset.key = 20; }, false, 0},
        {"another kind", 100, [](Game& g) { g.player_actor().kind = 2; }, false, 0},
        {"another status", 100, [](Game& g) { g.player_actor().status = State::Damaged; }, false, 0},
        {"another action", 100, [](Game& g) { g.player_actor().motion.action = 0x1008; }, false, 0},
        {"in the air", 100, [](Game& g) { g.player_actor().map.height = 1; }, false, 0},
        {"on ground bit 0x0100", 100, [](Game& g) { g.player_actor().map.attributes = 0x0100; }, false, 0},
        {"on ground bit 0x0004", 100, [](Game& g) { g.player_actor().map.attributes = 0x0004; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = dead_game();
        c.change(game);
        const Game before = game;
        death::Deaths deaths = loaded();
        ASSERT_TRUE(deaths.tick(game, c.chance).ok());
        EXPECT_EQ(game, before);  // the game, its generator included, untouched
        ASSERT_TRUE(deaths.death);
        const death::Death& d = *deaths.death;
        EXPECT_EQ(d.root, game.player_actor().root_model);
        EXPECT_EQ(d.last_tick, 1000u);
        EXPECT_EQ(d.motion.has_value(), c.replay);
        EXPECT_EQ(d.blood.has_value(), c.replay);
        EXPECT_EQ(deaths.frame.has_value(), c.replay);
        // Count 5 of a clip from frame 0: five updates back.
        EXPECT_EQ(d.started, 1000u - 4);
        if (c.replay) {
            EXPECT_EQ(*d.motion->clip, index_of(c.clip));
            EXPECT_EQ(d.motion->mask, 0xFFFFFFFFu);
        }
    }
}

TEST(DeathsTick, NoCandidateWhenEveryClipIsTheOnePlayed) {
    Game game = dead_game();
    death::Deaths deaths = loaded();
    const auto death_clip = deaths.clips[0];
    for (auto& c : deaths.clips) c = death_clip;
    ASSERT_TRUE(deaths.tick(game, 100).ok());
    ASSERT_TRUE(deaths.death);
    EXPECT_FALSE(deaths.death->motion);
}

TEST(DeathsTick, AFinishedGameDeathShowsTheChosenClipsLastFrameAtOnce) {
    Game game = dead_game();
    game.player_actor().motion.loops = 1;
    death::Deaths deaths = loaded();
    ASSERT_TRUE(deaths.tick(game, 100).ok());
    const auto& k = deaths.clips[index_of(0x421)];
    EXPECT_EQ(deaths.death->started, 1000u - uint64_t(k.duration));
    // At the last frame on the ground: at rest from the first update.
    EXPECT_TRUE(deaths.death->rest);
}

// A replay chosen at update 1000 (0x421: 30 frames, sideways 15 an update).
struct Replay {
    Game game = dead_game();
    death::Deaths deaths = loaded();

    Replay() { EXPECT_TRUE(deaths.tick(game, 100).ok()); }
    morvek_assets::Status at(uint64_t tick) {
        game.tick = tick;
        return deaths.tick(game, 100);
    }
    const death::Death& d() const { return *deaths.death; }
};

TEST(DeathsPlay, FramesSlideRestAndKeepTheRestingPlacement) {
    Replay r;
    const auto& k = r.deaths.clips[index_of(0x421)];
    const auto step = r.game.math.velocity(0, k.forward_speed, k.side_speed);
    ASSERT_NE(step.x, 0);
    // The deciding update does not slide; each later one does.
    EXPECT_EQ(r.d().matrix.translation.x, 20000);
    ASSERT_TRUE(r.at(1001).ok());
    EXPECT_EQ(r.d().matrix.translation.x, 20000 + step.x);
    EXPECT_FALSE(r.d().rest);
    // The same update again builds nothing new.
    const auto again = r.deaths;
    ASSERT_TRUE(r.at(1001).ok());
    EXPECT_EQ(r.deaths, again);
    // Past the last frame the clip holds it and the body rests.
    ASSERT_TRUE(r.at(1100).ok());
    ASSERT_TRUE(r.d().rest);
    const Matrix rest = *r.d().rest;
    EXPECT_EQ(rest, r.d().matrix);
    r.game.player_actor().position.y = -300;
    r.game.player_actor().velocity[1] = 40;
    for (uint64_t t = 1101; t < 1110; ++t) ASSERT_TRUE(r.at(t).ok());
    EXPECT_EQ(r.d().matrix, rest);
    EXPECT_EQ(*r.d().rest, rest);
    // While it played, the blood followed the body.
    ASSERT_TRUE(r.deaths.frame->presented);
    EXPECT_TRUE((*r.deaths.frame->presented)->resting);
}

// The slide of the update after the deciding one, from a start on the
// kit's terrain.
TEST(DeathsPlay, TheSlideKeepsToLowGroundWithoutWallsOrRefusedSurfaces) {
    struct Case {
        const char* name;
        morvek_core::math::Vector3<int32_t> start;
        bool moves;
    };
    const Case cases[] = {
        {"open floor", {20000, 0, -20000}, true},
        {"a 500 step", {20000, -500, -20000}, true},
        {"a 501 step", {20000, -501, -20000}, false},
        {"off the floor", {20000, 0, 10000}, false},
        {"onto the wading pool", {morvek_test::kKitPoolX + 200, 0, morvek_test::kKitPoolZ + 200}, false},
        {"onto the raised block", {morvek_test::kBlockX - 100, 0, morvek_test::kBlockZ + 900}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = dead_game();
        game.player_actor().position = c.start;
        death::Deaths deaths = loaded();
        // The clip moves 300 sideways (+x at yaw 0) an update.
        for (auto& k : deaths.clips) {
            k.forward_speed = 0;
            k.side_speed = 300;
        }
        ASSERT_TRUE(deaths.tick(game, 100).ok());
        game.tick = 1001;
        ASSERT_TRUE(deaths.tick(game, 100).ok());
        const auto& at = deaths.death->matrix.translation;
        if (c.moves) {
            EXPECT_EQ(at.x, c.start.x + 300);
            EXPECT_EQ(at.y, 0);  // on the ground
        } else {
            EXPECT_EQ(at, c.start);
        }
    }
}

TEST(DeathsPlay, AnotherClipStopsTheReplayForGoodAndLifeForgetsIt) {
    Replay r;
    r.game.player_actor().motion.clip = morvek_test::clip_index(r.game.assets, morvek_test::clip::kKnockdown);
    ASSERT_TRUE(r.at(1001).ok());
    ASSERT_TRUE(r.deaths.death);
    EXPECT_FALSE(r.d().motion);
    EXPECT_FALSE(r.deaths.frame);
    EXPECT_TRUE(r.d().blood);
    r.game.player_actor().motion.clip = morvek_test::clip_index(r.game.assets, morvek_test::clip::kDeath);
    ASSERT_TRUE(r.at(1002).ok());
    EXPECT_FALSE(r.d().motion);
    // Time going back decides again; a live player has none.
    ASSERT_TRUE(r.at(900).ok());
    EXPECT_TRUE(r.d().motion);
    EXPECT_EQ(r.d().last_tick, 900u);
    r.game.player_actor().health = 5;
    ASSERT_TRUE(r.at(901).ok());
    EXPECT_FALSE(r.deaths.death);
    EXPECT_FALSE(r.deaths.frame);
    r.deaths.reset();
    EXPECT_EQ(r.deaths.clips, loaded().clips);
}

TEST(DeathsPlay, TheFrameHoldsTheBodyTheSheathedSwordAndTheSeveredArm) {
    Game game = dead_game();
    Actor& p = game.player_actor();
    ASSERT_GE(p.models.size(), 3u);
    // A sheathed sword in slot 2 of hero 0: part 1 with the fixed offset.
    p.sheathing.emplace();
    p.attribute &= uint16_t(~0x40);
    morvek_core::actor::weapon::Weapon sword;
    sword.number = 19;
    sword.model = p.models[0];  // any coordinate: the fixed placement ignores it
    p.weapons[2] = sword;
    // The severed part 2 keeps the game's placement.
    morvek_core::game::dismemberment::Part cut;
    cut.index = 2;
    p.severed = cut;
    death::Deaths deaths = loaded();
    ASSERT_TRUE(deaths.tick(game, 100).ok());
    ASSERT_TRUE(deaths.frame);
    const auto& parts = deaths.frame->parts;
    const auto key = [&](size_t node, int16_t model, bool presented) {
        return morvek_pc::visuals::interpolation::Part{part::Actor{p.id, node, model, presented}};
    };
    for (const bool presented : {false, true}) {
        ASSERT_TRUE(parts.contains(key(p.models[1], p.drawn_mesh_kind, presented)));
        ASSERT_TRUE(parts.contains(key(p.models[2], p.drawn_mesh_kind, presented)));
        EXPECT_EQ(parts.at(key(p.models[2], p.drawn_mesh_kind, presented)), game.scene.models[p.models[2]].local);
        const auto mount = morvek_pc::sheathing::stowed_mount(p, 2);
        ASSERT_TRUE(mount);
        EXPECT_EQ(mount->part, 1u);
        EXPECT_EQ(parts.at(key(sword.model, 19, presented)),
                  Matrix::compose(parts.at(key(p.models[1], p.drawn_mesh_kind, presented)), mount->matrix));
    }
    EXPECT_EQ(deaths.frame->view, game.view);
}

TEST(DeathsState, ARestoredReplayOutsideTheClipsIsRefusedAndBrokenGamesAreNamed) {
    Replay r;
    const auto bytes = morvek_assets::codec::encode(r.deaths);
    const auto back = morvek_assets::codec::decode<death::Deaths>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, r.deaths);
    death::Deaths broken = r.deaths;
    broken.death->motion->clip = broken.clips.size();
    EXPECT_EQ(morvek_assets::codec::decode<death::Deaths>(morvek_assets::codec::encode(broken)).error(),
              "Invalid death replay state");

    struct Case {
        const char* name;
        void (*change)(Game&);
        std::string message;
    };
    const Case cases[] = {
        {"player clip", [](Game& g) { g.player_actor().motion.clip = 99999; }, "Missing player clip 99999"},
        {"character", [](Game& g) { g.player_actor().definition = 9999; }, "Missing player character 9999"},
        {"severed part",
         [](Game& g) {
             morvek_core::game::dismemberment::Part cut;
             cut.index = 999;
             g.player_actor().severed = cut;
         },
         "Missing player part 999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay s;
        c.change(s.game);
        EXPECT_EQ(s.at(1001).error(), c.message);
    }
}

TEST(DeathsState, SixHundredUpdatesTwiceAndAcrossARoundTripGiveTheSameBytes) {
    const auto run = [](uint64_t from, uint64_t to, death::Deaths deaths) {
        Game game = dead_game();
        for (uint64_t t = from; t < to; ++t) {
            game.tick = t;
            // The game's own motion stays in its clip; the body keeps falling
            // while its height changes now and then.
            game.player_actor().map.height = (t % 97 == 0) ? 30 : 0;
            EXPECT_TRUE(deaths.tick(game, 100).ok());
        }
        return deaths;
    };
    const death::Deaths a = run(1000, 1600, loaded());
    const death::Deaths b = run(1000, 1600, loaded());
    EXPECT_EQ(morvek_assets::codec::encode(a), morvek_assets::codec::encode(b));
    ASSERT_TRUE(a.death && a.death->motion && a.death->blood);
    // Saved at 1300, restored and continued: the same bytes at the end.
    const death::Deaths half = run(1000, 1300, loaded());
    const auto restored = morvek_assets::codec::decode<death::Deaths>(morvek_assets::codec::encode(half));
    ASSERT_TRUE(restored.ok()) << restored.error();
    const death::Deaths c = run(1300, 1600, *restored);
    EXPECT_EQ(morvek_assets::codec::encode(c), morvek_assets::codec::encode(a));
}

}  // namespace
}  // namespace death_replay_test
