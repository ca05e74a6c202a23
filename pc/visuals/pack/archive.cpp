/*
 * Resolves an artwork pack's path to a folder that can be read: a directory is returned in
 * canonical form, and a .tar.zst archive is unpacked into a cache folder under a key taken from
 * the file. directory drives this, first trying the one remembered archive, then hashing the file
 * and calling unpack_cached, whose fill step runs unpack_into on a temporary folder. There the
 * bytes pass through a chain of buffering, zstd decoding, a size cap and the tar reader, and each
 * entry is checked before it is written. One mutex covers the remembered archive, the hashing and
 * the unpacking, so concurrent calls for archives wait for each other.
 */
#include "pc/visuals/pack/archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "pc/source/decompress.h"
#include "pc/source/tar_reader.h"
#include "pc/storage/storage.h"
#include "pc/storage/unpack_cache.h"
#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/path.h"
#include "pc/visuals/pack/read.h"

namespace morvek_pc::visuals::pack::archive {

namespace fs = std::filesystem;
namespace platform = source::platform::archive;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::os_text;
using morvek_assets::Status;
using platform::ByteStream;
using platform::kReadBuffer;

namespace {

// One more byte than the decompressed limit, so that an overflow shows.
constexpr uint64_t kStreamCap = kMaxUnpacked + 1;
// Entry data is copied in pieces of this size.
constexpr size_t kCopyPiece = size_t{128} << 10;

// The stamp holds the canonical path, size and modification time, so a changed file is normally
// noticed without hashing it again.
struct Remembered {
    Stamp stamp;
    fs::path folder;
};
// The last archive unpacked or found complete; held across hashing and
// unpacking, so that one archive is unpacked once in a run.
std::mutex g_memo_mutex;
// Read and written only in directory, with the mutex above held.
std::optional<Remembered> g_memo;

// Owns one file descriptor and closes it once. Copying is deleted because two owners would close
// the same number twice, possibly after it had been reused.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The close's own error, 0 on success.
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        // Cleared whatever the result, so the destructor does nothing after an explicit close,
        // even a failed one.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Returns 0 or the errno value. A write may take only part of the data, so the loop moves on by
// what was taken, and a call interrupted by a signal is repeated.
int write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// The decoder's first read, taken apart so that a refused frame header has
// its own message; the bytes it gave are served first.
class Primed final : public ByteStream {
public:
    explicit Primed(ByteStream& input) : input_(input) {}
    morvek_assets::Status prime() {
        auto n = input_.read(head_);
        if (!n.ok()) return fail("Invalid zstd artwork archive: " + n.error());
        size_ = *n;
        return {};
    }
    Result<size_t> read(std::span<uint8_t> buffer) override {
        // prime must have run once before. A single read never mixes the two sources: it serves
        // what is left of the head, and only a later call goes on to the input.
        if (at_ == size_) return input_.read(buffer);
        const size_t n = std::min(buffer.size(), size_ - at_);
        std::copy_n(head_.begin() + at_, n, buffer.begin());
        at_ += n;
        return n;
    }

private:
    ByteStream& input_;
    std::array<uint8_t, kReadBuffer> head_;
    size_t at_ = 0;
    size_t size_ = 0;
};

Status copy_entry(ByteStream& data, const fs::path& target, const std::string& name, uint64_t size,
                  const platform::LimitStream& limited) {
    // O_EXCL makes a second entry with the same path fail instead of overwriting the first, and
    // O_NOFOLLOW refuses a symbolic link in the last path component.
    Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return fail(name + ": " + os_text(errno));
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(size, kCopyPiece)));
    uint64_t copied = 0;
    while (copied < size) {
        // Asks for no more than the entry still lacks. An entry of 300 KiB is read in requests of
        // at most 128 KiB, and after two full ones the third asks for 44 KiB.
        auto n = data.read(std::span(piece).first(size_t(std::min<uint64_t>(piece.size(), size - copied))));
        if (!n.ok()) return fail(name + ": " + n.error());
        if (*n == 0) break;
        if (const int e = write_all(out.get(), piece.data(), *n); e != 0) return fail(name + ": " + os_text(e));
        copied += *n;
    }
    // The reader ends an entry cut short without a word.
    if (copied < size) {
        // A used-up cap means the stream was stopped for its size, so that is reported rather than
        // a truncated archive.
        if (limited.remaining() == 0) return fail("Artwork archive exceeds 512 MiB decompressed");
        return fail(name + ": archive ends inside the entry");
    }
    // Closed by hand because a delayed write error may show only here, and the destructor would
    // drop it.
    if (const int e = out.close(); e != 0) return fail(name + ": " + os_text(e));
    return {};
}

// Fills the temporary folder with the archive's checked entries.
Status unpack_into(ArchiveInput& file, const fs::path& temporary) {
    platform::BufferedStream buffered(file);
    platform::ZstdStream zstd(buffered);
    Primed primed(zstd);
    MORVEK_TRY(primed.prime());
    platform::LimitStream limited(primed, kStreamCap);
    platform::TarReader tar(limited);

    size_t count = 0;
    uint64_t total = 0;
    for (;;) {
        auto next = tar.next();
        if (next.ok() && !*next) break;
        // Tested before the entry is counted, so 8192 entries pass and the next one fails. Folders
        // count as well, including the root folder skipped below.
        if (count == kMaxEntries) return fail("Artwork archive exceeds 8192 entries");
        ++count;
        const platform::TarEntry entry = *MORVEK_TRY(std::move(next));
        if (!entry.regular() && !entry.folder())
            return fail("Artwork archives allow only regular files and directories; links are not supported");
        if (!morvek_assets::utf8::valid(entry.path)) return fail("Artwork archive paths must be UTF-8");
        std::string_view name = entry.path;
        // Tar tools often write "./textures/a.png" and end folder names with a slash; both are
        // trimmed so that validate_path and the "pack.json" comparison see the plain name.
        if (name.starts_with("./")) name.remove_prefix(2);
        while (name.ends_with('/')) name.remove_suffix(1);
        if (name.empty() && entry.folder()) continue;  // the archive's root folder
        MORVEK_TRY(validate_path(name));
        const std::string given(name);
        const fs::path target = temporary / given;

        // Tested before the addition, because a wrapped total would slip under the limit below.
        if (total > UINT64_MAX - entry.size) return fail("Artwork archive is too large");
        total += entry.size;
        const uint64_t own_limit = given == "pack.json" ? kMaxManifestEntry : kMaxEntrySize;
        // Uses the sizes declared in the headers, so an oversized entry is refused before any of
        // its data is written.
        if (total > kMaxUnpacked || entry.size > own_limit)
            return fail("Artwork archive size limit exceeded at " + given);

        std::error_code ec;
        if (entry.folder()) {
            if (entry.size != 0) return fail("Artwork directory contains file data");
            fs::create_directories(target, ec);
            if (ec) return fail(ec.message());
            continue;
        }
        // An archive need not list a folder before the files inside it, so missing parents are
        // made here.
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail(ec.message());
        MORVEK_TRY(copy_entry(tar.data(), target, given, entry.size, limited));
    }

    // Only the end blocks and zero padding may follow the entries.
    std::array<uint8_t, kReadBuffer> rest;
    // Reading to the end also brings the decoder to the end of the frame, where zstd keeps its
    // checksum; the checks below depend on that.
    for (;;) {
        const size_t n = MORVEK_TRY(limited.read(rest));
        if (n == 0) break;
        if (std::any_of(rest.begin(), rest.begin() + n, [](uint8_t b) { return b != 0; }))
            return fail("Unexpected data after artwork tar entries");
    }
    // The cap is one byte above the limit, so reaching zero proves that the data was too long.
    // This comes before the checksum test, since a capped stream may not have reached the frame's
    // end.
    if (limited.remaining() == 0) return fail("Artwork archive exceeds 512 MiB decompressed");
    if (zstd.checksum_failed()) return fail("Artwork archive zstd checksum mismatch");
    if (MORVEK_TRY(zstd.more_input())) return fail("Artwork archive must contain a single zstd frame");

    // The manifest is checked within the fill step, so an archive without a usable version 1
    // pack.json makes the fill fail.
    auto text = read(temporary, "pack.json", kManifestLimit);
    if (!text.ok()) return fail("Artwork archive must contain pack.json at its root");
    auto manifest = Manifest::read(*text);
    if (!manifest.ok()) return fail("Invalid pack.json: " + manifest.error());
    if (manifest->version != 1) return fail("Unsupported artwork pack version");

    return {};
}

}  // namespace

// A folder given by the environment variable is used as it is; "packs" is appended only to the
// default cache directory.
Result<fs::path> cache_root() {
    if (auto given = storage::path_variable("MORVEK_ASSET_CACHE")) return *given;
    return MORVEK_TRY(storage::cache_directory()) / "packs";
}

// Needs both the ready marker and pack.json, so a folder that has lost either one does not count
// as unpacked. File system errors count as not complete.
bool complete(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_regular_file(folder / std::string(kReadyMarker), ec) || ec) return false;
    return fs::is_regular_file(folder / "pack.json", ec) && !ec;
}

Parts system_parts() {
    return Parts{
        [](const fs::path& path) -> Result<std::unique_ptr<ArchiveInput>> {
            return std::unique_ptr<ArchiveInput>(
                new platform::ArchiveFile(MORVEK_TRY(platform::ArchiveFile::open(path))));
        },
        {},
    };
}

// Supplies the shared cache routine with this format's two steps: how to recognise a finished
// folder and how to fill a new one. The fill step holds `file` by reference and reads from it.
Result<fs::path> unpack_cached(ArchiveInput& file, const fs::path& root, const std::string& key,
                               const BeforeRename& before_rename) {
    const storage::UnpackParts parts{
        .marker = kReadyMarker,
        .found = [](const fs::path& folder) -> std::optional<fs::path> {
            if (complete(folder)) return folder;
            return std::nullopt;
        },
        .fill = [&](const fs::path& temporary) -> Result<storage::Unpacked> {
            MORVEK_TRY(unpack_into(file, temporary));
            return storage::Unpacked{key, {}};
        },
        // A key folder that is not complete stays as it is.
        .replace_damaged = false,
        .what = "artwork cache",
        .before_rename = before_rename,
    };
    return storage::unpack_cached(root, key, parts);
}

Result<fs::path> directory(const fs::path& path, const Parts& parts) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) return fail(path.string() + ": " + ec.message());
    if (fs::is_directory(canonical, ec)) return canonical;

    // The ending is tested on the canonical path, so a symbolic link is judged by its target's
    // name. Lower-casing lets "PACK.TAR.ZST" through.
    const std::string text = morvek_assets::ascii::lower(canonical.string());
    if (!text.ends_with(".tar.zst")) return fail("An artwork pack must be a directory or a .tar.zst archive");

    const std::unique_ptr<ArchiveInput> file = MORVEK_TRY(parts.open(canonical));
    if (file->size() > kMaxArchiveSize) return fail("Artwork archive exceeds 512 MiB");
    const Stamp stamp{canonical, file->size(), file->modified()};

    const std::lock_guard lock(g_memo_mutex);
    // The folder is checked again even when the stamp matches, because the cache may have been
    // emptied since.
    if (g_memo && g_memo->stamp == stamp && complete(g_memo->folder)) return g_memo->folder;
    const std::string key = MORVEK_TRY(platform::content_key(*file));
    const fs::path root = MORVEK_TRY(cache_root());
    fs::path folder = MORVEK_TRY(unpack_cached(*file, root, key, parts.before_rename));
    // Set only after success, so a failed unpack leaves the earlier memory in place and the next
    // call tries again.
    g_memo = Remembered{stamp, folder};
    return folder;
}

}  // namespace morvek_pc::visuals::pack::archive

namespace morvek_pc::visuals::pack {

morvek_assets::Result<std::filesystem::path> unpack(const std::filesystem::path& path) {
    return archive::directory(path);
}

}  // namespace morvek_pc::visuals::pack
