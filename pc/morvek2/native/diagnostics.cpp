/*
 * Builds the diagnostic report as one JSON tree and collects the input history that goes into it.
 * The history is filled by record, which stores one sample per call under the playback's
 * generation; report later combines that history with the playback, the menu and the settings. The
 * section helpers each turn one live object into JSON, and records inside them go through form, so
 * a record's declared fields decide its shape in the report. The runtime section and the file name
 * take their tick from the same function, which lets a saved file be matched to its contents.
 */
#include "pc/morvek2/native/diagnostics.h"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "pc/program/version.h"
#include "pc/diagnostics/encode.h"
#include "pc/diagnostics/report.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::diagnostics {

namespace {

using nlohmann::json;
namespace codec = morvek_assets::codec;
namespace content = campaign::content;
using morvek_core::morvek2::world::World;

// A record's own JSON form, as a tree whose objects sort their keys.
template <class T>
json form(const T& value) {
    // The conversion to nlohmann's default json does the sorting: its objects are std::map, so the
    // order in which a record declares its fields does not show in the report.
    return json(codec::to_json(value));
}

// Takes any vector type, since positions, rotations and velocities need not share one component
// type.
json vector(const auto& v) { return form(v); }

// The index must be below the number of agents, because it is used unchecked; world calls this
// from a loop over them. Model data is optional: without an instance at the same index, root_model
// and voice are null and the rest of the entry is still written.
json actor(const World& world, size_t index) {
    const auto& agent = world.agents[index];
    const auto& a = agent.actor;
    // A world read from a file may hold fewer model records than actors.
    const auto* instance = index < world.instances.size() ? &world.instances[index] : nullptr;
    const auto& m = a.motion;
    return json{
        {"id", index},
        {"kind", a.kind},
        {"definition", a.definition_kind()},
        {"position", vector(a.position)},
        {"previous", vector(a.previous)},
        {"rotation", vector(a.rotation)},
        {"velocity", vector(a.velocity)},
        {"health", a.health},
        {"max_health", a.max_health},
        {"invulnerable", a.invulnerable},
        {"state", form(a.state)},
        {"flags", a.flags},
        {"breath", a.breath},
        {"dimensions", json::array({a.dimensions[0], a.dimensions[1]})},
        {"turn", a.turn},
        {"skill", a.skill},
        {"terrain", form(a.terrain)},
        {"hit", form(a.hit)},
        {"target", form(a.target)},
        {"pad", form(a.pad)},
        {"motion",
         {{"action", m.action},
          {"clip", form(m.clip)},
          {"frame", m.frame},
          {"loop", m.loops},
          {"mask", m.mask},
          {"changes", a.changes}}},
        {"attack", form(a.attack)},
        {"inventory", form(a.inventory)},
        {"behavior", form(agent.behavior)},
        {"sight", form(agent.sight)},
        {"surroundings", form(agent.surroundings)},
        {"slot", agent.slot},
        {"sight_range", agent.sight_range},
        {"encounters", form(a.encounters)},
        {"damage_bonus_percent", a.encounters.bonus(world.ai.damage_escalation)},
        {"root_model", instance ? json(uint64_t(instance->rig.root)) : json(nullptr)},
        {"voice", instance ? json(instance->cast_slot) : json(nullptr)},
    };
}

// Needs a session that has a director, which is dereferenced at once; report tests for it before
// calling. Stage, view, events and random state come from the director's own game, while
// script_hidden comes from the hosting session's world.
json dravel(const Session& session) {
    const auto& director = session.director->director;
    const auto& game = director.game;
    json hidden = json::array();
    for (const size_t index : session.world.script_hidden) hidden.push_back(index);  // a set: ascending
    return json{
        {"stage", uint64_t(game.assets.stage.index)},
        {"character", game.player_actor().kind},
        {"tick", game.tick},
        {"presenting", director.cinematic},
        {"sequence", game.cinematic.sequence},
        {"elapsed", game.cinematic.elapsed},
        {"tail", game.cinematic.tail},
        {"view", form(game.view)},
        {"events", form(game.events)},
        {"random", form(game.random)},
        {"script_hidden", std::move(hidden)},
    };
}

// The event and area come from the story's host, the rest from the playback inside it. The random
// state written here is the same one record samples for a cutscene.
json story(const content::Story& story) {
    const auto& playback = story.host.playback;
    json cast = json::array();
    for (const auto& motion : playback.actors) cast.push_back(form(motion));
    return json{
        {"event", story.host.event},
        {"area", uint64_t(story.host.resources.area)},
        {"frame", playback.frame},
        {"random", form(playback.random)},
        {"camera", form(playback.camera_motion)},
        {"view", form(playback.camera)},
        {"actors", std::move(cast)},
        {"ending", form(playback.ending)},
    };
}

// The runtime's name of the content.
std::string screen(const campaign::Playback& playback) {
    // Indexed by the content's variant tag, so the names must stay in the order of the variant's
    // alternatives. Tag 5, gameplay, gives "playing"; an alternative added in the middle without a
    // name here would shift every later screen, and one added at the end would read past the
    // table.
    static constexpr const char* kNames[] = {"title",   "title-movie", "mission-selection", "prologue",
                                             "equipment", "playing",   "introduction",      "movie",
                                             "story",   "results",     "failed",            "complete"};
    // Gameplay is split further before the table is used. A pending death hold is tested first and
    // so wins over a running cinematic; "playing" is left for gameplay with neither.
    if (const auto* gameplay = std::get_if<content::Gameplay>(&playback.content.value)) {
        if (playback.hold.pending) return "death-hold";
        if (gameplay->session.director && gameplay->session.director->director.cinematic) return "dravel-cinematic";
    }
    return kNames[playback.content.tag()];
}

// Inputs keep the order in which the history holds them, and the scene written beside them tells
// which content they belong to.
json recent(const Recent& history) {
    json inputs = json::array();
    for (const Input& input : history.inputs) inputs.push_back(form(input));
    return json{{"scene", form(history.scene)}, {"inputs", std::move(inputs)}};
}

}  // namespace

int64_t content_tick(const campaign::Content& content) {
    // The content's own counter, already 0 for the panels and the story's
    // signed frame sign-extended.
    return int64_t(content.tick());
}

// Must run before the update is stepped, as the random state, tick and player are read as they
// stand now; called afterwards, the sample would pair this pad with the state it had already
// produced.
void record(Recent& history, const campaign::Playback& playback, uint16_t pad) {
    Input input;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&playback.content.value)) {
        const Session& session = gameplay->session;
        const World& world = session.world;
        input.random = world.random;
        input.navigation = session.navigation;
        // The player's id is checked against the agents before use. When it is out of range the
        // sample is still stored, with its random state and navigation but no player.
        if (world.player_id < world.agents.size()) {
            const auto& player = world.agents[world.player_id].actor;
            input.player = Player{player.position, player.health, player.state, world.ai.global.radar,
                                  world.ai.detections};
        }
    } else if (const auto* story = std::get_if<content::Story>(&playback.content.value)) {
        // A cutscene draws from its playback's random state, so that one is sampled; navigation
        // and player stay empty.
        input.random = story->host.playback.random;
    } else {
        // Other screens leave before the push, so passing through a menu or a movie adds no
        // samples and does not touch those already held.
        return;
    }
    input.tick_before = content_tick(playback.content);
    input.buttons = pad;
    input.observing_death = playback.hold.pending.has_value();
    // The history takes an unsigned tick, so a negative cutscene frame is clamped for the key
    // only. Frame -3 is pushed under tick 0 while its tick_before still reads -3; without the
    // clamp the cast would give a number near 2^64.
    history.push(playback.generation, uint64_t(std::max<int64_t>(input.tick_before, 0)), input);
}

json world(const World& world) {
    size_t active = 0;
    json actors = json::array();
    for (size_t i = 0; i < world.agents.size(); ++i) {
        // Active means that the hidden flag is clear. Hidden actors are still listed, so an
        // actor's place in the array equals its id: with 10 agents of which 3 are hidden, active
        // is 7, total is 10 and the array has 10 entries.
        if ((world.agents[i].actor.flags & morvek_core::morvek2::actor::kHidden) == 0) ++active;
        actors.push_back(actor(world, i));
    }
    json items = json::array();
    // An item entry needs the scene's models for its JSON form, so it goes through entry_json
    // instead of form.
    for (const auto& entry : world.items.entries)
        items.push_back(json(morvek_core::morvek2::items::entry_json(entry, world.scene.models)));
    json colliders = json::array();
    for (const auto& slot : world.collision.live()) colliders.push_back(form(slot));
    return json{
        {"tick", world.tick},
        {"random", form(world.random)},
        {"area", uint64_t(world.area)},
        {"sequence", world.sequence},
        {"player_index", uint64_t(world.player_id)},
        {"difficulty", world.difficulty},
        {"script", world.script},
        {"hidden_scene", world.hidden_scene},
        {"tracking", form(world.tracking)},
        {"view_distance", world.view_distance},
        {"activation", {{"keep_all_active", world.keep_all_active}, {"active", active}, {"total", world.agents.size()}}},
        {"travel", world.travel},
        {"effort", world.effort},
        {"water", form(world.water)},
        {"terrain_options", form(world.terrain_options)},
        {"probe", form(world.probe)},
        {"controls", form(world.controls)},
        {"mission", form(world.mission)},
        {"statistics", form(world.statistics)},
        {"ai", form(world.ai)},
        {"camera", form(world.camera)},
        {"actors", std::move(actors)},
        {"items", std::move(items)},
        {"item_aim", form(world.items.aim)},
        {"item_held", form(world.items.held)},
        {"effect_count", world.effects.effects.size()},
        {"scene_models", world.scene.models.size()},
        {"colliders", std::move(colliders)},
        {"triggers", form(world.environment.triggers)},
    };
}

json report(const campaign::Playback& playback, const Recent& history, const preferences::Menu& menu,
            const settings::Settings& settings, const ::morvek_pc::controls::Controls& controls) {
    // The shared report comes first and the sections below are assigned onto it, so a key that is
    // already there is replaced by the one written here.
    json out = morvek_pc::diagnostics::report::report(settings, menu.tools.debug, controls);
    // 2 to 4.
    out["engine"] = "morvek2-jp";
    out["disc"] = {{"edition", "VKRM-93815"},
                   {"source_validation", "JP executable and module hashes verified by the asset loader"}};
    // Tells the reader how to take the buttons of recent_inputs, which record stores as the pad
    // mask it is given, without conversion.
    out["input_encoding"] = "Morvek 2 native pad mask; byte-swapped relative to Dravel PS1 input masks";
    // The run belongs to the playback and not to one screen, so the session section is written
    // whatever content is showing.
    const auto& run = playback.run;
    out["session"] = {
        {"sequence", uint64_t(run.sequence)},
        {"hero", uint64_t(run.hero)},
        {"mission", uint64_t(run.mission)},
        {"difficulty", run.difficulty},
        {"generation", playback.generation},
        {"played_seconds", run.played_seconds},
        {"random", form(run.random)},
        {"summary", form(run.summary)},
        {"carry", form(run.carry)},
        {"results", form(run.results)},
    };
    // The game, pending_integration and model_override keys exist only for gameplay, dravel only
    // when that session also has a director, and story only for a cutscene. Readers must expect
    // these keys to be absent, not null.
    if (const auto* gameplay = std::get_if<content::Gameplay>(&playback.content.value)) {
        const Session& session = gameplay->session;
        out["game"] = world(session.world);
        json pending = json::array();
        for (const std::string& label : session.reported_events) pending.push_back(label);  // a set: sorted
        out["pending_integration"] = std::move(pending);
        out["model_override"] = session.player_model.diagnostic_snapshot();
        if (session.director) out["dravel"] = dravel(session);
    }
    if (const auto* cutscene = std::get_if<content::Story>(&playback.content.value)) out["story"] = story(*cutscene);
    out["runtime"] = {
        {"screen", screen(playback)},
        {"tick", content_tick(playback.content)},
        {"menu_open", menu.open()},
        {"integration_diagnostics_open", menu.diagnostics},
        {"randomizer_open", menu.randomizer_open()},
        {"benchmarks_open", menu.benchmark.shared.open},
        {"benchmark_running", menu.benchmarking()},
        {"fast_forward", menu.fast_forward},
        {"notice", menu.message()},
        {"death_hold", playback.hold.pending.has_value()},
        {"live_death_scene", playback.hold.live_death_scene},
    };
    out["recent_inputs"] = recent(history);
    const auto& randomizer = playback.runtime.randomizer;
    // Unlike the optional sections above, this key is written in every report and is null when the
    // playback has no randomizer.
    out["randomizer"] =
        randomizer ? json{{"run", form(randomizer->run)}, {"plan", form(randomizer->plan)}} : json(nullptr);
    return out;
}

std::string filename(const campaign::Playback& playback) {
    // Sequence 9 at tick 120 ends in "-m2jp-s9-tick120.json", and a cutscene at frame -3 ends in
    // "tick-3.json". The name holds no time of day, so two reports made at the same version,
    // sequence and tick share one name.
    return morvek_assets::format("morvek-report-{}-m2jp-s{}-tick{}.json", program_version(), playback.run.sequence,
                                 content_tick(playback.content));
}

}  // namespace morvek_pc::morvek2::native::diagnostics
