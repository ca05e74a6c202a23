/*
 * Decides whether one actor notices a given dead body. A call first checks that the body counts,
 * then moves the turn to one candidate, and puts that candidate through tests of state, bearing,
 * distance, height and sight. The turn is the only state the search itself keeps, while the
 * terrain cursor is borrowed from the caller and changed on the way. Arithmetic comes before the
 * terrain rays, so most rejections never query the collision data.
 */
#include "core/morvek2/ai/corpses.h"

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::corpses {

namespace {

namespace w = morvek_assets::wrap;

constexpr int16_t kLying = -32768;        // the motion count of a body at rest
constexpr uint32_t kReported = 0x80;      // a body already found
// One of these bits is enough to rule a witness out: 0x01, 0x02 or 0x08.
constexpr uint32_t kBlindFlags = 0x0B;    // aware or not a target
constexpr int16_t kAsleep = 1804;
constexpr uint8_t kBlindDifficulty = 3;
constexpr int32_t kViewCone = 700;
constexpr int32_t kFarAxis = 32766;
constexpr int32_t kUnmeasured = 2147483647;
constexpr int32_t kHeadAim = 300;         // the strict ray starts this far below the top of the head

int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

Vector3<int32_t> offset(const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
    return {w::sub32(to.x, from.x), w::sub32(to.y, from.y), w::sub32(to.z, from.z)};
}

// The terrain query takes a start and an offset, not an end point; a hit anywhere along it counts
// as blocked.
Result<bool> clear(Context& context, const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
    const auto blocked = MORVEK_TRY(terrain::segment(context.collision, context.cursor, from, offset(from, to),
                                                     context.math));
    return !blocked.has_value();
}

}  // namespace

const actor::Actor* Actors::get(size_t index) const { return control::step_actor(others, self, self_index, index); }

Result<std::optional<size_t>> CorpseSearch::observe(size_t body_index, size_t count, const Actors& actors,
                                                    Context& context) {
    const actor::Actor* body = body_index < count ? actors.get(body_index) : nullptr;
    if (!body) return morvek_assets::fail(kMissingCorpse);

    if (body->motion.loops != kLying || status::allied(body->kind) || (body->flags & kReported) != 0)
        return std::optional<size_t>{};

    // The turn moves before the witness is tested, so an unfit one still uses up its call. With a
    // count of 5, observer 4 wraps to 0. The count cannot be zero here, since the body index was
    // below it.
    observer = (observer + 1) % count;
    const size_t index = size_t(observer);
    const actor::Actor* witness = actors.get(index);
    if (!witness) return morvek_assets::fail(kMissingObserver);

    if ((witness->flags & kBlindFlags) != 0 || witness->state == actor::State::Hurt ||
        witness->state == actor::State::Dead || index == body_index || witness->motion.action == kAsleep ||
        index == context.skip || status::allied(witness->kind) || context.difficulty == kBlindDifficulty)
        return std::optional<size_t>{};

    const Vector3<int32_t> d = offset(witness->position, body->position);
    const int16_t bearing =
        MORVEK_TRY(steering::direction(context.math, d.x, d.z, uint16_t(witness->rotation.y)));
    // The limit is exclusive on both sides: 699 passes, 700 and -700 do not.
    if (magnitude(bearing) >= kViewCone) return std::optional<size_t>{};

    // The product wraps as the console's does.
    const int32_t distance =
        magnitude(d.x) > kFarAxis || magnitude(d.z) > kFarAxis ? kUnmeasured : context.math.length(d);
    if (distance > context.range) return std::optional<size_t>{};
    // The height gap must stay under three fifths of the distance: at 1000, a gap of 599 passes
    // and 600 fails.
    if (int64_t(magnitude(d.y)) >= w::mul32(3, distance) / 5) return std::optional<size_t>{};

    const int16_t height = witness->dimensions[1];
    context.cursor.current.reset();
    // Y grows downward, so subtracting raises the point: a height of 1700 at y 0 puts this ray at
    // -850 and the head ray at -1400.
    const Vector3<int32_t> eye{witness->position.x, w::sub32(witness->position.y, height / 2), witness->position.z};
    if (!MORVEK_TRY(clear(context, eye, body->position))) return std::optional<size_t>{};

    if (context.model) {
        const Vector3<int32_t> head{witness->position.x,
                                    w::add32(w::sub32(witness->position.y, height), kHeadAim), witness->position.z};
        if (!MORVEK_TRY(clear(context, head, *context.model))) return std::optional<size_t>{};
    }
    // The body is not marked here, so it can be found again until its kReported bit is set.
    return std::optional<size_t>{index};
}

}  // namespace morvek_core::morvek2::ai::corpses
