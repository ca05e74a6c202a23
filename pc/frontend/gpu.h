// Recorded front-end frames replayed on the GPU from inside the GUI's own
// render pass, as paint callbacks over the canvas area. The console's
// transparency rules travel in the texture alpha (0 transparent, 128
// semi-transparent, 255 opaque); a batch with a semi-transparent blend is
// drawn twice, its opaque texels replaced and then its flagged texels
// blended by a fixed blend state. Pictures are uploaded once and kept while
// consecutive frames use their keys.
//
// Inside the front end this module shadows the GPU layer's namespace, so the
// layer is named in full.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/frontend/draw.h"
#include "pc/gpu/gpu.h"

struct ImDrawList;
struct ImDrawCmd;
struct ImDrawData;

namespace morvek_pc::renderer::overlay {
class Resources;
struct Screen;
}  // namespace morvek_pc::renderer::overlay

namespace morvek_pc::frontend::gpu {

namespace layer = ::morvek_pc::gpu;

// The format of the surface the GUI is painted into, so that pipelines the
// callbacks build match their target.
struct TargetFormat {
    layer::TextureFormat format = layer::TextureFormat::Rgba8Unorm;
    bool operator==(const TargetFormat&) const = default;
};

// Stores the format in the painter's callback resources, replacing an
// earlier one; before the first paint of any key.
void register_target(renderer::overlay::Resources& resources, layer::TextureFormat format);

// An uploaded picture and how it is sampled.
struct Image {
    layer::Texture texture;
    layer::BindGroup group;  // "Frontend artwork": view, sampler, lighting
    bool smooth = false;
};

// Pipeline indices: 0 every texel replaced (`Opaque` batches), 1 the opaque
// texels replaced (first pass of the other blends), 1 + blend the flagged
// texels blended.
inline constexpr size_t kPipelines = 6;

struct Renderer {
    layer::BindGroupLayout layout;
    std::array<layer::RenderPipeline, kPipelines> pipelines;
    std::array<layer::Sampler, 2> samplers;  // nearest, linear
    layer::Buffer lighting;                  // "Shop window lighting", 96 bytes
    std::map<std::string, Image> images;
    std::optional<layer::Buffer> vertices;
    std::shared_ptr<const draw::Frame> frame;  // the last prepared

    static Renderer create(const layer::Device& device, layer::TextureFormat format);
};

// One renderer per callback key; two callbacks of one key in one GUI frame
// would replace each other's buffers, so owners never do it.
using Renderers = std::map<uint8_t, Renderer>;

struct Paint {
    uint8_t key = 0;  // 0 front end and second-game presentation, 1 appearance picker
    std::shared_ptr<const draw::Frame> frame;

    // Uploads; before the GUI's pass. Never gives command buffers.
    std::vector<layer::CommandBuffer> prepare(const layer::Device& device, const layer::Queue& queue,
                                              const renderer::overlay::Screen& screen, layer::CommandEncoder& encoder,
                                              renderer::overlay::Resources& resources) const;
    std::vector<layer::CommandBuffer> finish_prepare() const { return {}; }
    // The draws, inside a pass on the registered target.
    void paint(layer::RenderPass& pass, const renderer::overlay::Resources& resources) const;
};

// A paint over a rectangle of the GUI (points, left, top, right, bottom),
// kept alive by its owner for the GUI frame it is added to.
struct Placed {
    std::array<float, 4> rect{};
    Paint paint;
};

// Adds the callback and the painter's state reset after it to the list; the
// overlay prepares it before its pass.
void add(ImDrawList& list, const Placed& placed);

// The GUI's callback; its data is a `Placed`. It draws while the renderer's
// painting is in progress.
void paint_callback(const ImDrawList* list, const ImDrawCmd* command);

// Prepares every front-end callback of the draw data, in list order.
void prepare_all(const ImDrawData& jobs, const layer::Device& device, const layer::Queue& queue,
                 const renderer::overlay::Screen& screen, renderer::overlay::Resources& resources);

// The shader text of "Frontend images".
const std::string& shader_text();

}  // namespace morvek_pc::frontend::gpu
