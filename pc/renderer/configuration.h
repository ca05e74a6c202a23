// Rebuilding the renderer for new graphics settings or a new size. The
// settings are reduced to a small comparable key, and exactly the objects
// whose key members changed are built again: `Context` snapshots what the
// builders need, `Context::build` makes the new objects without touching
// the renderer, and `Prepared::apply` installs them. Building stays on the
// main thread: the GL context is current there only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer::configuration {

// What the key reads of the renderer besides the settings.
struct Facts {
    std::vector<uint32_t> sample_counts{1};
    bool coverage_supported = false;
    bool gl = false;

    static Facts of(const Renderer& renderer);
};

struct Key {
    Size size;
    uint32_t samples = 1;
    pipelines::Options options;
    bool post_processing = false;
    bool occlusion = false;
    bool heat_shimmer = false;
    bool blood_composite = false;
    bool blood_cache = false;
    bool wet_lighting = false;

    bool operator==(const Key&) const = default;

    static Key create(const Renderer& renderer, const settings::Graphics& graphics, Size size);
    static Key derive(const Facts& facts, const settings::Graphics& graphics, Size size);
};

struct Attachments {
    gpu::TextureView depth;
    std::optional<gpu::TextureView> msaa;
};

// One rebuild's output; an absent entry keeps what the renderer has.
struct Prepared {
    std::optional<gpu::ShaderModule> module;
    std::optional<pipelines::Pipelines> pipelines;
    std::optional<Attachments> attachments;
    // Present: install the inner value (a chain, or none).
    std::optional<std::optional<post::Post>> post;
    std::optional<std::optional<decals::composite::Composite>> blood_composite;
    std::optional<std::optional<decals::cache::Cache>> blood_cache;
    std::optional<std::optional<wet_lighting::WetLighting>> wet_lighting;

    void apply(Renderer& renderer, const settings::Graphics& graphics, Size size);
};

// One rebuild's input.
struct Context {
    gpu::Device device;
    gpu::PipelineLayout scene_layout;
    gpu::BindGroupLayout lighting_layout;
    gpu::BindGroupLayout materials_layout;
    gpu::ShaderModule module;
    gpu::TextureView depth_view;
    uint32_t samples = 1;
    settings::Graphics graphics;
    Key key;
    Key old_key;
    gpu::TextureFormat surface_format = gpu::TextureFormat::Rgba8Unorm;
    bool gl = false;

    static Context create(const Renderer& renderer, const settings::Graphics& graphics, Size size);
    Prepared build() &&;
    // The same in parts, each in order into one `Prepared`: the scene
    // module and pipeline set, the attachments, then what draws with them.
    // Prepared beside the window, one part a frame keeps each frame short.
    static constexpr size_t kParts = 3;
    void build_part(size_t part, Prepared& p);
};

// The scene's colour target: half floats for the post-processing chain,
// else the surface.
gpu::TextureFormat colour_format(const Key& key, gpu::TextureFormat surface_format);

}  // namespace morvek_pc::renderer::configuration
