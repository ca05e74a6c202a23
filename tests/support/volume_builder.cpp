/*
 * Collects records in call order and lays out the volume only in build(), because the directory's
 * place is known once all file data is in. The index returned on adding a record is both its place
 * in the directory and the handle patch() takes. Patches run last, in the order they were added,
 * so they can overwrite any field of their finished record.
 */
#include "tests/support/volume_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "assets/bytes.h"

namespace morvek_test {

void put_u16_be(std::span<uint8_t> at, uint16_t value) { morvek_assets::store_u16_be(at.data(), value); }

void put_u32_be(std::span<uint8_t> at, uint32_t value) { morvek_assets::store_u32_be(at.data(), value); }

size_t VolumeBuilder::directory(std::string name) {
    records_.push_back({std::move(name), 2, {}, {}});
    return records_.size() - 1;
}

size_t VolumeBuilder::file(std::string name, Bytes data) {
    records_.push_back({std::move(name), 1, std::move(data), {}});
    return records_.size() - 1;
}

void VolumeBuilder::patch(size_t record, Patch patch) { records_.at(record).patches.push_back(std::move(patch)); }

VolumeBuilder::Bytes VolumeBuilder::build() const {
    constexpr size_t kAlign = 2048;
    // Rounds up to a multiple of 2048: 20 gives 2048, 2048 stays 2048, 2049 gives 4096.
    auto align = [](size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
    Bytes out(align(20 + reserve_), 0);
    std::memcpy(out.data(), "AFS_VOL_200", 11);

    std::vector<uint32_t> offsets(records_.size(), 0);
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].type != 1) continue;
        // Taken before the data goes in, while the size is still a multiple of 2048. An empty file
        // adds nothing, so it shares its offset with whatever follows it.
        offsets[i] = uint32_t(out.size());
        out.insert(out.end(), records_[i].data.begin(), records_[i].data.end());
        out.resize(align(out.size()), 0);
    }

    const size_t directory = out.size();
    put_u32_be(std::span(out).subspan(12, 4), uint32_t(records_.size()));
    put_u32_be(std::span(out).subspan(16, 4), uint32_t(directory));
    out.resize(directory + records_.size() * 36, 0);
    for (size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.name.size() > 20) throw std::invalid_argument("volume names hold at most 20 bytes");
        // Points into `out`, so it may only be taken after the last resize, which can move the
        // buffer.
        std::span<uint8_t, 36> record(out.data() + directory + i * 36, 36);
        record[0] = 'I';
        record[1] = 'X';
        put_u16_be(record.subspan(2, 2), r.type);
        if (r.type == 1) {
            put_u32_be(record.subspan(4, 4), offsets[i]);
            put_u32_be(record.subspan(8, 4), uint32_t(r.data.size()));
            put_u32_be(record.subspan(12, 4), uint32_t(r.data.size()));
        }
        // The name fills bytes 16 to 35; a shorter one keeps the zero bytes behind it.
        std::copy(r.name.begin(), r.name.end(), record.begin() + 16);
        for (const Patch& p : r.patches) p(record);
    }
    return out;
}

}  // namespace morvek_test
