#include "core/morvek2/dismemberment.h"

namespace morvek_core::morvek2::dismemberment {

// Not built yet: no part finds ground, so a cut part keeps falling.
morvek_assets::Result<std::optional<int32_t>> supported_height(std::span<const morvek_assets::model::Geometry>,
                                                               const math::Matrix&,
                                                               const morvek_assets::morvek2::collision::Collision&,
                                                               terrain::Cursor&) {
    return std::optional<int32_t>();
}

}  // namespace morvek_core::morvek2::dismemberment
