/*
 * Finds where the user's files live and reads and replaces them without ever leaving a
 * half-written target. UserFile looks its entry up in a table and turns it into a path through
 * environment variables; Storage applies that to the campaign save that the catalog marks active.
 * Writes go to a temporary file in the target's folder, are synced, renamed over the target and
 * made durable by syncing the folder, in that order. The state shared between calls is the
 * environment and one atomic counter that numbers temporary files.
 */
#include "pc/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "assets/format.h"
#include "pc/campaign_saves.h"
#include "pc/os_error.h"

namespace morvek_pc::storage {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Where one user file lives: the variable that overrides the whole path, and otherwise the base
// folder and the name below it.
struct Row {
    std::string_view variable;
    UserFile::Base base;
    std::string_view name;
    bool folder;
};

// A row's position is its key, as the accessors index the table with entry_. Rows must therefore
// stay in the order of the entries' numbers.
constexpr std::array<Row, UserFile::kCount> kTable = {{
    {"MORVEK_ARTWORK_DOWNLOADS", UserFile::Base::Data, "artwork", true},
    {"MORVEK_SAVE", UserFile::Base::Data, "progress.sav", false},
    {"MORVEK_SETTINGS", UserFile::Base::Config, "settings.json", false},
    {"MORVEK_PRESETS", UserFile::Base::Config, "presets.json", false},
    {"MORVEK_CONTROLS", UserFile::Base::Config, "controls.json", false},
    {"MORVEK_RANDOMIZER", UserFile::Base::Config, "randomizer.json", false},
    {"MORVEK_M2_RANDOMIZER", UserFile::Base::Config, "morvek2-randomizer.json", false},
    {"MORVEK_TRIALS", UserFile::Base::Data, "trials.json", false},
    {"MORVEK_STUDIO", UserFile::Base::Data, "level-studio.json", false},
    {"MORVEK_M2_MOVES", UserFile::Base::Data, "brennomar.m2moves", false},
    {"MORVEK_STATES", UserFile::Base::Data, "states", true},
    {"MORVEK_LAST_DISC", UserFile::Base::Config, "last-disc.json", false},
    {"MORVEK_M2_CONFIG", UserFile::Base::Config, "morvek2-disc.json", false},
    {"MORVEK_M2_SAVE", UserFile::Base::Data, "morvek2-jp-progress.json", false},
}};

// Listed in the same order as the rows of kTable, so that walking all() follows the table.
constexpr std::array<UserFile, UserFile::kCount> kAll = {
    UserFile::ArtworkDownloads, UserFile::Save,     UserFile::Settings, UserFile::Presets,
    UserFile::Controls,         UserFile::Randomizer, UserFile::M2Randomizer, UserFile::Trials,
    UserFile::Studio,           UserFile::M2Moves,  UserFile::States,   UserFile::LastDisc,
    UserFile::M2Config,         UserFile::M2Save,
};

// A base-folder variable counts only when it holds something: an empty one
// would put the user's files under whatever the current folder happens to be.
std::optional<fs::path> base_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
}

// Shared by all threads of the process; the atomic increment gives two simultaneous saves
// different temporary names.
std::atomic<uint64_t> g_temporary_counter{0};

// Writes everything, then flushes the data to the disk.
int write_and_sync(int fd, ByteSpan bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop continues from what was taken. With
        // 10000 bytes and a first result of 4096, the next call offers the remaining 5904.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is offered again.
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    // The data must reach the disk before the caller renames the file. Otherwise a power cut could
    // leave the new name pointing at missing contents.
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

// The file's bytes, or the errno of the failure.
int read_file(const fs::path& path, Bytes& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the cause is kept first.
        const int e = errno;
        ::close(fd);
        return e;
    }
    // Opening a folder read-only succeeds on Linux, so it is turned away here with the error that
    // fits.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    Bytes bytes;
    // The size is only a hint that saves reallocations; the loop below reads until the end of the
    // file, whatever fstat said.
    if (st.st_size > 0) bytes.reserve(size_t(st.st_size));
    uint8_t buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // Assigned only after a complete read, so a failure leaves the caller's buffer as it was.
    out = std::move(bytes);
    return 0;
}

}  // namespace

std::string_view UserFile::variable() const { return kTable[entry_].variable; }
UserFile::Base UserFile::base() const { return kTable[entry_].base; }
std::string_view UserFile::name() const { return kTable[entry_].name; }
bool UserFile::folder() const { return kTable[entry_].folder; }
std::span<const UserFile> UserFile::all() { return kAll; }

Result<fs::path> UserFile::path(UserFile file) {
    const std::string variable(file.variable());
    // The file's own variable gives the complete path: neither the project folder nor the table's
    // name is added to it.
    if (const char* value = std::getenv(variable.c_str())) return fs::path(value);
    const bool config = file.base() == Base::Config;
    // The bases are tried in order: the XDG variable, APPDATA, then HOME. With only HOME=/home/u
    // set, a Config file lands below /home/u/.config and a Data file below /home/u/.local/share.
    std::optional<fs::path> base = base_variable(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (!base) base = base_variable("APPDATA");
    if (!base) {
        if (auto home = base_variable("HOME")) base = config ? *home / ".config" : *home / ".local" / "share";
    }
    if (!base) return fail(format("Set APPDATA or {}", variable));
    return *base / kProjectFolder / file.name();
}

Result<fs::path> cache_directory() {
    std::optional<fs::path> base = base_variable("LOCALAPPDATA");
    if (!base) base = base_variable("APPDATA");
    if (!base) base = base_variable("XDG_CACHE_HOME");
    if (!base) {
        if (auto home = base_variable("HOME")) base = *home / ".cache";
    }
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

uint64_t next_temporary_number() { return g_temporary_counter.load(); }

Status replace_file(const fs::path& source, const fs::path& target, const RenameOps& ops) {
    constexpr int kAttempts = 6;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The pause doubles between attempts: 1, 2, 4, 8 and 16 ms, so a rename that keeps being
        // refused gives up after about 31 ms of waiting.
        if (attempt > 0) ops.sleep(std::chrono::milliseconds(1 << (attempt - 1)));
        error = ops.rename(source, target);
        if (error == 0) return {};
        // Only a denied rename is worth repeating, since it may pass once another program lets go
        // of the file. Other errors end the loop at once.
        if (error != EACCES && error != EPERM) break;
    }
    return fail(os_text(error));
}

Status atomic_write(const fs::path& target, ByteSpan bytes, const RenameOps& ops) {
    fs::path folder = target.parent_path();
    // A bare name such as "a.json" has no parent path; the current folder is named explicitly so
    // that it can be created, joined and opened.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());

    const std::string pid = format("{}", uint64_t(::getpid()));
    fs::path temporary;
    int fd = -1;
    for (;;) {
        const uint64_t n = g_temporary_counter.fetch_add(1);
        // The temporary file sits beside the target because rename cannot cross file systems.
        temporary = folder / format(".morvek-{}-{}.tmp", pid, n);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        // O_EXCL refuses a name already taken, for instance one left by an earlier process with
        // the same id. The next round draws a new number.
        if (errno == EEXIST) continue;
        return fail(format("Save {}: {}", target.string(), os_text(errno)));
    }

    int error = write_and_sync(fd, bytes);
    // close can report a delayed write error, which must stop the rename; an earlier error keeps
    // precedence.
    if (::close(fd) != 0 && error == 0) error = errno;
    Status moved;
    if (error == 0) moved = replace_file(temporary, target, ops);
    // On failure the target still has its old contents, and only the temporary file is removed.
    if (error != 0 || !moved.ok()) {
        ::unlink(temporary.c_str());
        return fail(format("Save {}: {}", target.string(), error != 0 ? os_text(error) : moved.error()));
    }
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

Result<Bytes> read(const fs::path& path) {
    Bytes bytes;
    if (const int error = read_file(path, bytes)) return fail(os_text(error));
    return bytes;
}

Result<std::optional<Bytes>> read_if_exists(const fs::path& path) {
    Bytes bytes;
    if (const int error = read_file(path, bytes)) {
        // Only a missing file becomes an empty optional; a file that exists but cannot be read
        // stays a failure.
        if (error == ENOENT) return std::optional<Bytes>{};
        return fail(os_text(error));
    }
    return std::optional<Bytes>(std::move(bytes));
}

Result<Storage> Storage::make() {
    // The progress path is where the catalog is loaded from; the file actually used is the one the
    // catalog gives for its active index.
    const fs::path progress = MORVEK_TRY(UserFile::path(UserFile::Save));
    const campaign_saves::Catalog catalog = MORVEK_TRY(campaign_saves::Catalog::load(progress));
    return Storage{MORVEK_TRY(catalog.path(catalog.index.active))};
}

Result<std::optional<morvek_core::progress::save::Save>> Storage::load() const {
    const std::string prefix = path.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, read_if_exists(path));
    // No file means no save yet, which callers can tell from a damaged save, reported as an error
    // with the path in front.
    if (!bytes) return std::optional<morvek_core::progress::save::Save>{};
    return std::optional(MORVEK_TRY_CONTEXT(prefix, morvek_core::progress::save::Save::decode(*bytes)));
}

Status Storage::write(const morvek_core::progress::save::Save& save) const {
    const Bytes bytes = save.encode();
    MORVEK_TRY(atomic_write(path, bytes));
    std::printf("Saved %s\n", path.c_str());
    std::fflush(stdout);
    return {};
}

}  // namespace morvek_pc::storage
