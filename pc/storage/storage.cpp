/*
 * Resolves the places of the user's files and reads and writes them under size limits. Paths come
 * from a compile-time checked table combined with environment variables, where relative XDG
 * folders are ignored. The readers share read_file, which accepts regular files only and carries
 * the system's error number, so that read_if_exists can single out a missing file. Writers go
 * through atomic_write: temporary file, sync, rename, then sync of the folder. Callers may save
 * from several threads, as temporary names come from an atomic counter.
 */
#include "pc/storage/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "assets/format.h"
#include "assets/os_error.h"

namespace morvek_pc::storage {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Carries its own entry besides the data, which lets the checks below compare a row's key with its
// position.
struct Row {
    UserFile::Entry entry;
    std::string_view variable;
    UserFile::Base base;
    std::string_view name;
    bool folder;
};

// The accessors index this table with entry_, so a new user file needs its row at the position of
// its enumerator.
constexpr Row kTable[] = {
    {UserFile::ArtworkDownloads, "MORVEK_ARTWORK_DOWNLOADS", UserFile::Base::Data, "artwork", true},
    {UserFile::Save, "MORVEK_SAVE", UserFile::Base::Data, "progress.sav", false},
    {UserFile::Settings, "MORVEK_SETTINGS", UserFile::Base::Config, "settings.json", false},
    {UserFile::Presets, "MORVEK_PRESETS", UserFile::Base::Config, "presets.json", false},
    {UserFile::Controls, "MORVEK_CONTROLS", UserFile::Base::Config, "controls.json", false},
    {UserFile::Randomizer, "MORVEK_RANDOMIZER", UserFile::Base::Config, "randomizer.json", false},
    {UserFile::M2Randomizer, "MORVEK_M2_RANDOMIZER", UserFile::Base::Config, "morvek2-randomizer.json", false},
    {UserFile::Trials, "MORVEK_TRIALS", UserFile::Base::Data, "trials.json", false},
    {UserFile::Studio, "MORVEK_STUDIO", UserFile::Base::Data, "level-studio.json", false},
    {UserFile::M2Moves, "MORVEK_M2_MOVES", UserFile::Base::Data, "brennomar.m2moves", false},
    {UserFile::States, "MORVEK_STATES", UserFile::Base::Data, "states", true},
    {UserFile::LastDisc, "MORVEK_LAST_DISC", UserFile::Base::Config, "last-disc.json", false},
    {UserFile::M2Config, "MORVEK_M2_CONFIG", UserFile::Base::Config, "morvek2-disc.json", false},
    {UserFile::M2Save, "MORVEK_M2_SAVE", UserFile::Base::Data, "morvek2-jp-progress.json", false},
    // A profile the user recorded of their own disc, read after the one
    // beside the program; a rebuild never writes here.
    {UserFile::Profile, "MORVEK_PROFILE", UserFile::Base::Config, "supported-build.json", false},
    {UserFile::M2Profile, "MORVEK_M2_PROFILE", UserFile::Base::Config, "morvek2-supported-build.json", false},
};

// A row forgotten, doubled or out of place does not compile.
constexpr bool rows_in_entry_order() {
    // The row at index i must hold the enumerator of value i; two swapped rows already fail at the
    // first of them.
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (size_t(kTable[i].entry) != i) return false;
    return true;
}
// The count is checked apart from the order: a table that lacks its last row would still be in
// order.
static_assert(std::size(kTable) == UserFile::kCount, "one row per user file");
static_assert(rows_in_entry_order(), "rows in the order of UserFile::Entry");

template <size_t... I>
constexpr std::array<UserFile, sizeof...(I)> entries_of(std::index_sequence<I...>) {
    // Expands to the entry of row 0, row 1 and so on, so the list behind all() is derived from the
    // table and cannot drift from it.
    return {kTable[I].entry...};
}
constexpr auto kAll = entries_of(std::make_index_sequence<std::size(kTable)>{});

std::atomic<uint64_t> g_temporary_counter{0};

// Writes everything, then flushes the data to the disk.
int write_and_sync(int fd, ByteSpan bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A short write moves the start forward, and the loop offers the rest.
        done += size_t(n);
    }
    // Comes before the rename in atomic_write, so that the target's name never refers to data
    // still waiting in memory.
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// Makes the rename itself durable; a failure here does not undo the save.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Reads a regular file of at most `limit` bytes. The open never waits: a FIFO
// without a writer opens at once and is refused like every other file that is
// not regular, so that a variable naming a FIFO or /dev/zero cannot hang the
// program or fill its memory. With `cut`, a longer file gives its first
// `limit` bytes instead of a failure.
Result<Bytes> read_file(const fs::path& path, uint64_t limit, bool cut = false) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return morvek_assets::os_fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        return morvek_assets::os_fail(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return morvek_assets::os_fail(EISDIR);
        return fail("Not a regular file");
    }
    // Refuses an oversized file before reading any of it; the check in the loop covers a size that
    // changes afterwards.
    if (uint64_t(st.st_size) > limit && !cut) {
        ::close(fd);
        return fail(format("File exceeds {} bytes", limit));
    }
    Bytes bytes;
    // Capped by the limit, so reading a 64-byte prefix of a huge file does not reserve the whole
    // file's size.
    bytes.reserve(size_t(std::min<uint64_t>(uint64_t(st.st_size), limit)));
    uint8_t buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return morvek_assets::os_fail(e);
        }
        if (n == 0) break;
        // The file may have grown since fstat.
        if (uint64_t(n) > limit - bytes.size()) {
            // bytes never grows beyond limit, so the subtraction cannot wrap. With a limit of
            // 10000, the first full read stores 8192 bytes and leaves room for 1808; a second read
            // of 8192 then either adds just those 1808 or fails. A file of exactly 10000 bytes
            // passes.
            if (cut) {
                bytes.insert(bytes.end(), buffer, buffer + (limit - bytes.size()));
                break;
            }
            ::close(fd);
            return fail(format("File exceeds {} bytes", limit));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::string_view UserFile::variable() const { return kTable[entry_].variable; }
UserFile::Base UserFile::base() const { return kTable[entry_].base; }
std::string_view UserFile::name() const { return kTable[entry_].name; }
bool UserFile::folder() const { return kTable[entry_].folder; }
std::span<const UserFile> UserFile::all() { return kAll; }

std::optional<fs::path> path_variable(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    // An empty variable counts as unset, so it cannot yield an empty path that would resolve to
    // the current folder.
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
}

namespace {

// A base-directory variable as the XDG rules read it: a relative value is
// ignored like an unset one.
std::optional<fs::path> xdg_variable(std::string_view name) {
    auto value = path_variable(name);
    if (value && !value->is_absolute()) return std::nullopt;
    return value;
}

}  // namespace

Result<fs::path> UserFile::path(UserFile file) {
    // The file's own variable is taken whole and may be relative, unlike the XDG folders below.
    if (auto given = path_variable(file.variable())) return *given;
    const bool config = file.base() == Base::Config;
#ifdef _WIN32
    std::optional<fs::path> base = path_variable("APPDATA");
    if (!base) return fail(format("Set APPDATA or {}", file.variable()));
#else
    const std::string_view xdg = config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
    std::optional<fs::path> base = xdg_variable(xdg);
    if (!base) {
        // The defaults of the XDG rules: with HOME=/home/u, /home/u/.config for Config and
        // /home/u/.local/share for Data.
        if (auto home = path_variable("HOME")) base = config ? *home / ".config" : *home / ".local" / "share";
    }
    if (!base) return fail(format("Set HOME, {} or {}", xdg, file.variable()));
#endif
    return *base / kProjectFolder / file.name();
}

// Removes relative XDG folders from the process's environment, so that libraries and child
// processes reading it later ignore them too, and returns the names removed. It belongs before
// other threads start, because unsetenv must not run alongside getenv. The returned views point to
// string literals and stay valid.
std::vector<std::string_view> drop_relative_xdg() {
    static constexpr std::array<std::string_view, 4> kBases = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                                "XDG_RUNTIME_DIR"};
    std::vector<std::string_view> dropped;
#ifndef _WIN32
    for (std::string_view name : kBases) {
        const std::string variable(name);
        const char* value = std::getenv(variable.c_str());
        // An empty value counts as unset already.
        if (!value || !*value || fs::path(value).is_absolute()) continue;
        ::unsetenv(variable.c_str());
        dropped.push_back(name);
    }
#endif
    return dropped;
}

Result<fs::path> cache_directory() {
#ifdef _WIN32
    std::optional<fs::path> base = path_variable("LOCALAPPDATA");
    if (!base) base = path_variable("APPDATA");
#else
    // A relative cache folder falls through to HOME, just as an unset one does.
    std::optional<fs::path> base = xdg_variable("XDG_CACHE_HOME");
    if (!base) {
        if (auto home = path_variable("HOME")) base = *home / ".cache";
    }
#endif
    if (!base) return fail("Cannot find the cache directory; use an unpacked disc/artwork folder");
    return *base / kProjectFolder;
}

namespace detail {

RenameOps system_rename() {
    return RenameOps{
        [](const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
    };
}

// Only looks at the counter without claiming the number; a concurrent save may take it first.
uint64_t next_temporary_number() { return g_temporary_counter.load(); }

Status replace_file(const fs::path& source, const fs::path& target, const RenameOps& ops) {
    constexpr int kAttempts = 6;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Waits 1, 2, 4, 8 and 16 ms before the second to sixth attempts; the first runs at once.
        if (attempt > 0) ops.sleep(std::chrono::milliseconds(1 << (attempt - 1)));
        error = ops.rename(source, target);
        if (error == 0) return {};
        // A denial may be temporary, while an error such as a missing source would only repeat.
        if (error != EACCES && error != EPERM) break;
    }
    return morvek_assets::os_fail(error);
}

Status atomic_write(const fs::path& target, ByteSpan bytes, const RenameOps& ops) {
    fs::path folder = target.parent_path();
    // Without this, a target given as a bare file name would leave create_directories and the
    // folder sync with an empty path.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());

    const std::string pid = format("{}", uint64_t(::getpid()));
    fs::path temporary;
    int fd = -1;
    for (;;) {
        const uint64_t n = g_temporary_counter.fetch_add(1);
        // Same folder as the target, hence the same file system, which rename requires.
        temporary = folder / format(".morvek-{}-{}.tmp", pid, n);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        // The name is taken, perhaps by a leftover of an older process with this id; a fresh
        // number is tried.
        if (errno == EEXIST) continue;
        return morvek_assets::os_fail(errno, format("Save {}: ", target.string()));
    }

    int error = write_and_sync(fd, bytes);
    // A write error that shows up only at close must also prevent the rename, without hiding an
    // earlier one.
    if (::close(fd) != 0 && error == 0) error = errno;
    Status moved;
    if (error == 0) moved = replace_file(temporary, target, ops);
    if (error != 0 || !moved.ok()) {
        ::unlink(temporary.c_str());
        if (error != 0) return morvek_assets::os_fail(error, format("Save {}: ", target.string()));
        // Passes the rename's error number on beside the text, so callers can still test it.
        return morvek_assets::Error{format("Save {}: {}", target.string(), moved.error()), moved.os_error()};
    }
    // Reached only after the rename succeeded; the new contents are already in place whatever this
    // does.
    sync_folder(folder);
    return {};
}

}  // namespace detail

Status atomic_write(const fs::path& target, ByteSpan bytes) {
    return detail::atomic_write(target, bytes, detail::system_rename());
}

Status replace_file(const fs::path& source, const fs::path& target) {
    return detail::replace_file(source, target, detail::system_rename());
}

Result<Bytes> read(const fs::path& path, uint64_t limit) { return read_file(path, limit); }

// The last argument turns the limit from a refusal into a cut.
Result<Bytes> read_prefix(const fs::path& path, uint64_t limit) { return read_file(path, limit, true); }

Result<std::optional<Bytes>> read_if_exists(const fs::path& path, uint64_t limit) {
    auto bytes = read_file(path, limit);
    if (bytes.ok()) return std::optional<Bytes>(std::move(bytes).value());
    // Relies on read_file keeping errno in its error; any other failure goes to the caller
    // unchanged.
    if (bytes.os_error() == ENOENT) return std::optional<Bytes>{};
    return std::move(bytes).take_error();
}

Result<std::optional<Bytes>> read_document(const fs::path& path, uint64_t limit_mib) {
    // Shifting by 20 multiplies by 1048576: a limit of 3 MiB becomes 3145728 bytes.
    const uint64_t limit = limit_mib << 20;
    std::error_code ec;
    // Checked first so that the message speaks of MiB, not bytes. When file_size fails it returns
    // the largest value, which exceeds the limit, so ec must be tested after it; such a file goes
    // on to read_if_exists, which reports the real error.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > limit && !ec)
        return fail(format("Larger than {} MiB", limit_mib));
    return read_if_exists(path, limit);
}

// Moves a file aside under the first free name and returns that name, or nothing when the file has
// vanished. For settings.json the candidates are settings.json.bad, settings.json.bad-2,
// settings.json.bad-3 and so on.
Result<std::optional<fs::path>> keep_unreadable(const fs::path& path, const detail::RenameOps& ops) {
    fs::path kept;
    for (int n = 1;; ++n) {
        kept = path;
        kept += n == 1 ? ".bad" : format(".bad-{}", n);
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link also counts as taken; rename
        // would otherwise replace it.
        if (!fs::exists(fs::symlink_status(kept, ec))) break;
    }
    if (const int error = ops.rename(path, kept); error != 0) {
        if (error == ENOENT) return std::optional<fs::path>{};  // gone meanwhile: nothing to keep
        return morvek_assets::os_fail(error, format("Could not keep the unreadable file {}: ", path.string()));
    }
    return std::optional<fs::path>(kept);
}

}  // namespace morvek_pc::storage
