/*
 * Walks a tar archive forward in 512-byte blocks and gives out one entry at a time, without ever
 * seeking back. next() first skips what is left of the previous entry, then gathers metadata
 * records until an ordinary header arrives and applies them to it. remaining_, padding_ and ended_
 * are shared: next() sets them for the new entry, Data::read counts the data down and skip_rest
 * consumes whatever is left. The stream from data() therefore belongs to the entry returned last,
 * and a further next() discards its unread bytes.
 */
#include "pc/source/tar_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "assets/format.h"
#include "assets/parse.h"

namespace morvek_pc::source::platform::archive {

using morvek_assets::fail;

namespace {

constexpr size_t kBlock = 512;
// Long-name and PAX records are metadata; anything this large is not.
constexpr uint64_t kMaxRecord = 1 << 20;

// A value that fills its field has no terminating NUL, and then the full width is taken.
std::string field_text(const uint8_t* field, size_t width) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, width));
    return std::string(reinterpret_cast<const char*>(field), end ? size_t(end - field) : width);
}

// Octal with optional blanks and NULs around it, or GNU base-256.
Result<uint64_t> numeric_field(const uint8_t* field, size_t width) {
    // The top bit of the first byte marks base-256, a big-endian binary number for values octal
    // digits cannot hold; the next bit is its sign. A 12-byte size of 8 GiB is 0x80, six zero
    // bytes, then 02 00 00 00 00.
    if (field[0] & 0x80) {
        if (field[0] & 0x40) return fail("negative number in tar header");
        uint64_t value = field[0] & 0x3F;
        for (size_t i = 1; i < width; ++i) {
            // A non-zero top byte would be shifted out by the next step.
            if (value >> 56) return fail("number too large in tar header");
            value = (value << 8) | field[i];
        }
        return value;
    }
    size_t i = 0;
    while (i < width && (field[i] == ' ' || field[i] == 0)) ++i;
    uint64_t value = 0;
    bool any = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Each octal digit adds three bits, so the top three must still be clear. "0000644"
        // followed by a NUL gives 420.
        if (value >> 61) return fail("number too large in tar header");
        value = value * 8 + uint64_t(field[i] - '0');
        any = true;
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != 0) return fail("invalid number in tar header");
    // A field of blanks and NULs reads as zero rather than as an error.
    if (!any) return uint64_t(0);
    return value;
}

bool checksum_ok(const uint8_t* block) {
    auto stored = numeric_field(block + 148, 8);
    if (!stored.ok()) return false;
    uint64_t unsigned_sum = 0;
    int64_t signed_sum = 0;
    // The sum covers the whole header with the checksum's own eight bytes counted as spaces, since
    // it was computed before they were filled in.
    for (size_t i = 0; i < kBlock; ++i) {
        const uint8_t b = (i >= 148 && i < 156) ? uint8_t(' ') : block[i];
        unsigned_sum += b;
        signed_sum += int8_t(b);
    }
    // Some old tar programs summed signed bytes. The two sums differ once a byte is 0x80 or more:
    // 0xE9 adds 233 to one and -23 to the other.
    return *stored == unsigned_sum || int64_t(*stored) == signed_sum;
}

// An unset field leaves the header's own value in force.
struct Pax {
    std::optional<std::string> path;
    std::optional<uint64_t> size;
};

// Records "{length} {key}={value}\n", the length counting the whole record.
Result<Pax> parse_pax(std::string_view text) {
    Pax pax;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        if (space == std::string_view::npos) return fail("invalid PAX header");
        auto length = morvek_assets::parse_int<uint64_t>(text.substr(0, space));
        // The lower bound keeps the subtraction below from wrapping and leaves at least one byte
        // in the record.
        if (!length.ok() || *length <= space + 1 || *length > text.size()) return fail("invalid PAX header");
        // In "12 path=a/b\n" the space is at 2, so the record is the 9 bytes after it; with '=' at
        // 4 in the record, the value is 9 - 4 - 2 = 3 bytes, "a/b".
        const std::string_view record = text.substr(space + 1, size_t(*length) - space - 1);
        text.remove_prefix(size_t(*length));
        if (record.empty() || record.back() != '\n') return fail("invalid PAX header");
        // The first '=' splits the record, so a value may contain more of them.
        const size_t equals = record.find('=');
        if (equals == std::string_view::npos) return fail("invalid PAX header");
        const std::string_view key = record.substr(0, equals);
        const std::string_view value = record.substr(equals + 1, record.size() - equals - 2);
        if (key == "path") {
            pax.path = std::string(value);
        } else if (key == "size") {
            auto size = morvek_assets::parse_int<uint64_t>(value);
            if (!size.ok()) return fail("invalid PAX size");
            pax.size = *size;
        }
    }
    return pax;
}

}  // namespace

// Reads are capped at the entry's remaining bytes, so a large buffer never runs into the padding
// or the next header.
Result<size_t> TarReader::Data::read(std::span<uint8_t> buffer) {
    TarReader& r = reader_;
    if (r.remaining_ == 0 || buffer.empty()) return size_t(0);
    const size_t want = size_t(std::min<uint64_t>(buffer.size(), r.remaining_));
    const size_t n = MORVEK_TRY(r.input_.read(buffer.first(want)));
    if (n == 0) {
        // Cut short: the entry ends here, and so does the archive.
        r.remaining_ = 0;
        r.padding_ = 0;
        // The cut is reported as an ordinary end, not as an error; Extractor::entry finds it by
        // comparing sizes, and a later next() returns nothing.
        r.ended_ = true;
        return size_t(0);
    }
    r.remaining_ -= n;
    return n;
}

Status TarReader::skip_rest() {
    uint8_t scratch[kReadBuffer];
    // Saturates: a size near 2^64 can only end in a cut-short archive.
    uint64_t left = remaining_ > UINT64_MAX - padding_ ? UINT64_MAX : remaining_ + padding_;
    // Cleared before the reads, so a failure halfway does not leave stale counts behind.
    remaining_ = padding_ = 0;
    while (left > 0) {
        const size_t n = MORVEK_TRY(input_.read(std::span<uint8_t>(scratch, size_t(std::min<uint64_t>(left, sizeof scratch)))));
        if (n == 0) return fail("unexpected end of tar archive");
        left -= n;
    }
    return {};
}

// Expects remaining_ to be zero, as it is after skip_rest, so that the call below skips just the
// record's padding.
Result<std::string> TarReader::read_record(uint64_t size) {
    // Checked before the string is allocated, because the size comes from the archive.
    if (size > kMaxRecord) return fail("tar extended header too large");
    std::string text(size_t(size), '\0');
    const size_t n = MORVEK_TRY(read_full(input_, {reinterpret_cast<uint8_t*>(text.data()), text.size()}));
    if (n != size) return fail("unexpected end of tar archive");
    // 1000 bytes need 24 more to fill the block; the outer remainder turns a full 512 into 0 for
    // sizes such as 1024.
    padding_ = (kBlock - size % kBlock) % kBlock;
    MORVEK_TRY(skip_rest());
    return text;
}

Result<std::optional<TarEntry>> TarReader::next() {
    if (ended_) return std::optional<TarEntry>{};
    MORVEK_TRY(skip_rest());
    // These outlive the metadata headers within one call and are gone after it, so they apply to a
    // single entry.
    std::optional<std::string> long_name;
    std::optional<Pax> pax;
    for (;;) {
        std::array<uint8_t, kBlock> block;
        const size_t n = MORVEK_TRY(read_full(input_, block));
        if (n == 0 && !long_name && !pax) {
            // An archive without its end blocks ends at a header boundary.
            ended_ = true;
            return std::optional<TarEntry>{};
        }
        // An end of input after a long name or PAX record lands here too, since the entry they
        // describe never came.
        if (n != kBlock) return fail("unexpected end of tar archive");
        // One zero block is enough; anything after it stays in the input for the caller, and
        // extract_tar checks that it is zeros.
        if (std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) {
            ended_ = true;
            return std::optional<TarEntry>{};
        }
        if (!checksum_ok(block.data())) return fail("tar header checksum mismatch");
        const char type = char(block[156]);
        uint64_t size = MORVEK_TRY(numeric_field(block.data() + 124, 12));

        // The 'K' record holds a long link target. It is read to get past it and then dropped.
        if (type == 'L' || type == 'K') {
            std::string text = MORVEK_TRY(read_record(size));
            if (type == 'L') long_name = field_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            continue;
        }
        if (type == 'x') {
            const std::string text = MORVEK_TRY(read_record(size));
            pax = MORVEK_TRY(parse_pax(text));
            continue;
        }
        if (type == 'g') {
            // Global records carry nothing a disc needs.
            (void)MORVEK_TRY(read_record(size));
            continue;
        }

        TarEntry entry;
        entry.type = type;
        // Old GNU headers have a space where the NUL is expected and use the prefix area for other
        // data, so the prefix is read for an exact match alone.
        const bool posix = std::memcmp(block.data() + 257, "ustar\0", 6) == 0;
        entry.path = field_text(block.data(), 100);
        if (posix) {
            const std::string prefix = field_text(block.data() + 345, 155);
            if (!prefix.empty()) entry.path = prefix + "/" + entry.path;
        }
        if (long_name) entry.path = *long_name;
        // Applied last, so a PAX path wins over a GNU long name, and that over the header.
        if (pax && pax->path) entry.path = *pax->path;
        // Must precede the counters below: with the header's size, the next header would be looked
        // for at the wrong block.
        if (pax && pax->size) size = *pax->size;
        entry.size = size;
        remaining_ = size;
        padding_ = (kBlock - size % kBlock) % kBlock;
        return std::optional<TarEntry>(std::move(entry));
    }
}

}  // namespace morvek_pc::source::platform::archive
