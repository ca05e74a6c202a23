#include "pc/visuals/lights.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assets/json_read.h"
#include "core/game/game.h"
#include "pc/visuals/pack/pack.h"
#include "pc/render_mesh/stage.h"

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

// Without detection nothing is measured: a lamp gives warm white.
constexpr std::array<float, 3> kUnmeasuredColor{1.0f, 0.88f, 0.7f};
constexpr float kLampRange = 12000.0f;

bool finite_within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

bool hex_identity(const std::string& text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

}  // namespace

morvek_assets::Status Rule::validate() const {
    bool ok = model || !name_contains.empty() || texture;
    ok = ok && (!texture || hex_identity(*texture));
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
    if (model) {
        if (source.key != *model) return false;
    } else if (upper(source.label).find(upper(name_contains)) == std::string::npos) {
        return false;
    }
    if (!texture) return true;
    for (const auto& geometry : source.geometry) {
        for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
            const auto region = catalog::face_region(vram, face);
            if (!region) continue;
            const auto found = regions.find(*region);
            if (found != regions.end() && found->second == *texture) return true;
        }
    }
    return false;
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
    if (use_pack && pack_rules) return *pack_rules;
    return defaults();
}

const Rule* select(std::span<const Rule> rules, const catalog::ModelSource& source, const catalog::Vram& vram,
                   const catalog::Regions& regions) {
    for (auto it = rules.rbegin(); it != rules.rend(); ++it)
        if (it->matches(source, vram, regions)) return it->enabled ? &*it : nullptr;
    return nullptr;
}

Emitters Emitters::create(const catalog::Vram& vram, std::span<const catalog::ModelSource> sources,
                          std::span<const Rule> rules) {
    Emitters out;
    // Faces are hashed only when a rule asks for a texture.
    bool textured = false;
    for (const Rule& rule : rules) textured = textured || rule.texture.has_value();
    const catalog::Regions regions = textured ? catalog::model_regions(vram, sources) : catalog::Regions{};
    for (const auto& source : sources)
        if (const Rule* rule = select(rules, source, vram, regions)) out.lamps.insert_or_assign(source.key, *rule);
    return out;
}

std::optional<lighting::Source> Emitters::source(std::string_view model, const morvek_core::math::Matrix& placement) const {
    const auto found = lamps.find(std::string(model));
    if (found == lamps.end()) return std::nullopt;
    const Rule& rule = found->second;
    std::array<float, 3> position{};
    for (size_t row = 0; row < 3; ++row) {
        float sum = float(placement.translation[row]);
        for (size_t column = 0; column < 3; ++column)
            sum += float(placement.rotation[row][column]) / 4096.0f * rule.offset[column];
        position[row] = sum;
    }
    const std::array<float, 3> color = rule.color.value_or(kUnmeasuredColor);
    lighting::Source out;
    out.label = rule.label.value_or(found->first);
    out.light.position = position;
    out.light.color = {color[0] * rule.emission, color[1] * rule.emission, color[2] * rule.emission};
    out.light.radius = kLampRange * rule.radius_scale;
    out.light.flame = rule.flame;
    return out;
}

// The main game's stage models through the same emitters as the second
// game's.
Emitters Emitters::build(const morvek_core::game::Game& game, const pack::Pack& pack, bool asset_pack) {
    const auto sources = catalog::models(game.assets);
    return create(game.assets.vram, sources, rules(pack.lights, asset_pack));
}

std::vector<lighting::Source> Emitters::sources(const morvek_core::game::Game&) const { return {}; }

void Emitters::sources_presented(const interpolation::Part&, const morvek_core::math::Matrix&,
                                 std::vector<lighting::Source>&) const {}

}  // namespace morvek_pc::visuals::lights
