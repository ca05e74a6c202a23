// Recordings of the retail console's 2 MiB main RAM ("MVRUN002", one gzip
// member): a tool stopped the retail game at fixed code locations and wrote
// one observation each time, a 56-byte header and, when memory changed, the
// changed byte ranges. The first patched observation carries the whole RAM,
// later ones only differences, so the reader keeps one image and patches it
// in place.
//
//     auto reader = MORVEK_TRY(Reader::open(path));
//     while (auto next = MORVEK_TRY(reader.next())) { ... reader.ram().word(0x800976B0) ... }
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_pc::retail::observation {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr std::string_view kMagic = "MVRUN002";
inline constexpr size_t kRamBytes = size_t(2) << 20;
// Retail addresses reach the image through their low 21 bits, so KSEG0
// (0x80xxxxxx) and physical addresses name the same bytes.
inline constexpr uint32_t kRamMask = 0x1FFFFF;
inline constexpr size_t kHeaderBytes = 56;
// A payload holds at most the whole RAM with room for its patch words.
inline constexpr uint32_t kMaxPayload = 0x210000;

// The main game's and the second game's clock and seed words, which every
// patched observation's header must repeat.
inline constexpr uint32_t kClockAddress = 0x800976B0;
inline constexpr uint32_t kSeedAddress = 0x800C79E0;
inline constexpr uint32_t kMorvek2ClockAddress = 0x8008EAA4;
inline constexpr uint32_t kMorvek2SeedAddress = 0x800D05E0;

struct Observation {
    uint32_t site = 0;     // code address at which the game was stopped
    uint32_t field = 0;    // the retail field counter
    uint32_t cadence = 0;  // draw cadence
    uint32_t clock = 0;    // game clock
    uint32_t stage = 0;
    uint32_t input = 0;  // pad mask; the low 16 bits count
    uint32_t seed = 0;
    uint32_t epoch = 0;   // presented display frames
    uint32_t caller = 0;  // return address of the stopped routine
    bool patched = false;  // the record carried RAM patches

    MORVEK_FIELDS(site, field, cadence, clock, stage, input, seed, epoch, caller, patched)
    bool operator==(const Observation&) const = default;
};

// The RAM image with little-endian reads at retail addresses. Every byte of
// a value is read at its own reduced address, so a value that starts at the
// end of the image continues at its start: a read never leaves the image.
// Whole words are copied from the image as they are.
static_assert(std::endian::native == std::endian::little);

class Ram {
public:
    Ram() : bytes_(kRamBytes, 0) {}

    uint8_t byte(uint32_t address) const { return bytes_[address & kRamMask]; }
    // The 16-bit value (`short` is the language's own word). Values inside
    // the image are read at once; only one at its very end goes byte by byte.
    uint16_t half(uint32_t address) const {
        const uint32_t at = address & kRamMask;
        if (at < kRamMask) return uint16_t(bytes_[at] | bytes_[at + 1] << 8);
        return uint16_t(byte(address) | byte(address + 1) << 8);
    }
    uint32_t word(uint32_t address) const {
        const uint32_t at = address & kRamMask;
        if (at <= kRamMask - 3) {
            uint32_t v;
            std::memcpy(&v, bytes_.data() + at, 4);
            return v;  // the little-endian host's order is the console's
        }
        return uint32_t(half(address)) | uint32_t(half(address + 2)) << 16;
    }
    // `length` contiguous bytes; a slice passing the image's end is refused
    // with "Retail RAM read outside the image".
    Result<std::span<const uint8_t>> bytes(uint32_t address, size_t length) const;
    // Values read here are copied whole where they lie inside the image: a
    // comparison reads them by the thousand.
    morvek_core::math::Vector3<int32_t> vector(uint32_t address) const {
        const uint32_t at = address & kRamMask;
        if (at > kRamBytes - 12) return wrapped_vector(address);
        morvek_core::math::Vector3<int32_t> v;
        std::memcpy(&v.x, bytes_.data() + at, 4);
        std::memcpy(&v.y, bytes_.data() + at + 4, 4);
        std::memcpy(&v.z, bytes_.data() + at + 8, 4);
        return v;
    }
    morvek_core::math::Vector3<int16_t> short_vector(uint32_t address) const;
    // Nine 16-bit rotation values row-major at +0 to +16, the translation's
    // words at +20, +24 and +28 (+18 is padding).
    morvek_core::math::Matrix matrix(uint32_t address) const {
        static_assert(sizeof(morvek_core::math::Rotation) == 18);
        const uint32_t at = address & kRamMask;
        if (at > kRamBytes - 32) return wrapped_matrix(address);
        morvek_core::math::Matrix m;
        std::memcpy(&m.rotation, bytes_.data() + at, 18);
        m.translation = vector(address + 20);
        return m;
    }
    // Whether `m` lies at `address` in `matrix`'s layout, or `v` in
    // `short_vector`'s, read in place: what a comparison asks nearly always.
    bool holds(uint32_t address, const morvek_core::math::Matrix& m) const {
        const uint32_t at = address & kRamMask;
        if (at > kRamBytes - 32) return wrapped_matrix(address) == m;
        static_assert(sizeof(m.rotation) == 18 && sizeof(m.translation) == 12);
        const uint8_t* b = bytes_.data() + at;
        const auto* r = reinterpret_cast<const uint8_t*>(&m.rotation);
        const auto* t = reinterpret_cast<const uint8_t*>(&m.translation);
        // Loads, not a library call.
        const uint64_t differ = (load<uint64_t>(b) ^ load<uint64_t>(r)) |
                                (load<uint64_t>(b + 8) ^ load<uint64_t>(r + 8)) |
                                uint64_t(load<uint16_t>(b + 16) ^ load<uint16_t>(r + 16)) |
                                (load<uint64_t>(b + 20) ^ load<uint64_t>(t)) |
                                uint64_t(load<uint32_t>(b + 28) ^ load<uint32_t>(t + 8));
        return differ == 0;
    }
    bool holds(uint32_t address, const morvek_core::math::Vector3<int16_t>& v) const {
        const uint32_t at = address & kRamMask;
        static_assert(sizeof(v) == 6);
        if (at > kRamBytes - 6) return short_vector(address) == v;
        const uint8_t* b = bytes_.data() + at;
        const auto* w = reinterpret_cast<const uint8_t*>(&v);
        return ((load<uint32_t>(b) ^ load<uint32_t>(w)) | uint32_t(load<uint16_t>(b + 4) ^ load<uint16_t>(w + 4))) == 0;
    }
    // Whether the bytes at `address` are `expected`, read in place.
    bool same(uint32_t address, std::span<const uint8_t> expected) const {
        const uint32_t at = address & kRamMask;
        if (expected.size() <= kRamBytes - at)
            return expected.empty() || std::memcmp(bytes_.data() + at, expected.data(), expected.size()) == 0;
        for (size_t k = 0; k < expected.size(); ++k)
            if (byte(address + uint32_t(k)) != expected[k]) return false;
        return true;
    }

    // The whole image, and the writes of the reader's patches.
    std::span<const uint8_t> image() const { return bytes_; }
    std::span<uint8_t> image() { return bytes_; }

private:
    template <class T>
    static T load(const uint8_t* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // The reads that pass the image's end, byte by byte.
    morvek_core::math::Vector3<int32_t> wrapped_vector(uint32_t address) const;
    morvek_core::math::Matrix wrapped_matrix(uint32_t address) const;

    std::vector<uint8_t> bytes_;
};

class Reader {
public:
    // Opens the file and reads the magic; the image starts all zero.
    static Result<Reader> with_addresses(const std::filesystem::path& path, uint32_t clock_address,
                                         uint32_t seed_address);
    static Result<Reader> open(const std::filesystem::path& path);
    static Result<Reader> morvek2(const std::filesystem::path& path);

    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;
    ~Reader();

    // The next observation, none at the end of the recording (only between
    // records), or a message, after which the reader is not used again.
    Result<std::optional<Observation>> next();
    // The image as of the observation just returned.
    const Ram& ram() const { return ram_; }

private:
    struct Stream;
    Reader();
    Status apply(std::span<const uint8_t> payload);

    std::unique_ptr<Stream> stream_;
    Ram ram_;
    uint64_t last_clock_ = 0;
    bool snapshot_ = false;
    uint32_t clock_address_ = 0;
    uint32_t seed_address_ = 0;
};

}  // namespace morvek_pc::retail::observation
