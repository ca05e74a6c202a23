#include "core/morvek2/terrain/dravel.h"

namespace morvek_core::morvek2::terrain::dravel {

Result<std::optional<int32_t>> level(const Collision&, Cursor&, const Vector3<int32_t>&, Lookup) {
    return morvek_assets::fail("Morvek 2 imported terrain query not built");
}

}  // namespace morvek_core::morvek2::terrain::dravel
