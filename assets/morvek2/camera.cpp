/*
 * Copies the camera's tables out of the Japanese executable into one Tables value. Each table has
 * a fixed address and slot size, and small readers turn the little-endian slots into vectors,
 * modes or plain values. The first failed read or bad mode ends the load, so a partly filled value
 * is never returned.
 */
#include "assets/morvek2/camera.h"

#include <algorithm>
#include <span>

#include "assets/executable.h"
#include "assets/morvek2/executable.h"

namespace morvek_assets::morvek2::camera {

namespace {

using morvek_assets::executable::Executable;

// The three slot tables lie back to back, and the six values follow them.
static_assert(kFirstSetups + 22 * 2 * kSetupSlotSize == kModeSlots);
// The 37 mode slots are the 5 leading modes and the 32 action modes, which load reads in one run.
static_assert(kModeSlots + 37 * kModeSlotSize == kSecondSetups);
static_assert(kSecondSetups + 7 * 4 * kSetupSlotSize == kTriples);
static_assert(kTriples + 21 * kTripleSlotSize == kFirstValues);

// Takes six bytes; where vectors lie 8 bytes apart, the last two are skipped.
Short3 vector_at(const uint8_t* p) { return {load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)}; }

template <size_t Records>
Status read_setups(const Executable& exe, uint32_t address, std::span<std::array<Setup, Records>> entries) {
    // The address runs on across both loops, so with two records per entry, entry 1 starts 64
    // bytes into the table.
    uint32_t slot = address;
    for (auto& entry : entries) {
        for (Setup& record : entry) {
            const ByteSpan bytes = MORVEK_TRY(exe.bytes(slot, kSetupSlotSize));
            for (size_t v = 0; v < record.size(); ++v) record[v] = vector_at(bytes.data() + 8 * v);
            slot += kSetupSlotSize;
        }
    }
    return {};
}

Result<int16_t> mode_at(const Executable& exe, uint32_t slot) {
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(slot, kModeSlotSize));
    const int16_t mode = load_i16_le(bytes.data());
    // The largest mode accepted is 21, the last entry of the first set-up table.
    if (mode >= kModeCount) return fail("Invalid Morvek 2 camera mode");
    return mode;
}

template <size_t N>
Status read_values(const Executable& exe, uint32_t address, std::array<int16_t, N>& values) {
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(address, 2 * N));
    for (size_t i = 0; i < N; ++i) values[i] = load_i16_le(bytes.data() + 2 * i);
    return {};
}

Result<Short3> vector_read(const Executable& exe, uint32_t address) {
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(address, 6));
    return vector_at(bytes.data());
}

}  // namespace

Result<Tables> Tables::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    // The addresses below hold for the Japanese edition only, so the other one must be turned away
    // before any read.
    if (verified.edition == edition::Edition::Europe) return fail("Native Morvek 2 camera requires the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));

    Tables out;
    MORVEK_TRY(read_setups<2>(exe, kFirstSetups, out.first_setups));
    uint32_t slot = kModeSlots;
    for (int16_t& mode : out.leading_modes) {
        mode = MORVEK_TRY(mode_at(exe, slot));
        slot += kModeSlotSize;
    }
    // The slot is not reset: after five leading modes it stands at 0x800845BC, where these begin.
    for (int16_t& mode : out.modes) {
        mode = MORVEK_TRY(mode_at(exe, slot));
        slot += kModeSlotSize;
    }
    MORVEK_TRY(read_setups<4>(exe, kSecondSetups, out.second_setups));
    for (size_t i = 0; i < out.triples.size(); ++i) {
        // Slots go by action, then hero: action 2 and hero 1 use slot 3 * 2 + 1 = 7, at
        // 0x80084A2C.
        const ByteSpan bytes = MORVEK_TRY(exe.bytes(kTriples + kTripleSlotSize * uint32_t(i), 12));
        for (size_t c = 0; c < 3; ++c) out.triples[i][c] = int32_t(load_u32_le(bytes.data() + 4 * c));
    }
    MORVEK_TRY(read_values(exe, kFirstValues, out.first_values));
    out.first_vector = MORVEK_TRY(vector_read(exe, kFirstVector));
    MORVEK_TRY(read_values(exe, kSecondValues, out.second_values));
    out.second_vector = MORVEK_TRY(vector_read(exe, kSecondVector));
    // Sixteen pairs of four bytes, one for each value of the four-bit mask; mask 5 is read from
    // byte 20.
    const ByteSpan pairs = MORVEK_TRY(exe.bytes(kPairs, 4 * out.pairs.size()));
    for (size_t i = 0; i < out.pairs.size(); ++i)
        out.pairs[i] = {load_i16_le(pairs.data() + 4 * i), load_i16_le(pairs.data() + 4 * i + 2)};
    return out;
}

// Applies the bound of mode_at to both mode arrays, for tables that were not filled by load.
Status Tables::validate() const {
    const auto too_large = [](int16_t mode) { return mode >= kModeCount; };
    if (std::any_of(leading_modes.begin(), leading_modes.end(), too_large) ||
        std::any_of(modes.begin(), modes.end(), too_large))
        return fail("Invalid Morvek 2 camera mode");
    return {};
}

}  // namespace morvek_assets::morvek2::camera
