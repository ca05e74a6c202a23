#include "pc/morvek2/native/film/film.h"

namespace morvek_pc::morvek2::native::film {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::DiscInput;

Result<Movie> Movie::open(const DiscInput&, const std::optional<morvek_assets::morvek2::frontend::Movie>& entry) {
    Movie movie;
    movie.entry = entry;
    movie.last = entry ? entry->frames : 0;
    return movie;
}

Result<Movie> Movie::title(const DiscInput& disc, bool opening) {
    return open(disc, MORVEK_TRY(morvek_assets::morvek2::frontend::Movie::title(disc, opening)));
}

Status Movie::advance(const DiscInput&, uint16_t pad) {
    previous = pad;
    if (finished) return {};
    ++counter;
    if (counter >= last) finished = true;
    return {};
}

Result<Introduction> Introduction::load(const DiscInput&, uint16_t number) {
    Introduction introduction;
    introduction.state = morvek_core::morvek2::introduction::Introduction::make(0, 0, false);
    introduction.number = number;
    return introduction;
}

bool Introduction::step(uint16_t pad) {
    state.previous = pad;
    state.phase = morvek_core::morvek2::introduction::Phase::Finished;
    return false;
}

Result<Prologue> Prologue::load(const DiscInput&) { return Prologue{}; }

void Prologue::step(uint16_t pad, bool skip_requested) {
    state.previous = pad;
    skip = skip || skip_requested;
    state.done = true;
}

}  // namespace morvek_pc::morvek2::native::film
