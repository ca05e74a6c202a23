// Packs given as one .tar.zst archive: checked entry by entry and unpacked
// once into a per-user cache folder named by the SHA-256 of the archive, so
// that everything reading pack files works on a folder. A finished folder
// holds a completion marker and is published by one rename.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "assets/result.h"
#include "pc/source/archive.h"

namespace morvek_pc::visuals::pack::archive {

using morvek_assets::Result;
using source::platform::archive::ArchiveInput;
// What identifies an archive file between calls without hashing it.
using source::platform::archive::Stamp;

inline constexpr uint64_t kMaxArchiveSize = uint64_t{512} << 20;
inline constexpr uint64_t kMaxUnpacked = uint64_t{512} << 20;  // decompressed, and the sum of entry sizes
inline constexpr size_t kMaxEntries = 8192;
inline constexpr uint64_t kMaxEntrySize = uint64_t{64} << 20;
inline constexpr uint64_t kMaxManifestEntry = uint64_t{4} << 20;  // the top-level pack.json
inline constexpr std::string_view kReadyMarker = ".morvek-pack-ready";

// MORVEK_ASSET_CACHE as given, else the program's cache folder / "packs".
Result<std::filesystem::path> cache_root();

// Whether the folder holds the marker and pack.json as files (links
// followed); any file-system error counts as not complete.
bool complete(const std::filesystem::path& folder);

// Called with the temporary folder just before it is renamed to its key:
// tests make a rival finish first there. Production passes none.
using BeforeRename = std::function<void(const std::filesystem::path& temporary)>;

// Opening the archive, and the moment before its rename: the parts of the
// system a call uses, replaceable where a test counts reads.
struct Parts {
    source::platform::archive::OpenArchive open;
    BeforeRename before_rename;
};
// ArchiveFile::open and no hook.
Parts system_parts();

// The folder to read a pack from: a folder as it is (canonical), an archive
// unpacked once. The archive last unpacked or found is remembered for the
// run; an equal stamp with its folder still complete is neither read nor
// hashed. Calls run one at a time, through hashing and unpacking.
Result<std::filesystem::path> directory(const std::filesystem::path& path, const Parts& parts = system_parts());

// Makes root / key a complete unpack of the archive (read from its start)
// and returns it. A failure leaves neither the key folder nor a temporary
// folder behind.
Result<std::filesystem::path> unpack_cached(ArchiveInput& file, const std::filesystem::path& root,
                                            const std::string& key, const BeforeRename& before_rename = {});

}  // namespace morvek_pc::visuals::pack::archive

namespace morvek_pc::visuals::pack {

// The folder of a pack path, through the archive cache: what the artwork
// download unpacks a fresh archive with.
morvek_assets::Result<std::filesystem::path> unpack(const std::filesystem::path& path);

}  // namespace morvek_pc::visuals::pack
