// The second game's films as campaign contents: movies (the title's and the
// campaign's) decoded picture by picture with their audio, the mission
// introduction with its narration and the prologue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/frontend.h"
#include "assets/movie/stream.h"
#include "assets/result.h"
#include "core/morvek2/introduction.h"

namespace morvek_pc::morvek2::native::film {

using Clip = morvek_assets::audio::stream::Clip;

struct Movie {
    std::optional<morvek_assets::movie::Stream> stream;      // none: an empty movie
    std::shared_ptr<const morvek_assets::movie::Frame> frame;  // the picture shown
    std::shared_ptr<const Clip> clip;
    uint32_t last = 0;     // ends when a decoded picture's number reaches it
    uint32_t counter = 0;  // ticks since opening; a picture comes on odd counts
    uint16_t previous = 0;
    bool finished = false;
    bool skip = false;  // Start and Select held together (story movies)

    // No description: an empty movie, finished at once.
    static morvek_assets::Result<Movie> open(const morvek_assets::morvek2::DiscInput& disc,
                                             const std::optional<morvek_assets::morvek2::frontend::Movie>& entry);
    // Campaign movie `number`; it ends three pictures before its table's count.
    static morvek_assets::Result<Movie> load(const morvek_assets::morvek2::DiscInput& disc, uint16_t number);
    // The opening movie, else the title movie; a button still held from the
    // title does not skip it.
    static morvek_assets::Result<Movie> title(const morvek_assets::morvek2::DiscInput& disc, bool opening);
    morvek_assets::Status advance(const morvek_assets::morvek2::DiscInput& disc, uint16_t pad);
    // A story movie's tick: Start and Select together end it and ask to leave.
    morvek_assets::Status step(const morvek_assets::morvek2::DiscInput& disc, uint16_t pad);
    morvek_assets::Status step_title(const morvek_assets::morvek2::DiscInput& disc, uint16_t pad);
    // The number of the picture shown; 0 without one.
    uint32_t shown() const { return frame ? frame->number : 0; }
};

struct Introduction {
    morvek_assets::morvek2::frontend::Introduction assets;
    morvek_core::morvek2::introduction::Introduction state;
    std::shared_ptr<const Clip> narration;  // none without narration
    uint8_t budget = 0;                     // in half steps

    static morvek_assets::Result<Introduction> load(const morvek_assets::morvek2::DiscInput& disc, uint16_t number);
    // True when the narration phase began in this tick.
    bool step(uint16_t pad);

    bool finished() const { return state.phase == morvek_core::morvek2::introduction::Phase::Finished; }
    // Left with Start and Select.
    bool leave() const { return state.skipped; }
};

struct Prologue {
    morvek_assets::morvek2::frontend::Prologue assets;
    morvek_core::morvek2::introduction::Prologue state;
    std::shared_ptr<const Clip> narration;
    bool skip = false;  // latched from the on-screen controls
    uint8_t budget = 0;  // in half steps

    static morvek_assets::Result<Prologue> load(const morvek_assets::morvek2::DiscInput& disc);
    void step(uint16_t pad, bool skip_requested);

    bool finished() const { return state.done; }
};

// Whether the narration's steps at 15 a second have covered the clip.
bool narration_done(uint32_t steps, const Clip& clip);

}  // namespace morvek_pc::morvek2::native::film
