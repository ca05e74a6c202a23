#include "pc/morvek2/native/render/weapons.h"

namespace morvek_pc::morvek2::native::render::weapons {

morvek_assets::Result<Parts> parts(const Session&, const Models&, const visuals::blood::Blood&) { return Parts{}; }

}  // namespace morvek_pc::morvek2::native::render::weapons
