// ARC archives: a plain offset table over opaque entries, which hold stage
// object models, pictures and other data. Callers read the entry count (the
// u16 at offset 0) themselves and hand each entry to their own reader.
#pragma once

#include <cstdint>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::model {

// The bytes of entry `index` of a whole ARC file.
Result<ByteSpan> arc_entry(ByteSpan file, uint64_t index);

}  // namespace morvek_assets::model
