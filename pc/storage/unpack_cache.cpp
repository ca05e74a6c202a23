/*
 * Fills a cache folder under a per-folder lock and publishes it by rename. unpack_cached asks
 * `found` whether the work is already done, clears abandoned staging folders and has unpack_into
 * fill a new one. The marker is written after the contents and the rename comes last, so a folder
 * gets its final name only once it is filled. When the rename loses to another process, that
 * process's folder is the answer.
 */
#include "pc/storage/unpack_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/parse.h"

namespace morvek_pc::storage {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::os_fail;
using morvek_assets::os_text;
using morvek_assets::Status;

namespace {

// Names staging folders (and damaged folders moved aside).
std::atomic<uint64_t> g_staging_counter{0};

// The unpacks of this process, by key folder.
std::mutex g_unpacking_guard;
NamedLocks g_unpacking;

// The process id tells processes apart and the counter tells calls apart, as in ab12.4242-0.tmp;
// sweep_stale parses this form, so the two must change together.
fs::path staging_name(const fs::path& root, const std::string& key) {
    return root / format("{}.{}-{}.tmp", key, uint64_t(::getpid()), g_staging_counter.fetch_add(1));
}

// Staging folders of this key whose process is gone: a run killed while
// unpacking leaves one behind. This process's own are never touched, nor those
// of any process still running: either may be an unpack in progress.
void sweep_stale(const fs::path& root, const std::string& key) {
    std::error_code ec;
    const std::string prefix = key + ".";
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        // For key ab12 the name ab12.4242-0.tmp leaves 4242-0. With ab12.tmp the dot is shared and
        // the count wraps round, but substr then yields tmp, which has no dash and is skipped.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dash = middle.find('-');
        if (dash == std::string::npos) continue;
        auto pid = morvek_assets::parse_int<uint64_t>(middle.substr(0, dash));
        auto n = morvek_assets::parse_int<uint64_t>(middle.substr(dash + 1));
        if (!pid.ok() || !n.ok()) continue;
        const bool ours = *pid == uint64_t(::getpid());
        // Signal 0 sends nothing and only probes. Zero and values beyond INT32_MAX are ruled out
        // because kill takes zero and negative ids as process groups. EPERM means the process
        // exists, so only ESRCH counts as gone.
        const bool gone = *pid > 0 && *pid <= uint64_t(INT32_MAX) && ::kill(pid_t(*pid), 0) != 0 && errno == ESRCH;
        if (!ours && gone) stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove_all(p, ec);
}

Status write_marker(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return os_fail(errno);
    const char* data = text.data();
    size_t size = text.size();
    int error = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // A write may take fewer bytes than asked, so go on from where it stopped.
        data += n;
        size -= size_t(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return os_fail(error);
    return {};
}

// Never over an existing folder, even an empty one.
int install(const fs::path& staging, const fs::path& folder) {
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // A file system without the flag: a plain rename.
    if (error == EINVAL || error == ENOSYS) return ::rename(staging.c_str(), folder.c_str()) == 0 ? 0 : errno;
    return error;
}

Result<fs::path> unpack_into(const fs::path& root, const std::string& key, const fs::path& folder,
                             const fs::path& staging, const UnpackParts& parts) {
    const Unpacked unpacked = MORVEK_TRY(parts.fill(staging));
    MORVEK_TRY(write_marker(staging / std::string(parts.marker), unpacked.marker));
    const fs::path answer = unpacked.inside.empty() ? folder : folder / unpacked.inside;

    if (parts.before_rename) parts.before_rename(staging);
    int error = install(staging, folder);
    if (error == 0) return answer;
    // Another process may have finished the same archive first.
    if (auto done = parts.found(folder)) return *done;
    // A damaged folder moved aside cannot wedge the key for good.
    std::error_code ec;
    if (parts.replace_damaged && fs::exists(fs::symlink_status(folder, ec))) {
        // The aside name has the staging form, so if this process dies during the removal a later
        // sweep for the key can collect it.
        const fs::path aside = staging_name(root, key);
        if (::rename(folder.c_str(), aside.c_str()) == 0) fs::remove_all(aside, ec);
        error = install(staging, folder);
        if (error == 0) return answer;
        if (auto done = parts.found(folder)) return *done;
    }
    return fail(format("Cannot install {}: {}", parts.what, os_text(error)));
}

}  // namespace

// The guard covers only the map lookup; the caller locks the returned mutex itself and must keep
// the pointer while using it, or the entry may expire and the next caller gets a different mutex.
std::shared_ptr<std::mutex> named_lock(std::mutex& guard, NamedLocks& locks, const fs::path& name) {
    std::lock_guard lock(guard);
    std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<std::mutex>& slot = locks[name];
    std::shared_ptr<std::mutex> held = slot.lock();
    if (!held) {
        held = std::make_shared<std::mutex>();
        slot = held;
    }
    return held;
}

Result<fs::path> unpack_cached(const fs::path& root, const std::string& key, const UnpackParts& parts) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return fail(ec.message());
    const fs::path canonical_root = fs::canonical(root, ec);
    if (ec) return fail(ec.message());
    const fs::path folder = canonical_root / key;
    // The canonical root gives two spellings of one path the same lock. The pointer is declared
    // before the lock guard so that the mutex outlives its unlocking.
    const auto held = named_lock(g_unpacking_guard, g_unpacking, folder);
    std::lock_guard one_at_a_time(*held);
    // Checked under the lock: a thread that waited finds the folder the previous one made.
    if (auto done = parts.found(folder)) return *done;

    sweep_stale(canonical_root, key);
    const fs::path staging = staging_name(canonical_root, key);
    if (::mkdir(staging.c_str(), 0777) != 0) return os_fail(errno);
    auto result = unpack_into(canonical_root, key, folder, staging, parts);
    // After a successful rename nothing is left here; otherwise, including when another process
    // won, the staging folder is still there and is removed.
    if (fs::exists(fs::symlink_status(staging, ec))) fs::remove_all(staging, ec);
    return result;
}

}  // namespace morvek_pc::storage
