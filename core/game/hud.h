// The HUD: the screen sprites of the player's gauge, the requested gauges,
// the item panel and the strain indicator, and the minimap. Positions are
// pixels from the centre of a 320 x 240 screen, x to the right, y downward.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/hud/hud.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/items/kind.h"

namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::effects {
struct Effects;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_core::items {
struct Items;
}
namespace morvek_core::scene {
class Scene;
}

namespace morvek_core::hud {

struct Sprite {
    morvek_assets::texture::Image image;
    std::array<uint16_t, 2> pivot{};              // rotation and scale centre inside the image
    std::array<int16_t, 2> position{};            // x, y
    std::array<int16_t, 2> scale{4096, 4096};     // 4.12
    int32_t rotation = 0;                         // 4096ths of a degree
    std::array<uint8_t, 3> color{128, 128, 128};  // 128 is neutral
    uint8_t blend = 0;                            // 0 opaque, 1, 2
    uint8_t depth = 0;                            // draw-order layer

    MORVEK_FIELDS(image, pivot, position, scale, rotation, color, blend, depth)
    bool operator==(const Sprite&) const = default;

    // Pivoted at the image's centre, unscaled, unrotated, neutral colour.
    static Sprite make(const morvek_assets::texture::Image& image, std::array<int16_t, 2> position) {
        Sprite sprite;
        sprite.image = image;
        sprite.pivot = {static_cast<uint16_t>(image.width / 2), static_cast<uint16_t>(image.height / 2)};
        sprite.position = position;
        return sprite;
    }
};

// A gauge shown for another actor.
struct LifeRequest {
    size_t id = 0;  // the actor's roster index
    int16_t value = 0;
    int16_t max = 0;
    int16_t timer = 0;  // updates left; 0 frees the slot

    MORVEK_FIELDS(id, value, max, timer)
    bool operator==(const LifeRequest&) const = default;
};

inline constexpr size_t kLifeRequests = 5;
// The HUD pictures: the item icons, the strain indicator's four states, the
// cursor highlight and the digit strip (ten glyphs 4 texels wide).
inline constexpr size_t kHighIconImage = 15;  // kinds 20 to 24
inline constexpr size_t kIconImage = 20;      // + kind, for kinds below 20
inline constexpr size_t kStrainImage = 46;    // 46 to 49
inline constexpr size_t kHighlightImage = 50;
inline constexpr size_t kDigitImage = 51;
inline constexpr size_t kHudImages = 52;
// Panel sounds, placed at the origin.
inline constexpr int16_t kCursorSound = 11;
inline constexpr int16_t kStrainSound = 14;
inline constexpr int16_t kMapSound = 39;

// What the HUD and the minimap draw from and add to in an update: the
// mission's HUD pictures, map image and placement, the sound requests, the
// math tables and the update's packet bytes.
struct Context {
    const morvek_assets::stage::MissionAssets& assets;
    effects::Effects& effects;
    const math::Math& math;
    uint32_t& bytes;
};

namespace map {

struct Line {
    std::array<int16_t, 2> from{};
    std::array<int16_t, 2> to{};
    std::array<uint8_t, 3> color{};

    MORVEK_FIELDS(from, to, color)
    bool operator==(const Line&) const = default;
};

// The minimap, which slides in while the map control is held.
struct Map {
    uint8_t state = 0;                // 0 closed, 1 opening, 2 open
    int32_t offset = 0;               // the map image's x
    std::optional<uint8_t> shade;     // absent while the map is not shown
    std::vector<Line> lines;

    MORVEK_FIELDS(state, offset, shade, lines)
    bool operator==(const Map&) const = default;

    // Slides the map in or out and appends its sprites and lines.
    morvek_assets::Status step(bool shown, const actor::Actor& focus, const items::Items& items,
                               scene::Scene& scene, std::vector<Sprite>& sprites, const Context& context);
};

}  // namespace map

struct Hud {
    hud::map::Map map;
    std::optional<items::kind::Kind> selected = items::kind::Kind::Grapple;  // drawn under the cursor
    size_t cursor = 0;  // item panel slot 0 to 26
    int32_t spin = 0;   // the cursor highlight's rotation
    uint16_t strain_phase = 0;
    std::array<LifeRequest, kLifeRequests> requests{};
    std::vector<Sprite> sprites;  // this update's, rebuilt by every step
    morvek_assets::hud::LifeStyles styles{};

    MORVEK_FIELDS(map, selected, cursor, spin, strain_phase, requests, sprites, styles)
    bool operator==(const Hud&) const = default;

    // An empty HUD with the executable's two gauge styles.
    static morvek_assets::Result<Hud> create(const morvek_assets::executable::Executable& exe);
    // "Incomplete HUD image table" unless the table holds the panel's
    // pictures and both gauge styles' frame and bar.
    morvek_assets::Status check(const std::vector<morvek_assets::texture::Image>& images) const;

    // Shows a gauge for another actor: its own slot again, else the first
    // free one; ignored while five others show.
    void request_life(size_t id, int16_t value, int16_t max);
    // Rebuilds `sprites` for the focus actor.
    morvek_assets::Status step(const actor::Actor& focus, int32_t strain, int32_t clock, const Context& context);
    // Appends one gauge: the number, the frame and the bar, which flashes
    // on odd updates at a quarter of the maximum or below.
    morvek_assets::Status life(const std::vector<morvek_assets::texture::Image>& images,
                               std::array<int16_t, 2> position, int16_t value, int16_t max, size_t style,
                               int32_t clock);
    // Where the bandage count sits: after the last item icon; none while
    // the actor has no bandages to show.
    static std::optional<std::array<int16_t, 2>> bandage_position(const actor::Actor& focus);
};
MORVEK_CODEC_COMPILED(Hud)

}  // namespace morvek_core::hud
