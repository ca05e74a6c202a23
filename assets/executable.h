// A PlayStation executable image: RAM addresses of the loaded program mapped
// onto checked spans of the file, and the fixed-point lookup tables the game's
// math and motion playback read from the main executable.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/executable_tables.h"
#include "assets/result.h"

namespace morvek_assets::executable {

// RAM addresses of the math tables in the supported main executable.
inline constexpr uint32_t kSinCosAddress = 0x80090EC8;
inline constexpr uint32_t kArctangentAddress = 0x80094EC8;
inline constexpr uint32_t kSquareRootLowAddress = 0x80090618;
inline constexpr uint32_t kSquareRootHighAddress = 0x80090898;
inline constexpr uint32_t kInverseSquareRootAddress = 0x800907AC;
inline constexpr uint32_t kMotionBasisAddress = 0x800868A4;

inline constexpr size_t kSinCosEntries = 4096;
inline constexpr size_t kArctangentEntries = 1025;
inline constexpr size_t kSquareRootEntries = 512;
// Entries of each stored piece of the square-root window, and the zero gap
// between them.
inline constexpr size_t kSquareRootPiece = 192;
inline constexpr size_t kSquareRootGap = 128;
inline constexpr size_t kMotionBasisRows = 33;

// The five lookup tables, all values signed 16-bit. The list sizes are fixed
// (see the constants above); decoded tables of other sizes are refused, since
// the math indexes them without checks.
struct MathTables {
    // Per angle 0..4095 in 4096ths of a turn: (sine, cosine), 4.12.
    std::vector<std::array<int16_t, 2>> sin_cos;
    // Angle whose tangent is q/1024, q = 0..1024.
    std::vector<int16_t> arctangent;
    // Indexed n + 256 for the normalised signed input n in -256..255;
    // entries 192..319 are always zero.
    std::vector<int16_t> square_root;
    // Indexed like square_root; used by vector normalisation.
    std::vector<int16_t> inverse_square_root;
    // Row r: the cubic Hermite weights for r/32 of a key interval (start key,
    // end key, start tangent, end tangent), 4.12.
    std::array<std::array<int16_t, 4>, kMotionBasisRows> motion_basis{};

    MORVEK_FIELDS(sin_cos, arctangent, square_root, inverse_square_root, motion_basis)
    Status validate() const;
    bool operator==(const MathTables&) const = default;
};

// A view of one executable file; it borrows the bytes it was made from.
class Executable {
public:
    // Checks the "PS-X EXE" magic and takes the load address at offset 24.
    static Result<Executable> create(ByteSpan contents);

    ByteSpan contents() const { return contents_; }
    // Load address of the text segment: the RAM address of file offset 2048.
    uint32_t base() const { return base_; }

    // The file offset of a RAM address, which must name a byte of the file:
    // "EXE address before base", "EXE address outside file".
    Result<uint64_t> offset(uint32_t address) const;
    // `length` bytes at a RAM address.
    Result<ByteSpan> bytes(uint32_t address, uint64_t length) const;
    // `count` little-endian 16-bit signed values at a RAM address.
    Result<std::vector<int16_t>> i16s(uint32_t address, size_t count) const;
    // The NUL-terminated UTF-8 text at a RAM address.
    Result<std::string> string(uint32_t address) const;
    // The five math tables of the main executable.
    Result<MathTables> math_tables() const;

    // The main executable's character table, and one at another address.
    Result<std::vector<Character>> characters() const;
    Result<std::vector<Character>> characters_at(uint32_t address) const;
    // The motion registry at an address, and the common one.
    Result<std::vector<MotionRegistration>> motion_registry(uint32_t address) const;
    Result<std::vector<MotionRegistration>> common_motions() const;
    // The actor kinds cast on a sound stage (0 to 10).
    Result<std::vector<int16_t>> appearance(size_t sound_stage) const;
    Result<BodyTables> body_tables() const;
    // The actors a mission's story places (mission index from 0).
    Result<std::vector<StoryActor>> story_actors(size_t mission) const;
    // The six stealth death event lists, here or behind another pointer table.
    Result<DeathEvents> death_events() const;
    Result<DeathEvents> death_events_at(uint32_t address) const;
    // The controller command table, in table order.
    Result<std::vector<Command>> commands() const;

private:
    Executable(ByteSpan contents, uint32_t base) : contents_(contents), base_(base) {}
    // The file offset of an address at or above the base, unchecked.
    uint64_t file_offset(uint32_t address) const;

    ByteSpan contents_;
    uint32_t base_ = 0;
};

}  // namespace morvek_assets::executable
