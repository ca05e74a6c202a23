/*
 * Decides which models are lamps and turns them into lights. Emitters::create goes through the
 * sources, has select pick the deciding rule for each, and passes it to detect, which samples the
 * faces' texels and keeps a brightness-weighted centre and colour in model space. Results are
 * stored under the address and length of the geometry list, so that list must stay where it is
 * while lookups are made. Emitters::source later finds the lamp by that key and moves it into the
 * world with the part's matrix.
 */
#include "pc/visuals/lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "assets/json_read.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::visuals::lights {

// Lanterns by the words of their labels, then by the textures of known
// lamps, which come later and so decide first; "TOROKKO"
// is switched off after "TORO" would take it.
const std::string_view kDefaults = R"([
{"name_contains": "AKARI"},
{"name_contains": "TORO"},
{"name_contains": "ANDON"},
{"name_contains": "CHOCHIN"},
{"name_contains": "LANTERN"},
{"name_contains": "LAMP"},
{"name_contains": "DHIKARI"},
{"name_contains": "CYOUCTIN"},
{"name_contains": "KAGARI"},
{"name_contains": "RANP"},
{"name_contains": "YAMIAKA"},
{"name_contains": "UFO"},
{"name_contains": "TOROKKO", "enabled": false},
{"texture": "ea97e2aed7dbc1878cca3094b93bdead", "label": "Paper lantern", "threshold": 0.65},
{"texture": "10c8ffc4c96a0abc12dcfc86d377cfba", "label": "Paper lantern", "threshold": 0.65},
{"texture": "04a1aa06e603e4a94737d9aebcebc7a2", "label": "Standing lantern", "threshold": 0.65},
{"texture": "e03831dc7c397ebd553ca915a1853b79", "label": "Red paper lantern", "threshold": 0.18},
{"texture": "2454f848b8fb5c41c9109cbc2567a850", "label": "Candle lantern", "threshold": 0.65},
{"texture": "fde8b672dac126a52cc6ce52001a7fb4", "label": "Stone lantern", "threshold": 0.6},
{"texture": "61a65ff9d32766d43fafd42a65da86d7", "label": "Hanging lantern", "threshold": 0.65},
{"texture": "8834cb41438c9e830e1ba5320d6d3c04", "label": "Stone lantern", "threshold": 0.65}
])";

namespace {

// World units before a rule's radius_scale; the accepted scales of 0.1 to 4 give ranges of 1,200
// to 48,000.
constexpr float kLampRange = 12000.0f;
// Sample rows and columns over a triangle: 8 rows of 8, 7 … 1 points.
constexpr int kSampleRows = 8;

// Both bounds are inclusive; infinities and not-a-number fail.
bool finite_within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

// Folds ASCII letters without regard to locale; other bytes pass through unchanged.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// By its model identity, else by a word of its label.
bool selects_identity(const Rule& rule, const catalog::ModelSource& source) {
    // A model identity replaces the label test altogether, so name_contains has no say once model
    // is set.
    if (rule.model) return source.key == *rule.model;
    // An empty word is found in any label, so a rule that names just a texture passes here and
    // must still be narrowed by the caller's texture test.
    return upper(source.label).find(upper(rule.name_contains)) != std::string::npos;
}

// The texture identities the source's drawn faces show.
std::set<std::string> shown_textures(const catalog::ModelSource& source, const catalog::Vram& vram,
                                     const catalog::Regions& regions) {
    // Faces without a region, and regions without a known identity, add nothing. A set suffices
    // because callers ask only whether an identity is present.
    std::set<std::string> out;
    for (const auto& geometry : source.geometry)
        for (const auto& face : render_mesh::draw_tmd_faces(geometry))
            if (const auto region = catalog::face_region(vram, face))
                if (const auto found = regions.find(*region); found != regions.end()) out.insert(found->second);
    return out;
}

}  // namespace

morvek_assets::Status Rule::validate() const {
    // Without this a rule with no selector would match every model, as the empty word is found in
    // every label.
    bool ok = model || !name_contains.empty() || texture;
    ok = ok && (!texture || catalog::image_id_text(*texture));
    ok = ok && finite_within(threshold, 0.05f, 1.0f) && finite_within(emission, 0.0f, 10.0f) &&
         finite_within(radius_scale, 0.1f, 4.0f);
    for (const float o : offset) ok = ok && finite_within(o, -100000.0f, 100000.0f);
    if (color)
        for (const float c : *color) ok = ok && finite_within(c, 0.0f, 4.0f);
    if (!ok) return morvek_assets::fail("Invalid light rule selector, brightness, radius, color or offset");
    return {};
}

bool Rule::matches(const catalog::ModelSource& source, const catalog::Vram& vram,
                   const catalog::Regions& regions) const {
    // The label test comes first because it is cheap, while the texture test walks all the model's
    // faces. The enabled flag is not looked at here.
    if (!selects_identity(*this, source)) return false;
    return !texture || shown_textures(source, vram, regions).contains(*texture);
}

std::vector<Rule> defaults() {
    auto parsed = morvek_assets::codec::read_json<std::vector<Rule>>(kDefaults);
    // The table is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in light rules: %s\n", parsed.error().c_str());
        std::abort();
    }
    return std::move(parsed).value();
}

std::vector<Rule> rules(const std::optional<std::vector<Rule>>& pack_rules, bool use_pack) {
    // A present but empty pack list is returned as it is; a missing one falls back to the built-in
    // rules.
    if (use_pack && pack_rules) return *pack_rules;
    return defaults();
}

const Rule* select(std::span<const Rule> rules, const catalog::ModelSource& source, const catalog::Vram& vram,
                   const catalog::Regions& regions) {
    // The faces are walked once, and only when a texture rule is reached.
    std::optional<std::set<std::string>> shown;
    // With the built-in table, a label containing "TOROKKO" that no texture rule claims meets the
    // disabled "TOROKKO" rule first and ends there, before "TORO" is tried.
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        if (!selects_identity(*it, source)) continue;
        if (it->texture) {
            // Filled at the first texture rule reached and reused by the remaining ones for this
            // source.
            if (!shown) shown = shown_textures(source, vram, regions);
            if (!shown->contains(*it->texture)) continue;
        }
        // The result points into the caller's rules, which must outlive it. A disabled rule ends
        // the search instead of passing on to earlier rules.
        return it->enabled ? &*it : nullptr;
    }
    return nullptr;
}

namespace {

using Float3 = std::array<float, 3>;

Float3 minus(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Running sums over the accepted samples, weighted by brightness × area.
struct Sums {
    // Position is later divided by weight to give the centre. Colour is divided by its own largest
    // channel instead, so there the weight cancels out.
    Float3 position{};
    float weight = 0;
    Float3 color{};
};

// One texel colour word as (red, green, blue) in 0..1; bit 15 ignored.
Float3 channels(uint16_t value) {
    // Five bits per channel with red lowest: 0x001F gives (1, 0, 0) and 0x7FFF gives (1, 1, 1).
    return {float(value & 31) / 31.0f, float((value >> 5) & 31) / 31.0f, float((value >> 10) & 31) / 31.0f};
}

// Clamped before the cast, since converting a float outside the 16-bit range is undefined.
uint16_t texel_coordinate(float value) { return uint16_t(std::clamp(std::round(value), 0.0f, 65535.0f)); }

// Samples one triangle at 36 points; whether any was bright enough.
bool sample_triangle(const morvek_assets::model::Geometry& geometry, const morvek_assets::model::Face& face,
                     std::array<size_t, 3> corners, const Rule& rule, const catalog::Vram& vram, Sums& sums) {
    std::array<Float3, 3> p{};
    std::array<std::array<float, 2>, 3> uv{};
    for (size_t k = 0; k < 3; ++k) {
        const auto& corner = face.corners[corners[k]];
        // A corner naming a missing vertex drops the triangle before anything is added to the
        // sums.
        if (corner.vertex >= geometry.vertices.size()) return false;
        const auto& v = geometry.vertices[corner.vertex];
        p[k] = {float(v[0]), float(v[1]), float(v[2])};
        uv[k] = {float(corner.uv[0]), float(corner.uv[1])};
    }
    // The cross product of two edges gives the normal, and its length is twice the triangle's
    // area.
    const Float3 e1 = minus(p[1], p[0]), e2 = minus(p[2], p[0]);
    const Float3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float area = 0.5f * length;
    // A triangle collapsed to a line or point has no normal, and the divisions by length below
    // would be by zero.
    if (area == 0.0f) return false;
    const float inverse = 1.0f / length;
    // Caps face mostly up or down (negative Y is up).
    const bool side = std::abs(n[1]) / length < 0.5f || !std::isfinite(inverse) || inverse == 0.0f;
    // A side face's normal lies less than 30 degrees from horizontal; at a vertical share of
    // exactly 0.5 it already counts as a cap.
    if (!rule.emit_caps && !side) return false;

    const auto& [a, b, c] = p;
    const auto& [ta, tb, tc] = uv;
    // The face must carry a texture; detect passes only faces for which it found a region.
    const uint16_t page = face.texture->page, palette = face.texture->clut;
    bool lit = false;
    for (int i = 0; i < kSampleRows; ++i) {
        for (int j = 0; j < kSampleRows - i; ++j) {
            // The weights s, t and w belong to corners a, b and c and add up to 1. The first
            // sample has s = t = 0.0416 and w = 0.9168, close to c. At the far edge, i + j = 7, w
            // is still about 0.042, so every sample lies inside the triangle.
            const float s = (float(i) + 0.333f) * 0.125f;
            const float t = (float(j) + 0.333f) * 0.125f;
            const float w = (1.0f - s) - t;
            const uint16_t u = texel_coordinate(w * tc[0] + (t * tb[0] + s * ta[0]));
            const uint16_t v = texel_coordinate(w * tc[1] + (t * tb[1] + s * ta[1]));
            const uint16_t value = vram.texel(page, palette, u, v);
            if (value == 0) continue;  // transparent
            const Float3 rgb = channels(value);
            // Rec. 709 luma weights, applied to the channels as stored. Pure red reaches 0.2126,
            // which passes a threshold of 0.18 but not the default 0.65.
            const float luminance = (0.2126f * rgb[0] + 0.7152f * rgb[1]) + 0.0722f * rgb[2];
            if (luminance < rule.threshold) continue;
            // Each triangle gets 36 samples whatever its size, so the area factor keeps small
            // triangles from counting as much as large ones.
            const float weight = luminance * area;
            for (size_t k = 0; k < 3; ++k) {
                sums.position[k] += (w * c[k] + (t * b[k] + s * a[k])) * weight;
                sums.color[k] += rgb[k] * weight;
            }
            sums.weight += weight;
            lit = true;
        }
    }
    return lit;
}

}  // namespace

std::optional<Emitter> detect(const catalog::ModelSource& model, const Rule& rule, const catalog::Vram& vram,
                              const catalog::Regions& regions, RegionEmission& region_emission) {
    if (model.geometry.empty()) return std::nullopt;
    Sums sums;
    for (const auto& geometry : model.geometry) {
        for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
            const auto region = catalog::face_region(vram, face);
            if (!region || face.corners.size() < 3) continue;
            if (rule.texture) {
                const auto identity = regions.find(*region);
                if (identity == regions.end() || identity->second != *rule.texture) continue;
            }
            // A four-cornered face is split along the edge between corners 1 and 2.
            bool lit = sample_triangle(geometry, face, {0, 1, 2}, rule, vram, sums);
            // The call stands before the "or" so that the second triangle is sampled even when the
            // first was lit; the other order would skip it and lose its share of the sums.
            if (face.corners.size() == 4) lit = sample_triangle(geometry, face, {1, 3, 2}, rule, vram, sums) || lit;
            // Regions can be shared between models, and the last lit face written decides the
            // region's emission.
            if (lit) region_emission.insert_or_assign(*region, Emission{rule.emission, rule.emission, rule.emission,
                                                                        rule.threshold});
        }
    }
    // No accepted sample leaves the weight at 0; leaving here also protects the division below.
    if (!(sums.weight > 0.0f)) return std::nullopt;
    Emitter out;
    out.label = rule.label.value_or(model.label);
    // The offset is added in model space, so it turns with the part when the lamp is placed.
    for (size_t k = 0; k < 3; ++k) out.position[k] = sums.position[k] / sums.weight + rule.offset[k];
    if (rule.color) {
        out.color = *rule.color;
    } else {
        // Sums of (6, 3, 1.5) become (1, 0.5, 0.25). The small floor prevents a division by zero.
        const float largest = std::max({sums.color[0], sums.color[1], sums.color[2], 0.0001f});
        for (size_t k = 0; k < 3; ++k) out.color[k] = sums.color[k] / largest;
    }
    out.radius_scale = rule.radius_scale;
    out.flame = rule.flame;
    return out;
}

Emitters Emitters::create(const catalog::Vram& vram, std::span<const catalog::ModelSource> sources,
                          std::span<const Rule> rules) {
    Emitters out;
    if (rules.empty()) return out;
    // Built once from all the sources, then shared by rule selection, sampling and the identity
    // table.
    const catalog::Regions regions = catalog::model_regions(vram, sources);
    for (const auto& source : sources) {
        const Rule* rule = select(rules, source, vram, regions);
        if (!rule || source.geometry.empty()) continue;
        if (auto emitter = detect(source, *rule, vram, regions, out.region_emission))
            out.by_geometry.insert_or_assign(GeometryKey::of(source.geometry), std::move(*emitter));
    }
    // Ascending region order, so the greatest region of an identity is the
    // one kept.
    for (const auto& [region, emission] : out.region_emission)
        if (const auto identity = regions.find(region); identity != regions.end())
            out.texture_emission.insert_or_assign(identity->second, emission);
    return out;
}

std::optional<lighting::Source> Emitters::source(std::span<const morvek_assets::model::Geometry> geometry,
                                                 const morvek_core::math::Matrix& placement) const {
    // Leaves early when there is nothing to look up; create stores no lamp for an empty list.
    if (geometry.empty() || by_geometry.empty()) return std::nullopt;
    const auto found = by_geometry.find(GeometryKey::of(geometry));
    if (found == by_geometry.end()) return std::nullopt;
    const Emitter& emitter = found->second;
    const auto& [x, y, z] = emitter.position;
    lighting::Source out;
    out.label = emitter.label;
    out.light.flame_size = 0;
    for (size_t row = 0; row < 3; ++row) {
        const auto& r = placement.rotation[row];
        // Rotation entries are fixed point with 4096 as 1. With a row of (4096, 0, 0), x = 100 and
        // a translation of 50, the coordinate becomes 150.
        constexpr float kUnit = 0.000244140625f;  // 1 / 4096
        out.light.position[row] = ((float(r[0]) * kUnit * x + float(r[1]) * kUnit * y) + float(r[2]) * kUnit * z) +
                                  float(placement.translation[row]);
    }
    out.light.color = emitter.color;
    // A radius_scale of 0.5 gives 6,000. Scaling held in the placement matrix moves the lamp's
    // centre but leaves the radius alone.
    out.light.radius = emitter.radius_scale * kLampRange;
    out.light.flame = emitter.flame;
    return out;
}

std::optional<lighting::Source> Emitters::source(const interpolation::Part& key,
                                                 std::span<const morvek_assets::model::Geometry> geometry,
                                                 const morvek_core::math::Matrix& placement,
                                                 const interpolation::Frame* presented) const {
    // Tested before the presented matrix is fetched, so parts that are no lamps cost one map
    // lookup and no search of the pose.
    if (geometry.empty() || !by_geometry.contains(GeometryKey::of(geometry))) return std::nullopt;
    return source(geometry, interpolation::Frame::transform(presented, key, placement));
}

}  // namespace morvek_pc::visuals::lights
