#include "pc/morvek2/native/inspection/surfaces.h"

namespace morvek_pc::morvek2::native::inspection::surfaces {

// The floor pick comes with the inspection view; until then nothing is hit.
std::optional<std::array<int32_t, 3>> pick(const morvek_assets::morvek2::collision::Collision&, const Point&,
                                           const Point&) {
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::inspection::surfaces
