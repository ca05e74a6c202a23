// The second game's films as campaign contents: movies (the title's and the
// campaign's), the chapter introduction with its narration and the
// prologue.
//
// Not built yet: picture decoding, the introduction's and prologue's
// pictures and narration. A movie runs its frame count in updates without
// pictures (an absent film ends at its first update); the introduction and
// the prologue end at their first update.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/frontend.h"
#include "assets/result.h"
#include "core/morvek2/introduction.h"

namespace morvek_pc::morvek2::native::film {

using Clip = morvek_assets::audio::stream::Clip;

struct Movie {
    std::optional<morvek_assets::morvek2::frontend::Movie> entry;  // none: an empty film
    std::shared_ptr<const Clip> clip;                               // none: silent
    uint32_t last = 0;     // the film ends when the picture number reaches it
    uint32_t counter = 0;  // updates since opening
    uint16_t previous = 0;
    bool finished = false;
    bool skip = false;  // Start and Select held together (campaign movies)

    static morvek_assets::Result<Movie> open(const morvek_assets::morvek2::DiscInput& disc,
                                             const std::optional<morvek_assets::morvek2::frontend::Movie>& entry);
    // The opening movie, else the title movie.
    static morvek_assets::Result<Movie> title(const morvek_assets::morvek2::DiscInput& disc, bool opening);
    morvek_assets::Status advance(const morvek_assets::morvek2::DiscInput& disc, uint16_t pad);
    // The picture being shown; 0 before the first.
    uint32_t frame() const { return counter; }
};

struct Introduction {
    morvek_core::morvek2::introduction::Introduction state;
    std::shared_ptr<const Clip> narration;  // none without narration
    uint16_t number = 0;
    uint8_t budget = 0;  // in half steps

    static morvek_assets::Result<Introduction> load(const morvek_assets::morvek2::DiscInput& disc, uint16_t number);
    // True when the narration phase began in this update.
    bool step(uint16_t pad);

    bool finished() const { return state.phase == morvek_core::morvek2::introduction::Phase::Finished; }
    // Left with Start and Select.
    bool leave() const { return state.skipped; }
};

struct Prologue {
    morvek_core::morvek2::introduction::Prologue state;
    std::shared_ptr<const Clip> narration;
    bool skip = false;  // latched from the on-screen controls
    uint8_t budget = 0;

    static morvek_assets::Result<Prologue> load(const morvek_assets::morvek2::DiscInput& disc);
    void step(uint16_t pad, bool skip_requested);

    bool finished() const { return state.done; }
};

}  // namespace morvek_pc::morvek2::native::film
