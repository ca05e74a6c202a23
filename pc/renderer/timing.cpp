#include "pc/renderer/timing.h"

namespace morvek_pc::renderer::timing {

// Measuring is not built yet: no device gets a timer.
std::optional<Timer> Timer::create(const gpu::Device&, const gpu::Queue&) { return std::nullopt; }

}  // namespace morvek_pc::renderer::timing
