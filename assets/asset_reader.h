// The read-only view of the opened main game that every loader takes: the
// named files of its data volume, the bytes of MAIN.EXE and the checked
// MENU.EXE. `game::GameAssets` implements it over the disc; tests implement
// it with `morvek_test::FakeAssets` (tests/support/fake_assets.h), a map of
// named files plus the two executables' bytes that records every asset read.
// Loaders that read rule tables take an `executable::Executable` beside it,
// made once by the caller from `main_executable()` (or the tile-mission
// executable), so a loader never parses an executable header itself.
#pragma once

#include <string_view>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets {

class AssetReader {
public:
    virtual ~AssetReader() = default;

    // A file of the data volume by short name (STAGE/ST01/MAP.MAD), or the
    // volume's "Missing AFS asset K:/WORK/CDIMAGE/{name}".
    virtual Result<Bytes> asset(std::string_view name) const = 0;
    // MAIN.EXE, whole, header included; already proved the supported build's.
    virtual ByteSpan main_executable() const = 0;
    // MENU.EXE, whole; refused unless it is the supported build's.
    virtual Result<Bytes> menu_executable() const = 0;
};

}  // namespace morvek_assets
