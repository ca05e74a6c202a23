// Whether the console would draw a model, and how: near, far (in the distance
// fog) or not at all, from a simplified form of the console projection and
// the model's visibility options.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/projection.h"
#include "core/scene.h"

namespace morvek_core::visibility {

using morvek_assets::Result;
using math::Matrix;
using projection::Vertex;

enum class Class : uint8_t { Near = 0, Far = 1, Hidden = 2 };
MORVEK_ENUM_NAMES(Class, "Near", "Far", "Hidden")

// Visibility options: bits 0 to 4 of a scene model's flags.
namespace option {
inline constexpr uint16_t kHidden = 0x01;
inline constexpr uint16_t kDistanceOnly = 0x02;  // skip the screen tests
inline constexpr uint16_t kNotBehind = 0x04;     // hidden at projected depth / 16 = 0
inline constexpr uint16_t kOnScreen = 0x08;      // hidden beyond ±240, ±180
inline constexpr uint16_t kInRange = 0x10;       // hidden beyond projected depth / 16 = 1250
}  // namespace option

struct Visibility {
    uint16_t depth = 0;  // depth index; meaningful for near and far only
    Class class_ = Class::Hidden;

    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("depth", self.depth);
        v("class", self.class_);
    }
    bool operator==(const Visibility&) const = default;
};

struct Screen {
    uint32_t xy = 0;  // packed as in projection::Point
    uint32_t sz = 0;  // depth clamped to 0..65535

    int16_t screen_x() const { return static_cast<int16_t>(static_cast<uint16_t>(xy)); }
    int16_t screen_y() const { return static_cast<int16_t>(static_cast<uint16_t>(xy >> 16)); }
    bool operator==(const Screen&) const = default;
};

// The projection without flags.
Screen project(const Matrix& m, const Vertex& v);

// project() through a matrix with rotation `r` and no translation.
Screen project_turned(const math::Rotation& r, const Vertex& v);
// project() of the model-space origin.
Screen project_origin(const Matrix& m);
// project_origin(Matrix::compose(parent, child)), without the rotation
// it does not read.
Screen project_composed_origin(const Matrix& parent, const Matrix& child);

Visibility clip(const Matrix& m, uint16_t options, const Vertex& v);
// clip() of the model-space origin; `taken` holds the origin's projection
// when a screen test took it, so a caller drawing there need not project again.
Visibility clip_origin(const Matrix& m, uint16_t options, std::optional<Screen>& taken);

// The model's world frame seen from the camera, tested at its reference
// point with its own options; the scene's error on a broken chain.
Result<Visibility> model(scene::Scene& scene, const Matrix& camera, size_t number);

}  // namespace morvek_core::visibility
