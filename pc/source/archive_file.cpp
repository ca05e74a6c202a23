/*
 * Gives archive readers sequential and positional access to one open file, through a descriptor
 * that each ArchiveFile owns alone and closes. Size, times and identity are taken once with fstat
 * at open and do not follow later changes. read moves the descriptor's position, which rewind
 * resets and read_at leaves alone.
 */
#include "pc/source/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "assets/os_error.h"

namespace morvek_pc::source::platform::archive {

using morvek_assets::os_fail;

// Streams may return short counts, so this keeps asking: a 512-byte buffer fed 300 and then 212
// bytes takes two reads. A count below the buffer size means the stream ended, which is not an
// error here.
Result<size_t> read_full(ByteStream& stream, std::span<uint8_t> buffer) {
    size_t done = 0;
    while (done < buffer.size()) {
        const size_t n = MORVEK_TRY(stream.read(buffer.subspan(done)));
        if (n == 0) break;
        done += n;
    }
    return done;
}

Result<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so it is saved first.
        const int e = errno;
        ::close(fd);
        return os_fail(e);
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return os_fail(EISDIR);
    }
    // Both times become whole nanoseconds: 5 s and 7 ns give 5000000007.
    const FileIdentity identity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return ArchiveFile(fd, identity);
}

// The moved-from file keeps -1, so its destructor closes nothing.
ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modified_(other.modified_), identity_(other.identity_) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        modified_ = other.modified_;
        identity_ = other.identity_;
    }
    return *this;
}

ArchiveFile::~ArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<size_t> ArchiveFile::read(std::span<uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        return size_t(n);
    }
}

Result<size_t> ArchiveFile::read_at(uint64_t offset, std::span<uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        return size_t(n);
    }
}

Status ArchiveFile::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return os_fail(errno);
    return {};
}

}  // namespace morvek_pc::source::platform::archive
