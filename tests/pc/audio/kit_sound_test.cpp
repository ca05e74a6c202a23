// What a player hears on the disc kit_disc writes: the sounds its full-cast
// mission asks for over the trace input (steps, blows, the guard's alert, a
// death) and the menus' sounds, each played alone through the mixer, and the
// whole fight mixed as the window mixes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "assets/audio/bank.h"
#include "audio/mixer.h"
#include "pc/audio/audio.h"
#include "pc/session/options.h"
#include "pc/session/replay.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::audio {
namespace {

using morvek_assets::audio::bank::Bank;

constexpr uint32_t kRate = 48000;
// A tenth of a second at the rate: every kit sound speaks within it.
constexpr size_t kListen = kRate / 10;
// About -40 dB of full scale.
constexpr float kAudible = 0.01f;

// The loudest sample of one sound played alone from its bank.
float peak(std::shared_ptr<const Bank> bank, uint16_t number, uint8_t velocity, uint8_t pan) {
    morvek_audio::Mixer mixer = morvek_audio::Mixer::make(kRate);
    mixer.play_from(std::move(bank), number, velocity, pan);
    float most = 0.0f;
    for (size_t i = 0; i < kListen; ++i) {
        const auto frame = mixer.frame();
        most = std::max({most, std::fabs(frame[0]), std::fabs(frame[1])});
    }
    return most;
}

// The player's kit: its disc as kit_disc writes it.
morvek_test::MissionKit players_kit() {
    morvek_test::MissionKit kit(true);
    kit.library = true;
    return kit;
}

TEST(KitSound, EverySoundTheTraceFightAsksForIsHeard) {
    const auto assets = players_kit().game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    session::Equipment equipment = session::kDefaultEquipment;
    auto game = options.load_equipped(*assets, session::kDefaultSeed, equipment);
    ASSERT_TRUE(game.ok()) << game.error();
    const auto own = game_bank(*assets, *game, 0, 0);
    ASSERT_TRUE(own.ok()) << own.error();
    const auto bank = std::make_shared<const Bank>(*own);
    const auto runs = session::parse_inputs(morvek_test::kKitTraceInputs);
    ASSERT_TRUE(runs.ok()) << runs.error();

    // Each number asked for, with the bank that plays it.
    std::map<std::pair<uint16_t, const void*>, morvek_core::audio::SourcedSound> asked;
    // The whole fight as the window mixes it, an update a thirtieth of a
    // second.
    morvek_audio::Mixer whole = morvek_audio::Mixer::make(kRate);
    whole.set_bank(bank);
    float loudest = 0.0f;
    for (const session::InputRun& run : *runs)
        for (uint32_t i = 0; i < run.ticks && game->events.outcome == morvek_core::game::events::Outcome::Running;
             ++i) {
            const auto moved = game->begin_update(run.buttons, morvek_core::drawing::Step::Normal, false);
            ASSERT_TRUE(moved.ok()) << moved.error();
            if (*moved) {
                ASSERT_TRUE(game->finish_recorded_update(true).ok());
            }
            // The requests the window sends, as it gathers them.
            std::vector<morvek_core::effects::Sound> extra;
            for (const auto* sound : visuals::death::blood::sounds(game->effects, nullptr)) extra.push_back(*sound);
            const auto sounds = game->audio(std::nullopt, extra, std::nullopt);
            ASSERT_TRUE(sounds.ok()) << sounds.error();
            for (const auto& s : *sounds) {
                asked.try_emplace({s.sound.number, s.voice.get()}, s);
                if (s.voice) whole.play_from(s.voice->bank, s.sound.number, s.sound.volume, s.sound.pan);
                else whole.play(s.sound.number, s.sound.volume, s.sound.pan);
            }
            for (size_t f = 0; f < kRate / 30; ++f) {
                const auto frame = whole.frame();
                loudest = std::max({loudest, std::fabs(frame[0]), std::fabs(frame[1])});
            }
        }

    // The guards cut the hero down: steps, blows, cries and the guard's
    // voices were all asked for.
    EXPECT_EQ(game->events.outcome, morvek_core::game::events::Outcome::GameOver);
    EXPECT_GE(asked.size(), 10u);
    // A dozen guards' call in one update adds up; with the music's peak of
    // one half on top the fight still stays under full scale.
    EXPECT_LT(loudest, 0.5f);
    for (const auto& [key, s] : asked)
        EXPECT_GT(peak(s.voice ? s.voice->bank : bank, s.sound.number, 127, 64), kAudible)
            << "sound " << s.sound.number << (s.voice ? " of an imported voice set" : "");
}

// The title menu's sounds on the kit: a choice, a move, a confirmation.
TEST(KitSound, TheTitleMenusSoundsAreHeard) {
    auto m = morvek_test::kit_frontend();
    ASSERT_TRUE(m.frontend);
    frontend::Frontend& f = *m.frontend;
    f.events.clear();
    ASSERT_TRUE(f.menu_bank(m.assets).ok());
    ASSERT_EQ(f.events.size(), 1u);
    const auto* loaded = std::get_if<frontend::Event::Bank>(&f.events[0].value);
    ASSERT_TRUE(loaded && loaded->bank);
    const std::shared_ptr<const Bank> bank = loaded->bank;
    f.events.clear();
    f.page = frontend::Page{};
    f.page_ticks = 0;
    f.title.frame = 50;
    for (const campaign::Command c : {campaign::Command::Start, campaign::Command::Down, campaign::Command::Confirm})
        ASSERT_TRUE(f.action(c, m.campaign, m.assets).ok());
    std::vector<int16_t> effects;
    for (const frontend::Event& e : f.events)
        if (const auto* effect = std::get_if<frontend::Event::Effect>(&e.value)) effects.push_back(effect->number);
    ASSERT_EQ(effects.size(), 3u);
    for (const int16_t number : effects)
        EXPECT_GT(peak(bank, uint16_t(number), 126, 64), kAudible) << "menu sound " << number;
}

}  // namespace
}  // namespace morvek_pc::audio
