#include "pc/renderer/post.h"

namespace morvek_pc::renderer::post {

// The chain's passes come with post-processing itself.
void Post::prepare(const gpu::Queue&, const glm::mat4&, const settings::Graphics&, std::span<const lighting::Light>,
                   float) {}
void Post::draw(gpu::CommandEncoder&, const gpu::TextureView&, bool) {}

}  // namespace morvek_pc::renderer::post
