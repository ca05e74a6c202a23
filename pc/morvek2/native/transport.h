// The second game's fixed 30 Hz clock. Once per displayed frame the host
// hands it the frame's elapsed time and options; it runs the due updates of
// the campaign playback and after each one feeds the gamepad, ticks the
// content drawing, records the rewind frame and plays the update's sounds,
// keeps streamed audio (movies, story sound, music) in step with the content
// and gives the display its blend factor.
//
// Written once over a small interface of the playback (`Steppable`): the
// product passes `Campaign` over the campaign playback, tests a scripted one.
//
//     Transport transport;
//     auto ran = transport.advance(campaign, elapsed, Options{...}.pack(), output, host);
//     drawing.blend = transport.interpolation(campaign, options);
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "assets/result.h"
#include "core/morvek2/feedback.h"
#include "pc/audio/output.h"
#include "pc/controls/rumble.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/diagnostics.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/host/fixed_step.h"

namespace morvek_pc::controls {
class Controls;
}
namespace morvek_pc::settings {
struct Graphics;
struct Settings;
}
namespace morvek_pc::settings::vibration {
struct Vibration;
}
namespace morvek_pc::morvek2::native::preferences {
struct Menu;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}

namespace morvek_pc::morvek2::native::transport {

using morvek_assets::Result;
using morvek_assets::Status;

// Elapsed time beyond this counts as this much: a stall (a suspended
// machine, a dragged window) drops time instead of racing through it, while
// a frame up to this long hands over its whole time.
inline constexpr std::chrono::nanoseconds kFrameLimit{250'000'000};
inline constexpr uint64_t kUnitsPerSecond = 1'000'000'000;
// Rumble actions the gamepad knows; any other code vibrates nothing.
inline constexpr uint8_t kRumbleActions = 21;

// The frame options word: pad bits 0-15, cutscene multiplier 16-31, speed
// percentage 32-47, fast-forward bit 48, paused bit 56.
struct Options {
    uint16_t pad = 0;
    uint16_t multiplier = 1;   // the `cutscene_speed` setting: 1 real time, 0 unpaced
    uint16_t percentage = 100;  // the host's game speed: 100 real time, 0 unpaced
    bool fast_forward = false;  // forces the multiplier to 0
    bool paused = false;

    uint64_t pack() const;
    static Options unpack(uint64_t word);
    bool operator==(const Options&) const = default;
};

// A frame's pace: the percentage and multiplier the accumulator is filled
// with, their factor, and whether streamed audio is silenced for fast play.
struct Pace {
    uint16_t percentage = 100;
    uint16_t multiplier = 1;
    double factor = 1.0;
    bool fast = false;
};
Pace pace(uint64_t options, Content kind, bool cinematic);

// The seconds the streamed track of `kind` is at for its position (movie
// frame, prologue or introduction counter, story tick); none for kinds
// without a stream position.
std::optional<double> stream_seconds(Content kind, int64_t position);
// The session's request as the landed gamepad call takes it: small = the
// motor, large = the strength, the cause when the gamepad knows the action.
::morvek_pc::controls::rumble::MotorState motors(const morvek_core::morvek2::feedback::Feedback& feedback);

// The death hold as the transport reads it.
struct Hold {
    bool wait_after_death = false;  // the playback's copies of the settings
    bool live_death_scene = false;
    bool chosen = false;  // an entry of the death menu was chosen

    bool waiting() const { return wait_after_death && !live_death_scene && !chosen; }
};

// One update's end-of-loop flags.
struct Stops {
    bool first = false;
    bool second = false;
};

struct Ran {
    bool changed = false;
    bool first = false;
    bool second = false;
    bool operator==(const Ran&) const = default;
};

using Instant = std::chrono::steady_clock::time_point;

// What the host lends for a frame. Absent members are skipped.
struct Host {
    presentation::ContentDrawing* drawing = nullptr;
    ::morvek_pc::controls::Controls* controls = nullptr;
    const settings::vibration::Vibration* vibration = nullptr;
    bool rumble_allowed = false;  // the rumble setting and window focus
    rewind::Rewind* rewind = nullptr;
    settings::Settings* settings = nullptr;
    preferences::Menu* menu = nullptr;
    std::function<Instant()> clock;  // the shell's clock
    // Reads the pad word of each update as it is about to run, as the main
    // game's window does: a press between two updates reaches the next one
    // once, a held key every update of a frame. Without it every update of
    // a frame takes the options word's pad bits.
    std::function<uint16_t()> pad;
};

// Exactly what the transport reads of a playback.
template <class P>
concept Steppable = requires(P& p, const P& c, uint16_t pad, audio::output::Output& output,
                             audio::output::Output* maybe, bool flag, diagnostics::Recent& recent,
                             presentation::ContentDrawing& drawing, rewind::Rewind& rewinder,
                             settings::Settings& settings, preferences::Menu& menu) {
    { c.kind() } -> std::convertible_to<Content>;
    { c.generation() } -> std::convertible_to<uint64_t>;
    // Gameplay while its main-game cinematic runs.
    { c.cinematic() } -> std::convertible_to<bool>;
    { c.hold() } -> std::convertible_to<std::optional<Hold>>;
    { p.step(pad) } -> std::same_as<Result<Stops>>;
    // The sounds of the update just stepped.
    p.play_audio(output);
    { p.feedback() } -> std::same_as<morvek_core::morvek2::feedback::Feedback*>;
    { c.observation() } -> std::same_as<rewind::Observation>;
    p.record_recent(recent, pad);
    p.start_audio(output);
    { c.stream_position() } -> std::convertible_to<std::optional<int64_t>>;
    // The director's audio of a hosted main-game stage, if any.
    p.synchronize(maybe, flag, flag);
    { p.tick_drawing(drawing) } -> std::same_as<Status>;
    { p.record_rewind(rewinder, drawing, settings, menu) } -> std::same_as<std::optional<std::string>>;
};

// Shows a rewind notice in the settings menu; kept apart so that the header
// needs only the menu's name.
void notice(preferences::Menu& menu, const std::string& text);
// The gamepad's feed of one update.
void feed(::morvek_pc::controls::Controls& controls, const std::optional<::morvek_pc::controls::rumble::MotorState>& motors, bool allowed,
          const settings::vibration::Vibration& vibration);

// The transport's view of the campaign playback: the product's instance.
struct Campaign {
    campaign::Playback& playback;
    const settings::Graphics& graphics;  // for the drawings' ticks
    std::optional<campaign::Update> last{};  // of the update just stepped

    Content kind() const { return playback.content.kind(); }
    uint64_t generation() const { return playback.generation; }
    bool cinematic() const;
    std::optional<Hold> hold() const;
    // The update's two stop flags: leave the campaign, open the settings.
    Result<Stops> step(uint16_t pad);
    void play_audio(audio::output::Output& output);
    morvek_core::morvek2::feedback::Feedback* feedback();
    rewind::Observation observation() const;
    void record_recent(diagnostics::Recent& recent, uint16_t pad);
    void start_audio(audio::output::Output& output);
    std::optional<int64_t> stream_position() const;
    void synchronize(audio::output::Output* output, bool fast, bool changed);
    Status tick_drawing(presentation::ContentDrawing& drawing);
    std::optional<std::string> record_rewind(rewind::Rewind& rewinder, presentation::ContentDrawing& drawing,
                                             settings::Settings& settings, preferences::Menu& menu);
};

struct Transport {
    diagnostics::Recent recent;
    std::optional<uint64_t> audio_sync;  // content generation whose audio was last started or silenced
    bool fast = false;                   // streamed audio silenced for fast play
    unsigned __int128 accumulator = 0;   // nanoseconds × 30; an update costs 10^9
    uint64_t updates = 0;                // taken from the accumulator since creation or restore
    uint16_t latched = 0;                // pad bits pressed since the last update

    template <Steppable P>
    Result<Ran> advance(P& playback, std::chrono::nanoseconds elapsed, uint64_t options,
                        audio::output::Output* output, const Host& host);
    // One update on demand, without the clock.
    template <Steppable P>
    Result<Ran> frame_step(P& playback, uint16_t pad, audio::output::Output* output, const Host& host);
    template <Steppable P>
    float interpolation(const P& playback, uint64_t options) const;
    template <Steppable P>
    void audio(P& playback, bool fast_play, audio::output::Output* output);
    // A menu covers the game: no time, streamed audio silenced.
    template <Steppable P>
    void preview(P& playback, audio::output::Output* output);
    // After a save state, a rewind position or a Level Studio return.
    template <Steppable P>
    void restored(P& playback, audio::output::Output* output);

private:
    template <Steppable P>
    Result<Ran> pass(P& playback, uint16_t pad, audio::output::Output* output, const Host& host, bool feed_pad);
    template <Steppable P>
    void start_stream(P& playback, audio::output::Output& output);
};

// ---------------------------------------------------------------------------

template <Steppable P>
void Transport::start_stream(P& playback, audio::output::Output& output) {
    playback.start_audio(output);
    if (const std::optional<int64_t> at = playback.stream_position())
        if (const std::optional<double> seconds = stream_seconds(playback.kind(), *at))
            output.send(audio::output::SeekMusic{*seconds});
}

template <Steppable P>
void Transport::audio(P& playback, bool fast_play, audio::output::Output* output) {
    const uint64_t generation = playback.generation();
    const bool changed = !(audio_sync == generation && fast == fast_play);
    if (changed && output != nullptr) {
        if (fast_play) {
            output->send(audio::output::ClearEffects{});
            output->send(audio::output::SetMusic{});
        } else {
            start_stream(playback, *output);
        }
    }
    if (playback.kind() == Content::Gameplay) playback.synchronize(output, fast_play, changed);
    audio_sync = generation;
    fast = fast_play;
}

template <Steppable P>
void Transport::preview(P& playback, audio::output::Output* output) {
    accumulator = 0;
    latched = 0;
    const uint64_t generation = playback.generation();
    const bool silenced = audio_sync == generation && fast;
    if (!silenced && output != nullptr) {
        output->send(audio::output::ClearEffects{});
        output->send(audio::output::SetMusic{});
    }
    if (playback.kind() == Content::Gameplay) playback.synchronize(output, true, !silenced);
    audio_sync = generation;
    fast = true;
}

template <Steppable P>
void Transport::restored(P& playback, audio::output::Output* output) {
    *this = Transport{};
    if (output != nullptr) start_stream(playback, *output);
    if (playback.kind() == Content::Gameplay) playback.synchronize(output, false, true);
    audio_sync = playback.generation();
    fast = false;
}

template <Steppable P>
float Transport::interpolation(const P& playback, uint64_t options) const {
    const Options o = Options::unpack(options);
    if (o.paused) return 1.0f;
    // Only cinematic content and gameplay can have factor 0.
    if (pace(options, playback.kind(), playback.cinematic()).factor == 0) return 1.0f;
    if (const std::optional<Hold> hold = playback.hold(); hold && !hold->live_death_scene) return 1.0f;
    if (uint64_t(accumulator >> 64) != 0 || accumulator >= ::morvek_pc::host::fixed_step::kUpdateUnits) return 1.0f;
    return float(double(uint64_t(accumulator)) / double(kUnitsPerSecond));
}

// Passes 3 to 12 of a frame: one update and what follows it.
template <Steppable P>
Result<Ran> Transport::pass(P& playback, uint16_t pad, audio::output::Output* output, const Host& host,
                            bool feed_pad) {
    const uint64_t generation = playback.generation();
    playback.record_recent(recent, pad);
    const bool was_cinematic = playback.cinematic();
    rewind::Observation observation = playback.observation();
    observation.pad = pad;
    const Stops stops = MORVEK_TRY(playback.step(pad));
    const bool new_content = playback.generation() != generation;
    if (new_content) recent.reset(playback.generation());
    const bool changed = new_content || playback.cinematic() != was_cinematic;
    const Content kind = playback.kind();
    if (host.rewind != nullptr && host.menu != nullptr) host.rewind->observed(kind, observation, *host.menu);
    if (feed_pad && host.controls != nullptr && host.vibration != nullptr) {
        std::optional<::morvek_pc::controls::rumble::MotorState> request;
        if (kind == Content::Gameplay && !playback.cinematic())
            if (const morvek_core::morvek2::feedback::Feedback* f = playback.feedback()) request = motors(*f);
        feed(*host.controls, request, host.rumble_allowed, *host.vibration);
    }
    if (!new_content) {
        if (host.drawing != nullptr) {
            MORVEK_TRY(playback.tick_drawing(*host.drawing));
            if (host.rewind != nullptr && host.settings != nullptr && host.menu != nullptr)
                if (const std::optional<std::string> message =
                        playback.record_rewind(*host.rewind, *host.drawing, *host.settings, *host.menu))
                    notice(*host.menu, *message);
        }
        if (output != nullptr && !fast) playback.play_audio(*output);
    }
    if (changed) {
        accumulator = 0;
        latched = 0;
    }
    return Ran{changed, stops.first, stops.second};
}

template <Steppable P>
Result<Ran> Transport::advance(P& playback, std::chrono::nanoseconds elapsed, uint64_t options,
                               audio::output::Output* output, const Host& host) {
    using namespace ::morvek_pc::host::fixed_step;
    const Options o = Options::unpack(options);
    const Pace p = pace(options, playback.kind(), playback.cinematic());
    audio(playback, p.fast, output);
    // Halt.
    const std::optional<Hold> hold = playback.hold();
    if (o.paused || (hold && hold->waiting())) {
        accumulator = 0;
        latched = 0;
        // What is pressed while play waits is read and dropped, so the first
        // update after the wait does not take it.
        if (host.pad) (void)host.pad();
        if (playback.kind() == Content::Gameplay)
            if (morvek_core::morvek2::feedback::Feedback* f = playback.feedback()) f->clear();
        return Ran{};
    }
    // Latching.
    if (is_latching(playback.kind()))
        latched |= o.pad;
    else
        latched = 0;
    // Time.
    if (p.factor == 0) {
        accumulator = 0;
    } else {
        const std::chrono::nanoseconds delta = std::clamp(elapsed, std::chrono::nanoseconds(0), kFrameLimit);
        accumulator = ::morvek_pc::host::fixed_step::accumulate(accumulator, double(delta.count()) / 1e9, p.percentage,
                                                     p.multiplier);
    }
    const Instant deadline = host.clock() + std::chrono::nanoseconds(kDeadlineNanoseconds);
    for (uint32_t n = 0; n < kMaxUpdates; ++n) {
        if (p.factor != 0) {
            if (accumulator < kUpdateUnits) break;
            accumulator -= kUpdateUnits;
            ++updates;
        }
        const uint16_t pad = uint16_t(latched | (host.pad ? host.pad() : o.pad));
        latched = 0;
        // A frame's later updates sound at their own time, not with its first.
        if (n > 0 && output != nullptr && !fast && p.factor != 0)
            if (const auto delay = audio::output::update_delay(output->rate(), p.percentage, p.multiplier))
                output->send(*delay);
        const Ran ran = MORVEK_TRY(pass(playback, pad, output, host, true));
        if (ran.changed || ran.first || ran.second) {
            audio(playback, pace(options, playback.kind(), playback.cinematic()).fast, output);
            return ran;
        }
        if (host.clock() >= deadline) break;
    }
    return Ran{};
}

template <Steppable P>
Result<Ran> Transport::frame_step(P& playback, uint16_t pad, audio::output::Output* output, const Host& host) {
    audio(playback, false, output);
    fast = false;
    latched = 0;
    const Ran ran = MORVEK_TRY(pass(playback, pad, output, host, false));
    audio(playback, false, output);
    return ran;
}

}  // namespace morvek_pc::morvek2::native::transport
