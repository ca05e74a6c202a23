// The staged scene of a native benchmark run.
#pragma once

#include "pc/demo/framing.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/demo.h"
#include "pc/morvek2/native/presentation.h"

namespace morvek_pc::morvek2::native::benchmark {

struct Stage {
    demo::Scene scene;
    presentation::ContentDrawing drawing;
    ::morvek_pc::demo::framing::Path path;
    campaign::Content content;  // always a gameplay session
};

}  // namespace morvek_pc::morvek2::native::benchmark
