/*
 * Makes sector payloads of 18 groups of 128 bytes, either random or a sine, and wraps them as Form
 * 2 audio sectors for a disc image. Each group has 16 parameter bytes, then 28 rows of 4 bytes
 * holding two 4-bit codes each. One random generator runs through all the sectors of a call, so
 * their contents differ from one another while the seed decides the whole run.
 */
#include "tests/support/xa_track.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace morvek_test {

using morvek_assets::Bytes;

Bytes xa_groups(std::mt19937& rng) {
    Bytes data(18 * 128);
    for (size_t g = 0; g < 18; ++g) {
        uint8_t* group = data.data() + g * 128;
        // The high half picks one of four filters, the low half a shift from 4 to 12.
        for (int u = 0; u < 8; ++u) group[4 + u] = uint8_t(((rng() % 4) << 4) | (4 + rng() % 9));
        // The parameters of units 0 to 3 are repeated before the originals, and those of units 4
        // to 7 after them.
        std::memcpy(group, group + 4, 4);
        std::memcpy(group + 12, group + 8, 4);
        for (int i = 16; i < 128; ++i) group[i] = uint8_t(rng());
    }
    return data;
}

Bytes xa_tone_groups(double hz, uint64_t first, uint8_t shift) {
    constexpr size_t kRows = 28;
    Bytes data(18 * 128, 0);
    for (size_t g = 0; g < 18; ++g) {
        uint8_t* group = data.data() + g * 128;
        // Filter 0 and the shift for all eight units, in both copies.
        for (int b = 0; b < 16; ++b) group[b] = shift;
        for (unsigned u = 0; u < 8; ++u) {
            // Units alternate left and right; each pair is the next 28 frames.
            const uint64_t frame0 = first + g * 4 * kRows + (u / 2) * kRows;
            for (size_t i = 0; i < kRows; ++i) {
                // Time counts from the tone's start, not the sector's, so a next sector made with
                // `first` 2,016 higher continues the wave without a jump.
                const double t = double(frame0 + i) / 37800.0;
                const int code = int(std::lround(7.0 * std::sin(2.0 * std::numbers::pi * hz * t)));
                // Row `i` has one byte per left and right pair: unit 5 in row 2 lands in byte 26,
                // in the high half as it is odd.
                uint8_t& byte = group[16 + 4 * i + u / 2];
                // Keeps the low four bits of the two's complement value: -3 becomes 13.
                const uint8_t nibble = uint8_t(code) & 15u;
                byte = (u & 1) ? uint8_t((byte & 0x0F) | (nibble << 4)) : uint8_t((byte & 0xF0) | nibble);
            }
        }
    }
    return data;
}

RawSector xa_audio(uint8_t file, uint8_t channel, uint8_t coding, Bytes data) {
    return RawSector::form2(std::move(data), Subheader{file, channel, kXaAudio, coding});
}

std::vector<RawSector> xa_sectors(size_t count, uint8_t channel, uint8_t file, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<RawSector> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.push_back(xa_audio(file, channel, 0x01, xa_groups(rng)));
    return out;
}

WrittenDisc write_xa_disc(const std::filesystem::path& folder, const std::string& path,
                          std::vector<RawSector> sectors, const std::string& stem) {
    IsoBuilder builder;
    builder.add_sectors(path, std::move(sectors));
    // The image is written in Mode 2, the sector mode that Form 2 belongs to.
    return write_disc(folder, builder.build_iso(), SectorFormat::Mode2, stem);
}

}  // namespace morvek_test
