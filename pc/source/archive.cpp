/*
 * Resolves a path to a playable disc: a folder is searched, a file that is not an archive is
 * returned as given, and an archive is unpacked into a cache folder named by its content hash. For
 * archives, DiscCache::resolve tries the cheapest answer first: the memo in this process, then the
 * identity file on disk, then hashing the whole archive and unpacking it. The later answers are
 * written back for the earlier ones to find. An unpacked disc is accepted only through completed,
 * which checks the marker and the file it names.
 */
#include "pc/source/archive.h"

#include <time.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "assets/cue.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/parse.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "pc/storage/storage.h"
#include "pc/storage/unpack_cache.h"

namespace morvek_pc::source::platform::archive {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

constexpr int64_t kSettledNanoseconds = 1000000000;

// Beside the unpacked discs, one small file per archive the cache has
// hashed, named by its device and inode: its identity and content hash. An
// archive whose identity matches is the one hashed, without reading it.
fs::path identity_file(const fs::path& root, const FileIdentity& id) {
    return root / format("{}-{}.source", id.device, id.inode);
}

// known_disc rebuilds this text and compares it whole, so a change in size or either time makes
// the record useless. The key comes last and holds no space, which lets the reader find it after
// the last one.
std::string identity_text(const FileIdentity& id, const std::string& key) {
    return format("{} {} {} {}\n", id.size, id.modified, id.changed, key);
}

// The key becomes a folder name under the cache root. Allowing just 64 lowercase hex digits keeps
// separators and dots read from an identity file out of that path.
bool is_key(std::string_view key) {
    return key.size() == 64 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The unpacked disc of an archive with this identity, if the cache has one.
std::optional<fs::path> known_disc(const fs::path& root, const FileIdentity& id) {
    std::error_code ec;
    const fs::path canonical_root = fs::canonical(root, ec);
    // A root that does not exist yet also lands here and counts as nothing known.
    if (ec) return std::nullopt;
    auto bytes = storage::read(identity_file(canonical_root, id), 256);
    if (!bytes.ok()) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    const size_t last = text.rfind(' ');
    if (last == std::string::npos || !text.ends_with('\n')) return std::nullopt;
    // The 2 takes off the space and the newline: for "1 2 3 ab\n", 9 characters with the last
    // space at 5, the key is 9 - 5 - 2 = 2 characters long.
    const std::string key = text.substr(last + 1, text.size() - last - 2);
    if (!is_key(key) || text != identity_text(id, key)) return std::nullopt;
    // The record can outlive the unpacked folder. If that is gone or incomplete this gives
    // nothing, and resolve hashes the archive again.
    return completed(canonical_root / key);
}

// Best effort: without the file the next open hashes again. An archive
// changed less than a second ago is not recorded: a file system's clock may
// be coarser than its nanoseconds, and a rewrite within the same tick would
// keep every time.
void record_identity(const fs::path& root, const FileIdentity& id, const std::string& key) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t now_ns = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The later of the two times counts: a file modified an hour ago but changed 0.4 s ago is
    // 400000000 ns old and not recorded. A time in the future gives a negative age and is not
    // recorded either.
    if (now_ns - std::max(id.modified, id.changed) < kSettledNanoseconds) return;
    std::error_code ec;
    const fs::path canonical_root = fs::canonical(root, ec);
    if (ec) return;
    const std::string text = identity_text(id, key);
    (void)storage::atomic_write(identity_file(canonical_root, id),
                                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Component-wise: is `path` inside (or equal to) `folder`?
bool inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// Extracts first, then insists on exactly one disc, and checks the tracks if it is a CUE sheet. A
// failure at any step returns before an Unpacked result exists.
Result<storage::Unpacked> fill(ArchiveInput& file, Kind kind, const fs::path& staging,
                               const ExtractArchive& extract_into) {
    MORVEK_TRY(extract_into(file, kind, staging));
    const fs::path disc = MORVEK_TRY(find_disc(staging));
    if (is_cue_sheet(disc)) MORVEK_TRY(validate_tracks(disc, staging));

    // Relative to staging, because completed joins the marker's path to the folder it is given. It
    // also rejects text that is not UTF-8, so such a name is refused here, before it is stored.
    const fs::path inner = disc.lexically_relative(staging);
    const std::string relative_text = inner.generic_string();
    if (inner.empty() || !morvek_assets::utf8::valid(relative_text)) return fail("Disc path must be UTF-8");
    return storage::Unpacked{relative_text, inner};
}

}  // namespace

Result<std::string> content_key(ArchiveInput& file) {
    morvek_assets::sha256::Hasher hasher;
    uint8_t buffer[kReadBuffer];
    for (;;) {
        const size_t n = MORVEK_TRY(file.read(buffer));
        if (n == 0) break;
        hasher.update(std::span<const uint8_t>(buffer, n));
    }
    // The same open file is handed to unpack next, so it has to stand at its beginning again.
    MORVEK_TRY(file.rewind());
    const auto digest = hasher.finish();
    return morvek_assets::sha256::hex(digest);
}

CacheParts system_parts() {
    return CacheParts{
        [](const fs::path& path) -> Result<std::unique_ptr<ArchiveInput>> {
            return std::unique_ptr<ArchiveInput>(new ArchiveFile(MORVEK_TRY(ArchiveFile::open(path))));
        },
        extract,
    };
}

DiscCache& run_cache() {
    static DiscCache cache;
    return cache;
}

Result<fs::path> cache_root() {
    // A folder given by the variable is used as it is; "discs" is appended only to the default
    // cache directory.
    if (auto given = storage::path_variable("MORVEK_DISC_CACHE")) return *given;
    return MORVEK_TRY(storage::cache_directory()) / "discs";
}

// Walks the tree with an explicit stack, gathering CUE sheets and images separately. Having no
// disc and having several are both errors, so the caller never gets an arbitrary pick.
Result<fs::path> find_disc(const fs::path& folder) {
    std::vector<std::pair<fs::path, int>> stack = {{folder, 0}};
    std::vector<fs::path> sheets, images;
    size_t count = 0;
    while (!stack.empty()) {
        const auto [dir, depth] = stack.back();
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) return fail(format("{}: {}", dir.string(), ec.message()));
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) return fail(ec.message());
            // Counts entries over the whole search, including folders and links, not per folder.
            if (++count > kMaxSearchEntries) return fail("Disc folder exceeds 4096 entries");
            const fs::file_status status = it->symlink_status(ec);
            if (ec) return fail(ec.message());
            // Links are not followed, so the search cannot leave the folder or run in a circle.
            if (fs::is_symlink(status)) continue;
            if (fs::is_directory(status)) {
                // Folders below the depth limit are passed over without an error, so a disc lying
                // deeper is reported as not found.
                if (depth < kMaxSearchDepth) stack.emplace_back(it->path(), depth + 1);
                continue;
            }
            if (is_cue_sheet(it->path()))
                sheets.push_back(it->path());
            else if (is_disc_image(it->path()))
                images.push_back(it->path());
        }
        // A failed increment turns the iterator into the end iterator, so the loop stops without
        // reaching its own check. Without this test a half-read folder would pass as complete.
        if (ec) return fail(ec.message());
    }
    // Sheets outrank images: one CUE beside three images gives the CUE, while three images alone
    // are ambiguous and fail.
    const std::vector<fs::path>& candidates = sheets.empty() ? images : sheets;
    if (candidates.empty()) return fail("No CUE/BIN or ISO found in the disc folder/archive");
    if (candidates.size() > 1)
        return fail("More than one disc found. Choose its CUE explicitly, or use a folder/archive containing one disc");
    return candidates.front();
}

// A missing or unreadable marker, a path that is not contained and a disc file that is gone all
// look the same to the caller: no finished entry.
std::optional<fs::path> completed(const fs::path& folder) {
    auto bytes = storage::read(folder / std::string(kReadyMarker), kMaxPathBytes);
    if (!bytes.ok()) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    if (!morvek_assets::utf8::valid(text)) return std::nullopt;
    auto path = contained_path(text);
    if (!path.ok()) return std::nullopt;
    fs::path disc = folder / *path;
    std::error_code ec;
    if (!fs::is_regular_file(disc, ec)) return std::nullopt;
    return disc;
}

Status validate_tracks(const fs::path& sheet, const fs::path& staging) {
    std::error_code ec;
    const uint64_t size = fs::file_size(sheet, ec);
    if (ec) return fail(ec.message());
    if (size > kMaxCueSize) return fail("CUE exceeds 1 MiB");
    const auto bytes = MORVEK_TRY(storage::read(sheet, kMaxCueSize));
    const std::string text(bytes.begin(), bytes.end());
    if (auto fault = morvek_assets::utf8::validate(text)) return fail(fault->description());
    // The result is dropped; the call is made for its error when the sheet has no usable data
    // track.
    MORVEK_TRY(morvek_assets::cue::data_track(text));
    const std::vector<std::string_view> names = MORVEK_TRY(morvek_assets::cue::binary_files(text));
    const fs::path folder = sheet.parent_path();
    for (const std::string_view name : names) {
        const std::string path = MORVEK_TRY(contained_path(name));
        // contained_path judges the name as text, and canonical then resolves links on disk, so
        // the inside check below sees where the track really lies. A missing file fails here.
        const fs::path track = fs::canonical(folder / path, ec);
        if (ec) return fail(format("Missing CUE track {}: {}", name, ec.message()));
        if (!inside(track, staging) || !fs::is_regular_file(track, ec))
            return fail(format("CUE track outside disc archive: {}", name));
    }
    return {};
}

Result<fs::path> unpack(ArchiveInput& file, Kind kind, const fs::path& root, const std::string& key,
                        const ExtractArchive& extract_into) {
    const storage::UnpackParts parts{
        .marker = kReadyMarker,
        .found = completed,
        .fill = [&](const fs::path& staging) { return fill(file, kind, staging, extract_into); },
        .replace_damaged = true,
        .what = "disc cache",
        .before_rename = {},
    };
    return storage::unpack_cached(root, key, parts);
}

std::optional<fs::path> DiscCache::recall(const Stamp& stamp) const {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (const Remembered& r : memo_) {
        // The disc file is checked again because it may have been deleted since it was remembered.
        // Then the lookup gives nothing and resolve goes on to the disk cache.
        if (r.stamp == stamp && fs::is_regular_file(r.disc, ec)) return r.disc;
    }
    return std::nullopt;
}

void DiscCache::remember(Stamp stamp, fs::path disc) {
    std::lock_guard lock(mutex_);
    // Removing an equal stamp first prevents duplicates and makes the entry the newest. When the
    // memo is full, the oldest entry at the front gives way.
    std::erase_if(memo_, [&](const Remembered& r) { return r.stamp == stamp; });
    if (memo_.size() >= kMemoSize) memo_.pop_front();
    memo_.push_back({std::move(stamp), std::move(disc)});
}

std::vector<Stamp> DiscCache::remembered() const {
    std::lock_guard lock(mutex_);
    std::vector<Stamp> out;
    for (const Remembered& r : memo_) out.push_back(r.stamp);
    return out;
}

Result<fs::path> DiscCache::resolve(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return find_disc(path);
    const std::optional<Kind> kind = archive_kind(path);
    // Returned unchanged and without checking that it exists, so a wrong path shows up when the
    // caller opens it.
    if (!kind) return path;

    // Two spellings of one path, or a link and its target, become the same lock name and the same
    // stamp.
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) return fail(format("{}: {}", path.string(), ec.message()));
    const std::unique_ptr<ArchiveInput> file = MORVEK_TRY(parts_.open(canonical));
    if (file->size() > kMaxArchiveSize) return fail("Disc archive exceeds 2 GiB");

    // A second resolution of this archive waits for the first and then finds
    // its answer remembered.
    const auto held = storage::named_lock(mutex_, resolving_, canonical);
    std::lock_guard one_at_a_time(*held);
    const Stamp stamp{canonical, file->size(), file->modified()};
    // The lookup has to come after taking the lock. Made before it, a waiting caller would miss
    // the answer of the one ahead and do the work again.
    if (auto known = recall(stamp)) return *known;
    const fs::path root = MORVEK_TRY(cache_root());
    // Taken before the content is read, so the hash is recorded under the identity the file had
    // when hashing began. Without an identity the disk record is neither looked up nor written.
    const std::optional<FileIdentity> identity = file->identity();
    if (identity) {
        if (auto known = known_disc(root, *identity)) {
            remember(stamp, *known);
            return *known;
        }
    }
    const std::string key = MORVEK_TRY(content_key(*file));
    fs::path disc = MORVEK_TRY(unpack(*file, *kind, root, key, parts_.extract));
    // Written only after unpacking has succeeded, so a failed attempt leaves no record behind.
    if (identity) record_identity(root, *identity, key);
    remember(stamp, disc);
    return disc;
}

}  // namespace morvek_pc::source::platform::archive
