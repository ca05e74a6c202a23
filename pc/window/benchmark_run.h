// The main game as the benchmark controller's session: the application's
// campaign, tools and settings exchanged for a run's and given back.
#pragma once

#include "pc/host/benchmark/mode.h"
#include "pc/window/mode_side.h"

namespace morvek_pc::window {

class Application;

class BenchmarkSession final : public ModeSide<host::benchmark::Session> {
public:
    using ModeSide::ModeSide;

    morvek_assets::Status may_start() override;
    morvek_assets::Result<host::benchmark::Run> put_aside(const host::benchmark::Options& options) override;
    demo::Player* player() override;
    morvek_assets::Status start_clip() override;
    void run_frames() override;
    bool halted() const override;
    std::optional<std::string> fault() const override;
    morvek_assets::Status put_back(host::benchmark::Finished finished) override;
    void failed(std::string text) override;
};

}  // namespace morvek_pc::window
