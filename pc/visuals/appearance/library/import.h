// A library body turned into an actor kind of a running mission's assets:
// the imported actor, its voice bank and its behaviour program, and the
// body whose behaviour such an actor takes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stage/imports.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
struct Body;
}

namespace morvek_pc::visuals::appearance::library::import {

struct Imported {
    morvek_assets::stage::imports::Actor actor;  // carries the new actor kind
    // 128 plus the place of the body's voice in the mission's imported
    // voices; none without a voice source.
    std::optional<int16_t> voice_bank;
    int16_t think = 0;  // the behaviour program value

    MORVEK_FIELDS(actor, voice_bank, think)
    bool operator==(const Imported&) const = default;
};

// The body whose behaviour an actor built from `body` takes: the body itself
// with a character row, else the animal body nearest in part count.
morvek_assets::Result<const Body*> actor_behavior(const Library& library, const Body& body);

// The body `key` of the library imported into the running mission, cached
// in `cache` by key; a failed import adds nothing.
morvek_assets::Result<Imported> import_actor(morvek_core::game::Game& game, const Library& library,
                                             std::string_view key, std::map<std::string, Imported>& cache);

}  // namespace morvek_pc::visuals::appearance::library::import
