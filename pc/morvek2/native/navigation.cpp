#include "pc/morvek2/native/navigation.h"

namespace morvek_pc::morvek2::native::navigation {

morvek_assets::Result<uint16_t> apply(Session&, uint16_t pad) { return pad; }

}  // namespace morvek_pc::morvek2::native::navigation
