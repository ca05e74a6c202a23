#include "core/effects/wire.h"

#include "core/effects/effects.h"

namespace morvek_core::effects {

using morvek_assets::fail;

Status wire::FlyWire::validate() const {
    if (duration == 0) return fail("Thrown rope has a zero flight time");
    return {};
}

// Placeholder until the rope's flight is built: the rope stays as it is.
Outcome Effects::update_fly_wire(wire::FlyWire&, random::Random&, const View&, const AdvanceContext&) {
    return Outcome::Keep;
}

}  // namespace morvek_core::effects
