/*
 * Builds the two halves of the effect data, which do not depend on each other. Sprites::load opens
 * the volume and passes one video-memory image through three archive uploads, so their order
 * decides which texels remain. Rules::load instead copies small tables from the verified
 * executable at constant addresses that hold for the Japanese edition, hence its edition check.
 */
#include "assets/morvek2/effects.h"

#include "assets/executable.h"
#include "assets/model/arc.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::effects {

namespace {

using morvek_assets::executable::Executable;
using morvek_assets::texture::Image;
using morvek_assets::texture::Vram;

Result<std::vector<Image>> upload_archive(const volume::Volume& volume, const Archive& archive, Vram& vram) {
    const Bytes file = MORVEK_TRY(volume.read(archive.folder, archive.name));
    const uint32_t count = MORVEK_TRY(u32_le(file, 0));
    // The count comes from the file and sizes the reservation below, so it is bounded first: 256
    // passes, 257 fails.
    if (count > kMaxTextures) return fail("Excessive Morvek 2 effect texture count");
    std::vector<Image> images;
    images.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const ByteSpan entry = MORVEK_TRY(model::arc_entry(file, i));
        // Image i stays at list position i because the spawners use fixed indices; a bad entry
        // therefore fails the load instead of being skipped.
        images.push_back(MORVEK_TRY(texture::upload(vram, entry)));
    }
    return images;
}

// The length is part of the result type, so the span taken and the array filled have the same N
// bytes.
template <size_t N>
Result<std::array<uint8_t, N>> byte_range(const Executable& exe, uint32_t address) {
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(address, N));
    std::array<uint8_t, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

}  // namespace

Result<Sprites> Sprites::load(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    Sprites out;
    out.effects = MORVEK_TRY(upload_archive(volume, kEffectArchive, out.vram));
    out.objects = MORVEK_TRY(upload_archive(volume, kObjectArchive, out.vram));
    out.items = MORVEK_TRY(upload_archive(volume, kItemArchive, out.vram));
    MORVEK_TRY(out.validate());
    return out;
}

Status Sprites::validate() const {
    // The minimum is a count, not an index: 36 effect textures are enough for indices 0 to 35, and
    // extra ones are accepted.
    if (effects.size() < kEffectArchive.minimum || objects.size() < kObjectArchive.minimum ||
        items.size() < kItemArchive.minimum)
        return fail("Missing Morvek 2 effect textures");
    return {};
}

Result<Rules> Rules::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    if (verified.edition != edition::Edition::Japan) return fail("Native Morvek 2 effects require the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));

    // Twelve rows of 16 bytes make 192 (0xC0), so this table ends at 0x80083830, exactly where the
    // shifts begin.
    const ByteSpan spread = MORVEK_TRY(exe.bytes(kSpreadAddress, 16 * kSpreadRows));
    const ByteSpan shifts = MORVEK_TRY(exe.bytes(kSpreadShiftAddress, 4 * kSpreadRows));
    const ByteSpan triples = MORVEK_TRY(exe.bytes(kTripleAddress, 20));
    Rules out;
    out.burn_parts = MORVEK_TRY(byte_range<14>(exe, kBurnPartAddress));
    out.heal_parts = MORVEK_TRY(byte_range<6>(exe, kHealPartAddress));
    for (size_t r = 0; r < kSpreadRows; ++r) {
        // These loads carry no check of their own and rely on the span sizes above: the last value
        // starts at 16 * 11 + 12 = 188 and ends at 192.
        for (size_t c = 0; c < 4; ++c) out.spread[r][c] = load_i32_le(spread.data() + 16 * r + 4 * c);
        out.spread_shift[r] = load_u32_le(shifts.data() + 4 * r);
    }
    // Records are 4 bytes apart, so the fifth triple takes bytes 16 to 18 of the 20.
    for (size_t t = 0; t < out.byte_triples.size(); ++t)
        for (size_t b = 0; b < 3; ++b) out.byte_triples[t][b] = triples[4 * t + b];
    return out;
}

}  // namespace morvek_assets::morvek2::effects
