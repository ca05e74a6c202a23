// The cosmetic blood state: drops, pools, wounds and weapon coatings that
// follow the game's blood effects. Not in this build: nothing is kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/decals.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/blood/drops.h"
#include "pc/visuals/blood/gush.h"
#include "pc/visuals/blood/severed.h"
#include "pc/visuals/blood/storage.h"
#include "pc/visuals/blood/wounds.h"
#include "pc/visuals/call_log.h"
#include "pc/visuals/interpolation.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/weapons.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::models {
class Models;
struct Meshes;
}
namespace morvek_pc::visuals::motion {
struct Pose;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::visuals::blood {

using Point = std::array<float, 3>;

using storage::Mark;

// A pool still spreading on the ground.
struct Pool {
    std::array<Point, 4> corners{};  // (-,-), (+,-), (-,+), (+,+)
    bool player = false;             // the player's own: the `player_death` setting governs it
    std::vector<render_mesh::Vertex> vertices;
    MORVEK_FIELDS(corners, player, vertices)
    bool operator==(const Pool&) const = default;
};

// Blood running down from a stain.
struct Runoff {
    Point position{};
    Point normal{};
    float size = 0;
    MORVEK_FIELDS(position, normal, size)
    bool operator==(const Runoff&) const = default;
};

using Matrices = std::map<interpolation::Part, morvek_core::math::Matrix>;

// Where one body part carrying attached blood is drawn this frame.
struct Attached {
    const models::Meshes* meshes = nullptr;
    models::Identity identity = 0;
    morvek_core::math::Matrix matrix;
};

// What runoff runs over: the stage, and the actors' bodies when given.
struct Receivers {
    const surfaces::Surfaces* surfaces = nullptr;
};

struct Blood {
    settings::blood::Blood configuration;  // the group last adopted
    std::map<uint64_t, Pool> pools;        // by source key; the largest is the player's death pool
    std::map<uint64_t, bool> pool_flags;   // by source key: whether the player's setting governs it
    storage::Marks marks;                  // resting marks, oldest first
    std::vector<wounds::Wound> wounds;     // bleeding wounds, oldest first
    std::map<uint64_t, gush::Gush> gushes;  // by actor key
    weapons::Weapons weapons;              // blood coats on weapon parts
    std::vector<Drop> drops;               // flying, in spawning order
    std::vector<Runoff> runoff;
    std::optional<uint64_t> runoff_tick;   // the update runoff last advanced to
    uint32_t random = 0;                   // the state of the marks' draws
    mutable CallLog log;  // const operations record too

    MORVEK_FIELDS(configuration, pools, pool_flags, marks, wounds, gushes, weapons, drops, runoff, runoff_tick,
                  random)
    bool operator==(const Blood&) const = default;

    // Into a rewind frame: its binary form, the stored marks' pages and
    // attached marks shared by identity.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Restyles, drops or trims the stored marks and clears weapon coatings
    // as the options require.
    void configure(const settings::blood::Blood& settings);
    // Removes every mark, drop and coating; nothing is stored yet.
    void clear() {}
    // The marks bound to a model set's parts are let go when the set is
    // replaced. Not built yet: nothing is bound to a model set.
    void invalidate_models() {}

    // A pool over the four corners for the source key, projected or updated:
    // with `player` the `player_death` setting governs it, else the death
    // style or `retain_original`; with `settle` it leaves the live pools
    // and becomes a stored mark.
    void surface_pool(const std::array<Point, 4>& corners, uint64_t key, const render_effects::QuadTexture& texture,
                      bool player, bool settle);
    // Runoff one update on: three texture regions (of which `count` are
    // used), what it runs over, and the stored-mark limit.
    void advance_runoff(uint64_t tick, const std::array<render_effects::QuadTexture, 3>& textures, size_t count,
                        const Receivers& receivers, uint16_t limit);
    // Starts runoff at the hit, of the stain's size.
    void start_runoff(const surfaces::Surfaces::Hit& hit, float size);
    // A modern stain of the size at the hit, its shape drawn from `seed`.
    std::optional<Mark> project_contact(const surfaces::Surfaces::Hit& hit, float size, uint32_t seed) const;
    // An original-style stain at the hit: a box of half-extents `width`
    // along `tangent` and `height` across it, reaching `radius` around the
    // hit and `depth` into the surface.
    std::optional<Mark> project_original(const surfaces::Surfaces::Hit& hit, const Point& tangent, float width,
                                         float height, float radius, float depth,
                                         const render_effects::QuadTexture& texture, settings::blood::Style style) const;
    // Textures a flat original-style stain with the region in the style.
    void original_texture(Mark& mark, const render_effects::QuadTexture& texture, settings::blood::Style style) const;
    // Stores the mark, the oldest dropped beyond `limit` marks or the
    // vertex budget.
    void retain(Mark mark, size_t limit) { marks.insert(std::move(mark), limit); }

    // The operations the second game's wound host calls one by one. Not in
    // this build beyond the gush map: each records its call and changes
    // nothing else.

    // Keeps the gushes whose actor key and gush satisfy `keep`.
    void retain_gushes(const std::function<bool(uint64_t, const gush::Gush&)>& keep);
    // A flowing gush on `part` at `offset` for the actor, unless it has one.
    void start_gush(uint64_t actor, const interpolation::Part& part, const Point& offset);
    // Keeps the body-attached marks whose parts all satisfy `keep`.
    void retain_attached_parts(const std::function<bool(const interpolation::Part&)>& keep);
    // The parts of the current wounds, and those of the body-attached marks.
    std::vector<interpolation::Part> wound_parts() const;
    std::vector<interpolation::Part> attached_parts() const;
    // Places a wound on the face of `parts` hit at `at`; `direction` points
    // towards the attacker (zero: unknown way).
    void wound_body(std::span<const body::BodyPart> parts, const Point& at, const std::optional<Point>& direction,
                    const settings::blood::Blood& settings);
    // Severed pieces and their stumps bleed.
    void emit_severed_sources(std::span<const severed::Source> sources, const Matrices& matrices,
                              const settings::blood::Blood& settings);
    // Wound drips and gush spurts of `tick`, then the drops move against
    // the stage; where drops landed, for a sound.
    std::vector<morvek_core::math::Vector3<int32_t>> advance_wounds(
        uint64_t tick, const Matrices& matrices, const surfaces::Surfaces& surfaces,
        std::span<const morvek_assets::texture::Image> images);
    // The body-attached blood of the frame: marks outside `view_projection`
    // (when given) are skipped, parts missing from `parts` are not drawn.
    void append_attached(const std::optional<glm::mat4>& view_projection,
                         const std::map<interpolation::Part, Attached>& parts,
                         const std::map<interpolation::Part, motion::Pose>* deformations,
                         std::vector<render_mesh::Vertex>& vertices) const;
    // The flying drops facing the camera.
    void append_drops(const morvek_core::math::Matrix& camera, float blend, const morvek_assets::texture::Image& image,
                      std::vector<render_mesh::Vertex>& vertices) const;

    // Follows the game's blood effects one update.
    void tick(const morvek_core::game::Game&, const models::Models&, const surfaces::Surfaces&,
              const settings::blood::Blood&, const interpolation::Frame* /*frame*/) {}
    // The stored marks' pages, oldest first, for the renderer's projected
    // decals; valid while the store is unchanged.
    std::vector<renderer::decals::Page> projected_pages() const;
    // The marks on moving parts, oldest first.
    const storage::Queue<storage::Attached>& attached_marks() const { return marks.attached; }
    // The drops, streams and wounds of this frame, built into `buffer`
    // (emptied first, its capacity kept).
    render_effects::Geometry animated_geometry(const morvek_core::game::Game&, const models::Models&,
                                                       const interpolation::Frame* /*frame*/,
                                                       const glm::mat4& /*camera*/,
                                                       const std::optional<morvek_core::math::Matrix>& /*debug_view*/,
                                                       float /*blend*/, float /*wind*/,
                                                       std::vector<render_mesh::Vertex> buffer) const {
        buffer.clear();
        return {std::move(buffer), {}};
    }
};

}  // namespace morvek_pc::visuals::blood
