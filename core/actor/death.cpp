// The Dead state: the death motion to its last frame, the stealth-kill
// events, cut limbs and their flight, drowning; the corpse that guards find
// and that bleeds a pool; the editor's kill; the score of a death and the
// witness it calls; hiding the lower body.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/death/dismemberment.h"
#include "core/actor/steps.h"
#include "core/drawing.h"
#include "core/projection.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using state::State;
namespace wrap = morvek_assets::wrap;
namespace cut = death::dismemberment;
using effects::RumbleAction;
using game::dismemberment::HeadRest;

namespace {

// The order of these codes matters: dead() treats any code above kDrowning as a stealth kill, and
// a code's distance from kStealthFirst is its row in the death event tables. 0x110B, for example,
// reads row 2.
constexpr uint16_t kDying = 0x1100;
constexpr uint16_t kDrowning = 0x1108;
constexpr uint16_t kStealthFirst = 0x1109;
constexpr uint16_t kStealthLast = 0x110E;
// The part numbers index the actor's models list and also name the bit that sever() clears in
// motion.mask.
constexpr size_t kHead = 2;
constexpr size_t kRightArm = 4;
constexpr size_t kLeftArm = 6;
constexpr int16_t kExecutionKind = 0x8F;
constexpr uint16_t kHidden = 0x0001;
constexpr uint32_t kPoolModel = 31;
constexpr int32_t kPoolFull = 4096;
constexpr int32_t kCorpseSight = 20000;

// Keeps the high digit of the low byte, so 0x8F falls in class 0x80 and must be told apart from
// its class by comparing the whole kind.
int16_t kind_class(int16_t kind) { return int16_t(kind & 0xF0); }
bool swimming(uint16_t a) { return a == 0x0300 || a == 0x0302; }

// The (pitch, roll) a resting head takes; none keeps its tumble.
std::optional<std::array<int16_t, 2>> rest_of(HeadRest rest, size_t root_model) {
    // Varied takes its pose from the root model's index instead of a random draw, so the same body
    // gets the same answer on every call. Index 7 leaves remainder 1 and rests on Left.
    if (rest == HeadRest::Varied) {
        const size_t k = root_model % 3;
        rest = k == 0 ? HeadRest::FaceUp : k == 1 ? HeadRest::Left : HeadRest::Right;
    }
    switch (rest) {
        case HeadRest::FaceUp: return std::array<int16_t, 2>{-1024, 0};
        case HeadRest::Left: return std::array<int16_t, 2>{0, -1024};
        case HeadRest::Right: return std::array<int16_t, 2>{0, 1024};
        default: return std::nullopt;
    }
}

void settle_rotation(game::dismemberment::Part& part, HeadRest rest, size_t root_model) {
    // A cut arm gets a fixed pitch and keeps its yaw and roll. Only the head consults the rest
    // setting, and without a fixed rest its rotation is left as it was.
    if (part.index != kHead) {
        part.rotation[0] = 1024;
        return;
    }
    if (const auto r = rest_of(rest, root_model)) {
        part.rotation[0] = (*r)[0];
        part.rotation[2] = (*r)[1];
    }
}

// A floor walk from `from` along `offset`, halved until each step is within
// `limit`: true when it got through.
Result<bool> clear_line(Context& ctx, Vector3<int32_t> from, std::array<int32_t, 3> offset, int32_t limit) {
    uint32_t halvings = 0;
    // The step count doubles with each halving, so the walk still covers the whole offset, short
    // of what the shifts round away. An offset of 3000 with limit 500 goes 1500, 750, 375: three
    // halvings, eight steps of 375. The 64-bit abs keeps the lowest 32-bit value from overflowing.
    while (std::abs(int64_t(offset[0])) > limit || std::abs(int64_t(offset[1])) > limit ||
           std::abs(int64_t(offset[2])) > limit) {
        offset = {offset[0] >> 1, offset[1] >> 1, offset[2] >> 1};
        ++halvings;
    }
    // The narrowing loses nothing as long as the limit fits 16 bits; the callers here pass 300 or
    // 500.
    const Vector3<int16_t> step{int16_t(offset[0]), int16_t(offset[1]), int16_t(offset[2])};
    const auto blocked = MORVEK_TRY(terrain::passage(ctx.assets.terrain, ctx.terrain, from, step,
                                                     wrap::to_i16(wrap::shl32(1, halvings))));
    // The probe hands back a value when something stopped it, so an empty result means the line is
    // clear.
    return !blocked.has_value();
}

std::array<int32_t, 3> offset_of(const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
    return {wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
}

Result<scene::Model*> model_at(scene::Scene& scene, size_t index) {
    // The pointer handed out goes straight into scene.models, so it must be fetched again after
    // anything that may grow or replace that vector.
    if (index >= scene.models.size()) return fail("Missing coordinate");
    return &scene.models[index];
}

// A rotation matrix with every element scaled by `scale` (4096 = 1.0).
math::Rotation scaled(math::Rotation r, int32_t scale) {
    // The product is shifted down by 12 bits and then narrowed to 16: an element of 4096 at scale
    // 2048 becomes 2048. A negative scale flips the signs of the whole matrix.
    for (auto& row : r)
        for (auto& e : row) e = wrap::to_i16(wrap::mul32(e, scale) >> 12);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The Dead state

Result<Answer> Actor::dead(Context& ctx, ActionContext& actx) {
    // The steps below run in a fixed order: an earlier cut flies on, the motion's end is handled,
    // then the events and wounds of this frame. A new cut is only noted in `chosen` and made at
    // the very end, so at most one part comes off per update and its flight starts on the next
    // one.
    const bool player = id == actx.player;
    const uint16_t a = code(motion.action);
    const auto& settings = actx.combat.dismemberment;
    ai::Intelligence& intel = actx.intelligence;

    // A finished corpse.
    const bool body_slot = !models.empty() && models[0] < ctx.scene.models.size() &&
                           std::as_const(ctx.scene.models)[models[0]].slot.has_value();
    // Negative loops mark a finished motion. Once the waist has no slot either, nothing below runs
    // again, not even the flight of a cut part.
    if (!body_slot && motion.loops < 0) return Answer::keep();

    // The flight of a cut part.
    if (severed && severed->moving) MORVEK_TRY(fly_part(ctx, actx));

    // The end of the death motion.
    if (!(motion.count == 0 && motion.loops == 0)) {
        // Count 0 with loops 0 is the first frame of the motion; count 0 with any other loops
        // means it has come round, and that is recorded as -1. A body still moving vertically
        // keeps the mark and is laid to rest on a later update, when velocity[1] is 0.
        if (motion.count == 0) motion.loops = -1;
        if (motion.loops < 0 && velocity[1] == 0) {
            motion.count = MORVEK_TRY(current_clip(ctx.assets))->duration;
            // The last pose is played with loops at 0 and count at the clip's duration, then the
            // finished mark goes back. Leaving it at 0 would keep corpse() from ever growing the
            // pool.
            motion.loops = 0;
            MORVEK_TRY(play_pose(ctx));
            motion.loops = -1;
            if (a == kDrowning) {
                // In corpse() the alarm bit means the body needs no finder. A drowned body is
                // hidden and gets the bit, so no guard discovers it; other bodies lose the bit
                // here and become discoverable.
                attribute |= kAlarm;
                scene::Model* root = MORVEK_TRY(model_at(ctx.scene, root_model));
                root->flags |= kHidden;
            } else {
                attribute &= uint16_t(~kAlarm);
            }
            velocity[0] = 0;
            velocity[2] = 0;
            // The player's waist stays in the collision world and no items are spilled. With its
            // slot kept, the early return above does not apply, so this whole ending can run again
            // on later updates and has to bear repetition.
            if (!player) {
                if (models.empty()) return fail("Actor model has no waist");
                MORVEK_TRY(ctx.collision.remove(ctx.scene, models[0]));
                if (kind_class(kind) != 0x80) {
                    roster::Actors actors{actx.roster, this};
                    MORVEK_TRY(actx.items.spill_inventory(id, actors, ctx));
                }
            }
            // Codes above drowning are the stealth kills, whose halt on the other actors' actions
            // ends with the motion.
            if (a > kDrowning) intel.action_halt = ai::Halt::Off;
            // With the waist's slot gone, later updates return before fly_part(), so a part still
            // in the air has to be put down now. It takes its resting rotation first, because the
            // supported height depends on the pose; without a support it keeps its present height.
            if (severed && severed->moving) {
                settle_rotation(*severed, settings.head_rest, root_model);
                const size_t m = MORVEK_TRY(part(size_t(severed->index)));
                scene::Model* model = MORVEK_TRY(model_at(ctx.scene, m));
                Vector3<int32_t> at = model->local.translation;
                const Matrix pose{ctx.math.rotate_yxz({severed->rotation[0], severed->rotation[1],
                                                       severed->rotation[2]}),
                                  at};
                if (const auto s = MORVEK_TRY(cut::supported_height(ctx, mesh_kind, severed->index, pose)))
                    at.y = *s;
                model->set_local({pose.rotation, at});
                model->flags &= uint16_t(~scene::kLoosePart);
                severed->moving = false;
            }
            return Answer::keep();
        }
    }

    // A stealth kill that went wrong: the victim was not level with the player.
    if (!player && a >= kStealthFirst) {
        const Actor* p = actx.roster.get(actx.player);
        if (!p) return fail("Actor no longer exists");
        if (position.y != p->position.y) {
            position.y = wrap::sub32(position.y, 1);
            intel.action_halt = ai::Halt::Off;
            // The rumble, cue and voice belong to a kill broken off in its first ten frames, 0 to
            // 9; later the switch to the ordinary death is silent. That new action lies below
            // kStealthFirst, so this check does not fire again for it.
            if (motion.count < 10) {
                ctx.effects.rumble(actx.player, RumbleAction::StealthInterrupted, 255, 10, 10);
                MORVEK_TRY(cue(*this, ctx, actx, 8));
                MORVEK_TRY(actx.voice(*this, ctx.camera, actx.player, 5));
            }
            return Answer{kDying, 1};
        }
    }

    // The player's own wounds.
    std::optional<size_t> chosen;
    if (player && motion.count == 5 && settings.player && (a == kDying || a == 0x1101)) {
        // The head is tried first and the arms only if it fails. The side is drawn after an arm
        // cut is already certain, so the right-arm chance is a share of the arm cuts, not of all
        // deaths.
        if (cut::test(ctx.random, settings.player_head))
            chosen = kHead;
        else if (cut::test(ctx.random, settings.player_arms))
            chosen = cut::test(ctx.random, settings.player_right_arm) ? kRightArm : kLeftArm;
    }

    // Drowning.
    if (a == kDrowning) {
        if (ctx.random.next() % 20 == 0) MORVEK_TRY(cue(*this, ctx, actx, 22));
        // Passes when bits 0 and 2 of the draw are both clear: 2 or 8 passes, 1 or 4 does not. For
        // evenly spread bits that is one update in four.
        if ((ctx.random.next() & 0x5) == 0) {
            const int32_t w = MORVEK_TRY(character(ctx.assets))->width();
            // The width is the divisor of the remainders below, so zero has to be refused before
            // the loop.
            if (w == 0) return fail("Drowning actor has zero width");
            for (int n = 0; n < 5; ++n) {
                // Separate statements fix the order of the four draws. For non-negative draws the
                // splash falls within one width of the body on x and z: with w = 400, a remainder
                // of 150 gives -400 + 300, or 100 below position.x.
                const int32_t rx = ctx.random.next();
                const int32_t rz = ctx.random.next();
                const int32_t r1 = ctx.random.next();
                const int32_t r2 = ctx.random.next();
                const Vector3<int32_t> at{wrap::add32(wrap::sub32(position.x, w), 2 * (rx % w)), map.level,
                                          wrap::add32(wrap::sub32(position.z, w), 2 * (rz % w))};
                const size_t slot = ctx.effects.allocate();
                ctx.effects.slots[slot] = effects::splash::Splash{at, int16_t((r1 & 7) * 4096),
                                                                  int16_t((r2 & 7) * 4096), 6, 0, 0};
            }
        }
    }

    // The event lists of the stealth kills; 8. the other deaths.
    if (a >= kStealthFirst && a <= kStealthLast) {
        const auto& list = ctx.assets.death_events[a - kStealthFirst];
        const morvek_assets::executable::DeathEvent* event = nullptr;
        int16_t action = 0;
        // The first entry for the current frame wins, so one event at most runs per update. The
        // end entry doubles as an event: from its frame on it yields action 3 on every update not
        // matched by an earlier entry.
        for (size_t i = 0;; ++i) {
            if (i >= list.size() || i >= morvek_assets::executable::kMaxDeathEvents)
                return fail("Unterminated death event table");
            const auto& e = list[i];
            if (e.kind == morvek_assets::executable::kDeathEventEnd) {
                // This return also skips the cut at the bottom. The head test after the switch is
                // therefore reached only on a frame that has an entry or lies at or past the end
                // frame.
                if (motion.count < e.frame) return Answer::keep();
                event = &e;
                action = 3;
                break;
            }
            if (e.frame == motion.count) {
                event = &e;
                action = e.kind;
                break;
            }
        }
        // The two arguments change meaning with the action: a voice or cue number in x, two rumble
        // values that are raised to 0 if negative, or for action 3 a model part in x and a packed
        // spurt in y, where x = -1 means no blood.
        const int16_t x = event->arguments[0], y = event->arguments[1];
        switch (action) {
            case 0: MORVEK_TRY(actx.voice(*this, ctx.camera, actx.player, x)); break;
            case 1: MORVEK_TRY(cue(*this, ctx, actx, x)); break;
            case 2:
                ctx.effects.rumble(actx.player, RumbleAction::StealthKill, 255, uint16_t(std::max<int16_t>(x, 0)),
                                   uint16_t(std::max<int16_t>(y, 0)));
                break;
            case 3:
                actx.combat.request_life(id, health, max_health);
                if (x != -1) MORVEK_TRY(gore(ctx, x, uint16_t(y)));
                break;
            default: return fail("Unknown death event action");
        }
        if (settings.enabled && ((a == 0x110C && motion.count == 36) || (a == kStealthFirst && motion.count == 68)) &&
            cut::test(ctx.random, settings.stealth_head))
            chosen = kHead;
    } else if (kind_class(kind) != 0xA0) {
        // This cut on frame 1 has no chance roll: it follows if dismemberment is enabled, or if
        // all the conditions of the scripted scene hold.
        if (kind == kExecutionKind && motion.count == 1) {
            const Actor* p = player ? this : actx.roster.get(actx.player);
            if (!p) return fail("Actor no longer exists");
            const bool execution = settings.execution_scene && ctx.assets.stage.index == 10 &&
                                   !ctx.assets.trial_setup && scripted && p->kind == 0;
            if (settings.enabled || execution) chosen = kHead;
        }
        if (motion.count == 5) {
            // death_voice names a single actor, and the reset below uses it up, so the cue and its
            // cut rolls come once per request. force_death() sets it.
            if (actx.combat.death_voice == id) {
                MORVEK_TRY(cue(*this, ctx, actx, 56));
                // A player with wounds of its own enabled may already have rolled on this same
                // frame 5, and is kept from a second roll here.
                if (settings.enabled && !(player && settings.player)) {
                    const Actor* p = player ? this : actx.roster.get(actx.player);
                    if (!p) return fail("Actor no longer exists");
                    const uint16_t attack = code(p->motion.action);
                    if ((attack == 0x070F || attack == 0x0710) && cut::test(ctx.random, settings.dive_head))
                        chosen = kHead;
                    // Arms are tried only when no head was chosen, so a successful dive roll is
                    // not overwritten.
                    if (!chosen && cut::test(ctx.random, settings.arms))
                        chosen = cut::test(ctx.random, settings.right_arm) ? kRightArm : kLeftArm;
                }
                actx.combat.death_voice.reset();
            }
            MORVEK_TRY(gore(ctx, 1, 0));
        }
        // Bit 2 of the count is set on frames 4 to 7, 12 to 15 and so on, giving four frames of
        // blood and four without. Frame 5 bleeds twice, from here and from the block above.
        if (motion.count & 4) MORVEK_TRY(gore(ctx, 1, 0));
    }

    // The cut.
    if (chosen) MORVEK_TRY(sever(ctx, actx, *chosen));
    return Answer::keep();
}

Status Actor::gore(Context& ctx, int32_t part_index, uint16_t spurt) {
    if (part_index < 0 || size_t(part_index) >= models.size()) return fail("Invalid death gore part");
    // The low byte is the upward force and the high byte the force along negative z. 0x1E50 gives
    // c = 80 and h = 30, so the direction is (0, -80, -30). A zero low byte selects the fixed
    // spurt instead, whatever the high byte holds.
    const int16_t c = int16_t(spurt & 0xFF), h = int16_t(spurt >> 8);
    const bool aimed = c != 0;
    const Vector3<int16_t> offset = aimed ? Vector3<int16_t>{0, -410, 0} : Vector3<int16_t>{0, -200, -240};
    const Vector3<int16_t> direction = aimed ? Vector3<int16_t>{0, int16_t(-c), int16_t(-h)}
                                             : Vector3<int16_t>{0, 0, -100};
    return ctx.effects.gore(models[size_t(part_index)], offset, direction, motion.count, ctx.random, ctx.scene);
}

Status Actor::sever(Context& ctx, ActionContext& actx, size_t k) {
    // A body loses one part at most: `severed` stays set after the landing and turns away later
    // calls.
    if (severed) return {};
    // The player needs its own setting. Kinds of class 0x80 are never cut, apart from the
    // execution kind. A model too short to have the part is passed over quietly rather than
    // reported as an error.
    if (id == actx.player ? !actx.combat.dismemberment.player : (kind_class(kind) == 0x80 && kind != kExecutionKind))
        return {};
    if (k >= models.size()) return {};
    const size_t m = models[k];
    // The world position has to be read before the parent changes, since afterwards the chain that
    // produced it is gone.
    const Matrix frame = MORVEK_TRY(ctx.scene.world(m));
    // Y grows downward, so -100 throws the part up. The head also flies at 100 along the actor's
    // facing, while an arm gets -50 to 49 on x and z from non-negative draws.
    std::array<int16_t, 3> v{0, -100, 0};
    if (k == kHead) {
        const auto ahead = ctx.math.velocity(rotation[1], 100, 0);
        v[0] = ahead.x;
        v[2] = ahead.z;
    } else {
        const int32_t r1 = ctx.random.next();
        const int32_t r2 = ctx.random.next();
        v[0] = int16_t(r1 % 100 - 50);
        v[2] = int16_t(r2 % 100 - 50);
    }
    // Clears the part's own bit together with bits 13 and 14; for the head, part 2, these are the
    // bits of 0x6004.
    motion.mask &= ~((uint32_t(1) << k) | (uint32_t(1) << 13) | (uint32_t(1) << 14));
    scene::Model& model = ctx.scene.models[m];
    const std::optional<size_t> before = model.parent;
    // The old world translation becomes the local one under model 0, and fly_part() hands that
    // local translation to the terrain as a world position. This relies on model 0 adding no
    // transform of its own.
    model.parent = 0;
    model.flags |= scene::kLoosePart;
    const std::array<int16_t, 3> turn{0, rotation[1], 0};
    model.set_local({ctx.math.rotate_yxz({turn[0], turn[1], turn[2]}), frame.translation});
    game::dismemberment::Part part;
    part.index = k;
    if (before) part.parent = *before;
    part.velocity = v;
    part.rotation = turn;
    part.moving = true;
    severed = part;
    return {};
}

Status Actor::fly_part(Context& ctx, ActionContext& actx) {
    // The caller must have checked that a part is cut and moving; the optional is dereferenced
    // without a test.
    auto& p = *severed;
    const size_t k = size_t(p.index);
    const size_t m = MORVEK_TRY(part(k));
    scene::Model* model = MORVEK_TRY(model_at(ctx.scene, m));
    const Vector3<int32_t> at = model->local.translation;
    const auto support = [&]() -> Result<std::optional<int32_t>> {
        const Matrix pose{ctx.math.rotate_yxz({p.rotation[0], p.rotation[1], p.rotation[2]}), at};
        return cut::supported_height(ctx, mesh_kind, k, pose);
    };
    auto s = MORVEK_TRY(support());
    // No support under the part counts as still falling.
    const bool landed = s && at.y >= *s;
    if (!landed) {
        // The pull is added before the move, so a fresh cut starting at -100 moves by -80, -60,
        // -40, -20 and 0: it peaks 200 units above the cut and then falls.
        p.velocity[1] = wrap::add16(p.velocity[1], 20);
    } else {
        const int32_t width = MORVEK_TRY(character(ctx.assets))->width();
        const terrain::Probe ground = MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, at, width, 0));
        // Without a floor reading the part stays where it is, still marked as moving, and is tried
        // again on the next update.
        if (ground.level == terrain::kNoFloor) return {};
        if (ground.walls >= ctx.directions.directions.size()) return fail("Invalid terrain probe corners");
        const auto& slide = ctx.directions.directions[ground.walls];
        // A zero table entry gives no direction to slide, so the drift is halved and reaches 0
        // after a few bounces, as integer division truncates. Otherwise the table replaces the
        // drift with a push of 50 per unit against its entry.
        if (slide[0] == 0 && slide[1] == 0) {
            p.velocity[0] = int16_t(p.velocity[0] / 2);
            p.velocity[2] = int16_t(p.velocity[2] / 2);
        } else {
            p.velocity[0] = wrap::to_i16(-50 * int32_t(slide[0]));
            p.velocity[2] = wrap::to_i16(-50 * int32_t(slide[1]));
        }
        if (k != kHead) p.rotation[0] = 1024;
        s = MORVEK_TRY(support());
        // Each landing reverses the fall at half its speed: 100 becomes -50. A rebound of 19 or
        // less, weaker than one update's pull of 20, ends the flight, so a fall at 39 stops and
        // one at 40 bounces once more.
        p.velocity[1] = wrap::to_i16(-(int32_t(p.velocity[1]) / 2));
        if (std::abs(int32_t(p.velocity[1])) <= 19) {
            p.moving = false;
            model->flags &= uint16_t(~scene::kLoosePart);
        }
        MORVEK_TRY(ctx.effects.blood(at, 1, 30, ctx.random, ctx.assets.terrain, ctx.terrain));
    }
    // The head tumbles by its vertical speed, slowly near the peak and faster as it falls.
    if (k == kHead && p.moving) p.rotation[0] = wrap::add16(p.rotation[0], wrap::to_i16(std::abs(int32_t(p.velocity[1]))));
    Vector3<int32_t> next{wrap::add32(at.x, p.velocity[0]), wrap::add32(at.y, p.velocity[1]),
                          wrap::add32(at.z, p.velocity[2])};
    if (k == kHead && !p.moving)
        if (const auto r = rest_of(actx.combat.dismemberment.head_rest, root_model)) {
            p.rotation[0] = (*r)[0];
            p.rotation[2] = (*r)[1];
        }
    const Matrix pose{ctx.math.rotate_yxz({p.rotation[0], p.rotation[1], p.rotation[2]}), next};
    // The support is asked for again with the new rotation and position. A moving part may be
    // above it but not below; a stopped one is set exactly on it, even if that moves it down.
    if (const auto under = MORVEK_TRY(cut::supported_height(ctx, mesh_kind, k, pose)))
        next.y = p.moving ? std::min(next.y, *under) : *under;
    model = MORVEK_TRY(model_at(ctx.scene, m));
    model->set_local({pose.rotation, next});
    // The cue sounds at every bounce, not just the last one.
    if (landed) MORVEK_TRY(cue(*this, ctx, actx, 27));
    return {};
}

// ---------------------------------------------------------------------------
// The corpse

Status Actor::corpse(Context& ctx, ActionContext& actx) {
    ai::Intelligence& intel = actx.intelligence;
    roster::Roster& roster = actx.roster;

    // 1, 2. Discovery by one watcher per update.
    if (!(attribute & kAlarm) && intel.difficulty != ai::Difficulty::Easy) {
        // The empty check guards the modulo on the next line. The index lives in the shared
        // intelligence state and moves on with each call, so the cost is one sight test per call;
        // with three live actors index 2 is followed by 0.
        if (roster.live.empty()) return fail("Empty roster order");
        intel.death_index = (intel.death_index + 1) % roster.live.size();
        const size_t w = roster.live[intel.death_index];
        if (w != actx.player && w != id) {
            // Read through the roster's const view, reached for writing
            // only once it found the body: a watcher that sees nothing
            // keeps its change stamp.
            const Actor* seen = std::as_const(roster).get(w);
            if (!seen) return fail("Actor no longer exists");
            const bool idle = !(seen->attribute & 0x0083) && seen->status != State::Damaged &&
                              seen->status != State::Dead;
            if (idle && MORVEK_TRY(found_by(ctx, actx, *seen))) {
                Actor* watcher = roster.get_mut(w);
                const Actor* p = roster.get(actx.player);
                if (!p) return fail("Actor no longer exists");
                // With all actors kept active, a watcher more than 20000 from the player still
                // reacts to the body but does not raise the general alert.
                if (!roster.keep_all_active ||
                    ctx.math.length_wide({wrap::sub32(p->position.x, watcher->position.x),
                                          wrap::sub32(p->position.y, watcher->position.y),
                                          wrap::sub32(p->position.z, watcher->position.z)}) <= kCorpseSight)
                    raise_alert(intel);
                MORVEK_TRY(actx.voice(*this, ctx.camera, w, 12));
                // A scripted watcher does not change its action, yet it still receives the
                // attribute bits and the body's position as its chase point.
                if (!watcher->scripted) (void)MORVEK_TRY(watcher->enter(ctx, 0x080E, 1));
                watcher->attribute |= 0x0011;
                watcher->brain.chase = {position.x, position.z};
                watcher->brain.count = 0;
                watcher->brain.timer = 0;
                // Marks the body as found, which closes the discovery step for later updates.
                attribute |= kAlarm;
            }
        }
    }

    // The blood pool, its size kept in the first word of the chase point.
    int32_t& size = brain.chase[0];
    // While the death motion runs the size is held at 0. This also wipes the coordinate a living
    // actor may have left in the same word, which would otherwise be read as a pool size.
    if (motion.loops >= 0) {
        size = 0;
        return {};
    }
    // A negative size turns the pool off, as do these two ground attribute bits.
    if ((map.attributes & 0x000C) || size < 0) return {};
    if (map.attributes & 0x0100) {
        // On this kind of ground the body flashes on every sixteenth clock tick in place of a
        // pool.
        if ((actx.clock & 15) == 0) MORVEK_TRY(damage_flash(ctx));
        return {};
    }
    // Grows by 136 per update: 30 updates give 4080 and the 31st stops at 4096. Growth does not
    // depend on the pool being in view.
    size = std::min(size + 136, kPoolFull);
    if (models.empty()) return fail("Actor model has no waist");
    const Matrix waist = MORVEK_TRY(ctx.scene.world(models[0]));
    const Matrix root = MORVEK_TRY(ctx.scene.world(root_model));
    std::array<int16_t, 3> tilt{};
    // On a slope the pool is tilted and turned to the angle of the higher side; 0 means level
    // ground.
    if (map.higher != 0) {
        if (map.higher >= ctx.directions.angles.size()) return fail("Invalid terrain probe corners");
        tilt = {256, ctx.directions.angles[map.higher], 0};
    }
    const auto& bodies = ctx.assets.character_models();
    const auto body = bodies.find(mesh_kind);
    if (body == bodies.end() || body->second.empty()) return fail("Missing actor model");
    const int32_t e = body->second.front().offset[1];
    // The size is weighed by the body model's own vertical offset, then reduced by half of
    // map.height. At full size, with e = -1000 and a height of 600, that is 4000 - 300 = 3700, a
    // little under natural scale.
    const int32_t scale = wrap::sub32(-(size * e) / 1024, map.height / 2);
    // The pool lies under the waist, where the death motion carried the body, but takes its height
    // from the root.
    const Vector3<int32_t> at{waist.translation.x, root.translation.y, waist.translation.z};
    const Matrix pool{scaled(ctx.math.rotate_yxz({tilt[0], tilt[1], tilt[2]}), scale), at};
    const Matrix composed = Matrix::compose(ctx.camera.view, pool);
    // Beyond this view depth neither the pool nor its shadow entry is produced. The shadow
    // receives the same place, tilt and scale as the drawn pool, so the two must change together.
    if (projection::point(composed, {0, 0, 0}).z < kCorpseSight) {
        const auto& models31 = ctx.assets.numbered_models();
        const auto entry = models31.find(kPoolModel);
        if (entry == models31.end() || entry->second.empty()) return fail("Missing blood pool geometry");
        ctx.view.far = true;
        MORVEK_TRY(ctx.view.tmd(entry->second.front(), composed, true));
        ctx.effects.corpse_shadows.push_back({root_model, at, tilt, scale});
    }
    return {};
}

// The tests go from cheap to costly: facing, flat distance, then one or two terrain walks. The
// first walk goes from the watcher's feet to the body, and height is left out of the distance.
Result<bool> Actor::found_by(Context& ctx, const ActionContext& actx, const Actor& watcher) const {
    const int32_t dx = wrap::sub32(position.x, watcher.position.x);
    const int32_t dz = wrap::sub32(position.z, watcher.position.z);
    const int16_t turn = MORVEK_TRY(ctx.math.direction(dx, dz, watcher.rotation[1]));
    if (std::abs(int32_t(turn)) > 900) return false;
    if (actx.roster.distance(ctx.math, {dx, 0, dz}) > kCorpseSight) return false;
    const Vector3<int32_t> feet{watcher.position.x, wrap::add32(watcher.position.y, watcher.map.height),
                                watcher.position.z};
    if (!MORVEK_TRY(clear_line(ctx, feet, offset_of(feet, position), 500))) return false;
    // Strict sight adds a second line from the eye to the waist, in finer steps of 300. The eye is
    // 300 below the top of the watcher: for a height of 1700 it is at y - 1400.
    if (actx.intelligence.strict_corpse_sight) {
        if (models.empty()) return fail("Actor model has no waist");
        const Vector3<int32_t> waist = MORVEK_TRY(ctx.scene.world(models[0])).translation;
        const int32_t height = MORVEK_TRY(watcher.character(ctx.assets))->height();
        const Vector3<int32_t> eye{watcher.position.x, wrap::add32(wrap::sub32(watcher.position.y, height), 300),
                                   watcher.position.z};
        if (!MORVEK_TRY(clear_line(ctx, eye, offset_of(eye, waist), 300))) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The editor's kill, the score and the lower body

Status Actor::force_death(Context& ctx, ActionContext& actx) {
    const uint16_t death = swimming(code(motion.action)) ? kDrowning : kDying;
    // Entering the death action comes first, so an actor without such a motion fails here with its
    // health untouched.
    if (!MORVEK_TRY(enter(ctx, death, 1))) return fail("This actor has no death animation");
    MORVEK_TRY(clear_attack(ctx, 3));
    health = 0;
    attribute &= uint16_t(~kDormant);
    if (models.empty()) return fail("Actor model has no waist");
    scene::Model* waist = MORVEK_TRY(model_at(ctx.scene, models[0]));
    // A living actor may have no slot (a returner raised from its death):
    // flagged without one, its next update would look for the box.
    if (waist->slot) waist->flags |= scene::kHasSlot;
    hit_actor.reset();
    pad = input::Pad{};
    // Lets dead() play the death cue and roll for a cut on frame 5, as it does only for the actor
    // named here.
    actx.combat.death_voice = id;
    MORVEK_TRY(cue(*this, ctx, actx, 8));
    return score_death(ctx, actx);
}

Status Actor::score_death(Context& ctx, ActionContext& actx) {
    // The counters.
    auto& counters = actx.statistics;
    // Each death raises exactly one counter, and class 0x90 is tested first, so its attribute bits
    // do not matter.
    if (kind_class(kind) == 0x90)
        counters.friend_hits = wrap::add16(counters.friend_hits, 1);
    else if (attribute & 0x0042)
        counters.murders = wrap::add16(counters.murders, 1);
    else
        counters.criticals = wrap::add16(counters.criticals, 1);

    // A witness called to the body.
    const roster::Roster& roster = actx.roster;
    const ai::Intelligence& intel = actx.intelligence;
    const auto& call = roster.reinforcement_call;
    if (!roster.keep_all_active || !call.witnessed_kills || call.count == 0) return {};
    // The limit is compared with every live actor in the roster, not just with those already
    // called.
    if (roster.reinforcement_limit && *roster.reinforcement_limit <= roster.live.size()) return {};
    if (intel.cinematic_hold || intel.ignore_player || scripted || id == actx.player || kind < 16 || kind > 127)
        return {};
    if (ctx.assets.stage.index == 8) return {};
    // A sight of 100 percent reaches 16000 units; the cap at 400 percent gives 64000.
    const int32_t radius = int32_t(std::min<uint16_t>(intel.sight_percent, 400)) * 160;
    const int32_t half = MORVEK_TRY(character(ctx.assets))->height() / 2;
    const Vector3<int32_t> middle{position.x, wrap::sub32(wrap::sub32(position.y, 300), half), position.z};
    std::optional<size_t> witness;
    // Starting from the radius lets one comparison serve as both range limit and search for the
    // nearest. At equal distance the earlier roster entry stays, and the terrain walk is spent
    // only on candidates nearer than the best so far.
    int32_t best = radius;
    for (const size_t w : roster.live) {
        if (w == id || w == actx.player) continue;
        const Actor* c = roster.get(w);
        if (!c) return fail("Actor no longer exists");
        if (c->health <= 0 || c->scripted || c->kind < 16 || c->kind > 127 || !(c->attribute & kSightOn) ||
            (c->attribute & kDormant) || c->recruitment != ai::Recruitment::Available ||
            c->status == State::Damaged || c->status == State::Dead)
            continue;
        const auto d = offset_of(c->position, position);
        const int32_t distance = ctx.math.length_wide({d[0], d[1], d[2]});
        if (distance >= best) continue;
        const int16_t turn = MORVEK_TRY(ctx.math.direction(d[0], d[2], c->rotation[1]));
        // A turn of exactly 900 is refused here, while found_by() accepts it.
        if (std::abs(int32_t(turn)) >= 900) continue;
        const int32_t height = MORVEK_TRY(c->character(ctx.assets))->height();
        const Vector3<int32_t> eye{c->position.x, wrap::add32(wrap::sub32(c->position.y, height), 300),
                                   c->position.z};
        if (!MORVEK_TRY(clear_line(ctx, eye, offset_of(eye, middle), 500))) continue;
        best = distance;
        witness = w;
    }
    if (!witness) return {};
    // Write access is taken only for the chosen witness; the search itself reads through the const
    // roster.
    Actor* c = actx.roster.get_mut(*witness);
    const Actor* p = actx.roster.get(actx.player);
    if (!c || !p) return fail("Actor no longer exists");
    MORVEK_TRY(c->clear_attack(ctx, 3));
    (void)MORVEK_TRY(c->enter(ctx, 0x0501, 1));
    // The witness targets the player's model but is sent to the body: the chase point is where the
    // victim died.
    c->target_model = p->root_model;
    c->recruitment = ai::Recruitment::Requested;
    c->attribute = uint16_t((c->attribute | 0x0011) & ~kCombatMode);
    c->brain.chase = {position.x, position.z};
    c->brain.count = 0;
    c->brain.timer = 2;
    return actx.voice(*this, ctx.camera, *witness, 14);
}

// Covers parts 0 and 7 to 12, skipping those the model lacks. It uses the same flag that hides a
// drowned body's root, and other flag bits are preserved.
void Actor::hide_body(scene::Scene& scene, bool hide) {
    for (const size_t p : {0, 7, 8, 9, 10, 11, 12}) {
        if (p >= models.size() || models[p] >= scene.models.size()) continue;
        uint16_t& flags = scene.models[models[p]].flags;
        flags = hide ? uint16_t(flags | kHidden) : uint16_t(flags & ~kHidden);
    }
}

}  // namespace morvek_core::actor
