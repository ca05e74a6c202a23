// Melee: choosing an attack from the pad (the heroes' stealth kills among
// them), choosing and following a target, the Attack state with its combos,
// hit volumes, weapon clashes and trails, and clearing what an attack left
// in the collision table. What a volume does to the actor it strikes is the
// hit pass's.
#include <algorithm>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using morvek_assets::motion::Clip;
using morvek_assets::weapon::Attack;
using morvek_assets::weapon::ImportedAttack;
using state::State;
namespace wrap = morvek_assets::wrap;
using namespace button;

// The actor's attack index is saved state and may hold anything, so it is checked here. The result
// points into the mission's table and is good only as long as that table.
Result<const Attack*> attack_row(const MissionAssets& assets, size_t index) {
    if (index >= assets.weapons.attacks.size()) return fail("Attack index outside the attack table");
    return &assets.weapons.attacks[index];
}

namespace {

// Melee reach and the front arc (about 60 degrees to either side).
constexpr int32_t kReach = 3000;
constexpr int16_t kFront = 683;
constexpr int32_t kReachY = 1200;
// One less than kReach, so this box drops a far candidate before the costlier length, angle and
// sight tests.
constexpr int32_t kReachXZ = 2999;
// A passage sample step stays within this on every axis.
constexpr int32_t kSampleStep = 125;
// The largest turn of one update with attack assistance. A resting target 300 off is met in turns
// of 136, 136 and 28.
constexpr int16_t kAssistTurn = 136;
// The fixed turn of one update without assistance, taken while the target is off by more than the
// character's own turn value.
constexpr int16_t kClassicTurn = 100;
// Counts on either side of the row's combo count at which a press still chains: a combo count of
// 12 accepts 9 to 15.
constexpr int16_t kComboWindow = 3;
// Slots below this number stand for their attack row in a clash.
constexpr size_t kNumberedSlots = 80;
constexpr int kClashSparks = 10;
// The jump attack falls once its recovery count drops below this.
constexpr int16_t kJumpAttackLimit = -30;
// A fall from above this height is watched from the fall view.
constexpr int16_t kFallViewHeight = 3000;
constexpr uint8_t kFallView = 14;
constexpr uint8_t kStealthView = 4;
// Written as the whole kind of an attack's slot, and tested as a bit when clash looks for other
// attack volumes.
constexpr int16_t kAttackVolume = 1;
// The style attack_control uses for an unarmed attack in place of the character's own, so that the
// branches for styles 41, 42 and 53 stay out of it.
constexpr uint16_t kStyleSheathed = 2;
// Body parts of the unarmed volumes and of the sheathed body's slots.
constexpr std::array<size_t, 2> kUnarmedParts = {8, 11};
// Cleared together by clear_attack for an actor with sheathing state, whichever of these parts
// carried a volume.
constexpr std::array<size_t, 6> kSheathedParts = {8, 9, 11, 12, 13, 14};
// The first of six paired actions. The same offset, 0 to 5, is added here and to kStealthDeath, so
// killer and victim play matching forms.
constexpr uint16_t kStealthKill = 0x0714;
constexpr uint16_t kStealthDeath = 0x1109;

// The first key's Y of bone track 0: the clip's root yaw.
Result<int16_t> first_yaw(const Clip& clip) {
    if (clip.bones.empty()) return fail("Selected motion has no model parts");
    if (clip.bones[0].empty()) return fail("Empty animation track");
    return clip.bones[0][0].value[1];
}

// The clip being played, or null where the actor has none or its stored index is past the table.
// Callers take null to mean that the clip has no special attack data.
const Clip* playing(const Actor& a, const MissionAssets& assets) {
    const auto& clips = assets.clips();
    if (!a.motion.clip || *a.motion.clip >= clips.size()) return nullptr;
    return &clips[*a.motion.clip];
}

const ImportedAttack* imported(const Actor& a, const MissionAssets& assets) {
    const Clip* clip = playing(a, assets);
    if (!clip) return nullptr;
    // Imported attacks are keyed by the clip's id, while motion.clip is an index into the clip
    // table. The two numbers must not be mixed.
    const auto found = assets.weapons.imported_attacks.find(clip->id);
    return found == assets.weapons.imported_attacks.end() ? nullptr : &found->second;
}

// The sheathing attack entry of the playing clip, while it plays unarmed.
const game::sheathing::AttackMotion* unarmed_entry(const Actor& a) {
    // This check also proves that sheathing and motion.clip are set, which the loop below relies
    // on when it dereferences both.
    if (!a.unarmed_attack()) return nullptr;
    for (const auto& entry : a.sheathing->attacks)
        if (entry.clip == *a.motion.clip) return &entry;
    return nullptr;
}

camera::Context camera_context(Context& ctx) {
    return {ctx.assets.terrain, ctx.terrain, ctx.math, ctx.directions, ctx.scene};
}

// The follow-up of an attack action, by the held direction.
std::optional<uint16_t> combo_of(uint16_t a, uint16_t held, bool brennomar) {
    // Right wins where both directions are held. An empty result means that the action has no
    // follow-up, and attack_control then lets the clip run to its end.
    const bool right = held & kRight, left = held & kLeft;
    switch (a) {
        case 0x0700: return right ? 0x0702 : left ? 0x0703 : 0x0701;
        case 0x0701: return 0x0704;
        case 0x0702:
        // The two side attacks rejoin the main chain at 0x0704 only with the flag set. Without it
        // they end the combo.
        case 0x0703: return brennomar ? std::optional<uint16_t>(0x0704) : std::nullopt;
        case 0x0704: return 0x0705;
        case 0x0705: return brennomar ? std::optional<uint16_t>(0x0780) : std::nullopt;
        case 0x0706:
            if (brennomar || !(right || left)) return std::nullopt;
            return right ? 0x0707 : 0x0708;
        case 0x0709:
            if (brennomar || !(right || left)) return std::nullopt;
            // Here right takes the higher code and left the lower, the reverse of the 0x0706 case
            // above.
            return right ? 0x070B : 0x070A;
        default: return std::nullopt;
    }
}

}  // namespace

// Turns a forward and side speed into x and z. With s 0 and c 4096, forward 10 gives (0, -10) and
// side 10 gives (10, 0): forward runs toward negative z. The shift rounds down, so a small
// negative product gives -1 and not 0.
std::array<int16_t, 2> shift_velocity(const math::Math& math, int16_t yaw, int16_t forward, int16_t side) {
    const auto [s, c] = math.pair(yaw);
    const int32_t x = wrap::sub32(wrap::mul32(c, side), wrap::mul32(s, forward)) >> 12;
    const int32_t z = wrap::sub32(wrap::neg32(wrap::mul32(s, side)), wrap::mul32(c, forward)) >> 12;
    return {wrap::to_i16(x), wrap::to_i16(z)};
}

// ---------------------------------------------------------------------------
// Rows, hands and hitboxes

Result<size_t> Actor::attack_id(const Context& ctx, uint16_t action) const {
    // An action without a clip gives -1, which the first loop matches to the terminating row by
    // itself.
    const int16_t clip = MORVEK_TRY(motion_id(ctx, action));
    const auto& rows = ctx.assets.weapons.attacks;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].clip == clip) return i;
    // A second pass, because the terminating row may be taken only after every row has been
    // compared with the clip. The call fails only when the table has no such row either.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].clip == -1) return i;
    return fail("Attack index outside the attack table");
}

bool Actor::unarmed_attack() const {
    // The tests of sheathing and motion.clip must come before the search, which dereferences both.
    // A drawn weapon rules the unarmed attacks out even when the clip is one of theirs.
    if (status != State::Attack || (attribute & kWeaponDrawn) || !sheathing || !motion.clip) return false;
    return std::any_of(sheathing->attacks.begin(), sheathing->attacks.end(),
                       [this](const auto& entry) { return entry.clip == *motion.clip; });
}

// Picks the striking parts from the first source that applies: the imported attack of the playing
// clip, the sheathing entry, then the weapon style. The results are scene model indices, not part
// numbers. They follow the playing clip, so a caller that wants the volumes of an old attack must
// ask before it enters another action.
Result<std::array<std::optional<size_t>, 2>> Actor::hands(const MissionAssets& assets) const {
    const auto at = [this](std::optional<size_t> part, const char* missing) -> Result<std::optional<size_t>> {
        // An absent part gives an empty entry, but a part past the end of the models is a failure.
        // part_model would return none for both.
        if (!part) return std::optional<size_t>();
        if (*part >= models.size()) return fail(missing);
        return std::optional<size_t>(models[*part]);
    };
    if (const ImportedAttack* attack = imported(*this, assets)) {
        std::array<std::optional<size_t>, 2> out;
        for (size_t i = 0; i < 2; ++i) {
            const auto& contact = attack->contacts[i];
            out[i] = MORVEK_TRY(at(contact ? std::optional<size_t>(contact->part) : std::nullopt,
                                   "Missing imported attack part"));
        }
        return out;
    }
    if (const auto* entry = unarmed_entry(*this)) {
        // The first contact decides for the pair: without it both defaults are used, and with it
        // an absent second contact leaves the attack with one volume.
        const std::array<std::optional<size_t>, 2> parts =
            entry->contacts[0] ? entry->contacts
                               : std::array<std::optional<size_t>, 2>{kUnarmedParts[0], kUnarmedParts[1]};
        return std::array<std::optional<size_t>, 2>{MORVEK_TRY(at(parts[0], "Missing unarmed contact part")),
                                                     MORVEK_TRY(at(parts[1], "Missing unarmed contact part"))};
    }
    const uint16_t style = MORVEK_TRY(character(assets))->weapon();
    // Each style outside 2 and 3 strikes with parts 13 and 14. Both parts must exist in the model,
    // since a missing one fails the whole call.
    const std::array<size_t, 2> parts = style == 2   ? std::array<size_t, 2>{8, 11}
                                        : style == 3 ? std::array<size_t, 2>{2, 1}
                                                     : std::array<size_t, 2>{13, 14};
    return std::array<std::optional<size_t>, 2>{MORVEK_TRY(at(parts[0], "Missing primary attack part")),
                                                 MORVEK_TRY(at(parts[1], "Missing secondary attack part"))};
}

std::array<std::optional<Hitbox>, 2> Actor::attack_hitboxes(const MissionAssets& assets) const {
    // Sources are tried in the same order as in hands, so entry i here is the box for model i
    // there. attack_control pairs them by that index.
    if (const ImportedAttack* attack = imported(*this, assets)) return contact_hitboxes(attack->contacts);
    if (unarmed_attack()) {
        const auto& table = assets.weapons.hitboxes;
        // Both unarmed volumes share the first box of model 2. Without such a box the result is
        // empty and the attack inserts no volume.
        const auto first = std::find_if(table.begin(), table.end(), [](const Hitbox& h) { return h.model == 2; });
        if (first == table.end()) return {};
        return {*first, *first};
    }
    // Weapon attacks take the indices stored on the actor. A stored index past the table gives no
    // box instead of an error.
    return hitboxes_of(hitboxes, assets.weapons.hitboxes);
}

// Takes an attack's volumes (bit 0) and trails (bit 1) away. Call it before entering the next
// action, because hands reads the parts from the clip that is still playing. A failed removal
// returns at once and leaves the later steps undone.
Status Actor::clear_attack(Context& ctx, uint8_t flags) {
    if (flags & 1) {
        const uint16_t style = MORVEK_TRY(character(ctx.assets))->weapon();
        if (style != 0) {
            const auto hand = MORVEK_TRY(hands(ctx.assets));
            if (hand[0]) MORVEK_TRY(ctx.collision.remove(ctx.scene, *hand[0]));
            if (style != 3 && hand[1]) MORVEK_TRY(ctx.collision.remove(ctx.scene, *hand[1]));
        }
        // The fixed parts are cleared whatever clip plays now, so an unarmed volume also goes
        // after the weapon was drawn or the clip changed.
        if (sheathing)
            for (size_t part : kSheathedParts)
                if (part < models.size()) MORVEK_TRY(ctx.collision.remove(ctx.scene, models[part]));
        // The stored row remembers the attack even when another clip already plays, so its
        // imported contacts are looked up a second time through the row's clip. The index is
        // checked first because saved state may set it.
        if (attack < ctx.assets.weapons.attacks.size()) {
            const auto& attacks = ctx.assets.weapons.imported_attacks;
            const auto found = attacks.find(ctx.assets.weapons.attacks[attack].clip);
            if (found != attacks.end())
                for (const auto& model : contact_models(found->second.contacts))
                    if (model) MORVEK_TRY(ctx.collision.remove(ctx.scene, *model));
        }
    }
    // Cleared only where a trail is left, so that the trails' stamp holds.
    if ((flags & 2) && (trails[0] || trails[1])) trails.edit() = {};
    // Reset on every call that gets this far, whatever the flags.
    motion.mask = 0x7FFF;
    return {};
}

// Moves the actor to where its waist really ended up, since a clip can carry the body away from
// the actor's position. Without this step the next clip would start from the old place. It changes
// nothing when the waist, its slot or the index of either is missing.
void Actor::snap_attack(const scene::Scene& scene, const collision::Collision& collision) {
    if (models.empty() || models[0] >= scene.models.size()) return;
    const auto slot = scene.models[models[0]].slot;
    if (!slot || *slot >= collision.slots.size()) return;
    // Only x and z are taken over. The height stays as it was.
    position.x = collision.slots[*slot].position.x;
    position.z = collision.slots[*slot].position.z;
}

// Trades the blade in slot 0 with a carried one. At count b the held blade goes to slot 3 and slot
// 2 comes into the hand; at count a this is undone. With a 42 and b 6, the trade happens at 6 and
// is reversed at 42. The test for a filled source slot stops a second trade if the same count is
// seen again.
Status Actor::twin_blade(const camera::Camera& camera, ActionContext& actx, int16_t a, int16_t b) {
    if (motion.count == a && weapons[3]) {
        weapons[2] = weapons[0];
        weapons[0] = weapons[3];
        weapons[3].reset();
        return actx.voice(*this, camera, id, 1);
    }
    if (motion.count == b && weapons[2]) {
        weapons[3] = weapons[0];
        weapons[0] = weapons[2];
        weapons[2].reset();
        return actx.voice(*this, camera, id, 0);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Targets

Result<bool> Actor::assisted_melee(const Context& ctx, uint16_t a) const {
    // Only the actions 0x0700 to 0x070D can be steered; the jump attack 0x070F and the stealth
    // kills lie outside.
    if (a < 0x0700 || a > 0x070D) return false;
    const int16_t clip = MORVEK_TRY(motion_id(ctx, a));
    // These are the clips that attack_control hands to the bow, gun, lightning and fire steps.
    // Such attacks shoot, so melee steering leaves them alone.
    for (int16_t ranged : {170, 171, 172, 233, 245, 420})
        if (clip == ranged) return false;
    // Asked before the weapon style, so that the style of a holstered weapon does not rule out an
    // unarmed attack.
    if (sheathing && !(attribute & kWeaponDrawn)) {
        if (sheathing->settings.unarmed || unarmed_attack()) return true;
    }
    const uint16_t style = MORVEK_TRY(character(ctx.assets))->weapon();
    if (style > 53) return true;
    // Styles 41 and 53 are here because attack_control gives them lightning and bow steps in their
    // combo attacks.
    for (uint16_t none : {0, 3, 41, 48, 49, 50, 53})
        if (style == none) return false;
    return true;
}

// Tests run from cheap to costly: state, a box, distance and angle, then the walk through the
// terrain. The actor itself must stand on the floor, with map.height 0, or no candidate qualifies.
Result<std::optional<MeleeTarget>> Actor::melee_target(Context& ctx, const Actor& b) const {
    const std::optional<MeleeTarget> none;
    if (b.id == id || map.height != 0 || b.health <= 0 || b.status == State::Dead || (b.attribute & 0x0080) ||
        (b.kind & 0xF0) == 0x90 || b.scripted)
        return none;
    const Vector3<int32_t> d{wrap::sub32(b.position.x, position.x), wrap::sub32(b.position.y, position.y),
                             wrap::sub32(b.position.z, position.z)};
    // The absolute values are taken in 64 bits because the lowest 32-bit value has no positive
    // counterpart. Passing this box also makes the negations of d.x and d.z below free of
    // overflow.
    if (std::abs(int64_t(d.y)) > kReachY || std::abs(int64_t(d.x)) > kReachXZ || std::abs(int64_t(d.z)) > kReachXZ)
        return none;
    const int32_t dist = ctx.math.length_wide({d.x, 0, d.z});
    // Both differences are negated because forward runs toward negative z at yaw 0. An angle of 0
    // after subtracting the yaw means straight ahead.
    const int16_t a = MORVEK_TRY(ctx.math.atan2(-d.x, -d.z));
    // Folding keeps the turn on the short way round when the two yaws lie on either side of the
    // wrap.
    const int16_t o = math::fold(wrap::sub16(a, rotation[1]));
    if (dist >= kReach || std::abs(int32_t(o)) >= kFront) return none;

    // Line of sight at chest height.
    const int32_t own = MORVEK_TRY(character(ctx.assets))->height() / 2;
    const int32_t theirs = MORVEK_TRY(b.character(ctx.assets))->height() / 2;
    // Heights are subtracted to go up, since y grows downward.
    Vector3<int32_t> from{position.x, wrap::sub32(position.y, own), position.z};
    const Vector3<int32_t> s{d.x, wrap::sub32(wrap::sub32(b.position.y, theirs), from.y), d.z};
    // Finds the smallest shift that brings every axis within kSampleStep. For a span of (2000, 0,
    // 0) k ends at 4: the step is 125, and 17 samples cover the start and 16 steps.
    int k = 0;
    while (k < 31 && (std::abs(int64_t(s.x >> k)) > kSampleStep || std::abs(int64_t(s.y >> k)) > kSampleStep ||
                      std::abs(int64_t(s.z >> k)) > kSampleStep))
        ++k;
    const Vector3<int16_t> step{int16_t(s.x >> k), int16_t(s.y >> k), int16_t(s.z >> k)};
    // The cap at 14 keeps the count within 16 bits: it gives 16385, while 15 would give 32769.
    const auto samples = wrap::to_i16((int32_t(1) << std::min(k, 14)) + 1);
    const auto blocked = MORVEK_TRY(terrain::passage(ctx.assets.terrain, ctx.terrain, from, step, samples));
    if (blocked) return none;
    // The target is named by its root scene model and not by its roster slot, so users of
    // target_model search the roster by root model.
    return std::optional<MeleeTarget>(MeleeTarget{b.root_model, dist, o});
}

// The lowest score wins, and a tie stays with the earlier entry of the live list. An error from
// one candidate ends the whole selection.
Result<std::optional<size_t>> Actor::select_melee_target(Context& ctx, const roster::Roster& roster,
                                                         bool keep) const {
    std::optional<size_t> best;
    int64_t best_score = 0;
    for (size_t index : roster.live) {
        const Actor* candidate = roster.get(index);
        if (!candidate) continue;
        const auto found = MORVEK_TRY(melee_target(ctx, *candidate));
        if (!found) continue;
        // Returned as soon as it is met, however good the others are. This keeps a combo from
        // jumping between two enemies of similar score.
        if (keep && target_model && found->model == *target_model) return std::optional<size_t>(found->model);
        // Turning costs three times its angle: a candidate 1000 away and 300 off scores 1900 and
        // loses to one 1500 away straight ahead.
        const int64_t score = int64_t(found->distance) + 3 * std::abs(int64_t(found->angle));
        if (!best || score < best_score) {
            best = found->model;
            best_score = score;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Choosing an attack

Result<Answer> Actor::attack_input(Context& ctx, ActionContext& actx, uint16_t held, uint16_t p, uint8_t e) {
    // p and e are the answer the caller already has. It is handed back unchanged wherever no
    // attack is possible, so the press then has no effect on the action.
    const bool player = id == actx.player;
    const bool drawn = (attribute & kWeaponDrawn) != 0;
    const Character& def = *MORVEK_TRY(character(ctx.assets));

    // The heroes' stealth kill.
    if (kind == 0 || kind == 1) {
        // Tried before the drawing of the weapon below, so a hero with a holstered weapon can
        // still make a stealth kill.
        const int16_t reach = wrap::to_i16(int32_t(def.width()) + 1000);
        if (const auto r = actx.roster.nearest(*this, reach, ctx.math)) {
            Actor* victim = actx.roster.get_mut(*r);
            if (!victim) return fail("Actor no longer exists");
            const int16_t k = victim->kind;
            // The high nibble of the kind's low byte is read as signed: 0xB0 gives -5 and passes,
            // 0xA0 gives -6 and fails, so the classes 0x80 to 0xA0 are out. Of the kinds with a
            // zero nibble only 7 to 9 pass. The attribute mask also refuses a victim in combat
            // mode or with its weapon drawn.
            const bool qualifies = (int8_t(k & 0xFF) >> 4) >= -5 && ((k & 0xF0) != 0 || (k >= 7 && k <= 9)) &&
                                   (victim->attribute & 0x0043) == 0 && victim->status != State::Action &&
                                   victim->status != State::UseItem;
            if (qualifies) {
                // attack_control needs this model during the kill to follow the victim's height.
                target_model = victim->root_model;
                const int16_t v = MORVEK_TRY(ctx.math.direction(wrap::sub32(victim->position.x, position.x),
                                                                wrap::sub32(victim->position.z, position.z),
                                                                rotation[1]));
                const int16_t w = MORVEK_TRY(ctx.math.direction(wrap::sub32(position.x, victim->position.x),
                                                                wrap::sub32(position.z, victim->position.z),
                                                                victim->rotation[1]));
                // The paired clips need flat, open ground: the same height to the unit, and no
                // wall or edge around the hero. Otherwise the press goes on to an ordinary attack.
                const bool level = position.y == victim->position.y && map.walls == 0 && map.lower == 0 &&
                                   map.higher == 0;
                if (level) {
                    const int av = std::abs(int32_t(v)), aw = std::abs(int32_t(w));
                    // v is the victim's direction against the hero's yaw, w the hero's direction
                    // against the victim's. With v 200, a w of 1900 gives form 0 and a w of 300
                    // gives form 1. Form 2 takes the rest, including a w of exactly 1000.
                    const uint16_t form = (av < 1000 && aw >= 1001) ? 0 : (aw <= 999 && av < 1000) ? 1 : 2;
                    // Kind 0 uses the forms 0 to 2 and kind 1 the forms 3 to 5, which fills the
                    // six paired actions without overlap.
                    const uint16_t f = kind == 1 ? form + 3 : form;
                    // The victim takes the hero's yaw and ground position, so both clips play from
                    // one common origin. Its height already matches.
                    victim->rotation[1] = rotation[1];
                    victim->position.x = position.x;
                    victim->position.z = position.z;
                    if (victim->root_model >= ctx.scene.models.size()) return fail("Missing coordinate");
                    scene::Model& root = ctx.scene.models[victim->root_model];
                    Matrix local = root.local;
                    // The scene root is moved along with the actor's position, so that the two
                    // agree within this update.
                    local.translation = victim->position;
                    root.set_local(local);
                    victim->health = 0;
                    (void)MORVEK_TRY(victim->enter(ctx, uint16_t(kStealthDeath + f), 1));
                    if (victim->models.empty()) return fail("Actor model has no waist");
                    // Without its waist slot the dying victim no longer takes part in collisions
                    // through its body.
                    MORVEK_TRY(ctx.collision.remove(ctx.scene, victim->models[0]));
                    actx.statistics.criticals = wrap::add16(actx.statistics.criticals, 1);
                    return Answer{uint16_t(kStealthKill + f), 1};
                }
            }
        }
    }

    // A holstered weapon is drawn first.
    if (sheathing && !sheathing->settings.unarmed && !drawn) return Answer{0x080E, 1};

    // motion_id changes nothing on the actor, so an attack can be tried out here before it is
    // chosen.
    const auto has_clip = [&](uint16_t a) -> Result<bool> { return MORVEK_TRY(motion_id(ctx, a)) >= 0; };
    // The action to attack from: the one playing when the caller's answer keeps it, otherwise the
    // one the caller is about to enter.
    const uint16_t l = e == Answer::kKeep ? code(motion.action) : p;
    const bool dashing = l == 0x0607;

    // The player's stance scheme.
    std::optional<uint16_t> chosen;
    if (player) {
        const auto circle = actx.intelligence.circle_action;
        const bool scheme = circle == input::CircleAction::Guard ||
                            (circle == input::CircleAction::Moveset && imported_moveset);
        if (scheme) {
            if (l == 0x0604)
                chosen = 0x0712;
            else if (dashing)
                chosen = 0x070D;
            // Falls back to the plain attack where the character has no clip for the stance
            // attack. When neither action matched, chosen stays empty and the general rules below
            // decide.
            if (chosen && !MORVEK_TRY(has_clip(*chosen))) chosen = 0x0700;
        }
    }

    // Down, the dash, the crouch and the directions.
    if (!chosen) {
        // Down comes before the dash and the crouch, and has no fallback: without a clip for
        // 0x0711 there is no attack.
        if (held & kDown) {
            if (!MORVEK_TRY(has_clip(0x0711))) return Answer{p, e};
            chosen = 0x0711;
        } else if (dashing) {
            // A dash can turn into an attack up to count 10. From 11 on the press is passed over.
            // The stance scheme above has already chosen by then and is not bound by this.
            if (motion.count > 10) return Answer{p, e};
            chosen = MORVEK_TRY(has_clip(0x070D)) ? 0x070D : 0x0700;
        } else if (l == 0x0B00) {
            if (!MORVEK_TRY(has_clip(0x070C))) return Answer{p, e};
            chosen = 0x070C;
        } else {
            // Up wins over the sides and right over left. No direction gives the same attack as
            // up.
            chosen = (held & kUp) ? 0x0700 : (held & kRight) ? 0x0706 : (held & kLeft) ? 0x0709 : 0x0700;
        }
    }

    // The player's first target.
    if (player) {
        if (actx.combat.attack_assist && MORVEK_TRY(assisted_melee(ctx, *chosen))) {
            // Replaced even by nothing, so a target left from an earlier attack does not steer
            // this one. The search passes keep as false because a new attack chooses afresh.
            target_model = MORVEK_TRY(select_melee_target(ctx, actx.roster, false));
        } else {
            const auto r = actx.roster.nearest(*this, int16_t(kReach), ctx.math);
            const Actor* nearest = r ? actx.roster.get(*r) : nullptr;
            target_model = nearest ? std::optional<size_t>(nearest->root_model) : std::nullopt;
        }
    }
    return Answer{*chosen, 1};
}

// ---------------------------------------------------------------------------
// The Attack state

namespace {

// One hand's weapon clash: every attack volume its slot touched.
Status clash(Actor& a, Context& ctx, ActionContext& actx, size_t m) {
    if (m >= ctx.scene.models.size()) return {};
    scene::Model& model = ctx.scene.models[m];
    // A hand without a collision slot, as before the volume is inserted, or one that touched
    // nothing has no clash to settle.
    if (!model.slot || !(model.flags & scene::kTouched)) return {};
    // Goes on until the table has no further result for this model, so several volumes met in one
    // update each get their own sparks and push.
    while (true) {
        const auto k = MORVEK_TRY(ctx.collision.result(ctx.scene, m, false, 0));
        if (!k) return {};
        if (*k >= ctx.collision.slots.size()) return fail("Invalid collision slot");
        const collision::Slot& other = std::as_const(ctx.collision.slots)[*k];
        // Bodies and other slots are passed over here; what a volume does to them is decided in
        // the hit pass.
        if (!(other.kind & kAttackVolume)) continue;
        Actor* owner = nullptr;
        if (other.owner)
            if (const auto* o = std::get_if<collision::owner::Actor>(&*other.owner)) {
                // The actor's own other hand can overlap this one and must not count as an
                // opponent.
                if (o->index == a.id) continue;
                owner = actx.roster.get_mut(o->index);
                if (!owner) return fail("Actor no longer exists");
            }
        // A volume without an actor as its owner still throws this actor back, but there is nobody
        // on the other side to push.
        if (owner) {
            const auto push = ctx.math.velocity(owner->rotation[1], -30, 0);
            owner->velocity[0] = push.x;
            owner->velocity[2] = push.z;
        }
        // Each side is pushed back along its own facing, and the vertical speed is left alone.
        const auto back = ctx.math.velocity(a.rotation[1], -30, 0);
        a.velocity[0] = back.x;
        a.velocity[2] = back.z;

        const Vector3<int32_t> centre = other.position;
        for (int n = 0; n < kClashSparks; ++n) {
            // Four separate statements fix the order of the draws. As function arguments they
            // could be evaluated in another order and give a different random sequence.
            const int32_t r1 = ctx.random.next();
            const int32_t r2 = ctx.random.next();
            const int32_t r3 = ctx.random.next();
            const int32_t r4 = ctx.random.next();
            ctx.effects.bleed(centre, {int16_t(r1 % 100 - 50), int16_t(r2 % 100 - 50), int16_t(r3 % 100 - 50)},
                              uint8_t(20 + r4 % 20), {0xFF, 0x7F, 0x00});
        }
        model.flags = uint16_t(model.flags & ~scene::kHasSlot);

        size_t q = *k;
        // From slot 80 on the number says nothing about the attack, so the row comes from what the
        // owner is playing, or from this actor's own attack where the slot has no actor.
        if (q >= kNumberedSlots) q = owner ? MORVEK_TRY(owner->attack_id(ctx, code(owner->motion.action))) : a.attack;
        if (q >= ctx.assets.weapons.attacks.size()) return fail("Clash collision index exceeds loaded BattleDB");
        const int16_t p = ctx.assets.weapons.attacks[q].power;
        // The product with 21845, shifted by 16, is just under a third of the power, so u is about
        // minus two thirds of it. A power of 30 gives 9 - 30 = -21, and loops becomes -10 - 1 =
        // -11.
        const int16_t u = wrap::sub16(wrap::to_i16(int32_t(uint32_t(wrap::mul32(p, 21845)) >> 16)), p);
        // A negative loops marks the recovery. Even a power of 0 gives -1, so a clash costs at
        // least one count.
        a.motion.loops = int16_t(u / 2 - 1);
        MORVEK_TRY(cue(a, ctx, actx, 54));
        ctx.effects.rumble(a.id, effects::RumbleAction::WeaponClash, 0xFF, 10, 0);
    }
}

}  // namespace

// Runs one update of an attack in a fixed order: row, steering, the action's own step, combo,
// recovery, end, then volumes and trails. An early return skips all later stages. Where the method
// enters the next action itself it answers keep, so that the caller does not enter it again.
Result<Answer> Actor::attack_control(Context& ctx, ActionContext& actx, uint16_t held) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const Character& def = *MORVEK_TRY(character(ctx.assets));
    // Carries the landing of the jump attack through the shared steps below, which return it in
    // place of a plain keep.
    Answer pending = Answer::keep();

    // The row of the attack.
    if (motion.count == 1) {
        if (health == 0) return Answer{0x1100, 1};
        // Looked up on the first count and kept in the actor, since later updates and clear_attack
        // rely on the stored index.
        attack = MORVEK_TRY(attack_id(ctx, a));
        MORVEK_TRY(cue(*this, ctx, actx, a == 0x0713 ? 11 : (a & 1) ? 9 : 10));
    }
    // This stays the row of the attack that began the update, even after a combo below has entered
    // another clip.
    const Attack row = *MORVEK_TRY(attack_row(ctx.assets, attack));
    const bool unarmed = unarmed_attack();
    const uint16_t style = unarmed ? kStyleSheathed : def.weapon();
    const bool assisted = player && actx.combat.attack_assist && MORVEK_TRY(assisted_melee(ctx, a));

    // Steering toward the target.
    const int16_t c = motion.count;
    if (assisted) {
        // Steering stops before the volumes appear, even when the row allows more: a start of 8
        // and a steering of 12 give the counts 0 to 7.
        const int16_t window = std::min(row.start, row.steering);
        if (c >= 0 && c < window && target_model) {
            const Actor* target = nullptr;
            for (size_t index : actx.roster.live)
                if (const Actor* b = actx.roster.get(index); b && b->root_model == *target_model) {
                    target = b;
                    break;
                }
            // The target must qualify anew on each update. Once it dies, hides or leaves the front
            // arc it is dropped, and steering stops until another target is chosen.
            const auto found = target ? MORVEK_TRY(melee_target(ctx, *target)) : std::optional<MeleeTarget>();
            if (!found) {
                target_model.reset();
            } else if (found->angle != 0) {
                rotation[1] = wrap::add16(rotation[1], std::clamp(found->angle, int16_t(-kAssistTurn), kAssistTurn));
                // The velocity was worked out for the old yaw, so it has to follow each turn.
                MORVEK_TRY(motion_velocity(ctx));
            }
        }
    } else if (target_model && c >= 0 && c < row.steering) {
        Vector3<int32_t> point = position;
        // A target that is the actor's own root needs no scene lookup, as its position is already
        // at hand.
        if (*target_model != root_model) point = MORVEK_TRY(ctx.scene.world(*target_model)).translation;
        const int16_t t = MORVEK_TRY(ctx.math.atan2(wrap::sub32(position.x, point.x), wrap::sub32(position.z, point.z)));
        const int16_t turn = math::fold(wrap::sub16(t, rotation[1]));
        // Within the character's turn value the yaw is left alone, which keeps the fixed step from
        // swinging to and fro around the target.
        if (turn > def.turn() || turn < -def.turn()) {
            rotation[1] = wrap::add16(rotation[1], turn > 0 ? kClassicTurn : int16_t(-kClassicTurn));
            MORVEK_TRY(motion_velocity(ctx));
        }
    }

    // By action.
    switch (a) {
        case 0x0700:
            // The plain attack is told apart by its clip, while the follow-ups below go by weapon
            // style.
            switch (MORVEK_TRY(motion_id(ctx, 0x0700))) {
                case 170:
                case 420: MORVEK_TRY(bow_control(ctx, actx, 0)); break;
                case 171: MORVEK_TRY(gun_control(ctx, actx, 20, 100)); break;
                case 172: MORVEK_TRY(gun_control(ctx, actx, 22, 700)); break;
                case 233: MORVEK_TRY(lightning_control(ctx, actx)); break;
                case 245: MORVEK_TRY(fire_control(ctx, actx)); break;
                case 241: MORVEK_TRY(twin_blade(ctx.camera, actx, 42, 6)); break;
                default: break;
            }
            break;
        case 0x0701:
            if (style == 41) MORVEK_TRY(lightning_control(ctx, actx));
            if (style == 42) MORVEK_TRY(twin_blade(ctx.camera, actx, 52, 1));
            if (style == 53) MORVEK_TRY(bow_control(ctx, actx, 1));
            break;
        case 0x0704:
            if (style == 41) MORVEK_TRY(lightning_control(ctx, actx));
            if (style == 53) MORVEK_TRY(bow_control(ctx, actx, 1));
            break;
        case 0x0705:
            if (style == 41) MORVEK_TRY(lightning_control(ctx, actx));
            break;
        case 0x0706:
            if (style == 42) MORVEK_TRY(twin_blade(ctx.camera, actx, 52, 16));
            break;
        case 0x0709:
            if (style == 42) MORVEK_TRY(twin_blade(ctx.camera, actx, 43, 13));
            break;
        case 0x070F: {
            if (c == 1 && map.height > kFallViewHeight) ctx.camera.mode = kFallView;
            if (held & kDirections) {
                // One direction counts per update: up first, then down, then right, and left as
                // what remains.
                const std::array<int16_t, 2> step = (held & kUp)      ? std::array<int16_t, 2>{10, 0}
                                                    : (held & kDown)  ? std::array<int16_t, 2>{-10, 0}
                                                    : (held & kRight) ? std::array<int16_t, 2>{0, -10}
                                                                      : std::array<int16_t, 2>{0, 10};
                const auto v = shift_velocity(ctx.math, rotation[1], step[0], step[1]);
                const int32_t x = int32_t(velocity[0]) + v[0], z = int32_t(velocity[2]) + v[1];
                // Both axes are judged together. With x at 95 and a push of 10, the sum of 105
                // drops the whole push, z included.
                if (std::abs(x) <= 100 && std::abs(z) <= 100) {
                    velocity[0] = int16_t(x);
                    velocity[2] = int16_t(z);
                }
            }
            const bool landed = (attribute & kMetFloor) != 0;
            if (landed) {
                MORVEK_TRY(cue(*this, ctx, actx, 26));
                ctx.effects.smoke_burst(position, 300, 12, 10, ctx.random);
            }
            // Must run before the next action is entered, while the playing clip still names the
            // striking parts.
            const auto end_jump = [&]() -> Status {
                MORVEK_TRY(clear_attack(ctx, 3));
                return look(*this, ctx);
            };
            if ((motion.loops == 1 && c == 0) || motion.loops < 0) {
                motion.loops = wrap::sub16(motion.loops == 1 ? int16_t(-1) : motion.loops, 1);
                if (motion.loops < kJumpAttackLimit) {
                    MORVEK_TRY(end_jump());
                    return Answer{0x0803, 0};
                }
            }
            if (landed) {
                MORVEK_TRY(end_jump());
                // Left pending instead of returned, so that the shared steps below still run on
                // the landing update.
                pending = {0x0710, 0};
            }
            break;
        }
        case 0x0710:
            // A negative count can be left over from the fall. It is cleared first, and the test
            // for the finished clip waits until the next update.
            if (motion.loops < 0) {
                motion.loops = 0;
            } else if (finished(motion)) {
                MORVEK_TRY(clear_attack(ctx, 3));
                return Answer{0x0501, 1};
            }
            if (map.height < 1) {
                // On the floor the slide loses a quarter per update: 40, 30, 23. The shift rounds
                // down, so a speed of 3 keeps its value while -3 still shrinks to 0.
                velocity[0] = wrap::sub16(velocity[0], int16_t(velocity[0] >> 2));
                velocity[2] = wrap::sub16(velocity[2], int16_t(velocity[2] >> 2));
            }
            return Answer::keep();
        case 0x0713: return finished(motion) ? Answer{0x0501, 1} : Answer::keep();
        default:
            // The six paired kills chosen by attack_input, with an update of their own that skips
            // combos, volumes and trails.
            if (a >= 0x0714 && a <= 0x0719) {
                if (c == 1) {
                    // Set on the first count and released below when the kill ends. A new way out
                    // of this branch must release it too.
                    actx.intelligence.action_halt = ai::Halt::Nearby;
                    MORVEK_TRY(ctx.camera.set_mode(kStealthView, camera::Focus::of(*this), camera_context(ctx),
                                                   ctx.random));
                    ctx.camera.snap = true;
                    return Answer::keep();
                }
                if (!target_model) return fail("Stealth attack lost its paired actor");
                const int32_t victim_y = MORVEK_TRY(ctx.scene.world(*target_model)).translation.y;
                // The kill goes on until its clip has looped, or until the victim's root is no
                // longer at the hero's height.
                if (motion.loops == 0 && position.y == victim_y) return Answer::keep();
                actx.intelligence.action_halt = ai::Halt::Off;
                // Takes the waist's place as the new position before the pose is changed below.
                snap_attack(ctx.scene, ctx.collision);
                if (models.empty()) return fail("Actor model has no waist");
                auto& root = motion.pose.translations;
                if (root.empty()) return fail("Selected motion has no model parts");
                // The clip's travel is now part of the position. Left in the pose as well, it
                // would move the body a second time.
                root[0].x = 0;
                root[0].z = 0;
                if (models[0] >= ctx.scene.models.size()) return fail("Missing coordinate");
                scene::Model& waist = ctx.scene.models[models[0]];
                Matrix local = waist.local;
                local.translation = root[0];
                waist.set_local(local);
                const uint16_t next = MORVEK_TRY(return_normal(ctx, actx.player));
                if (!scripted) (void)MORVEK_TRY(enter(ctx, next, 1));
                // The counters restart after the entry, and the pose is then rebuilt from them.
                motion.count = 0;
                motion.loops = 0;
                MORVEK_TRY(play_pose(ctx));
                ctx.camera.snap = true;
                return Answer::keep();
            }
            if (a >= 0x071A) return Answer::keep();
            break;
    }

    // Combo.
    const ImportedAttack* from_import = imported(*this, ctx.assets);
    if (from_import || (a >= 0x0700 && a <= 0x0709)) {
        // The sheathing state is read only when unarmed is true, which already proves that it is
        // set.
        const bool brennomar = unarmed && sheathing->loaded_style != game::sheathing::UnarmedStyle::Murreth;
        std::optional<uint16_t> next;
        if (from_import) {
            // Imported attacks hold one follow-up per direction: 0 for none, 1 for right, 2 for
            // left. An empty one offers no combo.
            const size_t entry = (held & kRight) ? 1 : (held & kLeft) ? 2 : 0;
            if (from_import->clips[entry]) next = code(*from_import->clips[entry]);
        } else {
            next = combo_of(a, held, brennomar);
        }
        const int16_t now = motion.count;
        if (next && (pad.trigger & kSquare) && now >= row.combo - kComboWindow && now <= row.combo + kComboWindow) {
            const ImportedAttack old = from_import ? *from_import : ImportedAttack{};
            pad.time = 0;
            // The old volumes go while the old clip still plays, because entering the next action
            // changes what hands returns.
            MORVEK_TRY(clear_attack(ctx, 3));
            if (!scripted && MORVEK_TRY(enter(ctx, *next, 1))) {
                // The new clip starts from the actor's position, so the ground covered by the last
                // one is taken over first.
                snap_attack(ctx.scene, ctx.collision);
                if (from_import) {
                    const int16_t v = MORVEK_TRY(first_yaw(*MORVEK_TRY(current_clip(ctx.assets))));
                    int16_t& root_yaw = motion.pose.rotations.at(0).y;
                    // Moves yaw between the actor and the pose without turning the body. With a
                    // yaw of 1000, a pose yaw of 300 and a first key of 100, the actor gets 1200
                    // and the pose 100: the sum stays 1300. The attack being left decides whether
                    // this is done.
                    if (old.align_yaw) rotation[1] = wrap::add16(wrap::sub16(rotation[1], v), root_yaw);
                    root_yaw = v;
                }
            }
            // Runs after the position and yaw have changed, so the current target is judged from
            // the new stance and kept if it still qualifies.
            if (assisted) target_model = MORVEK_TRY(select_melee_target(ctx, actx.roster, true));
        }
    }

    // Recovery after a clash.
    if (motion.loops < 0) {
        // Counts a clash up toward 0, one per update, and returns before the end and the volumes.
        // At 0 the clip's own velocity replaces the push.
        motion.loops = wrap::add16(motion.loops, 1);
        if (motion.loops == 0) MORVEK_TRY(motion_velocity(ctx));
        return pending;
    }

    // The end of the attack.
    if (motion.loops == 1 && motion.count == 0) {
        MORVEK_TRY(clear_attack(ctx, 3));
        // Read before the next action is entered, as it depends on the clip that is ending.
        const ImportedAttack* ending = imported(*this, ctx.assets);
        const bool align = ending ? ending->align_yaw : true;
        uint16_t next = 0x0501;
        std::optional<int16_t> rest;
        if (unarmed) {
            // An unarmed attack subtracts its stored rest yaw instead of the next clip's first yaw
            // when the actor is aligned below.
            rest = sheathing->attack_rest_yaw;
            next = MORVEK_TRY(return_normal(ctx, actx.player));
        }
        if (!scripted) (void)MORVEK_TRY(enter(ctx, next, 1));
        const int16_t v = MORVEK_TRY(first_yaw(*MORVEK_TRY(current_clip(ctx.assets))));
        if (motion.pose.rotations.empty()) return fail("Selected motion has no model parts");
        int16_t& root_yaw = motion.pose.rotations[0].y;
        // Without a rest yaw this is the same balanced exchange as in the combo: the sum of actor
        // and pose yaw stays as it was.
        if (align) rotation[1] = wrap::add16(wrap::sub16(rotation[1], rest.value_or(v)), root_yaw);
        root_yaw = v;
        if (player) {
            MORVEK_TRY(look(*this, ctx));
            if (a == 0x0712) ctx.camera.snap = true;
        }
        pad.time = 0;
        return Answer::keep();
    }

    // Hit volumes, clashes and trails.
    if (row.clip == 0 || row.start < 1) return pending;
    const auto hand = MORVEK_TRY(hands(ctx.assets));
    // Read again, because a combo entered above may have restarted the count.
    const int16_t now = motion.count;
    if (now == row.start) {
        const auto boxes = attack_hitboxes(ctx.assets);
        const auto* entry = unarmed_entry(*this);
        const bool centred = entry && entry->contacts[0];
        const bool multi = player && actx.combat.multi_target_attacks;
        for (size_t i = 0; i < 2; ++i) {
            // A volume needs both a model to ride on and a box for its size, so either one missing
            // leaves that hand harmless.
            if (!hand[i] || !boxes[i]) continue;
            const size_t s = MORVEK_TRY(ctx.collision.insert(ctx.scene, *hand[i]));
            collision::Slot& slot = ctx.collision.slots[s];
            // The owner lets clash pass over the actor's own volumes and find the opponent to
            // push.
            slot.owner = collision::owner::Actor{id};
            // An unarmed entry with contacts of its own places the volume right on the part, and
            // the box then gives only the radius.
            slot.offset = centred ? std::array<int16_t, 3>{} : boxes[i]->offset;
            slot.extent = {boxes[i]->radius, boxes[i]->radius, boxes[i]->radius};
            slot.kind = kAttackVolume;
            slot.tag = multi ? collision::kTagMultiTarget : 0;
            slot.marks.clear();
        }
        MORVEK_TRY(cue(*this, ctx, actx, 2));
        ctx.effects.rumble(id, effects::RumbleAction::Attack, 0xFF, 5, 0);
    } else if (now == row.end) {
        // Only the volumes go here. The trails end at a count of their own below.
        MORVEK_TRY(clear_attack(ctx, 1));
    }
    if (now < row.end && (kind & 0xF0) != 0xA0)
        for (const auto& m : hand)
            if (m) MORVEK_TRY(clash(*this, ctx, actx, *m));
    if (row.trail_start > 0) {
        if (now == row.trail_start) {
            // The boxes are fetched again because a trail may start on a different count than the
            // volumes.
            const auto boxes = attack_hitboxes(ctx.assets);
            for (size_t i = 0; i < 2; ++i)
                if (hand[i] && boxes[i]) trails.edit()[i] = trail::Trail::make(*hand[i], *boxes[i]);
        }
        if (now == row.trail_end) {
            MORVEK_TRY(clear_attack(ctx, 2));
        }
    }
    return pending;
}

}  // namespace morvek_core::actor
