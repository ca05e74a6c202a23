#include "pc/walking/walking.h"

namespace morvek_pc::walking {

morvek_assets::Status configure(morvek_core::game::Game&, const morvek_assets::game::GameAssets&, bool) { return {}; }

}  // namespace morvek_pc::walking
