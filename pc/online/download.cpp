/*
 * Fetches a published artwork pack on a detached thread and installs it under a name made from its
 * digest. Downloads holds one slot with the current Task; the worker reports through that Task,
 * which snapshot reads and cancel signals. install_steps streams the body into a PartialFile while
 * hashing it, checks size and digest, unpacks it, moves it to its final name and writes
 * current.json last. conclude then turns the result into the final status.
 */
#include "pc/online/download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "assets/codec_json.h"
#include "assets/os_error.h"
#include "assets/sha256.h"
#include "pc/storage/storage.h"
#include "pc/visuals/pack/archive.h"

namespace morvek_pc::online::download {

using morvek_assets::fail;
using morvek_assets::os_fail;
namespace fs = std::filesystem;

namespace {

// The body goes to disk through one buffer of this size, and the progress
// state is set once per piece.
constexpr size_t kPiece = 64 * 1024;
// A whole archive over a slow line; the phases keep their own limits.
constexpr std::chrono::seconds kDownloadTime{3600};

// Names tried for partial files in this process: a counter of its own.
std::atomic<uint64_t> partial_counter{0};

// Steps after the request; the outcome is applied by install.
Result<fs::path> install_steps(Task& task, const fs::path& folder, const artwork::Release& release, Source& body,
                               const Unpack& unpack) {
    // The length may be undeclared, so this only refuses a known mismatch early; the running total
    // below covers the rest.
    if (body.declared_length && *body.declared_length != release.bytes)
        return fail("Download size does not match the published pack");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return os_fail(error.value());
    // From here on, each early return removes the temporary file through the destructor of
    // partial.
    PartialFile partial = MORVEK_TRY(PartialFile::create(folder));

    morvek_assets::sha256::Hasher hasher;
    std::vector<uint8_t> piece(kPiece);
    uint64_t total = 0;
    while (true) {
        MORVEK_TRY(task.check_cancelled());
        const size_t n = MORVEK_TRY(body.read(piece));
        if (n == 0) break;
        total += n;
        // Tested before the write, so the partial file never grows beyond the published size.
        if (total > release.bytes) return fail("Download exceeds the published pack size");
        const std::span<const uint8_t> bytes(piece.data(), n);
        MORVEK_TRY(partial.write(bytes));
        hasher.update(bytes);
        task.set(Downloading{total});
    }
    if (total != release.bytes || morvek_assets::sha256::hex(hasher.finish()) != release.sha256)
        return fail("Incomplete or corrupt download: size / SHA-256 does not match");
    // The data is synced and the descriptor closed before the archive is unpacked or gets its
    // final name.
    MORVEK_TRY(partial.finish());

    task.set(Checking{});
    MORVEK_TRY(task.check_cancelled());
    MORVEK_TRY(unpack(partial.path()));
    MORVEK_TRY(task.check_cancelled());
    const fs::path final_path = destination(folder, release);
    MORVEK_TRY(storage::replace_file(partial.path(), final_path));
    // The cache finds the folder complete and remembers the final name.
    MORVEK_TRY(unpack(final_path));
    // Last point where a cancel takes effect: the archive stays in place, but current.json still
    // names whatever it named before.
    MORVEK_TRY(task.check_cancelled());
    // A JSON string holding just the file name, which artwork::installed looks up in the same
    // folder.
    const std::string record = morvek_assets::codec::compact(morvek_assets::codec::Json(final_path.filename().string()));
    MORVEK_TRY(storage::atomic_write(folder / "current.json",
                                     std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size())));
    return final_path;
}

// The outcome rule: Cancelled whenever the flag is set at the failure.
void conclude(Task& task, const Result<fs::path>& outcome) {
    // Success wins over a late cancel, because the record is already written. A read error after a
    // cancel shows as Cancelled, not Failed.
    if (outcome)
        task.set(Ready{*outcome});
    else if (task.cancelled())
        task.set(Cancelled{});
    else
        task.set(Failed{outcome.error()});
}

}  // namespace

bool active(const Status& status) {
    return std::holds_alternative<Connecting>(status) || std::holds_alternative<Downloading>(status) ||
           std::holds_alternative<Checking>(status);
}

void Task::set(Status status) {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

Status Task::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// Cancelling is cooperative: install_steps polls this between pieces and steps, so a read or
// unpack in progress ends first.
morvek_assets::Status Task::check_cancelled() const {
    if (cancelled_) return fail("Download cancelled");
    return {};
}

Result<PartialFile> PartialFile::create(const fs::path& folder) {
    while (true) {
        const uint64_t counter = partial_counter++;
        fs::path path = folder / (".download-" + std::to_string(getpid()) + "-" + std::to_string(counter) + ".tar.zst");
        // O_EXCL refuses an existing name, such as a leftover from an earlier process with the
        // same pid; the loop then tries the next counter.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return PartialFile(std::move(path), fd);
        if (errno != EEXIST) return os_fail(errno);
    }
}

// The source must give up both path and descriptor, or its destructor would close and delete the
// file now owned here.
PartialFile::PartialFile(PartialFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.path_.clear();
    other.fd_ = -1;
}

// Unlinks after success as well; if the path has been moved away by then, the call fails and its
// result is ignored.
PartialFile::~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

morvek_assets::Status PartialFile::write(morvek_assets::ByteSpan bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes, so the loop goes on with the remainder and
        // retries after a signal.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        bytes = bytes.subspan(size_t(n));
    }
    return {};
}

morvek_assets::Status PartialFile::finish() {
    if (::fsync(fd_) != 0) return os_fail(errno);
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the same number again even when
    // close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) return os_fail(errno);
    return {};
}

fs::path destination(const fs::path& folder, const artwork::Release& release) {
    return folder / (release.sha256 + ".tar.zst");
}

// Keeps a reference to body, which must outlive the returned Source; in start both are locals of
// the worker.
Source source(http::Body& body) {
    return Source{body.declared_length(), [&body](std::span<uint8_t> buffer) { return body.read(buffer); }};
}

// Does not touch the change counter; the worker in start calls the two halves itself so it can
// count between them.
void install(Task& task, const fs::path& folder, const artwork::Release& release, Source& body,
             const Unpack& unpack) {
    conclude(task, install_steps(task, folder, release, body, unpack));
}

Downloads& Downloads::instance() {
    static Downloads slot(artwork::release(artwork::Artwork::Dravel), artwork::release(artwork::Artwork::Morvek2),
                          std::string(publication::project_page()));
    return slot;
}

Downloads::Downloads(artwork::Release dravel, artwork::Release morvek2, std::string page, http::Options options)
    : changes_(std::make_shared<std::atomic<uint64_t>>(0)),
      dravel_(std::move(dravel)),
      morvek2_(std::move(morvek2)),
      page_(std::move(page)),
      options_(std::move(options)) {}

const artwork::Release& Downloads::release(artwork::Artwork game) const {
    return game == artwork::Artwork::Morvek2 ? morvek2_ : dravel_;
}

// Does nothing while a task is active; a finished, failed or cancelled one is replaced. The slot
// is filled before the digest test, so a refusal is visible in snapshot.
void Downloads::start(artwork::Artwork game) {
    std::lock_guard lock(mutex_);
    if (slot_ && active(slot_->task->status())) return;
    auto task = std::make_shared<Task>();
    slot_ = Slot{game, task};
    const artwork::Release& chosen = release(game);
    // Without the published digest every download would fail only after the
    // whole archive arrived: refuse before any request or file.
    if (!morvek_assets::sha256::is_hex_digest(chosen.sha256)) {
        task->set(Failed{"This build does not know the published pack's SHA-256"});
        return;
    }
    // Captures copies and shared pointers rather than this, since the detached thread may outlive
    // the object. It never takes the Downloads mutex, so cancel and snapshot do not wait for the
    // transfer.
    auto work = [task, game, chosen, url = chosen.url(page_), options = options_, changes = changes_] {
        const auto folder = artwork::directory(game);
        if (!folder) {
            task->set(Failed{folder.error()});
            return;
        }
        auto body = http::get(url, kDownloadTime, options);
        if (!body) {
            conclude(*task, std::move(body).take_error());
            return;
        }
        Source stream = source(*body);
        const auto outcome = install_steps(*task, *folder, chosen, stream,
                                           [](const fs::path& archive) { return visuals::pack::unpack(archive); });
        // Counted before the task shows Ready, so whoever sees Ready sees
        // the change too.
        if (outcome) ++*changes;
        conclude(*task, outcome);
    };
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& error) {
        // No worker exists to conclude the task in this case, so the failure is set here.
        task->set(Failed{error.code().message()});
    }
}

// Leaves the slot in place: until the worker notices, the status remains active and start still
// refuses.
void Downloads::cancel() {
    std::lock_guard lock(mutex_);
    if (slot_) slot_->task->cancel();
}

// Removing the record is enough for artwork::installed to find nothing; the archive itself stays
// on disk. A record that is already absent is no error, while a real fault is shown through a new
// failed task.
void Downloads::use_local_pack(artwork::Artwork game) {
    std::lock_guard lock(mutex_);
    const auto folder = artwork::directory(game);
    std::error_code error;
    if (folder) fs::remove(*folder / "current.json", error);
    if (!folder || error) {
        auto task = std::make_shared<Task>();
        task->set(Failed{folder ? error.message() : folder.error()});
        slot_ = Slot{game, std::move(task)};
        return;
    }
    slot_.reset();
    ++*changes_;
}

// Returns copies, so the caller holds no lock. The order is the Downloads mutex first, then the
// task's own.
std::optional<Downloads::Snapshot> Downloads::snapshot() const {
    std::lock_guard lock(mutex_);
    if (!slot_) return std::nullopt;
    return Snapshot{slot_->game, slot_->task->status()};
}

}  // namespace morvek_pc::online::download
