// The host's editing tools on a loaded or running mission, between updates.
// Every operation checks its preconditions first; a refusal changes nothing.
#include <algorithm>
#include <limits>

#include "assets/wrap.h"
#include "core/game/game.h"

namespace morvek_core::game {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::Vector3;

// Inclusive limit on each axis. At this size, subtracting kSnapRise from a coordinate cannot
// overflow an int32_t.
constexpr int32_t kEditReach = 320000;
constexpr int32_t kSnapRise = 1000;  // the floor probe starts this far above the point
constexpr uint8_t kClearAll = 3;     // attack volumes and trails
constexpr uint8_t kStealthKillCamera = 4;
constexpr uint16_t kReadyAction = 0x0501;
// The attribute bits that survive a move: 0 to 2 and 4 to 6. Bit 3, bit 7 and the whole high byte
// are cleared.
constexpr uint16_t kMovedAttributes = 0x77;
constexpr uint16_t kKeptOnReplace = 0x0008 | actor::kDormant;
constexpr uint32_t kSeveredMask = 0x6000;   // parts 13 and 14 follow the pose again
constexpr size_t kEquipmentSlots = 19;

constexpr const char* kActorEditing = "Actor editing requires a living player outside a cutscene or stealth kill";
constexpr const char* kGone = "Actor no longer exists";

// Adds in 64 bits and clamps to the int32_t range, so 2147483000 + 1000 gives 2147483647 instead
// of wrapping to a negative coordinate.
int32_t saturated(int32_t a, int64_t d) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + d, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The mission's story actors and objectives name protected script identities.
bool protected_identity(const morvek_assets::stage::MissionAssets& assets, int16_t identity) {
    for (const auto& story : assets.story_actors)
        if (story.kind == identity) return true;
    // An event actor of 255 is passed over, so this list never protects identity 255; the story
    // list above still can.
    for (const auto& event : assets.scripts->events)
        if (event.actor != 255 && event.actor == identity) return true;
    return false;
}

// Every node of the actor recomputes its world frame.
void stale(const actor::Actor& a, scene::Scene& scene) {
    // A zero tick is what marks a node's frame as out of date. Indices past the end of the model
    // list are skipped, not reported.
    if (a.root_model < scene.models.size()) scene.models[a.root_model].tick = 0;
    for (size_t m : a.models)
        if (m < scene.models.size()) scene.models[m].tick = 0;
}

// The item table keeps the hidden actor's slot after the stage set-up has
// removed it; a later actor in that slot is not the hidden actor.
bool hidden_actor(const items::Items& table, size_t index, const actor::Actor& a) {
    return table.summoned_dog == index && a.kind == items::kAnimalKind;
}

// Shadows are matched to an actor by its root node, so the root index has to be read while the
// actor still exists.
void drop_shadows(effects::Effects& effects, size_t root) {
    std::erase_if(effects.shadows, [root](const effects::Shadow& s) { return s.node == root; });
}

}  // namespace

// --- Checks -------------------------------------------------------------------

bool Game::player_can_edit(bool camera_rule) const {
    const actor::Actor* p = roster.get(player);
    if (cinematic.active || p == nullptr || p->scripted || p->health <= 0) return false;
    // The actor edits pass true and are refused during a stealth kill view; teleport_player passes
    // false and is still allowed then.
    return !camera_rule || camera.mode != kStealthKillCamera;
}

Status Game::editable_actor(size_t index) const {
    if (!player_can_edit(true)) return fail(kActorEditing);
    const actor::Actor* a = roster.get(index);
    if (a == nullptr) return fail(kGone);
    // The script identity takes precedence over the visible kind. An actor of kind 12 that
    // replace_actor turned into kind 30 is still looked up as 12, so a new body does not lift the
    // protection.
    if (index == player || hidden_actor(items, index, *a) || a->scripted ||
        protected_identity(assets, a->script_kind.value_or(a->kind)))
        return fail("Player, story actors and mission objectives cannot be edited here");
    return {};
}

// Checks the range, optionally drops the point to the floor, then probes the terrain there. With
// snap the caller's point is changed too, and the returned pair holds the final point with its
// contact. Callers run this before they touch an actor, so a bad destination leaves the actor as
// it was.
Result<std::pair<Vector3<int32_t>, terrain::Probe>> Game::edit_destination(Vector3<int32_t>& point, int16_t radius,
                                                                           bool snap) const {
    for (int32_t c : {point.x, point.y, point.z})
        if (c < -kEditReach || c > kEditReach) return fail("Teleport coordinates must be within +/-320000");
    terrain::Cursor probe(assets.terrain);
    if (snap) {
        // Y grows downwards, so the subtraction raises the start of the search: a point at y 500
        // is probed from -500. A floor slightly above the requested point is therefore still
        // found.
        const int32_t floor =
            MORVEK_TRY(terrain::level(assets.terrain, probe, {point.x, point.y - kSnapRise, point.z}, 0));
        if (floor == terrain::kNoFloor) return fail("No collision floor below the destination");
        point.y = floor;
    }
    // Taken after the snap, so the contact belongs to the final height and not the requested one.
    const terrain::Probe contact = MORVEK_TRY(terrain::vector(assets.terrain, probe, point, radius, 0));
    return std::make_pair(point, contact);
}

// --- Moving, placing and removing actors -------------------------------------

Status Game::teleport_player(Vector3<int32_t> destination, bool snap) {
    // The player check, without the camera rule.
    if (!player_can_edit(false)) return fail("Teleport requires a living player outside a cutscene");
    actor::Actor& p = player_actor();
    if (p.definition >= assets.characters.size()) return fail("Missing actor definition");
    const auto [to, contact] =
        MORVEK_TRY(edit_destination(destination, assets.characters[p.definition].width(), snap));
    // Must be computed before the position is overwritten, or the camera shift further down would
    // be zero. The 64-bit type holds the difference of any two int32_t values.
    const Vector3<int64_t> d{int64_t(to.x) - p.position.x, int64_t(to.y) - p.position.y,
                             int64_t(to.z) - p.position.z};
    actor::Context ctx = context();
    MORVEK_TRY(p.clear_attack(ctx, kClearAll));
    // Both positions are set and the velocity is zeroed, so the jump leaves no distance between
    // the previous and the current position.
    p.position = to;
    p.previous = to;
    p.velocity = {0, 0, 0};
    p.hit_actor.reset();
    p.active_item = 0;
    p.pad = input::Pad{};
    p.attribute &= 0x00FF;
    p.map = contact;
    p.motion.action = -1;
    // This also ends a stealth kill view, which the player check above does not refuse.
    camera.mode = camera::kModeFollow;
    (void)MORVEK_TRY(p.enter(ctx, (p.attribute & actor::kWeaponDrawn) ? kReadyAction : 0, 0));
    p.hide_body(scene, false);
    MORVEK_TRY(p.play_pose(ctx));
    if (p.root_model >= scene.models.size()) return fail("Missing coordinate");
    // The order matters from here: pose and root are written first, then stale makes the nodes
    // recompute their world frames, and collision is computed last from the updated scene.
    scene.models[p.root_model].set_local(p.root(math));
    stale(p, scene);
    MORVEK_TRY(p.initialize_rendered(scene, math));
    MORVEK_TRY(collision.compute(scene));
    // Eye and look point shift by the same amount as the player, which keeps the viewing angle and
    // distance. A player moved by +5000 in x takes an eye at 12000 to 17000. Only clamping at the
    // int32_t limits can alter the offset.
    const Vector3<int32_t> eye{saturated(camera.position.x, d.x), saturated(camera.position.y, d.y),
                               saturated(camera.position.z, d.z)};
    const Vector3<int32_t> look{saturated(camera.reference.x, d.x), saturated(camera.reference.y, d.y),
                                saturated(camera.reference.z, d.z)};
    MORVEK_TRY(camera.set_view(eye, look, math));
    camera.target = to;
    view = camera.view;
    effects.wires.clear();
    return {};
}

Status Game::move_actor(size_t index, Vector3<int32_t> destination, int16_t facing, bool snap) {
    MORVEK_TRY(editable_actor(index));
    actor::Actor& a = *roster.get_mut(index);
    // editable_actor tests the health of the player, not of this actor, so bodies get this far.
    // remove_actor has no such test and accepts them.
    if (a.health < 1) return fail("Only living actors can be moved");
    if (a.definition >= assets.characters.size()) return fail("Missing actor definition");
    const auto [to, contact] =
        MORVEK_TRY(edit_destination(destination, assets.characters[a.definition].width(), snap));
    actor::Context ctx = context();
    // A cut part goes back on the body and follows the pose again.
    if (a.severed) {
        // The part's index serves both as its place in the model list and as its bit in the motion
        // mask.
        const size_t k = size_t(a.severed->index);
        if (k < a.models.size() && a.models[k] < scene.models.size()) {
            scene::Model& part = scene.models[a.models[k]];
            part.parent = a.severed->parent ? std::optional<size_t>(size_t(*a.severed->parent)) : std::nullopt;
            part.flags &= uint16_t(~scene::kLoosePart);
            part.tick = 0;
            // For part 4 this sets 0x10 and 0x6000, together 0x6010. An index of 32 or more adds
            // no bit of its own, because shifting a 32-bit value that far is undefined.
            a.motion.mask |= (k < 32 ? uint32_t(1) << k : 0) | kSeveredMask;
        }
        a.severed.reset();
    }
    MORVEK_TRY(a.clear_attack(ctx, kClearAll));
    a.position = to;
    a.previous = to;
    a.rotation[1] = facing;
    a.velocity = {0, 0, 0};
    // The destination becomes the actor's home and its patrol is dropped, so an idle program of
    // Trace is changed to Watch. Other idle programs are kept.
    a.home = {to.x, to.z};
    a.patrol.reset();
    if (a.think.idle == ai::programs::Idle::Trace) a.think.idle = ai::programs::Idle::Watch;
    // Saved because the mask on the next line clears bits, while the choice of the entry action
    // must see whether the weapon was drawn before the move.
    const uint16_t before = a.attribute;
    a.attribute &= kMovedAttributes;
    a.hit_actor.reset();
    a.active_item = 0;
    a.pad = input::Pad{};
    a.map = contact;
    a.motion.action = -1;
    (void)MORVEK_TRY(a.enter(ctx, (before & actor::kWeaponDrawn) ? kReadyAction : 0, 0));
    MORVEK_TRY(a.play_pose(ctx));
    if (a.root_model >= scene.models.size() || a.models.empty() || a.models.front() >= scene.models.size())
        return fail("Missing coordinate");
    scene.models[a.root_model].set_local(a.root(math));
    // A living actor may have no slot (a returner raised from its death):
    // flagged without one, its next update would look for the box.
    if (scene::Model& body = scene.models[a.models.front()]; body.slot) body.flags |= scene::kHasSlot;
    stale(a, scene);
    MORVEK_TRY(a.initialize_rendered(scene, math));
    drop_shadows(effects, a.root_model);
    MORVEK_TRY(collision.compute(scene));
    return {};
}

// Only the player's state is checked, since there is no existing actor to protect. The result is
// the roster index of the new actor.
Result<size_t> Game::place_actor(size_t definition, uint16_t kind, ai::programs::Programs program,
                                 Vector3<int32_t> destination, int16_t facing, bool snap) {
    if (!player_can_edit(true)) return fail(kActorEditing);
    if (definition >= assets.characters.size()) return fail("Missing actor definition");
    const auto [to, contact] =
        MORVEK_TRY(edit_destination(destination, assets.characters[definition].width(), snap));
    // The new actor is not the player and gets no patrol here, so these two idle programs are
    // replaced with Watch.
    if (program.idle == ai::programs::Idle::Player || program.idle == ai::programs::Idle::Trace)
        program.idle = ai::programs::Idle::Watch;
    const roster::Placement placement{definition, int16_t(kind), to, facing, contact,
                                      player_actor().root_model, program};
    actor::Context ctx = context();
    // The roster picks the slot and hands it to the callback, so the actor is built knowing its
    // own index.
    const size_t index = MORVEK_TRY(roster.spawn_with([&](size_t slot) { return placement.build(slot, ctx); }));
    MORVEK_TRY(collision.compute(scene));
    return index;
}

Status Game::remove_actor(size_t index) {
    MORVEK_TRY(editable_actor(index));
    actor::Actor& a = *roster.get_mut(index);
    actor::Context ctx = context();
    MORVEK_TRY(a.clear_attack(ctx, kClearAll));
    // Has to come before the removal, after which the reference a must no longer be used.
    drop_shadows(effects, a.root_model);
    MORVEK_TRY(roster.remove(index, ctx));
    MORVEK_TRY(collision.compute(scene));
    // The list holds roster indices, so this one must go or it would point at a vacated slot.
    std::erase(visible_actors, index);
    return {};
}

// Does not go through editable_actor: story actors and mission objectives may be killed here,
// though not moved or removed. The player, the hidden actor, scripted actors and the dead are
// refused.
Status Game::kill_actor(size_t index) {
    if (!player_can_edit(true)) return fail(kActorEditing);
    const actor::Actor* a = roster.get(index);
    if (a == nullptr) return fail(kGone);
    if (index == player || hidden_actor(items, index, *a) || a->scripted || a->health <= 0)
        return fail("Choose a living NPC outside a scripted scene");
    roster::Held victim = MORVEK_TRY(roster.take(index));
    actor::Context ctx = context();
    actor::ActionContext rules = action_context();
    // The status is kept rather than returned at once, because the victim is out of the roster and
    // must be put back even when the death fails.
    Status killed = victim->force_death(ctx, rules);
    MORVEK_TRY(roster.restore(std::move(victim)));
    return killed;
}

// Builds a new actor in the same slot, place and facing, and carries over what ties the old one to
// the mission. An actor with a patrol keeps it, and the low four bits of its program word are
// forced to 3: 0x0125 becomes 0x0123.
Status Game::replace_actor(size_t index, size_t definition, uint16_t kind, uint16_t program) {
    if (tick != 0 || index == player) return fail("Actor replacement is only available before a mission starts");
    const actor::Actor* found = roster.get(index);
    if (found == nullptr) return fail(kGone);
    const actor::Actor& old = *found;
    // The word is decoded before anything is built, so a refused program
    // leaves the scene as it was.
    const uint16_t word = old.patrol ? uint16_t((program & 0xFFF0) | 3) : program;
    const ai::programs::Programs think = MORVEK_TRY(ai::programs::Programs::decode(word));
    actor::Context ctx = context();
    actor::Actor made =
        MORVEK_TRY(actor::Actor::from_definition(index, definition, int16_t(kind), old.position, old.rotation[1], ctx));
    // Through repeated replacements this stays the first identity, because an existing script_kind
    // wins over the current kind.
    made.script_kind = old.script_kind.value_or(old.kind);
    // Only a negative health is carried over; at zero or above, the new actor keeps the health it
    // was built with.
    if (old.health < 0) made.health = old.health;
    made.target_model = old.target_model;
    made.home = old.home;
    made.patrol = old.patrol;
    // The bits in kKeptOnReplace come from the old actor, all others from the new one.
    made.attribute = uint16_t((made.attribute & ~kKeptOnReplace) | (old.attribute & kKeptOnReplace));
    made.think = think;
    if (ai::programs::Programs::no_ai(word))
        made.attribute &= uint16_t(~actor::kSightOn);
    else
        made.attribute |= actor::kSightOn;
    // A dormant actor's body must not claim a collision slot, so the flag is taken off again.
    if ((made.attribute & actor::kDormant) != 0 && !made.models.empty() && made.models.front() < scene.models.size())
        scene.models[made.models.front()].flags &= uint16_t(~scene::kHasSlot);
    // The old body and weapons leave the collision state while old can still be read. It refers
    // into the very slot that is overwritten below.
    if (!old.models.empty()) MORVEK_TRY(collision.remove(scene, old.models.front()));
    for (const auto& weapon : old.weapons)
        if (weapon) MORVEK_TRY(collision.remove(scene, weapon->model));
    roster.slots[index] = std::move(made);
    return {};
}

// --- The player's stock and the gameplay options ------------------------------

Status Game::set_inventory(size_t slot, uint8_t count) {
    if (slot >= kEquipmentSlots) return fail("Only equipment slots can be edited");
    actor::Actor* p = roster.get_mut(player);
    if (cinematic.active || p == nullptr || p->health <= 0)
        return fail("Inventory editing requires a living player outside a cutscene");
    p->inventory[slot] = count;
    // The selection changes only if there was none or its stock has run out. Emptying selected
    // slot 5 while slots 2 and 9 hold items selects 2, the lowest. With nothing left, no item is
    // selected and the cursor is 0.
    if (!hud.selected || p->inventory[size_t(*hud.selected)] == 0) {
        hud.selected.reset();
        hud.cursor = 0;
        for (size_t k = 0; k < kEquipmentSlots; ++k)
            if (p->inventory[k] != 0) {
                hud.selected = items::kind::Kind(k);
                hud.cursor = k;
                break;
            }
    }
    return {};
}

Status Game::set_actor_behavior(size_t index, const ai::profiles::Overrides& overrides) {
    return ai::profiles::apply_overrides(intelligence, roster, index, overrides, ai::profiles::Mission::of(assets),
                                         player, cinematic.active);
}

void Game::set_behavior_profiles(const ai::profiles::Settings& settings) {
    ai::profiles::apply(intelligence, roster, settings, ai::profiles::Mission::of(assets), player);
}

void Game::set_damage_escalation(uint16_t increment, uint16_t maximum) {
    ai::escalation::Settings next{increment, maximum};
    // Encounters are reset only when the rule switches between on and off. New numbers for a rule
    // that stays on leave them untouched.
    if (next.active() != intelligence.damage_escalation.active())
        for (auto& slot : roster.slots)
            if (slot) slot->encounters.reset();
    next.validate();
    intelligence.damage_escalation = next;
}

void Game::set_bleeding(bleeding::Settings& settings) {
    bleeding::State::configure(player_actor().bleeding, settings, random.seed);
}

}  // namespace morvek_core::game
