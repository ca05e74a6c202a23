// A library body turned into an actor kind of a running mission's assets:
// the imported actor, its voice bank and its behaviour program. Declared
// here, in its home, so the debug tools can keep the models the actor
// editor brought in; its contents arrive with the importer.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance::library::import {

struct Imported {
    MORVEK_NO_FIELDS()
    bool operator==(const Imported&) const = default;
};

// The body `key` of the library imported into the running mission, cached
// in `cache` by key.
morvek_assets::Result<Imported> import_actor(morvek_core::game::Game& game, const Library& library,
                                             std::string_view key, std::map<std::string, Imported>& cache);

}  // namespace morvek_pc::visuals::appearance::library::import
