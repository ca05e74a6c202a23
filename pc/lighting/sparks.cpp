/*
 * Gives an empty list for every input, so sparks add no light.
 */
#include "pc/lighting/sparks.h"

namespace morvek_pc::lighting::sparks {

std::vector<Source> sources(const morvek_core::game::Game&, float, uint16_t, const visuals::contact::SparkView&) {
    return {};
}

}  // namespace morvek_pc::lighting::sparks
