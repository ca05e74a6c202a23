// The deferred lighting of wet ground: in rain, surfaces that can be wet
// are written into a small geometry buffer, the point-light shadows are
// prepared at a quarter of the resolution, and one full-screen pass lights
// them into the scene's colour target. This object owns the path's layouts
// and pipelines, and its targets once the pass order first needs them.
#pragma once

#include <optional>

#include "pc/gpu/gpu.h"
#include "pc/renderer/size.h"

namespace morvek_pc::renderer::configuration {
struct Context;
}

namespace morvek_pc::renderer::wet_lighting {

inline constexpr const char* kSurfacesLayout = "Prepared wet surfaces";
inline constexpr const char* kGeometryLayout = "Shadow source geometry";
inline constexpr const char* kPrepareLayout = "Screen shadow preparation";
inline constexpr const char* kLightLayout = "Wet surface lighting";
inline constexpr const char* kMaterialsPass = "Wet surface materials";
inline constexpr const char* kVisibilityPass = "Quarter resolution point visibility";

// The prepared surfaces: diffuse and power, packed normals and depth,
// unlit colour and specular.
inline constexpr gpu::TextureFormat kDiffuseFormat = gpu::TextureFormat::Rgba16Float;
inline constexpr gpu::TextureFormat kGeometryFormat = gpu::TextureFormat::Rgba32Uint;
inline constexpr gpu::TextureFormat kEmissionFormat = gpu::TextureFormat::Rgba16Float;
inline constexpr gpu::TextureFormat kScreenShadowFormat = gpu::TextureFormat::Rgba8Unorm;

// Each dimension divided by 4, rounded up.
Size screen_shadow_size(Size size);

// Made for one target size.
struct Targets {
    gpu::TextureView diffuse;
    gpu::TextureView geometry;
    gpu::TextureView emission;
    gpu::TextureView shadow_a;  // point visibility of shadow slots 0 to 3
    gpu::TextureView shadow_b;  // slots 4 to 7
    gpu::BindGroup geometry_group;  // "Shadow source geometry"
    gpu::BindGroup surfaces_group;  // "Prepared wet surfaces"
    Size size;
};

struct WetLighting {
    gpu::BindGroupLayout surfaces_layout;
    gpu::BindGroupLayout geometry_layout;
    gpu::RenderPipeline prepare_pipeline;
    std::optional<Targets> targets;
    gpu::RenderPipeline material_pipeline;
    gpu::RenderPipeline fallback_pipeline;
    gpu::RenderPipeline light_pipeline;
    gpu::RenderPipeline sky_pipeline;

    // The layouts, the module of the context's scene options with screen
    // shadows and the five pipelines; no targets yet.
    static WetLighting create(const configuration::Context& context);

    // The targets for `size`, made when absent or made for another size.
    const Targets& prepare(const gpu::Device& device, Size size);
};

}  // namespace morvek_pc::renderer::wet_lighting
