// Secondary-motion rules: which region of a model part swings behind the
// animated pose, driven by which point and bounded how far. Purely cosmetic;
// rules come from the built-in table and from artwork packs, which users
// download, so their JSON form is strict: every key known, the six that
// describe the region required.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/settings/motion.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::render_mesh {
class ModelSet;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::motion {

// Which settings switch enables a rule.
enum class Kind : uint8_t { Hair, Cloth, Equipment };
MORVEK_ENUM_NAMES(Kind, "hair", "cloth", "equipment")

struct Rule {
    Kind kind = Kind::Hair;
    std::array<float, 3> axis{};    // unit direction in the part's model space
    float start = 0;                // distance along axis where the weight leaves 0
    float end = 0;                  // where it reaches 1
    std::array<float, 3> anchor{};  // point whose world motion drives the spring
    float limit = 0;                // largest displacement, model units
    bool absolute = false;          // measure the distance without its sign
    std::vector<std::string> materials;  // texture identities moved; empty: all

    MORVEK_FIELDS(kind, axis, start, end, anchor, limit, absolute, materials)
    static constexpr size_t json_required = 6;
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Rule&) const = default;

    // Every number finite and within 100000, the axis of length 0.99 to
    // 1.01 (used as it is), a region at least one unit long, a limit above
    // 0, at most a quarter of the region and at most 100, and at most 64
    // materials. Packs come from downloads and rules travel in save states,
    // so every read checks this.
    morvek_assets::Status validate() const;
};

// A rule bound to one model part: the material numbers (1 + the position in
// the model set's material list, as render vertices carry them) it moves.
struct BoundRule {
    Rule rule;
    std::optional<std::vector<uint32_t>> materials;  // absent: every material

    // Nothing when the rule names materials and none of the list matches.
    static std::optional<BoundRule> create(const Rule& rule, std::span<const models::Material> materials);
    bool affects(uint32_t material) const;
    bool operator==(const BoundRule&) const = default;
};

using Rules = std::map<std::string, std::vector<Rule>>;  // model identity → rules

using Offsets = std::array<std::array<float, 3>, 4>;  // world units, by rule slot

// The secondary-motion displacements of one drawn part for a frame, and the
// geometry identity of the part they were simulated for.
struct Pose {
    Offsets offsets{};
    models::Identity identity = 0;
    bool operator==(const Pose&) const = default;
};

// The displayed parts' poses of one frame.
using Poses = std::map<interpolation::Part, Pose>;

// A part's displacements applied to its posed vertices, the normals bent
// with them by the inverse transpose of the deformation's Jacobian. The
// GPU posing pass computes the same formula.
struct Deformation {
    std::vector<BoundRule> rules;  // the first four count
    Offsets offsets{};
    std::array<std::array<float, 3>, 3> inverse{};  // of the part's rotation, rows
    std::array<float, 3> translation{};

    // Nothing when the rotation is singular (|determinant| <= 1e-4).
    static std::optional<Deformation> create(std::span<const BoundRule> rules, const Offsets& offsets,
                                             const morvek_core::math::Matrix& matrix);
    // Moves one posed vertex and bends its normal; false when its normal
    // ends zero.
    bool vertex(render_mesh::Vertex& vertex) const;
};

// The built-in table with every entry of the pack's motion section over it
// (a whole list per key) when `use_pack` is on.
Rules rules(const pack::Pack& pack, bool use_pack);

// The built-in table's document: pretty-printed JSON, two-space indents,
// "absolute" only where true.
std::string_view builtin_rules();

// A rule slot's position in its part's bound-rule list; at most four rules
// of a part move.
inline constexpr size_t kSlots = 4;

// One spring's drive for one tick.
struct Input {
    interpolation::Part part;
    size_t slot = 0;  // 0-3
    models::Identity identity = 0;
    std::array<float, 3> anchor{};  // the rule's anchor in world space
    float limit = 0;                // the rule's limit scaled by strength

    // The inputs of one part's first four bound rules whose kind is on.
    static void append(std::vector<Input>& inputs, const interpolation::Part& part, models::Identity identity,
                       const morvek_core::math::Matrix& matrix, std::span<const BoundRule> rules,
                       const settings::motion::Motion& settings);
};

// One damped spring, in world units.
struct Spring {
    models::Identity identity = 0;  // not written: zero after a restore until rebound
    std::array<float, 3> anchor{};
    std::array<float, 3> anchor_velocity{};  // units per second
    std::array<float, 3> velocity{};
    std::array<float, 3> previous{};  // displacement at the start of the last tick
    std::array<float, 3> current{};   // and at its end

    MORVEK_FIELDS(anchor, anchor_velocity, velocity, previous, current)
    bool operator==(const Spring&) const = default;
};

// Whether any secondary motion runs: a strength and at least one kind.
bool active(const settings::motion::Motion& settings);

// The secondary-motion springs of the drawn parts, one per (part, rule
// slot), advanced exactly once per simulation tick. Cosmetic: nothing here
// reaches the simulation.
struct Motion {
    using Key = std::pair<interpolation::Part, size_t>;  // part, slot
    // One update considers this many inputs, so it costs at most this many
    // look-ups and four substeps each.
    static constexpr size_t kMaxSprings = 256;

    std::optional<uint64_t> last_tick;  // of the last update
    std::map<Key, Spring> springs;
    std::optional<settings::motion::Motion> settings;  // of the last update; not written

    MORVEK_FIELDS(last_tick, springs)
    bool operator==(const Motion&) const = default;

    // At most 256 springs, slots 0-3 and every stored number finite:
    // restored springs index the four pose offsets and reach every deformed
    // vertex.
    morvek_assets::Status validate() const;

    // Gathers the inputs of every drawn part with bound rules (none when
    // secondary motion is off) and updates with the game's tick.
    void tick(const morvek_core::game::Game& game, const render_mesh::ModelSet& models,
              const interpolation::Frame* frame, const settings::motion::Motion& settings);
    // Advances the springs to `tick`: a tick is integrated once, a gap in
    // the ticks restarts every spring, and springs without an input die.
    void update(uint64_t tick, std::span<const Input> inputs, const settings::motion::Motion& settings);
    // Each part's displacements `t` of the way from the previous tick to
    // the last (a non-finite t counts as 1).
    Poses sample(float t) const;
    // Whether the last update was at `tick` with these settings.
    bool current(uint64_t tick, const settings::motion::Motion& settings) const;
    // After a restore: every spring of a drawn part takes the part's
    // geometry identity, so it continues instead of resetting.
    void rebind(const morvek_core::game::Game& game, const render_mesh::ModelSet& models,
                const interpolation::Frame* frame);
    // The same from inputs gathered by the caller.
    void rebind_inputs(std::span<const Input> inputs);

    // Drops every spring and the last tick.
    void clear() { *this = Motion{}; }
};

}  // namespace morvek_pc::visuals::motion
