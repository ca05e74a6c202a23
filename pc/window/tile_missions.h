// The main game as the tile-mission controller's session.
#pragma once

#include "pc/trial/mode.h"
#include "pc/window/mode_side.h"

namespace morvek_pc::window {

class Application;

// The overrides act on the Application that the inherited constructors take, so the controller
// deals with trial::Session alone. The references from disc(), game() and options() lead to the
// application's own state, and changes through the last two take effect there directly.
class TileMissionSession final : public ModeSide<morvek_pc::trial::Session> {
public:
    using ModeSide::ModeSide;

    const morvek_assets::game::GameAssets& disc() const override;
    bool may_open() const override;
    void refuse_open(std::string text) override;
    void close_menus() override;
    morvek_core::game::Game& game() override;
    session::Options& options() override;
    morvek_assets::Status start_mission() override;
    void hold_preview() override;
    void end_mission() override;
    morvek_assets::Status reinstall() override;
    void open_title() override;
};

}  // namespace morvek_pc::window
