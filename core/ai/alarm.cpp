// Alarms: a guard runs for help and calls reinforcements.
#include "core/ai/controller.h"

namespace morvek_core::ai {

using morvek_assets::Result;

Result<uint16_t> Controller::alarm() { return uint16_t(0); }

Result<uint16_t> Controller::alarm_with_limits(bool) { return uint16_t(0); }

}  // namespace morvek_core::ai
