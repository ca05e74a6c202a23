// Decoys.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_decoy(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
