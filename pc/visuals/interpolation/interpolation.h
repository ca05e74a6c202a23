// The key of one drawn model part, shared by every system that follows
// parts from frame to frame, and the frame of blended part matrices that
// the renderers draw. The key's variant order and field order decide the
// order of every map keyed by it and its binary form in save states.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/flat_map.h"
#include "core/math/math.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::death::blood {
struct Presented;
}

namespace morvek_pc::visuals::interpolation {

using morvek_core::math::Matrix;
using morvek_core::math::vector::Vector3;

// The death system's presented blood, shared and never changed while shared.
// Files that encode or compare the records below include
// pc/visuals/death/blood.h.
using SharedPresented = std::shared_ptr<const death::blood::Presented>;

namespace part {

// A moving stage object of a tile mission, by its placement index.
struct StageObject {
    static constexpr std::string_view variant_name = "StageObject";
    size_t index = 0;

    MORVEK_FIELDS(index)
    auto operator<=>(const StageObject&) const = default;
};

// One body part or carried attachment of an actor: the actor's identity,
// the part's scene node (or the attachment's), its model number and
// whether it belongs to a re-posed copy of the actor.
struct Actor {
    static constexpr std::string_view variant_name = "Actor";
    size_t owner = 0;
    size_t node = 0;
    int16_t model = 0;
    bool rendered = false;

    MORVEK_FIELDS(owner, node, model, rendered)
    auto operator<=>(const Actor&) const = default;
};

// One leaf (0 or 1) of a hinged prop, with the leaf's model key.
struct Hinged {
    static constexpr std::string_view variant_name = "Hinged";
    size_t prop = 0;
    size_t leaf = 0;
    size_t model = 0;

    MORVEK_FIELDS(prop, leaf, model)
    auto operator<=>(const Hinged&) const = default;
};

// One piece of a character drawn through the appearance library.
struct Appearance {
    static constexpr std::string_view variant_name = "Appearance";
    size_t owner = 0;
    size_t piece = 0;
    bool flag = false;

    MORVEK_FIELDS(owner, piece, flag)
    auto operator<=>(const Appearance&) const = default;
};

}  // namespace part

// Ordered by variant first, then field by field.
using Part = std::variant<part::StageObject, part::Actor, part::Hinged, part::Appearance>;

// The keys' order, with the comparison of two actor parts, which nearly
// every key is, made without a visit of the variant.
struct PartOrder {
    [[gnu::always_inline]] bool operator()(const Part& a, const Part& b) const {
        const auto* x = std::get_if<part::Actor>(&a);
        const auto* y = std::get_if<part::Actor>(&b);
        if (x && y) return *x < *y;
        return a < b;
    }
};

// Part matrices and actors' roots in key order, kept flat: a snapshot is
// rewritten in place every update. Their forms are those of maps.
using Parts = morvek_assets::FlatMap<Part, Matrix, PartOrder>;
using Roots = morvek_assets::FlatMap<size_t, Vector3<int32_t>>;

// The actor a key of an actor part or appearance piece belongs to.
std::optional<size_t> owner(const Part& key);

// What one displayed frame draws: the matrix of each part, per hinged leaf
// of the latest update its model key, its matrix then and the matrix to
// draw, the camera view and the death system's presented blood.
struct Frame {
    Parts parts;
    std::vector<std::tuple<size_t, Matrix, Matrix>> hinges;
    Matrix view;
    std::optional<SharedPresented> presented;

    MORVEK_FIELDS(parts, hinges, view, presented)
    // The presented blood compares by value.
    bool operator==(const Frame&) const;

    // The frame's matrix for the part when there is a frame holding it,
    // else the live matrix.
    static Matrix transform(const Frame* frame, const Part& key, const Matrix& live);

    // The drawn matrix of the first hinge entry with the leaf's model key
    // whose matrix then equals the live one exactly, else the live matrix.
    Matrix hinged(size_t model, const Matrix& live) const;
};

// The state after one update: the world matrix of every rendered part, the
// root of every actor, the camera view and what decides whether the view
// may be blended.
struct Snapshot {
    uint64_t tick = 0;
    Parts parts;
    Roots roots;
    Matrix view;
    bool cinematic = false;
    int16_t cinematic_id = 0;
    uint32_t camera_mode = 0;
    std::optional<SharedPresented> presented;

    MORVEK_FIELDS(tick, parts, roots, view, cinematic, cinematic_id, camera_mode, presented)
    bool operator==(const Snapshot&) const;

    // The main game's capture after an update, keyed exactly as the
    // renderers' walks key their parts (interpolation/dravel.cpp). The game
    // is left unchanged.
    static Snapshot create(const morvek_core::game::Game& game);
};

// The latest snapshot and, when the two belong to consecutive updates of
// one continuous scene, the one before it.
struct History {
    std::optional<Snapshot> previous;
    std::optional<Snapshot> current;

    MORVEK_FIELDS(previous, current)
    bool operator==(const History&) const = default;

    // Appends a snapshot; the former current one stays as previous only when
    // the new one continues it (next tick, same cinematic flag and number).
    void record(Snapshot snapshot);
    // Drops both snapshots and makes the given one current, so that nothing
    // is blended across a jump.
    void reset_to(Snapshot snapshot);
    // The main game's snapshot recorded, or reset to (interpolation/dravel.cpp).
    void tick(const morvek_core::game::Game& game);
    void reset(const morvek_core::game::Game& game);

    // The frame at fraction t from the previous update to the current one,
    // or nothing when the live state is to be drawn.
    std::optional<Frame> sample(uint64_t tick, float t) const;
    // The owner's root between the two updates, or nothing.
    std::optional<std::array<float, 3>> root(uint64_t tick, size_t owner, float t) const;
    // Merges the death system's frame into the current snapshot.
    void present(uint64_t tick, const Frame& frame);
};

// Whether two points lie at most limit apart (squared, in single precision).
bool close(const Vector3<int32_t>& a, const Vector3<int32_t>& b, float limit);

// ---------------------------------------------------------------------------
// Blending in single precision

// A float transform: four columns (x axis, y axis, z axis, w) of four f32.
using Column = std::array<float, 4>;
using Transform = std::array<Column, 4>;
// x, y, z, w.
using Quaternion = std::array<float, 4>;

struct Decomposition {
    std::array<float, 3> scale{};  // the x scale carries the sign of the determinant
    Quaternion rotation{};
    std::array<float, 3> translation{};
};

// Rotation columns divided by 4096, translation as is.
Transform to_float(const Matrix& m);
// Rounded halves away from zero; rotation clamped to 16 bits, translation
// saturated to 32 bits, not-a-number to 0.
Matrix to_fixed(const Transform& m);
float determinant(const Transform& m);
Decomposition decompose(const Transform& m);
Transform compose(const Decomposition& d);
// The 4x4 inverse.
Transform inverse(const Transform& m);

// The matrix at fraction t from a to b; the ends are a and b exactly.
Matrix blend(const Matrix& a, const Matrix& b, float t);
// Scale and translation blended linearly, rotation along the shorter arc;
// degenerate input gives b.
Transform blend_affine(const Transform& a, const Transform& b, float t);
// The view between two camera-to-world transforms, its translation rebuilt
// from its rounded rotation.
Matrix blend_view(const Transform& previous, const Transform& current, float t);
// The unit quaternion of the transform's rotation.
Quaternion rotation(const Transform& m);

}  // namespace morvek_pc::visuals::interpolation
