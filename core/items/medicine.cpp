// Medicine, the protection charm, the speed dash, the flute and resurrection.
#include "core/items/items.h"

namespace morvek_core::items {

using morvek_assets::Status;

// Until their routines are built these items stay as they are.
Status Items::process_medicine(size_t, Pass&) { return {}; }
Status Items::process_charm(size_t, Pass&) { return {}; }
Status Items::process_speed(size_t, Pass&) { return {}; }
Status Items::process_flute(size_t, Pass&) { return {}; }
Status Items::process_resurrection(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
