#include "tests/support/morvek2_files.h"

#include <algorithm>

#include "assets/morvek2/volume.h"
#include "tests/support/asset_bytes.h"

namespace morvek_test {

namespace volume = morvek_assets::morvek2::volume;

Volume2& Volume2::add(const std::string& folder, const std::string& name, Bytes data) {
    return add_raw(volume::hash(folder), volume::hash(name), std::move(data));
}

Volume2& Volume2::add_raw(uint32_t folder_hash, uint32_t name_hash, Bytes data) {
    resources.push_back({{folder_hash, name_hash}, std::move(data)});
    return *this;
}

namespace {

uint64_t whole_sectors(uint64_t bytes) {
    return (bytes + volume::kSectorSize - 1) / volume::kSectorSize * volume::kSectorSize;
}

}  // namespace

Bytes morvek2_volume(const Volume2& v) {
    const uint64_t directory = volume::directory_offset(v.skipped);
    std::vector<VolumeRecord> records;
    // The file ends with the last resource's bytes, not with its padding.
    uint64_t next = whole_sectors(directory + volume::kEntrySize * v.resources.size());
    uint64_t total = next;
    for (const VolumeResource& r : v.resources) {
        const uint64_t size = r.data.size() + r.zeros;
        records.push_back({uint32_t(next / volume::kSectorSize), uint32_t(size), r.hashes.first, r.hashes.second});
        total = next + size;
        next += whole_sectors(size);
    }
    if (v.patch) v.patch(records);
    total = std::max(total, directory + volume::kEntrySize * records.size());

    Bytes out(total, 0);
    morvek_assets::store_u32_le(&out[0], v.identity);
    morvek_assets::store_u32_le(&out[8], v.count.value_or(uint32_t(records.size())));
    morvek_assets::store_u32_le(&out[12], v.skipped);
    // Data first: a patched directory that reaches into it is written as patched.
    uint64_t at = whole_sectors(directory + volume::kEntrySize * v.resources.size());
    for (const VolumeResource& r : v.resources) {
        std::copy(r.data.begin(), r.data.end(), out.begin() + int64_t(at));
        at += whole_sectors(r.data.size() + r.zeros);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* record = &out[directory + volume::kEntrySize * i];
        morvek_assets::store_u32_le(record, records[i].sector);
        morvek_assets::store_u32_le(record + 4, records[i].size);
        morvek_assets::store_u32_le(record + 8, records[i].folder_hash);
        morvek_assets::store_u32_le(record + 12, records[i].name_hash);
    }
    return out;
}

Bytes cab(const std::vector<CabMember>& members, std::optional<uint32_t> count) {
    Bytes out;
    push_u32(out, count.value_or(uint32_t(members.size())));
    uint64_t data = 12 * members.size();  // counted from byte 4
    for (const CabMember& m : members) {
        push_u32(out, m.offset.value_or(uint32_t(data)));
        const auto hashes = m.hashes.value_or(std::pair{volume::hash(m.folder), volume::hash(m.name)});
        push_u32(out, hashes.first);
        push_u32(out, hashes.second);
        data += m.data.size();
    }
    for (const CabMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

}  // namespace morvek_test
