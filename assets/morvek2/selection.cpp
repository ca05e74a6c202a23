/*
 * Loads what the Japanese selection screen shows and plays, and rejects input that breaks the
 * rules of its tables. Resources::load first gets the menu program through executable, whose
 * digest check must come first because the tables are read at constant addresses. The layout,
 * motion ids, music cue and rules come from that program, the pictures and motions from the
 * volume. Each step returns its failure at once, so a caller gets complete resources or none.
 */
#include "assets/morvek2/selection.h"

#include <algorithm>

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/model/arc.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"
#include "assets/sha256.h"
#include "assets/shift_jis.h"

namespace morvek_assets::morvek2::selection {

namespace {

using morvek_assets::executable::Executable;

// Flags from which a sprite must have an animation period.
constexpr uint8_t kPeriodFlags = 64;
constexpr size_t kDaiWidth = 208;
constexpr size_t kDaiHeight = 240;
constexpr size_t kButtonRows = 5;
constexpr size_t kSelectRows = 12;

Result<std::string> mission_line(const Executable& exe, uint32_t pointer) {
    // A null pointer is a blank line, not an error.
    if (pointer == 0) return std::string();
    // The full 128 bytes must be readable even for a short line, and the zero must be among them,
    // so a line has at most 127 bytes.
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(pointer, kTextBytes));
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    if (end == bytes.end()) return fail("Unterminated Japanese mission text");
    std::optional<std::string> text = shift_jis::decode_sniffed(bytes.first(size_t(end - bytes.begin())));
    if (!text) return fail("Invalid Japanese mission text encoding");
    return std::move(*text);
}

template <size_t N>
Result<std::array<uint16_t, N>> masks(const Executable& exe, uint32_t address) {
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(address, 2 * N));
    std::array<uint16_t, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = load_u16_le(bytes.data() + 2 * i);
    return out;
}

Result<int16_t> exe_i16(const Executable& exe, uint32_t address) {
    return load_i16_le(MORVEK_TRY(exe.bytes(address, 2)).data());
}

// Takes the clip by reference, so the change lands in the map held by Resources. It writes
// constants, so an id listed twice still gives the same clip.
void adjust_preview(motions::Clip& clip) {
    clip.blend = kPreviewBlend;
    for (auto& key : clip.root) key.value = {0, 0, kPreviewHeight};
}

Result<morvek_assets::audio::stream::Track> selection_music(const DiscInput& input, const Executable& exe) {
    const music::Cue cue = MORVEK_TRY(music::cue(MORVEK_TRY(exe.bytes(kMusicCue, music::kCueRecordSize)), 0));
    const uint32_t start = MORVEK_TRY(music::time(cue.start));
    const uint32_t end = MORVEK_TRY(music::time(cue.end));
    if (cue.number != kMusicNumber || start >= end || cue.channel > morvek_assets::audio::stream::kMaxChannel)
        return fail("Invalid Japanese selection music");
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(kMusicPath));
    // Rounds up, so a partly filled last block counts: a file one byte longer than two blocks has
    // three. The cue's end may equal this count but not pass it.
    const uint64_t sectors = (file.len() + disc::kBlockSize - 1) / disc::kBlockSize;
    if (sectors < end) return fail("Invalid Japanese selection music");
    return morvek_assets::audio::stream::Track{
        .path = std::string(kMusicPath), .channel = cue.channel, .start = start, .end = end, .repeat = cue.flag != 0};
}

}  // namespace

Result<Bytes> executable(const DiscInput& input) {
    const edition::Edition edition = MORVEK_TRY(edition::detect(input.disc));
    if (edition != edition::Edition::Japan) return fail("Native Morvek 2 menus require the Japanese disc");
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(kMenuPath));
    if (file.len() > kMaxMenuSize) return fail("Excessive Morvek 2 menu executable size");
    Bytes bytes = MORVEK_TRY(file.read(0, file.len()));
    const auto& expected = input.profile.proof(edition).menu_executable_digest;
    // Without a configured digest the program is refused, not passed through unchecked.
    if (!expected) return input.profile.not_configured();
    if (sha256::hex_digest(bytes) != *expected) return fail("Unsupported Japanese Morvek 2 MENU.EXE revision");
    return bytes;
}

Result<std::vector<Sprite>> sprites(const Executable& exe, uint32_t address, size_t sheets) {
    std::vector<Sprite> out;
    for (size_t i = 0; i < kMaxSpriteRecords; ++i) {
        // The table is read from its own address on, so no record address
        // wraps past the 32-bit space.
        const ByteSpan table = MORVEK_TRY(exe.bytes(address, kSpriteRecordSize * (i + 1)));
        const uint8_t* r = table.data() + kSpriteRecordSize * i;
        // Only the first byte marks the end, but the whole ten-byte record has to be readable.
        // With the mark in the 64th record at the latest, a layout has at most 63 sprites.
        if (r[0] == kLayoutEnd) return out;
        const Sprite sprite{.flags = r[0],
                            .sheet = r[1],
                            .x = load_i16_le(r + 2),
                            .y = load_i16_le(r + 4),
                            .aux = load_i16_le(r + 6),
                            .period = r[8],
                            .step = r[9]};
        // Flags 0x40 with period 0 fail although animated() tests only bit 0x80; flags 0x3F with
        // period 0 pass.
        if (sprite.sheet >= sheets || (sprite.flags >= kPeriodFlags && sprite.period == 0))
            return fail("Invalid Japanese menu sprite");
        out.push_back(sprite);
    }
    return fail("Unterminated Japanese menu layout");
}

Result<Rules> Rules::parse(const Executable& exe) {
    Rules rules;
    for (size_t h = 0; h < kHeroes; ++h) {
        // Rows are 12 bytes apart but only 11 are read, so hero 2 starts 24 bytes in and each
        // row's last byte is ignored.
        const ByteSpan row = MORVEK_TRY(exe.bytes(kSlotsAddress + kSlotRowSize * uint32_t(h), kSlotsPerHero));
        for (size_t s = 0; s < kSlotsPerHero; ++s) {
            // 255 has to be tested first, since it would also fail the name range of 0 to 39.
            if (row[s] == kEmptySlot) continue;
            if (row[s] >= kMissionNames) return fail("Invalid Japanese mission name");
            rules.slots[h][s] = row[s];
        }
    }
    for (size_t k = 0; k < kSlots; ++k) {
        // Needs the slots filled by the loop above. Slot 14 is hero 1, slot 3, and its three
        // pointers start 168 bytes into the table. An empty slot's pointers are never followed, so
        // its lines stay empty strings.
        if (!rules.slots[k / kSlotsPerHero][k % kSlotsPerHero]) continue;
        const ByteSpan pointers =
            MORVEK_TRY(exe.bytes(kTextPointers + uint32_t(4 * kTextLines * k), 4 * kTextLines));
        for (size_t line = 0; line < kTextLines; ++line)
            rules.texts[k][line] = MORVEK_TRY(mission_line(exe, load_u32_le(pointers.data() + 4 * line)));
    }
    rules.first_sequence = MORVEK_TRY(masks<kFirstSequenceLength>(exe, kFirstSequence));
    rules.second_sequence = MORVEK_TRY(masks<kSecondSequenceLength>(exe, kSecondSequence));
    return rules;
}

Result<Resources> Resources::load(const DiscInput& input) {
    Resources out;
    const Bytes menu = MORVEK_TRY(selection::executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(menu));

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes stage = MORVEK_TRY(volume.read(kFolder, "stage.arc"));
    for (size_t i = 0; i < kSheets; ++i)
        out.sheets[i] = MORVEK_TRY(texture::image(MORVEK_TRY(morvek_assets::model::arc_entry(stage, i))));

    // The qualified name is needed: inside this member function plain sprites would find the data
    // member.
    const std::vector<Sprite> layout = MORVEK_TRY(selection::sprites(exe, kLayoutAddress, kSheets));
    // The copy below writes into a fixed array of 18, so a longer layout would run past its end
    // and a shorter one would leave default sprites.
    if (layout.size() != kLayoutSprites) return fail("Invalid Japanese mission layout");
    std::copy(layout.begin(), layout.end(), out.sprites.begin());

    out.motions = MORVEK_TRY(motions::parse(MORVEK_TRY(volume.read(kFolder, "demo.mot"))));
    for (size_t i = 0; i < kPreviewMotions; ++i) {
        // Ids are two bytes wide and 8 apart: the second is at 0x80130F1E.
        const int16_t id = MORVEK_TRY(exe_i16(exe, kMotionIds + kMotionIdStride * uint32_t(i)));
        const auto clip = out.motions.find(id);
        if (clip == out.motions.end()) return fail("Missing Japanese selection motion");
        adjust_preview(clip->second);
        out.motion_ids[i] = id;
    }

    out.dai = MORVEK_TRY(texture::image(MORVEK_TRY(volume.read(kFolder, "dai.tim"))));
    out.button = MORVEK_TRY(texture::image(MORVEK_TRY(volume.read(kFolder, "button.tim"))));
    out.select = MORVEK_TRY(texture::image(MORVEK_TRY(volume.read(kFolder, "select.tim"))));
    // A button height of 80 passes as five rows of 16, while 82 fails.
    if (out.dai.width != kDaiWidth || out.dai.height != kDaiHeight || out.button.height % kButtonRows != 0 ||
        out.select.height % kSelectRows != 0)
        return fail("Invalid Japanese mission image sheets");

    out.music = MORVEK_TRY(selection_music(input, exe));
    out.rules = MORVEK_TRY(Rules::parse(exe));
    out.layout_value = MORVEK_TRY(exe_i16(exe, kLayoutValue));
    for (size_t h = 0; h < kHeroes; ++h) out.rigs[h] = MORVEK_TRY(characters::rig(input, kRigStems[h]));
    return out;
}

}  // namespace morvek_assets::morvek2::selection
