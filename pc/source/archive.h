// Disc archives and the unpacked-disc cache: turns what the user gave into
// the path of one disc image file. Folders are searched for their one disc;
// archives are unpacked once into a per-user cache folder named by the
// SHA-256 of their bytes and marked complete by a small marker file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
// Resolved archives remembered by a cache.
inline constexpr size_t kMemoSize = 8;
inline constexpr uint64_t kMaxCueSize = 1 << 20;

// What identifies an archive file within one run.
struct Stamp {
    std::filesystem::path path;  // canonical
    uint64_t size = 0;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};

// Opening an archive file, and unpacking an opened archive into an empty
// folder: the parts of the system a resolution uses, replaceable where a test
// counts what is read or holds an unpack at a chosen moment.
using OpenArchive = std::function<Result<std::unique_ptr<ArchiveInput>>(const std::filesystem::path&)>;
using ExtractArchive = std::function<Status(ArchiveInput&, Kind, const std::filesystem::path&)>;
struct CacheParts {
    OpenArchive open;
    ExtractArchive extract;
};
// ArchiveFile::open and extract.
CacheParts system_parts();

// Resolves what the user gave into a disc image path, remembering the last
// kMemoSize archives: the same archive file again (same canonical path, size
// and modification time) is neither read nor hashed. Resolutions of one
// archive run one at a time; those of different archives side by side.
class DiscCache {
public:
    explicit DiscCache(CacheParts parts = system_parts()) : parts_(std::move(parts)) {}

    // A folder or an archive becomes the path of its one CUE sheet, BIN or
    // ISO (archives are unpacked once into the disc cache); any other path
    // comes back unchanged.
    Result<std::filesystem::path> resolve(const std::filesystem::path& path);

    // The archives remembered, oldest first.
    std::vector<Stamp> remembered() const;

private:
    struct Remembered {
        Stamp stamp;
        std::filesystem::path disc;
    };
    std::optional<std::filesystem::path> recall(const Stamp& stamp) const;
    void remember(Stamp stamp, std::filesystem::path disc);

    CacheParts parts_;
    mutable std::mutex mutex_;  // guards memo_ and resolving_
    std::deque<Remembered> memo_;
    // One lock per archive being resolved, dropped with its last user.
    std::map<std::filesystem::path, std::weak_ptr<std::mutex>> resolving_;
};

// The cache of this run, which opening a disc uses unless given another.
DiscCache& run_cache();

// The one disc image in a folder tree: its CUE sheet when it has one,
// otherwise its one BIN or ISO.
Result<std::filesystem::path> find_disc(const std::filesystem::path& folder);

// The SHA-256 of the archive's bytes as hex, which names its cache folder;
// read from its start and rewound after.
Result<std::string> content_key(ArchiveInput& file);

// Unpacks the archive into cache root / key (unless a complete folder is
// there already) and returns the disc image inside it. Unpacks of one key in
// this process run one at a time; other processes are kept apart by the
// rename that installs a finished folder.
Result<std::filesystem::path> unpack(ArchiveInput& file, Kind kind, const std::filesystem::path& root,
                                     const std::string& key, const ExtractArchive& extract_into = extract);

// The disc image of a complete unpack folder: its marker names an existing
// regular file inside it.
std::optional<std::filesystem::path> completed(const std::filesystem::path& folder);

// Every track file the sheet names exists inside the staging folder.
Status validate_tracks(const std::filesystem::path& sheet, const std::filesystem::path& staging);

// The cache root: MORVEK_DISC_CACHE as given (when not empty), else the cache
// folder / "discs".
Result<std::filesystem::path> cache_root();

}  // namespace morvek_pc::source::platform::archive
