/*
 * Bounds-checks patches, applies them in place to a flat list of triangles, and parses the
 * built-in table on first use. Applying a patch changes neither the number nor the order of the
 * vertices, so a list that runs parallel to them, such as skin influences, still matches
 * afterwards.
 */
#include "pc/visuals/model_patch.h"

#include <cmath>

#include "assets/json_read.h"

namespace morvek_pc::visuals::model_patch {

namespace {

// Patches move geometry in model units; anything larger is no correction.
constexpr float kLargest = 1'000'000.0f;

// NaN and both infinities fail here, whatever the limits; the limits themselves pass.
bool within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

template <size_t N>
bool all_within(const std::array<float, N>& values, float low, float high) {
    for (const float v : values)
        if (!within(v, low, high)) return false;
    return true;
}

}  // namespace

// The built-in corrections: four textures of the first part of actor model
// 0x94 moved 256 units along z.
const std::string_view kCorrections = R"({"actors/0094/0": [
  {"texture": "a518880edf0eedc6595709758e889fe4", "translation": [0, 0, 256]},
  {"texture": "f50ea08b4d22da75b867b8abb08e701f", "translation": [0, 0, 256]},
  {"texture": "1857872f41c40487a5a64586501193c0", "translation": [0, 0, 256]},
  {"texture": "199df0af4bdf4b468852f9f9c5bcd8e2", "translation": [0, 0, 256]}
]})";

Status Patch::validate() const {
    if (!all_within(translation, -kLargest, kLargest)) return morvek_assets::fail("Invalid model patch translation");
    if (corners) {
        for (const auto& corner : *corners) {
            if (!all_within(corner.position, -kLargest, kLargest) || !all_within(corner.uv, 0.0f, 1.0f) ||
                !all_within(corner.color, 0.0f, 2.0f))
                return morvek_assets::fail("Invalid model patch position, UV or color");
        }
    }
    return {};
}

void Patch::apply(std::span<render_mesh::Vertex> vertices, std::span<const models::Material> materials) const {
    const auto move = [&](render_mesh::Vertex& v) {
        for (size_t axis = 0; axis < 3; ++axis) v.position[axis] += translation[axis];
    };
    // One or two vertices left over after the last whole triangle are never touched.
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        const uint32_t m = vertices[t].material;
        // Zero means no material, so it is refused before m - 1 is used as an index.
        if (m == 0 || m - 1 >= materials.size()) continue;
        const auto& material = materials[m - 1];
        if (!material.region || material.identity != texture) continue;
        const auto triangle = vertices.subspan(t, 3);
        if (!corners) {
            for (auto& v : triangle) move(v);
            continue;
        }
        // Each vertex takes the first corner at its position, so the triangle may start at any of
        // the three. The search stops at the first miss, which is why testing found[2] alone
        // proves that all three matched.
        std::array<const Corner*, 3> found{};
        for (size_t i = 0; i < 3; ++i) {
            for (const auto& corner : *corners) {
                if (corner.position == triangle[i].position) {
                    found[i] = &corner;
                    break;
                }
            }
            if (!found[i]) break;
        }
        if (!found[2]) continue;
        const auto& region = *material.region;
        for (size_t i = 0; i < 3; ++i) {
            auto& v = triangle[i];
            // The v axis flips and the result lands on texel centres: uv (0.5, 0.25) in a 64 by 32
            // region at (128, 0) gives 0.5 * 64 + 128 - 0.5 = 159.5 and 0.75 * 32 + 0 - 0.5 =
            // 23.5.
            v.uv = {found[i]->uv[0] * float(region.width) + float(region.u) - 0.5f,
                    (1.0f - found[i]->uv[1]) * float(region.height) + float(region.v) - 0.5f};
            v.color = found[i]->color;
            move(v);
        }
    }
}

const Result<Patches>& corrections() {
    static const Result<Patches> table = []() -> Result<Patches> {
        auto parsed = morvek_assets::codec::read_json<Patches>(kCorrections);
        // A failed parse is kept like a good one, so later calls return the same error without
        // parsing again.
        if (!parsed.ok()) return morvek_assets::fail("built-in model corrections");
        return parsed;
    }();
    return table;
}

}  // namespace morvek_pc::visuals::model_patch
