// Poisoned food, sleeping gas, fire breath and colored rice.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_poison(size_t, Pass&) { return {}; }
Status Items::process_sleep(size_t, Pass&) { return {}; }
Status Items::process_breath(size_t, Pass&) { return {}; }
Status Items::process_rice(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
