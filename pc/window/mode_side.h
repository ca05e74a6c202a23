// The window's side of every mode's interface: the steps each mode asks of
// the main window through host::mode::Window, written once for all of its
// mode sessions.
#pragma once

#include <string>

#include "pc/host/mode.h"
#include "pc/window/play/controller.h"

namespace morvek_pc::window {

class Application;

// `Interface` derives from host::mode::Window; the definitions and their
// instantiations for the window's sessions are in mode_side.cpp.
template <class Interface>
class ModeSide : public Interface {
public:
    explicit ModeSide(Application& app) : app_(app) {}

    void notice(std::string text) override;
    void halt(std::string text) override;
    void sync_pause() override;
    void update_view() override;
    void release_pointer() override;
    void reset_frame_clock() override;
    void end_recording() override;
    host::mode::Kind active() const override;

protected:
    // The main game, as the modes over it may ask for it.
    play::Access& main_game() const;

    Application& app_;
};

}  // namespace morvek_pc::window
