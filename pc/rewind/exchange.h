// A rewind recording to a file and back, the same for both games: the
// interval an export covers, its proposed name, the file dialog, the
// diagnostic report carried with the frames and the notices the player
// reads. Each game lends its history, the identity of its disc and its
// report; what a loaded recording does to the game stays the caller's.
//
// The dialog runs on the caller's thread; the encode and the write of an
// export, the read and the checks of an import, run as a job beside the
// window (`start_export`, `start_import`), or in place (`export_recording`,
// `import_recording`) where no window waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assets/result.h"
#include "pc/host/jobs.h"
#include "pc/rewind/history.h"

namespace morvek_pc::startup {
class Dialogs;
}

namespace morvek_pc::rewind::exchange {

inline constexpr const char* kExportTitle = "Export rewind recording (contains game data; share privately)";
inline constexpr const char* kFilterName = "Morvek rewind recording";
inline constexpr const char* kExtension = "mreplay";
inline constexpr const char* kCancelled = jobs::kExportCancelled;
inline constexpr const char* kNoHistory = "No rewind history available";
inline constexpr const char* kNoReport = "Recording has no supported diagnostic report";
inline constexpr const char* kExporting = "Exporting rewind recording";
inline constexpr const char* kImporting = "Importing rewind recording";

using Interval = std::pair<uint64_t, uint64_t>;

// The ticks an export covers: the whole history, or the marked range held
// inside it; none for an empty history.
std::optional<Interval> interval(const History& history, const std::optional<Interval>& marked);
// The proposed file name: the game's stem, the program's version, the
// mission where the game has one, the interval and the extension.
std::string file_name(std::string_view stem, std::optional<uint64_t> mission, Interval ticks);

// What an export is made of; `report` is asked for once a file is chosen.
struct Export {
    std::string_view stem;
    std::optional<uint64_t> mission;
    std::string_view identity;  // of the disc the frames belong to
    std::function<morvek_assets::Result<std::string>()> report;
};
// Asks for a file and writes the interval to it: the notice for the player
// (what was written, or "Export cancelled"), or why nothing could be.
morvek_assets::Result<std::string> export_recording(History& history, Interval ticks, const Export& request,
                                                    startup::Dialogs& dialogs);

// Asks for a file on the caller's thread and copies the interval out of
// the history; `runner` then encodes and writes it while the history goes
// on. `done` gets the notice on the thread that polls the runner: what was
// written, or "Export cancelled" (the dialog's cancel right away, the job's
// with no file written), or why nothing could be. A refusal before the job
// starts (the runner busy, no dialog, no report) is returned and `done` is
// not called; otherwise `done` is called once.
morvek_assets::Status start_export(jobs::Runner& runner, History& history, Interval ticks, const Export& request,
                                   startup::Dialogs& dialogs, std::function<void(morvek_assets::Result<std::string>)> done);
// The export job's work on a gathered recording: "Export cancelled" with no
// file when `progress` is cancelled before the file is written.
morvek_assets::Result<std::string> write_recording(const recording::Recording& recording, Interval ticks,
                                                   const std::filesystem::path& path, jobs::Progress& progress);

struct Imported {
    History history;
    std::string report;
    std::string build;  // the report's build label
    std::filesystem::path file;  // named in front of a later refusal of its frames
};
// Asks for a recording on the caller's thread; `runner` reads and checks it.
// `done` gets none for a dismissed dialog or a cancelled job, else the
// recording or why it is refused; called once unless a refusal is returned.
morvek_assets::Status start_import(jobs::Runner& runner, std::string_view title, std::string_view identity,
                                   startup::Dialogs& dialogs,
                                   std::function<void(morvek_assets::Result<std::optional<Imported>>)> done);
// The import job's work: none once `progress` is cancelled.
morvek_assets::Result<std::optional<Imported>> read_recording(const std::filesystem::path& path,
                                                              std::string_view identity, jobs::Progress& progress);
// Asks for a recording of the game of `identity` and reads it; none when
// the player cancels. A recording without frames, without a supported
// report, or of another game is refused with a message.
morvek_assets::Result<std::optional<Imported>> import_recording(std::string_view title, std::string_view identity,
                                                                startup::Dialogs& dialogs);
// The notice of a loaded recording.
std::string loaded_notice(const Imported& imported);

// The build label of a recording's diagnostic report: its build revision,
// else "unknown"; a report that is no JSON, or of another format, is refused.
morvek_assets::Result<std::string> build_label(std::string_view report);

}  // namespace morvek_pc::rewind::exchange
