// Retail world billboards rebuilt as camera-facing quads, and world segments
// as camera-facing ribbons, for frames drawn from a camera other than the
// game's own: the retail sprites were projected for that one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/texture/vram.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::render_effects::world {

// Effect geometry nearer than this (world units) is not drawn.
inline constexpr float kNearest = 50.0f;
// The sprite index of a graphic byte the retail data never holds: no sprite
// table reaches it, so whatever draws it skips it.
inline constexpr size_t kNoSprite = SIZE_MAX;

struct Material {
    size_t sprite = 0;  // into the mission's sprite table
    uint8_t blend = 0;
    bool bottom_anchored = false;  // rests on its position instead of centring on it
    bool operator==(const Material&) const = default;
};

// None for the untextured kinds (particles and gun particles).
std::optional<Material> material(const morvek_core::effects::Graphic& graphic);

// The camera-space depth of a world point under a game view.
float depth(const morvek_core::math::Matrix& view, const morvek_core::math::Vector3<int32_t>& point);
float depth(const morvek_core::math::Matrix& view, const Vec3& point);
// A size value (1024 = 1.0) seen at camera depth d, in screen units.
float projected_size(int32_t value, float d);
// An integer world point as floats.
Vec3 point(const morvek_core::math::Vector3<int32_t>& p);
// A 4.12 rotation row as a float vector.
Vec3 row(const std::array<int16_t, 3>& r);

// One billboard as a camera-facing quad in world space, or none when it is
// nearer than kNearest or its sprite is not in `sprites`. Retail blood takes
// its HD form when the style asks for it.
std::optional<Surface> billboard(const morvek_core::effects::Billboard& billboard,
                                 std::span<const morvek_assets::texture::Image> sprites,
                                 const morvek_core::math::Matrix& view, const style::Style& style);

// Every world billboard the frame shows that no enhanced effect replaces:
// the game's, then those of the presented death's blood.
void sprites(std::vector<Surface>& surfaces, const morvek_core::game::Game& game,
             const morvek_core::math::Matrix& view, const style::Style& style,
             const visuals::interpolation::Frame* presented);

// A segment as a ribbon facing the camera that looks a constant width
// beyond depth 600 and is never narrower than two units.
void line(std::vector<Surface>& surfaces, const Vec3& p0, const Vec3& p1, const std::array<uint8_t, 3>& color,
          uint8_t blend, const morvek_core::math::Matrix& view);

}  // namespace morvek_pc::render_effects::world
