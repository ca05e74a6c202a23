/*
 * Copies the camera constants from their addresses in the executable into one CameraTables value,
 * as signed 16-bit little-endian numbers. load makes its reads in a fixed order and returns at the
 * first that fails, so no partly filled tables get out.
 */
#include "assets/camera/tables.h"

#include "assets/executable.h"

namespace morvek_assets::camera {

namespace {

constexpr size_t kVectorStride = 8;

Vector vector_at(const uint8_t* p) { return {load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)}; }

Result<OffsetSet> offset_set(const executable::Executable& exe, uint32_t address) {
    // One read covers all four vectors, 32 bytes; vector_at takes the first 6 of each 8.
    const ByteSpan block = MORVEK_TRY(exe.bytes(address, 4 * kVectorStride));
    OffsetSet set;
    for (size_t i = 0; i < set.size(); ++i) set[i] = vector_at(block.data() + kVectorStride * i);
    return set;
}

Result<std::array<int16_t, 6>> values(const executable::Executable& exe, uint32_t address) {
    const ByteSpan span = MORVEK_TRY(exe.bytes(address, 12));
    std::array<int16_t, 6> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = load_i16_le(span.data() + 2 * i);
    return out;
}

}  // namespace

Result<CameraTables> CameraTables::load(const executable::Executable& exe) {
    // The order decides which message a damaged file reports.
    CameraTables tables;
    for (size_t n = 0; n < tables.random_offsets.size(); ++n)
        tables.random_offsets[n] = MORVEK_TRY(offset_set(exe, kRandomOffsetsAddresses[n]));
    // Sets lie back to back, 4 * 8 = 32 bytes apart: set 3 is at 0x80011A64 + 96 = 0x80011AC4.
    for (size_t n = 0; n < kModeOffsetSets; ++n)
        tables.mode_offsets[n] = MORVEK_TRY(offset_set(exe, static_cast<uint32_t>(kModeOffsetsAddress + 32 * n)));
    tables.initial_a = MORVEK_TRY(values(exe, kInitialAAddress));
    tables.initial_b = MORVEK_TRY(values(exe, kInitialBAddress));
    tables.base_offsets = MORVEK_TRY(offset_set(exe, kBaseOffsetsAddress));
    for (size_t i = 0; i < tables.points.size(); ++i) {
        // Each point has its own address, so just its 6 bytes are read, without the padding found
        // in sets.
        const ByteSpan span = MORVEK_TRY(exe.bytes(kPointAddresses[i], 6));
        tables.points[i] = vector_at(span.data());
    }
    return tables;
}

}  // namespace morvek_assets::camera
