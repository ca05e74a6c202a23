// Blood at rest on the ground: death pools spreading under bodies (the main
// game's and the second game's host's), the retail pool model, and stains
// where a drop or a blood path meets a surface.
#include "pc/visuals/blood/ground.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/landing.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
using surfaces::Surfaces;
using morvek_core::math::Matrix;
using Vertex = render_mesh::Vertex;

constexpr uint16_t kShows = 24;     // a pool's age when it first shows
constexpr uint16_t kGrown = 90;     // and when it stops growing
constexpr uint16_t kMoving = 300;   // a pool whose body moves again ends here
constexpr float kFacingUp = -0.3f;  // a hit normal's y below this faces up
constexpr uint32_t kPoolModel = 31;
constexpr float kFlipped = -4.37113883e-08f;

// The settings let this body pool.
bool pools_allowed(const settings::blood::Blood& s, bool player) {
    if (s.amount == 0 || s.death == Style::Off) return false;
    // The player has a separate switch. Other bodies pool in the Modern style, or in a retail
    // style when original marks are retained.
    return player ? s.player_death : s.death == Style::Modern || s.retain_original;
}

// A pool rests on a surface facing up that is not water.
bool pool_ground(const std::optional<Surfaces::Hit>& hit) {
    // Positive y points down, so an upward normal has a negative y.
    return hit && !(hit->flags & render_mesh::WATER) && hit->normal[1] < kFacingUp;
}

// Where a pooling body lies: the frame's matrix of its first part, else its
// posed first part, else its position; the height from the presentation
// when replayed.
Point body_point(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                 const interpolation::Frame* frame, const death::blood::Presented* presented) {
    const auto& r = actor.rotation;
    const Matrix root{game.math.rotate_yxz({r[0], r[1], r[2]}), actor.position};
    const std::vector<Matrix> posed = actor.motion.pose.matrices(game.math, root);
    std::optional<Matrix> part0;
    if (!posed.empty()) part0 = posed[0];
    if (frame && !actor.models.empty())
        if (const auto found =
                frame->parts.find(interpolation::part::Actor{actor.id, actor.models[0], actor.drawn_mesh_kind, true});
            found != frame->parts.end())
            part0 = found->second;
    const auto& at = part0 ? part0->translation : actor.position;
    const int32_t y = presented ? presented->position.y : actor.position.y;
    return {float(at.x), float(y), float(at.z)};
}

// The shortest-arc rotation turning (0, -1, 0) onto the unit normal `n`,
// as (x, y, z, w).
std::array<float, 4> turn_up_to(const Point& n) {
    // The cosine of the angle between up, (0, -1, 0), and the normal.
    const float d = -n[1];
    if (d > 0.99999976f) return {0, 0, 0, 1};
    // For a normal pointing straight down the cross product vanishes and s approaches 0, so the
    // division below would fail. A half turn about z is used instead.
    if (d < -0.99999976f) return {0, 0, 1, kFlipped};
    const Point axis = vec3::cross({0, -1, 0}, n);
    // This is twice the cosine of half the angle, which turns the cross product into the
    // quaternion's sine part. For n = (1, 0, 0), d is 0, s is 1.414 and the axis is (0, 0, 1),
    // giving (0, 0, 0.707, 0.707), a quarter turn about z.
    const float s = std::sqrt((1.0f + d) * 2.0f);
    return {axis[0] / s, axis[1] / s, axis[2] / s, s * 0.5f};
}

// The sources of a pool's last stage splat, which names most of the
// triangles of the next, larger one.
std::span<const surfaces::projected::SourceRange> earlier_sources(const std::vector<Patch>& patches) {
    if (patches.empty()) return {};
    return patches.front().sources;
}

// Rotates a point by a quaternion with two cross products instead of building a matrix. The
// quaternion must have unit length, as turn_up_to returns, or the point is distorted.
Point rotated(const std::array<float, 4>& q, const Point& p) {
    const Point u{q[0], q[1], q[2]};
    const Point t = vec3::scale(vec3::cross(u, p), 2.0f);
    return vec3::add(vec3::add(p, vec3::scale(t, q[3])), vec3::cross(u, t));
}

}  // namespace

// Opens a pool for a live-roster actor whose corpse is ready, keyed by its root model. The pooled
// map outlives the pool itself, so a body whose pool was stored or dropped doesn't start another.
void Blood::start_pools(const morvek_core::game::Game& game, const interpolation::Frame* frame) {
    for (const size_t index : game.roster.live) {
        const morvek_core::actor::Actor* actor = game.roster.get(index);
        if (!actor || !body::corpse_ready(*actor, frame)) continue;
        const bool player = actor->id == game.player;
        if (!pools_allowed(settings, player)) continue;
        const uint64_t identity = actor->root_model;
        // A body seen before just has its player flag refreshed; leaving here also avoids taking
        // another random number.
        if (const auto had = pooled.find(identity); had != pooled.end()) {
            had->second = player;
            continue;
        }
        pooled[identity] = player;
        const uint32_t drawn = draw();
        // A body with a presentation skips the waiting time: its age becomes 25 at the next
        // update, past the threshold for showing.
        const uint16_t age = body::presentation(*actor, frame) ? kShows : 0;
        pools.insert_or_assign(identity, Pool{age, drawn, {}, storage::kind::Death{player}});
    }
}

// Ages the pools and lays them again as they grow. The lambda returns false when a pool is to be
// erased, either because its body is gone, alive again or moving too long, or because its patches
// have been handed to retain.
void Blood::update_pools(const morvek_core::game::Game& game, const interpolation::Frame* frame,
                         const Receivers& receivers, float amount, size_t limit) {
    const auto advance = [&](uint64_t identity, Pool& pool) -> bool {
        const morvek_core::actor::Actor* actor = nullptr;
        for (size_t i = 0; i < game.roster.slots.size() && !actor; ++i)
            if (const morvek_core::actor::Actor* a = game.roster.get(i); a && a->root_model == identity) actor = a;
        if (!actor || actor->health != 0) return false;
        const bool shown = std::any_of(pool.patches.begin(), pool.patches.end(),
                                       [](const Patch& p) { return !p.vertices.empty(); });
        // A full-grown pool that already shows something needs no further casts or projection. One
        // that is still empty goes on and tries again.
        if (pool.age >= kGrown && shown) return true;
        // The age stops at 65535; wrapping to 0 would make an old pool wait and grow anew.
        if (pool.age < 0xFFFF) pool.age += 1;
        if (pool.age < kShows) return true;
        const death::blood::Presented* presented = body::presentation(*actor, frame);
        // While the body moves vertically without a presentation, the pool keeps its last patches
        // and isn't laid again. It is erased if this is still so at age 300.
        if (actor->velocity[1] != 0 && !presented) return pool.age < kMoving;
        const Point at = body_point(game, *actor, frame, presented);
        // The cast runs downwards, from 800 units above the body to 500 below it, so it also finds
        // ground the body has sunk into.
        const std::optional<Surfaces::Hit> hit =
            receivers.surfaces ? receivers.surfaces->cast({at[0], at[1] - 800.0f, at[2]}, {at[0], at[1] + 500.0f, at[2]})
                               : std::nullopt;
        // Without suitable ground the previous patches stay as they are, and the pool still ages.
        if (pool_ground(hit)) {
            const bool player = actor->id == game.player;
            // Growth runs from 0 at age 24 through 0.5 at age 57 to 1 at age 90; the 66 is the
            // distance between kShows and kGrown.
            const float g = std::min(1.0f, float(pool.age - kShows) / 66.0f);
            const float w = float(settings.death_size) / 100.0f;
            Mark mark;
            if (retail_style(settings.death)) {
                // original_pool takes the square root of its strength, so w is squared here to
                // make the size scale linearly with it, as in the modern branch.
                mark = original_pool(game, *actor, *hit, g, amount * w * w);
                if (settings.death == Style::OriginalHd)
                    for (Patch& patch : mark.patches)
                        for (Vertex& v : patch.vertices) v.flags |= render_mesh::BLOOD_HD;
            } else if (actor->definition < game.assets.characters.size()) {
                // A character row the table lacks (a restored state) lays nothing.
                const float body = float(game.assets.characters[actor->definition].width());
                // The body width sets the full size, between 300 and 900, and growth scales it
                // from a fifth upwards. A width of 400 gives 560; with amount and w at 1 and g at
                // 0.25, the factor is 0.6 and the size 336.
                const float size = std::clamp(1.4f * body, 300.0f, 900.0f) * std::sqrt(amount) * w *
                                   (0.8f * std::sqrt(g) + 0.2f);
                // Reusing the pool's seed keeps the stamp from changing at each growth step. The
                // old patches are still in the pool here because their sources are passed along;
                // they are replaced further down.
                mark = project_contact(receivers, std::nullopt, *hit, size, pool.seed, earlier_sources(pool.patches));
                mark.kind = storage::kind::Death{player};
            } else {
                mark.kind = storage::kind::Death{player};
            }
            pool.patches = std::move(mark.patches);
            pool.kind = mark.kind;
        }
        // A grown pool becomes a stored mark and leaves the map. In a retail style without
        // retained originals it stays a live pool instead, and lasts as long as its body does.
        if (pool.age >= kGrown && (settings.death == Style::Modern || settings.retain_original)) {
            retain(Mark{std::move(pool.patches), pool.kind}, limit);
            return false;
        }
        return true;
    };
    // Erasing returns the following entry, so the loop never steps from an erased iterator.
    for (auto it = pools.begin(); it != pools.end();) it = advance(it->first, it->second) ? std::next(it) : pools.erase(it);
}

// Builds the retail pool from the numbered pool model: its faces are gathered as drawn, turned to
// match the ground's normal, scaled, and moved to the hit point.
Mark Blood::original_pool(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                          const Surfaces::Hit& hit, float growth, float strength) const {
    const bool player = actor.id == game.player;
    Mark mark{{}, storage::kind::Death{player}};
    // A missing part list or pool model (a restored state) lays nothing.
    const auto& bodies = game.assets.character_models();
    const auto body = bodies.find(actor.drawn_mesh_kind);
    const auto& numbered = game.assets.numbered_models();
    const auto model = numbered.find(kPoolModel);
    if (body == bodies.end() || body->second.empty() || model == numbered.end()) return mark;
    const int64_t h = body->second.front().offset[1];
    const int64_t m = int64_t(actor.map.height >> 1);
    // The body's first offset and the actor's map height give the base size. With h at -200 and m
    // at 100 it is 700, so full growth at strength 1 scales by 700 / 4096, about 0.171, and zero
    // growth by a fifth of that. The lower bound of 0 keeps a negative size from mirroring the
    // model.
    const float s = std::max(0.0f, float(-4 * h - m) * (0.8f * growth + 0.2f) * std::sqrt(strength)) / 4096.0f;
    Patch patch;
    for (const morvek_assets::model::Geometry& geometry : model->second)
        for (const morvek_assets::model::Face& face : render_mesh::draw_tmd_faces(geometry))
            render_mesh::append_face(patch.vertices, geometry, face, Matrix::identity(), true);
    const Point& n = hit.normal;
    const std::array<float, 4> q = turn_up_to(n);
    constexpr uint32_t kCleared =
        render_mesh::TRANSLUCENT | render_mesh::DOUBLE_SIDED | render_mesh::ALPHA | render_mesh::STAIN;
    constexpr uint32_t kSet = render_mesh::DOUBLE_SIDED | render_mesh::ALPHA | render_mesh::STAIN;
    for (Vertex& v : patch.vertices) {
        // Adding the normal lifts the pool slightly off the surface, so the two don't lie in the
        // same plane.
        v.position = vec3::add(vec3::add(hit.point, n), vec3::scale(rotated(q, v.position), s));
        v.normal = n;
        // The opacity must be read from the flags before the next line clears TRANSLUCENT. After
        // that the half transparency lives in the opacity alone.
        v.opacity = (v.flags & render_mesh::TRANSLUCENT) ? 0.5f : 1.0f;
        v.flags = (v.flags & ~kCleared) | kSet;
    }
    mark.patches.push_back(std::move(patch));
    return mark;
}

// Lays a pool from a quad supplied by the host rather than from an actor, sharing pools and pooled
// with the other path. Repeated calls replace the live pool's patches until the site is finished
// and the mark is stored.
void Blood::surface_pool(const Surfaces& stage, const PoolSite& site) {
    if (!pools_allowed(settings, site.player)) return;
    const auto live = pools.find(site.identity);
    // An identity that is known but has no live pool is already done, so it isn't started again.
    if (live == pools.end() && pooled.contains(site.identity)) return;
    const auto& c = site.corners;
    const Point centre = vec3::scale(vec3::add(vec3::add(c[0], c[1]), vec3::add(c[2], c[3])), 0.25f);
    const std::optional<Surfaces::Hit> hit =
        stage.cast({centre[0], centre[1] - 250.0f, centre[2]}, {centre[0], centre[1] + 100.0f, centre[2]});
    if (!pool_ground(hit)) return;
    // Size scales linearly with the death setting but with the square root of the amount, so area
    // follows the amount: a size of 100 and an amount of 25 give 0.5.
    const float k = float(settings.death_size) * std::sqrt(float(settings.amount) / 100.0f) / 100.0f;
    const Point along = vec3::sub(c[1], c[0]);
    // Half the length of the edge from corner 0 to corner 1; rb is the same for the edge from
    // corner 0 to corner 2.
    const float ra = std::sqrt(vec3::dot(along, along)) / 2.0f * k;
    const Point across = vec3::sub(c[2], c[0]);
    const float rb = std::sqrt(vec3::dot(across, across)) / 2.0f * k;
    // A live pool keeps its seed, so a new number is drawn just for the first call of an identity.
    const uint32_t pool_seed = live != pools.end() ? live->second.seed : draw();
    const Receivers receivers{&stage, {}};
    Mark mark;
    if (retail_style(settings.death)) {
        // The radius is the rectangle's half diagonal, so the stamp reaches its corners: half
        // sides of 300 and 400 need 500.
        const surfaces::Stamp stamp = stamp_at(*hit, std::sqrt(ra * ra + rb * rb), 80.0f, pool_seed);
        mark = project_original(receivers, std::nullopt, stamp, vec3::normalised_or_zero(along), ra, rb, site.texture,
                                settings.death);
    } else {
        mark = project_contact(receivers, std::nullopt, *hit, std::max(ra, rb), pool_seed,
                               live != pools.end() ? earlier_sources(live->second.patches)
                                                   : std::span<const surfaces::projected::SourceRange>{});
    }
    mark.kind = storage::kind::Death{site.player};
    pooled[site.identity] = site.player;
    if (site.finished) {
        // The live iterator is invalid from here on; the seed and sources were read from it
        // earlier.
        if (live != pools.end()) pools.erase(live);
        retain(std::move(mark), settings.marks);
        return;
    }
    Pool& pool = pools[site.identity];
    pool.patches = std::move(mark.patches);
    pool.kind = mark.kind;
    pool.seed = pool_seed;
    pool.age = 0;
}

// Returns whether the segment hit anything, not whether a stain was left. Callers use it to end
// the drop's flight.
bool Blood::stain(std::span<const OriginalTexture> sprites, const Receivers& receivers, const Point& from,
                  const Point& to, float size, size_t limit) {
    const std::optional<Landing> landed = land(receivers, from, to);
    if (!landed) return false;
    const Surfaces::Hit& hit = landed->hit;
    const std::optional<size_t> on = landed->receiver;
    const Style ground = settings.ground;
    if (settings.amount == 0 || ground == Style::Off || (retail_style(ground) && !settings.retain_original))
        return true;
    const uint32_t r = draw();
    Mark mark = project_contact(receivers, on, hit, size, r);
    // A sprite list without the entry leaves no stain.
    if (retail_style(ground)) {
        // The lowest bit of r picks sprite 0 or 2, never 1: r = 5 gives 10 & 2 = 2, and r = 4
        // gives 8 & 2 = 0.
        const size_t i = size_t((2u * r) & 2u);
        if (i >= sprites.size()) return true;
        original_texture(mark, sprites[i], ground);
    }
    retain(std::move(mark), limit);
    start_runoff(receivers, on, hit, size);
    return true;
}

}  // namespace morvek_pc::visuals::blood
