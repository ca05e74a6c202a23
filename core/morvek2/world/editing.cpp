// Live editing of a running World by the host's tools, between steps. Every
// operation checks its preconditions first, so a refusal changes nothing;
// the edits that build actors or take one away run on a copy of the World
// that replaces it only when every step succeeded.
#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/move_bodies/injury.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace w = morvek_assets::wrap;
namespace campaign = morvek_assets::morvek2::campaign;

namespace {

constexpr const char* kGone = "Actor no longer exists";
constexpr const char* kProtected = "Player, story actors and mission objectives cannot be edited here";

// The snap looks for the floor from this far above the destination.
constexpr int32_t kSnapRise = 1000;
// A placed actor's layout slot is the complement of its index, which stays
// negative, and so apart from the layout's own slots, only below this.
constexpr size_t kPlacedActorLimit = 32768;
// The mission's bosses and guards fit one byte.
constexpr int32_t kEnemyQuota = 254;

// The motions of a player caught in a stealth kill.
constexpr uint16_t kCaughtMotions = 0x920;
constexpr int16_t kIdle = 0x0000;
constexpr int16_t kDeath = 0x0B00;
constexpr int16_t kFirstVariedDeath = 0x0B01;
constexpr int32_t kVariedDeaths = 5;
constexpr int16_t kDrowning = 0x0B08;
constexpr uint16_t kSwimmingMotions = 0x510;
constexpr int16_t kBeastKind = 117;
constexpr int16_t kBeastDeath = 0x0B0A;
// Heroine 2 past map 11 kills soldiers of the civilian groups in combat.
constexpr size_t kLastPlainArea = 11;
constexpr int16_t kBonusHero = 2;
// Flag bits: airborne to hit (12 to 19) and touched by the player (22) last
// only a step; a moved actor keeps only its drawn stance and program mark.
constexpr uint32_t kTransientFlags = 0x000FF000 | 0x00400000;
constexpr uint32_t kKeptWhenMoved = 0x02 | 0x10;
constexpr uint32_t kProgramMark = 0x10;
constexpr uint8_t kStopped = 0;
constexpr uint8_t kFromClip = 2;
constexpr uint8_t kRegisterWeapon = 2;
constexpr uint8_t kRemoveWeapon = 3;
constexpr uint16_t kHeldScript = 3;
// Airborne and struck actors cannot be turned.
constexpr uint32_t kUnsteerable = 0x1000 | 0x80000;
constexpr std::array<int16_t, 3> kBlockingCameraModes{6, 19, 20};
// The walks and runs whose velocity follows the clip when the player turns.
constexpr std::array<uint16_t, 5> kClipVelocityMotions{3, 259, 513, 1280, 1297};

uint16_t motion_state(const actor::Actor& a) { return uint16_t(a.motion.action); }

bool living_player(const World& world) {
    const actor::Actor* p = world.player();
    return p != nullptr && p->health > 0 && (motion_state(*p) & 0xFFF0) != kCaughtMotions;
}

bool mission_target(const World& world, size_t index) {
    const auto& targets = world.mission.targets;
    return std::find(targets.begin(), targets.end(), std::optional<size_t>(index)) != targets.end();
}

int16_t displayed_kind(const actor::Actor& a) { return a.replaced_kind.value_or(a.kind); }

// Civilians (groups 1 and 6) and animals (7) count toward no quota.
bool counted_kind(int16_t kind) {
    const uint16_t group = (uint16_t(kind) >> 4) & 0xF;
    return group != 1 && group != 6 && group != 7;
}

bool kill_quota(const mission::Mission& mission) {
    return std::holds_alternative<campaign::EliminateUnseen>(mission.objective) ||
           std::holds_alternative<campaign::EliminateAll>(mission.objective);
}

int16_t body_radius(const actor::Actor& a) { return int16_t(a.dimensions[0] / 2); }

Status compute_contacts(World& world) {
    return world.collision.compute(world.scene);
}

// The idle, or the drawn idle with the weapon out, one frame on.
Status stand_idle(actor::Actor& a, const actor::Resources& resources, const char* missing) {
    const int16_t idle = a.flags & actor::kWeaponDrawn ? actor::kDrawnIdle : kIdle;
    if (!MORVEK_TRY(a.change_motion(idle, kStopped, resources))) return fail(missing);
    MORVEK_TRY(a.motion.advance(*resources.clips, resources.math.tables().motion_basis, true));
    return {};
}

void clear_attack(actor::Actor& a) {
    a.velocity = {};
    a.attack.contacts = 0;
    a.attack.trails = 0;
}

Result<size_t> body_joint(const Instance& instance) {
    if (instance.rig.joints.empty()) return fail("Missing Morvek 2 body joint");
    return instance.rig.joints[0];
}

// The navigation tool's common tests: free play, no held script, a living
// player free to move.
bool player_navigable(const World& world) {
    const actor::Actor* p = world.player();
    if (!world.free_play() || world.script == kHeldScript || p == nullptr || p->health <= 0) return false;
    const actor::State::Value state = p->state.value();
    if (state == actor::State::Wall || state == actor::State::Ledge || state == actor::State::Item ||
        state == actor::State::Dead)
        return false;
    const uint16_t m = motion_state(*p);
    return m != 1300 && m != 1301 && !(m >= 1313 && m <= 1335) && !(m >= 2336 && m <= 2351);
}

bool camera_blocks(const World& world) {
    return std::find(kBlockingCameraModes.begin(), kBlockingCameraModes.end(), world.camera.mode) !=
           kBlockingCameraModes.end();
}

bool steerable_motion(uint16_t m) {
    return m <= 4 || (m >= 256 && m <= 260) || (m >= 512 && m <= 516) || m == 1280 || m == 1281 || m == 1297 ||
           m == 1298;
}

}  // namespace

Result<std::pair<Vector3<int32_t>, terrain::probe::Probe>> World::edit_destination(Vector3<int32_t>& destination,
                                                                                   int16_t radius, int16_t height,
                                                                                   bool snap,
                                                                                   const assets::Assets& assets) const {
    const morvek_assets::morvek2::collision::Collision& grid = stage_collision;
    const int64_t cell = grid.cell_size;
    const int64_t x0 = 10 * int64_t(grid.x);
    const int64_t z0 = 10 * int64_t(grid.z);
    const int64_t x1 = 10 * (int64_t(grid.x) + cell * int64_t(grid.columns));
    const int64_t z1 = 10 * (int64_t(grid.z) + cell * int64_t(grid.rows));
    if (destination.x < x0 || destination.x >= x1 || destination.z < z0 || destination.z >= z1)
        return fail("Destination is outside this area's collision map");

    terrain::Cursor cursor;
    if (snap) {
        const Vector3<int32_t> above{destination.x, w::sub32(destination.y, kSnapRise), destination.z};
        const std::optional<int32_t> floor = MORVEK_TRY(terrain::level(grid, cursor, above, terrain::Lookup::Fresh));
        if (!floor) return fail("No collision floor below that destination");
        destination.y = *floor;
    }
    terrain::probe::Probe sample;
    const Vector3<int32_t> body{destination.x, w::sub32(destination.y, height), destination.z};
    MORVEK_TRY(sample.sample(grid, cursor, assets.collision_rules, body, radius, terrain_options.avoid_water,
                             terrain_options.ignore_steps));
    if (!sample.floor || sample.blocked != 0) return fail("Destination is blocked or too close to a wall");
    return std::make_pair(destination, sample);
}

Status World::editable_actor(size_t index) const {
    if (index >= agents.size()) return fail(kGone);
    const actor::Actor& a = agents[index].actor;
    if (!free_play() || !living_player(*this) || index == player_id || a.health < 0 || script_hidden.contains(index) ||
        mission_target(*this, index))
        return fail(kProtected);
    return {};
}

Status World::kill_actor(size_t index, const assets::Assets& assets) {
    // The refusals.
    if (!free_play() || !living_player(*this))
        return fail("Killing actors requires a living player outside a cutscene or stealth kill");
    if (index >= agents.size() || index >= instances.size()) return fail(kGone);
    const actor::Actor& victim = agents[index].actor;
    if (index == player_id || victim.health <= 0 || script_hidden.contains(index) ||
        victim.state == actor::State::Dead)
        return fail("Choose a living NPC outside a scripted scene");

    // The death motion, on copies of the actor and the generator.
    const actor::Resources& resources = assets.resources;
    actor::Actor a = victim;
    random::Random draws = random;
    const bool drowning = a.state == actor::State::Swimming && (motion_state(a) & 0xFFF0) == kSwimmingMotions;
    const int16_t death = a.kind == kBeastKind ? kBeastDeath : drowning ? kDrowning : kDeath;
    auto played = MORVEK_TRY(a.change_motion(death, kStopped, resources));
    if (!played && a.kind != kBeastKind && !drowning) {
        const int32_t variant = draws.next();
        played = MORVEK_TRY(a.change_motion(int16_t(kFirstVariedDeath + variant % kVariedDeaths), kStopped, resources));
    }
    if (!played) return fail("This actor has no death animation");

    // Dead, credited, written back.
    a.health = 0;
    clear_attack(a);
    const bool bonus = area > kLastPlainArea && player()->kind == kBonusHero;
    controls::injury::credit(statistics, script, a, bonus);
    agents[index].actor = std::move(a);
    random = draws;
    if (agents[index].actor.flags & activation::kInactive) MORVEK_TRY(activate_actor(index, assets));
    sync_attack_contacts(index);
    controls.hud.show_health(index, agents[index].actor.kind);
    return {};
}

Result<size_t> World::place_actor(const Placement& request, const assets::Assets& assets) {
    if (!free_play() || !living_player(*this))
        return fail("Placing actors requires a living player outside a cutscene or stealth kill");

    // Built and configured on a copy.
    World copy = *this;
    const size_t index = MORVEK_TRY(
        copy.create_defined_actor(request.definition, request.kind, request.position, request.facing, assets));
    Vector3<int32_t> destination = request.position;
    const actor::Actor& built = copy.agents[index].actor;
    const auto [to, sample] =
        MORVEK_TRY(copy.edit_destination(destination, body_radius(built), built.dimensions[1], request.snap, assets));
    morvek_assets::morvek2::layout::Actor placed;
    placed.position = {to.x, to.y, to.z};
    placed.kind = request.definition;
    placed.program = request.program;
    placed.slot = 0;
    placed.value_6 = request.facing;
    MORVEK_TRY(copy.configure_actor(index, placed, assets));
    if (index >= kPlacedActorLimit) return fail("Too many placed actors");

    // In place, awake and in the scene.
    ai::runtime::Agent& agent = copy.agents[index];
    agent.slot = w::to_i16(uint16_t(~uint32_t(index)));
    agent.actor.position = to;
    agent.actor.previous = to;
    agent.actor.terrain = sample;
    agent.sight.destination = to;
    MORVEK_TRY(copy.activate_actor(index, assets));
    MORVEK_TRY(copy.publish(index, assets));
    MORVEK_TRY(compute_contacts(copy));

    // The quota of an eliminate-all mission.
    const actor::Actor& a = copy.agents[index].actor;
    if (std::holds_alternative<campaign::EliminateAll>(copy.mission.objective) && a.health > 0 &&
        counted_kind(a.kind)) {
        mission::Population& population = copy.mission.population;
        if (int32_t(population.bosses) + int32_t(population.guards) > kEnemyQuota)
            return fail("This mission's enemy quota is full");
        ++population.guards;
    }

    *this = std::move(copy);
    return index;
}

Status World::remove_actor(size_t index, const assets::Assets& assets) {
    MORVEK_TRY(editable_actor(index));
    if (index >= instances.size()) return fail(kGone);
    const actor::Actor& current = agents[index].actor;
    if (kill_quota(mission) && current.health > 0 && counted_kind(displayed_kind(current)))
        return fail("This actor contributes to the mission's kill quota; use Kill selected actor");

    // Out of the scene and the script, for good.
    World copy = *this;
    MORVEK_TRY(copy.set_script_visible(index, false, assets));
    (void)copy.restore_dismemberment(index);
    actor::Actor& a = copy.agents[index].actor;
    a.health = -1;
    a.target.reset();
    clear_attack(a);

    // No reference left to it. The slot that struck each agent goes too:
    // the removed actor's slots are gone.
    for (ai::runtime::Agent& agent : copy.agents) {
        agent.actor.hit.reset();
        if (agent.actor.target == index) agent.actor.target.reset();
    }
    if (copy.tracking == index) copy.tracking.reset();
    controls::Controls& c = copy.controls;
    if (c.focus == index) c.focus.reset();
    for (std::optional<hud::Enemy>& enemy : c.hud.enemies)
        if (enemy && enemy->actor == index) enemy.reset();
    if (c.camera_actor == index) c.camera_actor = copy.player_id;
    MORVEK_TRY(compute_contacts(copy));
    *this = std::move(copy);
    return {};
}

Status World::teleport_player(Vector3<int32_t> destination, bool snap, const assets::Assets& assets) {
    const actor::Actor* p = player();
    const auto busy = [](actor::State s) {
        return s == actor::State::Item || s == actor::State::Attack || s == actor::State::Hurt ||
               s == actor::State::Dead;
    };
    if (!free_play() || p == nullptr || p->health <= 0 || busy(p->state) || player_id >= instances.size())
        return fail("Teleport requires a living player outside combat animations and scripted transitions.");

    // 2-3. The destination and the player standing there, on a copy.
    const auto [to, sample] = MORVEK_TRY(edit_destination(destination, body_radius(*p), p->dimensions[1], snap, assets));
    actor::Actor a = *p;
    MORVEK_TRY(stand_idle(a, assets.resources, "No idle motion for this player."));
    a.position = to;
    a.previous = to;
    a.velocity = {};
    a.flags &= ~kTransientFlags;

    // Written back, the World's view of the player started over.
    agents[player_id].actor = std::move(a);
    tracking.reset();
    controls.focus.reset();
    controls.camera_actor = player_id;
    controls.previous_camera = 0;
    controls.ledge_check = 0;
    cursor = {};
    water = {};
    probe = sample;
    MORVEK_TRY(publish(player_id, assets));
    sync_attack_contacts(player_id);
    MORVEK_TRY(compute_contacts(*this));
    const random::Random kept = random;
    const Status framed = update_camera(assets, true);
    random = kept;
    return framed;
}

Status World::reposition_actor(size_t index, Vector3<int32_t> destination, int16_t facing, bool snap,
                               const assets::Assets& assets) {
    MORVEK_TRY(editable_actor(index));
    if (index >= instances.size()) return fail(kGone);
    const actor::Actor& current = agents[index].actor;
    if (current.health == 0 && current.max_health != 0) return fail("Only living actors can be moved");

    // The destination and the actor standing there, on a copy.
    const actor::Resources& resources = assets.resources;
    const auto [to, sample] =
        MORVEK_TRY(edit_destination(destination, body_radius(current), current.dimensions[1], snap, assets));
    (void)sample;
    actor::Actor a = current;
    MORVEK_TRY(stand_idle(a, resources, "No idle motion for this actor"));
    a.position = to;
    a.previous = to;
    a.rotation.y = facing;
    clear_attack(a);
    a.flags &= kKeptWhenMoved;

    // Written back; its behaviour, sight and surroundings start over.
    collision.growable = true;
    ai::runtime::Agent& agent = agents[index];
    agent.actor = std::move(a);
    agent.behavior.relocate(to);
    agent.sight = {};
    agent.sight.destination = to;
    agent.surroundings = {};

    // Its colliders and weapon back, in the scene.
    const Instance& instance = instances[index];
    MORVEK_TRY(agent.actor.set_body_collision(MORVEK_TRY(body_joint(instance)), index, collision, true));
    MORVEK_TRY(agent.actor.set_secondary_body_collision(instance.rig, index, collision, true));
    MORVEK_TRY(agent.actor.set_weapon(instances[index].rig, index, collision, resources, kRegisterWeapon));
    MORVEK_TRY(publish(index, assets));
    sync_attack_contacts(index);
    return compute_contacts(*this);
}

Status World::set_actor_behavior(size_t index, std::optional<morvek_core::ai::profiles::Idle> idle,
                                 std::optional<morvek_core::ai::profiles::Combat> combat) {
    const actor::Actor* p = player();
    if (script != 0 || !free_play() || p == nullptr || p->health <= 0 || index == player_id ||
        !on_duty_guard(index) || mission_target(*this, index) || script_hidden.contains(index))
        return fail("Behavior overrides require an ordinary living guard outside a scripted scene");
    morvek_core::ai::profiles::Overrides& overrides = agents[index].behavior.profile.overrides;
    overrides.idle = idle;
    overrides.combat = combat;
    (void)refresh_profile(index);
    return {};
}

Status World::replace_actor(size_t index, int16_t kind, int16_t definition, const assets::Assets& assets) {
    // The refusals, in order.
    if (tick != 0 || index == player_id) return fail("Actor replacement is only available before a mission starts");
    if (index >= agents.size() || index >= instances.size()) return fail("Missing actor to replace");
    const ai::runtime::Agent& old = agents[index];
    if (old.actor.health == 0 || old.actor.max_health < 1)
        return fail("Only living or scripted dormant NPCs can be replaced");
    if (kind < 0 || assets.resources.registry.actor(kind) == nullptr)
        return fail("Choose a native M2 actor controller");

    // Built into the same slot on a copy, the old colliders disabled.
    World copy = *this;
    collision::Collision& table = copy.collision;
    for (size_t i = 0; i < table.count && i < table.slots.size(); ++i)
        if (table.slots[i].owner == index) table.slots[i].flags |= collision::kRemoved;
    BuiltActor built =
        MORVEK_TRY(copy.build_actor(index, definition, kind, old.actor.position, old.actor.rotation.y, assets));
    if (built.agent.actor.max_health < 1) return fail("The replacement has no living actor controller");
    copy.agents[index] = std::move(built.agent);
    copy.instances[index] = std::move(built.instance);
    // The World keeps no layout code: the old agent's programs, which are
    // what the code decoded to, are copied over the configured ones.
    morvek_assets::morvek2::layout::Actor placed;
    placed.position = {old.actor.position.x, old.actor.position.y, old.actor.position.z};
    placed.kind = definition;
    placed.value_6 = old.actor.rotation.y;
    MORVEK_TRY(copy.configure_actor(index, placed, assets));

    // What the layout and the mission know of the old actor.
    ai::runtime::Agent& agent = copy.agents[index];
    actor::Actor& a = agent.actor;
    agent.behavior.programs = old.behavior.programs;
    agent.behavior.layout_idle = old.behavior.layout_idle;
    agent.behavior.has_suspicious_program = old.behavior.has_suspicious_program;
    agent.behavior.home = old.behavior.home;
    agent.behavior.patrol = old.behavior.patrol;
    agent.behavior.profile.protected_ = old.behavior.profile.protected_;
    agent.slot = old.slot;
    agent.sight.destination = old.actor.position;
    a.flags = (a.flags & ~kProgramMark) | (old.actor.flags & kProgramMark);
    a.previous = old.actor.previous;
    a.terrain = old.actor.terrain;
    a.removed = old.actor.removed;
    a.replaced_kind = displayed_kind(old.actor);
    if (old.actor.health < 0) a.health = old.actor.health;

    // Asleep or hidden as the old one was.
    Instance& instance = copy.instances[index];
    if (old.actor.flags & activation::kInactive) {
        a.flags |= activation::kInactive;
        MORVEK_TRY(a.set_weapon(instance.rig, index, copy.collision, assets.resources, kRemoveWeapon));
        MORVEK_TRY(a.set_body_collision(MORVEK_TRY(body_joint(instance)), index, copy.collision, false));
    } else if (copy.script_hidden.contains(index)) {
        MORVEK_TRY(copy.set_script_visible(index, false, assets));
    }

    // In the scene; the draws of building it are given back.
    MORVEK_TRY(copy.publish(index, assets));
    MORVEK_TRY(compute_contacts(copy));
    copy.random = random;
    *this = std::move(copy);
    return {};
}

bool World::player_can_orbit() const { return player_navigable(*this) && !camera_blocks(*this); }

bool World::player_can_steer() const {
    if (!player_navigable(*this) || camera_blocks(*this)) return false;
    const actor::Actor& p = *player();
    return (p.flags & kUnsteerable) == 0 && steerable_motion(motion_state(p));
}

Status World::steer_player(int16_t facing, const assets::Assets& assets) {
    if (!player_can_steer()) return {};
    actor::Actor& p = agents[player_id].actor;
    if (p.rotation.y == facing) return {};
    const int16_t turn = w::sub16(facing, p.rotation.y);
    p.rotation.y = facing;
    if (p.velocity.x != 0 || p.velocity.z != 0) {
        const uint16_t m = motion_state(p);
        if (std::find(kClipVelocityMotions.begin(), kClipVelocityMotions.end(), m) != kClipVelocityMotions.end()) {
            MORVEK_TRY(p.update_velocity(kFromClip, assets.resources));
        } else {
            // The velocity turns with the facing: forward is (-sin, -cos).
            const auto [s, c] = assets.resources.math.pair(int16_t(turn & 4095));
            const int32_t x = p.velocity.x;
            const int32_t z = p.velocity.z;
            p.velocity.x = w::to_i16(w::add32(w::mul32(x, c), w::mul32(z, s)) >> 12);
            p.velocity.z = w::to_i16(w::sub32(w::mul32(z, c), w::mul32(x, s)) >> 12);
        }
    }
    return publish(player_id, assets);
}

}  // namespace morvek_core::morvek2::world
