// Thrown bombs, mines, smoke bombs and the napalm flame.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_smoke(size_t, Pass&) { return {}; }
Status Items::process_fire(size_t, Pass&) { return {}; }
Status Items::process_mine(size_t, Pass&) { return {}; }
Status Items::process_napalm(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
