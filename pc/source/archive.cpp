#include "pc/source/archive.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "assets/ascii.h"
#include "assets/cue.h"
#include "assets/format.h"
#include "assets/parse.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "pc/os_error.h"
#include "pc/storage.h"

namespace morvek_pc::source::platform::archive {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

struct Remembered {
    Stamp stamp;
    fs::path disc;
};

// One lock for a whole archive resolution, hashing and unpacking included.
std::mutex g_memo_lock;
std::deque<Remembered> g_memo;

// What resolve_disc without hooks of its own reports to (tests only).
std::mutex g_observer_lock;
Hooks g_observer;

// Names staging folders (and damaged unpack folders moved aside).
std::atomic<uint64_t> g_staging_counter{0};

// The text after the last ".", when that dot is not the name's first
// character; nothing when it has none or it is not UTF-8.
std::optional<std::string> extension(const fs::path& name) {
    const std::string text = name.filename().native();
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = text.substr(dot + 1);
    if (!morvek_assets::utf8::valid(ext)) return std::nullopt;
    return morvek_assets::ascii::lower(std::move(ext));
}

fs::path staging_name(const fs::path& root, const std::string& key) {
    return root / format("{}.{}-{}.tmp", key, uint64_t(::getpid()), g_staging_counter.fetch_add(1));
}

// Staging folders of this archive whose process is gone: a run killed while
// unpacking leaves one behind.
void sweep_stale(const fs::path& root, const std::string& key) {
    std::error_code ec;
    const std::string prefix = key + ".";
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dash = middle.find('-');
        if (dash == std::string::npos) continue;
        auto pid = morvek_assets::parse_int<uint64_t>(middle.substr(0, dash));
        auto n = morvek_assets::parse_int<uint64_t>(middle.substr(dash + 1));
        if (!pid.ok() || !n.ok()) continue;
        // Resolutions in this process run one at a time, so its own leftovers
        // are stale too.
        const bool ours = *pid == uint64_t(::getpid());
        const bool gone = *pid > 0 && *pid <= uint64_t(INT32_MAX) && ::kill(pid_t(*pid), 0) != 0 && errno == ESRCH;
        if (ours || gone) stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove_all(p, ec);
}

Result<std::string> hash_file(ArchiveFile& file) {
    morvek_assets::sha256::Hasher hasher;
    uint8_t buffer[kReadBuffer];
    for (;;) {
        const size_t n = MORVEK_TRY(file.read(buffer));
        if (n == 0) break;
        hasher.update(std::span<const uint8_t>(buffer, n));
    }
    MORVEK_TRY(file.rewind());
    const auto digest = hasher.finish();
    return morvek_assets::sha256::hex(digest);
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

Status install(const fs::path& staging, const fs::path& folder) {
    if (::rename(staging.c_str(), folder.c_str()) == 0) return {};
    return fail(os_text(errno));
}

Result<fs::path> unpack_into(ArchiveFile& file, Kind kind, const fs::path& root, const std::string& key,
                             const fs::path& folder, const fs::path& staging, const Hooks& hooks) {
    if (hooks.extracting) hooks.extracting();
    MORVEK_TRY(extract(file, kind, staging));
    const fs::path disc = MORVEK_TRY(find_disc(staging));
    if (extension(disc) == "cue") MORVEK_TRY(validate_tracks(disc, staging));

    const fs::path inner = disc.lexically_relative(staging);
    const std::string relative_text = inner.generic_string();
    if (inner.empty() || !morvek_assets::utf8::valid(relative_text)) return fail("Disc path must be UTF-8");

    {
        const fs::path marker = staging / std::string(kReadyMarker);
        FILE* out = std::fopen(marker.c_str(), "wbx");
        if (!out) return fail(os_text(errno));
        const bool written = std::fwrite(relative_text.data(), 1, relative_text.size(), out) == relative_text.size();
        const int write_error = errno;
        if (std::fclose(out) != 0 || !written) return fail(os_text(written ? errno : write_error));
    }

    if (hooks.installing) hooks.installing(staging);
    Status installed = install(staging, folder);
    if (installed.ok()) return folder / inner;
    // Another process may have finished the same archive first.
    if (auto done = completed(folder)) return *done;
    // A folder without a valid marker is damaged: move it aside and try once
    // more, so one bad folder cannot wedge this archive for good.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) {
        const fs::path aside = staging_name(root, key);
        if (::rename(folder.c_str(), aside.c_str()) == 0) fs::remove_all(aside, ec);
        installed = install(staging, folder);
        if (installed.ok()) return folder / inner;
        if (auto done = completed(folder)) return *done;
    }
    return fail(format("Cannot install disc cache: {}", installed.error()));
}

}  // namespace

std::optional<Kind> archive_kind(const fs::path& path) {
    const std::string text = morvek_assets::ascii::lower(morvek_assets::utf8::lossy(path.native()));
    if (text.ends_with(".zip")) return Kind::Zip;
    if (text.ends_with(".tar")) return Kind::Tar;
    if (text.ends_with(".tar.gz") || text.ends_with(".tgz")) return Kind::TarGz;
    if (text.ends_with(".tar.zst") || text.ends_with(".tzst")) return Kind::TarZst;
    if (text.ends_with(".tar.xz") || text.ends_with(".txz")) return Kind::TarXz;
    return std::nullopt;
}

Result<fs::path> cache_root() {
    if (const char* value = std::getenv("MORVEK_DISC_CACHE")) return fs::path(value);
    return MORVEK_TRY(storage::cache_directory()) / "discs";
}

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
            if (++count > kMaxSearchEntries) return fail("Disc folder exceeds 4096 entries");
            const fs::file_status status = it->symlink_status(ec);
            if (ec) return fail(ec.message());
            if (fs::is_symlink(status)) continue;
            if (fs::is_directory(status)) {
                if (depth < kMaxSearchDepth) stack.emplace_back(it->path(), depth + 1);
                continue;
            }
            const auto ext = extension(it->path());
            if (ext == "cue")
                sheets.push_back(it->path());
            else if (ext == "bin" || ext == "iso")
                images.push_back(it->path());
        }
        if (ec) return fail(ec.message());
    }
    const std::vector<fs::path>& candidates = sheets.empty() ? images : sheets;
    if (candidates.empty()) return fail("No CUE/BIN or ISO found in the disc folder/archive");
    if (candidates.size() > 1)
        return fail("More than one disc found. Choose its CUE explicitly, or use a folder/archive containing one disc");
    return candidates.front();
}

std::optional<fs::path> completed(const fs::path& folder) {
    auto bytes = storage::read(folder / std::string(kReadyMarker));
    if (!bytes.ok() || bytes->size() > kMaxPathBytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    if (!morvek_assets::utf8::valid(text)) return std::nullopt;
    auto path = relative(text);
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
    const auto bytes = MORVEK_TRY(storage::read(sheet));
    const std::string text(bytes.begin(), bytes.end());
    if (auto fault = morvek_assets::utf8::validate(text)) return fail(fault->description());
    MORVEK_TRY(morvek_assets::cue::data_track(text));
    const std::vector<std::string_view> names = MORVEK_TRY(morvek_assets::cue::binary_files(text));
    const fs::path folder = sheet.parent_path();
    for (const std::string_view name : names) {
        const std::string path = MORVEK_TRY(relative(name));
        const fs::path track = fs::canonical(folder / path, ec);
        if (ec) return fail(format("Missing CUE track {}: {}", name, ec.message()));
        if (!inside(track, staging) || !fs::is_regular_file(track, ec))
            return fail(format("CUE track outside disc archive: {}", name));
    }
    return {};
}

Result<fs::path> unpack(ArchiveFile& file, Kind kind, const fs::path& root, const std::string& key,
                        const Hooks& hooks) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return fail(ec.message());
    const fs::path canonical_root = fs::canonical(root, ec);
    if (ec) return fail(ec.message());
    const fs::path folder = canonical_root / key;
    if (auto done = completed(folder)) return *done;

    sweep_stale(canonical_root, key);
    const fs::path staging = staging_name(canonical_root, key);
    if (::mkdir(staging.c_str(), 0777) != 0) return fail(os_text(errno));
    auto result = unpack_into(file, kind, canonical_root, key, folder, staging, hooks);
    if (fs::exists(fs::symlink_status(staging, ec))) fs::remove_all(staging, ec);
    return result;
}

Result<fs::path> resolve_disc(const fs::path& path) {
    Hooks hooks;
    {
        std::lock_guard lock(g_observer_lock);
        hooks = g_observer;
    }
    return resolve_disc(path, hooks);
}

Result<fs::path> resolve_disc(const fs::path& path, const Hooks& hooks) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return find_disc(path);
    const std::optional<Kind> kind = archive_kind(path);
    if (!kind) return path;

    const fs::path canonical = fs::canonical(path, ec);
    if (ec) return fail(format("{}: {}", path.string(), ec.message()));
    ArchiveFile file = MORVEK_TRY(ArchiveFile::open(canonical));
    if (file.size() > kMaxArchiveSize) return fail("Disc archive exceeds 2 GiB");
    if (hooks.archive_read) file.on_read = hooks.archive_read;

    std::lock_guard lock(g_memo_lock);
    const Stamp stamp{canonical, file.size(), file.modified()};
    for (const Remembered& r : g_memo) {
        if (r.stamp == stamp && fs::is_regular_file(r.disc, ec)) return r.disc;
    }
    const std::string key = MORVEK_TRY(hash_file(file));
    const fs::path root = MORVEK_TRY(cache_root());
    fs::path disc = MORVEK_TRY(unpack(file, *kind, root, key, hooks));
    if (g_memo.size() >= kMemoSize) g_memo.pop_front();
    g_memo.push_back({stamp, disc});
    return disc;
}

namespace detail {

std::vector<Stamp> remembered() {
    std::lock_guard lock(g_memo_lock);
    std::vector<Stamp> out;
    for (const Remembered& r : g_memo) out.push_back(r.stamp);
    return out;
}

void forget_all() {
    std::lock_guard lock(g_memo_lock);
    g_memo.clear();
}

void observe(Hooks hooks) {
    std::lock_guard lock(g_observer_lock);
    g_observer = std::move(hooks);
}

}  // namespace detail

}  // namespace morvek_pc::source::platform::archive
