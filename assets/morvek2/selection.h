// The second game's mission and character selection screen, rebuilt from the
// Japanese disc's own menu program MORVEK2/MENU.EXE and the menu folder of
// the volume: the verified executable (the title, movie and prologue loaders
// read it too), its sprite layouts, the mission slots with their Japanese
// lines and stored input sequences, and everything the screen shows and
// plays. The screen reads these values and never changes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/frontend/image.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/motions.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::selection {

inline constexpr std::string_view kMenuPath = "MORVEK2/MENU.EXE";
// Larger than the menu program of any build: refused before it is read.
inline constexpr uint64_t kMaxMenuSize = 2 * 1024 * 1024;
// Every picture of the menu screens lies in this volume folder.
inline constexpr std::string_view kFolder = "o:\\cdimage\\menu\\image";
inline constexpr std::string_view kMusicPath = "MORVEK2/XA/MUSIC_J.XA";

// MENU.EXE addresses of the selection screen's tables.
inline constexpr uint32_t kSlotsAddress = 0x80130800;
inline constexpr uint32_t kTextPointers = 0x80130CB0;
inline constexpr uint32_t kLayoutAddress = 0x80130E54;
inline constexpr uint32_t kMotionIds = 0x80130F16;
inline constexpr uint32_t kFirstSequence = 0x80130F4C;
inline constexpr uint32_t kSecondSequence = 0x80130F80;
inline constexpr uint32_t kMusicCue = 0x8012F338;
inline constexpr uint32_t kLayoutValue = 0x80139472;

inline constexpr uint64_t kSpriteRecordSize = 10;
// The layout's terminator lies within this many records.
inline constexpr size_t kMaxSpriteRecords = 64;
inline constexpr uint8_t kLayoutEnd = 0xFF;

inline constexpr size_t kHeroes = 3;
inline constexpr size_t kSlotsPerHero = 11;
inline constexpr size_t kSlots = kHeroes * kSlotsPerHero;
inline constexpr uint32_t kSlotRowSize = 12;
inline constexpr uint8_t kMissionNames = 40;
inline constexpr uint8_t kEmptySlot = 255;
inline constexpr size_t kTextLines = 3;
// A mission line ends with a zero within this many bytes.
inline constexpr uint64_t kTextBytes = 128;
inline constexpr size_t kFirstSequenceLength = 26;
inline constexpr size_t kSecondSequenceLength = 18;

inline constexpr size_t kSheets = 7;
inline constexpr size_t kLayoutSprites = 18;
inline constexpr size_t kPreviewMotions = 6;
inline constexpr uint32_t kMotionIdStride = 8;
// What the screen sets in each preview clip: its blend and the root keys'
// position (x and z 0, y −500).
inline constexpr int16_t kPreviewBlend = 5;
inline constexpr int16_t kPreviewHeight = -500;
inline constexpr uint16_t kMusicNumber = 1;
// The heroes' model stems, in hero order.
inline constexpr std::array<std::string_view, kHeroes> kRigStems = {"vendaryo", "quira", "brenomar"};

// MORVEK2/MENU.EXE of the Japanese disc, checked against the profile's
// menu_executable_digest.
Result<Bytes> executable(const DiscInput& input);

// One record of a sprite layout table.
struct Sprite {
    uint8_t flags = 0;
    uint8_t sheet = 0;   // below the layout's sheet count
    int16_t x = 0;
    int16_t y = 0;
    int16_t aux = 0;     // carried for the drawing
    uint8_t period = 0;  // updates per animation frame
    uint8_t step = 0;    // source offset per animation frame

    MORVEK_FIELDS(flags, sheet, x, y, aux, period, step)
    bool operator==(const Sprite&) const = default;

    bool animated() const { return (flags & 0x80) != 0; }
};

// The 10-byte records at `address` up to the 0xFF terminator, which must
// come within 64 records: "Invalid Japanese menu sprite" for a sheet not
// below `sheets` or flags of 64 or more with period 0, "Unterminated
// Japanese menu layout" without the terminator.
Result<std::vector<Sprite>> sprites(const executable::Executable& exe, uint32_t address, size_t sheets);

struct Rules {
    // Hero h, list slot s: the mission name index shown there; none for an
    // empty slot.
    std::array<std::array<std::optional<uint8_t>, kSlotsPerHero>, kHeroes> slots{};
    // Entry 11 h + s: the three lines of that slot, UTF-8.
    // (No braces: clang 14 crashes on a braced default of nested string arrays.)
    std::array<std::array<std::string, kTextLines>, kSlots> texts;
    // Pad masks, entry 0 compared with the newest recorded pad state.
    std::array<uint16_t, kFirstSequenceLength> first_sequence{};
    std::array<uint16_t, kSecondSequenceLength> second_sequence{};

    MORVEK_FIELDS(slots, texts, first_sequence, second_sequence)
    bool operator==(const Rules&) const = default;

    static Result<Rules> parse(const executable::Executable& exe);
};

// The selection screen's whole data. The reader of the native screen maps
// `dai` to the mission-title sheet, `button` to the icon strip, `select` to
// the label strip and `layout_value` to the button bar's y.
struct Resources {
    Rules rules{};
    std::array<morvek_assets::frontend::Image, kSheets> sheets{};  // stage.arc entries 0 to 6
    std::array<Sprite, kLayoutSprites> sprites{};
    motions::Clips motions{};  // demo.mot, the preview clips adjusted
    std::array<int16_t, kPreviewMotions> motion_ids{};
    morvek_assets::frontend::Image dai{};     // 208 x 240
    morvek_assets::frontend::Image button{};  // a height of whole fifths
    morvek_assets::frontend::Image select{};  // a height of whole twelfths
    morvek_assets::audio::stream::Track music{};
    int16_t layout_value = 0;
    std::array<characters::Rig, kHeroes> rigs{};  // in kRigStems order

    bool operator==(const Resources&) const = default;

    static Result<Resources> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::selection
