#include "pc/randomizer/generate.h"

#include "core/game/game.h"

namespace morvek_pc::randomizer::generate {

morvek_assets::Result<std::pair<morvek_core::game::Game, Plan>> Run::load(
    const morvek_assets::game::GameAssets&, const visuals::appearance::library::Library&) const {
    return morvek_assets::fail("The randomizer is not available in this build");
}

morvek_assets::Result<Plan> Run::plan(const Catalog&) const {
    return morvek_assets::fail("The randomizer is not available in this build");
}

morvek_assets::Result<Run> Run::next() const { return morvek_assets::fail("The randomizer is not available in this build"); }

}  // namespace morvek_pc::randomizer::generate
