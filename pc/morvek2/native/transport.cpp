/*
 * Holds the parts of the transport that need no template: the options word, the pace and
 * stream-time arithmetic, and the adapter that lets the clock drive a campaign playback. The
 * transport derives a pace from the options and content, then calls the adapter's step() for each
 * due update and its drawing, rewind and sound calls afterwards. step() keeps its update in the
 * adapter so that play_audio() can use it later in the same pass. Calls that concern gameplay look
 * the session up afresh, since a step may replace the content.
 */
#include "pc/morvek2/native/transport.h"

#include "pc/controls/controls.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/presentation.h"

namespace morvek_pc::morvek2::native::transport {


// Each field is widened before its shift, as a 16-bit value would lose its bits. The defaults (pad
// 0, multiplier 1, percentage 100) pack to 0x6400010000.
uint64_t Options::pack() const {
    return uint64_t(pad) | uint64_t(multiplier) << 16 | uint64_t(percentage) << 32 | uint64_t(fast_forward) << 48 |
           uint64_t(paused) << 56;
}

Options Options::unpack(uint64_t word) {
    return Options{uint16_t(word), uint16_t(word >> 16), uint16_t(word >> 32), ((word >> 48) & 1) != 0,
                   ((word >> 56) & 1) != 0};
}

Pace pace(uint64_t options, Content kind, bool cinematic) {
    const Options o = Options::unpack(options);
    // Percentage and multiplier combine here: 50 with 2 gives factor 1.0, yet still counts as fast
    // because the multiplier is not 1. Percentage 50 with multiplier 1 gives 0.5 and leaves the
    // streamed audio playing. Factor 0 makes advance() run updates without charging the
    // accumulator, until its count limit or deadline stops it.
    if (is_film(kind) || (kind == Content::Gameplay && cinematic)) {
        const uint16_t m = o.fast_forward ? 0 : o.multiplier;
        return Pace{o.percentage, m, double(o.percentage) * double(m) / 100.0,
                    !o.paused && (m != 1 || o.percentage == 0)};
    }
    // Ordinary gameplay ignores both the cutscene multiplier and fast-forward; the remaining kinds
    // ignore the whole word and run at real time.
    if (kind == Content::Gameplay) return Pace{o.percentage, 1, double(o.percentage) / 100.0, !o.paused && o.percentage == 0};
    return Pace{};
}

// The divisor is the rate at which the position counts, so position 45 is 1.5 seconds into a movie
// but 3 seconds into the prologue. Without a value, start_stream() sends no seek.
std::optional<double> stream_seconds(Content kind, int64_t position) {
    switch (kind) {
        case Content::TitleMovie:
        case Content::Movie:
            return double(position) / 30.0;
        case Content::Prologue:
        case Content::Introduction:
            return double(position) / 15.0;
        case Content::Story:
            // A story frame can be below zero, which must not become a seek before the start of
            // the track.
            return position < 0 ? 0.0 : double(position) / 30.0;
        default:
            return std::nullopt;
    }
}

::morvek_pc::controls::rumble::MotorState motors(const morvek_core::morvek2::feedback::Feedback& feedback) {
    ::morvek_pc::controls::rumble::MotorState out{feedback.motor_a, feedback.motor_b, std::nullopt};
    // Code 20 is the last one passed on. From 21 up the cause stays empty, while both motor values
    // still go through.
    if (feedback.action && uint8_t(*feedback.action) < kRumbleActions) out.cause = feedback.action;
    return out;
}

void notice(preferences::Menu& menu, const std::string& text) { menu.notice(text); }

// An empty request is forwarded too; pass() sends one outside gameplay and during a cinematic.
void feed(::morvek_pc::controls::Controls& controls, const std::optional<::morvek_pc::controls::rumble::MotorState>& motors, bool allowed,
          const settings::vibration::Vibration& vibration) {
    controls.native_feedback(motors, allowed, vibration);
}

namespace {

const Session* session_of(const campaign::Playback& playback) {
    const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    return gameplay ? &gameplay->session : nullptr;
}

}  // namespace

bool Campaign::cinematic() const {
    const Session* session = session_of(playback);
    return session != nullptr && session->director && session->director->director.active();
}

// With waiting on, no live scene and no action chosen, waiting() is true and advance() halts. Once
// the playback has an action, the next advance() runs updates again.
std::optional<Hold> Campaign::hold() const {
    if (!playback.hold.pending) return std::nullopt;
    return Hold{playback.hold.wait_after_death, playback.hold.live_death_scene, playback.action.has_value()};
}

Result<Stops> Campaign::step(uint16_t pad) {
    // A failed step returns here and leaves `last` holding the previous update.
    campaign::Update update = MORVEK_TRY(playback.step(pad));
    const Stops stops{update.leave, update.open_settings};
    // The flags are copied out above because the update is moved from here.
    last = std::move(update);
    return stops;
}

void Campaign::play_audio(audio::output::Output& output) {
    if (last) last->play_audio(output);
}

// Mutable, unlike session_of(), because advance() clears the request while play is halted.
morvek_core::morvek2::feedback::Feedback* Campaign::feedback() {
    auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    return gameplay ? &gameplay->session.feedback : nullptr;
}

// pass() takes this before the step and adds the pad, so it describes the state the input was
// applied to.
rewind::Observation Campaign::observation() const {
    rewind::Observation out;
    if (const Session* session = session_of(playback)) out.native = rewind::observe(*session);
    out.state_flag = playback.hold.pending.has_value();
    return out;
}

void Campaign::record_recent(diagnostics::Recent& recent, uint16_t pad) { diagnostics::record(recent, playback, pad); }

void Campaign::start_audio(audio::output::Output& output) { playback.content.start_audio(output); }

// The unit depends on the content, so the value means something only together with kind(), as
// stream_seconds() takes it.
std::optional<int64_t> Campaign::stream_position() const {
    const auto& value = playback.content.value;
    if (const auto* movie = std::get_if<campaign::content::TitleMovie>(&value)) return int64_t(movie->movie.counter);
    if (const auto* movie = std::get_if<campaign::content::Movie>(&value)) return int64_t(movie->movie.counter);
    if (const auto* prologue = std::get_if<campaign::content::Prologue>(&value))
        return int64_t(prologue->prologue.state.frames);
    if (const auto* intro = std::get_if<campaign::content::Introduction>(&value))
        return int64_t(intro->introduction.state.frames);
    // The dialogue follows the cutscene's own frame.
    if (const auto* story = std::get_if<campaign::content::Story>(&value)) return int64_t(story->host.playback.frame);
    return std::nullopt;
}

// Does nothing without a director; `output` may be null and is passed on as it is.
void Campaign::synchronize(audio::output::Output* output, bool fast, bool changed) {
    auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    if (gameplay != nullptr && gameplay->session.director)
        gameplay->session.director->audio.synchronize(output, fast, changed);
}

Status Campaign::tick_drawing(presentation::ContentDrawing& drawing) {
    return drawing.tick(playback.content, graphics);
}

std::optional<std::string> Campaign::record_rewind(rewind::Rewind& rewinder, presentation::ContentDrawing& drawing,
                                                   settings::Settings& settings, preferences::Menu& menu) {
    return rewinder.record(playback, drawing, settings, menu);
}

// Checks the adapter against the concept here, so a changed signature fails at this line rather
// than where the transport is used.
static_assert(Steppable<Campaign>);

}  // namespace morvek_pc::morvek2::native::transport
