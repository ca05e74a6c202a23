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
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::models {
class Models;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}
namespace morvek_pc::settings::motion {
struct Motion;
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
// with them. Secondary motion is not simulated in this build: no part gets
// a deformation.
struct Deformation {
    std::vector<BoundRule> rules;  // the first four count
    Offsets offsets{};
    std::array<std::array<float, 3>, 3> inverse{};  // of the part's rotation
    std::array<float, 3> translation{};

    // Nothing when the rotation is singular (|determinant| <= 1e-4).
    static std::optional<Deformation> create(std::span<const BoundRule> rules, const Offsets& offsets,
                                             const morvek_core::math::Matrix& matrix);
    // Moves one vertex; false when its normal ends zero.
    bool vertex(render_mesh::Vertex& vertex) const;
};

// The built-in table with every entry of the pack's motion section over it
// when `use_pack` is on. The built-in table is empty in this build.
Rules rules(const pack::Pack& pack, bool use_pack);

// The secondary-motion springs of the drawn parts, keyed by part and
// rule. Not in this build: no spring is kept.
struct Motion {
    Poses poses;  // sampled by the view for the frame it draws

    // No spring is kept in this build and the poses are sampled afresh for
    // every frame, so nothing is written.
    MORVEK_NO_FIELDS()
    bool operator==(const Motion&) const = default;

    // Ties the springs kept for a part to the part as the restored game
    // draws it.
    void rebind(const interpolation::Part& /*key*/, const interpolation::Matrix& /*matrix*/) {}

    // Drops every spring.
    void clear() {}

    // Advances the springs one update of the game.
    void tick(const morvek_core::game::Game&, const models::Models&, const interpolation::Frame* /*frame*/,
              const settings::motion::Motion&) {}
    // The poses `blend` of the way from the previous update to the last.
    Poses sample(float /*blend*/) const { return {}; }
};

}  // namespace morvek_pc::visuals::motion
