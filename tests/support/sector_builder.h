// Raw sector layouts and CUE sheets for tests: wraps a 2048-byte ISO image
// as Mode 1 (2352), Mode 2 / XA (2352) or Mode 2 (2336) sectors, with
// per-sector subheaders and Form 2 sectors, and writes image + sheet files.
//
//     BuiltIso iso = IsoBuilder().add("MORVEK/MAIN.EXE", exe).build_iso();
//     Bytes bin = to_layout(iso, SectorFormat::Mode2);
//     WrittenDisc disc = write_disc(temp, iso, SectorFormat::Mode2);
//
// Sync, header (MSF address and mode) and subheaders are written; EDC and ECC
// are left zero (no reader here checks them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "assets/disc.h"
#include "tests/support/iso_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

using morvek_assets::disc::SectorFormat;

// `pregap`: zero sectors put before logical block 0 (a CUE INDEX 01 of
// that many frames). Overrides apply to the Mode 2 layouts only.
Bytes to_mode1(ByteSpan iso, uint32_t pregap = 0);
Bytes to_mode2(ByteSpan iso, const SectorOverrides& sectors = {}, uint32_t pregap = 0);
Bytes to_mode2_2336(ByteSpan iso, const SectorOverrides& sectors = {}, uint32_t pregap = 0);
Bytes to_layout(ByteSpan iso, SectorFormat format, const SectorOverrides& sectors = {}, uint32_t pregap = 0);
Bytes to_layout(const BuiltIso& iso, SectorFormat format, uint32_t pregap = 0);

// The 2336 bytes a Mode 2 sector holds after sync and header.
Bytes xa_sector_bytes(const RawSector& sector, ByteSpan iso_block);

// "MODE1/2048", "MODE1/2352", "MODE2/2352" or "MODE2/2336".
std::string track_mode(SectorFormat format);
// "mm:ss:ff" of a sector count.
std::string msf(uint64_t sectors);
// A one-track sheet: FILE "{file}" BINARY, TRACK 01 {mode}, INDEX 01 {start}.
std::string cue_sheet(std::string_view file, SectorFormat format, uint64_t start = 0);

struct WrittenDisc {
    std::filesystem::path image;  // "{stem}.bin" (".iso" for the Iso layout)
    std::filesystem::path cue;    // "{stem}.cue", naming the image
};

// Writes the image in the layout, and a CUE sheet for it, into the folder.
WrittenDisc write_disc(const std::filesystem::path& folder, const BuiltIso& iso, SectorFormat format,
                       const std::string& stem = "disc", uint32_t pregap = 0);
inline WrittenDisc write_disc(const TempDir& folder, const BuiltIso& iso, SectorFormat format,
                              const std::string& stem = "disc", uint32_t pregap = 0) {
    return write_disc(folder.path(), iso, format, stem, pregap);
}

}  // namespace morvek_test
