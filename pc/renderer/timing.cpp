#include "pc/renderer/timing.h"

namespace morvek_pc::renderer::timing {

// Measuring is not built yet: no device gets a timer.
std::optional<Timer> Timer::create(const gpu::Device&, const gpu::Queue&) { return std::nullopt; }
void Timer::begin(const gpu::Device&, gpu::CommandEncoder&) {}
void Timer::stamp(gpu::CommandEncoder&, uint32_t) {}
void Timer::stamp(gpu::RenderPass&, uint32_t) {}
void Timer::resolve(gpu::CommandEncoder&) {}
void Timer::submitted() {}

}  // namespace morvek_pc::renderer::timing
