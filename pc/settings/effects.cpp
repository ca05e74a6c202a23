/*
 * Caps the two effect densities, so a spark density of 450 becomes 300.
 */
#include "pc/settings/effects.h"

#include <algorithm>

namespace morvek_pc::settings::effects {

void Effects::validate() {
    spark_density = std::min<uint16_t>(spark_density, 300);
    leaf_density = std::min<uint16_t>(leaf_density, 200);
}

}  // namespace morvek_pc::settings::effects
