/*
 * Turns a whole session, the game with its window state, into bytes and back. write and capture
 * put out the same fields in the same order, the game first, and read_fields takes them back in
 * that order. The format has no field names here, so a change to one of the three has to be made
 * in the others.
 */
#include "pc/window/savestate/state.h"

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/format.h"
#include "pc/savestate/json.h"
#include "pc/savestate/validate.h"

namespace morvek_pc::window::savestate {

namespace codec = morvek_assets::codec;

namespace {

// The compact JSON text of the settings, kept while they stay equal: a
// rewind frame is taken every update, and the settings rarely change.
const std::string& settings_text(const settings::Settings& settings) {
    // Each thread has its own copy, so no lock is needed. The returned reference holds until the
    // same thread asks for different settings.
    thread_local std::optional<std::pair<settings::Settings, std::string>> last;
    if (!last || !(last->first == settings)) last.emplace(settings, codec::compact(codec::to_json(settings)));
    return last->second;
}

}  // namespace

using morvek_assets::Result;
using morvek_assets::Status;

template <class Held>
void BasicState<Held>::write(codec::Writer& w) const {
    codec::write(w, played());
    codec::write(w, options);
    codec::write(w, progress);
    codec::write(w, starting_seed);
    codec::write(w, randomizer);
    codec::write(w, death_state);
    codec::write(w, frontend_flag);
    codec::write(w, campaign_flag);
    morvek_pc::savestate::json::serialize(w, settings);
    codec::write(w, orbit);
    codec::write(w, imported);
    codec::write(w, edited);
    codec::write(w, view);
    codec::write(w, audio);
}

template <class Held>
std::vector<uint8_t> BasicState<Held>::bytes() const {
    codec::Writer w;
    write(w);
    // bytes is a member of the local writer, so without the move it would be copied.
    return std::move(w.bytes);
}

template <class Held>
Status BasicState<Held>::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(played().capture(capture));
    return capture_window(capture);
}

template <class Held>
Status BasicState<Held>::capture_window(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(options));
    MORVEK_TRY(capture.value(progress));
    MORVEK_TRY(capture.value(starting_seed));
    MORVEK_TRY(capture.value(randomizer));
    MORVEK_TRY(capture.value(death_state));
    MORVEK_TRY(capture.value(frontend_flag));
    MORVEK_TRY(capture.value(campaign_flag));
    // A text's binary form is its length and bytes: the JSON field's form.
    MORVEK_TRY(capture.shared(settings_text(settings)));
    MORVEK_TRY(capture.value(orbit));
    MORVEK_TRY(capture.value(imported));
    MORVEK_TRY(capture.value(edited));
    // The view's presence is written by hand as 1 or 0, because its contents go through its own
    // capture.
    MORVEK_TRY(capture.value(uint8_t(view ? 1 : 0)));
    if (view) MORVEK_TRY(view->capture(capture));
    return capture.value(audio);
}

// The member bodies are in this source file, so each Held type used elsewhere needs an
// instantiation here: one owns its game, the other refers to a live one.
template struct BasicState<morvek_core::game::Game>;
template struct BasicState<std::reference_wrapper<const morvek_core::game::Game>>;

Result<State> State::read(std::span<const uint8_t> bytes) {
    codec::Reader r(bytes);
    State s = MORVEK_TRY(read(r));
    // A valid state followed by even one more byte is refused. The Reader overload leaves such
    // bytes for its caller.
    if (!r.at_end()) return codec::trailing_bytes(r.remaining());
    return s;
}

Result<State> State::read(codec::Reader& r) {
    return codec::guarded([&] { return read_fields(r); });
}

Result<State> State::read_fields(codec::Reader& r) {
    // The fields go into a local state, so a failed read returns an error and no half-filled
    // state.
    State s;
    MORVEK_TRY(codec::read(r, s.game));
    MORVEK_TRY(codec::read(r, s.options));
    MORVEK_TRY(codec::read(r, s.progress));
    MORVEK_TRY(codec::read(r, s.starting_seed));
    MORVEK_TRY(codec::read(r, s.randomizer));
    MORVEK_TRY(codec::read(r, s.death_state));
    MORVEK_TRY(codec::read(r, s.frontend_flag));
    MORVEK_TRY(codec::read(r, s.campaign_flag));
    s.settings = MORVEK_TRY(morvek_pc::savestate::json::deserialize<settings::Settings>(r, settings::read_recorded));
    MORVEK_TRY(codec::read(r, s.orbit));
    MORVEK_TRY(codec::read(r, s.imported));
    MORVEK_TRY(codec::read(r, s.edited));
    MORVEK_TRY(codec::read(r, s.view));
    MORVEK_TRY(codec::read(r, s.audio));
    return s;
}

Status State::validate() const {
    // Accepts missions up to 10, layouts 0 to 3 and characters 0 and 1. The read functions do not
    // call this, so a caller has to.
    if (options.mission > 10 || options.layout >= 4 || (options.character != 0 && options.character != 1))
        return morvek_assets::fail(morvek_pc::savestate::kInvalidMission);
    return morvek_pc::savestate::validate_game(game);
}

}  // namespace morvek_pc::window::savestate
