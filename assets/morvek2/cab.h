// CAB bundles: a count, a table of (offset, folder hash, name hash) entries
// and the members' data. Members have no stored size: each runs to the next
// entry's offset, the last one to the end of the bundle.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::morvek2 {

// More than any bundle of the game holds; bounds the table at 48 KiB.
inline constexpr uint32_t kMaxCabEntries = 4096;
inline constexpr uint64_t kCabEntrySize = 12;

// The first member keyed by both hashes, as a view into the bundle, or
// nothing. The caller bounds the entry count first.
Result<std::optional<ByteSpan>> cab_find(ByteSpan bundle, uint32_t folder_hash, uint32_t name_hash);

// The first member keyed by both texts' hashes, as a view into the bundle.
Result<ByteSpan> cab_member(ByteSpan bundle, std::string_view folder, std::string_view name);

}  // namespace morvek_assets::morvek2
