/*
 * Replays a recorded session through the native game and stops at the first state that differs
 * from the recorded memory. Observations arrive in order: a boundary builds a new game from
 * memory, a begin runs one update and compares it, and an end finishes that update and adds it to
 * the tape. The game, its report and the last tape mission advance together, and the pending
 * update carries a begin's values to its end. After a successful run the tape is saved if asked
 * for, and a JSON summary goes to standard output.
 */
#include "pc/retail/check.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/named.h"
#include "core/game/game.h"
#include "pc/retail/compare.h"
#include "pc/retail/observation.h"
#include "pc/retail/tape.h"

namespace morvek_pc::retail {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::game::Game;

namespace {

constexpr uint32_t kBoundarySite = 0x8004DF58;
constexpr uint32_t kBeginSite = 0x800170C8;
constexpr uint32_t kEndSite = 0x80017234;
constexpr uint32_t kGameplayCaller = 0x80050F78;
constexpr uint32_t kCinematicCaller = 0x800164D8;
// The idle countdown is one byte: it never runs longer than this.
constexpr size_t kMaxIdleUpdates = 256;

// Begin and end observations from other callers are passed over, so they neither advance the game
// nor count as updates.
bool accepted_caller(uint32_t caller) { return caller == kGameplayCaller || caller == kCinematicCaller; }

// The updates the game runs on its own while its countdown lasts.
Status idle_updates(Game& game) {
    // An update that does not begin is not finished either, but the loop goes on. The bound
    // guarantees an end even if the countdown never reaches zero.
    for (size_t n = 0; game.cinematic.tail != 0 && n < kMaxIdleUpdates; ++n)
        if (MORVEK_TRY(game.begin_update(0, morvek_core::drawing::Step::Normal, false)))
            MORVEK_TRY(game.finish_recorded_update(true));
    return {};
}

// What a begin observation recorded, kept until its end arrives. The tape stores this clock and
// seed, not those seen at the end, and the epoch tells whether the display advanced in between.
struct Pending {
    uint16_t input = 0;
    uint8_t cadence = 0;
    uint32_t clock = 0;
    uint32_t seed = 0;
    uint32_t epoch = 0;
};

nlohmann::json report_json(const MissionReport& r) {
    nlohmann::json out;
    out["mission"] = r.mission;
    out["stage"] = r.stage;
    out["entry_field"] = r.entry_field;
    out["initial_rng"] = r.initial_rng;
    out["updates"] = r.updates;
    out["skipped"] = r.skipped;
    out["completed"] = r.completed;
    if (r.result) {
        const auto& s = *r.result;
        out["result"] = {{"clock", s.clock},   {"rng", s.rng},         {"health", s.health},
                         {"score", s.score},   {"grade", s.grade},     {"found", s.found},
                         {"murders", s.murders}, {"criticals", s.criticals}, {"friend_hits", s.friend_hits}};
    } else {
        // An unfinished mission keeps the key with a null value, so readers of the report find the
        // same fields in both cases.
        out["result"] = nullptr;
    }
    return out;
}

}  // namespace

std::string_view coverage_name(Coverage coverage) {
    switch (coverage) {
        case Coverage::CompleteMissions: return "complete_missions";
        case Coverage::Prefix: return "prefix";
        case Coverage::Scenario: return "scenario";
    }
    // Reached only by a value outside the enumeration; the switch handles each named one.
    return "complete_missions";
}

// Runs the game past its last recorded update to see whether the mission ends: first the idle
// countdown, then one more update without input. None of these updates is compared with the
// recording, counted in the report or put on the tape. An outcome other than Complete is an error
// and leaves the report without a result.
Status complete(Game& game, MissionReport& report) {
    MORVEK_TRY(idle_updates(game));
    if (MORVEK_TRY(game.begin_update(0, morvek_core::drawing::Step::Normal, false)))
        MORVEK_TRY(game.finish_recorded_update(true));
    if (game.events.outcome != morvek_core::game::events::Outcome::Complete)
        return fail(format("Mission {} did not complete", game.assets.stage.mission));
    const morvek_core::game::score::Breakdown score = game.score();
    report.completed = true;
    report.result = MissionReport::Result{.clock = game.clock,
                                          .rng = game.random.seed,
                                          .health = game.player_actor().health,
                                          .score = score.total,
                                          .grade = score.grade,
                                          .found = game.intelligence.found,
                                          .murders = game.statistics.murders,
                                          .criticals = game.statistics.criticals,
                                          .friend_hits = game.statistics.friend_hits};
    std::fprintf(stderr, "Mission %d completed; %llu updates validated\n", int(report.mission),
                 static_cast<unsigned long long>(report.updates));
    return {};
}

Status check(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& recording, Coverage coverage,
             uint64_t limit, const std::optional<Export>& exported) {
    if (coverage == Coverage::Prefix && exported) return fail("Use scenario coverage to export an unfinished mission");
    // The limit matters for prefix coverage alone; the other kinds read the recording to its end.
    if (coverage == Coverage::Prefix && limit == 0) return fail("The update limit must be positive");
    tape::Tape tape;
    std::optional<Game> game;
    std::vector<MissionReport> reports;
    uint64_t matched = 0;
    std::optional<Pending> pending;
    bool limited = false;

    // Every refusal of what the recording holds names it once.
    const Status compared = [&]() -> Status {
        auto reader = MORVEK_TRY(observation::Reader::open(recording));
        for (;;) {
            const std::optional<observation::Observation> next = MORVEK_TRY(reader.next());
            if (!next) break;
            const observation::Observation& o = *next;
            if (o.site == kBoundarySite && o.patched) {
                // A repeated boundary for the stage already running is ignored; only a change of
                // stage closes the current mission and starts another.
                if (game && uint64_t(o.stage) == game->assets.stage.index) continue;
                if (game) MORVEK_TRY(complete(*game, reports.back()));
                // The starting state is captured and loaded before it is moved onto the tape,
                // because the sound capture needs both the built game and the initial state.
                tape::Initial initial = MORVEK_TRY(tape::Initial::capture(o, reader.ram()));
                Game built = MORVEK_TRY(initial.load(assets));
                initial.capture_sounds(built, reader.ram());
                tape::Mission mission;
                mission.initial = std::move(initial);
                mission.entry_field = o.field;
                tape.missions.push_back(std::move(mission));
                std::fprintf(stderr, "Mission %d initialized at field %u seed %08x\n", int(built.assets.stage.mission),
                             unsigned(o.field), unsigned(o.seed));
                // Checked before any update runs, so a fault in loading is reported as such and
                // not as a difference in the first field.
                if (const auto difference = compare::state(built, reader.ram()))
                    return fail("Initial state: " + *difference);
                MissionReport report;
                report.mission = built.assets.stage.mission;
                report.stage = built.assets.stage.index;
                report.entry_field = o.field;
                report.initial_rng = o.seed;
                reports.push_back(report);
                game = std::move(built);
                continue;
            }
            // Updates recorded before the first boundary have no game to run in and are skipped.
            if (!game) continue;
            if (o.site == kBeginSite && accepted_caller(o.caller)) {
                // Checked before the cast, so only 0, 1 and 2 ever become a drawing step.
                if (o.cadence > 2) return fail("Invalid recorded draw cadence");
                // The game's own countdown updates have to run out first, or the recorded input
                // would go to one of them.
                MORVEK_TRY(idle_updates(*game));
                const auto step = static_cast<morvek_core::drawing::Step>(o.cadence);
                // Unlike in the idle loop, an update that does not begin is an error here, since
                // the recording shows that one did.
                if (!MORVEK_TRY(game->begin_update(uint16_t(o.input), step, false)))
                    return fail(format("Native simulation stopped at field {} (caller {:08x})", o.field, o.caller));
                // The comparison belongs between begin and finish, the point at which the recorded
                // memory was observed.
                if (const auto difference = compare::state(*game, reader.ram()))
                    return fail(format("Field {} clock {}: {}", o.field, o.clock, *difference));
                MissionReport& report = reports.back();
                ++report.updates;
                if (o.cadence == 1) ++report.skipped;
                ++matched;
                // A second begin before an end replaces the pending update.
                pending = Pending{uint16_t(o.input), uint8_t(o.cadence), o.clock, o.seed, o.epoch};
                // With a limit of 3, the third matching update ends the loop before its end
                // observation is read, so the summary reports a pending display boundary.
                if (coverage == Coverage::Prefix && matched >= limit) {
                    limited = true;
                    break;
                }
            } else if (o.site == kEndSite && accepted_caller(o.caller)) {
                if (!pending) return fail("Display boundary has no preceding update");
                // Unsigned on purpose of the check below: epochs 7 and 7 give 0, 7 and 8 give 1,
                // while 8 and 7 wrap to 4294967295 and are refused.
                const uint32_t d = o.epoch - pending->epoch;
                if (d > 1) return fail("Unexpected recorded display epoch");
                MORVEK_TRY(game->finish_recorded_update(d == 1));
                // An update reaches the tape only when its end is seen, so a begin that was
                // replaced or left open adds nothing.
                tape.missions.back().updates.push_back(tape::Update{.field = o.field,
                                                                    .input = pending->input,
                                                                    .skip = pending->cadence,
                                                                    .swap = d == 1,
                                                                    .clock = pending->clock,
                                                                    .seed = pending->seed});
                pending.reset();
            }
        }

        // This must come before the completion below: a matched update proves that a game and its
        // report exist.
        if (matched == 0) return fail("No gameplay updates validated");
        // Only this coverage demands that the last mission finish; the other two may stop partway
        // through it.
        if (coverage == Coverage::CompleteMissions) {
            if (pending) return fail("Recording ends during an update");
            MORVEK_TRY(complete(*game, reports.back()));
        }
        return {};
    }();
    // Errors from inside the lambda, including those passed up from the reader and the game, meet
    // here to get the recording's name.
    if (!compared.ok()) return fail(morvek_assets::named(recording, compared.error()));
    const bool reached_end = !limited;
    // Saved only after the whole comparison has succeeded, so a recording that differs leaves no
    // archive from this call.
    if (exported) MORVEK_TRY(tape.save(exported->archive, recording, exported->replay, coverage == Coverage::Scenario));
    nlohmann::json summary;
    summary["matched_updates"] = matched;
    summary["reached_end_of_recording"] = reached_end;
    summary["missions"] = nlohmann::json::array();
    for (const MissionReport& r : reports) summary["missions"].push_back(report_json(r));
    summary["coverage"] = std::string(coverage_name(coverage));
    // A constant, because the loop never copies recorded memory into a game once it has been
    // initialized.
    summary["state_corrections_after_initialization"] = 0;
    summary["pending_display_boundary"] = pending.has_value();
    std::string text;
    // Serializing can throw, for instance on text that is not valid UTF-8. It is done before
    // printing, so a failure becomes an error status and no partial summary is written.
    try {
        text = summary.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    // Progress messages go to standard error, which leaves standard output with nothing from this
    // function but the JSON.
    std::cout << text << '\n';
    std::cout.flush();
    return {};
}

}  // namespace morvek_pc::retail
