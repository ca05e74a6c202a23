// Effect triangles drawn into an open render pass with one of the six-
// pipeline blend sets: the opaque triangles first, then the batches with
// the console's semi-transparency modes in their order.
#pragma once

#include <cstdint>
#include <span>

#include "pc/gpu/gpu.h"
#include "pc/renderer/mesh.h"
#include "pc/renderer/pipelines.h"

namespace morvek_pc::renderer {

enum class Selection : uint8_t { World, Overlay, Every };
enum class Phase : uint8_t { Both, Opaque, Blended };

// `solid`, when given, draws the opaque triangles instead of `set[0]`;
// `plain`, when given, draws the world selection's plain draws instead of
// `set` (the effect set).
void draw_effects(gpu::RenderPass& pass, const pipelines::BlendSet& set, const EffectMesh& effects,
                  Selection selection, Phase phase, const gpu::RenderPipeline* solid = nullptr,
                  const pipelines::BlendSet* plain = nullptr);

// A face whose every texel the scene's shading takes as semi-transparent
// (translucent and blending all, neither HD blood nor sky): the opaque
// pass would discard each of its fragments, so only the blended one draws
// it.
bool all_semi_transparent(uint32_t flags);

// A vertex the effect set's entries draw as the layered set's do: UNLIT,
// no flag outside `kEffectFlags`, no material.
bool plain_effect(const render_mesh::Vertex& vertex);

// Sets `plain_solid` and `plain_spans` from the vertices of the mesh's
// ranges and spans.
void mark_plain(EffectMesh& effects, std::span<const render_mesh::Vertex> vertices);

}  // namespace morvek_pc::renderer
