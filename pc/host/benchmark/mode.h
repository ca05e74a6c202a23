// The benchmark as a mode of the main window: the player's campaign put
// aside, the built-in scenes played one 1/60-s step per rendered frame, then
// put back with what an interactive run tuned. The controller owns the run
// and its report; what the run exchanges of the window's game it reaches
// only through `Session`.
#pragma once

#include <optional>
#include <string>

#include "assets/result.h"
#include "pc/demo/player.h"
#include "pc/host/benchmark.h"
#include "pc/host/mode.h"

namespace morvek_pc::host::benchmark {

// What a run needs of the window that hosts it, beside the window.
class Session : public mode::Window {
public:
    // Why no run may start now (another mode holding the game); the rewind
    // history is dropped on the way, as a run replaces the game in view.
    virtual morvek_assets::Status may_start() = 0;
    // The benchmark's clip player, a fresh campaign and its tools built and
    // exchanged for the player's, the window sized as `options` ask and the
    // run prepared against the view; what was put aside travels in the run.
    virtual morvek_assets::Result<Run> put_aside(const Options& options) = 0;
    // The clip player while a run holds it.
    virtual demo::Player* player() = 0;
    // The player's current clip loaded; the rendered frame's clip updates.
    virtual morvek_assets::Status start_clip() = 0;
    virtual void run_frames() = 0;
    // Whether the clip halted the game, and the halt's diagnostic if any.
    virtual bool halted() const = 0;
    virtual std::optional<std::string> fault() const = 0;
    // Everything `put_aside` took given back; the renderer's timing switch
    // as it was, and with an interactive run's recommendation adopted.
    virtual morvek_assets::Status put_back(Finished finished) = 0;
    // A run's error: the exit error of a run that closes the program, else
    // a halt with the text.
    virtual void failed(std::string text) = 0;
};

class Controller {
public:
    Benchmarks state;

    bool running() const { return state.running(); }
    morvek_assets::Status start(Session& session, Options options);
    // One rendered frame: 1/60 s of the scene, or the next scene loaded
    // inside this frame as its warm-up.
    morvek_assets::Status frame(Session& session);
    // The run ended: completed with a success, cancelled with the reason;
    // nothing without a run.
    morvek_assets::Status finish(Session& session, morvek_assets::Status ending);
    // Escape, a lost focus or a resize: the run ends with `reason`, an error
    // of putting things back reported as the run's failure.
    void cancel(Session& session, std::string reason);
    // The window's request, or the sub-command's queued at start-up, taken
    // for starting.
    std::optional<Options> take_request();
};

}  // namespace morvek_pc::host::benchmark
