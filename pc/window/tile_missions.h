// The main game as the tile-mission controller's session.
#pragma once

#include "pc/trial/mode.h"

namespace morvek_pc::window {

class Application;

class TileMissionSession final : public morvek_pc::trial::Session {
public:
    explicit TileMissionSession(Application& app) : app_(app) {}

    void notice(std::string text) override;
    void halt(std::string text) override;
    void sync_pause() override;
    void update_view() override;
    void release_pointer() override;
    void reset_frame_clock() override;
    void end_recording() override;
    host::mode::Kind active() const override;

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

private:
    Application& app_;
};

}  // namespace morvek_pc::window
