/*
 * Records the running game into the history, shows and plays back recorded frames, and resumes
 * play from a shown one. `record` runs after an update and appends either a whole key or the
 * session's part. `seek`, `play_forward` and an import all bring a frame into view through `show`,
 * and `resume` cuts the history at that frame. The methods share `touched`: whatever changes the
 * game outside a recorded update sets it, and `record` clears it after storing a frame. While
 * `active()` holds, nothing is recorded. File jobs answer either inside the call that starts them
 * or later through a callback.
 */
#include "pc/rewind/mode.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "assets/format.h"
#include "pc/rewind/exchange.h"
#include "pc/savestate/container.h"
#include "pc/startup/dialogs.h"

namespace morvek_pc::rewind {

using host::mode::Notice;
using host::mode::Told;
using morvek_assets::fail;
using morvek_assets::Status;

namespace {

constexpr const char* kEnableFirst = "Enable Rewind history (seconds) under F1 \u2192 Simulation first";
constexpr const char* kNoEarlier = "No earlier rewind state available";
constexpr const char* kAtLatest = "Already at the latest recorded frame";
constexpr const char* kPlaybackPaused = "Rewind paused \u00b7 F3: resume \u00b7 Ctrl+F12: continue back";
constexpr const char* kImportTitle = "Import rewind recording";

uint64_t nanoseconds_since(std::chrono::steady_clock::time_point start) {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                        .count());
}

}  // namespace

void Controller::set_recorded_view(std::optional<bool> recorded) {
    playback.recorded_view = !recorded ? RecordedView::NotOffered : *recorded ? RecordedView::On : RecordedView::Off;
}

// Playback leaves the game paused on its frames: nothing that a replay of the
// input could not reproduce may reach the recording, the pad or the pointer.
void Controller::enter_playback(Session& session, bool forward) {
    playback.playing = true;
    playback.backward = !forward;
    session.start_playback();
    session.end_recording();
    session.release_pointer();
    session.sync_pause();
    session.update_view();
}

// `preview` is left alone, so a shown frame stays in view and `active()` can still hold
// afterwards. The exchange empties `held_audio` before the session gets it, so a second stop hands
// over none instead of the same audio again.
void Controller::stop(Session& session) {
    playback.playing = false;
    playback.accumulator = 0;
    std::optional<audio::State> held = std::exchange(playback.held_audio, std::nullopt);
    session.give_back_audio(held);
}

// Unlike `clear`, this keeps the history, the selected range, the imported report and the recorded
// view.
void Controller::forget_playback() {
    touched = true;
    playback.playing = false;
    playback.preview = false;
    playback.backward = true;
    playback.accumulator = 0;
    playback.held_audio.reset();
}

// Rebuilds the frame at `position` and restores it into the game. A refusal is returned with
// `preview` as it was and without a call to `hold`, but the time spent still counts as busy. The
// replayer is set first because a frame between keys cannot be rebuilt without it.
Status Controller::show(Session& session, size_t position) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<recording::Input> shown;
    if (position < history.entries.size()) shown = history.entries[position].input;
    history.replayer = session.replayer();
    const Status restored = [&]() -> Status {
        const Snapshot* frame = MORVEK_TRY(history.snapshot(position));
        return session.restore(*frame);
    }();
    // Set after a failed restore too: at worst that costs one extra key, while a part appended to
    // a game that had changed would replay to another frame.
    touched = true;
    if (restored.ok()) {
        playback.preview = true;
        session.hold(shown, playback.recorded());
    }
    playback.busy_nanoseconds += nanoseconds_since(start);
    return restored;
}

Status Controller::seek(Session& session, uint64_t tick) {
    if (history.entries.empty()) return fail(exchange::kNoHistory);
    // A tick before the oldest entry falls back to position 0. With entries at 100 to 200, seeking
    // 150 shows 150, 900 shows 200 and 50 shows 100. If `show` fails, the lines below do not run
    // and playback goes on as it was.
    MORVEK_TRY(show(session, history.at_or_below(tick).value_or(0)));
    playback.playing = false;
    playback.accumulator = 0;
    session.drop_step();
    session.sync_pause();
    session.update_view();
    return {};
}

Told Controller::toggle(Session& session) {
    if (playback.playing) {
        stop(session);
        session.update_view();
        return std::optional(Notice{kPlaybackPaused});
    }
    MORVEK_TRY(session.tools_available());
    // A history that still has entries, an imported one for example, can be played with the
    // setting at 0.
    if (session.seconds() == 0 && history.entries.empty()) return fail(kEnableFirst);
    // An entry strictly below the current tick is needed: with the oldest entry at 100 and the
    // game at 100 there is nothing to go back to.
    if (!history.previous(session.tick())) return fail(kNoEarlier);
    session.drop_step();
    playback.accumulator = 0;
    session.hold_game();
    enter_playback(session, false);
    return std::optional<Notice>();
}

Status Controller::play_forward(Session& session) {
    MORVEK_TRY(session.tools_available());
    if (history.entries.empty() || history.entries.back().tick <= session.tick()) return fail(kAtLatest);
    // Puts the game on a recorded frame before playing on. It has to come before `enter_playback`,
    // because `seek` clears `playing`.
    MORVEK_TRY(seek(session, session.tick()));
    enter_playback(session, true);
    return {};
}

Status Controller::resume(Session& session) {
    Status branched;
    if (playback.preview && !history.entries.empty()) {
        const auto start = std::chrono::steady_clock::now();
        history.replayer = session.replayer();
        // The tick must match exactly, since the game goes on from this very frame. With entries
        // 100 to 200 and 150 in view, the branch drops 151 to 200; the next update, 151, is then
        // above the newest entry and `touched` makes it a key.
        if (const std::optional<size_t> at = history.find(session.tick()))
            branched = history.branch(*at);
        else
            branched = fail(kGone);
        playback.busy_nanoseconds += nanoseconds_since(start);
    }
    // Whatever the branch did, the game goes on from the frame shown.
    touched = true;
    // Until this is cleared `active()` holds and `record` would skip the updates of the resumed
    // game.
    playback.preview = false;
    set_recorded_view(std::nullopt);
    playback.imported.reset();
    stop(session);
    return branched;
}

void Controller::clear(Session& session) {
    touched = true;
    stop(session);
    playback.preview = false;
    playback.range.reset();
    set_recorded_view(std::nullopt);
    playback.imported.reset();
    history.clear();
}

namespace {

// An answer a file job gives at once (a dismissed dialog) is returned; one
// it gives later, from the window's poll, goes to the notice line.
template <typename T>
struct Answer {
    // False while the call that starts the job is still running. The callback reads it to choose
    // between leaving its result in `now` and reporting it itself.
    bool started = false;
    std::optional<morvek_assets::Result<T>> now;
};

}  // namespace

Told Controller::export_recording(Session& session, jobs::Runner& runner) {
    MORVEK_TRY(session.tools_available());
    stop(session);
    history.replayer = session.replayer();
    const std::optional<exchange::Interval> ticks = exchange::interval(history, playback.range);
    if (!ticks) return fail(exchange::kNoHistory);
    exchange::Export request;
    request.stem = "morvek-rewind";
    request.mission = session.mission();
    const std::string identity = session.disc_identity();
    request.identity = identity;
    // An imported recording goes out again with its own report.
    request.report = [&]() -> morvek_assets::Result<std::string> {
        if (playback.imported) return *playback.imported;
        return session.report();
    };
    // Shared with the callback, which may run long after this function has returned.
    auto answer = std::make_shared<Answer<std::string>>();
    Status started = exchange::start_export(
        runner, history, *ticks, request, startup::native_dialogs(),
        [answer, &session](morvek_assets::Result<std::string> exported) {
            if (!answer->started) {
                answer->now = std::move(exported);
                return;
            }
            session.notice(exported.ok() ? exported.value() : exported.error());
        });
    answer->started = true;
    // Done before `started` is looked at, so the frame clock is reset after a refused start as
    // well.
    session.reset_frame_clock();
    MORVEK_TRY(started);
    if (answer->now) {
        std::string written = MORVEK_TRY(std::move(*answer->now));
        return std::optional(Notice{std::move(written)});
    }
    return std::optional(Notice{runner.line()});
}

Told Controller::import_recording(Session& session, jobs::Runner& runner) {
    MORVEK_TRY(session.tools_available());
    stop(session);
    session.hold_game();
    session.sync_pause();
    auto answer = std::make_shared<Answer<std::optional<exchange::Imported>>>();
    Status started = exchange::start_import(
        runner, kImportTitle, session.disc_identity(), startup::native_dialogs(),
        [answer, this, &session](morvek_assets::Result<std::optional<exchange::Imported>> read) {
            if (!answer->started) {
                answer->now = std::move(read);
                return;
            }
            if (std::optional<std::string> text = host::mode::notice_text(show_imported(session, std::move(read))))
                session.notice(std::move(*text));
        });
    answer->started = true;
    session.reset_frame_clock();
    MORVEK_TRY(started);
    if (answer->now) return show_imported(session, std::move(*answer->now));
    return std::optional(Notice{runner.line()});
}

void Controller::poll_files(Session& session, jobs::Runner& runner) {
    if (!runner.busy()) return;
    if (!runner.poll()) {
        session.progress(runner.line() + jobs::kCancelHint);
        return;
    }
    session.update_view();
}

Told Controller::show_imported(Session& session, morvek_assets::Result<std::optional<exchange::Imported>> read) {
    std::optional<exchange::Imported> chosen = MORVEK_TRY(std::move(read));
    if (!chosen) return std::optional<Notice>();
    // Asked again because the job may end many frames after the import was started, when the tools
    // may no longer be allowed.
    MORVEK_TRY(session.tools_available());
    exchange::Imported& imported = *chosen;
    // Built now, while `imported` still holds its history and report; both are moved out below.
    std::string notice = exchange::loaded_notice(imported);
    const RecordedView kept_view = playback.recorded_view;
    playback.recorded_view = RecordedView::On;
    const Status loaded = [&]() -> Status {
        // A trial restore before anything is replaced: if the game refuses the frame, the current
        // history stays and the view choice is put back. Position 0 is always a key, so it needs
        // no replayer, and none has been set on this history.
        const Snapshot* frame = MORVEK_TRY(imported.history.snapshot(0));
        return session.restore(*frame);
    }();
    if (!loaded.ok()) {
        playback.recorded_view = kept_view;
        return ::morvek_pc::savestate::of_file(imported.file, fail(loaded.error()));
    }
    const uint64_t oldest = imported.history.entries.front().tick;
    history = std::move(imported.history);
    playback.playing = false;
    playback.preview = true;
    playback.accumulator = 0;
    playback.range.reset();
    playback.imported = std::move(imported.report);
    // Shows the same frame again through `show`, which also holds the game on it with the recorded
    // view, now on, and marks it touched.
    MORVEK_TRY(seek(session, oldest));
    return std::optional(Notice{std::move(notice)});
}

// The default for a session without a replayer. `record` makes each of its entries a key, so it
// does not get here.
Status Session::capture_part(capture::Recorder&) const { return fail("Rewind capture failed"); }

void Controller::record(Session& session, const std::optional<recording::Input>& input) {
    // Whatever is not recorded here breaks the run of updates to replay.
    if (active() || session.seconds() == 0 || !session.records()) {
        touched = true;
        return;
    }
    const uint64_t tick = session.tick();
    // `push` needs rising ticks. With the newest entry at 120, an update numbered 120 or 90 is
    // left out, and the next one recorded is a key.
    if (!history.entries.empty() && history.entries.back().tick >= tick) {
        touched = true;
        return;
    }
    history.replayer = session.replayer();
    // A part can be replayed only from an unbroken run of updates with known inputs. Any one of
    // these reasons forces a whole frame, so below this point `input` and the replayer are both
    // present.
    const bool key = touched || !input || !history.replayer || history.needs_key(tick);
    const auto start = std::chrono::steady_clock::now();
    const Status recorded = [&]() -> Status {
        if (key) {
            history.recorder.begin();
            MORVEK_TRY(session.capture(history.recorder));
            Snapshot frame = MORVEK_TRY(history.recorder.finish());
            return history.push(tick, session.seconds(), std::move(frame), input);
        }
        // The check's whole frame through a recorder of its own, so that the
        // history's follows only the keys.
        std::optional<std::vector<uint8_t>> whole;
        if (check) {
            capture::Recorder checker;
            checker.begin();
            MORVEK_TRY(session.capture(checker));
            whole = MORVEK_TRY(MORVEK_TRY(checker.finish()).bytes());
        }
        history.parts.begin();
        MORVEK_TRY(session.capture_part(history.parts));
        MORVEK_TRY(history.push_part(tick, session.seconds(), MORVEK_TRY(history.parts.finish()), *input));
        if (!whole) return {};
        // The replayed frame must be the frame captured.
        const Snapshot* replayed = MORVEK_TRY(history.snapshot(history.entries.size() - 1));
        if (MORVEK_TRY(replayed->bytes()) != *whole) {
            mismatched.push_back(tick);
            std::fprintf(stderr, "Rewind check: the replayed frame %llu is not the frame played\n",
                         static_cast<unsigned long long>(tick));
            return fail(morvek_assets::format("the replayed frame {} is not the frame played", tick));
        }
        return {};
    }();
    // Cleared after a failure too, but `clear` below sets it again, so recording would start over
    // with a key.
    touched = false;
    playback.busy_nanoseconds += nanoseconds_since(start);
    if (recorded.ok()) return;
    clear(session);
    session.disable(morvek_assets::format("Rewind disabled: {}", recorded.error()));
}

}  // namespace morvek_pc::rewind
