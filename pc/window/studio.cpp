// Level Studio inside the main window: the main game put aside while the
// studio is open, the project built into a still preview or a playtest, the
// events run beside every playtest update, and the audio they play.
#include "pc/window/studio.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/audio/catalog.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/music.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/kinds.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/debug/terrain.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

using morvek_assets::fail;
using morvek_core::game::Game;
namespace project = level_editor::project;
namespace actions = level_editor::project::actions;

namespace {

constexpr const char* kOpenFirst = "Open Level Studio first";
constexpr const char* kConnectMorvek2 = "Connect a Morvek 2 disc from the game launcher";
constexpr int32_t kUnsetHeight = std::numeric_limits<int32_t>::min();

// The inputs the preview game is built from agree, so a refresh may keep
// the running preview and refresh its terrain in place.
bool same_build(const project::Project& a, const project::Project& b) {
    if (a.character != b.character || a.actors != b.actors || a.assets != b.assets) return false;
    if (!(a.scenery == b.scenery)) return false;
    if (a.campaign.has_value() != b.campaign.has_value()) return false;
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
Result<morvek_assets::morvek2::DiscInput> open_selected(const morvek2::native::Openers& open) {
    const std::optional<std::filesystem::path> selected = morvek_pc::morvek2::discs::Discs::read().selected;
    if (!selected) return fail(kConnectMorvek2);
    return open.second_game(*selected);
}

uint32_t clamped(uint64_t number) { return uint32_t(std::min<uint64_t>(number, std::numeric_limits<uint32_t>::max())); }

// "{minutes}:{seconds:02}.{hundredths:02}" of a time in updates.
std::string clock_text(int64_t ticks) {
    if (ticks < 0) ticks = 0;
    return morvek_assets::format("{}:{:02}.{:02}", ticks / 1800, (ticks / 30) % 60, (ticks % 30) * 100 / 30);
}

}  // namespace

// --- Building ----------------------------------------------------------------

Result<Game> Application::build_studio(bool preview) {
    MORVEK_TRY(studio.project.validate());
    const project::Project project = studio.project;
    morvek_core::random::Random random(1);
    auto mission = [&]() -> Result<morvek_assets::stage::MissionAssets> {
        if (project.campaign) return studio.campaign_mission(assets);
        if (!studio.tables) return fail(kOpenFirst);
        if (!studio.theme) return fail("Theme is not loaded");
        return morvek_assets::stage::MissionAssets::load_trial(assets, *studio.tables, *studio.theme, project.mission,
                                                               uint16_t(project.character), random);
    }();
    if (!mission.ok()) return fail(mission.error());
    // 8. Before the game is made: its construction places what the
    // mission's placements list.
    std::vector<visuals::models::Scenery> materials = MORVEK_TRY(studio.add_scenery(mission.value(), assets));
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    Game game = MORVEK_TRY(Game::with_random(std::move(mission).value(), main, uint16_t(project.character), random));
    // 7. Before the first update the live list is the placement order.
    const std::vector<size_t> placed = game.roster.live;
    studio_actors.clear();
    if (project.campaign) {
        studio_actors.push_back(game.player);
        for (const level_editor::campaign::Actor& actor : project.campaign->actors) {
            if (!actor.enabled) {
                studio_actors.push_back(std::nullopt);
                continue;
            }
            std::optional<size_t> found;
            for (const size_t slot : placed) {
                if (slot == game.player) continue;
                if (std::find(studio_actors.begin(), studio_actors.end(), std::optional(slot)) != studio_actors.end())
                    continue;
                const morvek_core::actor::Actor* a = game.roster.get(slot);
                if (a && a->kind == actor.spawn.kind && a->position.x == actor.spawn.position[0] &&
                    a->position.z == actor.spawn.position[2]) {
                    found = slot;
                    break;
                }
            }
            if (!found) return fail(morvek_assets::format("Could not construct campaign character {}", actor.name));
            studio_actors.push_back(found);
        }
    }
    if (!project.actors.empty()) {
        if (!view || !view->library) return fail("Character catalogue has not finished loading");
        const visuals::appearance::library::Library& library = *view->library;
        std::map<std::string, visuals::appearance::library::import::Imported> cache;
        for (const auto& [index, key] : project.actors) {
            if (project.campaign && (index >= studio_actors.size() || !studio_actors[index])) continue;
            if (!library.get(key))
                return fail(morvek_assets::format(
                    "Character asset {} is unavailable; connect its source disc before opening this project", key));
            if (index == 0) continue;
            size_t slot = 0;
            if (project.campaign) {
                slot = *studio_actors[index];
            } else {
                if (index >= placed.size()) return fail("Character index is outside the map");
                slot = placed[index];
                const morvek_core::actor::Actor* a = game.roster.get(slot);
                if (a && morvek_core::actor::objective_kind(a->kind))
                    return fail("Keep original appearances for Lord Pelmo, Princess Lunn and the objective herb");
            }
            const auto imported = MORVEK_TRY(visuals::appearance::library::import::import_actor(game, library, key, cache));
            MORVEK_TRY(game.replace_actor(slot, size_t(imported.actor.character), uint16_t(imported.actor.model),
                                          uint16_t(imported.think)));
            if (morvek_core::actor::Actor* a = game.roster.get_mut(slot)) a->sound_kind = imported.voice_bank;
        }
        MORVEK_TRY(game.collision.compute(game.scene));
    }
    // 10. Characters the source placed without a height stand at their spawn.
    if (project.campaign) {
        bool changed = false;
        for (size_t k = 0; k < project.campaign->actors.size() && k + 1 < studio_actors.size(); ++k) {
            const std::optional<size_t> slot = studio_actors[k + 1];
            morvek_core::actor::Actor* a = slot ? game.roster.get_mut(*slot) : nullptr;
            if (!a || a->position.y != kUnsetHeight) continue;
            a->position.y = project.campaign->actors[k].spawn.position[1];
            a->previous = a->position;
            if (a->root_model < game.scene.models.size())
                game.scene.models[a->root_model].set_local(a->root(game.math));
            MORVEK_TRY(a->initialize_rendered(game.scene, game.math));
            changed = true;
        }
        if (changed) MORVEK_TRY(game.collision.compute(game.scene));
    }
    // 11. The preview shows every character at rest where it was placed.
    if (preview) {
        for (const size_t slot : game.roster.live) {
            morvek_core::actor::Actor* a = game.roster.get_mut(slot);
            if (!a) continue;
            a->attribute |= morvek_core::actor::kDormant;
            MORVEK_TRY(a->initialize_rendered(game.scene, game.math));
        }
    }
    studio.terrain_surfaces = MORVEK_TRY(debug::terrain::surfaces(game));
    if (view) view->scenery_materials = std::move(materials);
    return game;
}

// --- Commands ----------------------------------------------------------------

Status Application::apply_studio(const level_editor::Command& command) {
    using Command = level_editor::Command;
    return std::visit(
        [&]<typename T>(const T& change) -> Status {
            if constexpr (std::is_same_v<T, Command::Open>) {
                if (studio_session) return {};
                if (showcase.player || benchmarks.running() || tiles.editor.open)
                    return fail("Return to the title before opening Level Studio");
                if (!studio.showcase) {
                    studio.graphics = settings.graphics;
                    if (!studio.tables) studio.project.graphics = settings.graphics;
                }
                MORVEK_TRY(studio.enter(assets));
                if (view) {
                    if (!view->library) MORVEK_TRY(view->load_model_library(assets, campaign.game, settings));
                    studio.appearance_choices.clear();
                    if (view->library)
                        for (const auto& body : view->library->bodies)
                            studio.appearance_choices.emplace_back(body.key, body.label);
                }
                // 6. A draft kept at exit with a problem opens over a blank map
                // of its theme, with the problem as the status; its first valid
                // edit builds its own preview.
                Result<Game> preview = build_studio(true);
                bool stand_in = false;
                if (!preview.ok() && studio.project.validate_structure().ok()) {
                    const std::string problem = preview.error();
                    namespace mission = morvek_assets::trial::mission;
                    auto blank = mission::Mission::create(studio.project.mission.theme, mission::Objective::ReachLord,
                                                          140);
                    if (blank.ok()) {
                        project::Project draft =
                            std::exchange(studio.project, studio.new_project(std::move(blank).value()));
                        preview = build_studio(true);
                        studio.project = std::move(draft);
                        studio.status = problem;
                        stand_in = true;
                    }
                }
                Game built = MORVEK_TRY(std::move(preview));
                campaign::Campaign fresh = MORVEK_TRY(campaign::Campaign::create(campaign.options, assets, std::nullopt));
                fresh.game = std::move(built);
                fresh.options.character = studio.project.character;
                fresh.screen = campaign::screen::Playing{};
                fresh.pending.reset();
                debug::Debug tools = MORVEK_TRY(debug::Debug::create(fresh.game));
                recording.finish();
                rewind.clear(rewind_session);
                auto session = std::make_unique<studio::Session>(studio::Session{
                    .main_campaign = std::exchange(campaign, std::move(fresh)),
                    .message_deadline = std::nullopt,
                    .native = std::exchange(native, std::nullopt),
                    .sounds = {},
                    .debug = std::exchange(debug, std::move(tools)),
                    .frontend = std::exchange(frontend, std::nullopt),
                    .view_state = std::nullopt,
                    .settings = settings,
                    .actor_slots = {},
                    .pause_diagnostic = std::exchange(pause_diagnostic, std::nullopt),
                    .snapshot = std::nullopt,
                    .audio_state = std::nullopt,
                    .preview_tick = 0,
                    .preview_accumulator = 0,
                    .paused = paused,
                    .records_eligible = false,
                });
                if (view) session->view_state = view->capture_state();
                if (audio) session->audio_state = audio->capture_state();
                halted = false;
                studio_session = std::move(session);
                menu.open = false;
                randomizer.editor.open = false;
                launcher.menu.connecting = false;
                // 12. The stand-in's preview matches no edit of the draft.
                MORVEK_TRY(studio_present(false, std::nullopt));
                if (stand_in) (*studio_session)->snapshot.reset();
                return {};
            } else if constexpr (std::is_same_v<T, Command::Exit>) {
                MORVEK_TRY(studio.persist());
                if (!studio_session) {
                    studio.active = false;
                    studio.testing = false;
                    return {};
                }
                std::unique_ptr<studio::Session> session = std::move(*studio_session);
                studio_session.reset();
                campaign = std::move(session->main_campaign);
                settings = std::move(session->settings);
                frontend = std::move(session->frontend);
                debug = std::move(session->debug);
                paused = session->paused;
                pause_diagnostic = std::move(session->pause_diagnostic);
                halted = pause_diagnostic.has_value();
                studio.active = false;
                studio.testing = false;
                if (view) {
                    view->scenery_materials.clear();
                    view->preview_time.reset();
                    MORVEK_TRY(view->reload(campaign.game, settings));
                    MORVEK_TRY(view->settings(settings, campaign.game));
                    if (session->view_state) view->restore_state(std::move(*session->view_state), campaign.game);
                }
                if (audio) {
                    MORVEK_TRY(audio->reload(assets, campaign));
                    audio->restore_playback(campaign, session->audio_state);
                }
                native = std::move(session->native);
                if (native) native->restore_after_studio(audio ? &audio->output : nullptr);
                step_accumulator = 0;
                reset_frame_clock();
                return {};
            } else if constexpr (std::is_same_v<T, Command::Refresh> || std::is_same_v<T, Command::Playtest> ||
                                 std::is_same_v<T, Command::Return>) {
                constexpr bool playtest = std::is_same_v<T, Command::Playtest>;
                // 1 to 4.
                if (!studio_session) return fail(kOpenFirst);
                MORVEK_TRY(studio.project.validate());
                if constexpr (playtest) MORVEK_TRY(prepare_studio_audio());
                MORVEK_TRY(studio.persist());
                Game built = MORVEK_TRY(build_studio(!playtest));
                studio::Session& session = **studio_session;
                const bool keep = std::is_same_v<T, Command::Refresh> && studio.active && session.snapshot &&
                                  same_build(studio.project, *session.snapshot);
                std::optional<Game> previous;
                if (keep)
                    previous = std::exchange(campaign.game, std::move(built));
                else
                    campaign.game = std::move(built);
                campaign.options.character = studio.project.character;
                campaign.screen = campaign::screen::Playing{};
                campaign.pending.reset();
                MORVEK_TRY(studio_present(playtest, std::move(previous)));
                if constexpr (playtest) {
                    studio.status.clear();
                    MORVEK_TRY(studio_tick());
                }
                return {};
            } else if constexpr (std::is_same_v<T, Command::Cue>) {
                return studio_cue(change.action, true);
            } else if constexpr (std::is_same_v<T, Command::LoadBank>) {
                const auto game = project::Game(change.game);
                const auto bank = MORVEK_TRY(studio_bank(game, change.bank));
                std::vector<std::pair<uint16_t, std::string>> listing;
                for (size_t p = 0; p < bank->programs.size(); ++p) {
                    if (!bank->programs[p]) continue;
                    const auto& tones = bank->programs[p]->tones;
                    for (size_t t = 0; t < tones.size(); ++t) {
                        if (tones[t].sample == 0) continue;
                        const auto id = uint16_t(p * 16 + t);
                        listing.emplace_back(id, morvek_assets::format("{:03} · program {}, tone {} · sample {}", id,
                                                                       p, t, tones[t].sample));
                    }
                }
                studio.bank_sounds[{change.game, change.bank}] = std::move(listing);
                return {};
            } else {
                static_assert(std::is_same_v<T, Command::SeekWeather>);
                MORVEK_TRY(refresh_studio());
                if (view && studio_session)
                    view->seek_weather(change.seconds, (*studio_session)->preview_tick, campaign.game, settings, debug);
                return {};
            }
        },
        command.change);
}

Status Application::refresh_studio() {
    if (!studio.active) return {};
    debug.free_camera = studio.camera;
    settings.graphics = studio.project.graphics;
    settings.graphics.validate();
    if (studio.revision != studio.preview_revision) {
        studio.preview_revision = studio.revision;
        if (!studio_session || !(*studio_session)->snapshot ||
            !build_inputs_equal(studio.project, *(*studio_session)->snapshot))
            MORVEK_TRY(apply_studio(level_editor::Command{level_editor::Command::Refresh{}}));
    }
    if (view) MORVEK_TRY(view->settings(settings, campaign.game));
    update_view();
    return {};
}

// --- Presentation, ticks and cues -------------------------------------------

void Application::studio_action(level_editor::Command command) {
    if (const Status applied = apply_studio(command); !applied.ok()) {
        studio.status = applied.error();
        if (studio_session) {
            studio.active = true;
            studio.testing = false;
            paused = true;
            debug.pause_view = true;
            debug.free_camera = studio.camera;
        } else if (frontend) {
            frontend->notice = applied.error();
        } else {
            menu.notice = applied.error();
        }
    }
    sync_pause();
    update_view();
}

Status Application::studio_present(bool playtest, std::optional<Game> previous) {
    if (!studio_session) return fail(kOpenFirst);
    studio::Session& session = **studio_session;
    const project::Project& project = studio.project;
    menu.open = false;
    controls.clear();
    settings = session.settings;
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
    const bool in_place = MORVEK_TRY(reload_game_with_preview(previous ? &*previous : nullptr, !playtest));
    studio.active = !playtest;
    studio.testing = playtest;
    studio.preview_revision = studio.revision;
    studio.runtime = level_editor::events::Runtime{};
    if (project.campaign) {
        session.actor_slots = studio_actors;
    } else {
        session.actor_slots.assign(campaign.game.roster.live.begin(), campaign.game.roster.live.end());
    }
    session.message_deadline.reset();
    session.snapshot = project;
    if (!in_place) {
        session.preview_tick = 0;
        session.preview_accumulator = 0;
    }
    paused = !playtest;
    debug.pause_view = !playtest;
    debug.studio_presentation = true;
    if (playtest) {
        debug.free_camera.reset();
        debug.step_requested = false;
    } else {
        debug.free_camera = studio.camera;
    }
    if (view) {
        MORVEK_TRY(view->settings(settings, campaign.game));
        if (!in_place) {
            if (playtest)
                view->preview_time.reset();
            else
                view->preview_time = 0.0f;
            view->prewarm_weather(campaign.game, settings, debug, 2);
        }
    }
    const bool events_enabled =
        std::any_of(project.events.begin(), project.events.end(), [](const auto& e) { return e.enabled; });
    session.records_eligible =
        playtest && !project.campaign && project.actors.empty() && !events_enabled && trial::records_eligible(settings, debug, campaign.game);
    return {};
}

void Application::advance_studio_preview(double seconds) {
    if (!studio.active || !focused || !studio_session) return;
    studio::Session& session = **studio_session;
    session.preview_accumulator += 30.0 * std::clamp(seconds, 0.0, 0.25);
    while (session.preview_accumulator >= 1.0) {
        session.preview_accumulator -= 1.0;
        ++session.preview_tick;
        if (view) view->studio_preview_tick(session.preview_tick, campaign.game, settings, debug);
    }
    if (view) view->preview_time = float((session.preview_accumulator + double(session.preview_tick)) / 30.0);
}

Status Application::studio_tick() {
    if (!studio.testing || !studio_session) return {};
    if (!trial::records_eligible(settings, debug, campaign.game)) (*studio_session)->records_eligible = false;
    if (MORVEK_TRY(finish_studio_test())) return {};
    studio::Session& session = **studio_session;
    const Game& game = campaign.game;
    if (session.message_deadline && game.tick >= *session.message_deadline) {
        studio.status.clear();
        session.message_deadline.reset();
    }
    level_editor::events::Situation situation;
    situation.defeated.reserve(session.actor_slots.size());
    for (const std::optional<size_t>& slot : session.actor_slots) {
        if (!slot) {
            situation.defeated.push_back(false);
            continue;
        }
        const morvek_core::actor::Actor* a = game.roster.get(*slot);
        situation.defeated.push_back(!a || (a->health == 0 && a->max_health >= 0));
    }
    situation.tick = game.tick;
    if (const morvek_core::actor::Actor* player = game.roster.get(game.player))
        situation.player = {player->position.x, player->position.y, player->position.z};
    const std::vector<project::Action> due = studio.runtime.step(studio.project.events, situation);
    for (const project::Action& action : due) MORVEK_TRY(studio_cue(action, false));
    (void)MORVEK_TRY(finish_studio_test());
    return {};
}

Status Application::studio_cue(const project::Action& action, bool preview) {
    using morvek_core::game::events::Outcome;
    return std::visit(
        [&]<typename T>(const T& cue) -> Status {
            if constexpr (std::is_same_v<T, actions::Message>) {
                studio.status = cue.text;
                if (studio_session) (*studio_session)->message_deadline = campaign.game.tick + cue.ticks;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Weather>) {
                settings.graphics.weather.mode = cue.mode;
                return {};
            } else if constexpr (std::is_same_v<T, actions::TimeOfDay>) {
                settings.graphics.sky.enabled = true;
                settings.graphics.sky.time = cue.minute;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Flag>) {
                return {};
            } else if constexpr (std::is_same_v<T, actions::Complete>) {
                campaign.game.events.outcome = Outcome::Complete;
                return {};
            } else if constexpr (std::is_same_v<T, actions::Fail>) {
                campaign.game.events.outcome = Outcome::GameOver;
                return {};
            } else {
                MORVEK_TRY(load_studio_audio(action));
                if (preview) studio.status = "Audio preview ready";
                // 3. No offline export carries its own sound track yet.
                if (!audio) return {};
                if constexpr (std::is_same_v<T, actions::Sound>) {
                    const auto bank = MORVEK_TRY(studio_bank(cue.game, cue.bank));
                    if (preview)
                        audio->output.send(audio::output::PreviewFrom{bank, cue.id, cue.volume, cue.pan});
                    else
                        audio->output.send(audio::output::Play{bank, cue.id, cue.volume, cue.pan});
                } else if constexpr (std::is_same_v<T, actions::Music>) {
                    audio->studio_music((*studio_session)->sounds.clips.at({cue.game, cue.track}), preview);
                } else if constexpr (std::is_same_v<T, actions::StopMusic>) {
                    audio->studio_music(nullptr, preview);
                } else if constexpr (std::is_same_v<T, actions::CustomSound>) {
                    const auto clip = MORVEK_TRY(studio.project.assets.at(cue.asset).clip());
                    if (preview)
                        audio->output.send(audio::output::PreviewClip{clip});
                    else
                        audio->output.send(audio::output::PlayClip{clip, cue.volume, cue.pan, false});
                } else {
                    static_assert(std::is_same_v<T, actions::CustomMusic>);
                    audio->studio_music(MORVEK_TRY(studio.project.assets.at(cue.asset).clip()), preview);
                }
                return {};
            }
        },
        action);
}

Result<bool> Application::finish_studio_test() {
    using morvek_core::game::events::Outcome;
    const Game& game = campaign.game;
    const Outcome outcome = game.events.outcome;
    if (outcome == Outcome::Running) return false;
    std::string text = outcome == Outcome::Complete ? "Playtest complete" : "Playtest ended";
    // 3. A tile mission keeps the clock its running phase last showed.
    if (game.trial) {
        const int32_t ticks = game.trial->final_clock;
        text += " · " + clock_text(ticks);
        if (outcome == Outcome::Complete) {
            if (studio_session && (*studio_session)->records_eligible) {
                if (const std::optional<size_t> place = studio.record(ticks))
                    text += morvek_assets::format(" · Record #{}", *place + 1);
            } else {
                text += " · Practice: no time record";
            }
        }
    }
    MORVEK_TRY(apply_studio(level_editor::Command{level_editor::Command::Return{}}));
    studio.status = std::move(text);
    return true;
}

// --- Audio -------------------------------------------------------------------

Result<std::shared_ptr<const morvek_assets::audio::bank::Bank>> Application::studio_bank(project::Game game,
                                                                                         uint64_t number) {
    if (!studio_session) return fail(kOpenFirst);
    studio::audio::Sounds& sounds = (*studio_session)->sounds;
    if (const auto cached = sounds.banks.find({game, number}); cached != sounds.banks.end()) return cached->second;
    if (game == project::Game::Morvek2) {
        // The loader refuses banks past the maps itself.
        const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(open_selected(morvek2_openers));
        auto bank = std::make_shared<const morvek_assets::audio::bank::Bank>(
            MORVEK_TRY(morvek_assets::morvek2::audio::sound_bank(input, 0, clamped(number))));
        sounds.banks[{game, number}] = bank;
        return std::shared_ptr<const morvek_assets::audio::bank::Bank>(bank);
    }
    if (number > std::numeric_limits<uint32_t>::max()) return fail("Sound bank number is out of range");
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    auto bank = std::make_shared<const morvek_assets::audio::bank::Bank>(
        MORVEK_TRY(morvek_assets::audio::bank::Bank::load(assets, main, uint32_t(number), 0, 3)));
    sounds.banks[{game, number}] = bank;
    return std::shared_ptr<const morvek_assets::audio::bank::Bank>(bank);
}

Status Application::load_studio_audio(const project::Action& action) {
    return std::visit(
        [&]<typename T>(const T& cue) -> Status {
            if constexpr (std::is_same_v<T, actions::CustomSound> || std::is_same_v<T, actions::CustomMusic>) {
                const auto found = studio.project.assets.find(cue.asset);
                if (found == studio.project.assets.end()) return fail("Missing custom audio asset");
                (void)MORVEK_TRY(found->second.clip());
                return {};
            } else if constexpr (std::is_same_v<T, actions::Sound>) {
                const auto bank = MORVEK_TRY(studio_bank(cue.game, cue.bank));
                const size_t program = cue.id / 16, tone = cue.id % 16;
                const bool present = program < bank->programs.size() && bank->programs[program] &&
                                     tone < bank->programs[program]->tones.size() &&
                                     bank->programs[program]->tones[tone].sample != 0;
                if (!present) return fail(morvek_assets::format("Sound {} is empty in bank {}", cue.id, cue.bank));
                return {};
            } else if constexpr (std::is_same_v<T, actions::Music>) {
                if (!studio_session) return fail(kOpenFirst);
                studio::audio::Sounds& sounds = (*studio_session)->sounds;
                if (sounds.clips.contains({cue.game, cue.track})) return {};
                if (sounds.clips.size() >= studio::audio::kClips) sounds.clips.clear();
                if (cue.game == project::Game::Morvek2) {
                    const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(open_selected(morvek2_openers));
                    const auto tracks = MORVEK_TRY(morvek_assets::morvek2::music::tracks(input));
                    if (cue.track >= tracks.size()) return fail("Music track is unavailable");
                    sounds.clips[{cue.game, cue.track}] = std::make_shared<const morvek_assets::audio::stream::Clip>(
                        MORVEK_TRY(morvek_assets::audio::stream::Clip::load(input.disc, tracks[cue.track])));
                    return {};
                }
                const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
                const auto catalog = MORVEK_TRY(morvek_assets::audio::catalog::Catalog::load(main, 3));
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

Status Application::prepare_studio_audio() {
    std::vector<const project::Action*> collected;
    for (const project::Event& event : studio.project.events)
        if (event.enabled)
            for (const project::Cue& cue : event.cues) collected.push_back(&cue.action);
    if (studio_session) {
        auto& clips = (*studio_session)->sounds.clips;
        std::erase_if(clips, [&](const auto& entry) {
            return std::none_of(collected.begin(), collected.end(), [&](const project::Action* action) {
                const auto* music = std::get_if<actions::Music>(action);
                return music && music->game == entry.first.first && music->track == entry.first.second;
            });
        });
    }
    for (const project::Action* action : collected) MORVEK_TRY(load_studio_audio(*action));
    return {};
}

}  // namespace morvek_pc::window
