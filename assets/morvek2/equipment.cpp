/*
 * Loads the equipment screen in two separate steps, each opening the volume for itself.
 * Rules::load decodes the game module's cell grid, texts and input sequences, and range-checks
 * neighbours, items and pictures before narrowing them to bytes. Images::load cuts the pictures
 * from three archives and then checks the sheet proportions. Only Rules::load tests the edition,
 * so Images::load depends on the screen loading the rules first.
 */
#include "assets/morvek2/equipment.h"

#include <algorithm>

#include "assets/model/arc.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/items.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"
#include "assets/shift_jis.h"

namespace morvek_assets::morvek2::equipment {

namespace {

using Image = morvek_assets::frontend::Image;

// The stored mark for a direction that leads nowhere; it becomes an empty optional in the decoded
// cell.
constexpr int16_t kNoNeighbour = -1;
constexpr std::string_view kSheetFolder = "o:\\cdimage\\game\\image";
constexpr std::string_view kSheetArchive = "items.arc";
// items.arc entry 3 is never read.
constexpr std::array<size_t, 6> kSheetEntries = {0, 1, 2, 4, 5, 6};
// The 21 icons are consecutive entries of the item archive, 42 to 62.
constexpr size_t kFirstIcon = 42;
constexpr size_t kEffectEntry = 27;
constexpr size_t kSheetRows = 10;
constexpr size_t kMinEffectWidth = 40;
constexpr size_t kMinEffectHeight = 5;

// Reads N consecutive 16-bit words. The 17 masks from 0x8724 end at 0x8746, two bytes before the
// second sequence.
template <size_t N>
Result<std::array<uint16_t, N>> masks(ByteSpan module, uint32_t offset) {
    std::array<uint16_t, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = MORVEK_TRY(u16_le(module, offset + 2 * i));
    return out;
}

// A record is eight 16-bit words: x, y, four neighbours, item and picture, at bytes 0, 2, 4 to 11,
// 12 and 14.
Result<Cell> cell(ByteSpan module, uint64_t at) {
    Cell out;
    for (size_t d = 0; d < out.neighbours.size(); ++d) {
        const int16_t neighbour = MORVEK_TRY(i16_le(module, at + 4 + 2 * d));
        // Read as signed so that 0xFFFF arrives as -1. Indices 0 to 18 pass and 19 fails; without
        // the test, the cast below would turn 256 into cell 0.
        if (neighbour < kNoNeighbour || neighbour >= int16_t(kCells))
            return fail("Invalid Japanese equipment neighbour");
        if (neighbour != kNoNeighbour) out.neighbours[d] = uint8_t(neighbour);
    }
    const uint16_t item = MORVEK_TRY(u16_le(module, at + 12));
    const uint16_t picture = MORVEK_TRY(u16_le(module, at + 14));
    // Also tested at full 16-bit width, since an item of 257 would otherwise narrow to a
    // valid-looking 1.
    if (item < kMinItem || item > kMaxItem || picture >= kPictures) return fail("Invalid Japanese equipment item");
    out.item = uint8_t(item);
    out.picture = uint8_t(picture);
    out.x = MORVEK_TRY(i16_le(module, at));
    out.y = MORVEK_TRY(i16_le(module, at + 2));
    return out;
}

Result<std::string> item_text(ByteSpan module, uint32_t pointer, uint32_t base) {
    // The module's console address, wrapping as the console's arithmetic does.
    const uint64_t offset = uint32_t(pointer - base);
    // With the base 0x800D0610, pointer 0x800D8610 gives offset 0x8000, while a pointer just below
    // the base wraps to a huge offset and fails here. An offset equal to the size passes, but its
    // window is empty and counts as unterminated.
    if (offset > module.size()) return fail("Invalid Japanese equipment text");
    const ByteSpan window =
        module.subspan(size_t(offset), size_t(std::min<uint64_t>(kMaxTextBytes, module.size() - offset)));
    // The zero must lie inside the window, so a text has at most 255 bytes; the zero itself is not
    // passed to the decoder.
    const auto end = std::find(window.begin(), window.end(), uint8_t{0});
    if (end == window.end()) return fail("Unterminated Japanese equipment text");
    std::optional<std::string> text = shift_jis::decode_sniffed(window.first(size_t(end - window.begin())));
    if (!text) return fail("Invalid Japanese equipment text encoding");
    return std::move(*text);
}

Result<Image> entry_image(ByteSpan archive, size_t index) {
    return texture::image(MORVEK_TRY(morvek_assets::model::arc_entry(archive, index)));
}

}  // namespace

Result<Rules> Rules::load(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    if (volume.edition() != edition::Edition::Japan)
        return fail("Native Morvek 2 equipment requires the Japanese disc");
    const Bytes module = MORVEK_TRY(volume.game_module());
    Rules out;
    // Cell 18 starts at 0x85F4 + 0x120 = 0x8714 and ends at 0x8724, where the first sequence
    // begins.
    for (size_t i = 0; i < kCells; ++i) out.cells[i] = MORVEK_TRY(cell(module, kCellsOffset + uint64_t(kCellSize) * i));
    const uint32_t base = edition::addresses(edition::Edition::Japan).module_base;
    // The 22 pointers take 88 bytes from 0x859C, up to the first cell at 0x85F4.
    for (size_t i = 0; i < kTexts; ++i)
        out.texts[i] = MORVEK_TRY(item_text(module, MORVEK_TRY(u32_le(module, kTextPointers + 4 * i)), base));
    out.first_sequence = MORVEK_TRY(masks<kFirstSequenceLength>(module, kFirstSequence));
    out.second_sequence = MORVEK_TRY(masks<kSecondSequenceLength>(module, kSecondSequence));
    return out;
}

Result<Images> Images::load(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    // Every archive is looked up before any picture is decoded.
    const Bytes sheets = MORVEK_TRY(volume.read(kSheetFolder, kSheetArchive));
    const Bytes items = MORVEK_TRY(volume.read(items::kFolder, items::kArchive));
    const Bytes effects = MORVEK_TRY(volume.read(effects::kEffectArchive.folder, effects::kEffectArchive.name));

    Images out;
    // Paired by position with kSheetEntries, so extras[0] receives archive entry 4; a change of
    // order in one list needs the same change in the other.
    std::array<Image*, kSheetEntries.size()> targets = {&out.base,      &out.first_sheet, &out.second_sheet,
                                                        &out.extras[0], &out.extras[1],   &out.extras[2]};
    for (size_t i = 0; i < kSheetEntries.size(); ++i) *targets[i] = MORVEK_TRY(entry_image(sheets, kSheetEntries[i]));
    for (size_t i = 0; i < out.icons.size(); ++i) out.icons[i] = MORVEK_TRY(entry_image(items, kFirstIcon + i));
    out.effect = MORVEK_TRY(entry_image(effects, kEffectEntry));

    // Both sheets must divide into ten equal rows: a height of 160 gives rows of 16, while 165
    // leaves 5 over and is refused.
    if (out.first_sheet.width % 2 != 0 || out.first_sheet.height % kSheetRows != 0 ||
        out.second_sheet.height % kSheetRows != 0 || out.effect.width < kMinEffectWidth ||
        out.effect.height < kMinEffectHeight)
        return fail("Invalid Japanese equipment image sheets");
    return out;
}

}  // namespace morvek_assets::morvek2::equipment
