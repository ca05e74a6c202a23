#include "pc/morvek2/native/campaign/death.h"

#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::campaign::death {

morvek_assets::Status Hold::begin(Session&, const Run&, const morvek_core::morvek2::campaign::Campaign&) { return {}; }

}  // namespace morvek_pc::morvek2::native::campaign::death
