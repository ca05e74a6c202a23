/*
 * Turns the edited project into a running game and swaps it into the session, either as a resting
 * preview or as a playtest. Commands arrive through act(), which turns a failure into a status
 * message, and go to apply(), which builds a game and presents it. The state in `opened` lasts
 * from enter() to leave() and holds the last presented project, the actor slots, the preview clock
 * and the loaded sounds. build() must run before present(), because it leaves behind the slot list
 * that present() hands to the event checks. While editing, refresh() compares revisions and
 * rebuilds when a build input has changed; while testing, tick() feeds the events and plays the
 * cues that fall due.
 */
#include "pc/level_editor/mode.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include "assets/audio/catalog.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/music.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/kinds.h"
#include "core/clock.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/audio/audio.h"
#include "pc/debug/debug.h"
#include "pc/debug/terrain.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/settings/settings.h"
#include "pc/trial/library.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::level_editor::mode {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::game::Game;
namespace actions = project::actions;

namespace {

constexpr const char* kOpenFirst = "Open Level Studio first";
constexpr const char* kConnectMorvek2 = "Connect a Morvek 2 disc from the game launcher";
// Marks a height the source left open. An actor whose y still equals this after construction is
// given the y of its spawn by build().
constexpr int32_t kUnsetHeight = std::numeric_limits<int32_t>::min();

// The inputs the preview game is built from agree, so a refresh may keep
// the running preview and refresh its terrain in place.
bool same_build(const project::Project& a, const project::Project& b) {
    if (a.character != b.character || a.actors != b.actors || a.assets != b.assets) return false;
    if (!(a.scenery == b.scenery)) return false;
    if (a.campaign.has_value() != b.campaign.has_value()) return false;
    // Compares just the campaign's source, so moving a campaign character still counts as the same
    // build. build_inputs_equal() compares the whole campaign and is what decides whether to
    // rebuild at all.
    if (a.campaign && !(a.campaign->source == b.campaign->source)) return false;
    return a.mission.theme == b.mission.theme;
}

// What the preview is built from: everything but events, graphics, views
// and stamps.
bool build_inputs_equal(const project::Project& a, const project::Project& b) {
    return a.mission == b.mission && a.campaign == b.campaign && a.character == b.character &&
           a.actors == b.actors && a.scenery == b.scenery && a.assets == b.assets;
}

// The registry's selected second-game disc, opened for one read; the disc
// closes when the input goes.
Result<morvek_assets::morvek2::DiscInput> open_selected(Session& session) {
    const std::optional<std::filesystem::path> selected = morvek_pc::morvek2::discs::Discs::read().selected;
    if (!selected) return fail(kConnectMorvek2);
    return session.open_second_game(*selected);
}

// Saturates instead of wrapping: a plain cast would turn 4294967296 into 0 and pick a real bank,
// whereas this gives 4294967295.
uint32_t clamped(uint64_t number) { return uint32_t(std::min<uint64_t>(number, std::numeric_limits<uint32_t>::max())); }

}  // namespace

// --- Building ----------------------------------------------------------------

Result<Game> Controller::build(Session& session, bool preview) {
    // The session's own game is not touched here. The caller swaps the result in, so a build that
    // fails leaves the game that was running in place.
    MORVEK_TRY(editor.project.validate());
    const project::Project project = editor.project;
    const morvek_assets::game::GameAssets& assets = session.disc();
    // The seed is fixed, so the random draws of one build do not depend on how many builds came
    // before it.
    morvek_core::random::Random random(1);
    auto mission = [&]() -> Result<morvek_assets::stage::MissionAssets> {
        if (project.campaign) return editor.campaign_mission(assets);
        if (!editor.tables) return fail(kOpenFirst);
        if (!editor.theme) return fail("Theme is not loaded");
        return morvek_assets::stage::MissionAssets::load_trial(assets, *editor.tables, *editor.theme, project.mission,
                                                               uint16_t(project.character), random);
    }();
    if (!mission.ok()) return fail(mission.error());
    // Before the game is made: its construction places what the mission's
    // placements list.
    std::vector<visuals::models::Scenery> materials = MORVEK_TRY(editor.add_scenery(mission.value(), assets));
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    // The mission is moved into the game here, so anything still needed from it, such as the
    // scenery above, has to be taken first.
    Game game = MORVEK_TRY(Game::with_random(std::move(mission).value(), main, uint16_t(project.character), random));
    // Before the first update the live list is the placement order.
    const std::vector<size_t> placed = game.roster.live;
    // For a campaign, entry 0 is the player and entry k + 1 belongs to campaign actor k. The later
    // steps of this method and the event checks in tick() rely on that numbering.
    built_actors.clear();
    if (project.campaign) {
        built_actors.push_back(game.player);
        for (const campaign::Actor& actor : project.campaign->actors) {
            if (!actor.enabled) {
                // A disabled actor still takes an entry, otherwise the actors after it would move
                // down by one and get each other's appearances and events.
                built_actors.push_back(std::nullopt);
                continue;
            }
            std::optional<size_t> found;
            for (const size_t slot : placed) {
                if (slot == game.player) continue;
                // A slot already given to an earlier actor is passed over. Two actors of the same
                // kind at the same x and z therefore get two different slots, in placement order,
                // instead of both matching the first.
                if (std::find(built_actors.begin(), built_actors.end(), std::optional(slot)) != built_actors.end())
                    continue;
                // Kind, x and z identify the character. The height is left out of the match
                // because it may still be unset at this point and is filled in further down.
                const morvek_core::actor::Actor* a = game.roster.get(slot);
                if (a && a->kind == actor.spawn.kind && a->position.x == actor.spawn.position[0] &&
                    a->position.z == actor.spawn.position[2]) {
                    found = slot;
                    break;
                }
            }
            if (!found) return fail(morvek_assets::format("Could not construct campaign character {}", actor.name));
            built_actors.push_back(found);
        }
    }
    if (!project.actors.empty()) {
        const visuals::appearance::library::Library* library = session.library();
        if (!library) return fail("Character catalogue has not finished loading");
        // Shared by the imports of this one build, so that characters with the same key can draw
        // on the same entry.
        std::map<std::string, visuals::appearance::library::import::Imported> cache;
        for (const auto& [index, key] : project.actors) {
            // Appearances chosen for a disabled or absent campaign character are skipped before
            // the library lookup, so a missing source disc does not block the build on their
            // account.
            if (project.campaign && (index >= built_actors.size() || !built_actors[index])) continue;
            if (!library->get(key))
                return fail(morvek_assets::format(
                    "Character asset {} is unavailable; connect its source disc before opening this project", key));
            // Index 0 is the player, whose appearance present() applies through the settings. The
            // skip comes after the library check, so an unavailable player appearance still
            // refuses the build.
            if (index == 0) continue;
            size_t slot = 0;
            if (project.campaign) {
                slot = *built_actors[index];
            } else {
                if (index >= placed.size()) return fail("Character index is outside the map");
                // On a tile map the index counts placements, so it is looked up in the list copied
                // before any actor was replaced.
                slot = placed[index];
                const morvek_core::actor::Actor* a = game.roster.get(slot);
                if (a && morvek_core::actor::objective_kind(a->kind))
                    return fail("Keep original appearances for Lord Pelmo, Princess Lunn and the objective herb");
            }
            const auto imported =
                MORVEK_TRY(visuals::appearance::library::import::import_actor(game, *library, key, cache));
            MORVEK_TRY(game.replace_actor(slot, size_t(imported.actor.character), uint16_t(imported.actor.model),
                                          uint16_t(imported.think)));
            if (morvek_core::actor::Actor* a = game.roster.get_mut(slot)) a->sound_kind = imported.voice_bank;
        }
        // Collision is computed anew once the replacements are in the scene, and once for the
        // whole group instead of after each actor.
        MORVEK_TRY(game.collision.compute(game.scene));
    }
    // Characters the source placed without a height stand at their spawn.
    if (project.campaign) {
        bool changed = false;
        // Actor k sits at entry k + 1, so campaign actor 4 is found through built_actors[5]; the
        // second bound keeps that lookup inside the list.
        for (size_t k = 0; k < project.campaign->actors.size() && k + 1 < built_actors.size(); ++k) {
            const std::optional<size_t> slot = built_actors[k + 1];
            morvek_core::actor::Actor* a = slot ? game.roster.get_mut(*slot) : nullptr;
            if (!a || a->position.y != kUnsetHeight) continue;
            a->position.y = project.campaign->actors[k].spawn.position[1];
            // The previous position has to follow, or it would still hold the place from before
            // the height was set.
            a->previous = a->position;
            if (a->root_model < game.scene.models.size())
                game.scene.models[a->root_model].set_local(a->root(game.math));
            MORVEK_TRY(a->initialize_rendered(game.scene, game.math));
            changed = true;
        }
        if (changed) MORVEK_TRY(game.collision.compute(game.scene));
    }
    // The preview shows every character at rest where it was placed.
    if (preview) {
        for (const size_t slot : game.roster.live) {
            morvek_core::actor::Actor* a = game.roster.get_mut(slot);
            if (!a) continue;
            // Set for the preview alone; a playtest skips this block and its characters keep the
            // attributes they were built with.
            a->attribute |= morvek_core::actor::kDormant;
            MORVEK_TRY(a->initialize_rendered(game.scene, game.math));
        }
    }
    editor.terrain_surfaces = MORVEK_TRY(debug::terrain::surfaces(game));
    // Handing over the scenery is left until nothing else can fail, so a refused build does not
    // leave the session with scenery for a game it never received.
    session.set_scenery(std::move(materials));
    return game;
}

// --- Commands ----------------------------------------------------------------

Status Controller::enter(Session& session) {
    // Opening twice is harmless: the second call succeeds without building anything or putting a
    // game aside again.
    if (opened) return {};
    if (!session.may_open()) return fail("Return to the title before opening Level Studio");
    if (!editor.showcase) {
        editor.graphics = session.settings().graphics;
        // The project takes over the session's graphics just while the editor has no tables. Once
        // they are loaded, opening the studio again keeps the graphics stored in the project.
        if (!editor.tables) editor.project.graphics = session.settings().graphics;
    }
    MORVEK_TRY(editor.enter(session.disc()));
    MORVEK_TRY(session.load_library());
    if (const visuals::appearance::library::Library* library = session.library()) {
        editor.appearance_choices.clear();
        for (const auto& body : library->bodies) editor.appearance_choices.emplace_back(body.key, body.label);
    }
    // A draft kept at exit with a problem opens over a blank map of its
    // theme, with the problem as the status; its first valid edit builds its
    // own preview.
    Result<Game> preview = build(session, true);
    bool stand_in = false;
    // The fallback needs a draft whose structure is sound; with a broken structure the build error
    // is returned and the studio does not open.
    if (!preview.ok() && editor.project.validate_structure().ok()) {
        const std::string problem = preview.error();
        namespace mission = morvek_assets::trial::mission;
        auto blank = mission::Mission::create(editor.project.mission.theme, mission::Objective::ReachLord, 140);
        if (blank.ok()) {
            // build() reads editor.project, so the draft is swapped out for the blank map and put
            // back straight afterwards, before the result is examined. The draft thus survives
            // even when the blank map fails to build.
            project::Project draft = std::exchange(editor.project, editor.new_project(std::move(blank).value()));
            preview = build(session, true);
            editor.project = std::move(draft);
            editor.status = problem;
            stand_in = true;
        }
    }
    Game built = MORVEK_TRY(std::move(preview));
    // present() works on session.game() and refuses without `opened`, so the built game is handed
    // over and `opened` created before it is called.
    MORVEK_TRY(session.put_aside(std::move(built), editor.project.character));
    opened.emplace();
    MORVEK_TRY(present(session, false, std::nullopt));
    // The stand-in's preview matches no edit of the draft.
    if (stand_in) opened->snapshot.reset();
    return {};
}

Status Controller::leave(Session& session) {
    // Saving comes first: if it fails, the studio stays open with its state intact.
    MORVEK_TRY(editor.persist());
    // Remembered before the reset, because the session's earlier game is brought back only if
    // enter() had put one aside.
    const bool was_open = opened.has_value();
    opened.reset();
    editor.active = false;
    editor.testing = false;
    if (!was_open) return {};
    return session.bring_back();
}

Status Controller::apply(Session& session, const Command& command) {
    return std::visit(
        [&]<typename T>(const T& change) -> Status {
            if constexpr (std::is_same_v<T, Command::Open>) {
                return enter(session);
            } else if constexpr (std::is_same_v<T, Command::Exit>) {
                return leave(session);
            } else if constexpr (std::is_same_v<T, Command::Refresh> || std::is_same_v<T, Command::Playtest> ||
                                 std::is_same_v<T, Command::Return>) {
                constexpr bool playtest = std::is_same_v<T, Command::Playtest>;
                if (!opened) return fail(kOpenFirst);
                // Validation, sound loading, saving and building all come before the session's
                // game is replaced, so a failure in one of them leaves the current game where it
                // is.
                MORVEK_TRY(editor.project.validate());
                // Loading the sounds up front makes a missing track or an empty sound refuse the
                // playtest at its start instead of failing when the cue falls due.
                if constexpr (playtest) MORVEK_TRY(prepare_audio(session));
                MORVEK_TRY(editor.persist());
                Game built = MORVEK_TRY(build(session, !playtest));
                // Decided before present() runs, since present() overwrites both the snapshot and
                // the active flag. Coming back from a playtest finds the editor inactive and so
                // starts a fresh preview.
                const bool keep = std::is_same_v<T, Command::Refresh> && editor.active && opened->snapshot &&
                                  same_build(editor.project, *opened->snapshot);
                std::optional<Game> previous;
                if (keep)
                    previous = std::exchange(session.game(), std::move(built));
                else
                    session.game() = std::move(built);
                session.playing(editor.project.character);
                MORVEK_TRY(present(session, playtest, std::move(previous)));
                if constexpr (playtest) {
                    // The status is cleared before the first tick, because an event due at the
                    // start may already put its own message there.
                    editor.status.clear();
                    MORVEK_TRY(tick(session));
                }
                return {};
            } else if constexpr (std::is_same_v<T, Command::Cue>) {
                return cue(session, change.action, true);
            } else if constexpr (std::is_same_v<T, Command::LoadBank>) {
                const auto game = project::Game(change.game);
                const auto loaded = MORVEK_TRY(bank(session, game, change.bank));
                std::vector<std::pair<uint16_t, std::string>> listing;
                for (size_t p = 0; p < loaded->programs.size(); ++p) {
                    if (!loaded->programs[p]) continue;
                    const auto& tones = loaded->programs[p]->tones;
                    for (size_t t = 0; t < tones.size(); ++t) {
                        if (tones[t].sample == 0) continue;
                        // A sound's number packs program and tone, sixteen tones to a program:
                        // program 2, tone 5 is 37. load_audio() splits it again as 37 / 16 = 2 and
                        // 37 % 16 = 5, and likewise treats sample 0 as empty.
                        const auto id = uint16_t(p * 16 + t);
                        listing.emplace_back(id, morvek_assets::format("{:03} · program {}, tone {} · sample {}", id,
                                                                       p, t, tones[t].sample));
                    }
                }
                editor.bank_sounds[{change.game, change.bank}] = std::move(listing);
                return {};
            } else {
                static_assert(std::is_same_v<T, Command::SeekWeather>);
                // Pending edits are brought in first, so that the seek applies to the current
                // preview and its tick count.
                MORVEK_TRY(refresh(session));
                if (opened) session.seek_weather(change.seconds, opened->preview_tick);
                return {};
            }
        },
        command.change);
}

Status Controller::refresh(Session& session) {
    if (!editor.active) return {};
    settings::Settings& settings = session.settings();
    // The camera and graphics are copied on each call while editing, ahead of the revision check,
    // since neither needs a rebuild to show.
    session.debug().free_camera = editor.camera;
    settings.graphics = editor.project.graphics;
    settings.graphics.validate();
    if (editor.revision != editor.preview_revision) {
        // Recorded before the rebuild is tried. A build that fails is therefore not repeated on
        // each later call, but waits for the next edit.
        editor.preview_revision = editor.revision;
        // A new revision alone is not enough: an edit to an event or a saved view raises no
        // difference in the build inputs and leaves the preview alone.
        if (!opened || !opened->snapshot || !build_inputs_equal(editor.project, *opened->snapshot))
            MORVEK_TRY(apply(session, Command{Command::Refresh{}}));
    }
    MORVEK_TRY(session.show(false, false));
    session.update_view();
    return {};
}

// --- Presentation, ticks and cues -------------------------------------------

void Controller::act(Session& session, Command command) {
    if (const Status applied = apply(session, command); !applied.ok()) {
        editor.status = applied.error();
        // A failed command while the studio is open falls back to editing, with the game held and
        // the editor's camera restored, so a playtest that breaks off ends in the editor. Outside
        // the studio the session reports the refusal itself.
        if (opened) {
            editor.active = true;
            editor.testing = false;
            session.hold(true);
            session.debug().free_camera = editor.camera;
        } else {
            session.refuse(applied.error());
        }
    }
    session.sync_pause();
    session.update_view();
}

Status Controller::present(Session& session, bool playtest, std::optional<Game> previous) {
    if (!opened) return fail(kOpenFirst);
    const project::Project& project = editor.project;
    session.close_menus();
    settings::Settings& settings = session.settings();
    // The main settings are copied in whole as a base, so the project's graphics and the fixed
    // studio values must be written after this line or they would be lost.
    if (const settings::Settings* main = session.main_settings()) settings = *main;
    settings.graphics = project.graphics;
    settings.graphics.validate();
    settings.retro = false;
    settings.rewind_seconds = 0;
    settings.show_hud = playtest;
    const auto own = project.actors.find(0);
    settings.player_model = own == project.actors.end() ? std::string() : own->second;
    settings.model_moveset = false;
    settings.weapon_model.clear();
    settings.voice_model.clear();
    // Tells whether the running preview was kept and refreshed in place; the preview clock below
    // and the call to show() depend on the answer.
    const bool in_place = MORVEK_TRY(session.reload(previous ? &*previous : nullptr, !playtest));
    editor.active = !playtest;
    editor.testing = playtest;
    editor.preview_revision = editor.revision;
    // Events start from a clean state with each presented game, so nothing that fired in an
    // earlier playtest carries over.
    editor.runtime = events::Runtime{};
    const Game& game = session.game();
    if (project.campaign) {
        // The position in this list is the character index that events see. A campaign uses the
        // list from build(), gaps for disabled actors included; a tile map uses the live order.
        opened->actor_slots = built_actors;
    } else {
        opened->actor_slots.assign(game.roster.live.begin(), game.roster.live.end());
    }
    opened->message_deadline.reset();
    opened->snapshot = project;
    // A preview refreshed in place keeps its clock, so an edit to the terrain does not throw the
    // preview's time back to zero.
    if (!in_place) {
        opened->preview_tick = 0;
        opened->preview_accumulator = 0;
    }
    session.hold(!playtest);
    debug::Debug& tools = session.debug();
    tools.studio_presentation = true;
    if (playtest) {
        tools.free_camera.reset();
        tools.steps_requested = 0;
    } else {
        tools.free_camera = editor.camera;
    }
    MORVEK_TRY(session.show(playtest, !in_place));
    const bool events_enabled =
        std::any_of(project.events.begin(), project.events.end(), [](const auto& e) { return e.enabled; });
    // A time counts for the records only on a tile map with original appearances and no enabled
    // event. tick() may withdraw this during the test but does not grant it again.
    opened->records_eligible =
        playtest && !project.campaign && project.actors.empty() && !events_enabled && session.records_eligible();
    return {};
}

void Controller::advance_preview(Session& session, double seconds) {
    if (!editor.active || !opened) return;
    // Elapsed time is turned into update ticks, with the fraction kept for the next call: at a
    // rate of 30, 0.05 seconds add 1.5, giving one tick and leaving 0.5. The clamp limits a long
    // stall to a quarter of a second of catching up.
    opened->preview_accumulator += double(morvek_core::clock::kUpdatesPerSecond) * std::clamp(seconds, 0.0, 0.25);
    while (opened->preview_accumulator >= 1.0) {
        opened->preview_accumulator -= 1.0;
        ++opened->preview_tick;
        session.preview_tick(opened->preview_tick);
    }
    // The unspent fraction is included, so the preview's time also moves between two ticks: tick
    // 10 with 0.5 left over counts as 10.5 ticks.
    session.preview_time(
        float((opened->preview_accumulator + double(opened->preview_tick)) / double(morvek_core::clock::kUpdatesPerSecond)));
}

Status Controller::tick(Session& session) {
    if (!editor.testing || !opened) return {};
    // Losing eligibility for one tick is enough to lose it for the whole test.
    if (!session.records_eligible()) opened->records_eligible = false;
    // Checked before anything else, because ending the test replaces the session's game and the
    // rest of this tick would then look at the wrong one.
    if (MORVEK_TRY(finish_test(session))) return {};
    const Game& game = session.game();
    // An expired message is cleared before the events run, so that a message started in this same
    // tick is not wiped with it.
    if (opened->message_deadline && game.tick >= *opened->message_deadline) {
        editor.status.clear();
        opened->message_deadline.reset();
    }
    events::Situation situation;
    situation.defeated.reserve(opened->actor_slots.size());
    for (const std::optional<size_t>& slot : opened->actor_slots) {
        if (!slot) {
            situation.defeated.push_back(false);
            continue;
        }
        const morvek_core::actor::Actor* a = game.roster.get(*slot);
        // A character missing from the roster counts as defeated, as does one at zero health. One
        // with a negative maximum, say health 0 and maximum -1, does not count while it is
        // present.
        situation.defeated.push_back(!a || (a->health == 0 && a->max_health >= 0));
    }
    situation.tick = game.tick;
    if (const morvek_core::actor::Actor* player = game.roster.get(game.player))
        situation.player = {player->position.x, player->position.y, player->position.z};
    const std::vector<project::Action> due = editor.runtime.step(editor.project.events, situation);
    // A Complete or Fail cue merely sets the outcome, so the cues after it still run; the check
    // that follows this loop then ends the test within the same tick.
    for (const project::Action& action : due) MORVEK_TRY(cue(session, action, false));
    (void)MORVEK_TRY(finish_test(session));
    return {};
}

Status Controller::cue(Session& session, const project::Action& action, bool preview) {
    using morvek_core::game::events::Outcome;
    return std::visit(
        [&]<typename T>(const T& cue) -> Status {
            if constexpr (std::is_same_v<T, actions::Message>) {
                editor.status = cue.text;
                // The deadline is in game ticks: a message of 90 ticks shown at tick 100 is
                // cleared by tick() once the game reaches 190.
                if (opened) opened->message_deadline = session.game().tick + cue.ticks;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Weather>) {
                // Written to the session's settings and not to the project, so the cue leaves the
                // map unedited; the next refresh() while editing puts the project's graphics back.
                session.settings().graphics.weather.mode = cue.mode;
                return {};
            } else if constexpr (std::is_same_v<T, actions::TimeOfDay>) {
                settings::Settings& settings = session.settings();
                settings.graphics.sky.enabled = true;
                settings.graphics.sky.time = cue.minute;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Flag>) {
                return {};
            } else if constexpr (std::is_same_v<T, actions::Complete>) {
                session.game().events.outcome = Outcome::Complete;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Fail>) {
                session.game().events.outcome = Outcome::GameOver;
                return {};
            } else {
                // Must come first: it reports a missing asset or track as an error and fills the
                // clip cache, and the at() lookups below count on the entry being there.
                MORVEK_TRY(load_audio(session, action));
                if (preview) editor.status = "Audio preview ready";
                // No offline export carries its own sound track yet.
                audio::Audio* speakers = session.audio();
                if (!speakers) return {};
                if constexpr (std::is_same_v<T, actions::Sound>) {
                    const auto loaded = MORVEK_TRY(bank(session, cue.game, cue.bank));
                    if (preview)
                        speakers->output.send(audio::output::PreviewFrom{loaded, cue.id, cue.volume, cue.pan});
                    else
                        speakers->output.send(audio::output::Play{loaded, cue.id, cue.volume, cue.pan});
                } else if constexpr (std::is_same_v<T, actions::Music>) {
                    speakers->studio_music(opened->sounds.clips.at({cue.game, cue.track}), preview);
                } else if constexpr (std::is_same_v<T, actions::StopMusic>) {
                    speakers->studio_music(nullptr, preview);
                } else if constexpr (std::is_same_v<T, actions::CustomSound>) {
                    const auto clip = MORVEK_TRY(editor.project.assets.at(cue.asset).clip());
                    if (preview)
                        speakers->output.send(audio::output::PreviewClip{clip});
                    else
                        speakers->output.send(audio::output::PlayClip{clip, cue.volume, cue.pan, false});
                } else {
                    static_assert(std::is_same_v<T, actions::CustomMusic>);
                    speakers->studio_music(MORVEK_TRY(editor.project.assets.at(cue.asset).clip()), preview);
                }
                return {};
            }
        },
        action);
}

Result<bool> Controller::finish_test(Session& session) {
    using morvek_core::game::events::Outcome;
    const Game& game = session.game();
    const Outcome outcome = game.events.outcome;
    if (outcome == Outcome::Running) return false;
    std::string text = outcome == Outcome::Complete ? "Playtest complete" : "Playtest ended";
    // A tile mission keeps the clock its running phase last showed.
    if (game.trial) {
        // The clock is copied and the text composed before the Return command, which replaces the
        // game that `game` refers to and resets the record eligibility.
        const int32_t ticks = game.trial->final_clock;
        text += " · " + trial::library::time(ticks);
        if (outcome == Outcome::Complete) {
            if (opened && opened->records_eligible) {
                // The place counts from 0, so the best time, place 0, reads as Record #1.
                if (const std::optional<size_t> place = editor.record(ticks))
                    text += morvek_assets::format(" · Record #{}", *place + 1);
            } else {
                text += " · Practice: no time record";
            }
        }
    }
    MORVEK_TRY(apply(session, Command{Command::Return{}}));
    // Set after the return to the editor has succeeded, so the result is the last thing written to
    // the status.
    editor.status = std::move(text);
    return true;
}

// --- Audio -------------------------------------------------------------------

Result<std::shared_ptr<const morvek_assets::audio::bank::Bank>> Controller::bank(Session& session, project::Game game,
                                                                                 uint64_t number) {
    if (!opened) return fail(kOpenFirst);
    sounds::Cache& sounds = opened->sounds;
    // The key holds the game as well as the number, since both games number their banks. An entry
    // stays until leave() drops `opened`, so repeated cues of a bank do not read the disc again.
    if (const auto cached = sounds.banks.find({game, number}); cached != sounds.banks.end()) return cached->second;
    if (game == project::Game::Morvek2) {
        // The loader refuses banks past the maps itself.
        const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(open_selected(session));
        auto loaded = std::make_shared<const morvek_assets::audio::bank::Bank>(
            MORVEK_TRY(morvek_assets::morvek2::audio::sound_bank(input, 0, clamped(number))));
        sounds.banks[{game, number}] = loaded;
        return std::shared_ptr<const morvek_assets::audio::bank::Bank>(loaded);
    }
    // The number is narrowed to 32 bits for the loader below, and a larger one is refused here
    // because it would wrap round to some other bank.
    if (number > std::numeric_limits<uint32_t>::max()) return fail("Sound bank number is out of range");
    const morvek_assets::game::GameAssets& assets = session.disc();
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    auto loaded = std::make_shared<const morvek_assets::audio::bank::Bank>(
        MORVEK_TRY(morvek_assets::audio::bank::Bank::load(assets, main, uint32_t(number), 0, 3)));
    sounds.banks[{game, number}] = loaded;
    return std::shared_ptr<const morvek_assets::audio::bank::Bank>(loaded);
}

Status Controller::load_audio(Session& session, const project::Action& action) {
    return std::visit(
        [&]<typename T>(const T& cue) -> Status {
            if constexpr (std::is_same_v<T, actions::CustomSound> || std::is_same_v<T, actions::CustomMusic>) {
                const auto found = editor.project.assets.find(cue.asset);
                if (found == editor.project.assets.end()) return fail("Missing custom audio asset");
                (void)MORVEK_TRY(found->second.clip());
                return {};
            } else if constexpr (std::is_same_v<T, actions::Sound>) {
                const auto loaded = MORVEK_TRY(bank(session, cue.game, cue.bank));
                const size_t program = cue.id / 16, tone = cue.id % 16;
                const bool present = program < loaded->programs.size() && loaded->programs[program] &&
                                     tone < loaded->programs[program]->tones.size() &&
                                     loaded->programs[program]->tones[tone].sample != 0;
                if (!present) return fail(morvek_assets::format("Sound {} is empty in bank {}", cue.id, cue.bank));
                return {};
            } else if constexpr (std::is_same_v<T, actions::Music>) {
                if (!opened) return fail(kOpenFirst);
                sounds::Cache& sounds = opened->sounds;
                if (sounds.clips.contains({cue.game, cue.track})) return {};
                // A full cache is emptied as a whole. A track lost this way is loaded again at its
                // next cue, because cue() calls this method before it looks the clip up.
                if (sounds.clips.size() >= sounds::kClips) sounds.clips.clear();
                if (cue.game == project::Game::Morvek2) {
                    const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(open_selected(session));
                    const auto tracks = MORVEK_TRY(morvek_assets::morvek2::music::tracks(input));
                    if (cue.track >= tracks.size()) return fail("Music track is unavailable");
                    sounds.clips[{cue.game, cue.track}] = std::make_shared<const morvek_assets::audio::stream::Clip>(
                        MORVEK_TRY(morvek_assets::audio::stream::Clip::load(input.disc, tracks[cue.track])));
                    return {};
                }
                const morvek_assets::game::GameAssets& assets = session.disc();
                const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
                const auto catalog = MORVEK_TRY(morvek_assets::audio::catalog::Catalog::load(main, 3));
                // A track number too large for a signed 32-bit value counts as unavailable, as the
                // cast could otherwise make it negative.
                const std::optional<morvek_assets::audio::stream::Track> track =
                    cue.track > uint64_t(std::numeric_limits<int32_t>::max()) ? std::nullopt
                                                                              : catalog.music(int32_t(cue.track));
                if (!track) return fail("Music track is unavailable");
                auto clip = std::make_shared<const morvek_assets::audio::stream::Clip>(
                    MORVEK_TRY(morvek_assets::audio::stream::Clip::load(assets.disc, *track)));
                sounds.clips[{cue.game, cue.track}] = std::move(clip);
                return {};
            } else {
                return {};
            }
        },
        action);
}

Status Controller::prepare_audio(Session& session) {
    // These point into the project's own events, which this method leaves unchanged, so they stay
    // valid until it returns.
    std::vector<const project::Action*> collected;
    for (const project::Event& event : editor.project.events)
        if (event.enabled)
            for (const project::Cue& cue : event.cues) collected.push_back(&cue.action);
    if (opened) {
        auto& clips = opened->sounds.clips;
        // Tracks that no enabled event uses are dropped before loading begins, leaving their room
        // under the cache's cap to the tracks this playtest needs. Banks are not trimmed.
        std::erase_if(clips, [&](const auto& entry) {
            return std::none_of(collected.begin(), collected.end(), [&](const project::Action* action) {
                const auto* music = std::get_if<actions::Music>(action);
                return music && music->game == entry.first.first && music->track == entry.first.second;
            });
        });
    }
    // Stops at the first action that cannot be loaded, and its error becomes the reason the
    // playtest is refused.
    for (const project::Action* action : collected) MORVEK_TRY(load_audio(session, *action));
    return {};
}

}  // namespace morvek_pc::level_editor::mode
