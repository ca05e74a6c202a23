// The cosmetic blood layer beside a game: what it saw of the game's blood
// effects and actors last update, and the wounds, drops, gushes, severed
// bleeding, pools, stains, runoff and weapon coatings it added. It never
// changes the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "core/effects/effects.h"
#include "core/math/vector.h"
#include "pc/render_effects/geometry.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/blood/drops.h"
#include "pc/visuals/blood/ground.h"
#include "pc/visuals/blood/gush.h"
#include "pc/visuals/blood/runoff.h"
#include "pc/visuals/blood/severed.h"
#include "pc/visuals/blood/storage.h"
#include "pc/visuals/blood/weapons.h"
#include "pc/visuals/blood/wounds.h"
#include "pc/visuals/call_log.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/surfaces/projected.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::codec {
class Reader;
class Writer;
}
namespace morvek_core::actor {
struct Actor;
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

// The disc's own look, at its resolution or sharpened.
inline bool original(settings::blood::Style style) {
    return style == settings::blood::Style::Original || style == settings::blood::Style::OriginalHd;
}

using Point = std::array<float, 3>;

using storage::Mark;

using Matrices = std::map<interpolation::Part, morvek_core::math::Matrix>;

// Where one body part carrying attached blood is drawn this frame.
struct Attached {
    const models::Meshes* meshes = nullptr;
    models::Identity identity = 0;
    morvek_core::math::Matrix matrix;
};

// A moving stage object or door leaf that takes blood: its key (the same
// as `body::transforms` gives it), its world matrix now, and the tree of its
// drawn triangles in world space.
struct Receiver {
    interpolation::Part identity;
    morvek_core::math::Matrix transform;
    surfaces::Surfaces surfaces;
};

// What blood lands on during one update: the stage, and the moving objects
// and door leaves of the game, placed objects first; never kept past the
// update.
struct Receivers {
    const surfaces::Surfaces* surfaces = nullptr;
    std::vector<Receiver> list;

    // From the game's placed objects and door or gate leaves drawn through
    // `models` (may be null: the disc faces); a table that disagrees with
    // the game's lists is a message.
    static morvek_assets::Result<Receivers> build(const morvek_core::game::Game& game,
                                                  const render_mesh::ModelSet* models,
                                                  const surfaces::Surfaces& stage);
};

// The blood settings group as the state keeps it: in the binary form its
// compact JSON text, read back through the group's own reader and
// validation.
struct Configured : settings::blood::Blood {
    Configured() = default;
    Configured(const settings::blood::Blood& group) : settings::blood::Blood(group) {}

    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);
};

// One retail blood sprite of the texture memory.
using OriginalTexture = render_effects::QuadTexture;

// The flags of a retail sprite's vertices (`BLOOD_HD` added for
// "original_hd") and their opacity.
inline constexpr uint32_t kRetailFlags = render_mesh::TEXTURED | render_mesh::DOUBLE_SIDED | render_mesh::FOG |
                                         render_mesh::ALPHA | render_mesh::STAIN;
inline constexpr float kRetailOpacity = 0.9f;

// "original" or "original_hd".
inline bool retail_style(settings::blood::Style style) {
    return style == settings::blood::Style::Original || style == settings::blood::Style::OriginalHd;
}

// A stamp at the hit's point and normal.
surfaces::Stamp stamp_at(const surfaces::Surfaces::Hit& hit, float size, float reach, uint32_t seed);

// A game matrix in floats (rotation / 4096), with its inverse; none when
// the rotation's determinant is below 1e-4 in magnitude.
struct FloatMatrix {
    static constexpr float kDegenerate = 1e-4f;
    std::array<Point, 3> rotation{};  // rows
    std::array<Point, 3> inverse{};
    Point translation{};

    static std::optional<FloatMatrix> of(const morvek_core::math::Matrix& matrix);
    Point to_world(const Point& p) const;
    Point to_local(const Point& p) const;  // the inverse, about the translation
    Point normal_to_world(const Point& n) const;
    Point normal_to_local(const Point& n) const;  // by the transpose
};

// What a displayed frame hands the blood geometry: the view-projection to
// cull against (nothing culled without one), a camera replacing the game's
// for drops and kept billboards, the blend between the last two updates
// and the wind as a fraction.
struct FrameView {
    std::optional<glm::mat4> view_projection;
    std::optional<morvek_core::math::Matrix> camera;
    float blend = 1.0f;
    float wind = 0.0f;
};

// The game's retail blood sprites: its sprite images in order.
std::vector<OriginalTexture> retail_sprites(const morvek_core::game::Game& game);

// Whether the group asks the layer for anything at all.
bool active(const settings::blood::Blood& settings);

// A sound the layer asks for this update: where, and its cue.
using SoundRequest = std::pair<morvek_core::math::Vector3<int32_t>, int16_t>;

struct Blood {
    std::optional<uint64_t> last_tick;  // the update last followed; none when fresh or reset
    // This update's requests; not saved, so empty after loading.
    std::vector<SoundRequest> sound_requests;
    std::map<uint64_t, int16_t> health;  // by actor root coordinate, as of the last update
    std::set<uint64_t> pending;          // fatal hits still waiting for their blood
    std::vector<std::optional<body::Sample>> samples;  // per watched effect slot
    storage::Marks marks;
    storage::Queue<morvek_core::effects::Billboard> billboards;  // retained retail spots, oldest first
    storage::Queue<wounds::Wound> wounds;                        // oldest first
    std::map<uint64_t, gush::Gush> gushes;                       // by actor
    std::map<uint64_t, uint16_t> severed;  // updates bled per actor; kSeveredStopped when over
    weapons::Weapons weapons;
    std::vector<Drop> drops;  // in spawning order
    std::vector<runoff::Runoff> runoff;
    std::map<uint64_t, Pool> pools;    // growing, by body identity
    std::map<uint64_t, bool> pooled;   // bodies that had their pool: whether the player's
    uint32_t seed = 0;                 // the cosmetic generator's state
    Configured settings;               // the group last configured
    mutable CallLog log;  // const operations record too

    MORVEK_FIELDS(last_tick, health, pending, samples, marks, billboards, wounds, gushes, severed, weapons, drops,
                  runoff, pools, pooled, seed, settings)
    bool operator==(const Blood&) const = default;

    static constexpr uint16_t kSeveredStopped = 0xFFFF;

    // One step of the cosmetic generator: the new state.
    uint32_t draw() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    }
    // A step as a number in [0, 1).
    float uniform() { return float(draw() >> 8) * 5.96046448e-08f; }

    // Into a rewind frame: its binary form, the stored marks' pages and
    // attached marks shared by identity.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Adopts the group: nothing when equal; an inactive group empties the
    // whole state; otherwise drops what the changed options no longer keep
    // and trims to the mark limit.
    void configure(const settings::blood::Blood& group);
    // Removes every mark, drop, trail, pool and coating and stops the
    // bleeding; the bodies that had their pool do not pool again.
    void clear();
    // Lets go of what is bound to models that may have changed: the marks
    // on model parts, the wounds, the coatings; gushes stop.
    void invalidate_models();
    // The requests of `update`, none for an update this state did not
    // follow.
    std::vector<SoundRequest> sounds(uint64_t update) const;
    // Every vertex of the live pools.
    std::vector<render_mesh::Vertex> pool_vertices() const;

    // Pools for the bodies that came to rest this update and passed the
    // settings, one draw each; a body that had its pool only refreshes its
    // player flag.
    void start_pools(const morvek_core::game::Game& game, const interpolation::Frame* frame);
    // Every pool one update on: dropped with its body, waiting 24 updates,
    // re-projected as it grows from the same seed, stored at 90 in the
    // modern look or with `retain_original`.
    void update_pools(const morvek_core::game::Game& game, const interpolation::Frame* frame,
                      const Receivers& receivers, float amount, size_t limit);
    // The retail pool model laid at the hit, grown by `growth` (0 to 1); a
    // missing model or part list gives no patches.
    Mark original_pool(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                       const surfaces::Surfaces::Hit& hit, float growth, float strength) const;
    // The second game's pool of one body, projected on the stage under its
    // quad; stored once the host's pool is finished.
    void surface_pool(const surfaces::Surfaces& stage, const PoolSite& site);
    // Whether the segment hit the stage or a receiver; a stain is left
    // there (and a trail may start) when the settings keep ground blood.
    bool stain(std::span<const OriginalTexture> sprites, const Receivers& receivers, const Point& from,
               const Point& to, float size, size_t limit);
    // Every drop one update on under gravity; a drop whose path meets a
    // surface stains it and goes, with at most one sound an update.
    void advance_drops(uint64_t update, std::span<const OriginalTexture> sprites, const Receivers& receivers);
    // Every trail one step down its surface, leaving a mark on even steps
    // and on reaching level ground; `sprites` give the retail look (entries
    // 0 and 2), `limit` bounds the stored marks.
    void advance_runoff(std::span<const OriginalTexture> sprites, const Receivers& receivers, size_t limit);
    // A trail where a stain landed on a wall or slope (on the stage, or on
    // receiver `receiver`), unless runoff is off, 32 run, the surface is
    // level, overhanging or water, or a trail on the same owner is near.
    void start_runoff(const Receivers& receivers, std::optional<size_t> receiver,
                      const surfaces::Surfaces::Hit& hit, float size);
    // A contact splat of `size` at the hit on the stage (keeping its source
    // ranges, sharing those of `earlier` that name the same triangles) or
    // on receiver `receiver` (in the part's frame; no patches for a
    // degenerate matrix).
    Mark project_contact(const Receivers& receivers, std::optional<size_t> receiver,
                         const surfaces::Surfaces::Hit& hit, float size, uint32_t seed,
                         std::span<const surfaces::projected::SourceRange> earlier = {}) const;
    // The stamp's rectangle of half extents `along` the axis and `across`
    // it on the stage or the receiver, with the sprite's retail look.
    Mark project_original(const Receivers& receivers, std::optional<size_t> receiver, const surfaces::Stamp& stamp,
                          const Point& axis, float along, float across, const OriginalTexture& texture,
                          settings::blood::Style style) const;
    // The retail look: the sprite mapped over the stamp's own coordinates,
    // white, without source ranges.
    void original_texture(Mark& mark, const OriginalTexture& texture, settings::blood::Style style) const;
    // Keeps a retail ground spot the game let go: as a billboard, or laid
    // onto the surface under it with sprite 0, 2, 4 or 56 of `sprites`.
    void retain_spot(const body::Sample& spot, std::span<const OriginalTexture> sprites, const Receivers& receivers);
    // Stores the mark, the oldest dropped beyond `limit` marks or the
    // vertex budget.
    void retain(Mark mark, size_t limit) { marks.insert(std::move(mark), limit); }

    // The operations the second game's wound host calls one by one; each
    // also records its call.

    // The main game's deaths one update on: gushes kept only for the dead
    // (the player's as the settings allow), stopped for a body that cannot
    // gush, opened in the update of death, anchored at the first contact
    // one of the body's parts owns, stopped for a corpse that came to rest
    // before. `now` is this update's health by root coordinate; `health`
    // still holds the last update's.
    void track_gushes(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                      const interpolation::Frame* frame, const std::map<uint64_t, int16_t>& now,
                      std::span<const body::Contact> contacts, const settings::blood::Blood& settings);
    // Keeps the gushes whose actor key and gush satisfy `keep`.
    void retain_gushes(const std::function<bool(uint64_t, const gush::Gush&)>& keep);
    // A flowing gush on `part` at `offset` for the actor, unless it has one.
    void start_gush(uint64_t actor, const interpolation::Part& part, const Point& offset);
    // Keeps the body-attached marks whose parts all satisfy `keep` (a patch
    // without a part is not asked).
    void retain_attached_parts(const std::function<bool(const interpolation::Part&)>& keep);
    // The parts of the current wounds, and those of the body-attached
    // marks' patches (oldest mark first, duplicates kept).
    std::vector<interpolation::Part> wound_parts() const;
    std::vector<interpolation::Part> attached_parts() const;
    // Places a wound mark and a wound on the face of `parts` the blow hit
    // at `at`: from `direction` (towards the attacker) when given and met,
    // else the nearest face; nothing beyond 1,200 units.
    void wound_body(std::span<const body::BodyPart> parts, const Point& at, const std::optional<Point>& direction,
                    const settings::blood::Blood& settings);
    // Ages the wounds (gone at their life or without a transform), drips
    // every eighth update and spurts in the pulse's first three updates.
    void emit_wounds(uint64_t update, const settings::blood::Blood& settings, const Matrices& transforms);
    // The flowing gushes' pulses: the first three updates of every thirty,
    // sharing the room left under 128 drops.
    void emit_gushes(const settings::blood::Blood& settings, const Matrices& transforms);
    // Severed pieces drip from the cut and loose pieces' stumps spurt for
    // `severed_seconds`, counted per actor; actors without a source lose
    // their count.
    void emit_severed_sources(std::span<const severed::Source> sources, const Matrices& matrices,
                              const settings::blood::Blood& settings);
    // The second game's step: wound drips and spurts, gush pulses, then the
    // drops against the stage; where drops landed, for a sound.
    std::vector<morvek_core::math::Vector3<int32_t>> advance_wounds(uint64_t update, const Matrices& transforms,
                                                                    const surfaces::Surfaces& surfaces,
                                                                    std::span<const OriginalTexture> sprites);
    // The body-attached blood of the frame: patches outside `view_projection`
    // (when given) are skipped, parts missing from `parts` or degenerate
    // are not drawn; `deformations` bend the parts that carry a pose; the
    // wind fraction widens the culling margin as it sways the bodies.
    void append_attached(const std::optional<glm::mat4>& view_projection,
                         const std::map<interpolation::Part, Attached>& parts,
                         const std::map<interpolation::Part, motion::Pose>* deformations,
                         std::vector<render_mesh::Vertex>& vertices, float wind = 0.0f) const;
    // The second game's weapon coats one tick on, their drops thrown into
    // `drops`, with the configured settings.
    void advance_weapons(uint64_t tick, const weapons::Present& present, const Matrices& transforms) {
        weapons.advance(tick, present, transforms, drops, settings);
    }
    // The coats' triangles of the frame, with the configured settings.
    void append_weapon_blood(std::vector<render_mesh::Vertex>& vertices, const Matrices& transforms,
                             float blend) const {
        weapons.append(vertices, transforms, settings, blend);
    }
    // The flying drops as camera-facing quads blended between updates;
    // without `sprite` the retail-textured drops keep the modern look.
    void append_drops(const morvek_core::math::Matrix& camera, float blend, const std::optional<OriginalTexture>& sprite,
                      std::vector<render_mesh::Vertex>& vertices) const;

    // Follows the main game one update: the game's blood effects and their
    // spots and stains, wounds, gushes, weapon coats, severed bleeding,
    // drops, runoff and death pools, within the limits. A call for the
    // update already followed changes nothing; any other jump of the update
    // number starts afresh. `frame` is the death replays' while one is
    // shown. A table the game should keep consistent but a restored state
    // broke is a message.
    morvek_assets::Status tick(const morvek_core::game::Game& game, const models::Models& models,
                               const surfaces::Surfaces& surfaces, const settings::blood::Blood& group,
                               const interpolation::Frame* frame);
    // The stored marks' pages, oldest first, for the renderer's projected
    // decals; valid while the store is unchanged.
    std::vector<surfaces::projected::Page> projected_pages() const;
    // The marks on moving parts, oldest first.
    const storage::Queue<storage::Attached>& attached_marks() const { return marks.attached; }
    // The blood of this frame that is not in the stored pages: pools,
    // weapon coats, marks on moving parts, drops, then the kept retail
    // billboards in a batch of their own; built into `vertices` (emptied
    // first, its capacity kept). A part the frame does not draw, or whose
    // matrix is degenerate, draws none of its blood.
    render_effects::Geometry animated_geometry(const morvek_core::game::Game& game, const models::Models& models,
                                               const interpolation::Frame* presented, const FrameView& view,
                                               std::vector<render_mesh::Vertex> vertices) const;
};

}  // namespace morvek_pc::visuals::blood
