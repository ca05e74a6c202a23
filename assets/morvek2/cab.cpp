/*
 * Finds a member of a CAB bundle by the hashes of its folder and name. The result points into the
 * bundle, which must outlive it.
 */
#include "assets/morvek2/cab.h"

#include <string>

#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2 {

// Failure means a malformed bundle; success with an empty optional means no entry matched.
Result<std::optional<ByteSpan>> cab_find(ByteSpan bundle, uint32_t folder_hash, uint32_t name_hash) {
    const uint32_t count = MORVEK_TRY(u32_le(bundle, 0));
    const ByteSpan table = MORVEK_TRY(slice(bundle, 4, kCabEntrySize * count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &table[kCabEntrySize * i];
        if (load_u32_le(entry + 4) != folder_hash || load_u32_le(entry + 8) != name_hash) continue;
        // In 64 bits, so an offset near 2^32 cannot wrap into range.
        const uint64_t start = uint64_t(load_u32_le(entry)) + 4;
        // Offsets count from after the count word: a next offset of 100 ends this member at 104.
        // The last entry has no successor to read.
        const uint64_t end = i + 1 < count ? uint64_t(load_u32_le(entry + kCabEntrySize)) + 4 : bundle.size();
        // Without this test the unsigned subtraction below would wrap.
        if (end < start) return fail("Reversed CAB offsets");
        return std::optional<ByteSpan>(MORVEK_TRY(slice(bundle, start, end - start)));
    }
    return std::optional<ByteSpan>{};
}

Result<ByteSpan> cab_member(ByteSpan bundle, std::string_view folder, std::string_view name) {
    const uint32_t count = MORVEK_TRY(u32_le(bundle, 0));
    if (count > kMaxCabEntries) return fail("Excessive Morvek 2 CAB entry count");
    const std::optional<ByteSpan> member = MORVEK_TRY(cab_find(bundle, volume::hash(folder), volume::hash(name)));
    if (!member) return fail("Missing Morvek 2 CAB member " + std::string(name));
    return *member;
}

}  // namespace morvek_assets::morvek2
