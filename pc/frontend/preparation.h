// The screens before a mission: the mission-menu artwork (shop picture,
// item descriptions, the two results sheets, the training marks and the
// item icons cut from the game's sprite sheet) and the briefing shown
// before the shop, with its narration and scroll state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/frontend/mission.h"
#include "assets/result.h"

namespace morvek_assets {
class AssetReader;
}
namespace morvek_assets::texture {
struct Vram;
struct Image;
}  // namespace morvek_assets::texture
namespace morvek_assets::shop {
struct Shop;
}
namespace morvek_assets::game {
struct Stage;
}
namespace morvek_pc::campaign {
enum class Command : uint8_t;
struct Campaign;
}  // namespace morvek_pc::campaign

namespace morvek_pc::frontend::preparation {

using morvek_assets::Result;
using morvek_assets::Status;

// The painters index these archives up to these counts.
inline constexpr size_t kDescriptionsAtLeast = 21;
inline constexpr size_t kTrainingMarksAtLeast = 7;
// Sprite-sheet entries: the item icons, the shop cursor and digit strip.
inline constexpr size_t kFirstIcon = 20;
inline constexpr size_t kIcons = 20;
inline constexpr size_t kCursorSprite = 50;
inline constexpr size_t kDigitsSprite = 51;

struct Artwork {
    morvek_assets::frontend::Image shop;                        // screen path 1
    std::vector<morvek_assets::frontend::Image> descriptions;   // screen path 2; entry k - 1 describes item kind k
    morvek_assets::frontend::Image mission_results;             // screen path 3
    morvek_assets::frontend::Image training_results;            // screen path 5
    std::vector<morvek_assets::frontend::Image> training_marks; // screen path 6; 0-4 the ranks
    std::array<morvek_assets::frontend::Image, kIcons> icons;   // by item kind
    morvek_assets::frontend::Image cursor;
    morvek_assets::frontend::Image digits;  // ten cells side by side

    bool operator==(const Artwork&) const = default;

    // The language's screens (0 English .. 3 Japanese) and the sprites cut
    // from the game's sheet: `sheet` holds the sprite rectangles of
    // IMAGES.ARC, at least 52 of them.
    static Result<Artwork> load(const morvek_assets::AssetReader& assets, const morvek_assets::texture::Vram& vram,
                                std::span<const morvek_assets::texture::Image> sheet, uint8_t language);
    // Replaces the language's pictures and archives in turn; what was
    // replaced before a failure stays replaced.
    Status localized(const morvek_assets::AssetReader& assets, uint8_t language);
};

// Briefing phases.
inline constexpr uint8_t kFadeOut = 0;
inline constexpr uint8_t kScrollFadeOut = 1;
inline constexpr uint8_t kFadeIn = 2;
inline constexpr uint8_t kWaitNarration = 3;
inline constexpr uint8_t kHold = 4;
inline constexpr uint8_t kScroll = 5;

struct Briefing {
    morvek_assets::frontend::mission::Briefing data;
    morvek_assets::frontend::Image first_picture;
    morvek_assets::frontend::Image second_picture;
    std::optional<std::vector<morvek_assets::frontend::Image>> sharpened;  // filled by the painter
    int32_t fade = 254;        // 0 clear to 255 black
    int32_t scroll = -40960;   // 1/256 pixel
    int32_t hold = 0;          // ticks of the hold phase
    uint32_t narration_ticks = 0;
    bool narration_ready = false;
    uint8_t phase = kFadeIn;

    bool operator==(const Briefing&) const = default;

    // The record of the language (0 English .. 3 Japanese), the stage
    // number (0 to 10) and the hero (0 or 1), with its two pictures, at
    // the start of its fade in.
    static Result<Briefing> load(const morvek_assets::AssetReader& assets, uint8_t language, uint64_t stage,
                                 uint16_t hero);
    int16_t hold_time() const { return data.values[0]; }     // ticks
    int16_t scroll_speed() const { return data.values[1]; }  // 1/256 pixel a tick
};

// The campaign's stage entry of a mission number, the one lookup the front
// end's pages and preparation share; none when the stage table has none.
const morvek_assets::game::Stage* stage_of(const campaign::Campaign& campaign, uint64_t mission);

// Whether a stage's construction file (STAGE.CON) asks for the shop room's
// lighting: among its first 200 environment records (type 11), one of kind 3.
bool room_lighting(std::span<const uint8_t> file);

// The item shop's slots, one per row of the shop table.
inline constexpr size_t kSlots = 19;
using SlotPosition = std::array<int16_t, 2>;  // x, y from the canvas centre
using SlotPositions = std::array<SlotPosition, kSlots>;

// Each slot's position: the two signed 16-bit halves of its row value in
// the shop table, x the low half and y the high half.
SlotPositions slot_positions(const morvek_assets::shop::Shop& shop);

// The slot a direction leads to from `current`: the nearest slot to the
// point 16 units that way, among those on that side of it or level with
// it; the lowest slot on equal distances. None for no such slot, a
// command that is not a direction or a current slot outside the list.
std::optional<size_t> navigate(const SlotPositions& slots, size_t current, campaign::Command direction);

}  // namespace morvek_pc::frontend::preparation
