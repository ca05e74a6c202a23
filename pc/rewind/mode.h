// Rewind as a mode of the main window: the history of the last updates,
// played back or previewed over the held game, a shown frame branched into
// play again, and the history exported to and imported from a recording file.
// The controller owns the history and the playback state; it reaches the game
// and the window only through `Session`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "pc/audio/state.h"
#include "pc/host/jobs.h"
#include "pc/host/mode.h"
#include "pc/rewind/exchange.h"
#include "pc/rewind/history.h"
#include "pc/rewind/recording.h"

namespace morvek_pc::rewind {

// The "Recorded graphics and camera" choice of the timeline: offered once a
// recording is imported, then on or off. The numbers are the timeline's.
enum class RecordedView : uint8_t { Off = 0, On = 1, NotOffered = 2 };

struct Playback {
    bool playing = false;
    bool preview = false;  // a frame of the history in view, the game held on it
    bool backward = true;
    double accumulator = 0;  // updates
    std::optional<std::pair<uint64_t, uint64_t>> range;  // selected update numbers
    RecordedView recorded_view = RecordedView::NotOffered;
    std::optional<std::string> imported;  // the source text of the last imported recording
    uint64_t update_nanoseconds = 0;  // this frame's update time, filled by the fixed step
    std::optional<audio::State> held_audio;  // the audio of the frame shown, given back when playback stops
    uint64_t busy_nanoseconds = 0;  // spent capturing and restoring frames, for the performance displays

    bool recorded() const { return recorded_view == RecordedView::On; }
    bool operator==(const Playback&) const = default;
};

// What rewind needs of the game it rewinds, beside the window.
class Session : public host::mode::Window {
public:
    // The update number of the game in view.
    virtual uint64_t tick() const = 0;
    // Whether the state tools may act now; their refusal otherwise.
    virtual morvek_assets::Status tools_available() const = 0;
    // Whether the update just run is one the history keeps: a mission
    // running, nothing halted, no other mode or editor over it.
    virtual bool records() const = 0;
    // "Rewind history (seconds)"; 0 is off.
    virtual uint16_t seconds() const = 0;
    // The history switched off after a failure, with the reason shown.
    virtual void disable(std::string reason) = 0;
    // The running game captured into the history's recorder.
    virtual morvek_assets::Status capture(capture::Recorder& recorder) const = 0;
    // The part of the running game's frame that replaying its update cannot
    // give back, for an entry between keys; and what replays those entries.
    // A session without a replayer records every update whole.
    virtual morvek_assets::Status capture_part(capture::Recorder& recorder) const;
    virtual Replayer* replayer() { return nullptr; }
    // A recorded frame restored as rewinding; every refusal leaves the game
    // and the settings as they were.
    virtual morvek_assets::Status restore(const Snapshot& frame) = 0;
    // After a shown frame: the game held in view under the tools' pause, no
    // step drawn between it and the frame before, and with `recorded` the
    // frame's own camera, followed actor and light.
    virtual void hold(const std::optional<recording::Input>& shown, bool recorded) = 0;
    // The game's own pause on; a pending single step dropped.
    virtual void hold_game() = 0;
    virtual void drop_step() = 0;
    // Playback begins: the tools' pause, no rumble.
    virtual void start_playback() = 0;
    // The audio held while frames were shown given back to the game.
    virtual void give_back_audio(const std::optional<audio::State>& held) = 0;
    // What an export carries: the disc's identity, the mission, the
    // session's diagnostic report.
    virtual std::string disc_identity() const = 0;
    virtual std::optional<uint64_t> mission() const = 0;
    virtual morvek_assets::Result<std::string> report() const = 0;
    // A running export's or import's line in the settings window's status
    // line, without the notice over the game that each new line would start
    // again.
    virtual void progress(std::string line) = 0;
};

class Controller {
public:
    History history;
    Playback playback;
    // Set by whatever changes the game other than its update: the next
    // frame recorded is a key.
    bool touched = true;
    // A check for tests: every update is captured whole as well and the
    // position it was recorded at must rebuild to the same bytes; the
    // ticks that did not are kept here, and a failure disables rewind.
    bool check = false;
    std::vector<uint64_t> mismatched;

    // Ctrl+F12: playback backward from the game in view, or playback paused
    // ("Rewind paused · F3: resume · Ctrl+F12: continue back").
    host::mode::Told toggle(Session& session);
    // The frame at or below `tick` shown, playback stopped.
    morvek_assets::Status seek(Session& session, uint64_t tick);
    morvek_assets::Status play_forward(Session& session);
    // Branches the history at the shown frame and plays on from it.
    morvek_assets::Status resume(Session& session);
    // The history and every playback state dropped.
    void clear(Session& session);
    // Playback stopped, its held audio given back.
    void stop(Session& session);
    // The selected range written to a recording file on `runner`'s worker
    // once the file is chosen: the notice is the job's progress line, and
    // what was written (or "Export cancelled") reaches the notice line when
    // the job ends; a dismissed dialog answers at once.
    host::mode::Told export_recording(Session& session, jobs::Runner& runner);
    // A recording file read on `runner`'s worker and its oldest frame shown
    // when the job ends; nothing when the dialog was dismissed.
    host::mode::Told import_recording(Session& session, jobs::Runner& runner);
    // Once a frame: the running export's or import's progress shown; the
    // one that ended handed its result and the view refreshed.
    void poll_files(Session& session, jobs::Runner& runner);
    // The timeline's recorded-view choice.
    void set_recorded_view(std::optional<bool> recorded);
    // Shows the history's frame at `position`.
    morvek_assets::Status show(Session& session, size_t position);
    // Captures the update just run (with what it recorded, or none after a
    // settings change) while the history records; one frame per update,
    // whole at a key (no input, `touched`, or the history's own reasons),
    // else the session's part.
    void record(Session& session, const std::optional<recording::Input>& input);
    // Whether a frame of the history is in view or playing.
    bool active() const { return playback.playing || playback.preview; }
    // A save-state load of the game: playback ended without giving back
    // audio the load replaces.
    void forget_playback();
    // The game changed from outside its update.
    void touch() { touched = true; }

private:
    // A read recording's oldest frame shown, the history replaced by it.
    host::mode::Told show_imported(Session& session,
                                   morvek_assets::Result<std::optional<exchange::Imported>> read);
    // Starts playing the recorded frames, the input recording ended first.
    void enter_playback(Session& session, bool forward);
};

}  // namespace morvek_pc::rewind
