/*
 * Provides the sheathing functions as fixed answers: loading, saving and the attack lookup each
 * return a failure with its own text, whatever they are passed.
 */
#include "pc/visuals/appearance/sheathing.h"

namespace morvek_pc::sheathing {

morvek_assets::Result<morvek_assets::morvek2::Moves> imports::load() {
    return morvek_assets::fail("Imported second-game moves are not available in this build");
}

morvek_assets::Status imports::save(const morvek_assets::morvek2::Moves&) {
    return morvek_assets::fail("Exporting second-game moves is not available in this build");
}

morvek_assets::Result<std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>> murreth_attacks(
    const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Murreth's attacks are not available in this build");
}

// Reports success and leaves the game untouched, so a caller that stops on a failed status carries
// on.
morvek_assets::Status configure(morvek_core::game::Game&, const morvek_assets::game::GameAssets&,
                                const morvek_core::game::sheathing::Settings&) {
    return {};
}

}  // namespace morvek_pc::sheathing
