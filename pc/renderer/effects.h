// Effect triangles drawn into an open render pass with one of the six-
// pipeline blend sets: the opaque triangles first, then the batches with
// the console's semi-transparency modes in their order.
#pragma once

#include <cstdint>

#include "pc/gpu/gpu.h"
#include "pc/renderer/mesh.h"
#include "pc/renderer/pipelines.h"

namespace morvek_pc::renderer {

enum class Selection : uint8_t { World, Overlay, Every };
enum class Phase : uint8_t { Both, Opaque, Blended };

// `solid`, when given, draws the opaque triangles instead of `set[0]`.
void draw_effects(gpu::RenderPass& pass, const pipelines::BlendSet& set, const EffectMesh& effects,
                  Selection selection, Phase phase, const gpu::RenderPipeline* solid = nullptr);

}  // namespace morvek_pc::renderer
