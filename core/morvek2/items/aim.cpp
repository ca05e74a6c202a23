/*
 * Finds where a shot is aimed and how the reticle shows it. Aim::update walks from the eye along
 * the view with wall, then, if ledges are wanted, again with ledge, and turns the end point into a
 * target, direction and distance seen from the hand. Both walks move the same terrain cursor,
 * which also carries the attributes of the surface last found. The free function target works
 * apart from this and picks an actor inside a cone. Y grows downward, so a smaller y is higher.
 */
#include "core/morvek2/items/aim.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::aim {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::vector::minus;
using terrain::Lookup;

namespace {

// With steps of 256 units the ledge search reaches 11776 units, less than the 62 steps or 15872
// units of the wall walk.
inline constexpr int16_t kLedgeSteps = 46;
inline constexpr int32_t kHeightDrift = 500;  // a walk this far off its surface searches afresh
inline constexpr int32_t kLedgeRise = 256;    // a ledge stands this much above the last height
inline constexpr int32_t kLedgeReach = 1000;  // and this much above the hand
inline constexpr int32_t kLedgeLift = 30;
inline constexpr uint16_t kClassBits = 0x0F00;
inline constexpr uint16_t kCeilingClassBits = 0x0100;
inline constexpr uint16_t kTransitionBits = 0x3000;
inline constexpr int32_t kOpenSkyReach = 4;  // view units of 4096 past the eye when no wall is met
inline constexpr int32_t kNearScale = 4096;
inline constexpr int32_t kFarScale = 2048;

// The walking plan both walks share: a positive count keeps the step, else
// 256-unit steps, `endless` of them for a negative count; none when the
// step is shorter than a unit or has no horizontal part.
std::optional<std::pair<Vector3<int16_t>, int16_t>> walk_plan(const Vector3<int16_t>& step, int16_t count,
                                                              int16_t endless, const math::Math& math) {
    auto plan = terrain::ray_step(step, count, math);
    if (!plan) return std::nullopt;
    if (count < 0) plan->second = endless;
    if (plan->first.x == 0 && plan->first.z == 0) return std::nullopt;
    return plan;
}

// Steps along one axis to the rectangle's far edge (tenths); 32767 without
// motion along it, the smallest value when the division would overflow.
int32_t steps_to_edge(int32_t low, int32_t high, int32_t at, int16_t step) {
    if (step == 0) return std::numeric_limits<int16_t>::max();
    // With high 50, at 120 and step 100 the gap is 500 - 120 = 380 and the result 3; wall adds one
    // more step to land past the edge, at 520.
    const int32_t gap = w::sub32(w::mul32(step < 0 ? low : high, 10), at);
    // Dividing the smallest int32_t by -1 is undefined in C++, so this case gets its own answer,
    // which wall turns into a single step.
    if (gap == std::numeric_limits<int32_t>::min() && step == -1) return std::numeric_limits<int32_t>::min();
    return gap / step;
}

int32_t dot(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    return w::add32(w::add32(w::mul32(a.x, b.x), w::mul32(a.y, b.y)), w::mul32(a.z, b.z));
}

Vector3<int32_t> plus_scaled(const Vector3<int32_t>& p, const Vector3<int32_t>& u, int32_t k) {
    return {w::add32(p.x, w::mul32(u.x, k)), w::add32(p.y, w::mul32(u.y, k)), w::add32(p.z, w::mul32(u.z, k))};
}

int32_t horizontal(const Vector3<int32_t>& d, const math::Math& math) { return math.length({d.x, 0, d.z}); }

int32_t short_length(const Vector3<int32_t>& d, const math::Math& math) {
    const Vector3<int16_t> s = as_short(d);
    return math.length({s.x, s.y, s.z});
}

}  // namespace

// Turns a unit vector of length 4096 into a stride of 256. The shift rounds down, so -1 stays -1
// and does not become 0.
Vector3<int16_t> step(const Vector3<int16_t>& unit) {
    return {int16_t(unit.x >> 4), int16_t(unit.y >> 4), int16_t(unit.z >> 4)};
}

Result<std::optional<Vector3<int32_t>>> wall(const Collision& terrain, terrain::Cursor& cursor,
                                             Vector3<int32_t>& point, Vector3<int16_t> stride, int16_t count,
                                             const math::Math& math) {
    using Answer = std::optional<Vector3<int32_t>>;
    const auto plan = walk_plan(stride, count, 62, math);
    if (!plan) return Answer{};
    stride = plan->first;
    int32_t remaining = plan->second;
    while (remaining > 0) {
        const std::optional<int32_t> floor = MORVEK_TRY(terrain::level(terrain, cursor, point, Lookup::Cached));
        if (!floor) {
            // If the cursor holds no surface after the miss, the tested point itself is the
            // answer; otherwise the answer lies one stride back, before the point that has no
            // floor.
            if (!cursor.current) return Answer{point};
            return Answer{Vector3<int32_t>{w::sub32(point.x, stride.x), w::sub32(point.y, stride.y),
                                           w::sub32(point.z, stride.z)}};
        }
        const terrain::Node* surface = cursor.current ? terrain::surface(terrain, *cursor.current) : nullptr;
        if (!surface) return fail("Missing Morvek 2 aim surface");
        int32_t n = 1;
        // An undivided surface is crossed in one jump to just past its nearer edge, while a
        // divided one is looked up again after every stride.
        const bool open = surface->division == 0;
        if (open) {
            const int32_t nx = steps_to_edge(surface->x_min(), surface->x_max(), point.x, stride.x);
            const int32_t nz = steps_to_edge(surface->z_min(), surface->z_max(), point.z, stride.z);
            const int32_t nearer = std::min(nx, nz);
            // A point already outside the rectangle can give a negative count; at least one step
            // is taken so that the loop moves on.
            n = nearer == std::numeric_limits<int32_t>::min() ? 1 : std::max(nearer + 1, 1);
        }
        point = {w::add32(point.x, w::mul32(n, stride.x)), w::add32(point.y, w::mul32(n, stride.y)),
                 w::add32(point.z, w::mul32(n, stride.z))};
        if (open && std::abs(int64_t(point.y) - *floor) >= kHeightDrift) cursor.current.reset();
        remaining = w::sub32(remaining, n);
    }
    return Answer{};
}

Result<std::optional<Ledge>> ledge(const Collision& terrain, terrain::Cursor& cursor, Vector3<int32_t>& point,
                                   const Vector3<int32_t>& reference, Vector3<int16_t> stride, int16_t count,
                                   const math::Math& math) {
    using Answer = std::optional<Ledge>;
    const auto plan = walk_plan(stride, count, kLedgeSteps, math);
    if (!plan) return Answer{};
    stride = plan->first;
    const int32_t steps = plan->second;
    int32_t line_y = w::add32(point.y, stride.y);
    const int32_t limit = w::sub32(reference.y, kLedgeReach);
    // `limit` stays fixed at 1000 above the hand, while `bottom` moves with the line, 1000 below
    // it, and rules out surfaces deeper than that.
    int32_t bottom = w::add32(point.y, kLedgeReach);
    int32_t previous_height = point.y;
    uint16_t previous_bits = 0;
    for (int32_t i = 0; i <= steps; ++i) {
        std::optional<int32_t> found = MORVEK_TRY(terrain::level(terrain, cursor, point, Lookup::Fresh));
        if (!found) {
            // A point without a surface gets a second try from 1000 units higher before the search
            // gives up; class 0x0100 ends it at once.
            if ((cursor.attributes & kClassBits) == kCeilingClassBits) return Answer{};
            found = MORVEK_TRY(terrain::level(
                terrain, cursor, {point.x, w::sub32(point.y, kLedgeReach), point.z}, Lookup::Fresh));
            if (!found) return Answer{};
        }
        const int32_t height = *found;
        const uint16_t flags = cursor.attributes;
        const uint16_t bits = flags & kTransitionBits;
        // A walk may not pass from one transition kind into another.
        if ((previous_bits == 0x1000 && bits == 0x3000) || (previous_bits == 0x2000 && bits == 0x1000) ||
            (previous_bits == 0x3000 && (bits == 0x1000 || bits == 0x2000)))
            return Answer{};
        const terrain::Node* surface = cursor.current ? terrain::surface(terrain, *cursor.current) : nullptr;
        bool steep = false;
        if (surface) {
            const uint16_t shape = flags & terrain::kShapeMask;
            // A slope that is shorter along its axis than its dy cannot be a ledge, but its height
            // still becomes the base for the next rise.
            if (shape == terrain::kShapeSlopeX) steep = w::sub16(surface->x_max(), surface->x_min()) < surface->dy;
            if (shape == terrain::kShapeSlopeZ) steep = w::sub16(surface->z_max(), surface->z_min()) < surface->dy;
        }
        // With the hand at -500 the limit is -1500: going from -1200 to -1600 rises 400 and
        // passes, while a height of -1450 does not. The first sample is measured against the
        // starting y.
        if (!steep && height < bottom && height < limit && int64_t(previous_height) - height > kLedgeRise) {
            // A ledge with no class bits is placed half a stride back and 30 units below its top.
            // One of another class also ends the search, but is returned as not plain.
            if ((flags & kClassBits) == 0)
                return Answer{Ledge{true, {w::sub32(point.x, stride.x >> 1), w::add32(height, kLedgeLift),
                                           w::sub32(point.z, stride.z >> 1)}}};
            return Answer{Ledge{false, {point.x, height, point.z}}};
        }
        point.x = w::add32(point.x, stride.x);
        point.z = w::add32(point.z, stride.z);
        point.y = line_y;
        line_y = w::add32(line_y, stride.y);
        bottom = w::add32(bottom, stride.y);
        previous_height = height;
        previous_bits = bits;
    }
    return Answer{};
}

Result<std::optional<Reticle>> Aim::update(const AimView& view, const Collision& terrain, terrain::Cursor& cursor,
                                           const math::Math& math) {
    using Answer = std::optional<Reticle>;
    if (view.camera_mode == kViewMode) {
        reach.reset();
        // View mode leaves `phase` as it is, unlike the other modes without aiming, which set it
        // to 0.
        direction = minus(view.focus, view.eye);
        return Answer{};
    }
    if (view.camera_mode != kAimingMode) {
        phase = 0;
        return Answer{};
    }
    phase = w::add32(phase, 1);
    const Vector3<int32_t> u = math.normalized_components(as_short(minus(view.focus, view.eye)));
    const Vector3<int16_t> view_step = as_short(u);

    Vector3<int32_t> walked = view.eye;
    const std::optional<Vector3<int32_t>> stop = MORVEK_TRY(wall(terrain, cursor, walked, view_step, -1, math));
    const Vector3<int32_t> hit = stop ? *stop : plus_scaled(view.eye, u, kOpenSkyReach);
    const Vector3<int32_t> d = minus(hit, view.hand);
    direction = u;
    int32_t scale = kFarScale;
    // A hit that is not ahead of the hand would turn the shot backwards; the aim then runs along
    // the view from the hand, with no reach.
    if (dot(u, d) > 0) {
        target = {w::add32(hit.x, u.x >> 3), w::add32(hit.y, u.y >> 3), w::add32(hit.z, u.z >> 3)};
        direction = d;
        reach = horizontal(d, math);
        distance = short_length(d, math);
        // The middle range joins both ends without a jump: a distance of 4096 gives 4096, 8192
        // gives 3072 and 12288 gives 2048.
        if (distance <= 4096)
            scale = kNearScale;
        else if (distance > 12288)
            scale = kFarScale;
        else
            scale = 5120 - distance / 4;
    } else {
        reach.reset();
        distance = math.length(u);
        target = plus_scaled(view.hand, u, kOpenSkyReach);
    }

    bool locked = true;
    if (view.ledges) {
        Vector3<int32_t> searched = view.eye;
        const std::optional<Ledge> found =
            MORVEK_TRY(ledge(terrain, cursor, searched, view.hand, view_step, -1, math));
        const Vector3<int32_t> d2 = found ? minus(found->point, view.hand) : Vector3<int32_t>{};
        if (found && found->plain && dot(u, d2) >= 1) {
            target = found->point;
            direction = d2;
            reach = horizontal(d2, math);
            distance = short_length(d2, math);
        } else {
            // Without a usable ledge the target, direction and distance of the wall pass stay, and
            // only the reach and the lock are lost.
            reach.reset();
            locked = false;
        }
    }
    return Answer{Reticle{int16_t(scale), locked}};
}

std::optional<size_t> target(const Vector3<int32_t>& start, int32_t x, int32_t z, size_t archer,
                             std::span<const actor::Actor* const> actors, const math::Math& math) {
    constexpr int32_t kBox = 16000;
    constexpr int32_t kCosine30 = 14529495;  // 4096 squared times the cosine of 30 degrees, rounded down
    int32_t best = std::numeric_limits<int32_t>::max();
    std::optional<size_t> chosen;
    for (size_t i = 0; i < actors.size(); ++i) {
        const actor::Actor* a = actors[i];
        if (i == archer || !a || (a->flags & actor::kHidden)) continue;
        if (a->state == actor::State::Hurt || a->state == actor::State::Dead) continue;
        const Vector3<int32_t> d = minus(a->position, start);
        // The box also keeps x and z inside int16_t for the score below, where 2 × 16000 × 16000 =
        // 512000000 still fits an int32_t.
        if (std::abs(int64_t(d.x)) > kBox || std::abs(int64_t(d.z)) > kBox) continue;
        const Vector3<int32_t> n = math.normalize_vector(d);
        // Expects x and z as a direction of length 4096: straight ahead gives 16777216 and passes,
        // 45 degrees gives about 11.9 million and fails. The y part is left out, so height
        // differences narrow the cone.
        const int32_t facing = w::add32(w::mul32(n.x, x), w::mul32(n.z, z));
        const auto square = [](int32_t v) { return w::mul32(w::to_i16(v), w::to_i16(v)); };
        const int32_t score = w::add32(w::add32(square(d.x), square(d.y)), square(d.z));
        // The strict comparison keeps the lower index when two actors are equally near.
        if (facing > kCosine30 && score < best) {
            best = score;
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace morvek_core::morvek2::items::aim
