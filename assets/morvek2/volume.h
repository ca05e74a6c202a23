// MORVEK2/VOLUME.DAT, the archive that holds almost all of the second game's
// data. It stores no names: each resource is keyed by the hashes of the
// folder and the file name it had in the game's development tree, so lookups
// hash the texts a reader asks for. The directory is checked whole when the
// volume opens; resource bytes are read from the disc on each request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "assets/bytes.h"
#include "assets/disc.h"
#include "assets/morvek2/build_profile.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::volume {

inline constexpr uint64_t kSectorSize = 2048;
inline constexpr uint64_t kHeaderSize = 16;
inline constexpr uint64_t kEntrySize = 16;
// More than the game's volume holds; bounds the directory read at 256 KiB.
inline constexpr uint32_t kMaxEntries = 16384;
inline constexpr uint32_t kMaxSkippedRecords = 1024;
// Larger than any resource of the game; bounds a single read.
inline constexpr uint32_t kMaxResourceSize = 64 * 1024 * 1024;

inline constexpr std::string_view kModuleFolder = "o:\\cdimage\\game\\module";
inline constexpr std::string_view kModuleName = "datamng.bin";

// The case-insensitive name hash: ASCII letters folded to upper case, bit k
// of byte i moved to bit 4k + (i mod 4), the words summed modulo 2^32.
uint32_t hash(std::string_view text);

// Where the directory starts after M skipped 8-byte records: 16 + 8M rounded
// up to a whole sector.
constexpr uint64_t directory_offset(uint32_t skipped) {
    const uint64_t end = kHeaderSize + 8 * uint64_t(skipped);
    return (end + kSectorSize - 1) / kSectorSize * kSectorSize;
}

struct Location {
    uint32_t sector = 0;
    uint32_t size = 0;
    bool operator==(const Location&) const = default;
};

// (folder hash, name hash)
using Key = std::pair<uint32_t, uint32_t>;

class Volume {
public:
    // Detects the edition, checks the header against the edition's identity
    // word and reads the whole directory, refusing records that leave the
    // file or repeat a key.
    static Result<Volume> open(const DiscInput& input);

    // Nothing when the volume has no such resource.
    Result<std::optional<Bytes>> optional(std::string_view folder, std::string_view name) const;
    // "Missing Morvek 2 resource {folder}/{name}" when absent.
    Result<Bytes> read(std::string_view folder, std::string_view name) const;
    // datamng.bin, verified against the edition's module digest; read anew on
    // every call.
    Result<Bytes> game_module() const;

    edition::Edition edition() const { return edition_; }
    const std::map<Key, Location>& directory() const { return directory_; }
    const disc::DiscFile& file() const { return file_; }
    const disc::Disc& disc() const { return disc_; }

private:
    Volume(disc::DiscFile file, disc::Disc disc, std::map<Key, Location> directory, edition::Edition edition,
           Proof proof, std::string origin)
        : file_(std::move(file)),
          disc_(std::move(disc)),
          directory_(std::move(directory)),
          edition_(edition),
          proof_(std::move(proof)),
          origin_(std::move(origin)) {}

    disc::DiscFile file_;
    disc::Disc disc_;
    std::map<Key, Location> directory_;
    edition::Edition edition_;
    Proof proof_;
    std::string origin_;  // the profile's, for the not-configured message
};

}  // namespace morvek_assets::morvek2::volume
