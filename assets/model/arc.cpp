/*
 * Finds an entry's bytes through an offset table that stores starts but no lengths: the entry runs
 * to the nearest later start, or to the end of the file.
 */
#include "assets/model/arc.h"

namespace morvek_assets::model {

Result<ByteSpan> arc_entry(ByteSpan file, uint64_t index) {
    const uint16_t count = MORVEK_TRY(u16_le(file, 0));
    const uint16_t relocated = MORVEK_TRY(u16_le(file, 2));
    if (relocated != 0 || index >= count) return fail("Invalid unrelocated ARC entry");
    MORVEK_TRY(slice(file, 4, 4 * uint64_t(count)));

    const uint64_t start = MORVEK_TRY(relative(file, 4, 4 + 4 * index));
    uint64_t end = file.size();
    // Every position is examined, so one broken entry spoils them all.
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t position = MORVEK_TRY(relative(file, 4, 4 + 4 * i));
        // Entries with the same start do not end each other, so they share their bytes.
        if (position > start && position < end) end = position;
    }
    return file.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace morvek_assets::model
