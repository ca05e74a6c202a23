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
#include "pc/visuals/interpolation.h"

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

struct Emitters {
    std::map<catalog::Region, std::array<float, 4>> regions;
    std::map<std::string, std::array<float, 4>> identities;
    // The rule that decides each model identity that gives light.
    std::map<std::string, Rule> lamps;

    // The emitters of the sources under the rules, tried from the last to
    // the first per model (a disabled match excludes it). Finding the
    // emitting texels is not in this build: a selected model's light stands
    // at its origin plus the rule's offset.
    static Emitters create(const catalog::Vram& vram, std::span<const catalog::ModelSource> sources,
                           std::span<const Rule> rules);
    // The light of one placement of the model; none for a model no rule
    // selects.
    std::optional<lighting::Source> source(std::string_view model, const morvek_core::math::Matrix& placement) const;

    // The stage's lamps from its model sources and the light rules: the
    // pack's when `asset_pack` is on and it has them, else the built-in.
    static Emitters build(const morvek_core::game::Game& game, const pack::Pack& pack, bool asset_pack);
    // The lamps of the stage's own models, placed once per stage.
    std::vector<lighting::Source> stage_sources;

    // The light sources of every lamp for the current poses.
    std::vector<lighting::Source> sources(const morvek_core::game::Game& game) const;
    // The lamps a drawn character or hinged part carries, added to `out`
    // (the visitor of the character and hinged part walks). Not in this
    // build: no part carries a lamp.
    void sources_presented(const interpolation::Part& key, const morvek_core::math::Matrix& matrix,
                           std::vector<lighting::Source>& out) const;
};

}  // namespace morvek_pc::visuals::lights
