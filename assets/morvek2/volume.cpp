/*
 * Opens the resource volume, indexes its directory by name hashes and serves reads from that
 * index. open is the way to obtain a Volume and checks every directory record first. optional does
 * the lookup, read turns absence into a failure, and game_module adds a digest check on top of
 * read.
 */
#include "assets/morvek2/volume.h"

#include <array>
#include <string>

#include "assets/sha256.h"

namespace morvek_assets::morvek2::volume {

namespace {

// Byte value → its eight bits at bits 0, 4, …, 28 (lane 0), case folded.
constexpr std::array<uint32_t, 256> kSpread = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        // Only a to z fold; other bytes keep their value. 'a' (0x61) becomes 'A' (0x41), whose
        // bits 0 and 6 move to 0 and 24, giving 0x01000001.
        const uint32_t folded = (b >= 'a' && b <= 'z') ? (b & ~0x20u) : b;
        uint32_t word = 0;
        for (uint32_t k = 0; k < 8; ++k) word |= ((folded >> k) & 1u) << (4 * k);
        table[b] = word;
    }
    return table;
}();

}  // namespace

uint32_t hash(std::string_view text) {
    uint32_t sum = 0;
    // The shift gives four successive bytes separate lanes: "AB" is 0x01000001 + 0x02000020 =
    // 0x03000021. The cast keeps bytes above 127 from becoming negative indexes where char is
    // signed.
    for (size_t i = 0; i < text.size(); ++i) sum += kSpread[static_cast<uint8_t>(text[i])] << (i % 4);
    return sum;
}

Result<Volume> Volume::open(const DiscInput& input) {
    const edition::Edition edition = MORVEK_TRY(edition::detect(input.disc));
    disc::DiscFile file = MORVEK_TRY(input.disc.file("MORVEK2/VOLUME.DAT"));
    const Bytes header = MORVEK_TRY(file.read(0, kHeaderSize));
    const Proof& proof = input.profile.proof(edition);
    if (!proof.volume_identity) return input.profile.not_configured();
    const uint32_t count = load_u32_le(&header[8]);
    const uint32_t skipped = load_u32_le(&header[12]);
    // The limits on both counts must hold before the directory read, whose offset and size come
    // from them.
    if (load_u32_le(&header[0]) != *proof.volume_identity || count > kMaxEntries || skipped > kMaxSkippedRecords)
        return fail("Invalid Morvek 2 volume header");
    // With 300 skipped records the header part ends at 2416, so the directory starts at 4096.
    const Bytes table = MORVEK_TRY(file.read(directory_offset(skipped), kEntrySize * count));
    std::map<Key, Location> directory;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = &table[kEntrySize * i];
        const Location at{load_u32_le(record), load_u32_le(record + 4)};
        // The sector is widened before the multiplication, since a 32-bit product could wrap and
        // pass the range check.
        MORVEK_TRY(check_span(uint64_t(at.sector) * kSectorSize, at.size, file.len()));
        if (!directory.emplace(Key{load_u32_le(record + 8), load_u32_le(record + 12)}, at).second)
            return fail("Duplicate Morvek 2 resource identity");
    }
    return Volume(std::move(file), input.disc, std::move(directory), edition, proof, input.profile.origin);
}

Result<std::optional<Bytes>> Volume::optional(std::string_view folder, std::string_view name) const {
    const auto it = directory_.find(Key{hash(folder), hash(name)});
    // Absence is a success with an empty optional; failures are kept for oversized resources and
    // read errors.
    if (it == directory_.end()) return std::optional<Bytes>();
    if (it->second.size > kMaxResourceSize) return fail("Excessive Morvek 2 resource size");
    return std::optional<Bytes>(MORVEK_TRY(file_.read(uint64_t(it->second.sector) * kSectorSize, it->second.size)));
}

Result<Bytes> Volume::read(std::string_view folder, std::string_view name) const {
    std::optional<Bytes> bytes = MORVEK_TRY(optional(folder, name));
    if (!bytes) return fail("Missing Morvek 2 resource " + std::string(folder) + "/" + std::string(name));
    return std::move(*bytes);
}

Result<Bytes> Volume::game_module() const {
    Bytes bytes = MORVEK_TRY(read(kModuleFolder, kModuleName));
    // Must precede the comparison, which dereferences the digest.
    if (!proof_.module_digest) return not_configured(origin_);
    if (sha256::hex_digest(bytes) != *proof_.module_digest)
        return fail("Unsupported " + std::string(edition::label(edition_)) + " character module revision");
    return bytes;
}

}  // namespace morvek_assets::morvek2::volume
