/*
 * Reads a ZIP archive through its central directory, using random access to the file. open() finds
 * the end record, takes ZIP64 values where they apply and sets the entry count and the directory's
 * bounds. next() decodes the record at directory_ and moves on, so callers stop after count()
 * records. open_entry() takes sizes and CRC from that record and looks into the local header just
 * to find where the data starts. The stream it returns borrows the archive file, which must
 * outlive it, and checks the CRC when it is read to its end.
 */
#include "pc/source/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "assets/bytes.h"
#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_pc::source::platform::archive {

using morvek_assets::fail;
using morvek_assets::load_u16_le;
using morvek_assets::load_u32_le;

namespace {

// Signatures as little-endian numbers, so 0x04034b50 is stored as the bytes 50 4B 03 04.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
// The fixed parts of the records; names, extra fields and comments of varying length follow them.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

// Indexed by the byte minus 0x80, as the lower half is plain ASCII and needs no table.
constexpr std::array<char16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint64_t load_u64_le(const uint8_t* p) { return uint64_t(load_u32_le(p)) | (uint64_t(load_u32_le(p + 4)) << 32); }

Status read_exactly(ArchiveInput& file, uint64_t offset, std::span<uint8_t> out) {
    // The offset may come straight from the archive, so the length is compared with what is left
    // after it; adding the two could wrap.
    if (offset > file.size() || out.size() > file.size() - offset) return fail("truncated zip archive");
    size_t done = 0;
    while (done < out.size()) {
        const size_t want = std::min(out.size() - done, kReadBuffer);
        const size_t n = MORVEK_TRY(file.read_at(offset + done, out.subspan(done, want)));
        // A read can still end early although the size allowed it; without this test the loop
        // would never finish.
        if (n == 0) return fail("truncated zip archive");
        done += n;
    }
    return {};
}

// Fills the 0xFFFFFFFF fields of a central record from its ZIP64 extra field.
Status apply_zip64(ZipEntry& entry, std::span<const uint8_t> extra, bool need_size, bool need_compressed,
                   bool need_offset) {
    // Extra data is a chain of fields, each a two-byte id, a two-byte length and that many bytes.
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const uint16_t id = load_u16_le(&extra[at]);
        const uint16_t length = load_u16_le(&extra[at + 2]);
        // A field running past the end stops the search, which is an error just when a ZIP64 value
        // was needed.
        if (at + 4 + length > extra.size()) break;
        if (id == 0x0001) {
            const uint8_t* p = &extra[at + 4];
            size_t left = length;
            auto take = [&](uint64_t& field) -> bool {
                if (left < 8) return false;
                field = load_u64_le(p);
                p += 8;
                left -= 8;
                return true;
            };
            // The field holds just the values that were saturated, in this fixed order, so the
            // takes must not be rearranged. If the size and the offset are needed, the size is at
            // byte 0 and the offset at byte 8; if the offset alone is needed, it is at byte 0.
            if ((need_size && !take(entry.uncompressed)) || (need_compressed && !take(entry.compressed)) ||
                (need_offset && !take(entry.local_offset)))
                return fail("invalid ZIP64 extra field");
            return {};
        }
        at += 4 + length;
    }
    if (need_size || need_compressed || need_offset) return fail("missing ZIP64 extra field");
    return {};
}

// Entry data, read straight from the archive and checked at its end.
class EntryStream final : public ByteStream {
public:
    EntryStream(ArchiveInput& file, const ZipEntry& entry, uint64_t data)
        : file_(file), offset_(data), left_(entry.compressed), crc_expected_(entry.crc), deflate_(entry.method == 8) {
        if (deflate_) {
            std::memset(&z_, 0, sizeof z_);
            // Negative window bits select raw deflate, as ZIP data has no zlib header or trailer.
            // A constructor returns no status, so a failure is kept in ready_ and reported by the
            // first read.
            ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
        }
    }
    ~EntryStream() override {
        if (deflate_ && ready_) inflateEnd(&z_);
    }

    Result<size_t> read(std::span<uint8_t> out) override {
        // An empty buffer has to leave here: its zero-byte result would otherwise be taken for the
        // end and the CRC compared too early.
        if (finished_ || out.empty()) return size_t(0);
        const size_t n = MORVEK_TRY(deflate_ ? inflate_some(out) : copy_some(out));
        crc_ = crc32_z(crc_, out.data(), n);
        // The CRC is compared on the read that returns nothing, so a caller stopping at the last
        // data byte never learns of a mismatch. Extractor::entry asks for one byte more and so
        // gets here.
        if (n == 0) {
            finished_ = true;
            if (crc_ != crc_expected_) return fail("invalid CRC-32 checksum");
        }
        return n;
    }

private:
    Result<size_t> copy_some(std::span<uint8_t> out) {
        if (left_ == 0) return size_t(0);
        // The smallest of three bounds: the caller's buffer, the size of one read and the entry's
        // stored bytes.
        const size_t want = size_t(std::min<uint64_t>(std::min<size_t>(out.size(), kReadBuffer), left_));
        const size_t n = MORVEK_TRY(file_.read_at(offset_, out.first(want)));
        if (n == 0) return fail("truncated zip entry data");
        offset_ += n;
        left_ -= n;
        return n;
    }

    Result<size_t> inflate_some(std::span<uint8_t> out) {
        if (!ready_) return fail("cannot start the deflate decoder");
        if (stream_ended_) return size_t(0);
        z_.next_out = out.data();
        // avail_out is narrower than size_t on 64-bit systems; the cap of 1 GiB keeps the
        // conversion from dropping bits.
        z_.avail_out = uInt(std::min<size_t>(out.size(), 1u << 30));
        // inflate may consume input, such as a block header, without producing output. Returning 0
        // would signal the end, so the loop goes on until there is output, the end or an error.
        for (;;) {
            // Refilled when zlib has used up the input, because the read overwrites buffer_, into
            // which next_in points.
            if (z_.avail_in == 0 && left_ > 0) {
                const size_t want = size_t(std::min<uint64_t>(sizeof buffer_, left_));
                const size_t n = MORVEK_TRY(file_.read_at(offset_, std::span<uint8_t>(buffer_, want)));
                if (n == 0) return fail("truncated zip entry data");
                offset_ += n;
                left_ -= n;
                z_.next_in = buffer_;
                z_.avail_in = uInt(n);
            }
            const int ret = inflate(&z_, Z_NO_FLUSH);
            const size_t total = size_t(z_.next_out - out.data());
            // The last output may arrive together with the end mark; the flag then makes the
            // following call return 0, which triggers the CRC check.
            if (ret == Z_STREAM_END) {
                stream_ended_ = true;
                return total;
            }
            // Z_BUF_ERROR means that no progress was possible, not that the data is bad; a refill
            // may cure it.
            if (ret != Z_OK && ret != Z_BUF_ERROR) return fail(z_.msg ? z_.msg : "invalid deflate data");
            if (total > 0) return total;
            // No output, no input and no end mark means that the data stops early, and another
            // round would change nothing.
            if (z_.avail_in == 0 && left_ == 0) return fail("unexpected end of deflate data");
        }
    }

    ArchiveInput& file_;
    uint64_t offset_;
    uint64_t left_;
    uint32_t crc_expected_;
    uint32_t crc_ = 0;
    bool deflate_;
    bool ready_ = false;
    bool stream_ended_ = false;
    bool finished_ = false;
    // zlib's internal state points back to this struct, so the stream object must stay where it
    // was built; the unique_ptr from open_entry moves the pointer, not the object.
    z_stream z_;
    uint8_t buffer_[kReadBuffer];
};

}  // namespace

Result<std::string> ZipEntry::name() const {
    // Flag bit 11 declares the name to be UTF-8. Without it the bytes are taken as code page 437
    // and converted, so a returned name is UTF-8 either way.
    if (flags & 0x0800) {
        if (auto fault = morvek_assets::utf8::validate(raw_name)) return fail("invalid UTF-8 in zip entry name");
        return raw_name;
    }
    std::string out;
    for (unsigned char c : raw_name) {
        if (c < 0x80)
            out += char(c);
        else
            morvek_assets::utf8::append(out, kCodePage437[c - 0x80]);
    }
    return out;
}

uint32_t ZipEntry::unix_mode() const {
    // The high byte names the system that wrote the entry: 3 is Unix, 0 is MS-DOS. With made_by
    // 0x0314 and external 0x81A40000 the result is 0x81A4, a regular file with mode 0644. For
    // system 0 the upper half is ignored, and the result 0 means no mode is known.
    const uint8_t system = uint8_t(made_by >> 8);
    const uint32_t upper = external >> 16;
    if (system == 3 || (system != 0 && upper != 0)) return upper;
    return 0;
}

Result<ZipReader> ZipReader::open(ArchiveInput& file) {
    const uint64_t size = file.size();
    if (size < kEndSize) return fail("not a zip archive: no end of central directory");
    // The comment's length is a 16-bit number, so the end record starts at most 22 + 65535 bytes
    // before the end of the file.
    const uint64_t tail_size = std::min<uint64_t>(size, kEndSize + 0xFFFF);
    std::vector<uint8_t> tail(static_cast<size_t>(tail_size));
    MORVEK_TRY(read_exactly(file, size - tail_size, tail));

    // The end record nearest the end whose comment reaches the end exactly;
    // failing that, the nearest that fits.
    std::optional<size_t> found, fits;
    // Starts one too high because the test decrements: for a tail of 100 bytes, at begins at 79
    // and the first place tried is 78, where a record without a comment would sit. Index 0 is
    // tried too.
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (load_u32_le(&tail[at]) != kEndSignature) continue;
        const size_t comment = load_u16_le(&tail[at + 20]);
        if (at + kEndSize + comment == tail.size()) {
            found = at;
            break;
        }
        // Accepts an archive with extra bytes behind it. The first candidate is kept, being
        // nearest the end, while the search continues for an exact one.
        if (!fits && at + kEndSize + comment <= tail.size()) fits = at;
    }
    if (!found) found = fits;
    if (!found) return fail("not a zip archive: no end of central directory");
    const uint8_t* end = &tail[*found];
    // Turns the index in the tail into a file offset, which is needed to find the locator just
    // before the record.
    const uint64_t end_offset = size - tail_size + *found;

    ZipReader reader(file);
    const uint16_t disk = load_u16_le(end + 4);
    const uint16_t directory_disk = load_u16_le(end + 6);
    uint64_t disk_entries = load_u16_le(end + 8);
    reader.count_ = load_u16_le(end + 10);
    uint64_t directory_size = load_u32_le(end + 12);
    reader.directory_ = load_u32_le(end + 16);
    if (disk != 0 || directory_disk != 0 || disk_entries != reader.count_)
        return fail("multi-disk zip archives are not supported");

    // Saturated fields mean ZIP64 when its locator precedes the end record.
    uint8_t locator[20];
    const bool saturated = reader.count_ == 0xFFFF || directory_size == 0xFFFFFFFF || reader.directory_ == 0xFFFFFFFF;
    // An archive may really hold 65535 entries, so a saturated field proves nothing alone. If the
    // locator cannot be read or has another signature, the 16-bit and 32-bit values stand.
    if (saturated && end_offset >= 20 && read_exactly(file, end_offset - 20, locator).ok() &&
        load_u32_le(locator) == kLocator64Signature) {
        if (load_u32_le(locator + 4) != 0 || load_u32_le(locator + 16) > 1)
            return fail("multi-disk zip archives are not supported");
        uint8_t end64[56];
        // The record's position comes from the archive, and read_exactly refuses one outside the
        // file.
        MORVEK_TRY(read_exactly(file, load_u64_le(locator + 8), end64));
        if (load_u32_le(end64) != kEnd64Signature) return fail("invalid ZIP64 end of central directory");
        if (load_u32_le(end64 + 16) != 0 || load_u32_le(end64 + 20) != 0 ||
            load_u64_le(end64 + 24) != load_u64_le(end64 + 32))
            return fail("multi-disk zip archives are not supported");
        reader.count_ = load_u64_le(end64 + 32);
        directory_size = load_u64_le(end64 + 40);
        reader.directory_ = load_u64_le(end64 + 48);
    }
    // Subtracting instead of adding avoids a wrap with 64-bit values. From here on directory_end_
    // is at most the file size, on which the sums in next() rely.
    if (reader.directory_ > size || directory_size > size - reader.directory_)
        return fail("zip central directory lies outside the archive");
    reader.directory_end_ = reader.directory_ + directory_size;
    return reader;
}

Result<ZipEntry> ZipReader::next() {
    uint8_t record[kCentralSize];
    if (directory_ + kCentralSize > directory_end_) return fail("truncated zip central directory");
    MORVEK_TRY(read_exactly(*file_, directory_, record));
    if (load_u32_le(record) != kCentralSignature) return fail("invalid zip central directory record");
    ZipEntry entry;
    entry.made_by = load_u16_le(record + 4);
    entry.flags = load_u16_le(record + 8);
    entry.method = load_u16_le(record + 10);
    entry.crc = load_u32_le(record + 16);
    entry.compressed = load_u32_le(record + 20);
    entry.uncompressed = load_u32_le(record + 24);
    const size_t name_length = load_u16_le(record + 28);
    const size_t extra_length = load_u16_le(record + 30);
    const size_t comment_length = load_u16_le(record + 32);
    entry.external = load_u32_le(record + 38);
    entry.local_offset = load_u32_le(record + 42);
    // The comment is counted, to reach the next record, but not read. Three 16-bit lengths add up
    // to at most 196605.
    const uint64_t variable = name_length + extra_length + comment_length;
    if (directory_ + kCentralSize + variable > directory_end_) return fail("truncated zip central directory");
    std::vector<uint8_t> rest(name_length + extra_length);
    MORVEK_TRY(read_exactly(*file_, directory_ + kCentralSize, rest));
    entry.raw_name.assign(reinterpret_cast<const char*>(rest.data()), name_length);
    // The three flags are worked out from the 32-bit values before the call replaces any of them.
    MORVEK_TRY(apply_zip64(entry, std::span<const uint8_t>(rest).subspan(name_length),
                           entry.uncompressed == 0xFFFFFFFF, entry.compressed == 0xFFFFFFFF,
                           entry.local_offset == 0xFFFFFFFF));
    // Moved on after everything has succeeded, so a failed call leaves the position at the same
    // record.
    directory_ += kCentralSize + variable;
    return entry;
}

Result<std::unique_ptr<ByteStream>> ZipReader::open_entry(const ZipEntry& entry) {
    if (entry.flags & 0x0001) return fail("encrypted zip entries are not supported");
    // Method 0 is stored data and 8 is deflate, the two that EntryStream can read.
    if (entry.method != 0 && entry.method != 8)
        return fail(morvek_assets::format("unsupported zip compression method {}", entry.method));
    uint8_t local[kLocalSize];
    MORVEK_TRY(read_exactly(*file_, entry.local_offset, local));
    if (load_u32_le(local) != kLocalSignature) return fail("invalid zip local file header");
    // The local header has its own name and extra lengths, which may differ from the central ones.
    // With a name of 8 bytes and an extra field of 28, the data starts 30 + 8 + 28 = 66 bytes
    // after the offset. The read above has shown the offset to lie within the file, so the sum
    // cannot wrap.
    const uint64_t data = entry.local_offset + kLocalSize + load_u16_le(local + 26) + load_u16_le(local + 28);
    if (data > file_->size() || entry.compressed > file_->size() - data)
        return fail("zip entry data lies outside the archive");
    return std::unique_ptr<ByteStream>(std::make_unique<EntryStream>(*file_, entry, data));
}

}  // namespace morvek_pc::source::platform::archive
