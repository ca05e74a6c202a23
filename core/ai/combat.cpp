// The combat mode's programs and the profile that may replace them.
#include "core/ai/controller.h"

namespace morvek_core::ai {

using morvek_assets::Result;

std::optional<profiles::Combat> Controller::combat_profile() const { return std::nullopt; }

Result<uint16_t> Controller::combat_program() { return uint16_t(0); }

Result<uint16_t> Controller::first_attack() { return uint16_t(0); }

}  // namespace morvek_core::ai
