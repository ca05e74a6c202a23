// Thrown blades, darts, arrows and the throw aimed through the sight.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_arrow(size_t, Pass&) { return {}; }
Status Items::process_shuriken(size_t, Pass&) { return {}; }
Status Items::process_sight_shot(size_t, Pass&) { return {}; }
Status Items::process_darts(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
