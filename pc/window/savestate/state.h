// The main game's save-state payload, which is also every main-game rewind
// frame: the whole game and what the application needs to resume it
// exactly. The writer's state refers to the live game; the reader's owns
// the game it decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"
#include "core/game/game.h"
#include "core/progress/progress.h"
#include "pc/audio/state.h"
#include "pc/campaign/campaign.h"
#include "pc/navigation/navigation.h"
#include "pc/session/options.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/window/view/state.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::codec {
class Reader;
class Writer;
}

namespace morvek_pc::window::savestate {

// Actor models imported for spawns, by model name.
using Imports = std::map<std::string, visuals::appearance::library::import::Imported>;

// `Held` is the game itself or a reference to it.
template <class Held>
struct BasicState {
    Held game;
    session::Options options;
    morvek_core::progress::Progress progress;
    uint32_t starting_seed = 0;
    std::optional<campaign::Randomized> randomizer;
    // The value the game keeps after the player's death; present exactly
    // when the state was taken then.
    std::optional<uint32_t> death_state;
    bool frontend_flag = false;
    bool campaign_flag = false;
    settings::Settings settings;  // written as compact JSON text
    navigation::Orbit orbit;
    Imports imported;
    bool edited = false;  // the actor or behaviour tools changed the actors
    std::optional<view::state::State> view;  // none without a view
    std::optional<audio::State> audio;

    const morvek_core::game::Game& played() const { return game; }

    // The payload: the fourteen fields in order, no header.
    void write(morvek_assets::codec::Writer& w) const;
    std::vector<uint8_t> bytes() const;
    // A rewind frame: the same fields through the recorder, the settings
    // text shared so equal settings are kept once; the first error is
    // returned.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
    // Every field but the game, as `capture` gives them after it: what a
    // rewind frame between keys keeps beside the inputs.
    morvek_assets::Status capture_window(morvek_assets::checkpoint::Capture& capture) const;
};

using LiveState = BasicState<std::reference_wrapper<const morvek_core::game::Game>>;

struct State : BasicState<morvek_core::game::Game> {
    // A payload or a rebuilt rewind frame; the first field that fails to
    // read rejects it with that field's error.
    static morvek_assets::Result<State> read(std::span<const uint8_t> bytes);
    // The same from the front of a reader, leaving what follows.
    static morvek_assets::Result<State> read(morvek_assets::codec::Reader& r);
    // The launch options' mission, layout and character, then the game.
    morvek_assets::Status validate() const;

private:
    static morvek_assets::Result<State> read_fields(morvek_assets::codec::Reader& r);
};

extern template struct BasicState<morvek_core::game::Game>;
extern template struct BasicState<std::reference_wrapper<const morvek_core::game::Game>>;

}  // namespace morvek_pc::window::savestate
