// The director's creation, its frame (the World mirrored into the `Game`, the
// `Game`'s update, the cinematic cast collected and written back), the
// ambience and the editing and health hooks.
#include <algorithm>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/dravel.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::dravel {

namespace {

namespace w = morvek_assets::wrap;
namespace campaign = morvek_assets::morvek2::campaign;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using MainActor = morvek_core::actor::Actor;
using MainState = morvek_core::actor::state::State;

constexpr const char* kFresh = "Dravel director requires a fresh matching scripted world";
constexpr const char* kInvalidBinding = "Invalid Dravel actor binding";
constexpr const char* kDuplicateBinding = "Invalid or duplicate Dravel actor binding";
constexpr const char* kRemoved = "Dravel cinematic removed a bound actor";

// In a stage event this value names the player by roster slot; other values are script identities.
constexpr uint8_t kPlayerTag = 255;
constexpr uint8_t kHealthObjective = 5;  // the objective watching an actor's health
constexpr uint16_t kHidden = 0x0080;     // the main-game actor's hidden attribute
constexpr uint32_t kInactive = 0x08;     // the agent's inactive flag
constexpr uint16_t kReadyAction = 1281;
constexpr uint16_t kDeadAction = 4352;
constexpr int16_t kDeadCameraMode = 19;
constexpr uint8_t kDeadPlayerCameraMode = 14;
constexpr uint32_t kClearedFlags = 0x000FF000u | 0x00400000u;  // bits 12 to 19 and 22
constexpr int16_t kDeathClip = 0xB00;
constexpr int16_t kFirstVariedDeath = 0xB01;
constexpr int32_t kVariedDeaths = 5;
constexpr uint8_t kStopped = 0;
constexpr uint8_t kSheathe = 1;
constexpr uint8_t kDraw = 0;
constexpr uint8_t kPutAway = 3;
constexpr uint8_t kCommandWait = 1;  // the wait command's kind

// The script identity the stage events and the cinematics name an actor by.
int16_t tag(const MainActor& a) { return a.script_kind.value_or(a.kind); }

// The roster slot an event's actor field names; none when absent.
std::optional<size_t> named_actor(const game::Game& game, uint8_t actor) {
    // The player is taken by slot because the tag 255 is not an identity the roster could be
    // searched for.
    if (actor == kPlayerTag) return game.player;
    return game.roster.find(int16_t(actor));
}

// An actor is protected when a story actor shares its script identity or when some stage event
// names it. The player is matched by index, as its event tag is no identity.
bool protected_actor(const game::Game& game, size_t index, const MainActor& a) {
    const int16_t identity = tag(a);
    for (const auto& story : game.assets.story_actors)
        if (story.kind == identity) return true;
    for (const auto& event : game.assets.scripts->events) {
        if (event.actor == kPlayerTag ? index == game.player : int16_t(event.actor) == identity) return true;
    }
    return false;
}

// The main-game state a control state stands for.
MainState main_state(actor::State state) {
    // The two games number their states apart, so they are paired by name; a value outside the
    // list falls back to Normal.
    switch (state.value()) {
    case actor::State::Normal: return MainState::Normal;
    case actor::State::Ready: return MainState::Engage;
    case actor::State::Crouched: return MainState::Crouch;
    case actor::State::Wall: return MainState::Wall;
    case actor::State::Ledge: return MainState::Hang;
    case actor::State::Swimming: return MainState::Swim;
    case actor::State::Jumping: return MainState::Jump;
    case actor::State::Special: return MainState::Action;
    case actor::State::Item: return MainState::UseItem;
    case actor::State::Attack: return MainState::Attack;
    case actor::State::Hurt: return MainState::Damaged;
    case actor::State::Dead: return MainState::Dead;
    }
    return MainState::Normal;
}

// Keeps the order of the agents. The health is taken as given, so the caller can leave an actor
// out of the living by passing a copy with its health changed.
std::vector<mission::Member> members(const std::vector<ai::runtime::Agent>& agents) {
    std::vector<mission::Member> out;
    out.reserve(agents.size());
    for (const ai::runtime::Agent& agent : agents)
        out.push_back({agent.actor.health, std::nullopt, w::to_u16(agent.actor.definition_kind())});
    return out;
}

Status contacts(World& world) {
    return world.collision.compute(world.scene);
}

// The command table the running cinematic reads.
const std::vector<morvek_assets::script::Command>& commands(const game::Game& game) {
    // A cinematic may bring its own table; without one, the stage's cutscene table applies. The
    // cast has to be searched in the same table.
    return game.cinematic.commands ? *game.cinematic.commands : game.assets.scripts->cutscenes.commands;
}

// The scrolls of both games match by the rectangle of the picture they move.
void scrolls_into_world(const game::Game& game, World& world) {
    // Each World scroll with a matching rectangle takes the whole state of the Game's scroll;
    // scrolls without a match stay as they are.
    for (const auto& slot : game.effects.slots) {
        if (!slot) continue;
        const auto* scroll = std::get_if<::morvek_core::effects::texture::TextureScroll>(&*slot);
        if (scroll == nullptr) continue;
        for (auto& own : world.environment.scrolls)
            if (own.texture == scroll->texture) own = *scroll;
    }
}

Status scrolls_into_game(game::Game& game, const World& world) {
    for (auto& slot : game.effects.slots) {
        if (!slot) continue;
        auto* scroll = std::get_if<::morvek_core::effects::texture::TextureScroll>(&*slot);
        if (scroll == nullptr) continue;
        // Takes the first World scroll that moves the same rectangle; a Game scroll without one
        // keeps its own state.
        const auto found = std::find_if(world.environment.scrolls.begin(), world.environment.scrolls.end(),
                                        [&](const auto& own) { return own.texture == scroll->texture; });
        if (found == world.environment.scrolls.end()) continue;
        *scroll = *found;
        // The copied state alone would leave the Game's picture at its old offset, so the
        // rectangle is redrawn too. Offsets count sixteenths of a unit: source 64 with offset 40
        // reads from 64 + 40 / 16 = 66.
        MORVEK_TRY(game.assets.vram.copy_rect(w::to_u16(scroll->source[0] + scroll->offset[0] / 16),
                                              w::to_u16(scroll->source[1] + scroll->offset[1] / 16),
                                              scroll->texture[2], scroll->texture[3], scroll->texture[0],
                                              scroll->texture[1]));
    }
    return {};
}

}  // namespace

// --- Creation ---------------------------------------------------------------

Result<Director> Director::create(game::Game game, World& world, const assets::Assets& assets) {
    // Both clocks must stand at zero, the mission must be scripted, and the level must name the
    // very stage the Game was built for. These tests come before any change.
    const bool scripted = std::holds_alternative<campaign::Scripted>(world.mission.objective);
    if (game.trial || game.tick != 0 || world.tick != 0 || !scripted || !assets.level.stage ||
        !(*assets.level.stage == game.assets.stage))
        return fail(kFresh);
    // The preparation runs on this copy, and the caller's World is replaced at the end, so a
    // failure part way leaves it untouched.
    World out = world;

    // Item models lose their colliders in the Game; an item with a model index out of range or an
    // empty scene slot is passed over.
    for (const ::morvek_core::items::Item& item : game.items.items) {
        if (item.model >= game.scene.models.size() || !game.scene.models[item.model].slot) continue;
        MORVEK_TRY(game.collision.remove(game.scene, item.model));
    }

    // The player is bound first, by its id and not by its layout slot. An agent whose slot names
    // the player's entry is then refused as a duplicate.
    std::vector<std::optional<size_t>> bindings(game.roster.slots.size());
    if (game.player < bindings.size()) bindings[game.player] = out.player_id;
    for (size_t a = 0; a < out.agents.size(); ++a) {
        if (a == out.player_id) continue;
        const int16_t slot = out.agents[a].slot;
        // The slot is the index into the roster, so an agent other than the player without a
        // layout slot cannot be bound.
        if (slot < 0) return fail(kInvalidBinding);
        const auto i = size_t(slot);
        if (i >= bindings.size() || game.roster.get(i) == nullptr || bindings[i]) return fail(kDuplicateBinding);
        bindings[i] = a;
    }

    // Health objectives are written against the main-game actor's full health, so they are
    // rescaled to the agent's. A threshold of 50 out of 100 becomes 50 * 300 / 100 = 150 for an
    // agent with 300. This must come before the loop below overwrites max_health, or the old scale
    // would be lost.
    for (auto& event : game.assets.scripts.edit().events) {
        if (event.mode != kHealthObjective || event.value <= 0) continue;
        const std::optional<size_t> i = named_actor(game, event.actor);
        if (!i || *i >= bindings.size() || !bindings[*i]) continue;
        const MainActor* a = game.roster.get(*i);
        if (a == nullptr || a->max_health <= 0) continue;
        const int32_t full = out.agents[*bindings[*i]].actor.max_health;
        event.value = w::to_i16(int32_t(event.value) * full / a->max_health);
    }

    // A separate copy feeds the population count, so an actor can be counted as gone without
    // changing the health of the real agent.
    std::vector<ai::runtime::Agent> counted = out.agents;
    int32_t bosses = 0;
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (!bindings[i]) continue;
        const size_t a = *bindings[i];
        MainActor* m = game.roster.get_mut(i);
        if (m == nullptr) return fail(kRemoved);
        ai::runtime::Agent& agent = out.agents[a];
        agent.behavior.profile.protected_ = protected_actor(game, i, *m);
        // A negative full health marks an actor that is absent from the stage: it is left out of
        // the count and its agent is flagged removed. The test has to read the Game's value before
        // it is replaced below.
        if (m->max_health < 0) {
            counted[a].actor.health = -1;
            agent.actor.removed = true;
        } else if (((uint16_t(tag(*m)) >> 4) & 0xF) == 8) {
            // Bits 4 to 7 of the script identity give the group; identity 0x85 is in group 8 and
            // counts as a boss.
            ++bosses;
        }
        // From here on both sides use the agent's full health.
        m->max_health = agent.actor.max_health;
        // An actor the Game starts at health -1 is hidden in the World as well. The counting copy
        // was made earlier, so such an agent still enters the population with the health it had.
        if (m->health == -1) {
            agent.actor.health = -1;
            MORVEK_TRY(out.set_script_visible(a, false, assets));
        }
    }

    out.mission.population = {};
    out.mission.initialize(members(counted), w::to_u16(int64_t(assets.hero)));
    // Bosses found above the number the Game's statistics expect are taken off the population.
    // With 3 found and 1 expected, the extra is 2, and a population of 3 bosses drops to 1;
    // neither step goes below zero.
    const int32_t extra = std::max<int32_t>(0, bosses - game.statistics.bosses);
    out.mission.population.bosses = w::to_u8(std::max<int32_t>(0, out.mission.population.bosses - extra));
    out.scene.finish_tick();
    MORVEK_TRY(contacts(out));

    Director director;
    // Nothing past this point can fail. The cinematic flag and the cast keep their defaults until
    // the first update.
    director.game = std::move(game);
    director.bindings = std::move(bindings);
    world = std::move(out);
    return director;
}

// --- The frame ----------------------------------------------------------------

Result<bool> Director::update(World& world, const assets::Assets& assets, uint16_t pad) {
    MORVEK_TRY(validate(world));
    // Taken before the Game runs; together with the state afterwards it tells a cinematic that
    // starts from one that goes on or ends.
    const bool before = game.cinematic.active;

    // During a cinematic the Game moves the actors itself, and mirroring the waiting World would
    // undo that each frame.
    if (!before) {
        game.tick = world.tick;
        // The Game continues the World's random stream; the stream is handed back after the
        // update, or at the end of a cinematic.
        game.random = world.random;
        MORVEK_TRY(scrolls_into_game(game, world));
        game.intelligence.found = int16_t(world.ai.detections);
        game.statistics.criticals = world.statistics.stealth_kills;
        game.statistics.murders = world.statistics.combat_kills;
        game.statistics.friend_hits = world.statistics.innocents;
        game.scene.finish_tick();
        const actor::Actor* player = world.player();
        // The dead camera also decides below whether a player without health is mirrored as dead
        // before its control state says so.
        const bool dead_camera = world.camera.mode == kDeadCameraMode;
        const bool player_dead = player != nullptr && player->health <= 0;
        if (player_dead && dead_camera) game.camera.mode = kDeadPlayerCameraMode;
        for (size_t i = 0; i < bindings.size(); ++i) {
            if (!bindings[i]) continue;
            const size_t a = *bindings[i];
            if (game.roster.get(i) == nullptr) return fail(kRemoved);
            const actor::Actor& agent = world.agents[a].actor;
            // The actor is taken out of the roster so that it can be changed while the context
            // refers to the rest of the Game. Whatever is taken must be restored before this
            // iteration ends.
            roster::Held held = MORVEK_TRY(game.roster.take(i));
            // The steps run inside a lambda so that an error returns from it alone; the actor goes
            // back into the roster first, and the error is reported after that.
            Status mirrored = [&]() -> Status {
                MainActor& m = *held;
                m.position = agent.position;
                // With both positions equal, the Game sees no movement left over from the previous
                // frame.
                m.previous = agent.position;
                m.rotation = {agent.rotation.x, agent.rotation.y, agent.rotation.z};
                m.velocity = {agent.velocity.x, agent.velocity.y, agent.velocity.z};
                m.health = agent.health;
                if (agent.flags & kInactive)
                    m.attribute |= kHidden;
                else
                    m.attribute &= uint16_t(~kHidden);
                const bool drawn = (agent.flags & actor::kWeaponDrawn) != 0;
                morvek_core::actor::Context ctx = game.context();
                MORVEK_TRY(m.equip(ctx, drawn));
                const bool dead = agent.state == actor::State::Dead || (a == world.player_id && player_dead && dead_camera);
                if (dead) {
                    // The death action is entered once; later frames only follow the agent's
                    // frame, so the motion does not restart.
                    if (m.status != MainState::Dead) {
                        (void)MORVEK_TRY(m.enter(ctx, kDeadAction, 0));
                        m.status = MainState::Dead;
                    }
                    m.motion.loops = agent.motion.loops < 0 ? int16_t(-1) : agent.motion.loops;
                    const auto& clips = game.assets.clips();
                    if (!m.motion.clip || *m.motion.clip >= clips.size()) return fail("Missing source death clip");
                    // The two games' death clips may differ in length, so the frame is held to the
                    // last one of the Game's clip: at a duration of 30, agent frame 45 becomes 29.
                    const int16_t last = int16_t(std::max<int32_t>(0, clips[*m.motion.clip].duration - 1));
                    m.motion.count = std::min(last, agent.motion.frame);
                } else {
                    (void)MORVEK_TRY(m.enter(ctx, drawn ? kReadyAction : 0, 0));
                    // A living actor is put back to the first frame of a plain stance each time,
                    // as the World plays the real motion. What the actor is doing reaches the Game
                    // through the status, written after the action is entered so that it stands.
                    m.motion.count = 0;
                    m.status = main_state(agent.state);
                }
                // The model's root is placed directly, so the scene agrees with the mirrored actor
                // before the Game updates; an actor without a valid root model is skipped.
                if (m.root_model < game.scene.models.size()) {
                    scene::Model& node = game.scene.models[m.root_model];
                    const Vector3<int16_t> angles{m.rotation[0], m.rotation[1], m.rotation[2]};
                    node.local.rotation = game.math.rotate_yxz(angles);
                    node.local.translation = m.position;
                    node.tick = 0;
                }
                return {};
            }();
            // Restoring comes before the mirror's own error is looked at, so a failed mirror does
            // not leave the slot empty.
            MORVEK_TRY(game.roster.restore(std::move(held)));
            MORVEK_TRY(mirrored);
        }
    }

    // The Game takes the pad with its two bytes exchanged: 0x1234 is passed as 0x3412. The second
    // half of the update runs only when the first half asks for it.
    if (MORVEK_TRY(game.begin_update(w::to_u16((pad >> 8) | (pad << 8)), drawing::Step::Normal, true)))
        MORVEK_TRY(game.finish_recorded_update(true));

    const bool after = game.cinematic.active;
    // The flag stays set for the frame in which a cinematic ends, so the World still waits while
    // the results are written back; the next update clears it.
    cinematic = before || after;

    // On the starting frame the cast is gathered from the script: first the header of the running
    // sequence is found, then the commands after it are read for the actors they name.
    if (!before && after) {
        cast.clear();
        const auto& table = commands(game);
        size_t at = table.size();
        for (size_t k = 0; k < table.size(); ++k) {
            const auto* sequence = std::get_if<morvek_assets::script::command::Sequence>(&table[k]);
            if (sequence != nullptr && sequence->id == game.cinematic.sequence) {
                at = k;
                break;
            }
        }
        if (at == table.size()) return fail("Missing Dravel cinematic");
        for (size_t k = at + 1; k < table.size(); ++k) {
            if (const auto* wait = std::get_if<morvek_assets::script::command::Wait>(&table[k])) {
                // A wait for frame 0 closes the sequence; other waits are passed over.
                if (table[k].index() == kCommandWait && wait->frame == 0) break;
                continue;
            }
            const auto* named = std::get_if<morvek_assets::script::command::Actor>(&table[k]);
            if (named == nullptr) continue;
            const std::optional<size_t> i = game.roster.find(named->actor);
            // Actors without an agent have nothing to be written back to, so they stay out of the
            // cast.
            if (!i || *i >= bindings.size() || !bindings[*i]) continue;
            // Kept in order of first use and without repeats: commands naming actors 4, 7, 4 give
            // a cast of 4, 7.
            if (std::find(cast.begin(), cast.end(), *i) == cast.end()) cast.push_back(*i);
        }
    }

    // True for just the frame in which a cinematic ends. The World has not moved since it began,
    // so it takes back the random stream, the scrolls and the cast.
    if (cinematic && !after) {
        world.random = game.random;
        scrolls_into_world(game, world);
        world.scene.finish_tick();
        const actor::Resources& resources = assets.resources;
        for (size_t i : cast) {
            if (i >= bindings.size() || !bindings[i]) return fail("Missing Dravel cinematic binding");
            const size_t a = *bindings[i];
            const MainActor* m = game.roster.get(i);
            if (m == nullptr) return fail(kRemoved);
            // An actor that did not end the cinematic at health 0 gets its body back whole.
            if (m->health != 0) world.restore_dismemberment(a);
            actor::Actor& agent = world.agents[a].actor;
            // Read before the health is overwritten, as the choice of motion depends on how the
            // agent entered the cinematic.
            const bool was_dead = agent.state == actor::State::Dead;
            // An agent that was dead already and has no clip keeps its motion untouched.
            const bool still = was_dead && !agent.motion.clip;
            // A death during the cinematic is counted in the World, unless it is the player or a
            // kind in group 1, 6 or 7; kind 0x62, for example, is in group 6. This has to precede
            // the health write below, which removes the evidence that the agent was alive.
            if (m->health == 0 && agent.health > 0 && a != world.player_id) {
                const uint16_t group = (uint16_t(agent.kind) >> 4) & 0xF;
                if (group != 1 && group != 6 && group != 7) world.statistics.killed = w::to_u8(world.statistics.killed + 1);
            }
            agent.position = m->position;
            agent.previous = m->position;
            // Only the turn about the vertical axis comes back; the other two angles stay the
            // agent's own.
            agent.rotation.y = m->rotation[1];
            agent.health = m->health;
            agent.velocity = {};
            agent.attack.contacts = 0;
            agent.attack.trails = 0;
            agent.target = a == world.player_id ? std::nullopt : std::optional<size_t>(world.player_id);
            agent.flags &= ~kClearedFlags;
            // The floor is sampled again only after a mirror under the dead
            // camera, and no frame both mirrors and ends a cinematic.
            const bool drawn = (m->attribute & morvek_core::actor::kWeaponDrawn) != 0;
            rig::Rig& rig = world.instances[a].rig;
            // The weapon is settled before the motion, because the idle is picked from the agent's
            // own drawn flag.
            MORVEK_TRY(agent.set_weapon(rig, a, world.collision, resources, drawn ? kDraw : kSheathe));
            if (!still) {
                // A survivor returns to its idle and a new death starts a death clip. An agent
                // that was dead before and still is keeps its clip.
                if (m->health > 0) {
                    const int16_t idle = agent.flags & actor::kWeaponDrawn ? actor::kDrawnIdle : int16_t(0);
                    if (!MORVEK_TRY(agent.change_motion(idle, kStopped, resources)))
                        return fail("Missing native motion after Dravel cinematic");
                } else if (!was_dead) {
                    auto played = MORVEK_TRY(agent.change_motion(kDeathClip, kStopped, resources));
                    if (!played) {
                        // The stream is drawn from only when the common death clip is missing, so
                        // other deaths leave it unchanged. A draw of 7 gives 0xB01 + 7 % 5 =
                        // 0xB03.
                        const int32_t variant = world.random.next();
                        played = MORVEK_TRY(agent.change_motion(int16_t(kFirstVariedDeath + variant % kVariedDeaths),
                                                                kStopped, resources));
                    }
                    if (!played) return fail("Missing native motion after Dravel cinematic");
                }
                if (agent.health <= 0) {
                    const auto clip = agent.motion.clip ? resources.clips->find(*agent.motion.clip)
                                                        : resources.clips->end();
                    if (clip == resources.clips->end()) return fail("Missing native death clip");
                    // The body lies in its final pose instead of falling again: a clip of 40
                    // frames is set to frame 39.
                    agent.motion.frame = int16_t(std::max<int32_t>(0, clip->second.frames - 1));
                }
                MORVEK_TRY(agent.motion.advance(*resources.clips, resources.math.tables().motion_basis, true));
            }
            MORVEK_TRY(agent.set_weapon(rig, a, world.collision, resources, kPutAway));
            // Home moves along, or it would still name the place the actor stood before the
            // cinematic.
            world.agents[a].behavior.home = m->position;
            MORVEK_TRY(world.set_script_visible(a, m->health >= 0 && (m->attribute & kHidden) == 0, assets));
            MORVEK_TRY(world.publish(a, assets));
        }
        // Tracking, focus, cursor, probe and water describe the situation before the cinematic,
        // and the player may now stand elsewhere, so they start over.
        world.tracking.reset();
        world.controls.focus.reset();
        world.controls.stealth.reset();
        world.controls.camera_actor = world.player_id;
        world.cursor = terrain::Cursor{};
        world.probe = terrain::probe::Probe{};
        world.water = physics::Water{};
        // Contacts are computed once the whole cast has been published, and the camera is updated
        // last, from the finished scene.
        MORVEK_TRY(contacts(world));
        MORVEK_TRY(world.update_camera(assets, true));
    }

    // During a cinematic the World's copy of the stream is left behind on purpose; it catches up
    // when the cinematic ends.
    if (!cinematic) {
        world.random = game.random;
        // The Game's outcome is handed over as a pending one, and only while the mission is still
        // being played. Complete becomes AreaCleared; any other finished outcome becomes Dead. On
        // a cinematic's last frame this is not reached, since the flag is still set.
        if (game.events.outcome != game::events::Outcome::Running) {
            if (!std::holds_alternative<campaign::Scripted>(world.mission.objective))
                return fail("Only scripted missions accept an external outcome");
            if (auto* playing = std::get_if<mission::phase::Playing>(&world.mission.phase))
                playing->pending = game.events.outcome == game::events::Outcome::Complete
                                       ? mission::Outcome::AreaCleared
                                       : mission::Outcome::Dead;
        }
    }

    return cinematic;
}

// --- Ambience, editing and health ------------------------------------------------

Status Director::advance_ambient(World& world) {
    // The Game advances its own effects during a cinematic, so stepping them here would run them
    // twice.
    if (cinematic) return fail("Cannot advance native ambience during an original cinematic");
    game.tick = world.tick;
    game.random = world.random;
    // Outside cinematics the World's camera is the one in use, so the Game's effects are given its
    // eye, look point and view.
    game.camera.position = world.camera.eye;
    game.camera.reference = world.camera.look;
    game.camera.view = world.camera.view;
    const MainActor* p = game.roster.get(game.player);
    if (p == nullptr) return fail(kRemoved);
    const ::morvek_core::effects::View eye{game.camera.view, game.camera.position};
    const ::morvek_core::effects::AdvanceContext around{game.assets.terrain, game.cursor, uint32_t(game.clock), p->position,
                                         game.camera.reference};
    MORVEK_TRY(game.effects.advance(game.random, eye, game.scene, around, true));
    {
        morvek_core::actor::Context ctx = game.context();
        MORVEK_TRY(game.misc.advance(game.clock, ctx, true));
    }
    // Effects may draw from the stream, so it goes back to the World for the next step.
    world.random = game.random;
    return {};
}

Status Director::editable_actor(size_t agent) const {
    for (size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i] == agent) return game.editable_actor(i);
    return {};
}

void Director::refresh_actor_health(size_t agent, int16_t full_health) {
    size_t i = 0;
    while (i < bindings.size() && bindings[i] != agent) ++i;
    // Agents without an actor, such as ones placed later, have no objective to rescale.
    if (i == bindings.size()) return;
    MainActor* a = game.roster.get_mut(i);
    // Equal values need no work, and a full health of zero or less on either side gives no usable
    // ratio.
    if (a == nullptr || a->max_health == full_health || a->max_health <= 0 || full_health <= 0) return;
    const uint16_t old = uint16_t(a->max_health);
    for (auto& event : game.assets.scripts.edit().events) {
        // An event whose actor cannot be found yields an empty optional, which differs from the
        // index and is skipped.
        if (event.mode != kHealthObjective || event.value <= 0 || named_actor(game, event.actor) != i) continue;
        // Both factors are at most 32767 here, so the product fits 32 bits.
        const uint32_t product = uint32_t(uint16_t(event.value)) * uint16_t(full_health);
        // Going from 100 to 250, a threshold of 60 becomes 150. The lower bound keeps a threshold
        // alive: 1 * 50 / 100 would give 0, which later calls would skip as no threshold at all.
        event.value = int16_t(std::clamp<uint32_t>(product / old, 1, 32767));
    }
    // Written after the loop, so the next change is scaled from this value.
    a->max_health = full_health;
}

}  // namespace morvek_core::morvek2::world::dravel
