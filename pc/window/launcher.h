// The main game as the second-game launcher controller's session.
#pragma once

#include "pc/morvek2/menu/mode.h"
#include "pc/window/mode_side.h"

namespace morvek_pc::window {

class Application;

// Holds no state of its own: each call works on the Application that ModeSide refers to, which
// must therefore outlive the session.
class LauncherSession final : public ModeSide<morvek_pc::morvek2::menu::mode::Session> {
public:
    using ModeSide::ModeSide;

    morvek_assets::Status connect(morvek_pc::morvek2::menu::Menu& menu) override;
    bool in_mission() const override;
    bool on_launcher() const override;
    void close_windows() override;
    void release_keys() override;
    morvek_assets::Status host_title() override;
    morvek_assets::Status host_campaign() override;
    morvek_assets::Status start_sandbox(const morvek_pc::morvek2::menu::Menu& menu) override;
    morvek_assets::Status reload() override;
    void set_options(const session::Options& options) override;
    // True picks the launcher's continue row, false its start row.
    morvek_assets::Status start_mission(bool continue_saved) override;
    void open_launcher() override;
    morvek_pc::morvek2::menu::launcher::Shell shell() const override;
    // The counterpart of shell(): it writes back the options and the row, the two parts of the
    // shell that the launcher may change.
    void take_shell(const morvek_pc::morvek2::menu::launcher::Shell& shell) override;
};

}  // namespace morvek_pc::window
