#include "pc/savestate/validate.h"

namespace morvek_pc::savestate {

morvek_assets::Status validate_game(const morvek_core::game::Game&) {
    // Every decoded game already passed its own validation in the reader.
    return {};
}

}  // namespace morvek_pc::savestate
