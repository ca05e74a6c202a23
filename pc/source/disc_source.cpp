#include "pc/source/disc_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "assets/cue.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/utf8.h"
#include "pc/source/archive.h"
#include "pc/source/which_game.h"
#include "pc/storage/storage.h"

namespace morvek_pc::source::platform {

using morvek_assets::Error;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::disc::Disc;

namespace {

Result<std::string> read_text_file(const std::filesystem::path& path) {
    const auto bytes = storage::read(path, archive::kMaxCueSize);
    if (!bytes.ok()) return fail(path.string() + ": " + bytes.error());
    std::string text(bytes->begin(), bytes->end());
    if (!morvek_assets::utf8::valid(text)) return fail(path.string() + ": stream did not contain valid UTF-8");
    return text;
}

Error not_a_disc_file(const std::filesystem::path& path) { return fail(path.string() + " is not a file or folder"); }

// Only a file or a folder is read as a disc. stat opens nothing, so a FIFO
// without a writer or a device is refused at once instead of hanging the
// open; a path stat cannot reach is left to the open, which names why.
Status check_disc_path(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return {};
    return not_a_disc_file(path);
}

}  // namespace

Status PageSet::add(uint64_t offset, uint64_t end) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail("poisoned lock: another task failed inside");
    using morvek_assets::cache::kPageSize;
    const uint64_t last = (end + kPageSize - 1) / kPageSize;  // end <= size, far from overflowing
    try {
        for (uint64_t page = offset / kPageSize; page < last; ++page) pages_.insert(static_cast<uint32_t>(page));
    } catch (const std::exception&) {
        poisoned_ = true;
        return fail("poisoned lock: another task failed inside");
    }
    return {};
}

Result<std::vector<uint32_t>> PageSet::pages() const {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail("poisoned lock: another task failed inside");
    return std::vector<uint32_t>(pages_.begin(), pages_.end());
}

Result<DiscSource> DiscSource::open(const std::filesystem::path& path) {
    // A FIFO or a device is refused before it is opened (an open may act on
    // a device). Other processes may go on changing the path: the open never
    // waits, and what it opened is refused again unless it is a file.
    MORVEK_TRY(check_disc_path(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return morvek_assets::os_fail(errno, path.string() + ": ");
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return morvek_assets::os_fail(code, path.string() + ": ");
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return not_a_disc_file(path);
    }
    return DiscSource(fd, static_cast<uint64_t>(info.st_size));
}

DiscSource::DiscSource(DiscSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), recording_(std::move(other.recording_)) {}

DiscSource& DiscSource::operator=(DiscSource&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        recording_ = std::move(other.recording_);
    }
    return *this;
}

DiscSource::~DiscSource() {
    if (fd_ >= 0) ::close(fd_);
}

Status DiscSource::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const {
    MORVEK_TRY(morvek_assets::check_span(offset, buffer.size(), size_));
    if (recording_) MORVEK_TRY(recording_->add(offset, offset + buffer.size()));
    size_t done = 0;
    while (done < buffer.size()) {
        // pread may return fewer bytes than asked (signals, transfers above
        // the kernel's per-call limit); continue where it stopped.
        const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return morvek_assets::os_fail(errno);
        if (got == 0) return fail("unexpected end of file");
        done += size_t(got);
    }
    return {};
}

Result<Disc> open_disc_recording(const std::filesystem::path& path, std::shared_ptr<PageSet> pages,
                                 archive::DiscCache& cache) {
    MORVEK_TRY(check_disc_path(path));
    const std::filesystem::path resolved = MORVEK_TRY(cache.resolve(path));
    if (is_cue_sheet(resolved)) {
        const std::string sheet = MORVEK_TRY(read_text_file(resolved));
        const morvek_assets::cue::DataTrack track = MORVEK_TRY(morvek_assets::cue::data_track(sheet));
        std::filesystem::path folder = resolved.parent_path();
        if (folder.empty()) folder = ".";
        const std::filesystem::path image = folder / track.file;
        DiscSource source = MORVEK_TRY(DiscSource::open(image));
        if (pages) source.record_into(std::move(pages));
        Disc disc = MORVEK_TRY(Disc::open(std::make_unique<DiscSource>(std::move(source)), track.format, track.start));
        MORVEK_TRY(whole_image(disc, image));
        return disc;
    }
    DiscSource source = MORVEK_TRY(DiscSource::open(resolved));
    if (pages) source.record_into(std::move(pages));
    Disc disc = MORVEK_TRY(Disc::detect(std::make_unique<DiscSource>(std::move(source))));
    MORVEK_TRY(whole_image(disc, resolved));
    return disc;
}

Result<Disc> open_disc(const std::filesystem::path& path, archive::DiscCache& cache) {
    return open_disc_recording(path, nullptr, cache);
}

}  // namespace morvek_pc::source::platform
