#include "tests/support/xa_track.h"

#include <cstring>

namespace morvek_test {

using morvek_assets::Bytes;

Bytes xa_groups(std::mt19937& rng) {
    Bytes data(18 * 128);
    for (size_t g = 0; g < 18; ++g) {
        uint8_t* group = data.data() + g * 128;
        for (int u = 0; u < 8; ++u) group[4 + u] = uint8_t(((rng() % 4) << 4) | (4 + rng() % 9));
        std::memcpy(group, group + 4, 4);
        std::memcpy(group + 12, group + 8, 4);
        for (int i = 16; i < 128; ++i) group[i] = uint8_t(rng());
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
    return write_disc(folder, builder.build_iso(), SectorFormat::Mode2, stem);
}

}  // namespace morvek_test
