/*
 * Turns campaign state and player controls into commands for the output and track requests for the
 * loader. track records a request and asks the loader for it; a later poll takes the answer, hands
 * the clip to the output and seeks to the play time reached. That time lives in elapsed and
 * started, which account brings up to date and which has to happen before a flag that counting
 * reads is changed. screen picks the music for a campaign screen, and the game_bank functions at
 * the end build the effect bank that creation, reload and refresh send out.
 */
#include "pc/audio/audio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/campaign/sound.h"

namespace morvek_pc::audio {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::executable::Executable;
namespace stream = morvek_assets::audio::stream;

void print_error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

std::string describe(const std::optional<Track>& track) { return track ? stream::describe(*track) : "none"; }

// An empty optional equals neither number, so before a screen is applied this is false.
bool ambient_screen(std::optional<uint16_t> screen) { return screen == 4 || screen == 5; }

output::SetSoundscape soundscape(const morvek2::Music& music) {
    const auto& a = music.ambience;
    return output::SetSoundscape{morvek_audio::morvek2::Settings{a.bank, a.rate, a.interval, a.alternate}};
}

}  // namespace

// --- Construction ---------------------------------------------------------------

Audio::Audio(output::Output output_in, loader::Loader loader_in, Catalog catalog_in)
    : output(std::move(output_in)), loader(std::move(loader_in)), catalog(std::move(catalog_in)),
      started(Clock::now()), trace(std::getenv("MORVEK_AUDIO_TRACE") != nullptr) {}

Result<Audio> Audio::create(const std::filesystem::path& disc_path, const morvek_assets::game::GameAssets& assets,
                            const campaign::Campaign& campaign) {
    output::Output out = MORVEK_TRY(output::Output::make());
    loader::Loader load = MORVEK_TRY(loader::Loader::create(disc_path));
    return create(std::move(out), std::move(load), assets, campaign);
}

// The steps that can fail run before the object is built, so an error leaves no half-prepared
// Audio behind.
Result<Audio> Audio::create(output::Output out, loader::Loader load, const morvek_assets::game::GameAssets& assets,
                            const campaign::Campaign& campaign) {
    Bank bank = MORVEK_TRY(game_bank(assets, campaign));
    const Executable main = MORVEK_TRY(Executable::create(assets.main));
    Catalog loaded = MORVEK_TRY(Catalog::load(main, campaign::sound_stage(campaign)));
    // loaded is copied here because the constructor needs a catalogue, then moved into adopt,
    // which installs it together with the bank.
    Audio audio(std::move(out), std::move(load), loaded);
    audio.adopt(std::move(bank), std::move(loaded), campaign);
    // Must follow adopt: screen reads the catalogue and second_game_music that adopt sets, and
    // adopt clears applied_screen.
    audio.screen(campaign::screen_number(campaign));
    return audio;
}

// All three loads finish before adopt touches a member, which is how a failure leaves the old
// bank, catalogue and music in place. No screen is applied here; the next call of screen does
// that.
Status Audio::reload(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign) {
    Bank bank = MORVEK_TRY(game_bank(assets, campaign));
    const Executable main = MORVEK_TRY(Executable::create(assets.main));
    Catalog loaded = MORVEK_TRY(Catalog::load(main, campaign::sound_stage(campaign)));
    adopt(std::move(bank), std::move(loaded), campaign);
    return {};
}

void Audio::adopt(Bank bank, Catalog next, const campaign::Campaign& campaign) {
    catalog = std::move(next);
    second_game_music = campaign::second_game_music(campaign);
    stage.reset();
    track(std::nullopt);
    output.send(output::SetBank{std::make_shared<const Bank>(std::move(bank))});
    // Forgets the screen so that the next call of screen takes effect even with the same number,
    // and picks music from the new catalogue.
    applied_screen.reset();
}

// --- Play time ---------------------------------------------------------------------

bool Audio::counting() const { return current && !fast_forwarding && (!paused || music_while_paused); }

// Moves started to now even when time does not count, so a paused or fast-forwarded interval is
// dropped instead of being added later.
void Audio::account() {
    const Clock::time_point now = Clock::now();
    if (counting() && now > started) elapsed += std::chrono::duration<double>(now - started).count();
    started = now;
}

// --- Music -------------------------------------------------------------------------

void Audio::track(std::optional<Track> next) {
    elapsed = 0.0;
    started = Clock::now();
    // With current empty, counting is false, so the wait for the loader does not enter the play
    // time.
    current.reset();
    requested = next;
    // While fast-forwarding the request is only remembered; fast_forward(false) starts it if it
    // repeats.
    if (fast_forwarding) return;
    if (trace) print_error("Audio request: " + describe(next));
    // Silences the old track now instead of when the new one has loaded.
    output.send(output::SetMusic{});
    std::optional<std::filesystem::path> disc;
    // A track of the second game's list is read from that game's disc. For others disc stays
    // empty.
    if (second_game_music && next)
        for (const Track& t : second_game_music->tracks)
            if (t == *next) {
                disc = second_game_music->disc;
                break;
            }
    loader.request_from(std::move(next), std::move(disc));
}

void Audio::music(uint8_t number) { track(catalog.music(number)); }

void Audio::poll() {
    output.collect();
    // Runs before current is set, so the loading time is not counted and the track's time begins
    // at this poll.
    account();
    std::optional<Result<loader::Loaded>> answer = loader.poll();
    if (!answer) return;
    // Set before the error check: a track that failed to load counts as answered too, and its play
    // time runs on without a clip.
    current = requested;
    if (!answer->ok()) {
        print_error("Audio: " + answer->error());
        return;
    }
    loader::Loaded loaded = std::move(*answer).value();
    // Has to come before the clip is moved into the command below.
    if (trace)
        print_error(format("Audio ready: {} frames at {} Hz, repeat {}", loaded.clip->frames.size(), loaded.clip->rate,
                           loaded.repeat ? "true" : "false"));
    output.send(output::SetMusic{std::move(loaded.clip), loaded.repeat});
    // elapsed is 0 for a fresh request, but after restore_playback it holds the saved position, so
    // a state saved at 42.5 seconds resumes there.
    output.send(output::SeekMusic{elapsed});
}

void Audio::screen(uint16_t s) {
    // Stands before the repeat check, so fast-forward ends on such a screen even if that screen is
    // already applied.
    if (s != 4 && s != 5) fast_forward(false);
    if (applied_screen == s) return;
    applied_screen = s;
    // Screen 5 goes back to the mission's track, or to silence if there is none. If that track is
    // already the requested one, nothing is sent and it plays on without a restart. The return
    // also skips ClearEffects, so sounding effects are not cut.
    if (s == 5) {
        if (!requested && !stage) return;
        if (stage && !requested) {
            track(stage);
        } else if (requested && !stage) {
            track(std::nullopt);
        } else if (!(*requested == *stage)) {
            track(stage);
        }
        return;
    }
    output.send(output::ClearEffects{});
    // Each number is checked against the table first. With 13 entries, screens 6 and 8 get number
    // 12, while screen 2 would need 15 and stays silent.
    const size_t table = catalog.music().size();
    switch (s) {
        case 2:
            track(table > 15 ? catalog.music(15) : std::nullopt);
            break;
        case 6:
        case 8:
            track(table > 12 ? catalog.music(12) : std::nullopt);
            break;
        case 7:
            track(table > 11 ? catalog.music(11) : std::nullopt);
            break;
        case 4:
            if (second_game_music) {
                stage = second_game_music->track();
                track(stage);
                // Works only because applied_screen was set above; start_ambience checks it.
                start_ambience();
            } else {
                track(std::nullopt);
            }
            break;
        default:
            track(std::nullopt);
    }
}

void Audio::fast_forward(bool on) {
    if (on == fast_forwarding) return;
    // Closes the running interval under the old flag; after the flip, counting would judge it by
    // the new one.
    account();
    fast_forwarding = on;
    output.send(output::ClearEffects{});
    if (on) {
        // Withdraws the loader's request but leaves requested alone, so that the track can be
        // started again afterwards.
        loader.request(std::nullopt);
        output.send(output::SetMusic{});
    } else {
        // fast_forwarding is already false, otherwise track would return early. A repeating track
        // starts from its beginning, as track sets elapsed to 0; one that plays once is dropped.
        if (requested && requested->repeat)
            track(requested);
        else
            track(std::nullopt);
        if (ambient_screen(applied_screen) && second_game_music) output.send(soundscape(*second_game_music));
    }
    // The output is muted while on; volume itself is kept and sent again when off.
    output.send(output::SetVolume{on ? uint16_t(0) : volume});
}

void Audio::pause(bool on) {
    // With music_while_paused set, a second pause(true) still gets through, because it has to stop
    // the music that was playing on.
    if (on == paused && !music_while_paused) return;
    account();
    paused = on;
    music_while_paused = false;
    output.send(output::Pause{on, false});
}

void Audio::studio_music(std::shared_ptr<const Clip> clip, bool preview) {
    if (preview) {
        output.send(output::PreviewClip{std::move(clip)});
        return;
    }
    // Comes first because it sends an empty SetMusic, which would stop the clip if sent after it.
    // A preview leaves the requested track and its play time untouched.
    track(std::nullopt);
    output.send(output::SetMusic{std::move(clip), true});
}

void Audio::start_ambience() {
    if (!fast_forwarding && ambient_screen(applied_screen) && second_game_music) send_soundscape();
}

// Dereferences second_game_music, so callers check it first.
void Audio::send_soundscape() { output.send(soundscape(*second_game_music)); }

// Replaces just the bank, keeping music, catalogue and screen, and sends the soundscape again
// after the new bank. If building the bank fails, nothing is sent.
Status Audio::refresh_actor_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign) {
    Bank bank = MORVEK_TRY(game_bank(assets, campaign));
    output.send(output::SetBank{std::make_shared<const Bank>(std::move(bank))});
    start_ambience();
    return {};
}

void Audio::master_volume(uint16_t percent) {
    volume = percent;
    // While fast-forwarding the value is only stored, so the mute holds; fast_forward(false) sends
    // it.
    if (!fast_forwarding) output.send(output::SetVolume{percent});
}

void Audio::preferences(const frontend::Preferences& p) {
    output.send(output::SetMix{p.music, p.effects, p.stereo});
}

// --- State -------------------------------------------------------------------------

State Audio::capture_state() const {
    // Does account's sum on a copy, as this method is const: with elapsed at 30 and 2 counted
    // seconds since started it reports 32 and changes nothing. It saves requested, not current, so
    // a track still loading is kept as well.
    double position = elapsed;
    const Clock::time_point now = Clock::now();
    if (counting() && now > started) position += std::chrono::duration<double>(now - started).count();
    return State{requested, stage, position};
}

void Audio::restore_state(const campaign::Campaign& campaign, Catalog next, Bank bank,
                          const std::optional<State>& state) {
    catalog = std::move(next);
    output.send(output::ClearEffects{});
    output.send(output::SetBank{std::make_shared<const Bank>(std::move(bank))});
    restore_playback(campaign, state);
}

void Audio::restore_playback(const campaign::Campaign& campaign, const std::optional<State>& state) {
    second_game_music = campaign::second_game_music(campaign);
    output.send(output::ClearEffects{});
    // Set directly instead of through screen, so a following screen call with this number returns
    // early and does not replace the restored music. Screen 5 is the same in this respect.
    applied_screen = campaign::screen_number(campaign);
    // Must be cleared before track, which would otherwise only remember the request.
    fast_forwarding = false;
    output.send(output::SetVolume{volume});
    stage = state ? state->stage : std::nullopt;
    track(state ? state->music : std::nullopt);
    const double position = state ? state->position : 0.0;
    // Assigned after track, which resets elapsed to 0. A negative, infinite or not-a-number
    // position starts the music from the beginning.
    elapsed = std::isfinite(position) && position > 0.0 ? position : 0.0;
    if (ambient_screen(applied_screen) && second_game_music) send_soundscape();
}

// --- Banks -------------------------------------------------------------------------

Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign) {
    return game_bank(assets, campaign, campaign::tile_mission(campaign));
}

namespace {

// A tile mission's own bank or the stage's, then the borrowed voices.
Result<Bank> mission_bank(const morvek_assets::game::GameAssets& assets, uint32_t stage, uint16_t variant,
                          uint8_t sound_stage, const std::vector<morvek_assets::stage::imports::Voice>& imports,
                          std::optional<uint32_t> tile_mission) {
    const Executable main = MORVEK_TRY(Executable::create(assets.main));
    Bank bank;
    if (tile_mission) {
        // File numbers start at 1: tile mission 0 with variant 0 gives "SOUND/TRIAL/TRIAL1R.VAB",
        // and with another variant "TRIAL1A". Widening before the addition keeps the largest
        // number from wrapping to 0.
        const std::string name = "SOUND/TRIAL/TRIAL" + std::to_string(uint64_t(*tile_mission) + 1) +
                                 (variant != 0 ? "A" : "R") + ".VAB";
        bank = MORVEK_TRY(Bank::parse(MORVEK_TRY(assets.asset(name))));
    } else {
        bank = MORVEK_TRY(Bank::load(assets, main, stage, variant, sound_stage));
    }
    // Caches source banks by stage and hero, so several voices from the same pair load it once.
    std::map<std::pair<uint64_t, int16_t>, Bank> sources;
    for (const auto& voice : imports) {
        const auto key = std::make_pair(voice.stage, voice.hero);
        auto found = sources.find(key);
        if (found == sources.end()) {
            // The stage is stored wider than Bank::load takes it; without this check the cast
            // below would cut it to a different stage number.
            if (voice.stage > UINT32_MAX) return fail("Invalid imported voice stage");
            Bank source = MORVEK_TRY(Bank::load(assets, main, uint32_t(voice.stage), uint16_t(voice.hero), sound_stage));
            found = sources.emplace(key, std::move(source)).first;
        }
        // Voices go in by list order, and one failed import fails the whole bank.
        MORVEK_TRY(bank.import_program(found->second, voice.slot));
    }
    return bank;
}

}  // namespace

Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const campaign::Campaign& campaign,
                       std::optional<uint32_t> tile_mission) {
    return mission_bank(assets, campaign::stage_number(campaign), campaign::variant_flag(campaign),
                        campaign::sound_stage(campaign), campaign::voice_imports(campaign), tile_mission);
}

// Takes stage and voices from the game instead of the campaign, and passes no tile mission, so the
// stage's own bank is used.
Result<Bank> game_bank(const morvek_assets::game::GameAssets& assets, const morvek_core::game::Game& game,
                       uint16_t variant, uint8_t sound_stage) {
    return mission_bank(assets, uint32_t(game.assets.stage.index), variant, sound_stage,
                        game.assets.imported_voices, std::nullopt);
}

}  // namespace morvek_pc::audio
