/*
 * Streams a gzip-compressed recording and keeps a RAM image in step with it. with_addresses opens
 * the file, starts the decoder and checks the magic; next then reads one record, header first, and
 * hands its payload to apply, which patches the image in place. The Ram accessors read that image,
 * so what they return belongs to the latest record read. Records can only be taken in order, since
 * a patch builds on the image left by those before it.
 */
#include "pc/retail/observation.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "assets/bytes.h"
#include "assets/os_error.h"
#include "pc/process/process.h"

namespace morvek_pc::retail::observation {

using morvek_assets::fail;
using morvek_assets::load_u32_le;

namespace {

constexpr size_t kBuffer = 8 << 10;  // either side of the decompressor
constexpr std::string_view kEnded = "unexpected end of file";

}  // namespace

// The masked address is an offset into the image. Comparing length with the room left avoids a sum
// that could overflow. The span points into the image, so a later patch changes what it shows.
Result<std::span<const uint8_t>> Ram::bytes(uint32_t address, size_t length) const {
    const size_t offset = address & kRamMask;
    if (length > kRamBytes - offset) return fail("Retail RAM read outside the image");
    return std::span<const uint8_t>(bytes_).subspan(offset, length);
}

morvek_core::math::Vector3<int32_t> Ram::wrapped_vector(uint32_t address) const {
    return {int32_t(word(address)), int32_t(word(address + 4)), int32_t(word(address + 8))};
}

// Three halfwords, 2 bytes apart, each taken as signed.
morvek_core::math::Vector3<int16_t> Ram::short_vector(uint32_t address) const {
    return {int16_t(half(address)), int16_t(half(address + 2)), int16_t(half(address + 4))};
}

// The rotation is nine signed halfwords, row by row: row 1, column 2 is at 2 * 5 = 10. They end at
// byte 18, and the translation starts at 20, so two bytes are skipped.
morvek_core::math::Matrix Ram::wrapped_matrix(uint32_t address) const {
    morvek_core::math::Matrix m;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) m.rotation[r][c] = int16_t(half(address + 2 * (3 * r + c)));
    m.translation = vector(address + 20);
    return m;
}

// One gzip member read from the file: 8 KiB of compressed bytes in, 8 KiB of
// decompressed bytes out. Held by pointer: zlib's state points back at its
// stream, which must therefore never move.
struct Reader::Stream {
    process::Descriptor file;
    z_stream z{};
    // Set only once inflateInit2 has succeeded, so the destructor does not end a decoder that was
    // never started.
    bool ready = false;
    bool input_ended = false;
    bool finished = false;  // the member's end was decoded
    std::array<uint8_t, kBuffer> in{};
    std::array<uint8_t, kBuffer> out{};
    // Bytes from out_begin to out_end are decompressed but not yet handed out; equal values mean
    // the buffer is empty.
    size_t out_begin = 0;
    size_t out_end = 0;

    ~Stream() {
        if (ready) inflateEnd(&z);
    }

    // Overwrites the whole input buffer, so it may be called only when avail_in is 0. At the end
    // of the file it leaves avail_in at 0 and sets input_ended.
    Status fill_input() {
        for (;;) {
            const ssize_t n = ::read(file.get(), in.data(), in.size());
            // A read interrupted by a signal is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return morvek_assets::os_fail(errno);
            if (n == 0) input_ended = true;
            z.next_in = in.data();
            z.avail_in = uInt(n);
            return {};
        }
    }

    // Decompresses into `target`: the bytes made, 0 only at the member's end.
    Result<size_t> inflate_into(std::span<uint8_t> target) {
        // target must not be empty, as 0 bytes made is the sign of the end; read turns empty
        // requests away.
        z.next_out = target.data();
        z.avail_out = uInt(target.size());
        for (;;) {
            if (finished) return size_t(target.size() - z.avail_out);
            if (z.avail_in == 0 && !input_ended) MORVEK_TRY(fill_input());
            const int ret = inflate(&z, Z_NO_FLUSH);
            const size_t made = target.size() - z.avail_out;
            if (ret == Z_STREAM_END) {
                // Whatever follows the first member is not read.
                finished = true;
                return made;
            }
            // Z_BUF_ERROR is left out on purpose of this list: it only says that no progress was
            // possible, and the loop then fetches more input or finds the file ended.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
                return fail(z.msg ? z.msg : "invalid gzip data");
            if (made > 0) return made;
            // No progress with the file at its end: the member is cut short.
            if (z.avail_in == 0 && input_ended) return fail(std::string(kEnded));
        }
    }

    // Up to target.size() bytes; 0 at the end of the member.
    Result<size_t> read(std::span<uint8_t> target) {
        if (target.empty()) return size_t(0);
        // New data is decoded only when the buffer is empty, which keeps the bytes in order for
        // the direct path too.
        if (out_begin == out_end) {
            // Large reads skip the buffer.
            if (target.size() >= out.size()) return inflate_into(target);
            out_begin = 0;
            out_end = MORVEK_TRY(inflate_into(out));
            if (out_end == 0) return size_t(0);
        }
        // May be less than asked for: with 100 bytes left, a request for 300 gets 100, and
        // read_exact asks again for the rest.
        const size_t n = std::min(target.size(), out_end - out_begin);
        std::memcpy(target.data(), out.data() + out_begin, n);
        out_begin += n;
        return n;
    }

    // Exactly target.size() bytes; an early end is an I/O failure.
    Status read_exact(std::span<uint8_t> target) {
        while (!target.empty()) {
            const size_t n = MORVEK_TRY(read(target));
            if (n == 0) return fail(std::string(kEnded));
            target = target.subspan(n);
        }
        return {};
    }
};

// Defaulted here, where Stream is a complete type, because destroying the pointer to it needs
// that.
Reader::Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Result<Reader> Reader::with_addresses(const std::filesystem::path& path, uint32_t clock_address,
                                      uint32_t seed_address) {
    Reader reader;
    reader.stream_ = std::make_unique<Stream>();
    Stream& s = *reader.stream_;
    s.file = process::Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!s.file) return morvek_assets::os_fail(errno);
    // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of a zlib one.
    if (inflateInit2(&s.z, 16 + MAX_WBITS) != Z_OK) return fail("cannot start the gzip decoder");
    // Set before the magic is read, so that a failure there still releases the decoder.
    s.ready = true;
    std::array<uint8_t, kMagic.size()> magic{};
    MORVEK_TRY(s.read_exact(magic));
    if (!std::equal(magic.begin(), magic.end(), kMagic.begin()))
        return fail("Expected exact-update MVRUN002 recording");
    // (the image is zeroed by its constructor)
    reader.clock_address_ = clock_address;
    reader.seed_address_ = seed_address;
    return reader;
}

Result<Reader> Reader::open(const std::filesystem::path& path) {
    return with_addresses(path, kClockAddress, kSeedAddress);
}

Result<Reader> Reader::morvek2(const std::filesystem::path& path) {
    return with_addresses(path, kMorvek2ClockAddress, kMorvek2SeedAddress);
}

Result<std::optional<Observation>> Reader::next() {
    Stream& s = *stream_;
    std::array<uint8_t, kHeaderBytes> header{};
    // The first byte is read alone to tell a finished recording from a cut one: no byte here is a
    // normal end, while an end later in the header is an error.
    if (MORVEK_TRY(s.read(std::span(header).first(1))) == 0) return std::optional<Observation>();
    MORVEK_TRY(s.read_exact(std::span(header).subspan(1)));
    const auto u32 = [&](size_t at) { return load_u32_le(header.data() + at); };
    const uint32_t size = u32(0);
    Observation o;
    o.site = u32(4);
    o.field = u32(8);
    o.cadence = u32(12);
    // A 64-bit clock with the low word first: words 2 and 1 give 0x100000002.
    const uint64_t observed = uint64_t(u32(16)) | uint64_t(u32(20)) << 32;
    o.clock = u32(24);
    o.stage = u32(28);
    o.input = u32(32);
    o.seed = u32(36);
    o.epoch = u32(40);
    o.caller = u32(44);
    // The recorded size includes the header. A size one byte too small wraps to 0xFFFFFFFF, which
    // is then held against kMaxPayload.
    const uint32_t payload_size = size - uint32_t(kHeaderBytes);
    if (payload_size > kMaxPayload) return fail("Invalid observation size");
    // Equal clocks are allowed, so several observations may share one.
    if (observed < last_clock_) return fail("Observation clock moved backwards");
    last_clock_ = observed;
    // A record with only a header leaves RAM as it was and returns without being marked as
    // patched.
    if (payload_size == 0) return std::optional<Observation>(o);
    std::vector<uint8_t> payload(payload_size);
    MORVEK_TRY(s.read_exact(payload));
    // 7.-9.
    MORVEK_TRY(apply(payload));
    // Set only after apply has succeeded, because apply demands a full image for as long as this
    // is false.
    snapshot_ = true;
    if (ram_.word(clock_address_) != o.clock || ram_.word(seed_address_) != o.seed)
        return fail("Observation header disagrees with RAM snapshot");
    o.patched = true;
    return std::optional<Observation>(o);
}

// The payload is a patch count, then an offset, a length and the data for each patch. Patches are
// written as they are read, so an error in a later one leaves the earlier ones in the image.
Status Reader::apply(std::span<const uint8_t> payload) {
    size_t at = 0;
    const auto take = [&]() -> Result<uint32_t> {
        // at never passes payload.size(), so the subtraction cannot wrap.
        if (payload.size() - at < 4) return fail("Truncated RAM patch");
        const uint32_t v = load_u32_le(payload.data() + at);
        at += 4;
        return v;
    };
    const uint32_t count = MORVEK_TRY(take());
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = MORVEK_TRY(take());
        const uint32_t length = MORVEK_TRY(take());
        // Patches must be ascending and may touch but not overlap: after offset 16 with length 8,
        // the next may start at 24 but not at 23. The sum is made in 64 bits so that it cannot
        // wrap past the bound.
        if (offset < end || length == 0 || uint64_t(offset) + length > kRamBytes || length > payload.size() - at)
            return fail("Invalid RAM patch");
        // The first payload has to be one patch covering the whole image, since later ones only
        // change parts of it.
        if (!snapshot_ && (i != 0 || offset != 0 || length != kRamBytes)) return fail("Missing initial RAM snapshot");
        std::memcpy(ram_.image().data() + offset, payload.data() + at, length);
        at += length;
        end = uint64_t(offset) + length;
    }
    // Bytes left over are an error. A count of 0 is accepted only once a snapshot exists.
    if (at != payload.size() || (count == 0 && !snapshot_)) return fail("Invalid RAM patch length");
    return {};
}

}  // namespace morvek_pc::retail::observation
