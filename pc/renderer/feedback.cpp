#include "pc/renderer/feedback.h"

namespace morvek_pc::renderer::feedback {

// The history, weights and passes come with frame feedback itself.
void Feedback::prepare(const gpu::Queue&, const FeedbackRequest&) {}
void Feedback::combine(gpu::CommandEncoder&) {}
void Feedback::present(gpu::CommandEncoder&, const gpu::TextureView&) {}

}  // namespace morvek_pc::renderer::feedback
