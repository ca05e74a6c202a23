#include "core/drawing.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/projection.h"

namespace morvek_core::drawing {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::Matrix;

std::string_view debug_text(Step step) {
    const auto names = enum_names(Step{});
    const auto i = static_cast<size_t>(step);
    return i < names.size() ? names[i] : "?";
}

namespace {

const morvek_assets::model::Geometry* first_geometry(const MissionAssets& assets, uint32_t number) {
    const auto& models = assets.numbered_models();
    const auto it = models.find(number);
    return it == models.end() || it->second.empty() ? nullptr : &it->second.front();
}

}  // namespace

Status Drawing::effects(const effects::Effects& output, const MissionAssets& assets, const math::Math& math,
                        const Matrix& camera) {
    const auto* shadow = first_geometry(assets, kShadowModel);
    if (!shadow) return fail("Missing shadow geometry");

    for (const auto& s : output.shadows) {
        math::Rotation r = math.rotate_yxz({s.params[0], s.params[1], s.params[2]});
        for (auto& row : r)
            for (auto& e : row) e = w::to_i16(w::mul32(e, s.size) >> 12);
        Matrix local;
        local.rotation = r;
        local.translation = s.position;
        const Matrix m = Matrix::compose(camera, local);
        if (projection::geometry(m, {0, 0, 0}).point.sz < 20000) bytes += MORVEK_TRY(packets::sdk_plain(*shadow, m));
    }

    for (const auto& wire : output.wires) {
        bytes += uint32_t(wire.segments.size()) * 20u;
        if (!wire.drawn_hook) continue;
        const auto& [hook, flag] = *wire.drawn_hook;
        far = flag;
        if (const auto* g = first_geometry(assets, kHookModel))
            bytes += MORVEK_TRY(packets::draw_tmd(*g, Matrix::compose(camera, hook), flag));
    }

    for (const auto& d : output.drawings) bytes += d.bytes();
    bytes += 32u * uint32_t(output.fades.size()) + 24u * uint32_t(output.texture_moves.size());
    return {};
}

void Drawing::finish(int32_t counter) {
    if (counter % int32_t(kSampleInterval) == 0 && step == Step::Normal) sampled = std::min(bytes, kSampleLimit);
}

}  // namespace morvek_core::drawing
