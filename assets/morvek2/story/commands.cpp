/*
 * Turns a story script's records into typed commands in stream order. parse walks one cursor over
 * the records, while command moves a second one through the text area at each caption opcode.
 * Captions get their texts by order alone, so dropping or reordering a caption record would shift
 * the texts of the later ones. A bad time, opcode, image number or text fails the whole script.
 */
#include "assets/morvek2/story/commands.h"

#include <optional>
#include <utility>

#include "assets/shift_jis.h"
#include "assets/wrap.h"

namespace morvek_assets::morvek2::story::commands {

namespace {

// Portrait lengths are stored in fifths of their frames.
constexpr uint32_t kPortraitFrameScale = 5;
constexpr uint8_t kFadeFrames = 16;
constexpr uint8_t kShortFadeFrames = 4;
// The fixed colour of opcode 27.
constexpr Tint kFixedTint{.flag = false, .red = 0x50, .green = 0x40, .blue = 0x10};

// One record's operands as stored.
struct Operands {
    uint32_t a, b, c, d;
    int16_t e;
    uint16_t f;
    int16_t g;
    uint16_t h;
};

// Reads bytes 4 to 27 without a bounds check, so the caller must pass a full record; bytes 0 to 3
// hold the time and opcode.
Operands operands(ByteSpan record) {
    const uint8_t* p = record.data();
    return {.a = load_u32_le(p + 4),
            .b = load_u32_le(p + 8),
            .c = load_u32_le(p + 12),
            .d = load_u32_le(p + 16),
            .e = load_i16_le(p + 20),
            .f = load_u16_le(p + 22),
            .g = load_i16_le(p + 24),
            .h = load_u16_le(p + 26)};
}

// Operands e, g and h are dropped. f is reread as signed, so 0xFFFF becomes -1.
Effect effect(uint8_t kind, const Operands& o) {
    return {.kind = kind,
            .x = static_cast<int32_t>(o.a),
            .y = static_cast<int32_t>(o.b),
            .z = static_cast<int32_t>(o.c),
            .parameter = static_cast<int32_t>(o.d),
            .extra = static_cast<int16_t>(o.f)};
}

// The colours are not in stored order: red is g, green is e and blue is f.
Tint tint(bool flag, const Operands& o) {
    return {.flag = flag, .red = wrap::to_u8(o.g), .green = wrap::to_u8(o.e), .blue = wrap::to_u8(o.f)};
}

// The next text of the text area at `cursor`, which moves past its
// terminator.
Result<std::string> caption_text(ByteSpan script, uint64_t& cursor) {
    if (cursor >= script.size()) return fail("Missing Morvek 2 caption");
    uint64_t end = cursor;
    while (end < script.size() && script[end] > kTextTerminator) end += 2;
    if (end >= script.size()) return fail("Missing Morvek 2 caption");
    const std::optional<std::string> text = shift_jis::decode_strict(script.subspan(cursor, end - cursor));
    if (!text) return fail("Invalid Morvek 2 caption encoding");
    // The terminator takes two bytes, and both must lie in the script. A four-byte text at 100
    // ends at 104 and leaves the cursor at 106; on a failure the cursor stays where it was.
    MORVEK_TRY(slice(script, end, 2));
    cursor = end + 2;
    return *text;
}

bool skipped(uint16_t opcode) { return opcode == 0 || opcode == 14 || opcode == 33; }

// The command of a record whose opcode is not skipped.
Result<Command> command(uint16_t opcode, const Operands& o, ByteSpan script, uint64_t& text) {
    const auto fade = [](uint8_t frames, bool colour, bool out) -> Command {
        return Fade{.frames = frames, .colour = colour, .out = out};
    };
    switch (opcode) {
        case 1:
        case 2:
        case 3:
        case 4: return Command{effect(uint8_t(opcode - 1), o)};
        case 5: return fade(kFadeFrames, false, false);
        case 6: return fade(kFadeFrames, false, true);
        case 7: return fade(kFadeFrames, true, false);
        case 8: return fade(kFadeFrames, true, true);
        case 9: return Command{Setting{.value = static_cast<int32_t>(o.d), .flag = false}};
        case 10: return Command{Cut{}};
        case 11:
        case 13: return Command{effect(4, o)};
        case 12: return Command{effect(5, o)};
        case 15:
            // The slot is checked against all 32 bits of d, so 0x10001 fails here, whereas the
            // portrait of opcode 21 uses the low 16 bits and reads it as 1.
            return Command{ShowPicture{.slot = MORVEK_TRY(image_index(o.d, kPictureSlots)),
                                       .x = wrap::to_i16(o.a),
                                       .y = wrap::to_i16(o.b)}};
        case 16: return Command{HidePicture{.slot = MORVEK_TRY(image_index(o.d, kPictureSlots))}};
        case 17:
        case 18:
        case 19:
        case 20: return Command{effect(uint8_t(opcode - 11), o)};
        // A stored length of 60 gives 300 frames; 7000 gives 35000, which is kept as -30536.
        case 21:
            // The store keeps 16 bits of the product.
            return Command{Portrait{.index = MORVEK_TRY(image_index(wrap::to_i16(o.d), kPortraitSlots)),
                                    .frames = wrap::to_i16(uint32_t(o.h) * kPortraitFrameScale)}};
        case 22: return fade(kShortFadeFrames, true, false);
        case 23: return Command{Value{.value = static_cast<int16_t>(o.f)}};
        case 24:
        case 25:
        case 26: return Command{effect(uint8_t(opcode - 14), o)};
        case 27: return Command{kFixedTint};
        case 28: return Command{ClearTint{}};
        case 29: return Command{effect(13, o)};
        case 30: return Command{tint(false, o)};
        case 31: return Command{tint(true, o)};
        case 32: return Command{Setting{.value = static_cast<int32_t>(o.d), .flag = true}};
        case 34: return Command{effect(14, o)};
        case 35: return Command{Toggle{.flag = false}};
        case 36: return Command{Toggle{.flag = true}};
        case 37: {
            std::string words = MORVEK_TRY(caption_text(script, text));
            // A stored length of 1 means held and becomes 0xFFFF; other lengths stay as they are.
            return Command{Caption{.text = std::move(words), .frames = o.h == 1 ? kCaptionHeld : o.h}};
        }
        case 38: return Command{ClearCaption{}};
        default: return fail("Unknown Morvek 2 story command " + std::to_string(opcode));
    }
}

}  // namespace

// The 64-bit parameter holds both an unsigned 32-bit and a signed 16-bit number unchanged, so
// neither can wrap into range. With bound 7, 1 to 7 give 0 to 6, and 0 fails before the
// subtraction.
Result<uint8_t> image_index(int64_t number, uint8_t bound) {
    if (number < 1 || number > bound) return fail("Invalid Morvek 2 story image reference");
    return uint8_t(number - 1);
}

Result<std::vector<TimedCommand>> parse(ByteSpan script) {
    uint64_t cursor = MORVEK_TRY(u32_le(script, kStreamOffsetAt));
    uint64_t text = MORVEK_TRY(u32_le(script, kTextOffsetAt));
    std::vector<TimedCommand> list;
    for (;; cursor += kRecordSize) {
        // Only the two time bytes of the closing record need exist, as the end test comes before
        // the slice.
        const int16_t time = MORVEK_TRY(i16_le(script, cursor));
        if (time == kEndTime) return list;
        // A skipped record is checked too but never becomes the last command.
        if (time < 0 || (!list.empty() && time < list.back().time)) {
            return fail("Invalid Morvek 2 story command time");
        }
        const ByteSpan record = MORVEK_TRY(slice(script, cursor, kRecordSize));
        const uint16_t opcode = load_u16_le(record.data() + 2);
        // After a command at 10, a skipped record at 50 may be followed by a command at 20,
        // because times are compared with the last kept command. Equal times are allowed.
        if (skipped(opcode)) continue;
        list.push_back({.time = time, .command = MORVEK_TRY(command(opcode, operands(record), script, text))});
    }
}

}  // namespace morvek_assets::morvek2::story::commands
