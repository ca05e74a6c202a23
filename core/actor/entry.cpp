// Entering an action: the choice of its clip (sheathing clips, the sheathed
// walk, unarmed attacks, the guard stance, then the definition's list), the
// velocity a clip implies, held poses and the voice requests actors queue.
#include <algorithm>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/voice.h"
#include "core/motion/sampling.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using morvek_assets::motion::Clip;
namespace wrap = morvek_assets::wrap;
using game::sheathing::UnarmedStyle;

namespace {

constexpr uint16_t kGuardStance = 0x0506;
// Walking actions 0x0200 to 0x0205 as the sheathed walk plays them.
constexpr std::array<uint16_t, 6> kSheathedWalk = {0x0600, 0x0602, 0x0607, 0x0604, 0x0605, 0x0606};

bool unarmed_attack_action(uint16_t a) {
    // Covers 0x0700 to 0x070D, 0x0711 to 0x0713 and 0x0780; 0x070E to 0x0710 fall outside.
    return (a >= 0x0700 && a <= 0x070D) || (a > 0x0710 && (a < 0x0714 || a == 0x0780));
}

// Folds neighbouring actions into one before choose searches the attacks. 0x0708 becomes 0x0706
// under Brennomar but 0x0707 under any other style; an action not named here passes unchanged.
uint16_t unarmed_remap(UnarmedStyle style, uint16_t a) {
    if (style == UnarmedStyle::Brennomar) {
        if (a == 0x0707 || a == 0x0708) return 0x0706;
        if (a == 0x070A || a == 0x070B) return 0x0709;
        if (a == 0x0712) return 0x0711;
        return a;
    }
    if (a == 0x0702 || a == 0x0703) return 0x0701;
    if (a == 0x0708) return 0x0707;
    return a;
}

std::optional<size_t> clip_with_id(int16_t id, std::span<const Clip> clips) {
    const auto found = std::find_if(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; });
    if (found == clips.end()) return std::nullopt;
    return size_t(found - clips.begin());
}

// Steps 1 to 4 of choosing a clip.
struct Choice {
    uint16_t action = 0;         // the action after the sheathed walk and the unarmed remapping
    std::optional<size_t> clip;  // a clip the sheathing state or the stance gives directly
    bool refused = false;        // an unarmed attack without its motion
};

bool plays_unarmed_attack(const Actor& a) {
    if (!a.sheathing || !a.motion.clip) return false;
    const auto& attacks = a.sheathing->attacks;
    return std::any_of(attacks.begin(), attacks.end(),
                       [&](const game::sheathing::AttackMotion& m) { return m.clip == *a.motion.clip; });
}

std::optional<size_t> paired_clip(const Actor& a, uint16_t action) {
    for (const auto& [act, clip] : *a.motion_table)
        if (code(act) == action) return clip;
    return std::nullopt;
}

// The definition's answer (step 5 of `motion_id`).
Result<int16_t> listed_id(const Actor& a, const Context& ctx, uint16_t action);

// The order of the steps matters: the walk is renumbered first, unarmed attacks are settled next,
// and the sheathing clips and the guard stance see the action only after that. Nothing on the
// actor changes here, so motion_id can ask without starting a clip.
Result<Choice> choose(const Actor& a, const Context& ctx, uint16_t action) {
    Choice c{action, std::nullopt, false};
    // Only the unarmed test asks for a holstered weapon. The walk is renumbered whenever there is
    // a sheathing state and no paired clip: 0x0202 becomes 0x0607.
    const bool holstered = !(a.attribute & kWeaponDrawn);
    // The sheathed walk.
    if (a.sheathing && !paired_clip(a, c.action) && c.action >= 0x0200 && c.action <= 0x0205)
        c.action = kSheathedWalk[c.action - 0x0200];
    // Unarmed attacks.
    if (holstered && a.sheathing && unarmed_attack_action(c.action) &&
        (a.sheathing->settings.unarmed || (a.status == state::State::Attack && plays_unarmed_attack(a)))) {
        c.action = unarmed_remap(a.sheathing->loaded_style, c.action);
        for (const auto& m : a.sheathing->attacks) {
            if (code(m.action) == c.action) {
                c.clip = m.clip;
                return c;
            }
        }
        // There is no fall back to the definition's list: enter returns false with the playing
        // clip untouched, and motion_id answers -1.
        c.refused = true;
        return c;
    }
    const auto& clips = ctx.assets.clips();
    // The sheathing state's own clips.
    if (a.sheathing) {
        if (const auto paired = paired_clip(a, c.action)) {
            c.clip = *paired;
            return c;
        }
        const auto& m = a.sheathing->motions;
        switch (c.action) {
            case 0x0000: c.clip = m.idle; return c;
            case 0x0001:
            case 0x0002: c.clip = m.turn; return c;
            case 0x080E: c.clip = m.draw; return c;
            case 0x080F: c.clip = m.sheathe; return c;
            default: break;
        }
    }
    // 3, 4. The guard stance by its clip id.
    if (c.action == kGuardStance) c.clip = clip_with_id(MORVEK_TRY(listed_id(a, ctx, kGuardStance)), clips);
    // With clip still empty, the callers go on to the definition's list under c.action. That
    // includes a guard stance whose id no clip carries.
    return c;
}

Result<int16_t> listed_id(const Actor& a, const Context& ctx, uint16_t action) {
    const Character& def = *MORVEK_TRY(a.character(ctx.assets));
    const auto pair = std::find_if(def.motions.begin(), def.motions.end(),
                                   [action](const auto& r) { return code(r.action) == action; });
    if (pair == def.motions.end()) {
        if (action != kGuardStance) return int16_t(-1);
        // The guard stance alone has a substitute, the id of 0x0501 or 0x0000. This calls back
        // into motion_id and choose, and the recursion ends there because neither number is the
        // guard stance.
        return a.motion_id(ctx, (a.attribute & kWeaponDrawn) ? 0x0501 : 0x0000);
    }
    const auto& imported = ctx.assets.imported_model_records();
    // An imported model can give its own id for the listed clip; a clip it does not map keeps the
    // definition's id.
    if (const auto model = imported.find(a.mesh_kind); model != imported.end()) {
        if (const auto source = model->second.motions.find(pair->clip); source != model->second.motions.end())
            return source->second;
    }
    return pair->clip;
}

}  // namespace

// Answers with a clip id, while choose works with positions in the clip list, hence the range
// check. -1 stands for a refused attack or an action the definition does not list.
Result<int16_t> Actor::motion_id(const Context& ctx, uint16_t action) const {
    const Choice c = MORVEK_TRY(choose(*this, ctx, action));
    if (c.refused) return int16_t(-1);
    if (c.clip) {
        const auto& clips = ctx.assets.clips();
        if (*c.clip >= clips.size()) return fail("Motion not selected");
        return clips[*c.clip].id;
    }
    return listed_id(*this, ctx, c.action);
}

Result<bool> Actor::enter(Context& ctx, uint16_t requested, uint8_t variant) {
    // A finished death takes nothing more.
    if (status == state::State::Dead && motion.loops == -1) return false;
    const Choice c = MORVEK_TRY(choose(*this, ctx, requested));
    if (c.refused) return false;
    const auto& clips = ctx.assets.clips();
    // From here the renumbered action counts, not the requested one: a sheathed walk asked for as
    // 0x0200 is entered as 0x0600 and takes its status from that.
    const auto action = int16_t(c.action);
    if (c.clip) {
        // A clip of the sheathing state or the stance starts directly.
        (void)MORVEK_TRY(motion.change_clip(action, *c.clip, clips));
    } else {
        // The definition's list, then the mission's registrations.
        const Character& def = *MORVEK_TRY(character(ctx.assets));
        if (motion.change(action, def.motions, ctx.assets.registrations, clips) ==
            morvek_core::motion::ClipChange::Missing)
            return false;
    }
    status = state::State::from_motion(action);
    // The velocity comes from the clip just started, so this must follow the change of clip. With
    // variant 0 the old velocity stays, and a caller can set its own.
    if (variant != 0) MORVEK_TRY(motion_velocity(ctx));
    // An imported attack names its timing row by the clip of the action.
    const Clip& playing = *MORVEK_TRY(current_clip(ctx.assets));
    const auto& weapons = ctx.assets.weapons;
    if (weapons.imported_attacks.contains(playing.id) && !weapons.attacks.empty()) {
        const int16_t id = MORVEK_TRY(motion_id(ctx, c.action));
        const auto& rows = weapons.attacks;
        // The search stops one short of the end, so an id without a row gives the last row: index
        // 9 of 10 rows. The test for an empty list above keeps end() - 1 valid.
        const auto row = std::find_if(rows.begin(), rows.end() - 1, [id](const auto& r) { return r.clip == id; });
        attack = size_t(row - rows.begin());
    }
    // Attacking draws the weapon, unless this is an unarmed attack.
    if (status == state::State::Attack && sheathing) {
        // The clip has changed by now, and plays_unarmed_attack goes by the clip, so it judges the
        // new attack and not the one before it.
        const bool unarmed = !(attribute & kWeaponDrawn) && plays_unarmed_attack(*this);
        if (!unarmed) MORVEK_TRY(equip(ctx, true));
    }
    return true;
}

Status Actor::motion_velocity(Context& ctx) {
    if (!motion.clip) return {};
    const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
    const auto a = uint16_t(motion.action);
    // A percentage of the clip's own speed. Only 0x0600 and 0x0602 take the sheathed setting; at
    // 150 a forward speed of 40 becomes 60.
    int32_t p = 100;
    if ((a == 0x0600 || a == 0x0602) && sheathing)
        if (const auto settings = sheathed_settings()) p = settings->speed;
    const int16_t facing = rotation[1];
    // A full turn is 4096 steps. The table is read at the absolute angle and the sign is put back
    // below: facing 100 and -100 read the same entry, with s as -lo and lo.
    const auto& entry = ctx.math.tables().sin_cos[size_t(std::abs(int32_t(facing)) & 0xFFF)];
    const int32_t lo = entry[0], hi = entry[1];
    const int32_t s = facing < 0 ? lo : -lo;
    const int32_t f = wrap::to_i16(int32_t(clip.forward_speed) * p / 100);
    const int32_t d = wrap::to_i16(int32_t(clip.side_speed) * p / 100);
    // The table values carry 12 fraction bits, hence the shift. With lo 0 and hi 4096 the result
    // is d on x and -f on z. The vertical velocity is not touched.
    velocity[0] = wrap::to_i16(wrap::add32(wrap::mul32(hi, d), wrap::mul32(s, f)) >> 12);
    velocity[2] = wrap::to_i16(wrap::sub32(wrap::mul32(s, d), wrap::mul32(hi, f)) >> 12);
    return {};
}

Status Actor::play_pose(Context& ctx) {
    const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
    // Inside an imported attack's swap window the weapon slots trade places.
    const auto& imported = ctx.assets.weapons.imported_attacks;
    const auto entry = imported.find(clip.id);
    if (entry != imported.end() && entry->second.swap_frames) {
        const auto [first, end] = *entry->second.swap_frames;
        const bool inside = first <= motion.count && motion.count < end;
        // Only crossing an edge of the window swaps, since a swap on every update inside it would
        // undo itself. With a window of 5 and 9 the slots trade at count 5 and trade back at 9.
        if (inside != pose_swap) {
            std::swap(weapons[0], weapons[2]);
            pose_swap = inside;
        }
    } else if (pose_swap) {
        std::swap(weapons[0], weapons[2]);
        pose_swap = false;
    }
    // Read before play_sampled, so a change that call makes to loops counts only from the next
    // update. A held pose is still sampled but not published to the scene.
    const bool held = motion.loops < 0;
    const size_t tracks = clip.bones.size();
    if (ctx.poses) ctx.poses->use(ctx.assets.motions, ctx.math);
    (void)MORVEK_TRY(motion.play_sampled(ctx.assets.clips(), ctx.math.tables().motion_basis, true,
                                         morvek_core::motion::sample, ctx.poses));
    if (!held)
        MORVEK_TRY(motion.pose.publish(ctx.scene, models, ctx.math, motion.mask, tracks,
                                       ctx.poses ? ctx.poses->last(ctx.math) : nullptr));
    return {};
}

Status ActionContext::voice(const Actor& actor, const camera::Camera& camera, size_t source, int16_t number) {
    // The actor at hand is taken from the reference, and only others are looked up in the roster.
    // One actor may be both speaker and listener.
    const Actor* speaker = source == actor.id ? &actor : roster.get(source);
    const Actor* listener = player == actor.id ? &actor : roster.get(player);
    return queue_voice(speaker, listener, camera, number, intelligence);
}

Status queue_voice(const Actor* speaker, const Actor* listener, const camera::Camera& camera, int16_t number,
                   ai::Intelligence& intelligence) {
    if (!speaker || !listener) return fail("Actor no longer exists");
    audio::Voice v;
    v.actor = speaker->id;
    v.sound = number;
    v.position = speaker->position;
    v.listener.position = listener->position;
    v.listener.heading = listener->rotation[1];
    // In any other mode the listener's camera angle keeps the default of audio::Voice.
    if (camera.mode == camera::kModeLook) v.listener.camera = camera.direction[1];
    intelligence.voices.push_back(v);
    return {};
}

}  // namespace morvek_core::actor
