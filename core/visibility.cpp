/*
 * Out-of-line entry points over the inline pieces, so a caller with a single point need not
 * include the loops' header. The projections end in a packed Screen; the clips end in a Visibility
 * whose depth index comes from the matrix's translation, even when another vertex was tested.
 */
#include "core/visibility.h"

#include <utility>

#include "assets/wrap.h"
#include "core/math/matrix.h"
#include "core/visibility_inline.h"

namespace morvek_core::visibility {

Screen project(const Matrix& m, const Vertex& v) { return detail::projected(m, v); }

// With no translation, each coordinate is its row alone.
Screen project_turned(const math::Rotation& r, const Vertex& v) { return detail::turned(r, v); }

Screen project_origin(const Matrix& m) { return detail::origin(m); }

Screen project_composed_origin(const Matrix& parent, const Matrix& child) {
    return detail::origin_at(math::matrix::composed_translation(parent, child));
}

Visibility clip(const Matrix& m, uint16_t options, const Vertex& v) { return detail::clipped(m, options, v); }

Visibility clip_origin(const Matrix& m, uint16_t options, std::optional<Screen>& taken) {
    return detail::clipped_origin(m, options, taken);
}

Result<Visibility> model(scene::Scene& scene, const Matrix& camera, size_t number) {
    const Matrix world = MORVEK_TRY(scene.world(number));
    // The camera is the parent here, so the composed translation is the model's origin in view
    // space.
    const Matrix m = Matrix::compose(camera, world);
    const scene::Model& model = std::as_const(scene.models)[number];
    return clip(m, model.flags, model.point);
}

}  // namespace morvek_core::visibility
