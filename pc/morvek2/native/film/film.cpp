/*
 * Plays movies, mission introductions and the prologue one tick at a time. A movie decodes a new
 * picture on every second tick until it reaches its last number or is skipped. The introduction
 * and the prologue instead save up a budget of half steps, which lets their core states run at
 * rates other than the tick's. Their narration counts as over once the core's steps have covered
 * the clip's length.
 */
#include "pc/morvek2/native/film/film.h"

#include <utility>

#include "core/morvek2/input.h"

namespace morvek_pc::morvek2::native::film {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::DiscInput;
namespace frontend = morvek_assets::morvek2::frontend;
namespace core = morvek_core::morvek2::introduction;

namespace {

// Pad bits in the console's order; Start and Select together are a story
// movie's way out.
using morvek_core::morvek2::input::kCircle;
using morvek_core::morvek2::input::kSelect;
using morvek_core::morvek2::input::kStart;
constexpr uint16_t kLeavePad = kStart | kSelect;
// The table's count runs three pictures past the movie's end.
constexpr uint32_t kMovieTail = 3;
// With all bits set, the previous pad is not 0, so a movie accepts no skip until the pad has been
// seen empty once.
constexpr uint16_t kHeldFromTitle = 0xFFFF;
constexpr int16_t kIntroductionBlack = 256;
constexpr int16_t kPrologueFade = 128;
// A tick earns 2 half steps. A title step costs 1, which gives two steps a tick; a narration step
// costs 4, which gives one step every two ticks.
constexpr uint8_t kHalfStepsPerTick = 2;
constexpr uint8_t kTitleStepCost = 1;      // 60 core steps a second
constexpr uint8_t kNarrationStepCost = 4;  // 15 a second
constexpr uint64_t kNarrationStepsPerSecond = 15;

Result<std::shared_ptr<const Clip>> load_clip(const DiscInput& disc, const morvek_assets::audio::stream::Track& track) {
    return std::make_shared<const Clip>(MORVEK_TRY(Clip::load(disc.disc, track)));
}

}  // namespace

// Compares steps / 15 with frames / rate by cross-multiplying in 64 bits, which avoids rounding. A
// clip of 441000 frames at 44100 lasts 10 seconds and is covered at step 150, where both sides are
// 6615000. An empty clip is covered at step 0.
bool narration_done(uint32_t steps, const Clip& clip) {
    return uint64_t(steps) * clip.rate >= uint64_t(clip.frames.size()) * kNarrationStepsPerSecond;
}

Result<Movie> Movie::open(const DiscInput& disc, const std::optional<frontend::Movie>& entry) {
    Movie movie;
    if (!entry) {
        movie.finished = true;
        return movie;
    }
    movie.stream = MORVEK_TRY(morvek_assets::movie::Stream::open(disc.disc, entry->track.path));
    // The first picture is decoded on opening, so there is one to show before the first tick; a
    // stream without any is an error.
    auto first = MORVEK_TRY(movie.stream->next(disc.disc));
    if (!first) return fail("Empty Japanese Morvek 2 movie");
    movie.frame = std::move(*first);
    movie.clip = MORVEK_TRY(load_clip(disc, entry->track));
    movie.last = entry->frames;
    return movie;
}

Result<Movie> Movie::load(const DiscInput& disc, uint16_t number) {
    std::optional<frontend::Movie> entry = MORVEK_TRY(frontend::Movie::load(disc, number));
    // The loader refuses counts below three.
    if (entry) entry->frames -= kMovieTail;
    return open(disc, entry);
}

Result<Movie> Movie::title(const DiscInput& disc, bool opening) {
    Movie movie = MORVEK_TRY(open(disc, MORVEK_TRY(frontend::Movie::title(disc, opening))));
    movie.previous = kHeldFromTitle;
    return movie;
}

Status Movie::advance(const DiscInput& disc, uint16_t pad) {
    // Start or Circle must be pressed alone and right after an empty pad; holding the button or
    // adding another does not skip.
    const bool skip_now = skip || (previous == 0 && (pad == kStart || pad == kCircle));
    if (skip_now) finished = true;
    previous = pad;
    const uint32_t count = counter;
    counter = count + 1;
    // Tests the count before its increase: the first tick, at 0, decodes nothing and the second,
    // at 1, takes a picture. A finished movie returns here without reading the stream again.
    if (count % 2 == 0 || finished) return {};
    std::optional<std::shared_ptr<const morvek_assets::movie::Frame>> next;
    if (stream) next = MORVEK_TRY(stream->next(disc.disc));
    if (!next) return fail("Japanese Morvek 2 movie ended before its final frame");
    finished = (*next)->number >= last;
    frame = std::move(*next);
    return {};
}

Status Movie::step(const DiscInput& disc, uint16_t pad) {
    // Set anew on each tick and, unlike Start or Circle alone, effective without an empty pad
    // before it. Since step_title leaves the flag alone, the pair does not end a title movie.
    skip = pad == kLeavePad;
    return advance(disc, pad);
}

Status Movie::step_title(const DiscInput& disc, uint16_t pad) { return advance(disc, pad); }

Result<Introduction> Introduction::load(const DiscInput& disc, uint16_t number) {
    Introduction introduction;
    introduction.assets = MORVEK_TRY(frontend::Introduction::load(disc, number));
    const bool narrated = introduction.assets.narration.has_value();
    if (narrated) introduction.narration = MORVEK_TRY(load_clip(disc, introduction.assets.narration->track));
    core::Introduction state = core::Introduction::make(kIntroductionBlack, kIntroductionBlack, narrated);
    state.fade_level = kIntroductionBlack;
    state.title_visible = true;
    introduction.state = std::move(state);
    return introduction;
}

bool Introduction::step(uint16_t pad) {
    bool began = false;
    budget = uint8_t(budget + kHalfStepsPerTick);
    while (state.phase != core::Phase::Finished) {
        const core::Phase before = state.phase;
        // The cost is looked up for each step because the phase can change within a tick. If the
        // first of two title steps starts the narration, 1 half step is left over; the next ticks
        // bring 3 and then 5, which pays for a narration step.
        const uint8_t cost = before == core::Phase::Title ? kTitleStepCost : kNarrationStepCost;
        if (budget < cost) break;
        budget = uint8_t(budget - cost);
        // Without a clip the narration counts as done from the start.
        const bool done = !narration || narration_done(uint32_t(state.frames), *narration);
        state.step(pad, done);
        if (before == core::Phase::Title && state.phase == core::Phase::Narration) began = true;
    }
    return began;
}

Result<Prologue> Prologue::load(const DiscInput& disc) {
    Prologue prologue;
    prologue.assets = MORVEK_TRY(frontend::Prologue::load(disc));
    prologue.narration = MORVEK_TRY(load_clip(disc, prologue.assets.narration));
    prologue.state.fade_level = kPrologueFade;
    prologue.state.fade = kPrologueFade;
    prologue.state.previous = kHeldFromTitle;
    return prologue;
}

void Prologue::step(uint16_t pad, bool skip_requested) {
    // Remembered across ticks, since only every second tick reaches the core step and a request on
    // the other one would be lost.
    skip = skip || skip_requested;
    budget = uint8_t(budget + kHalfStepsPerTick);
    if (budget < kNarrationStepCost) return;
    budget = uint8_t(budget - kNarrationStepCost);
    const bool done = !narration || narration_done(state.frames, *narration);
    // A skip replaces the whole pad with Start for one core step and is then cleared.
    state.step(skip ? kStart : pad, done);
    skip = false;
}

}  // namespace morvek_pc::morvek2::native::film
