#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/voice.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

using audio::Sound;
using audio::SourcedSound;
using morvek_assets::audio::voice::Dialect;
using morvek_assets::audio::voice::VoiceSet;
using morvek_test::MissionKit;
using V3 = math::Vector3<int32_t>;

// The kit's game with its guard awake 1000 ahead of the player (on the
// player's facing), the player facing 0 at the origin of its own ears.
struct Cues {
    Game game = MissionKit::shared();
    size_t guard = 0;

    Cues() {
        for (size_t id : game.roster.live)
            if (id != game.player && game.roster.get(id)->kind == morvek_test::kGuardKind) guard = id;
        EXPECT_NE(guard, game.player);
        guard_actor().attribute &= uint16_t(~actor::kDormant);
        game.intelligence.voices.clear();
        game.effects.damage_flashes.clear();
        game.camera.mode = 0;
        actor::Actor& p = game.player_actor();
        p.rotation[1] = 0;
    }
    actor::Actor& guard_actor() { return *game.roster.get_mut(guard); }
    audio::Listener ears() const {
        const actor::Actor& p = game.player_actor();
        return {p.position, p.rotation[1], std::nullopt};
    }
    // A request as the actor code makes it, heard at the player.
    void voice(size_t actor, int16_t sound, std::optional<V3> at = std::nullopt) {
        const actor::Actor* a = game.roster.get(actor);
        game.intelligence.voices.push_back({actor, sound, at.value_or(a ? a->position : V3{}), ears()});
    }
    V3 ahead(int32_t z) const {
        V3 p = game.player_actor().position;
        p.z -= z;
        return p;
    }
    std::vector<SourcedSound> run(std::vector<effects::Sound> extra = {},
                                  std::optional<audio::BurningSound> burning = std::nullopt,
                                  std::optional<audio::Listener> listener = std::nullopt) {
        auto r = game.audio(listener, extra, burning);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : std::vector<SourcedSound>{};
    }
};

// The guard's voice set: 6 + its kind's place in the appearance list.
uint16_t guard_set(const Game& game) {
    const auto at = std::find(game.appearance.begin(), game.appearance.end(), morvek_test::kGuardKind);
    return uint16_t(6 + (at - game.appearance.begin()));
}

TEST(GameAudio, PhasesInOrder) {
    Cues c;
    const uint16_t set = guard_set(c.game);
    c.voice(c.guard, 3, c.ahead(1000));       // near: full level
    c.voice(c.game.player, 7);                // the player's own: unplaced
    c.voice(c.guard, 0x0123, c.ahead(1000));  // a complete number
    c.voice(c.game.player + 1000, 3);         // no such actor: skipped
    c.game.effects.damage_flashes.push_back(c.ahead(500));
    const auto sounds = c.run({{c.ahead(500), 27}, {c.ahead(100000), 11}, {c.ahead(100000), 27}});
    const std::vector<SourcedSound> expected = {
        {{uint16_t(3 + 16 * set), 126, 64}, nullptr},
        {{uint16_t(7 + 16 * 5), 126, 64}, nullptr},
        {{0x0123, 126, 64}, nullptr},
        {{27, 126, 64}, nullptr},  // the cut part landing nearby
        {{11, 126, 64}, nullptr},  // the HUD cursor, never placed
        {{57, 126, 64}, nullptr},  // the fire, by the ordinary rule
    };
    EXPECT_EQ(sounds, expected);
}

TEST(GameAudio, VoiceSetNumbers) {
    Cues c;
    actor::Actor& g = c.guard_actor();
    g.sound_kind = 9;
    c.voice(c.guard, 2, c.ahead(10));
    // The draw sound of an edited sheathing uses its weapon program.
    actor::Actor& p = c.game.player_actor();
    p.sheathing.emplace();
    p.sheathing->weapon_program = 11;
    p.motion.action = 0x080E;
    c.voice(c.game.player, 1);
    c.voice(c.game.player, 2);  // kind 2 keeps the hero's set
    const auto sounds = c.run();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].sound.number, 2 + 16 * 9);
    EXPECT_EQ(sounds[1].sound.number, 1 + 16 * 11);
    EXPECT_EQ(sounds[2].sound.number, 2 + 16 * 5);
}

TEST(GameAudio, CinematicsAndDormancyDropCharacterVoices) {
    for (const bool cinematic : {true, false}) {
        SCOPED_TRACE(cinematic);
        Cues c;
        if (cinematic)
            c.game.cinematic.was_active = true;
        else
            c.guard_actor().attribute |= actor::kDormant;
        for (int16_t k : {5, 6, 15, 0x0020}) c.voice(c.guard, k, c.ahead(10));
        const auto sounds = c.run();
        const uint16_t set = guard_set(c.game);
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_EQ(sounds[0].sound.number, 5 + 16 * set);
        EXPECT_EQ(sounds[1].sound.number, 0x0020);
    }
}

TEST(GameAudio, ImportedVoicesAndTheSecondGameDialect) {
    struct Case {
        int16_t kind;
        int16_t health;
        uint16_t number;
        bool character;  // from the key −2 set
    };
    const Case cases[] = {{3, 10, 3, false}, {8, 10, 14, true}, {8, 0, 15, true}, {12, 10, 7, true},
                          {15, 10, 6, true}, {6, 0, 13, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        Cues c;
        auto equipment = std::make_shared<const VoiceSet>(VoiceSet{nullptr, Dialect::Dravel});
        auto character = std::make_shared<const VoiceSet>(VoiceSet{nullptr, Dialect::Morvek2});
        auto sets = std::make_shared<morvek_assets::stage::VoiceSets>();
        (*sets)[-1] = equipment;
        (*sets)[-2] = character;
        c.game.assets.voice_sets = sets;
        c.game.player_actor().health = k.health;
        c.voice(c.game.player, k.kind);
        const auto sounds = c.run();
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].sound.number, k.number);
        EXPECT_EQ(sounds[0].voice, k.character ? character : equipment);
    }
    // Without the −2 set, the installed moveset's key answers.
    Cues c;
    auto own = std::make_shared<const VoiceSet>(VoiceSet{nullptr, Dialect::Dravel});
    auto sets = std::make_shared<morvek_assets::stage::VoiceSets>();
    (*sets)[33] = own;
    c.game.assets.voice_sets = sets;
    c.voice(c.game.player, 8);
    EXPECT_EQ(c.run().front().voice, nullptr);
    c.game.moveset.key = 33;
    const auto sounds = c.run();
    EXPECT_EQ(sounds.front().voice, own);
    EXPECT_EQ(sounds.front().sound.number, 8);
}

TEST(GameAudio, ListenersAndBurningSettings) {
    Cues c;
    c.voice(c.guard, 0x0040, c.ahead(5000));
    // The request's own listener turned by 1000: panned right.
    c.game.intelligence.voices.back().listener.heading = -1000;
    EXPECT_EQ(c.run().front().sound.pan, 126);
    // An override replaces it.
    audio::Listener turned = c.ears();
    turned.heading = 1000;
    EXPECT_EQ(c.run({}, std::nullopt, turned).front().sound.pan, 2);
    // The extra sounds hear through the camera's look-around offset.
    c.game.intelligence.voices.clear();
    c.game.camera.mode = camera::kModeLook;
    c.game.camera.direction[1] = -1000;
    EXPECT_EQ(c.run({{c.ahead(5000), 30}}).front().sound.pan, 126);
    // Fires with the user's settings: 44 at any distance when not spatial.
    c.game.effects.damage_flashes = {c.ahead(50000), c.ahead(100)};
    audio::BurningSound flat;
    flat.spatial = false;
    const auto fires = c.run({}, flat);
    ASSERT_EQ(fires.size(), 2u);
    EXPECT_EQ(fires[0].sound, (Sound{57, 44, 64}));
    // Without them the far fire is beyond hearing.
    EXPECT_EQ(c.run().size(), 1u);
}

TEST(GameAudio, AnUpdatesOwnSoundsArrive) {
    Game game = MissionKit::shared();
    game.player_actor().inventory[1] = 1;
    game.player_actor().inventory[3] = 1;
    ASSERT_TRUE(game.step(0).ok());
    ASSERT_TRUE(game.step(0x0001).ok());  // a panel step
    const auto sounds = game.audio(std::nullopt, game.effects.sounds, std::nullopt);
    ASSERT_TRUE(sounds.ok()) << sounds.error();
    EXPECT_TRUE(std::any_of(sounds.value().begin(), sounds.value().end(), [](const SourcedSound& s) {
        return s.sound == Sound{11, 126, 64} && s.voice == nullptr;
    }));
}

TEST(GameAudio, TheHostsListIsEmptiedFirst) {
    Cues c;
    c.voice(c.game.player, 3);
    std::vector<SourcedSound> out(5);
    ASSERT_TRUE(c.game.audio(out, std::nullopt, {}, std::nullopt).ok());
    EXPECT_EQ(out, (std::vector<SourcedSound>{{{3 + 16 * 5, 126, 64}, nullptr}}));
}

}  // namespace
}  // namespace morvek_core::game
