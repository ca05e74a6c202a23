/*
 * Samples the floor around a guard and uses the samples to correct the buttons an AI program
 * chose. Surroundings::sample refreshes one pair of points per tick, so the other pair is left
 * from an earlier tick; SampleMemo answers the same request again without new terrain queries.
 * Navigation::finish then applies forced input, ledges, jumps and turns, and checks edges near the
 * end so that buttons added by those steps are checked too. The terrain cursor and the random
 * generator are shared state, so the order of queries and draws affects later results.
 */
#include "core/morvek2/ai/navigation.h"

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::navigation {

namespace {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Result;
using steering::ForcedInput;

// Starting above the feet lets a query find a floor higher than the one the guard stands on.
inline constexpr int32_t kSampleRise = 2000;  // queries start this far above the guard's feet
using input::kCross;
using input::kSquare;
inline constexpr int16_t kWalkAfterTurn = 30;  // frames, times 1 to 3
inline constexpr int16_t kJumpHold = 15;
inline constexpr int16_t kTurnAway = 30;
inline constexpr int32_t kFacingForJump = 512;  // exclusive
inline constexpr int32_t kDeepest = 5000;       // a safe floor lies at most this far off
inline constexpr uint16_t kUnsafeClasses = 0x0300;  // surface classes 1 to 3
inline constexpr uint16_t kQuietClasses = 0x0400;   // classes 4 to 7: unsafe unless the alarm runs

// Queries the level from a raised point and turns the answer into a height relative to the guard's
// feet. The surface word is read from the cursor, so it must be taken after the query and before
// another one moves the cursor.
Result<Ground> ground(const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                      const Vector3<int32_t>& point) {
    const std::optional<int32_t> found =
        MORVEK_TRY(terrain::level(collision, cursor, point, terrain::Lookup::Relative));
    Ground sample;
    // The query answers relative to the raised point: a floor level with the feet comes back as
    // 2000 and is stored as 0.
    sample.height = found ? std::optional<int32_t>(w::sub32(*found, kSampleRise)) : std::nullopt;
    sample.material = cursor.attributes;
    return sample;
}

// A step up, or a drop to a classless floor the target stands beyond.
bool jumpable(const Ground& ahead, const actor::Actor* target) {
    if (!ahead.height) return false;
    const int32_t h = *ahead.height;
    // Negative heights lie above the feet, so this accepts a step 801 to 1999 units high; a lower
    // one needs no jump.
    if (h >= -1999 && h <= -801) return true;
    // The target's world y against the relative height, as the console compares them.
    return (ahead.material & 0x0F00) == 0 && h >= 2001 && h <= 4999 && target && target->position.y > h;
}

}  // namespace

morvek_assets::Status Surroundings::sample(const actor::Actor& actor, uint32_t tick, int16_t distance,
                                           const morvek_assets::morvek2::collision::Collision& collision,
                                           terrain::Cursor& cursor, const math::Math& math) {
    // The offset of the pair from the facing.
    const bool sideways = (tick & 1) != 0;
    // The pair values are scaled by 4096, hence the shift by 12. With sin 0, cos 4096 and distance
    // 300, an even tick gives the offset (0, -300) and an odd one (300, 0); the second point of
    // the pair uses the negated offset.
    const auto [sin, cos] = math.pair(actor.rotation.y);
    const int32_t f = sideways ? 0 : distance;
    const int32_t g = sideways ? distance : 0;
    const int16_t ox = w::to_i16(w::add32(w::mul32(w::neg32(sin), f), w::mul32(cos, g)) >> 12);
    const int16_t oz = w::to_i16(w::sub32(w::mul32(w::neg32(sin), g), w::mul32(cos, f)) >> 12);
    const Vector3<int32_t>& at = actor.position;
    const int32_t y = w::sub32(at.y, kSampleRise);
    (sideways ? left : ahead) = MORVEK_TRY(ground(collision, cursor, {w::add32(at.x, ox), y, w::add32(at.z, oz)}));
    (sideways ? right : behind) = MORVEK_TRY(ground(collision, cursor, {w::sub32(at.x, ox), y, w::sub32(at.z, oz)}));
    return {};
}

void SampleMemo::clear() {
    entries_.clear();
    grid_.reset();
    tables_.reset();
}

// Tells whether the remembered entries still apply. Cells, dravel and tables are compared by
// address, not by content, which is enough because the memo keeps its own hold on them and their
// addresses cannot be reused meanwhile.
bool SampleMemo::holds(const morvek_assets::morvek2::collision::Collision& collision, const math::Math& math) const {
    if (!grid_ || tables_ != math.shared_tables()) return false;
    const auto& g = *grid_;
    const bool same_dravel = g.dravel.has_value() == collision.dravel.has_value() &&
                             (!g.dravel || &**g.dravel == &**collision.dravel);
    return &*g.cells == &*collision.cells && same_dravel && g.x == collision.x && g.z == collision.z &&
           g.columns == collision.columns && g.rows == collision.rows && g.cell_size == collision.cell_size;
}

morvek_assets::Status SampleMemo::sample(Surroundings& surroundings, size_t guard, const actor::Actor& actor,
                                         uint32_t tick, int16_t distance,
                                         const morvek_assets::morvek2::collision::Collision& collision,
                                         terrain::Cursor& cursor, const math::Math& math) {
    if (!holds(collision, math)) {
        clear();
        grid_ = collision;
        tables_ = math.shared_tables();
    }
    const bool sideways = (tick & 1) != 0;
    Ground& first = sideways ? surroundings.left : surroundings.ahead;
    Ground& second = sideways ? surroundings.right : surroundings.behind;
    // Guard 3 uses entry 6 on even ticks and entry 7 on odd ones, so the two pairs never overwrite
    // each other.
    const size_t at = 2 * guard + (sideways ? 1 : 0);
    // The key compared where it lies, not built first: a copy of the cursor
    // costs as much as the comparison.
    if (at < entries_.size()) {
        const Entry& e = entries_[at];
        if (e.set && e.key.position == actor.position && e.key.yaw == actor.rotation.y && e.key.distance == distance &&
            e.key.cursor == cursor) {
            first = e.first;
            second = e.second;
            // The cursor must move as the real queries would have moved it, or the next guard
            // would start from a different one.
            cursor = e.after;
            return {};
        }
    }
    // Built before sampling, because the call below changes the cursor and the key needs its
    // starting value.
    const Key key{actor.position, actor.rotation.y, distance, cursor};
    MORVEK_TRY(surroundings.sample(actor, tick, distance, collision, cursor, math));
    // Grows to a whole pair: both 6 and 7 give a size of 8. Skipped slots stay unset and cannot
    // match.
    if (at >= entries_.size()) entries_.resize(at + 2 - at % 2);
    entries_[at] = Entry{true, key, first, second, cursor};
    return {};
}

uint16_t Navigation::finish(uint16_t buttons, std::optional<ForcedInput>& forced, random::Random& random) const {
    using steering::kDown;
    using steering::kLeft;
    using steering::kRight;
    using steering::kUp;

    // A pending forced input takes the pad; a forced turn ends in a walk.
    if (forced) {
        buttons = forced->held;
        // On the last frame the turn is still pressed, since buttons was copied above; the walk
        // begins on the next call. A draw of 5 gives 5 % 3 = 2 and so 30 + 60 = 90 frames.
        if (forced->remaining == 1) {
            if (forced->held & (kRight | kLeft)) {
                const int32_t walk = random.next();
                forced = ForcedInput{.held = kUp, .remaining = int16_t(kWalkAfterTurn + kWalkAfterTurn * (walk % 3))};
            } else {
                forced.reset();
            }
        } else {
            forced = ForcedInput::from_count(forced->held, int32_t(forced->remaining) - 1);
        }
    }

    // Ledge handling replaces even a forced input's buttons, though its countdown has already
    // advanced.
    if (actor.state == actor::State::Ledge) {
        // Drop down toward a target below, else climb.
        buttons = actor.terrain.floor && target && target->position.y < actor.position.y ? kDown : kUp;
    } else if (facing < kFacingForJump && (buttons & kUp) && jumpable(surroundings.ahead, target)) {
        // Each jump is a fresh press of Cross.
        if (!forced) forced = ForcedInput{.held = kUp, .remaining = kJumpHold};
        if (actor.flags & kJumpBlocked)
            buttons &= uint16_t(~kCross);
        else if (!(actor.pad.held & kCross))
            buttons |= kCross;
    } else if ((actor.flags & kTurnsOffEdge) && !actor.terrain.floor && !forced) {
        // The draw is made for its effect on the seed, whose bit 16 picks the side. The turn takes
        // the pad from the next call on.
        random.next();
        const uint16_t side = (random.seed & 0x10000) ? kRight : kLeft;
        forced = ForcedInput{.held = side, .remaining = kTurnAway};
    }

    // Edges.
    if (actor.flags & kEdgesIgnored) {
        // Also takes back a Cross added by the jump branch above.
        buttons &= uint16_t(~kCross);
    } else {
        auto safe = [this](const Ground& g) {
            // A height of 5000 passes and 5001 does not; the same limit holds upward.
            if (g.height && (*g.height > kDeepest || *g.height < -kDeepest)) return false;
            if (g.material & kUnsafeClasses) return false;
            return alarm || !(g.material & kQuietClasses);
        };
        // Cross goes together with the direction, so a refused step cannot become a jump on the
        // spot.
        if ((buttons & kUp) && !safe(surroundings.ahead)) buttons &= uint16_t(~(kUp | kCross));
        if ((buttons & kDown) && !safe(surroundings.behind)) buttons &= uint16_t(~(kDown | kCross));
    }

    if (!player_alive) buttons &= uint16_t(~kSquare);
    return buttons;
}

}  // namespace morvek_core::morvek2::ai::navigation
