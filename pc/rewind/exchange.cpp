/*
 * Exports run in two steps: the caller's thread asks for the file and the report and takes the
 * frames, or a detached history to replay them from, out of the live history; the second step
 * replays if need be, encodes and writes. Imports ask for the file first, then read, check and
 * label it. Each second step is one function used both in place and as a runner's job, so the two
 * ways give the same results. A cancel is not an error here: an export gives the kCancelled text,
 * an import an empty optional, and callers must tell these from a finished result.
 */
#include "pc/rewind/exchange.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "pc/program/version.h"
#include "pc/diagnostics/encode.h"
#include "pc/savestate/container.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::rewind::exchange {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

std::optional<Interval> interval(const History& history, const std::optional<Interval>& marked) {
    if (history.entries.empty()) return std::nullopt;
    const uint64_t oldest = history.entries.front().tick;
    const uint64_t newest = history.entries.back().tick;
    if (!marked) return Interval{oldest, newest};
    // Each end is clamped on its own, so a mark wholly outside falls onto the nearest tick: with a
    // history of 100 to 200, a mark of 250 to 300 gives 200 to 200. std::clamp needs oldest <=
    // newest, so the entries must lie in tick order.
    return Interval{std::clamp(marked->first, oldest, newest), std::clamp(marked->second, oldest, newest)};
}

std::string file_name(std::string_view stem, std::optional<uint64_t> mission, Interval ticks) {
    // Mission 3 over ticks 10 to 20 ends the name in "-m3-10-20.mreplay"; without a mission it
    // ends in "-10-20.mreplay".
    const std::string place = mission ? format("-m{}", *mission) : std::string();
    return format("{}-{}{}-{}-{}.{}", stem, program_version(), place, ticks.first, ticks.second, kExtension);
}

namespace {

const startup::FileFilter& filter() {
    static const startup::FileFilter kFilter{kFilterName, {kExtension}};
    return kFilter;
}

// The export up to its job: the chosen file and the gathered frames, or
// (`pending`) the history the job gathers them from; none when the player
// cancels the dialog.
struct Gathered {
    std::filesystem::path path;
    // While `pending` is set this holds only the report, in its metadata; `finish` puts the whole
    // recording in its place.
    recording::Recording recording;
    std::optional<History> pending;
    // Owned text, since the request holds only a view that may not outlive the call that starts
    // the job. Empty when the frames are gathered already.
    std::string identity;
};
Result<std::optional<Gathered>> gather(History& history, Interval ticks, const Export& request,
                                       startup::Dialogs& dialogs) {
    const std::optional<std::filesystem::path> chosen =
        MORVEK_TRY(dialogs.save_file(kExportTitle, filter(), file_name(request.stem, request.mission, ticks)));
    if (!chosen) return std::optional<Gathered>();
    std::string report = MORVEK_TRY(request.report());
    // Frames between keys are replayed by the job, not the window.
    if (std::optional<History> pending = history.detached_for(ticks)) {
        // The live history is not needed past this point: the job replays from the detached one.
        Gathered out{*chosen, {}, std::move(pending), std::string(request.identity)};
        out.recording.metadata = std::move(report);
        return std::optional<Gathered>(std::move(out));
    }
    recording::Recording recording = MORVEK_TRY(history.gather(ticks, std::move(report), request.identity));
    return std::optional<Gathered>(Gathered{*chosen, std::move(recording), std::nullopt, {}});
}

// The job's work: the frames gathered if the window left that to it, then
// the file written.
Result<std::string> finish(Gathered& gathered, Interval ticks, jobs::Progress& progress) {
    if (gathered.pending) {
        progress.report(0.0, "replaying the frames");
        // The report is moved out of the recording that this result later replaces, so `finish`
        // can work on a Gathered only once.
        Result<recording::Recording> replayed = gathered.pending->gather(
            ticks, std::move(gathered.recording.metadata), gathered.identity,
            [&progress] { return progress.cancelled(); });
        // Looked at before the result is opened: a replay stopped by the cancel may come back as
        // an error, and the player should read of a cancel, not of a failure.
        if (progress.cancelled()) return std::string(kCancelled);
        gathered.recording = MORVEK_TRY(std::move(replayed));
        // The frames are in the recording now, so the detached history is released before the
        // encoder needs its own memory.
        gathered.pending.reset();
    }
    return write_recording(gathered.recording, ticks, gathered.path, progress);
}

}  // namespace

Result<std::string> write_recording(const recording::Recording& recording, Interval ticks,
                                    const std::filesystem::path& path, jobs::Progress& progress) {
    progress.report(0.0, "compressing the frames");
    if (progress.cancelled()) return std::string(kCancelled);
    // The encoder is not given `progress`, so a cancel during it takes effect only at the check
    // after it.
    const morvek_assets::Bytes bytes = MORVEK_TRY(History::encode(recording));
    progress.report(0.8, format("writing {:.1} MiB", double(bytes.size()) / double(1 << 20)));
    // The last chance: once the write starts, it ends with the whole file.
    if (progress.cancelled()) return std::string(kCancelled);
    MORVEK_TRY(storage::atomic_write(path, bytes));
    progress.report(1.0, "written");
    return format("Exported ticks {}\u2013{} \u00b7 {:.1} MiB \u00b7 contains game data; share privately", ticks.first,
                  ticks.second, double(bytes.size()) / double(1 << 20));
}

Result<std::string> export_recording(History& history, Interval ticks, const Export& request,
                                     startup::Dialogs& dialogs) {
    std::optional<Gathered> gathered = MORVEK_TRY(gather(history, ticks, request, dialogs));
    if (!gathered) return std::string(kCancelled);
    jobs::Progress progress;
    return finish(*gathered, ticks, progress);
}

Status start_export(jobs::Runner& runner, History& history, Interval ticks, const Export& request,
                    startup::Dialogs& dialogs, std::function<void(Result<std::string>)> done) {
    // Asked before the dialog, so that the player does not choose a file for an export that cannot
    // start.
    if (runner.busy()) return fail(jobs::kBusy);
    std::optional<Gathered> gathered = MORVEK_TRY(gather(history, ticks, request, dialogs));
    if (!gathered) {
        // Called before this function returns, on the caller's thread, so `done` must be ready to
        // run by then.
        done(std::string(kCancelled));
        return {};
    }
    // The job alters what was gathered, which a copy captured in a lambda that is not mutable
    // would not allow; the shared pointer also keeps it alive after this function returns.
    auto shared = std::make_shared<Gathered>(std::move(*gathered));
    return runner.start<std::string>(
        kExporting, [shared, ticks](jobs::Progress& progress) { return finish(*shared, ticks, progress); },
        std::move(done));
}

Result<std::optional<Imported>> read_recording(const std::filesystem::path& path, std::string_view identity,
                                               jobs::Progress& progress) {
    progress.report(0.0, "reading the file");
    if (progress.cancelled()) return std::optional<Imported>();
    const std::vector<uint8_t> file = MORVEK_TRY(savestate::read(path));
    progress.report(0.3, "checking the frames");
    if (progress.cancelled()) return std::optional<Imported>();
    Result<std::pair<History, std::string>> imported = History::import_for(file, identity);
    if (!imported.ok()) return savestate::of_file(path, std::move(imported).take_error());
    auto [history, report] = std::move(imported).value();
    // Refused here so that whoever gets an Imported can count on a first and a last entry.
    if (history.entries.empty()) return fail(format("{}: the recording holds no frames", path.string()));
    Result<std::string> label = build_label(report);
    if (!label.ok()) return savestate::of_file(path, std::move(label).take_error());
    std::string build = std::move(label).value();
    progress.report(1.0, "read");
    // A cancel that comes after the checks still drops the finished recording.
    if (progress.cancelled()) return std::optional<Imported>();
    return std::optional<Imported>(Imported{std::move(history), std::move(report), std::move(build), path});
}

Result<std::optional<Imported>> import_recording(std::string_view title, std::string_view identity,
                                                 startup::Dialogs& dialogs) {
    const std::optional<std::filesystem::path> chosen = MORVEK_TRY(dialogs.open_file(title, filter()));
    if (!chosen) return std::optional<Imported>();
    jobs::Progress progress;
    return read_recording(*chosen, identity, progress);
}

Status start_import(jobs::Runner& runner, std::string_view title, std::string_view identity,
                    startup::Dialogs& dialogs, std::function<void(Result<std::optional<Imported>>)> done) {
    if (runner.busy()) return fail(jobs::kBusy);
    const std::optional<std::filesystem::path> chosen = MORVEK_TRY(dialogs.open_file(title, filter()));
    if (!chosen) {
        done(std::optional<Imported>());
        return {};
    }
    // The job owns its path and identity, as `chosen` ends with this call and the caller's text
    // behind `identity` may too.
    return runner.start<std::optional<Imported>>(
        kImporting,
        [path = *chosen, game = std::string(identity)](jobs::Progress& progress) {
            return read_recording(path, game, progress);
        },
        std::move(done));
}

std::string loaded_notice(const Imported& imported) {
    return format("Loaded {} recorded frames \u00b7 build {} \u00b7 inspect timeline or F3 to resume",
                  imported.history.entries.size(), imported.build);
}

Result<std::string> build_label(std::string_view report) {
    auto parsed = diagnostics::parse_value(report);
    if (!parsed.ok()) return fail(format("Invalid recording report: {}", parsed.error()));
    const nlohmann::json& tree = parsed.value();
    // A report that is valid JSON but no object, such as a list, takes the end iterator and is
    // refused by the same test as a missing format.
    const auto found = tree.is_object() ? tree.find("format") : tree.end();
    if (found == tree.end() || !found->is_string() || found->get<std::string>() != diagnostics::kReportFormat)
        return fail(kNoReport);
    const auto build = tree.find("build");
    // A build that is missing or of another type does not refuse the recording: a revision of 7
    // instead of a string gives "unknown".
    if (build != tree.end() && build->is_object())
        if (const auto revision = build->find("revision"); revision != build->end() && revision->is_string())
            return revision->get<std::string>();
    return std::string("unknown");
}

}  // namespace morvek_pc::rewind::exchange
