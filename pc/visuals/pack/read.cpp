#include "pc/visuals/pack/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

#include "assets/os_error.h"
#include "pc/visuals/pack/path.h"

namespace morvek_pc::visuals::pack {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::fail;
using morvek_assets::os_text;
using morvek_assets::Result;

namespace {

// Component by component: does `path` lie in `folder` (or equal it)?
bool inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::mutex logs_mutex;
std::atomic<ReadLog*> innermost_log{nullptr};

}  // namespace

void log_read(std::string_view name) {
    if (!innermost_log.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(logs_mutex);
    for (ReadLog* log = innermost_log.load(); log; log = log->outer_) log->names_.emplace_back(name);
}

ReadLog::ReadLog() {
    const std::lock_guard lock(logs_mutex);
    outer_ = innermost_log.load();
    innermost_log.store(this, std::memory_order_release);
}

ReadLog::~ReadLog() {
    const std::lock_guard lock(logs_mutex);
    // Logs end in the reverse order of their start; one that does not is
    // taken out of the chain wherever it stands.
    ReadLog* log = innermost_log.load();
    if (log == this) {
        innermost_log.store(outer_, std::memory_order_release);
        return;
    }
    while (log && log->outer_ != this) log = log->outer_;
    if (log) log->outer_ = outer_;
}

std::vector<std::string> ReadLog::names() const {
    const std::lock_guard lock(logs_mutex);
    return names_;
}

Result<Bytes> read(const fs::path& root, std::string_view name, uint64_t limit) {
    log_read(name);
    MORVEK_TRY(validate_path(name));
    const std::string given(name);
    std::error_code ec;
    const fs::path canonical = fs::canonical(root / given, ec);
    if (ec) return fail(given + ": " + ec.message());
    if (!inside(canonical, root)) return fail("Asset path leaves the pack: " + given);

    // Without waiting: a FIFO or a device in a pack must not hold the loader.
    const Descriptor file(::open(canonical.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return fail(given + ": " + os_text(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return morvek_assets::os_fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(given + ": Not a regular file");
    const std::string too_large = given + " exceeds its file size limit";
    if (uint64_t(st.st_size) > limit) return fail(too_large);

    // Room for the byte that shows growth, so that the last read moves nothing.
    Bytes bytes;
    bytes.reserve(size_t(st.st_size) + 1);
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    for (;;) {
        // One byte of room past the size shows a file that grew since fstat.
        if (done == bytes.size()) bytes.resize(done + std::min<uint64_t>(limit + 1 - done, 65536));
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(given + ": " + os_text(errno));
        }
        if (n == 0) break;
        done += size_t(n);
        if (done > limit) return fail(too_large);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace morvek_pc::visuals::pack
