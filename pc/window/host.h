// The main window's names for the host kit (pc/host/) it shares with the
// second game's window: the platform, the fixed step and the benchmark
// driver read as the window's own.
#pragma once

#include "pc/host/benchmark.h"
#include "pc/host/fixed_step.h"
#include "pc/host/platform.h"

namespace morvek_pc::window {

namespace benchmark = ::morvek_pc::host::benchmark;
namespace fixed_step = ::morvek_pc::host::fixed_step;
namespace platform = ::morvek_pc::host::platform;

}  // namespace morvek_pc::window
