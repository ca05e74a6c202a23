#include "pc/visuals/blood/gush.h"

namespace morvek_pc::visuals::blood::gush {

std::optional<interpolation::Part> part(const Gush& gush) {
    if (const auto* flowing = std::get_if<Flowing>(&gush)) return flowing->part;
    return std::nullopt;
}

}  // namespace morvek_pc::visuals::blood::gush
