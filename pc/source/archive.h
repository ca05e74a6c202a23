// Disc archives and the unpacked-disc cache: turns what the user gave into
// the path of one disc image file. Folders are searched for their one disc;
// archives are unpacked once into a per-user cache folder named by the
// SHA-256 of their bytes and marked complete by a small marker file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/source/archive_file.h"
#include "pc/source/extract.h"

namespace morvek_pc::source::platform::archive {

// The folder search looks at this many entries in all, this deep.
inline constexpr size_t kMaxSearchEntries = 4096;
inline constexpr int kMaxSearchDepth = 8;
// Archives larger than this are refused before they are read.
inline constexpr uint64_t kMaxArchiveSize = 2147483648ull;
// Resolved archives remembered by a process.
inline constexpr size_t kMemoSize = 8;
inline constexpr uint64_t kMaxCueSize = 1 << 20;

// What identifies an archive file within one run.
struct Stamp {
    std::filesystem::path path;  // canonical
    uint64_t size = 0;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};

// Observers of a resolution, for tests: what was read and when an
// extraction starts and is about to be installed.
struct Hooks {
    std::function<void(uint64_t bytes)> archive_read;
    std::function<void()> extracting;
    std::function<void(const std::filesystem::path& staging)> installing;
};

// The archive kind a path's ending names, if any.
std::optional<Kind> archive_kind(const std::filesystem::path& path);

// A folder or an archive becomes the path of its one CUE sheet, BIN or ISO
// (archives are unpacked once into the disc cache); any other path comes back
// unchanged.
morvek_assets::Result<std::filesystem::path> resolve_disc(const std::filesystem::path& path);
morvek_assets::Result<std::filesystem::path> resolve_disc(const std::filesystem::path& path, const Hooks& hooks);

// The one disc image in a folder tree: its CUE sheet when it has one,
// otherwise its one BIN or ISO.
Result<std::filesystem::path> find_disc(const std::filesystem::path& folder);

// Unpacks the archive into cache root / key (unless a complete folder is
// there already) and returns the disc image inside it.
Result<std::filesystem::path> unpack(ArchiveFile& file, Kind kind, const std::filesystem::path& root,
                                     const std::string& key, const Hooks& hooks = {});

// The disc image of a complete unpack folder: its marker names an existing
// regular file inside it.
std::optional<std::filesystem::path> completed(const std::filesystem::path& folder);

// Every track file the sheet names exists inside the staging folder.
Status validate_tracks(const std::filesystem::path& sheet, const std::filesystem::path& staging);

// The cache root: MORVEK_DISC_CACHE as given, else the cache folder / "discs".
Result<std::filesystem::path> cache_root();

namespace detail {
// The archives the process remembers, oldest first.
std::vector<Stamp> remembered();
void forget_all();
// Observers for every resolution made without hooks of its own, so that a
// test of a whole sub-command can count what it reads; empty hooks end it.
void observe(Hooks hooks);
}  // namespace detail

}  // namespace morvek_pc::source::platform::archive
