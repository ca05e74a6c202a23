#include "pc/sheathing/sheathing.h"

namespace morvek_pc::sheathing {

morvek_assets::Result<std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>> murreth_attacks(
    const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Murreth's attacks are not available in this build");
}

morvek_assets::Status configure(morvek_core::game::Game&, const morvek_assets::game::GameAssets&,
                                const morvek_core::game::sheathing::Settings&) {
    return {};
}

}  // namespace morvek_pc::sheathing
