/*
 * Swings doors and gates open when touched and draws their two leaves. Object::hinged advances a
 * small state machine by one step per call: a touch at rest starts the swing, and later calls move
 * the angle until the leaves stand open. The same call then builds both leaves' frames from the
 * updated angle, hangs them under the prop's node and draws the visible ones. State, speed and
 * angle stay in the Object between calls, while the row found by kind and index supplies the width
 * and leaf models.
 */
#include "core/misc/hinged.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/drawing.h"
#include "core/math/matrix.h"
#include "core/misc/misc.h"
#include "core/scene_world.h"
#include "core/visibility_inline.h"

namespace morvek_core::misc {

namespace w = morvek_assets::wrap;
namespace kind = morvek_assets::misc::kind;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

constexpr int16_t kSwingSound = 64;
// Where the console's arithmetic can put a partner whose position was lost.
constexpr int64_t kPartnerLow = 622656;
constexpr int64_t kPartnerHigh = 16777215;

// Whether a direction, relative to the door's yaw, lies on the door's
// positive side.
bool positive_side(int16_t yaw, int32_t direction) { return (int32_t(yaw) + direction + 8192) % 4096 < 2049; }

bool fits32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

namespace {

[[gnu::cold, gnu::noinline]] morvek_assets::Error missing_row(bool door, uint64_t index) {
    if (door) return fail(format("Door row {} missing", index));
    return fail(format("Gate row {} missing", index));
}

// The row of a door (`door`) or gate, none where the list lacks it.
const morvek_assets::misc::Hinged* row_of(const MissionAssets& assets, bool door, uint64_t index) {
    // Doors and gates index separate lists, so the same index names different rows.
    const auto& rows = door ? assets.misc->hinged : assets.misc->hinged_alternate;
    return index < rows.size() ? &rows[index] : nullptr;
}

}  // namespace

// The pointer refers into the assets' own list and is good only as long as that list is.
Result<const morvek_assets::misc::Hinged*> hinged::row(const MissionAssets& assets, const Kind& k) {
    const auto* door = std::get_if<kind::HingedPrimary>(&k);
    const auto* gate = std::get_if<kind::HingedAlternate>(&k);
    if (!door && !gate) return fail("Prop is not a door or gate");
    const uint64_t index = door ? door->index : gate->index;
    if (const auto* row = row_of(assets, door != nullptr, index)) return row;
    return missing_row(door != nullptr, index);
}

// Settles the swing without the partner's position, by trying each table angle the possible range
// allows. If all lie on one side of the door, that side gives the speed; a single disagreement is
// an error, not a guess.
Result<int16_t> hinged::underflow_direction(const math::Math& math, const Vector3<int32_t>& position, int16_t yaw) {
    const auto unproven = [] { return fail("Door conflict underflow has no proven direction"); };
    const int64_t a = kPartnerLow - position.x, b = kPartnerHigh - position.x;
    const int64_t c = kPartnerLow - position.z, d = kPartnerHigh - position.z;
    // Positive a and c keep the partner in one quadrant and, since b and d are larger still, the
    // divisor below above zero.
    if (!fits32(a) || !fits32(b) || !fits32(c) || !fits32(d) || a <= 0 || c <= 0) return unproven();
    const auto& table = math.tables().arctangent;
    // The smallest ratio of shorter to longer offset, in 1024ths. For a door at x = z = 0 it is
    // 622656 * 1024 / 16777215 = 38, so entries 38 to 1024 are tried.
    const size_t k0 = size_t((std::min(a, c) * 1024) / std::max(b, d));
    if (k0 >= table.size()) return unproven();
    const bool first = positive_side(yaw, table[k0]);
    for (size_t k = k0; k < table.size() && k <= 1024; ++k) {
        // Either axis may hold the longer offset, so each entry is tested both as it stands and
        // mirrored about the diagonal, as 1024 minus it.
        if (positive_side(yaw, table[k]) != first || positive_side(yaw, 1024 - int32_t(table[k])) != first)
            return unproven();
    }
    return first ? kDoorSpeed : int16_t(-kDoorSpeed);
}

std::array<Matrix, 2> Object::hinged_matrices(const morvek_assets::misc::Hinged& row, const math::Math& math) const {
    const int32_t width = int16_t(row.value);
    const bool door = std::holds_alternative<kind::HingedPrimary>(kind);
    int32_t reach = width;
    if (door) {
        // The leaves close in toward the centre as they swing.
        const int32_t swing = uint16_t(std::abs(int32_t(angle)));
        // With width 1000 and angle 1024, 1024 * 1000 / 10240 = 100 comes off, leaving a reach of
        // 900.
        reach = w::sub32(width, w::mul32(swing, width) / 10240);
    }
    // Doors turn about the vertical y axis, gates about z.
    const auto turn = [&](int16_t g) {
        return math.rotate_yxz(door ? Vector3<int16_t>{0, g, 0} : Vector3<int16_t>{0, 0, g});
    };
    // A closed door's two leaves share one rotation.
    const math::Rotation first = turn(angle);
    const int16_t back = w::neg16(angle);
    return {Matrix{first, {w::neg32(reach), 0, 0}}, Matrix{back == angle ? first : turn(back), {reach, 0, 0}}};
}

// State 0 rests, 1 swings and 2 is a gate fully open, which nothing here leaves. An error while
// drawing comes after the state and angle have moved on, and may leave the first leaf already in
// hinges.
Status Object::hinged(World& world, const Leaves& leaves, std::vector<Hinge>& hinges) {
    const auto* as_door = std::get_if<kind::HingedPrimary>(&kind);
    const bool door = as_door != nullptr;
    const int16_t yaw = door ? as_door->yaw : std::get<kind::HingedAlternate>(kind).yaw;
    const uint64_t index = door ? as_door->index : std::get<kind::HingedAlternate>(kind).index;
    const morvek_assets::misc::Hinged* found = row_of(world.assets, door, index);
    if (!found) return missing_row(door, index);
    const morvek_assets::misc::Hinged& row = *found;
    if (!node || *node >= world.scene.models.size()) return fail("Door or gate prop without its scene model");
    scene::Scene& scene = world.scene;

    if (state == 0) {
        if (std::as_const(scene.models)[*node].flags & scene::kTouched) {
            const std::optional<size_t> partner = MORVEK_TRY(world.collision.result(scene, *node, false, 0));
            const collision::Slot* other = partner ? &std::as_const(world.collision.slots)[*partner] : nullptr;
            const bool by_prop = other && other->owner && std::holds_alternative<collision::owner::Scenery>(*other->owner);
            // A touch by scenery leaves the prop at rest. No partner at all still counts as a
            // touch: a gate simply lifts, while a door has to work out its direction.
            if (!by_prop) {
                if (!door) {
                    state = 1;
                    world.effects.sounds.emplace_back(position, kSwingSound);
                } else {
                    if (other) {
                        // Away from the partner: its side of the door decides.
                        const int16_t a = MORVEK_TRY(world.math.atan2(w::sub32(other->position.z, position.z),
                                                                      w::sub32(other->position.x, position.x)));
                        speed = positive_side(yaw, a) ? hinged::kDoorSpeed : int16_t(-hinged::kDoorSpeed);
                    } else {
                        speed = MORVEK_TRY(hinged::underflow_direction(world.math, position, yaw));
                    }
                    state = 1;
                    // An open door rests in state 0 with its angle kept. Touching it again is
                    // silent, and the next call puts it back to rest without moving it.
                    if (angle == 0) world.effects.sounds.emplace_back(position, kSwingSound);
                }
            }
        }
    } else if (state == 1) {
        if (door) {
            // The test precedes the step, so a door rests at the first angle to reach kDoorOpen,
            // unclamped, and returns to state 0 one call later. A gate is clamped and finished in
            // the call that reaches its limit.
            if (std::abs(int32_t(angle)) >= hinged::kDoorOpen)
                state = 0;
            else
                angle = w::add16(angle, speed);
        } else {
            angle = w::add16(angle, hinged::kGateLift);
            if (angle > hinged::kGateOpen - 1) {
                angle = hinged::kGateOpen;
                state = 2;
            }
        }
    }

    const std::array<Matrix, 2> frames = hinged_matrices(row, world.math);
    const auto& parts = world.assets.object_parts();
    for (size_t k = 0; k < 2; ++k) {
        if (!leaves[k]) continue;
        const size_t leaf = *leaves[k];
        if (leaf >= scene.models.size()) return fail(format("Leaf scene model {} missing", leaf));
        // Parent and local frame are set before the world frame is taken, so the leaf is drawn at
        // this call's angle.
        scene.models[leaf].parent = *node;
        scene.models[leaf].set_local(frames[k]);
        Matrix walked;
        const Matrix& world_frame = *MORVEK_TRY(scene::world_in_place(scene, leaf, walked));
        const Matrix composed = math::matrix::compose(world.camera.view, world_frame);
        const scene::Model& model = scene.models[leaf];
        const visibility::Visibility seen = visibility::detail::clipped(composed, model.flags, model.point);
        // A hidden leaf is neither drawn nor added to hinges, and its model entry goes unchecked.
        if (seen.class_ == visibility::Class::Hidden) continue;
        const bool far = seen.class_ == visibility::Class::Far;
        world.view.far = far;
        if (!row.models[k]) return fail("Leaf without its model");
        const size_t environment = size_t(*row.models[k]);
        if (environment >= parts.size())
            return fail(format("Door leaf model {} missing from the stage objects", environment));
        const auto& geometry = parts[environment].geometry;
        if (!geometry.empty()) MORVEK_TRY(world.view.tmd(geometry.front(), composed, far));
        // Recorded even when the geometry is empty, and in world space rather than the camera's.
        hinges.emplace_back(environment, world_frame);
    }
    return {};
}

}  // namespace morvek_core::misc
