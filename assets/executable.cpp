/*
 * Translates RAM addresses into offsets of a borrowed executable file and reads fixed-point tables
 * through them. Executable::create takes the base address that the later lookups subtract.
 * Addresses below the base are refused before file_offset is used, and the upper bound is checked
 * afterwards. math_tables assembles its result from bytes and i16s, and the first failed read ends
 * it.
 */
#include "assets/executable.h"

#include <string_view>

#include "assets/format.h"

namespace morvek_assets::executable {

namespace {

constexpr uint64_t kHeaderSize = 2048;

Status check_size(std::string_view name, size_t have, size_t want) {
    if (have != want) return fail(format("Math table {} has {} entries, expected {}", name, have, want));
    return {};
}

}  // namespace

// motion_basis is left out because its array type already fixes its size.
Status MathTables::validate() const {
    MORVEK_TRY(check_size("sin_cos", sin_cos.size(), kSinCosEntries));
    MORVEK_TRY(check_size("arctangent", arctangent.size(), kArctangentEntries));
    MORVEK_TRY(check_size("square_root", square_root.size(), kSquareRootEntries));
    MORVEK_TRY(check_size("inverse_square_root", inverse_square_root.size(), kSquareRootEntries));
    return {};
}

Result<Executable> Executable::create(ByteSpan contents) {
    const ByteSpan magic = MORVEK_TRY(slice(contents, 0, 8));
    // The length is passed explicitly, as the eight magic bytes carry no terminator.
    if (std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != "PS-X EXE")
        return fail("Invalid PS-X EXE header");
    const uint32_t base = MORVEK_TRY(u32_le(contents, 24));
    return Executable(contents, base);
}

// The subtraction is done in 32 bits, so an address below the base would wrap to a huge offset;
// callers compare with the base first. With base 0x80010000, address 0x80010010 gives 16 + 2048 =
// 2064.
uint64_t Executable::file_offset(uint32_t address) const { return uint64_t(address - base_) + kHeaderSize; }

Result<uint64_t> Executable::offset(uint32_t address) const {
    if (address < base_) return fail("EXE address before base");
    const uint64_t at = file_offset(address);
    if (at >= contents_.size()) return fail("EXE address outside file");
    return at;
}

Result<ByteSpan> Executable::bytes(uint32_t address, uint64_t length) const {
    if (address < base_) return fail("EXE address before base");
    return slice(contents_, file_offset(address), length);
}

Result<std::vector<int16_t>> Executable::i16s(uint32_t address, size_t count) const {
    const ByteSpan span = MORVEK_TRY(bytes(address, uint64_t(count) * 2));
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = load_i16_le(span.data() + 2 * i);
    return out;
}

Result<std::string> Executable::string(uint32_t address) const {
    if (address < base_) return fail("EXE string before base");
    const uint64_t offset = file_offset(address);
    // Unlike offset, this lets an address exactly at the end of the file through, and text then
    // gets an empty span.
    if (offset > contents_.size()) return fail("EXE string outside file");
    return text(contents_.subspan(static_cast<size_t>(offset)));
}

Result<MathTables> Executable::math_tables() const {
    MathTables tables;

    // 4096 pairs of 4 bytes fill 0x4000 bytes, which ends exactly at kArctangentAddress.
    const ByteSpan sin_cos = MORVEK_TRY(bytes(kSinCosAddress, kSinCosEntries * 4));
    tables.sin_cos.resize(kSinCosEntries);
    for (size_t k = 0; k < kSinCosEntries; ++k) {
        const uint8_t* p = sin_cos.data() + 4 * k;
        tables.sin_cos[k] = {load_i16_le(p), load_i16_le(p + 2)};
    }

    // The window's middle is other data in the file; the math never reads it.
    tables.square_root = MORVEK_TRY(i16s(kSquareRootLowAddress, kSquareRootPiece));
    // Grows the list from 192 to 320 entries with zeros, so the high piece lands at 320..511 and
    // the total is the 512 that validate expects.
    tables.square_root.resize(kSquareRootPiece + kSquareRootGap, 0);
    const auto high = MORVEK_TRY(i16s(kSquareRootHighAddress, kSquareRootPiece));
    tables.square_root.insert(tables.square_root.end(), high.begin(), high.end());

    // Each row is four 16-bit weights, 8 bytes, so row 2, column 3 is read at byte 22.
    const ByteSpan basis = MORVEK_TRY(bytes(kMotionBasisAddress, kMotionBasisRows * 8));
    for (size_t r = 0; r < kMotionBasisRows; ++r)
        for (size_t c = 0; c < 4; ++c) tables.motion_basis[r][c] = load_i16_le(basis.data() + 8 * r + 2 * c);

    tables.arctangent = MORVEK_TRY(i16s(kArctangentAddress, kArctangentEntries));
    tables.inverse_square_root = MORVEK_TRY(i16s(kInverseSquareRootAddress, kSquareRootEntries));
    return tables;
}

}  // namespace morvek_assets::executable
