#include "pc/visuals/pack/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

Result<Bytes> read(const fs::path& root, std::string_view name, uint64_t limit) {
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

    Bytes bytes(size_t(st.st_size));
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
