/*
 * Turns payload bytes into a self-checking container and back. Wrapping writes a plain header,
 * ending in the length and SHA-256 of the uncompressed payload, and appends the payload as one
 * gzip member. Unwrapping walks the same fields in the same order, refuses a wrong format or
 * program version before inflating anything, and returns the payload only when its length and
 * digest agree. Reading a file is a separate step that hands back raw bytes for unwrapping.
 * Failures come back as messages meant to be shown, and size limits apply at each stage.
 */
#include "pc/savestate/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "assets/format.h"
#include "assets/named.h"
#include "assets/os_error.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "pc/program/version.h"

namespace morvek_pc::savestate {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

namespace {

constexpr std::string_view kIncomplete = "Incomplete savestate: failed to fill whole buffer";
constexpr std::string_view kPayloadTooLarge = "Savestate exceeds the 512 MiB limit";
constexpr size_t kDigestSize = 32;
// The first output buffer of a decompression; it grows by doubling up to
// the announced length + 1, so a small stream announcing a large payload
// reserves little.
constexpr size_t kFirstOutput = 1 << 20;

std::string_view version() { return program_version(); }

// Low byte first, whatever the machine's order: 513 in four bytes becomes 1, 2, 0, 0. `bytes` is
// at most 8, or the shift would pass the width of the value.
void put_le(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint64_t get_le(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    // Runs from the last byte to the first, so the first ends up lowest: for 1, 2 the value goes
    // 0, 2, then 2 * 256 + 1 = 513.
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// One gzip member at the fastest level, no name, no time. The payload is
// below zlib's 4 GiB counters (kPayloadLimit), so it goes in whole.
Result<std::vector<uint8_t>> gzip(std::span<const uint8_t> payload, std::vector<uint8_t> out) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail("cannot start the gzip compressor");
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = uInt(payload.size());
    size_t written = out.size();
    // The member is written behind what `out` already holds, the header in wrap's case.
    // deflateBound's estimate normally lets one call finish; the loop grows the buffer if it does
    // not.
    out.resize(written + deflateBound(&z, uLong(payload.size())));
    int ret = Z_OK;
    do {
        if (written == out.size()) out.resize(out.size() + 65536);
        z.next_out = out.data() + written;
        z.avail_out = uInt(out.size() - written);
        const uInt room = z.avail_out;
        ret = deflate(&z, Z_FINISH);
        written += room - z.avail_out;
        // Running out of room is not a failure under Z_FINISH: the loop comes round with more
        // output space until the stream ends.
        if (ret == Z_STREAM_ERROR) {
            deflateEnd(&z);
            return fail("gzip compression failed");
        }
    } while (ret != Z_STREAM_END);
    deflateEnd(&z);
    out.resize(written);
    return out;
}

// The member's content, at most `limit` bytes of it.
Result<std::vector<uint8_t>> gunzip(std::span<const uint8_t> body, uint64_t limit) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail("cannot start the gzip decoder");
    std::vector<uint8_t> out(size_t(std::min<uint64_t>(limit, kFirstOutput)));
    size_t produced = 0;
    size_t consumed = 0;
    for (;;) {
        if (produced == out.size()) {
            // Reaching the limit ends the loop without an error and cuts the content off there.
            // The caller has to compare the size to notice.
            if (produced == limit) break;
            // For a limit of 5 MiB + 1 the buffer goes 1, 2, 4 MiB and then 5 MiB + 1.
            out.resize(size_t(std::min<uint64_t>(limit, uint64_t(out.size()) * 2)));
        }
        // zlib counts in uInt, so input and output are offered in portions of at most 1 GiB.
        const uInt in_chunk = uInt(std::min<size_t>(body.size() - consumed, 1u << 30));
        z.next_in = const_cast<Bytef*>(body.data() + consumed);
        z.avail_in = in_chunk;
        z.next_out = out.data() + produced;
        z.avail_out = uInt(std::min<size_t>(out.size() - produced, 1u << 30));
        const uInt out_chunk = z.avail_out;
        const int ret = inflate(&z, Z_NO_FLUSH);
        consumed += in_chunk - z.avail_in;
        produced += out_chunk - z.avail_out;
        if (ret == Z_STREAM_END) break;
        // Z_BUF_ERROR only says that no progress was possible. With the output full it means that
        // the buffer must grow, which the top of the loop does.
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            std::string reason = z.msg ? z.msg : "invalid gzip data";
            inflateEnd(&z);
            return fail(std::move(reason));
        }
        if (ret == Z_BUF_ERROR && z.avail_out != 0) {
            // No progress with output room left: the input has ended.
            inflateEnd(&z);
            return fail("unexpected end of gzip data");
        }
    }
    inflateEnd(&z);
    out.resize(produced);
    return out;
}

}  // namespace

Result<std::vector<uint8_t>> wrap(std::span<const uint8_t> payload) {
    if (payload.size() > kPayloadLimit) return fail(std::string(kPayloadTooLarge));
    std::vector<uint8_t> out;
    // The 13 is eight bytes of magic, four of format number and one for the version's length. The
    // share for the payload is a guess that only saves reallocation.
    out.reserve(13 + version().size() + 8 + kDigestSize + payload.size() / 3 + 64);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    put_le(out, kFormat, 4);
    // The length has a single byte, so the version text must stay within 255 bytes.
    out.push_back(uint8_t(version().size()));
    out.insert(out.end(), version().begin(), version().end());
    put_le(out, payload.size(), 8);
    const auto digest = morvek_assets::sha256::digest(payload);
    out.insert(out.end(), digest.begin(), digest.end());
    out = MORVEK_TRY(gzip(payload, std::move(out)));
    if (out.size() > kFileLimit) return fail("Compressed savestate exceeds the 128 MiB limit");
    return out;
}

Result<std::vector<uint8_t>> unwrap(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMagic.size() || bytes.size() > kFileLimit ||
        !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return fail("Not a Morvek savestate, or the file is too large");
    size_t at = kMagic.size();
    const auto take = [&](size_t n) -> std::optional<std::span<const uint8_t>> {
        // Written as a subtraction because `at` never passes the end, so it cannot wrap.
        if (bytes.size() - at < n) return std::nullopt;
        const auto field = bytes.subspan(at, n);
        at += n;
        return field;
    };
    const auto format_number = take(4);
    if (!format_number) return fail(std::string(kIncomplete));
    if (get_le(*format_number) != kFormat) return fail("This savestate format is not supported");
    const auto length = take(1);
    if (!length) return fail(std::string(kIncomplete));
    const auto stored = take((*length)[0]);
    if (!stored) return fail(std::string(kIncomplete));
    const std::string_view stored_version(reinterpret_cast<const char*>(stored->data()), stored->size());
    // Only the identical version text is accepted. The test comes before the size and digest, so a
    // file from another version is told so and not called damaged.
    if (stored_version != version())
        return fail(format("Savestate is from v{}; use that game version to load it",
                           morvek_assets::utf8::lossy(stored_version)));
    const auto size_field = take(8);
    if (!size_field) return fail(std::string(kIncomplete));
    const uint64_t size = get_le(*size_field);
    // The announced size is bounded before it becomes the limit for inflating.
    if (size > kPayloadLimit) return fail(std::string(kPayloadTooLarge));
    const auto digest = take(kDigestSize);
    if (!digest) return fail(std::string(kIncomplete));
    // One byte past the announced length is enough to tell a longer one.
    Result<std::vector<uint8_t>> payload = gunzip(bytes.subspan(at), size + 1);
    if (!payload.ok()) return fail("Damaged savestate: " + payload.error());
    // With 100 bytes announced, gunzip may give up to 101; a result of 101 or of 99 fails on size
    // before the digest is computed.
    if (payload->size() != size || !std::ranges::equal(morvek_assets::sha256::digest(*payload), *digest))
        return fail("Savestate checksum failed; the file is incomplete or damaged");
    return payload;
}

morvek_assets::Error undecodable(const morvek_assets::Error& reason) {
    return fail("Cannot decode this savestate: " + reason.message);
}

bool holds_second_game_state(std::span<const uint8_t> bytes) {
    const Result<std::vector<uint8_t>> payload = unwrap(bytes);
    if (!payload.ok()) return false;
    morvek_assets::codec::Writer tag;
    // The text goes through the codec so that the comparison includes the form the codec gives a
    // string, as it stands at the start of a payload.
    morvek_assets::codec::write(tag, std::string(kSecondGameFormat));
    return payload->size() >= tag.bytes.size() && std::equal(tag.bytes.begin(), tag.bytes.end(), payload->begin());
}

morvek_assets::Error trailing_payload() { return fail("Savestate contains unexpected trailing data"); }

morvek_assets::Error of_file(const std::filesystem::path& path, morvek_assets::Error error) {
    error.message = morvek_assets::named(path, std::move(error.message));
    return error;
}

Result<std::vector<uint8_t>> read(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO without a writer, so that fstat gets
    // the chance to refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return morvek_assets::os_fail(errno, format("Load {}: ", path.string()));
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A FIFO or a device would never end or never answer.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return morvek_assets::os_fail(errno, format("Load {}: ", path.string()));
    if (S_ISDIR(st.st_mode)) return morvek_assets::os_fail(EISDIR, format("Load {}: ", path.string()));
    if (!S_ISREG(st.st_mode)) return fail(format("Load {}: Not a regular file", path.string()));
    // The extra byte lets the end be seen without growing the buffer. A file of 1000 bytes gets
    // 1001: one read can fill 1000, and the next returns 0.
    std::vector<uint8_t> out(size_t(std::min<uint64_t>(uint64_t(st.st_size), kFileLimit) + 1));
    size_t filled = 0;
    for (;;) {
        if (filled == out.size()) {
            // The reported size is only a first guess, as the file may grow meanwhile. The buffer
            // stops at one byte over the limit, and filling that byte proves the file too large.
            if (filled > kFileLimit) break;
            out.resize(size_t(std::min<uint64_t>(kFileLimit + 1, uint64_t(out.size()) * 2)));
        }
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return morvek_assets::os_fail(errno, format("Load {}: ", path.string()));
        }
        if (n == 0) break;
        filled += size_t(n);
    }
    if (filled > kFileLimit) return of_file(path, fail("Savestate exceeds the 128 MiB file limit"));
    out.resize(filled);
    return out;
}

}  // namespace morvek_pc::savestate
