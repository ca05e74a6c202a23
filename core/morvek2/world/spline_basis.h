// The motion spline basis table of the executable as rows: what a session's
// assets and a 3-D cutscene both read from the disc's bytes.
#pragma once

#include "assets/bytes.h"
#include "assets/result.h"
#include "core/morvek2/world/assets.h"

namespace morvek_core::morvek2::world::assets {

// The table's rows from its little-endian bytes: "Invalid Morvek 2 spline
// basis" for any other size.
morvek_assets::Result<SplineBasis> basis_rows(const morvek_assets::Bytes& bytes);

}  // namespace morvek_core::morvek2::world::assets
