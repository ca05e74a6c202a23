// The randomizer's setup window as a mode of the main window: the window
// opened and shut, and the run it hands over started or ended. The
// controller owns the setup window; a run changes the window's game only
// through `Session`.
#pragma once

#include <string>

#include "assets/result.h"
#include "pc/host/mode.h"
#include "pc/randomizer/generate.h"
#include "pc/randomizer/menu.h"

namespace morvek_pc::randomizer::mode {

// What a run needs of the window that hosts it, beside the window.
class Session : public host::mode::Window {
public:
    // Another mode holds the game (a showcase, a benchmark, the tile-mission
    // editor or one of its missions, Level Studio): the window stays shut.
    virtual bool blocked() const = 0;
    // The setup window opened: the settings window closed and the held
    // keys released.
    virtual void opened() = 0;
    // The input recording's pending frames written out.
    virtual void flush_recording() = 0;
    // The run given to the window's campaign, with the appearance library
    // it draws its bodies from loaded first.
    virtual morvek_assets::Status start_run(const generate::Run& run) = 0;
    // The run in progress ended, the campaign's own game back.
    virtual morvek_assets::Status end_run() = 0;
    // After a run started or ended: the recording finished, the settings
    // window closed, the new game reloaded and the title shown after an end.
    virtual morvek_assets::Status reinstall() = 0;
};

class Controller {
public:
    menu::Editor editor;

    bool open() const { return editor.open; }
    // F7 and the settings row: the window opened or shut; nothing while
    // another mode holds the game.
    void toggle(Session& session);
    // A run started (or its round again) or the run in progress ended; a
    // refusal stays in the open window as its notice.
    void act(Session& session, const menu::Event& event);
};

}  // namespace morvek_pc::randomizer::mode
