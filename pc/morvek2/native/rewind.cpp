/*
 * Records one frame per update, moves a cursor over the frames and restores the one it lands on.
 * In play, observed raises the tick and leaves its input in pending, and record then joins that
 * input with a captured snapshot in the history. In review, seek does every restore: playback,
 * timeline actions and imports go through it, and it sets tick to the frame shown. Resuming cuts
 * the history at that frame, so recording goes on from there. File work answers at once or through
 * a shared answer that take_files collects later; sync copies the state to the menu's timeline.
 */
#include "pc/morvek2/native/rewind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "pc/diagnostics/encode.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/rewind/exchange.h"
#include "pc/savestate/container.h"
#include "pc/settings/settings.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/host/fixed_step.h"

namespace morvek_pc::morvek2::native::rewind {

namespace exchange = morvek_pc::rewind::exchange;
namespace recording = morvek_pc::rewind::recording;
using morvek_assets::Result;
using morvek_assets::Status;
using Clock = std::chrono::steady_clock;

tools::View view_of(const std::optional<recording::Input>& input) {
    if (!input) return {};
    return tools::View{input->subject, input->light, input->camera, input->view_mode};
}

// Writes the four view fields only, leaving pad, flags and native block to the caller. The
// record's light holds the view's focus.
void write_view(const tools::View& view, recording::Input& input) {
    input.subject = view.subject;
    input.light = view.focus;
    input.camera = view.camera;
    input.view_mode = view.mode;
}

namespace {


// The Japanese executable's digest the disc is verified against.
morvek_assets::Result<std::string> variant_identifier(const campaign::Playback& playback) {
    const auto& digest = playback.disc.profile.proof(morvek_assets::morvek2::edition::Edition::Japan).executable_digest;
    // Without a configured digest neither export nor import goes ahead, as both ask for it first.
    if (!digest) return playback.disc.profile.not_configured();
    return *digest;
}

}  // namespace

recording::NativeInput observe(const Session& session) {
    recording::NativeInput block;
    block.navigation = session.navigation;
    block.walking = session.world.controls.walking;
    const auto& world = session.world;
    // The player stands in when no focus is set. An index outside the agents leaves sheathing at
    // its default.
    const size_t focus = world.controls.focus.value_or(world.player_id);
    if (focus < world.agents.size())
        block.sheathing = world.agents[focus].actor.sheathing;
    return block;
}

recording::NativeInput session_block(const campaign::Playback& playback) {
    recording::NativeInput block;
    // A cutscene has no session to observe, so its block holds defaults apart from the flag.
    if (const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value))
        block = observe(gameplay->session);
    block.flag = true;
    return block;
}

void Rewind::clear(const campaign::Playback& playback) {
    // Taken out before the reset, which would otherwise drop this side's hold on the answer of a
    // running file job.
    std::shared_ptr<FileAnswer> kept = std::move(files);
    *this = Rewind{};
    files = std::move(kept);
    // Content that is not recorded leaves the tick at 0.
    if (is_recorded(playback.content.kind())) tick = playback.content.tick();
}

void Rewind::observed(Content kind, const Observation& observation, const preferences::Menu& menu) {
    // In review the tick is the cursor over recorded frames, so updates must not move it.
    if (reviewing || !is_recorded(kind)) return;
    // Stays at the maximum instead of wrapping to 0, which would break the rising order of the
    // history; record then refuses further frames because the tick no longer grows.
    if (tick != std::numeric_limits<uint64_t>::max()) ++tick;
    recording::Input input;
    input.pad = observation.pad;
    input.actor_flag = observation.actor_flag;
    input.state_flag = observation.state_flag;
    write_view(menu.tools.view(), input);
    input.native = observation.native;
    input.native->flag = false;
    pending = std::move(input);
}

std::optional<std::string> Rewind::record(const campaign::Playback& playback,
                                          const presentation::ContentDrawing& drawing, settings::Settings& settings,
                                          const preferences::Menu& menu) {
    const uint16_t seconds = settings.rewind_seconds;
    // Zero seconds empties the history only outside review, so the frames being looked at survive
    // the setting being turned off.
    if (!reviewing && seconds == 0) {
        history.clear();
        pending.reset();
        return std::nullopt;
    }
    if (reviewing || !is_recorded(playback.content.kind())) return std::nullopt;
    // Only a tick newer than the last frame is stored. This avoids duplicates and keeps the front
    // entry the oldest and the back entry the newest, as advance and sync expect.
    if (!history.entries.empty() && tick <= history.entries.back().tick) return std::nullopt;
    const Clock::time_point start = Clock::now();
    // Run as a lambda so that an early return on failure still passes the line that adds the time
    // to busy.
    const morvek_assets::Status pushed = [&]() -> morvek_assets::Status {
        MORVEK_TRY(savestate::capture_rewind(playback, drawing, settings, menu, history.recorder));
        // Taking the input empties pending, so it cannot be attached to a second frame.
        std::optional<recording::Input> input = std::exchange(pending, std::nullopt);
        // Nothing was observed for this frame, for example when it is the first after clear. The
        // view and native block then come from the present state, while pad and flags keep their
        // defaults.
        if (!input) {
            input.emplace();
            write_view(menu.tools.view(), *input);
            input->native = session_block(playback);
        }
        morvek_pc::rewind::Snapshot frame = MORVEK_TRY(history.recorder.finish());
        return history.push(tick, seconds, std::move(frame), std::move(input));
    }();
    busy += Clock::now() - start;
    if (pushed.ok()) return std::nullopt;
    // With the setting at 0 the next call outside review leaves by the first branch, so the
    // failure is reported once and not on every update.
    history.clear();
    settings.rewind_seconds = 0;
    return morvek_assets::format("Rewind disabled: {}", pushed.error());
}

Outcome<> Rewind::seek(uint64_t target, Context& context) {
    const std::optional<size_t> found = history.at_or_below(target);
    if (!found) return Failure{exchange::kNoHistory, false};
    const morvek_pc::rewind::Entry& entry = history.entries[*found];
    // Both kViewOff and kViewUnset keep the menu's present view; only kViewOn takes the one stored
    // with the frame.
    const bool recorded = recorded_view == kViewOn;
    const tools::View view = recorded ? view_of(entry.input) : context.menu.tools.view();
    const uint64_t entry_tick = entry.tick;
    const Clock::time_point start = Clock::now();
    auto restored = [&]() -> Outcome<> {
        if (context.renderer == nullptr) return Failure{kNoRenderer, false};
        const morvek_pc::rewind::Snapshot* snapshot = MORVEK_TRY(history.snapshot(*found));
        return savestate::restore_recorded(context.playback, *snapshot, context.settings, context.menu.tools,
                                           *context.renderer, context.drawing, recorded);
    }();
    busy += Clock::now() - start;
    // A failed restore leaves tick, reviewing and pending as they were.
    if (!restored.ok()) return restored.failure();
    // The cursor takes the tick of the frame found, not the one asked for: with frames at 100 and
    // 105, a target of 107 shows 105.
    tick = entry_tick;
    reviewing = true;
    // This input belongs to the play being left and must not end up in a frame recorded after
    // review.
    pending.reset();
    if (float* blend = context.drawing.blend()) *blend = 1.0f;
    context.menu.tools.set_view(view);
    sync(context.menu);
    return {};
}

Outcome<bool> Rewind::advance(std::chrono::nanoseconds elapsed, Context& context) {
    if (!playing) return false;
    // The accumulator carries the part of a tick left over to the next redraw. Elapsed time goes
    // in as seconds: 16,000,000 ns becomes 0.016.
    const uint64_t steps = ::morvek_pc::host::fixed_step::rewind_updates(accumulator, context.settings.rewind_speed,
                                                              double(elapsed.count()) / 1e9);
    if (steps == 0) return false;
    const uint64_t target = ::morvek_pc::host::fixed_step::rewind_target(tick, steps, !forward);
    // A failed seek stops playback, so the same failure does not return on every redraw.
    if (Outcome<> sought = seek(target, context); !sought.ok()) {
        playing = false;
        accumulator = 0;
        return sought.failure();
    }
    // Playback stops on reaching the last frame in its direction; the call still returns true
    // because a frame was restored.
    if (!history.entries.empty() &&
        tick == (forward ? history.entries.back().tick : history.entries.front().tick)) {
        playing = false;
        accumulator = 0;
    }
    // The sync inside seek ran before playing could be switched off above, so the timeline needs
    // the newer state.
    sync(context.menu);
    return true;
}

Outcome<> Rewind::play(bool ahead, Context& context) {
    // Looks for a frame strictly beyond the cursor: with frames 100 to 105 and the cursor at 105,
    // forward is refused and backward is accepted.
    const bool exists = std::any_of(history.entries.begin(), history.entries.end(), [&](const auto& e) {
        return ahead ? e.tick > tick : e.tick < tick;
    });
    if (!exists) {
        // The quoted hint only where the history is off.
        if (context.settings.rewind_seconds == 0) return Failure{kNoFrameThere, false};
        return Failure{history.entries.empty() ? kNothingRecordedYet : kNoFrameThatWay, false};
    }
    // Restoring the current tick first enters review; playback is switched on only once that has
    // worked.
    if (Outcome<> sought = seek(tick, context); !sought.ok()) return sought;
    forward = ahead;
    playing = true;
    accumulator = 0;
    return {};
}

Outcome<std::optional<std::string>> Rewind::apply(const Action& action, Context& context,
                                                  const std::optional<std::string>& report_text) {
    std::optional<std::string> notice;
    if (std::holds_alternative<PlayBackward>(action)) {
        // Acts as a toggle: while playback runs in either direction, this action stops it.
        // PlayForward has no such branch and starts again.
        if (playing) {
            playing = false;
            accumulator = 0;
        } else if (Outcome<> started = play(false, context); !started.ok()) {
            return started.failure();
        }
    } else if (std::holds_alternative<PlayForward>(action)) {
        if (Outcome<> started = play(true, context); !started.ok()) return started.failure();
    } else if (const auto* s = std::get_if<Seek>(&action)) {
        if (Outcome<> sought = seek(s->tick, context); !sought.ok()) return sought.failure();
        playing = false;
        accumulator = 0;
    } else if (std::holds_alternative<Resume>(action)) {
        if (Outcome<> resumed = resume(); !resumed.ok()) return resumed.failure();
    } else if (const auto* s = std::get_if<Select>(&action)) {
        // The ends may arrive in either order, so 90 and 40 are stored as 40 and 90. They are not
        // limited to the recorded range here; sync does that for display.
        selection = std::pair{std::min(s->a, s->b), std::max(s->a, s->b)};
    } else if (const auto* r = std::get_if<RecordedView>(&action)) {
        const uint8_t previous = recorded_view;
        // Set before the seek, which reads it to choose the view, and put back if the seek fails.
        recorded_view = r->on ? kViewOn : kViewOff;
        if (Outcome<> sought = seek(tick, context); !sought.ok()) {
            recorded_view = previous;
            return sought.failure();
        }
    } else if (std::holds_alternative<Export>(action)) {
        Outcome<std::optional<std::string>> done = export_interval(context, report_text);
        if (!done.ok()) return done;
        notice = std::move(done.value());
    } else {
        // Import is the one alternative left; a new kind of action needs its own branch above, or
        // it would open an import.
        Outcome<std::optional<std::string>> done = import_file(context);
        if (!done.ok()) return done;
        notice = std::move(done.value());
    }
    // Reached by successful actions only, since each failing branch returns earlier.
    sync(context.menu);
    return notice;
}

Outcome<std::optional<std::string>> Rewind::export_interval(Context& context,
                                                            const std::optional<std::string>& text) {
    playing = false;
    accumulator = 0;
    const std::optional<exchange::Interval> ticks = exchange::interval(history, selection);
    if (!ticks) return Failure{exchange::kNoHistory, false};
    const std::string variant = MORVEK_TRY(variant_identifier(context.playback));
    exchange::Export request;
    request.stem = kExportStem;
    request.identity = variant;
    // An imported recording goes out again with its own report.
    request.report = [&]() -> Result<std::string> { return report ? *report : text.value_or(std::string()); };
    if (!context.jobs) {
        Result<std::string> exported = exchange::export_recording(history, *ticks, request, context.dialogs);
        if (!exported.ok()) return Failure{exported.error(), false};
        return std::optional<std::string>(std::move(exported).value());
    }
    // Shared between the callback and this rewinder, so the callback has somewhere to write even
    // if the rewinder is cleared or replaced meanwhile.
    auto answer = std::make_shared<FileAnswer>();
    const Status started = exchange::start_export(*context.jobs, history, *ticks, request, context.dialogs,
                                                  [answer](Result<std::string> exported) {
                                                      answer->exported = std::move(exported);
                                                  });
    if (!started.ok()) return Failure{started.error(), false};
    // A dismissed dialog answers at once.
    if (answer->exported) {
        if (!answer->exported->ok()) return Failure{answer->exported->error(), false};
        return std::optional<std::string>(std::move(*answer->exported).value());
    }
    // Kept only while the answer is still outstanding; take_files turns it into the final notice,
    // and the runner's line serves until then.
    files = std::move(answer);
    return std::optional<std::string>(context.jobs->line());
}

Outcome<std::optional<std::string>> Rewind::import_file(Context& context) {
    playing = false;
    accumulator = 0;
    const std::string variant = MORVEK_TRY(variant_identifier(context.playback));
    if (!context.jobs) return show_imported(exchange::import_recording(kImportTitle, variant, context.dialogs), context);
    auto answer = std::make_shared<FileAnswer>();
    const Status started = exchange::start_import(
        *context.jobs, kImportTitle, variant, context.dialogs,
        [answer](Result<std::optional<exchange::Imported>> read) { answer->imported = std::move(read); });
    if (!started.ok()) return Failure{started.error(), false};
    // An answer already present is shown now, without passing through files.
    if (answer->imported) return show_imported(std::move(*answer->imported), context);
    files = std::move(answer);
    return std::optional<std::string>(context.jobs->line());
}

Outcome<std::optional<std::string>> Rewind::show_imported(Result<std::optional<exchange::Imported>> read,
                                                          Context& context) {
    if (!read.ok()) return Failure{read.error(), false};
    // A cancelled import is a success without a notice, and the current recording stays.
    if (!read.value()) return std::optional<std::string>();
    exchange::Imported& imported = *read.value();
    // Built before the history and report are moved out of the imported recording.
    const std::string notice = exchange::loaded_notice(imported);
    // The import is tried out in a separate rewinder, and this one is replaced only after its
    // oldest frame has been restored. On failure the present history, selection and report remain.
    Rewind fresh;
    fresh.history = std::move(imported.history);
    fresh.report = std::move(imported.report);
    fresh.recorded_view = kViewOn;
    const uint64_t oldest = fresh.history.entries.front().tick;
    // The failure message is tied to the imported file, and the restore's rebuild flag is passed
    // on to the caller.
    if (Outcome<> sought = fresh.seek(oldest, context); !sought.ok())
        return Failure{::morvek_pc::savestate::of_file(imported.file, morvek_assets::fail(sought.error())).message,
                       sought.rebuild()};
    *this = std::move(fresh);
    return std::optional<std::string>(notice);
}

std::optional<Outcome<std::optional<std::string>>> Rewind::take_files(Context& context) {
    if (!files_answered()) return std::nullopt;
    // Emptied first so an answer is delivered once. The local pointer also keeps it alive while
    // show_imported replaces this whole object.
    const std::shared_ptr<FileAnswer> answer = std::exchange(files, nullptr);
    if (answer->exported) {
        if (!answer->exported->ok()) return Outcome<std::optional<std::string>>(Failure{answer->exported->error(), false});
        return Outcome<std::optional<std::string>>(std::optional<std::string>(std::move(*answer->exported).value()));
    }
    // files_answered guarantees one of the two answers, so without an export the import is
    // present.
    return show_imported(std::move(*answer->imported), context);
}

Outcome<> Rewind::resume() {
    if (reviewing) {
        // Needs a frame at exactly this tick, unlike seek, which accepts an older one.
        const std::optional<size_t> at = history.find(tick);
        if (!at) return Failure{morvek_pc::rewind::kGone, false};
        // Later frames have to go, or record would refuse new ones: resuming at 60 of 100 makes
        // the next update 61, which is not newer than 100.
        MORVEK_TRY(history.branch(*at));
    }
    playing = false;
    reviewing = false;
    accumulator = 0;
    recorded_view = kViewUnset;
    report.reset();
    pending.reset();
    return {};
}

void Rewind::sync(preferences::Menu& menu) const {
    // Starts from defaults, so an empty history clears the old timeline and reports only the bytes
    // used.
    debug::RewindView view;
    view.bytes = history.used;
    if (!history.entries.empty()) {
        view.oldest = history.entries.front().tick;
        view.newest = history.entries.back().tick;
        view.first = view.oldest;
        view.last = view.newest;
        if (selection) {
            // Only the displayed interval is limited: a selection of 40 to 90 over frames 60 to
            // 200 shows as 60 to 90, while the stored one keeps its ends.
            view.first = std::clamp(selection->first, view.oldest, view.newest);
            view.last = std::clamp(selection->second, view.oldest, view.newest);
        }
        view.current = tick;
        view.option = recorded_view;
        view.playing = playing;
        view.preview = reviewing;
        view.direction = forward ? debug::RewindView::kForward : debug::RewindView::kBackward;
    }
    menu.tools.debug.rewind_view = view;
}

}  // namespace morvek_pc::morvek2::native::rewind
