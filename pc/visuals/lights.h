// The lamps of one loaded stage: the emission of light-emitting textures,
// by texture-memory region and by texture identity (colour multiplier and
// threshold), and the lamp light sources of the frame.
//
// Lamps are ordinary textured models recognised by light rules: by a word
// of their label, their exact model identity or a texture they show. Rules
// are tried from the last to the first and the first that matches decides,
// so a later rule overrides an earlier one, and a disabled one switches an
// earlier one off for what it matches.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/lighting/light.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::lights {

struct Rule {
    std::string name_contains{};         // in the label, ASCII case folded; unused with `model`
    std::optional<std::string> model{};  // exact model identity
    std::optional<std::string> texture{};  // shown on a drawn face; detection samples only those
    std::optional<std::string> label{};  // of the light; else the model's
    bool enabled = true;                 // false: the models it decides get no lamp
    float threshold = 0.65f;             // smallest luminance of lamp light
    float emission = 1.0f;
    bool emit_caps = false;              // also faces pointing mostly up or down
    bool flame = true;
    float radius_scale = 1.0f;           // of a 12,000-unit range
    std::optional<std::array<float, 3>> color{};  // fixed; else measured
    std::array<float, 3> offset{};       // model units, added to the measured position

    MORVEK_FIELDS(name_contains, model, texture, label, enabled, threshold, emission, emit_caps, flame, radius_scale,
                  color, offset)
    static constexpr bool json_defaults = true;
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Rule&) const = default;

    // "Invalid light rule selector, brightness, radius, color or offset"
    // unless the rule selects something and every value is in range.
    morvek_assets::Status validate() const;
    // Whether the rule selects the source: its identity or label, then, with
    // a texture, a drawn face showing it.
    bool matches(const catalog::ModelSource& source, const catalog::Vram& vram, const catalog::Regions& regions) const;
};

// The built-in rules.
std::vector<Rule> defaults();
// The pack's list in place of the built-in one when `use_pack` is on and
// the pack has one (an empty list: no lamps).
std::vector<Rule> rules(const std::optional<std::vector<Rule>>& pack_rules, bool use_pack);
// The rule that decides a source, tried from the last to the first; none
// when nothing matches or the deciding rule is disabled.
const Rule* select(std::span<const Rule> rules, const catalog::ModelSource& source, const catalog::Vram& vram,
                   const catalog::Regions& regions);

// The built-in table's text.
extern const std::string_view kDefaults;

// The measured lamp of one model, in the model's own space.
struct Emitter {
    std::string label{};                 // the rule's, else the model's
    std::array<float, 3> position{};     // the bright samples' weighted centre plus the rule's offset
    std::array<float, 3> color{};        // the rule's, else measured with its largest channel 1
    float radius_scale = 1.0f;
    bool flame = true;

    bool operator==(const Emitter&) const = default;
};

// (emission, emission, emission, threshold) of the rule that found light in
// a texture.
using Emission = std::array<float, 4>;
using RegionEmission = std::map<catalog::Region, Emission>;

// Samples the model's drawn textured side faces (and caps with
// `emit_caps`; only faces showing the rule's texture when it names one)
// for texels at least as bright as the threshold. Every region with a
// bright sample gets the rule's emission in `region_emission`; the lamp
// stands at the samples' centre weighted by brightness and triangle area.
// None without geometry or without a bright sample.
std::optional<Emitter> detect(const catalog::ModelSource& model, const Rule& rule, const catalog::Vram& vram,
                              const catalog::Regions& regions, RegionEmission& region_emission);

// The identity of a geometry list that a model and its placed instances
// share: its address and length.
struct GeometryKey {
    uintptr_t address = 0;
    size_t length = 0;

    auto operator<=>(const GeometryKey&) const = default;
    static GeometryKey of(std::span<const morvek_assets::model::Geometry> geometry) {
        return {reinterpret_cast<uintptr_t>(geometry.data()), geometry.size()};
    }
};

// The lamps of one loaded stage, built once per stage or settings change.
struct Emitters {
    // The lamps of the stage's own placed models, placed once.
    std::vector<lighting::Source> stage_sources;
    // One per lamp model, found through the geometry list it draws.
    std::map<GeometryKey, Emitter> by_geometry;
    RegionEmission region_emission;
    // The same by texture identity: per identity, the region greatest in
    // region order.
    std::map<std::string, Emission> texture_emission;

    // The lamps of the sources under the rules (the rule deciding each
    // model, tried from the last to the first); a later model drawing the
    // same geometry list replaces an earlier one. No stage sources.
    static Emitters create(const catalog::Vram& vram, std::span<const catalog::ModelSource> sources,
                           std::span<const Rule> rules);
    // The light of a placed part drawing `geometry` under `placement`; none
    // for a list that is no lamp model's.
    std::optional<lighting::Source> source(std::span<const morvek_assets::model::Geometry> geometry,
                                           const morvek_core::math::Matrix& placement) const;
    // The same placed by the presented pose's matrix for the part when the
    // pose holds one.
    std::optional<lighting::Source> source(const interpolation::Part& key,
                                           std::span<const morvek_assets::model::Geometry> geometry,
                                           const morvek_core::math::Matrix& placement,
                                           const interpolation::Frame* presented) const;

    // The main game's stage: its models under the light rules (the pack's
    // when `asset_pack` is on and it has them, else the built-in), then
    // the stage sources of its placed models.
    static Emitters build(const morvek_core::game::Game& game, const pack::Pack& pack, bool asset_pack);
    // The frame's lamps: the stage's, then those on every character's
    // parts (the whole roster re-posed), then on the hinged parts, placed
    // by the presented pose where it holds the part.
    std::vector<lighting::Source> sources_presented(const morvek_core::game::Game& game,
                                                    const interpolation::Frame* presented) const;
    // The same without a presented pose.
    std::vector<lighting::Source> sources(const morvek_core::game::Game& game) const;
};

}  // namespace morvek_pc::visuals::lights
