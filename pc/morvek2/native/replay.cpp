/*
 * Feeds recorded button runs to a campaign playback one update at a time and writes the resulting
 * actors as comma-separated text. For each update, play steps the playback, looks up the gameplay
 * session again and lets write_rows format it, with phase_of supplying the last two columns. The
 * tick printed is counted here from 1, not read from the session. Running out of input, leaving
 * the area and reaching an outcome all end the replay with success; a failed step ends it with an
 * error.
 */
#include "pc/morvek2/native/replay.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "core/morvek2/mission.h"

namespace morvek_pc::morvek2::native::replay {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
namespace mission = morvek_core::morvek2::mission;

// The mission's phase and, once one is reached, its outcome.
std::pair<std::string_view, std::string_view> phase_of(const mission::Phase& phase) {
    // The outcome's numeric value indexes the name list, so the two must keep the same order.
    const auto name = [](mission::Outcome o) { return enum_names(o)[size_t(o)]; };
    if (const auto* playing = std::get_if<mission::phase::Playing>(&phase))
        return {mission::phase::Playing::variant_name, playing->pending ? name(*playing->pending) : ""};
    if (const auto* ending = std::get_if<mission::phase::Ending>(&phase))
        return {mission::phase::Ending::variant_name, name(ending->outcome)};
    return {mission::phase::Finished::variant_name, name(std::get<mission::phase::Finished>(phase).outcome)};
}

// The rows of one update: the hero's, then every other actor's by slot.
void write_rows(const Session& session, uint64_t tick, std::string& rows) {
    const auto& world = session.world;
    const std::pair<std::string_view, std::string_view> reached = phase_of(world.mission.phase);
    const std::string_view phase = reached.first, outcome = reached.second;
    const auto row = [&](size_t slot) {
        const auto& a = world.agents[slot].actor;
        rows += format("{},{},{},{},{},{},{},0x{:04x},{},{},{}\n", tick, slot, a.kind, a.position.x, a.position.y,
                       a.position.z, a.health, uint16_t(a.motion.action), a.state.name(), phase, outcome);
    };
    // Hero in slot 2 of 4 gives rows 2, 0, 1, 3. With an id past the last slot, no hero row comes
    // first and the loop writes every slot.
    if (world.player_id < world.agents.size()) row(world.player_id);
    for (size_t slot = 0; slot < world.agents.size(); ++slot)
        if (slot != world.player_id) row(slot);
}

}  // namespace

morvek_assets::Status play(campaign::Playback& playback, std::span<const session::InputRun> runs, std::ostream& out) {
    if (!std::holds_alternative<campaign::content::Gameplay>(playback.content.value))
        return fail("The sequence is not an area");
    out << kHeader << '\n';
    uint64_t tick = 0;
    std::string rows;
    for (const session::InputRun& run : runs)
        for (uint32_t t = 0; t < run.ticks; ++t) {
            // Counted before the step, so a failure names the update that was being attempted.
            ++tick;
            const auto stepped = playback.step(run.buttons);
            if (!stepped.ok()) {
                out.flush();
                return fail(format("Tick {}: {}", tick, stepped.error()));
            }
            // Looked up after every step because the step may have changed the content; the update
            // that leaves gameplay writes no rows.
            const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
            if (!gameplay) return {};
            rows.clear();
            write_rows(gameplay->session, tick, rows);
            // Written before the outcome is tested, so the deciding update is part of the output.
            out << rows;
            // A death is the outcome as its hold begins.
            if (playback.hold.pending ||
                std::holds_alternative<mission::phase::Finished>(gameplay->session.world.mission.phase))
                return {};
        }
    return {};
}

}  // namespace morvek_pc::morvek2::native::replay
