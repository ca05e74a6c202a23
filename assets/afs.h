// The main game's data volume, MORVEK/DATA.VOL: an archive with its own
// directory of named entries. Loaders name assets by short paths such as
// STAGE/FOLDER/MAP.MAD; the stored paths keep the folder the archive was built
// from, "K:/WORK/CDIMAGE/".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/fields.h"

namespace morvek_assets::afs {

inline constexpr std::string_view kRoot = "K:/WORK/CDIMAGE/";
inline constexpr uint32_t kMaxEntries = 100'000;
inline constexpr size_t kRecordSize = 36;
// Stored paths are about 40 bytes ("K:/WORK/CDIMAGE/STAGE/FOLDER/MAP.MAD").
// Each record keeps at most one path, so this bounds what a directory of
// crafted "@N:" chains can cost: kMaxEntries paths of at most this length.
inline constexpr size_t kMaxPathLength = 255;

// Where one entry's bytes lie inside the volume file.
struct Range {
    uint64_t offset = 0;
    uint32_t size = 0;
    MORVEK_FIELDS(offset, size)
    friend bool operator==(const Range&, const Range&) = default;
};

class Afs {
public:
    // Reads the volume's header and directory; memory grows with the record
    // count, each path being at most kMaxPathLength bytes.
    static Result<Afs> read(const ReadAt& file);

    // The entry a loader's short name (or a full "K:/" path) stands for.
    Result<Range> get(std::string_view name) const;

    // Normalised path (upper case, "/" separators) to range; files only.
    std::map<std::string, Range> entries;
};

// Upper case ASCII, "/" for "\".
std::string normalise(std::string_view path);

}  // namespace morvek_assets::afs
