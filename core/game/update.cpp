// One update of a mission, split in two halves so that recording and
// comparison hosts can look at the game between them. The order of the
// calls is the retail order; every called operation keeps its own.
#include <algorithm>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/ai/controller.h"
#include "core/game/game.h"
#include "core/clock.h"

namespace morvek_core::game {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

namespace {

constexpr int16_t kOrbitLimit = 910;
constexpr int16_t kOrvanKind = 133;
constexpr uint16_t kMapButton = 0x0100;  // held to show the minimap

bool on_second(int32_t clock) { return w::rem32(clock, int32_t(morvek_core::clock::kUpdatesPerSecond)) == 0; }

// An index the state holds: an empty slot or one past the list is a
// message, never a dangling reference.
Result<const actor::Actor*> actor_at(const roster::Roster& roster, size_t index) {
    const actor::Actor* a = roster.get(index);
    if (!a) return fail("Actor no longer exists");
    return a;
}
// The same to write it: through its slot's holder, which renews the change
// stamp a rewind frame trusts; a reader takes the one above.
Result<actor::Actor*> actor_at(roster::Roster& roster, size_t index) {
    MORVEK_TRY(actor_at(std::as_const(roster), index));
    return roster.get_mut(index);
}

// The body is the scene model of the first part.
Result<bool> holds_collision_slot(const actor::Actor& a, const scene::Scene& scene) {
    if (a.models.empty()) return fail("Actor model has no waist");
    if (a.models.front() >= scene.models.size()) return fail("Missing coordinate");
    return (scene.models[a.models.front()].flags & scene::kHasSlot) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The first half

Result<bool> Game::begin_update(uint16_t pad, drawing::Step step, bool cinematic_only) {
    // Each request acts in exactly one update.
    const std::optional<int16_t> steer = std::exchange(navigation.steer, std::nullopt);
    const std::optional<navigation::Viewpoint> user_view = std::exchange(navigation.view, std::nullopt);
    const std::optional<int16_t> orbit = std::exchange(navigation.orbit, std::nullopt);
    camera.look_pitch.reset();
    if (orbit) camera.look_pitch = std::clamp(*orbit, int16_t(-kOrbitLimit), kOrbitLimit);

    drawing.step = step;
    tick += 1;
    stream_requests.clear();

    MORVEK_TRY(effects.apply_texture_moves(assets.vram));

    // A closing tail freezes the scene.
    if (cinematic.tail != 0) {
        cinematic_tail();
        return false;
    }

    if (!cinematic.active) input = pad;

    roster.begin_tick();

    intelligence.voices.clear();
    effects.begin_tick();
    items.begin_tick();
    drawing.bytes = 0;

    if (trial) {
        if (on_second(clock)) MORVEK_TRY(activate_trial(false));
    } else if (events.enabled && !cinematic.active && events.outcome == events::Outcome::Running) {
        MORVEK_TRY(stage_events());
    }

    // A decided mission does not move any more.
    if (events.outcome != events::Outcome::Running) return false;

    if (cinematic_only && !cinematic.active) return false;

    visible_actors.clear();
    cinematic.was_active = cinematic.active;

    if (steer) steer_player(*steer);

    // A cinematic plays the pad word latched when it started.
    const uint16_t p = cinematic.active ? cinematic.pad : pad;

    MORVEK_TRY(collision.compute(scene));

    // A tile mission's clock advances in the second half.
    if (!trial) clock = w::add32(clock, 1);
    // The clock finish() reads, known before the first count.
    drawing.begin_counts(clock);
    if (cinematic.active) {
        MORVEK_TRY(cinematic_camera(p));
    } else {
        size_t focus = player;
        if (trial && trial->focus) focus = *trial->focus;
        const actor::Actor* followed = MORVEK_TRY(actor_at(std::as_const(roster), focus));
        MORVEK_TRY(camera.advance(camera::Focus::of(*followed), p,
                                  camera::Context{assets.terrain, cursor, math, body_tables, scene}));
    }

    if (!cinematic.active && user_view) {
        MORVEK_TRY(actor_at(std::as_const(roster), player));
        if (player_can_orbit()) MORVEK_TRY(camera.set_view(user_view->eye, user_view->look_at, math));
    }

    MORVEK_TRY(actor_pass(p));

    // Crosswise: the delta lists enemies first.
    statistics.citizens = w::add16(statistics.citizens, intelligence.population_delta[1]);
    statistics.enemies = w::add16(statistics.enemies, intelligence.population_delta[0]);
    intelligence.population_delta = {0, 0};

    if (!cinematic.active && !trial) MORVEK_TRY(activate());

    if (step != drawing::Step::Skipped) {
        drawing.far = true;
        if (drawing.counted())
            drawing.bytes += MORVEK_TRY(construction->packets(assets, scene, camera, drawing.subdivision));
    }

    {
        const actor::Actor* p_actor = MORVEK_TRY(actor_at(std::as_const(roster), player));
        const effects::View eye{camera.view, camera.position};
        const effects::AdvanceContext around{assets.terrain, cursor, uint32_t(clock), p_actor->position,
                                             camera.reference};
        MORVEK_TRY(effects.advance(random, eye, scene, around, true));
    }

    MORVEK_TRY(drawing.effects(effects, assets, math, camera.view, &shadows));

    {
        actor::Context world = context();
        MORVEK_TRY(items.step(world, roster, intelligence, player, clock));
    }

    for (const actor::combat::LifeRequest& r : combat.life_requests) hud.request_life(r.id, r.health, r.max_health);
    combat.life_requests.clear();

    const bool trial_running = !trial || std::holds_alternative<trial::phase::Running>(trial->phase);
    if (cinematic.active || !trial_running) {
        hud.sprites.clear();
        hud.map.lines.clear();
        hud.map.shade.reset();
    } else {
        cinematic.sprites.clear();
        const actor::Actor* focus = MORVEK_TRY(actor_at(std::as_const(roster), player));
        const hud::Context shown_on{assets, effects, math, drawing.bytes};
        MORVEK_TRY(hud.step(*focus, intelligence.strain, clock, shown_on));
        const bool map_shown = !trial && (input & kMapButton) != 0;
        MORVEK_TRY(hud.map.step(map_shown, *focus, items, scene, hud.sprites, shown_on));
    }

    if (trial) draw_trial_hud();

    {
        actor::Context world = context();
        MORVEK_TRY(misc.advance(clock, world, true));
    }

    if (cinematic.active) cinematic_text();

    // Only the first drawn actor asks for the visibility test.
    for (size_t k = 0; k < visible_actors.size(); ++k) {
        actor::Actor* drawn = MORVEK_TRY(actor_at(roster, visible_actors[k]));
        MORVEK_TRY(drawn->prepare_draw(scene, camera.view, k == 0, drawing, assets, &counts));
    }

    if (trial) MORVEK_TRY(trial_traps());

    drawing.finish(clock);

    view = camera.view;
    return true;
}

// ---------------------------------------------------------------------------
// The actor pass

Status Game::actor_pass(uint16_t pad) {
    // Nothing of the mission the profile gate reads changes during the pass.
    std::optional<ai::profiles::Mission> mission;
    if (intelligence.behavior_profiles.enabled) mission = ai::profiles::Mission::of(assets);
    // By position, re-reading the length: an actor spawned during the pass
    // runs in it.
    for (size_t k = 0; k < roster.live.size(); ++k) {
        const size_t id = roster.live[k];
        const actor::Actor* listed = MORVEK_TRY(actor_at(std::as_const(roster), id));
        if (listed->attribute & actor::kDormant) continue;

        // Worked on where the take left it: an actor is a large record,
        // and every move of it costs the whole pass.
        Result<roster::Held> taken = roster.take(id);
        if (!taken.ok()) return std::move(taken).take_error();
        actor::Actor& a = **taken;
        // The actor goes back, and the stage's own terrain with it, before
        // any error is returned.
        const bool orvan = a.kind == kOrvanKind && assets.orvan_terrain.has_value();
        Status ran;
        if (orvan) ran = context().swap_orvan_terrain();
        if (ran.ok()) {
            ran = update_actor(a, pad, mission ? &*mission : nullptr);
            if (orvan) {
                Status back = context().swap_orvan_terrain();
                if (ran.ok()) ran = std::move(back);
            }
        }
        MORVEK_TRY(roster.restore(std::move(*taken)));
        MORVEK_TRY(std::move(ran));
    }
    return {};
}

Status Game::update_actor(actor::Actor& a, uint16_t pad, const ai::profiles::Mission* mission) {
    actor::Context world = context();
    actor::ActionContext rules = action_context();
    const bool is_player = a.id == player;
    // The player may be the actor taken out.
    const actor::Actor* the_player = is_player ? &a : roster.get(player);
    if (!the_player) return fail("Actor no longer exists");

    math::Vector3<int32_t> center{};
    if (MORVEK_TRY(holds_collision_slot(a, scene))) {
        center = MORVEK_TRY(a.collision_center(world));
        MORVEK_TRY(a.terrain_contact(world, center, is_player));
        MORVEK_TRY(a.body_contact(world, center));
        if (a.root_model >= scene.models.size()) return fail("Missing coordinate");
        math::Matrix root = std::as_const(scene.models)[a.root_model].local;
        root.translation = a.position;
        scene.models[a.root_model].set_local(root);

        const auto* definition = MORVEK_TRY(the_player->character(assets));
        ai::Controller controller{nullptr,
                                  player,
                                  the_player->root_model,
                                  the_player->position,
                                  the_player->rotation[1],
                                  actor::code(the_player->motion.action),
                                  definition->height(),
                                  the_player->active_item,
                                  the_player->status,
                                  a,
                                  roster,
                                  items,
                                  intelligence,
                                  commands,
                                  world,
                                  clock,
                                  pad,
                                  a.attribute,
                                  mission};
        MORVEK_TRY(controller.update());
        MORVEK_TRY(a.shadow(world, items, roster, uint32_t(clock)));
    } else if (a.status == actor::state::State::Dead && !is_player) {
        MORVEK_TRY(a.corpse(world, rules));
    }

    const bool visible = MORVEK_TRY(a.control(world, commands, center, rules));
    if (!visible) return {};
    visible_actors.push_back(a.id);
    if (intelligence.action_halt != ai::Halt::Off) return {};
    if (is_player) return a.look_at_camera(world);
    // Looked up again: the control step may have grown the roster.
    const actor::Actor* target = roster.get(player);
    if (!target) return fail("Actor no longer exists");
    return a.look_at_target(target->root_model, world);
}

actor::Context Game::context() {
    return actor::Context{assets, math, body_tables, cursor, random, effects, scene, collision, camera, drawing, &poses, &probes};
}

actor::ActionContext Game::action_context() {
    actor::ActionContext rules{std::nullopt, actor::kWalkingOff, player, items, roster, intelligence, statistics,
                               combat};
    if (walking) {
        rules.walking_clip = walking->clip;
        rules.walking_mode = walking->held ? 1 : 0;
    }
    rules.clock = uint32_t(clock);
    rules.selected_item = hud.selected ? uint8_t(*hud.selected) : actor::kNoItem;
    rules.bandage_selected = hud.cursor == actor::kBandageEntry;
    return rules;
}

// The closing tail after a cinematic that started a music stream.
void Game::cinematic_tail() {
    cinematic.tail -= 1;
    intelligence.voices.clear();
    effects.sounds.clear();
    effects.sound_owners.clear();
    effects.damage_flashes.clear();
    if (cinematic.tail == 0) {
        cinematic.active = false;
        stream_requests.push_back(std::nullopt);
    }
}

// ---------------------------------------------------------------------------
// The second half and the whole update

Status Game::finish_recorded_update(bool presented) {
    // Counts displayed frames only.
    if (presented) scene.finish_tick();
    if (trial) return trial_finish();
    if (cinematic.active) return cinematic_step();
    return {};
}

Status Game::step(uint16_t pad) {
    if (MORVEK_TRY(begin_update(pad, drawing::Step::Normal, false))) return finish_recorded_update(true);
    return {};
}

Result<bool> Game::step_cinematic(uint16_t pad) {
    const bool was_active = cinematic.active;
    const bool moved = MORVEK_TRY(begin_update(pad, drawing::Step::Normal, true));
    if (moved) MORVEK_TRY(finish_recorded_update(true));
    return was_active || moved;
}

Result<bool> Game::begin_recorded_update(uint16_t pad, drawing::Step step) {
    return begin_update(pad, step, false);
}

// ---------------------------------------------------------------------------
// Steering, the wait for defeat and the observation after it

void Game::steer_player(int16_t facing) {
    if (!roster.get(player) || !player_can_steer()) return;
    actor::Actor& p = player_actor();
    const int16_t now = p.rotation[1];
    if (facing == now) return;
    const int16_t d = w::sub16(facing, now);

    int16_t vx = p.velocity[0];
    int16_t vz = p.velocity[2];
    const uint16_t action = actor::code(p.motion.action);
    const bool running = action == 0x0200 || action == 0x0600 || action == 0x0B01;
    const morvek_assets::motion::Clip* clip = nullptr;
    if (p.motion.clip && *p.motion.clip < assets.clips().size()) clip = &assets.clips()[*p.motion.clip];
    if ((vx != 0 || vz != 0) && running && clip) {
        // Rebuilt from the clip's speeds for the new facing.
        const math::Vector3<int16_t> v = math.velocity(facing, clip->forward_speed, clip->side_speed);
        vx = v.x;
        vz = v.z;
    } else {
        const auto [s, c] = math.pair(d);
        const int32_t x = w::add32(w::mul32(vx, c), w::mul32(vz, s));
        const int32_t z = w::sub32(w::mul32(vz, c), w::mul32(vx, s));
        vx = w::to_i16(x >> 12);
        vz = w::to_i16(z >> 12);
    }
    p.velocity[0] = vx;
    p.velocity[2] = vz;
    p.rotation[1] = facing;
    if (p.root_model < scene.models.size()) scene.models[p.root_model].set_local(p.root(math));
}

std::optional<int32_t> Game::death_wait_ticks() const {
    if (events.outcome != events::Outcome::Running || cinematic.active) return std::nullopt;
    const actor::Actor* p = roster.get(player);
    if (!p || p->health != 0) return std::nullopt;
    if (events.dying && events.pending && events.pending->event < assets.scripts->events.size()) {
        const uint8_t kind = assets.scripts->events[events.pending->event].id;
        if (kind >= 1 && kind <= 3) return 1;
    }
    if (events.time >= 0 || events.slots[0] || events.slots[1]) return std::nullopt;
    if (p->status != actor::state::State::Dead || p->motion.loops >= 0) return std::nullopt;
    if (p->velocity[1] != 0) return std::nullopt;
    return -events.time;
}

Status Game::observe_death() {
    if (death_wait_ticks() != std::optional<int32_t>(1) || trial)
        return fail("Post-death observation requires a finished death sequence");
    actor::Actor& p = player_actor();
    if (p.status == actor::state::State::Dead && p.motion.loops < 0 && p.velocity[1] == 0 && !p.models.empty())
        MORVEK_TRY(collision.remove(scene, p.models.front()));

    const bool enabled = events.enabled;
    const ai::Halt halt = intelligence.action_halt;
    const bool ignoring = intelligence.ignore_player;
    events.enabled = false;
    intelligence.action_halt = ai::Halt::Off;
    intelligence.ignore_player = true;
    Status ran = step(0);
    events.enabled = enabled;
    intelligence.action_halt = halt;
    intelligence.ignore_player = ignoring;
    return ran;
}

}  // namespace morvek_core::game
