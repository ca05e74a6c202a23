// The grappling hook's aim and the teleport.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_grapple(size_t, Pass&) { return {}; }
Status Items::process_teleport(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
