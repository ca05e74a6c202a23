/*
 * Unpacks a ZIP or TAR archive into a folder, stopping at the first entry that breaks a rule.
 * extract() chooses the route: ZIP entries come through ZipReader, while other kinds become a byte
 * stream, decompressed where needed, capped by a LimitStream and parsed by TarReader. Both routes
 * hand each entry to one Extractor, whose set of names and running total carry the limits from
 * entry to entry. Its entry() settles the path and the limits before it touches the disk, then
 * copies the data and compares the length with the declared size. The TAR route afterwards reads
 * its stream to the end, so data behind the last entry is noticed.
 */
#include "pc/source/extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/unicode_case.h"
#include "assets/utf8.h"
#include "pc/source/decompress.h"
#include "pc/source/tar_reader.h"
#include "pc/source/zip_reader.h"

namespace morvek_pc::source::platform::archive {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::os_fail;

namespace {

// Opens a fresh file for an entry, never through an existing name.
int create_new(const fs::path& path) {
    // With O_EXCL an existing name, even a symbolic link, fails with EEXIST instead of being
    // opened. The error comes back negated, so one int carries either a descriptor or a failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? -errno : fd;
}

int write_all(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    // write() may take fewer bytes than it was given, so the loop resumes at the first unwritten
    // one. The result is zero or a positive errno, unlike the negative one of create_new.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

Status extract_zip(ArchiveInput& file, const fs::path& destination) {
    ZipReader zip = MORVEK_TRY(ZipReader::open(file));
    if (zip.count() > kMaxEntries) return fail("Disc archive exceeds 4096 entries");
    Extractor extractor(destination);
    for (uint64_t i = 0; i < zip.count(); ++i) {
        const ZipEntry entry = MORVEK_TRY(zip.next());
        std::unique_ptr<ByteStream> data = MORVEK_TRY(zip.open_entry(entry));
        // The top four bits of a Unix mode are the file type: 0x4000 is a folder, 0x8000 a regular
        // file, and 0 means no mode was recorded. A symbolic link with mode 0xA1FF gives 0xA000
        // and is refused.
        const uint32_t type = entry.unix_mode() & 0xF000;
        if (type != 0 && type != 0x4000 && type != 0x8000)
            return fail("Disc archives cannot contain links or special files");
        const std::string name = MORVEK_TRY(entry.name());
        // A name ending in a backslash counts as a folder here, but contained_path then refuses it
        // for that backslash.
        const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        MORVEK_TRY(extractor.entry(*data, name, entry.uncompressed, folder));
    }
    return {};
}

Status extract_tar(ArchiveInput& file, Kind kind, const fs::path& destination) {
    BufferedStream buffered(file);
    std::unique_ptr<ByteStream> decoder;
    // Borrowed from decoder, which owns the object, because the checks at the end need the
    // concrete type; it stays null for the other kinds.
    ZstdStream* zstd = nullptr;
    ByteStream* stream = &buffered;
    switch (kind) {
        case Kind::TarGz: decoder = gzip_stream(file); break;
        case Kind::TarXz: decoder = xz_stream(file); break;
        case Kind::TarZst: {
            auto z = std::make_unique<ZstdStream>(file);
            zstd = z.get();
            decoder = std::move(z);
            break;
        }
        default: break;
    }
    if (decoder) stream = decoder.get();
    // The limit sits behind the decoder, so it counts decompressed bytes. Beyond the 2 GiB of data
    // it leaves 8 MiB for headers and padding: 4096 entries with one 512-byte header and up to 511
    // bytes of padding each need just under 4 MiB.
    LimitStream limited(*stream, kMaxTarStream);

    TarReader tar(limited);
    Extractor extractor(destination);
    for (;;) {
        std::optional<TarEntry> entry = MORVEK_TRY(tar.next());
        if (!entry) break;
        if (!entry->regular() && !entry->folder()) return fail("Disc archives cannot contain links or special files");
        // TarReader gives raw bytes, and lower_case decodes the path as UTF-8, so this must come
        // before the extractor sees it. ZIP names are already UTF-8 when ZipEntry::name returns
        // them.
        if (!morvek_assets::utf8::valid(entry->path)) return fail("Disc archive paths must be UTF-8");
        MORVEK_TRY(extractor.entry(tar.data(), entry->path, entry->size, entry->folder()));
    }

    // Only zero blocks may follow the end of the archive.
    if (limited.remaining() == 0) return fail("Disc archive is too large");
    static const std::array<uint8_t, kReadBuffer> zeros{};
    std::array<uint8_t, kReadBuffer> rest;
    for (;;) {
        const size_t n = MORVEK_TRY(limited.read(rest));
        if (n == 0) {
            // A read of zero bytes can mean the true end or a used-up limit; the remaining count
            // tells them apart.
            if (limited.remaining() == 0) return fail("Disc archive is too large");
            break;
        }
        if (std::memcmp(rest.data(), zeros.data(), n) != 0) return fail("Unexpected data after disc tar entries");
    }

    // Asked after the loop above has drained the stream, when the decoder has delivered all its
    // output.
    if (zstd) {
        if (zstd->checksum_failed()) return fail("Disc archive zstd checksum mismatch");
        if (MORVEK_TRY(zstd->more_input())) return fail("Disc archive must contain one zstd frame");
    }
    return {};
}

}  // namespace

// The text is decoded in full first, because the sigma rule looks at the code points on both
// sides.
std::string lower_case(std::string_view text) {
    std::u32string points;
    for (size_t at = 0; at < text.size();) points.push_back(morvek_assets::utf8::next_code_point(text, at));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c == 0x0130) {
            // Capital I with dot: i and a combining dot above.
            morvek_assets::utf8::append(out, 'i');
            morvek_assets::utf8::append(out, 0x0307);
        } else if (c == 0x03A3) {
            // Capital sigma ends a word as final sigma.
            const bool after_letter = i > 0 && morvek_assets::unicode::cased(points[i - 1]);
            // In "ΣΑΣ" the first sigma has no letter before it and becomes U+03C3, while the last
            // has one before and none after and becomes U+03C2. A sigma standing alone takes
            // U+03C3.
            const bool before_letter = i + 1 < points.size() && morvek_assets::unicode::cased(points[i + 1]);
            morvek_assets::utf8::append(out, after_letter && !before_letter ? 0x03C2 : 0x03C3);
        } else {
            morvek_assets::utf8::append(out, morvek_assets::unicode::simple_lower(c));
        }
    }
    return out;
}

Result<std::string> contained_path(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; without it the view would end before that
    // byte.
    if (text.size() > kMaxPathBytes || text.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos)
        return fail(format("Invalid disc archive path: {}", text));
    if (text.starts_with("/")) return fail(format("Disc archive path leaves its folder: {}", text));
    std::string out;
    size_t at = 0;
    // After "a/" the position equals the text size, which substr accepts and which yields an empty
    // part; the next step moves past the size and ends the loop.
    while (at <= text.size()) {
        size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        const std::string_view part = text.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        // Refused even where the result would stay inside, as in "a/../b".
        if (part == "..") return fail(format("Disc archive path leaves its folder: {}", text));
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty()) return fail("Empty disc archive path");
    return out;
}

Status Extractor::entry(ByteStream& reader, std::string_view name, uint64_t size, bool folder) {
    // An archive made from the current folder lists that folder itself. contained_path would
    // refuse it as empty, so it is passed over here and uses up no entry.
    if (folder && (name == "." || name == "./")) return {};
    const std::string path = MORVEK_TRY(contained_path(name));
    // Compared after normalising, so "./.morvek-disc-ready" is caught as well.
    if (path == kReadyMarker) return fail("Reserved disc archive filename");
    if (names_.size() >= kMaxEntries) return fail("Duplicate or excessive disc archive entries");
    // "Data/A.bin" and "data/a.BIN" share one key, so the second is refused, as is a folder listed
    // twice. Parent folders made implicitly for a file are not recorded and may still be listed
    // later.
    if (!names_.insert(lower_case(path)).second) return fail("Duplicate or excessive disc archive entries");
    // Tested before the addition, since a wrapped sum would slip under the limit below.
    if (size > UINT64_MAX - total_) return fail("Disc archive size overflow");
    total_ += size;
    if ((folder && size != 0) || total_ > kMaxTotalSize)
        return fail("Disc archive exceeds 2 GiB or has invalid directory data");

    const fs::path target = destination_ / path;
    std::error_code ec;
    if (folder) {
        fs::create_directories(target, ec);
        if (ec) return fail(ec.message());
        return {};
    }
    // An archive may list a file before its folder, or leave the folder out, so the parents are
    // made here; existing ones are no error.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(ec.message());
    const int fd = create_new(target);
    if (fd < 0) return os_fail(-fd, format("{}: ", name));

    // At most one byte more than declared, to tell a longer entry.
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t copied = 0;
    Status status;
    // For a declared size of 10 the first read asks for 11 bytes: an 11th byte makes copied differ
    // from size, and otherwise a further read returns 0. That last read must happen, because a ZIP
    // entry's CRC is checked when its stream reports the end. size + 1 cannot wrap, as size is at
    // most 2 GiB here.
    while (copied <= size) {
        const size_t want = size_t(std::min<uint64_t>(buffer.size(), size + 1 - copied));
        auto n = reader.read(std::span<uint8_t>(buffer.data(), want));
        if (!n.ok()) {
            status = fail(format("{}: {}", name, n.error()));
            break;
        }
        if (*n == 0) break;
        if (const int error = write_all(fd, buffer.data(), *n)) {
            status = os_fail(error, format("{}: ", name));
            break;
        }
        copied += *n;
    }
    // close() can report a delayed write error, so its result counts, but an earlier error is kept
    // in preference.
    if (::close(fd) != 0 && status.ok()) status = os_fail(errno, format("{}: ", name));
    if (!status.ok()) return status;
    if (copied != size) return fail(format("Disc archive size mismatch: {}", name));
    return {};
}

Status extract(ArchiveInput& file, Kind kind, const fs::path& destination) {
    if (kind == Kind::Zip) return extract_zip(file, destination);
    return extract_tar(file, kind, destination);
}

}  // namespace morvek_pc::source::platform::archive
