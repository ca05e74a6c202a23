// The rewinder of the second game's native play: one rewind frame per
// gameplay or 3-D cutscene update, review over the recorded frames (seek,
// playback either way, an interval for export), export and import of
// recordings, and resuming play from the frame shown with the recorded
// future dropped.
//
// The transport calls `observed` and `record` once per update; the window
// calls `advance` every redraw, `apply` per timeline action, `resume` on
// leaving review, `clear` after a save state or a campaign switch and
// `sync` after every change.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "pc/morvek2/native/content.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/host/jobs.h"
#include "pc/rewind/exchange.h"
#include "pc/rewind/history.h"
#include "pc/rewind/recording.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::startup {
class Dialogs;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::rewind {

using savestate::Failure;
using savestate::Outcome;

inline constexpr uint8_t kViewOff = 0, kViewOn = 1, kViewUnset = 2;

inline constexpr const char* kNoFrameThere =
    "No recorded frame in that direction. Enable rewind history under F1 \u2192 Simulation.";
// With the history on: nothing recorded since it was emptied (a load, a new
// area), or no frame on that side of the one shown.
inline constexpr const char* kNothingRecordedYet = "No rewind state recorded yet";
inline constexpr const char* kNoFrameThatWay = "No recorded frame in that direction";
inline constexpr const char* kImportTitle = "Import native M2 rewind recording";
// The proposed name of an export starts so.
inline constexpr const char* kExportStem = "morvek2-jp-rewind";
inline constexpr const char* kNoRenderer = "Rewind needs the window's renderer";

// What the transport saw of an update before it ran: the second-game block
// (flag false), the pad and the two state bytes.
struct Observation {
    morvek_pc::rewind::recording::NativeInput native;
    uint16_t pad = 0;
    bool actor_flag = false;
    bool state_flag = false;

    bool operator==(const Observation&) const = default;
};

struct PlayBackward {};
struct Seek {
    uint64_t tick = 0;
};
struct Resume {};
struct PlayForward {};
struct Select {
    uint64_t a = 0;
    uint64_t b = 0;
};
struct RecordedView {
    bool on = false;
};
struct Export {};
struct Import {};
using Action = std::variant<PlayBackward, Seek, Resume, PlayForward, Select, RecordedView, Export, Import>;

// What a seek, an advance or an action reaches.
struct Context {
    campaign::Playback& playback;
    presentation::ContentDrawing& drawing;  // the slot: a restore may replace it
    settings::Settings& settings;
    preferences::Menu& menu;
    startup::Dialogs& dialogs;
    // The window's renderer, which a restore configures and reloads; a seek
    // without one is refused.
    renderer::Renderer* renderer = nullptr;
    // The window's file work: an export's encode and write, an import's read
    // and checks run there once the file is chosen; without it, in place.
    jobs::Runner* jobs = nullptr;
};

// What a file job handed back on the window's thread, for the next frame.
struct FileAnswer {
    std::optional<morvek_assets::Result<std::string>> exported;  // the notice, or why nothing was written
    // The recording read, or why it is refused; none: the job was cancelled.
    std::optional<morvek_assets::Result<std::optional<morvek_pc::rewind::exchange::Imported>>> imported;
};

struct Rewind {
    std::optional<std::pair<uint64_t, uint64_t>> selection;  // start <= end
    std::optional<morvek_pc::rewind::recording::Input> pending;
    morvek_pc::rewind::History history;
    std::optional<std::string> report;  // of an imported recording
    std::chrono::nanoseconds busy{0};   // spent capturing and restoring
    uint64_t tick = 0;
    double accumulator = 0;  // review playback's fractional ticks
    bool playing = false;
    bool reviewing = false;
    bool forward = false;
    uint8_t recorded_view = kViewUnset;
    // The answer of the file job this rewinder started, while one is out;
    // kept by `clear`, so a job's answer still reaches the player.
    std::shared_ptr<FileAnswer> files;

    // Everything recorded dropped, the count taken up at the game's own tick
    // so that the timeline keeps showing the ticks the game shows.
    void clear(const campaign::Playback& playback);

    // After a gameplay or cutscene update, outside review: the tick and its
    // input record.
    void observed(Content kind, const Observation& observation, const preferences::Menu& menu);
    // The update's frame; a message when rewind had to be switched off.
    std::optional<std::string> record(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                      settings::Settings& settings, const preferences::Menu& menu);
    // Restores the newest frame at or below `target`.
    Outcome<> seek(uint64_t target, Context& context);
    // One redraw of review playback: whether the cursor moved.
    Outcome<bool> advance(std::chrono::nanoseconds elapsed, Context& context);
    Outcome<std::optional<std::string>> apply(const Action& action, Context& context,
                                              const std::optional<std::string>& report_text);
    Outcome<> resume();
    void sync(preferences::Menu& menu) const;
    // A file job's answer once it came: an export's notice, an imported
    // recording's oldest frame shown (its notice); none while the job runs
    // or after a cancelled import. A refused file leaves the rewinder as it was.
    std::optional<Outcome<std::optional<std::string>>> take_files(Context& context);
    // Whether a file job's answer waits for `take_files`.
    bool files_answered() const { return files && (files->exported || files->imported); }

private:
    Outcome<std::optional<std::string>> show_imported(
        morvek_assets::Result<std::optional<morvek_pc::rewind::exchange::Imported>> read, Context& context);
    Outcome<> play(bool forward, Context& context);
    Outcome<std::optional<std::string>> export_interval(Context& context, const std::optional<std::string>& text);
    Outcome<std::optional<std::string>> import_file(Context& context);
};

// The view block of a record (all absent or zero without one), and back.
tools::View view_of(const std::optional<morvek_pc::rewind::recording::Input>& input);
void write_view(const tools::View& view, morvek_pc::rewind::recording::Input& input);
// The second-game block of a session before its update: its navigation
// input, the player's walking state and the focus actor's sheathing.
morvek_pc::rewind::recording::NativeInput observe(const Session& session);
// The second-game block of the playing session, flag true: built at the
// frame when nothing was observed.
morvek_pc::rewind::recording::NativeInput session_block(const campaign::Playback& playback);

}  // namespace morvek_pc::morvek2::native::rewind
