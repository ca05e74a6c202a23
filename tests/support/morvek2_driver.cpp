// The move-control driver over the test worlds' recording sinks, compiled
// once here for every test that builds one.
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {

template struct Driver<morvek_test::ControlRecord>;
template struct Driver<morvek_test::HandlerRecord>;
template struct Driver<morvek_test::FrameRecord>;

}  // namespace morvek_core::morvek2::world::controls
