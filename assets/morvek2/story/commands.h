// The timed command stream of a second-game story script: 28-byte records of
// a frame time, an opcode and eight operands, ended by the time 30000, plus
// the Shift_JIS caption texts the caption commands take in turn from the
// script's text area. The alternatives of `Command` are declared in the
// order the story playback dispatches on, so a variant index is that
// alternative's number there; where the playback names a field otherwise,
// its name is in the comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::story::commands {

inline constexpr uint64_t kRecordSize = 28;
// The script header words holding the stream's and the text area's offsets.
inline constexpr uint64_t kStreamOffsetAt = 0x50;
inline constexpr uint64_t kTextOffsetAt = 0x3C;
// The time that ends the stream.
inline constexpr int16_t kEndTime = 30000;
// Opcodes 0 to 38 exist.
inline constexpr uint16_t kOpcodes = 39;
// The script's seven picture slots and eight portraits.
inline constexpr uint8_t kPictureSlots = 7;
inline constexpr uint8_t kPortraitSlots = 8;
// A caption shown until the next caption or a clear.
inline constexpr uint16_t kCaptionHeld = 0xFFFF;
// A text byte at or below this (at an even position) ends the text.
inline constexpr uint8_t kTextTerminator = 0x1F;

struct Effect {
    static constexpr std::string_view variant_name = "Effect";
    uint8_t kind = 0;  // 0 to 14
    int32_t x = 0;     // operands A, B, C
    int32_t y = 0;
    int32_t z = 0;
    int32_t parameter = 0;  // operand D; "extra" to the playback
    int16_t extra = 0;      // operand F; "angle" to the playback
    MORVEK_FIELDS(kind, x, y, z, parameter, extra)
    bool operator==(const Effect&) const = default;
};
struct Fade {
    static constexpr std::string_view variant_name = "Fade";
    uint8_t frames = 0;   // the playback's "length", which it reads as 16 bits
    bool colour = false;  // which of the two fade colours
    bool out = false;     // true fades to the colour, false back from it
    MORVEK_FIELDS(frames, colour, out)
    bool operator==(const Fade&) const = default;
};
// Ends any fade at once ("clear fade and warp" to the playback).
struct Cut {
    static constexpr std::string_view variant_name = "Cut";
    MORVEK_NO_FIELDS()
    bool operator==(const Cut&) const = default;
};
// "overlay" to the playback.
struct Tint {
    static constexpr std::string_view variant_name = "Tint";
    bool flag = false;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    MORVEK_FIELDS(flag, red, green, blue)
    bool operator==(const Tint&) const = default;
};
struct ClearTint {
    static constexpr std::string_view variant_name = "ClearTint";
    MORVEK_NO_FIELDS()
    bool operator==(const ClearTint&) const = default;
};
// "warp" to the playback.
struct Setting {
    static constexpr std::string_view variant_name = "Setting";
    int32_t value = 0;  // operand D
    bool flag = false;
    MORVEK_FIELDS(value, flag)
    bool operator==(const Setting&) const = default;
};
// "show portrait" to the playback; the slot is one of the script's pictures.
struct ShowPicture {
    static constexpr std::string_view variant_name = "ShowPicture";
    uint8_t slot = 0;  // 0 to 6
    int16_t x = 0;
    int16_t y = 0;
    MORVEK_FIELDS(slot, x, y)
    bool operator==(const ShowPicture&) const = default;
};
// "hide portrait" to the playback.
struct HidePicture {
    static constexpr std::string_view variant_name = "HidePicture";
    uint8_t slot = 0;  // 0 to 6
    MORVEK_FIELDS(slot)
    bool operator==(const HidePicture&) const = default;
};
// "picture" to the playback, whose "picture number" is the index.
struct Portrait {
    static constexpr std::string_view variant_name = "Portrait";
    uint8_t index = 0;   // 0 to 7
    int16_t frames = 0;  // "length" to the playback
    MORVEK_FIELDS(index, frames)
    bool operator==(const Portrait&) const = default;
};
// "roll" to the playback.
struct Value {
    static constexpr std::string_view variant_name = "Value";
    int16_t value = 0;  // operand F
    MORVEK_FIELDS(value)
    bool operator==(const Value&) const = default;
};
// "style" to the playback.
struct Toggle {
    static constexpr std::string_view variant_name = "Toggle";
    bool flag = false;
    MORVEK_FIELDS(flag)
    bool operator==(const Toggle&) const = default;
};
struct Caption {
    static constexpr std::string_view variant_name = "Caption";
    std::string text{};   // UTF-8
    uint16_t frames = 0;  // "duration" to the playback; 0 clears, kCaptionHeld holds
    MORVEK_FIELDS(text, frames)
    bool operator==(const Caption&) const = default;
};
struct ClearCaption {
    static constexpr std::string_view variant_name = "ClearCaption";
    MORVEK_NO_FIELDS()
    bool operator==(const ClearCaption&) const = default;
};

using Command = std::variant<Effect, Fade, Cut, Tint, ClearTint, Setting, ShowPicture, HidePicture, Portrait,
                             Value, Toggle, Caption, ClearCaption>;

struct TimedCommand {
    int16_t time = 0;  // frames
    Command command{};
    MORVEK_FIELDS(time, command)
    bool operator==(const TimedCommand&) const = default;
};

// A 1-based picture or portrait number as a 0-based index below `bound`:
// "Invalid Morvek 2 story image reference" outside 1 to `bound`.
Result<uint8_t> image_index(int64_t number, uint8_t bound);

// The stream of a whole script, in stream order (times never decrease):
// "Invalid Morvek 2 story command time", "Unknown Morvek 2 story command {}",
// "Invalid Morvek 2 story image reference", "Missing Morvek 2 caption",
// "Invalid Morvek 2 caption encoding" or a reader's message.
Result<std::vector<TimedCommand>> parse(ByteSpan script);

}  // namespace morvek_assets::morvek2::story::commands
