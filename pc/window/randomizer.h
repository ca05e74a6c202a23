// The main game as the randomizer controller's session.
#pragma once

#include "pc/randomizer/mode.h"
#include "pc/window/mode_side.h"

namespace morvek_pc::window {

// Lets the randomizer act on the main game: start_run and end_run give the campaign a run or take
// it back, and reinstall then reloads the game to match.
class Application;

class RandomizerSession final : public ModeSide<morvek_pc::randomizer::mode::Session> {
public:
    using ModeSide::ModeSide;

    bool blocked() const override;
    void opened() override;
    void flush_recording() override;
    morvek_assets::Status start_run(const morvek_pc::randomizer::generate::Run& run) override;
    morvek_assets::Status end_run() override;
    morvek_assets::Status reinstall() override;
};

}  // namespace morvek_pc::window
