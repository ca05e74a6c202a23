#include "pc/morvek2/native/inspection.h"

namespace morvek_pc::morvek2::native::inspection {

debug::overlay::Drawn overlay(const Session&, const debug::Debug&, const glm::mat4&, float) { return {}; }

}  // namespace morvek_pc::morvek2::native::inspection
