// The main game as the benchmark controller's session: the application's
// campaign, tools and settings exchanged for a run's and given back.
#pragma once

#include "pc/host/benchmark/mode.h"

namespace morvek_pc::window {

class Application;

class BenchmarkSession final : public host::benchmark::Session {
public:
    explicit BenchmarkSession(Application& app) : app_(app) {}

    void notice(std::string text) override;
    void halt(std::string text) override;
    void sync_pause() override;
    void update_view() override;
    void release_pointer() override;
    void reset_frame_clock() override;
    void end_recording() override;
    host::mode::Kind active() const override;

    morvek_assets::Status may_start() override;
    morvek_assets::Result<host::benchmark::Run> put_aside(const host::benchmark::Options& options) override;
    demo::Player* player() override;
    morvek_assets::Status start_clip() override;
    void run_frames() override;
    bool halted() const override;
    std::optional<std::string> fault() const override;
    morvek_assets::Status put_back(host::benchmark::Finished finished) override;
    void failed(std::string text) override;

private:
    Application& app_;
};

}  // namespace morvek_pc::window
