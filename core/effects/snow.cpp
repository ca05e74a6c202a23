#include "core/effects/snow.h"

#include "core/effects/effects.h"

namespace morvek_core::effects {

// Placeholder until snowfall is built: the flake stays as it is.
Result<Outcome> Effects::update_snow(snow::Snow&, const View&, const AdvanceContext&) { return Outcome::Keep; }

}  // namespace morvek_core::effects
