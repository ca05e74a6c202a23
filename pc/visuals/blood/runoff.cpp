// Blood running down walls and slopes: a trail starts where a stain lands on
// a steep surface and steps downhill once an update, leaving smaller marks.
#include "pc/visuals/blood/runoff.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pc/visuals/blood/blood.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
using surfaces::Surfaces;

// Once this many trails run, start_runoff ignores new ones until some end.
constexpr size_t kTrails = 32;
constexpr float kLevel = -0.98f;     // a normal's y below this: level ground
constexpr float kOverhang = 0.3f;    // above this the surface faces down
constexpr float kNeighbour = 40000;  // 200 units, squared
// advance_runoff divides by a literal 90 to taper the width, so the two values must change
// together.
constexpr uint16_t kLife = 90;

}  // namespace

// Starts at most one trail for a stain. Level ground, overhangs, water, a missing receiver or a
// degenerate matrix start none.
void Blood::start_runoff(const Receivers& receivers, std::optional<size_t> receiver, const Surfaces::Hit& hit,
                         float size) {
    if (!settings.runoff || runoff.size() >= kTrails) return;
    // Written as a negated range so that a NaN normal is refused too. The lower limit is a tilt of
    // about 11 degrees from level.
    if (!(hit.normal[1] >= kLevel && hit.normal[1] <= kOverhang)) return;
    if (hit.flags & render_mesh::WATER) return;
    runoff::Runoff trail;
    if (receiver) {
        if (*receiver >= receivers.list.size()) return;
        const Receiver& r = receivers.list[*receiver];
        const std::optional<FloatMatrix> frame = FloatMatrix::of(r.transform);
        if (!frame) return;
        trail.part = r.identity;
        trail.position = frame->to_local(hit.point);
        trail.normal = frame->normal_to_local(hit.normal);
    } else {
        trail.position = hit.point;
        trail.normal = hit.normal;
    }
    // Keeps trails at least 200 units apart on the same part, or on the stage when neither has
    // one. Positions are compared in the space they are stored in, so this must come after the
    // conversion above. At 199 units, 39601 is below 40000 and the new trail is refused; at 200 it
    // starts.
    for (const runoff::Runoff& other : runoff)
        if (other.part == trail.part && vec3::distance2(other.position, trail.position) < kNeighbour) return;
    // A stain of 100 gives a trail of 25; one of 20 would give 5 and is raised to 8; one of 200
    // would give 50 and is cut to 28.
    trail.size = std::clamp(size * 0.25f, 8.0f, 28.0f);
    trail.life = kLife;
    trail.seed = seed;
    runoff.push_back(std::move(trail));
}

// Takes the whole list out and puts back the trails that are still running, so a `continue` in the
// loop ends its trail for good.
void Blood::advance_runoff(std::span<const OriginalTexture> sprites, const Receivers& receivers, size_t limit) {
    std::vector<runoff::Runoff> trails = std::exchange(runoff, {});
    std::vector<runoff::Runoff> kept;
    kept.reserve(trails.size());
    for (runoff::Runoff& trail : trails) {
        // Life is tested before it is spent: a trail at 1 takes its last step, is kept at 0, and
        // is removed on the next update.
        if (trail.life == 0) continue;
        const Surfaces* surfaces = receivers.surfaces;
        std::optional<size_t> on;
        std::optional<FloatMatrix> frame;
        Point point = trail.position;
        Point normal = trail.normal;
        if (trail.part) {
            for (size_t i = 0; i < receivers.list.size() && !on; ++i)
                if (receivers.list[i].identity == *trail.part) on = i;
            // A receiver absent from this update's list ends the trail; it does not wait for the
            // object to return.
            if (!on) continue;
            frame = FloatMatrix::of(receivers.list[*on].transform);
            if (!frame) continue;
            point = frame->to_world(trail.position);
            // downhill expects a unit normal, and the matrix may have changed its length.
            normal = vec3::normalised_or_zero(frame->normal_to_world(trail.normal));
            surfaces = &receivers.list[*on].surfaces;
        }
        if (!surfaces) continue;
        // The width falls from full size towards 0.4 of it. At size 20, life 90 gives 20 and life
        // 45 gives 14; the steps shrink with it, from 8 to 5.6.
        const float width = trail.size * (0.4f + 0.6f * float(trail.life) / 90.0f);
        const float step = 0.4f * width;
        const std::optional<Surfaces::Hit> h = runoff::downhill(*surfaces, point, normal, step);
        if (!h) continue;
        if (frame) {
            trail.position = frame->to_local(h->point);
            trail.normal = frame->normal_to_local(h->normal);
        } else {
            trail.position = h->point;
            trail.normal = h->normal;
        }
        trail.life -= 1;
        // Marks every second step, the first at life 88. Nearly level ground is marked on either
        // count, because the trail may find no slope to go on from there.
        if (trail.life % 2 == 0 || h->normal[1] < kLevel) {
            Mark mark = project_contact(receivers, on, *h, width, trail.seed);
            bool made = true;
            if (retail_style(settings.ground)) {
                // Entry 0 or 2 by the seed's lowest bit; a list without it makes no mark.
                const size_t entry = size_t((trail.seed * 2u) & 2u);
                made = entry < sprites.size();
                if (made) original_texture(mark, sprites[entry], settings.ground);
            }
            if (made) retain(std::move(mark), limit);
        }
        kept.push_back(std::move(trail));
    }
    runoff = std::move(kept);
}

namespace runoff {

std::optional<Surfaces::Hit> downhill(const Surfaces& surfaces, const Point& point, const Point& normal, float step) {
    if (normal[1] > kOverhang) return std::nullopt;
    // Straight down with its part along the normal removed: the steepest way down the surface. For
    // a unit normal the squared length is 1 - y², so y = -0.99 gives 0.0199 and counts as level.
    const Point d = vec3::sub(Point{0.0f, 1.0f, 0.0f}, vec3::scale(normal, normal[1]));
    const float length2 = vec3::dot(d, d);
    if (length2 < 0.02f) return std::nullopt;
    const Point q = vec3::add(point, vec3::scale(d, step / std::sqrt(length2)));
    // The first cast runs 3 units clear of the surface, so it meets a wall in the way and not the
    // surface being left. The second drops through the target from 12 units out to 20 units in.
    std::optional<Surfaces::Hit> h =
        surfaces.cast_excluding(vec3::add(point, vec3::scale(normal, 3.0f)), vec3::add(q, vec3::scale(normal, 3.0f)),
                                render_mesh::WATER);
    if (!h)
        h = surfaces.cast_excluding(vec3::add(q, vec3::scale(normal, 12.0f)), vec3::sub(q, vec3::scale(normal, 20.0f)),
                                    render_mesh::WATER);
    if (!h) return std::nullopt;
    // Allows for the cast offsets on top of the step: a step of 8 accepts hits closer than 32
    // units. The negated tests below also refuse NaN.
    const float reach = step + 24.0f;
    if (!(h->point[1] >= point[1] - 0.5f) || !(vec3::distance2(point, h->point) < reach * reach) ||
        !(h->normal[1] <= kOverhang))
        return std::nullopt;
    return h;
}

}  // namespace runoff

}  // namespace morvek_pc::visuals::blood
