// What a benchmark run takes out of the application when it starts, put
// back field by field when it ends.
#pragma once

#include <optional>
#include <string>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/recording/recorder.h"
#include "pc/settings/settings.h"

namespace morvek_pc::window {

struct BenchmarkSaved {
    campaign::Campaign campaign;
    debug::Debug debug;
    settings::Settings settings;
    std::optional<std::string> fault;
    std::optional<recording::Recorder> recording;
    bool paused = false;
    bool menu_open = false;
};

}  // namespace morvek_pc::window
