// The enhanced combat effects: soft, glowing, camera-facing patches painted
// from the main game's effect state in place of the retail sprites of blood,
// lightning, gunfire and sparks. A patch is a quad whose opacity the scene
// shader fades towards its rim (an ellipse, or a strip fading across its
// width only); every patch is drawn translucent with blend 5.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/effects/effects.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::render_effects::combat {

// -- Small vector arithmetic of the patches ----------------------------------

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(float s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline bool finite(const Vec3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// -- The camera and the patch ---------------------------------------------------

// The camera's rotation rows as floats: rows 0 and 1 span the screen plane
// (its horizontal and vertical axes in world space), row 2 is the viewing
// direction.
using Rows = std::array<Vec3, 3>;

struct Camera {
    Rows rows{};
    float z = 0.0f;  // the translation's z

    static Camera of(const morvek_core::math::Matrix& view);
    // View-space depth in world units.
    float depth(const Vec3& p) const { return dot(rows[2], p) + z; }
};

// Half-extent vectors a and b of a patch.
using Axes = std::array<Vec3, 2>;

// Where the phases hand their patches: centre, axes, colour, flags byte
// (1: unlit), radial, opacity. A non-owning reference to a callable, so a
// phase costs no allocation; the callable must outlive the call it is
// passed to.
class Sink {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Sink>>>
    Sink(F&& f)  // NOLINT: implicit, so a lambda is passed as it is
        : context_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* context, const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags,
                   bool radial, float opacity) {
              (*static_cast<std::remove_reference_t<F>*>(context))(centre, axes, colour, flags, radial, opacity);
          }) {}

    void operator()(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags, bool radial,
                    float opacity) const {
        call_(context_, centre, axes, colour, flags, radial, opacity);
    }

private:
    void* context_;
    void (*call_)(void*, const Vec3&, const Axes&, const Vec3&, uint8_t, bool, float);
};

// Corners c0 = centre - a - b, c1 = + a - b, c2 = - a + b, c3 = + a + b as
// the triangles (c0, c1, c2) and (c1, c3, c2). uv (±1, ±1) when radial,
// else (±1, 0) so that only the width fades.
std::array<render_mesh::Vertex, 6> soft_patch(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags,
                                              bool radial, float opacity);

struct Painter {
    // Patches nearer than this are not drawn.
    static constexpr float kNear = 50.0f;
    static constexpr uint8_t kBlend = 5;

    std::vector<Surface>& surfaces;
    Camera camera;

    // Appended when the centre's depth is at least the near limit or not a
    // number.
    void patch_with_opacity(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags, bool radial,
                            float opacity);
    // Unlit at opacity 1.0, lit at 0.9.
    void patch(const Vec3& centre, const Axes& axes, const Vec3& colour, bool unlit, bool radial);

    // The depth test and append, as the phases' sink.
    void operator()(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags, bool radial,
                    float opacity) {
        patch_with_opacity(centre, axes, colour, flags, radial, opacity);
    }
};

// The direction of v across the screen: v without its component along the
// viewing direction, made unit; row 1 when that is degenerate.
Vec3 screen_direction(const Rows& rows, const Vec3& v);

// -- The frame --------------------------------------------------------------------

// The blood a frame shows: the game's watched effect slots (null for none)
// and its billboards, with a replayed death's own merged in after them.
struct ShownBlood {
    std::vector<const morvek_core::effects::Effect*> slots;
    std::vector<const morvek_core::effects::Billboard*> billboards;
};

// Appends the frame's enhanced combat effects in the order blood drops and
// mist, lightning, gunfire, sparks, each only when the style enables it.
void draw(std::vector<Surface>& surfaces, const morvek_core::game::Game& game,
          const morvek_core::math::Matrix& camera, const style::Style& style, const ShownBlood& blood);

}  // namespace morvek_pc::render_effects::combat
