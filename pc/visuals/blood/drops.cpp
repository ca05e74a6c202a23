// Flying blood drops: gravity, landing on what the segment of an update
// meets, and the camera-facing quad each is drawn as.
#include "pc/visuals/blood/drops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pc/visuals/blood/blood.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
using Vertex = render_mesh::Vertex;

// Added to the downward speed before the move, so a drop starting at rest falls 7 units in its
// first update and 14 in its second.
constexpr float kGravity = 7.0f;
constexpr int16_t kLandingCue = 55;
constexpr float kOpacity = 0.9f;
constexpr Point kModernColour{0.38f, 0.008f, 0.016f};
constexpr Point kRetailColour{0.498039216f, 0.0627451017f, 0.0901960805f};
constexpr uint32_t kUntextured = render_mesh::DOUBLE_SIDED | render_mesh::FOG | render_mesh::ALPHA;

// Picks the setting that governs a drop by its origin. Weapon drops ignore the settings and stay
// Modern; an origin value outside the enumeration falls out of the switch and isn't drawn.
Style drawn_style(DropOrigin origin, const settings::blood::Blood& s) {
    switch (origin) {
        case DropOrigin::Wound: return s.drips;
        case DropOrigin::Weapon: return Style::Modern;
        case DropOrigin::Gush: return s.gush_style;
        case DropOrigin::Severed: return s.severed_style;
    }
    return Style::Off;
}

bool large(DropOrigin origin) { return origin == DropOrigin::Gush || origin == DropOrigin::Severed; }

}  // namespace

void Blood::advance_drops(uint64_t update, std::span<const OriginalTexture> sprites, const Receivers& receivers) {
    const size_t limit = std::max<size_t>(settings.marks, 32);
    // The stain size rises with the blood amount: 0 gives 40, 100 gives 65, and 200 or more gives
    // 90.
    const float size = float(std::min<uint16_t>(settings.amount, 200)) / 100.0f * 25.0f + 40.0f;
    // Out of the state while stains are stored.
    std::vector<Drop> flying = std::exchange(drops, {});
    std::vector<Drop> kept;
    kept.reserve(flying.size());
    for (Drop& drop : flying) {
        drop.previous = drop.position;
        drop.velocity[1] += kGravity;
        drop.position = vec3::add(drop.position, drop.velocity);
        const uint16_t life = drop.life;
        drop.life = life == 0 ? 0 : uint16_t(life - 1);
        // A drop on its last update is discarded before the landing test, so it leaves no stain
        // even if this step crossed a surface. A life of 0 isn't decremented above because it
        // would wrap to 65535.
        if (life <= 1) continue;
        // A true result means the step hit something, even when the settings leave no mark, so a
        // landed drop doesn't fly on through the ground.
        if (!stain(sprites, receivers, drop.previous, drop.position, size, limit)) {
            kept.push_back(drop);
            continue;
        }
        // A cue is queued when no other request waits and the update number divides by four, so a
        // shower of drops doesn't stack sounds.
        if (sound_requests.empty() && update % 4 == 0)
            sound_requests.push_back({body::game_point(drop.position), kLandingCue});
    }
    drops = std::move(kept);
}

void Blood::append_drops(const morvek_core::math::Matrix& camera, float blend, const std::optional<OriginalTexture>& sprite,
                         std::vector<render_mesh::Vertex>& vertices) const {
    const float h = std::clamp(blend, 0.0f, 1.0f);
    const auto row = [&](size_t i) {
        // Rotation entries are fixed point, with 4096 standing for one.
        return Point{float(camera.rotation[i][0]) / 4096.0f, float(camera.rotation[i][1]) / 4096.0f,
                     float(camera.rotation[i][2]) / 4096.0f};
    };
    const Point camera_up = row(1);
    const Point forward = row(2);
    for (const Drop& drop : drops) {
        // A retail-textured drop without its sprite keeps the modern look.
        Style style = drawn_style(drop.origin, settings);
        if (style == Style::Off) continue;
        const bool textured = large(drop.origin) && retail_style(style);
        if (textured && !sprite) style = Style::Modern;
        const Point p = vec3::add(vec3::scale(drop.previous, 1.0f - h), vec3::scale(drop.position, h));
        Point up = camera_up;
        float half_width = 11.0f;
        float half_height = 11.0f;
        if (style == Style::Modern) {
            // Taking out the velocity's part along the view direction leaves the motion across the
            // screen, along which the modern quad is stretched.
            const Point flat = vec3::sub(drop.velocity, vec3::scale(forward, vec3::dot(drop.velocity, forward)));
            const float s = std::sqrt(vec3::dot(flat, flat));
            const Point along = vec3::scale(flat, 1.0f / s);
            // A drop at rest or flying straight along the view has an s of 0, which spoils the
            // division above; up then stays the camera's.
            if (s > 0 && std::isfinite(along[0]) && std::isfinite(along[1]) && std::isfinite(along[2])) up = along;
            half_width = 7.0f;
            // The two branches meet at 150: a speed of 100 gives 21, and 150 would give the cap of
            // 27.
            half_height = s < 150.0f ? 9.0f + 0.12f * s : 27.0f;
        }
        const Point side = vec3::cross(up, forward);
        const float g = large(drop.origin) ? 2.5f : 1.0f;
        const Point sx = vec3::scale(side, g * half_width);
        const Point uy = vec3::scale(up, g * half_height);
        const std::array<Point, 4> corners{vec3::sub(vec3::sub(p, sx), uy), vec3::sub(vec3::add(p, sx), uy),
                                           vec3::add(vec3::sub(p, sx), uy), vec3::add(vec3::add(p, sx), uy)};
        if (textured && style != Style::Modern) {
            const Point white{1.0f, 1.0f, 1.0f};
            const uint32_t flags = kRetailFlags | (style == Style::OriginalHd ? render_mesh::BLOOD_HD : 0u);
            for (Vertex v : render_effects::quad(corners, {white, white, white, white}, sprite, 0)) {
                v.flags = flags;
                v.opacity = kOpacity;
                vertices.push_back(v);
            }
            continue;
        }
        uint32_t flags = kUntextured;
        if (style == Style::Modern) flags |= render_mesh::SOFT;
        if (style == Style::OriginalHd) flags |= render_mesh::STAIN | render_mesh::BLOOD_HD;
        const Point colour = style == Style::Modern ? kModernColour : kRetailColour;
        // Two triangles sharing the edge between corners 1 and 2. Bit 0 of the corner index picks
        // the side direction and bit 1 the up direction, so uv runs from -1 to 1 with 0 at the
        // quad's centre.
        for (const size_t k : {0, 1, 2, 1, 3, 2}) {
            Vertex v;
            v.position = corners[k];
            v.color = colour;
            v.uv = {(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f};
            v.flags = flags;
            v.opacity = kOpacity;
            vertices.push_back(v);
        }
    }
}

}  // namespace morvek_pc::visuals::blood
