// Head turning: the player's head follows the camera's look, another actor's
// turns toward what it watches. Only the head's rotation in the pose
// changes, until the motion next writes it.
#include <algorithm>
#include <cstdlib>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using state::State;
namespace wrap = morvek_assets::wrap;

namespace {

constexpr size_t kHead = 2;
constexpr uint32_t kHeadMask = 1u << kHead;
constexpr int32_t kPitchLimit = 500;
constexpr int32_t kYawLimit = 900;
constexpr int32_t kTrackedTurn = 1800;

bool has_head(const Actor& a) { return a.models.size() > kHead && a.motion.pose.rotations.size() > kHead; }

Status publish_head(Actor& a, Context& ctx) {
    return a.motion.pose.publish(ctx.scene, a.models, ctx.math, kHeadMask, kHead + 1);
}

}  // namespace

// In the two look modes the head follows the camera; otherwise it goes back to the first key of
// the current clip. A dead or wall-hugging actor keeps its head as it is.
Status Actor::look_at_camera(Context& ctx) {
    if (health < 1 || status == State::Wall) return {};
    if (!has_head(*this)) return fail("Player model has no head");
    auto& r = motion.pose.rotations;
    const uint8_t mode = ctx.camera.mode;
    if (mode == camera::kModeLook || mode == camera::kModeSlowLook) {
        // The turn of parts 0 and 1 is taken off the camera's yaw. With 300 between them, a yaw of
        // 1000 gives 700, and 1400 gives 1100, held at 900.
        const int32_t body = int32_t(r[1].y) + int32_t(r[0].y);
        r[kHead].x = int16_t(std::clamp(int32_t(ctx.camera.direction[0]), -kPitchLimit, kPitchLimit));
        r[kHead].y = int16_t(std::clamp(int32_t(ctx.camera.direction[1]) - body, -kYawLimit, kYawLimit));
        return publish_head(*this, ctx);
    }
    if (motion.loops != -1) return {};
    const auto& clips = ctx.assets.clips();
    if (!motion.clip || *motion.clip >= clips.size()) return fail("Missing player motion");
    const auto& bones = clips[*motion.clip].bones;
    if (bones.size() <= kHead || bones[kHead].empty()) return fail("Missing head motion");
    const auto& key = bones[kHead].front().value;
    // Nothing is published when pitch and yaw already match the key.
    if (r[kHead].x == key[0] && r[kHead].y == key[1]) return {};
    r[kHead].x = key[0];
    r[kHead].y = key[1];
    return publish_head(*this, ctx);
}

// In combat mode any target will do; otherwise the player's model is ignored, as is every target
// during action 0x0100.
Status Actor::look_at_target(size_t player_model, Context& ctx) {
    if (health < 1) return {};
    if ((attribute & 0x0003) == kCombatMode) {
        if (!target_model) return {};
    } else if (!target_model || *target_model == player_model || code(motion.action) == 0x0100) {
        return {};
    }
    const Vector3<int32_t> p =
        *target_model == root_model ? position : MORVEK_TRY(ctx.scene.world(*target_model)).translation;
    if (!has_head(*this)) return fail("Tracking actor has no head");
    auto& r = motion.pose.rotations;
    // Own position minus the target's: swapping the operands would turn the result by half a turn.
    const int16_t a = MORVEK_TRY(ctx.math.atan2(wrap::sub32(position.x, p.x), wrap::sub32(position.z, p.z)));
    const int16_t head = wrap::add16(wrap::add16(rotation[1], r[1].y), r[0].y);
    const int16_t d = math::fold(wrap::sub16(a, head));
    // A turn of 1800 or more leaves the head alone instead of holding it at the limit; 1200 passes
    // and becomes 900.
    if (std::abs(int32_t(d)) >= kTrackedTurn) return {};
    r[kHead].y = int16_t(std::clamp(int32_t(d), -kYawLimit, kYawLimit));
    const int32_t rise = wrap::sub32(p.y, position.y);
    // Negative y is up, so a target 600 higher gives -300, while one 400 lower gives 200, held at
    // 100. A difference of at most 1 keeps the old pitch.
    if (rise < -1 || rise > 1) r[kHead].x = int16_t(std::clamp(rise / 2, -kPitchLimit, 100));
    return publish_head(*this, ctx);
}

}  // namespace morvek_core::actor
