// Mesa's headless GL device for GPU benchmarks, with its on-disk shader
// cache off so that compiles are cold; the benchmark is skipped, with the
// reason, where the machine has no EGL display.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/gpu_device.h"

namespace morvek_bench {

inline const morvek_test::GlDevice* mesa(benchmark::State& state) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string why_not;
    const auto* gl = morvek_test::gl_device(morvek_pc::gpu::Profile::Full, &why_not);
    if (!gl) state.SkipWithError(("no GL device: " + why_not).c_str());
    return gl;
}

}  // namespace morvek_bench
