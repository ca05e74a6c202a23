// The main window's audio front: the mission's effect bank, the sound
// catalogue, which music plays on which campaign screen, music streamed from
// the disc without blocking the main thread, and the play time of the
// current track so it resumes at the right place after a rewind, a save
// state or fast-forward. Everything reaches the audio thread as a command.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "assets/audio/bank.h"
#include "assets/audio/catalog.h"
#include "assets/audio/stream.h"
#include "assets/result.h"
#include "pc/audio/loader.h"
#include "pc/audio/output.h"
#include "pc/audio/state.h"
#include "pc/music/morvek2.h"
#include "pc/settings/preferences.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::campaign {
struct Campaign;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::audio {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::audio::bank::Bank;
using morvek_assets::audio::catalog::Catalog;
using morvek_assets::audio::stream::Clip;
using morvek_assets::audio::stream::Track;

using Clock = std::chrono::steady_clock;

class Audio {
public:
    // The system's output and a loader on the disc image.
    static Result<Audio> create(const std::filesystem::path& disc_path, const morvek_assets::game::GameAssets& assets,
                                const campaign::Campaign& campaign);
    // Over an output and a loader the caller built.
    static Result<Audio> create(output::Output output, loader::Loader loader,
                                const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign);

    // Once per frame: play time, a loaded track started, released handles
    // dropped.
    void poll();
    // None stops the music.
    void track(std::optional<Track> next);
    void music(uint8_t number);
    void screen(uint16_t number);
    // A new bank and catalogue, the music stopped; a failure changes nothing.
    Status reload(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign);
    void fast_forward(bool on);
    void pause(bool paused);
    void studio_music(std::shared_ptr<const Clip> clip, bool preview);
    void start_ambience();
    Status refresh_actor_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign);

    State capture_state() const;
    void restore_state(const campaign::Campaign& campaign, Catalog catalog, Bank bank, const std::optional<State>& state);
    void restore_playback(const campaign::Campaign& campaign, const std::optional<State>& state);

    // The master volume (percent), sent to the output.
    void master_volume(uint16_t percent);
    // The music and effect levels (0-127) and the stereo switch.
    void preferences(const frontend::Preferences& preferences);
    // Adds the interval since `started` while play time counts.
    void account();

    // The fields, in order; the shell reads and writes `volume`, `paused`,
    // `music_while_paused`, `elapsed` and `started` directly.
    std::optional<uint16_t> applied_screen;  // the last screen applied
    output::Output output;
    loader::Loader loader;
    std::optional<morvek2::Music> second_game_music;
    Catalog catalog;
    std::optional<Track> stage;      // the mission's track
    std::optional<Track> requested;  // the track last asked for
    std::optional<Track> current;    // `requested` once the loader answered
    Clock::time_point started;       // start of the interval not yet in `elapsed`
    double elapsed = 0.0;            // seconds of `requested` played
    uint16_t volume = 100;
    bool paused = false;
    bool music_while_paused = false;
    bool trace = false;  // MORVEK_AUDIO_TRACE exists
    bool fast_forwarding = false;

private:
    Audio(output::Output output, loader::Loader loader, Catalog catalog);
    // Play time counts: a track answered, not fast-forwarding, not paused
    // unless music plays on.
    bool counting() const;
    void adopt(Bank bank, Catalog next, const campaign::Campaign& campaign);
    void send_soundscape();
};

// The effect bank of the mission being played: a tile mission's own bank or
// the stage's, with the cast's borrowed voices appended.
Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign);
// The same with the tile mission's number handed in.
Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign,
                       std::optional<uint32_t> tile_mission);
// The stage bank of a mission's `Game` played by hero `variant` in the sound
// stage `sound_stage` (the language's number), with its cast's borrowed
// voices: what a host of the stage outside the campaign plays.
Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const morvek_core::game::Game& game,
                       uint16_t variant, uint8_t sound_stage);

}  // namespace morvek_pc::audio
