// The renderer's mesh, texture-memory and material operations.
#include <algorithm>
#include <cstdio>
#include <span>

#include "pc/render_mesh/culling.h"
#include "pc/renderer/effects.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::renderer {

using render_mesh::Vertex;

namespace {

// Triangle t of an index list takes the class of the vertex its first index
// names; false, with nothing changed, when an index lies outside the
// vertex list.
bool index_batches(std::span<const uint32_t> indices, std::span<const Vertex> vertices, std::vector<Batch>& batches,
                   bool batched) {
    const uint32_t n = uint32_t(indices.size());
    // The whole list is checked before the batches are touched, which also keeps the vertex
    // lookups in the loop below inside the vertex list.
    const auto outside = std::find_if(indices.begin(), indices.end(), [&](uint32_t i) { return i >= vertices.size(); });
    if (outside != indices.end()) {
        std::fprintf(stderr, "morvek: mesh index %u at position %zu outside %zu vertices; the mesh is left empty\n",
                     *outside, size_t(outside - indices.begin()), vertices.size());
        return false;
    }
    batches.clear();
    // A mesh that is not plain scenery succeeds with no batches; false is kept for a bad index.
    if (!batched) return true;
    for (uint32_t c = 0; c < n; c += 3) {
        const uint8_t shading = shading_class(vertices[indices[c]]);
        const uint32_t end = std::min(n, c + 3);
        if (!batches.empty() && batches.back().shading == shading)
            batches.back().end = end;
        else
            batches.push_back({c, end, shading});
    }
    return true;
}

// Extends the last range when the new one starts exactly where that ends, so callers pass
// triangles in ascending order. Triangles 0, 1 and 3 give {0, 6} and {9, 12}.
void append_range(std::vector<Range>& ranges, uint32_t start, uint32_t end) {
    if (!ranges.empty() && ranges.back().end == start)
        ranges.back().end = end;
    else
        ranges.push_back({start, end});
}

}  // namespace

// The input is const, so annotation works on a copy. The buffers and set_geometry both take that
// copy, which keeps the recorded material indices equal to the uploaded ones.
Mesh Renderer::upload(std::span<const Vertex> vertices) {
    std::vector<Vertex> annotated(vertices.begin(), vertices.end());
    materials.annotate(annotated);
    Mesh mesh;
    mesh.buffers = geometry::Buffers::create(device, annotated);
    mesh.set_geometry(annotated, uint32_t(annotated.size()));
    return mesh;
}

// Makes the mesh a plain one whatever it was before: with the indices gone, Mesh::draw takes its
// unindexed path and count means vertices. The caller's vertices are annotated in place.
void Renderer::update_mesh(Mesh& mesh, std::span<Vertex> vertices) {
    mesh.posing.reset();
    mesh.indices.reset();
    mesh.dynamic = true;
    materials.annotate(vertices);
    mesh.set_geometry(vertices, uint32_t(vertices.size()));
    mesh.buffers.update(device, queue, vertices);
}

// Fills the fields itself instead of calling set_geometry, because count is in indices here and
// batches follow the index list. The order is annotate, check the indices, rebuild chunks, upload
// vertices, then upload indices; a bad index stops it before any upload.
void Renderer::update_indexed_mesh(Mesh& mesh, render_mesh::Indexed& indexed) {
    auto& vertices = indexed.vertices;
    mesh.dynamic = true;
    ++mesh.generation;
    mesh.count = uint32_t(indexed.indices.size());
    mesh.materials.reset();
    materials.annotate(vertices);
    mesh.flags = 0;
    for (const Vertex& v : vertices) mesh.flags |= v.flags;
    // Indexed geometry also comes from artwork packs and converted
    // meshes, so the indices are checked rather than trusted.
    mesh.batched = std::all_of(vertices.begin(), vertices.end(), plain_scenery);
    if (!index_batches(indexed.indices, vertices, mesh.batches, mesh.batched)) {
        // With a count of zero Mesh::draw returns at once, so the vertex and index buffers can
        // keep their earlier contents.
        mesh.count = 0;
        mesh.batched = false;
        mesh.batches.clear();
        mesh.chunks.clear();
        mesh.bounds.reset();
        mesh.posing.reset();
        return;
    }
    mesh.bounds = indexed.update_chunks(mesh.chunks);
    const auto& frame = indexed.pose;
    // A frame without parts counts as not posed and takes the CPU path with no message.
    const bool posed = frame && !frame->parts.empty();
    const bool fits = posed && posing::Posing::fits(*frame, vertices.size(),
                                                    device.limits().max_storage_buffer_binding_size);
    if (posed && !fits)
        std::fprintf(stderr, "morvek: a posing frame of %zu parts does not fit its %llu-byte limit; posed on the CPU\n",
                     frame->parts.size(), static_cast<unsigned long long>(frame->capacity));
    if (fits) {
        // The vertex buffers are updated first because prepare is handed their poses. The Posing
        // object is reused from one fitting frame to the next and dropped by the first update that
        // does not fit.
        mesh.buffers.update_posed(device, queue, vertices, *frame);
        if (!mesh.posing) mesh.posing = posing::Posing::create(device);
        mesh.posing->prepare(device, queue, *frame, mesh.buffers.poses);
    } else {
        mesh.posing.reset();
        mesh.buffers.update(device, queue, vertices);
    }
    if (!mesh.indices) {
        // The recorded list starts empty like the buffer, so the first list with indices compares
        // unequal below and is uploaded.
        mesh.indices = Mesh::Indices{
            {}, device.create_buffer({"Mesh indices", 0, gpu::BufferUsage::Index | gpu::BufferUsage::CopyDst})};
    }
    auto& indices = *mesh.indices;
    // The recorded list stands for what the buffer holds, so an update that changes vertices alone
    // skips the index upload. It is assigned after the upload for the same reason.
    if (indices.list == indexed.indices) return;
    if (indexed.indices.empty()) {
        indices.list.clear();
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(indexed.indices.data());
    geometry::update_buffer(device, queue, indices.buffer, {bytes, indexed.indices.size() * 4},
                            gpu::BufferUsage::Index);
    indices.list = indexed.indices;
}

Mesh Renderer::upload_shadow(std::span<const Vertex> vertices) { return upload(culling::spatial(vertices)); }

EffectMesh Renderer::upload_effects(render_effects::Geometry geometry) {
    EffectMesh effects;
    // An empty upload gives the mesh its buffers, and the first geometry then takes the same path
    // as later updates.
    effects.mesh = upload({});
    update_effects(effects, std::move(geometry));
    return effects;
}

// Sorts triangles into draw ranges, uploads them and returns the emptied vertex vector, so that
// the caller can fill its storage again.
std::vector<Vertex> Renderer::update_effects(EffectMesh& effects, render_effects::Geometry geometry) {
    auto& vertices = geometry.vertices;
    for (auto& list : effects.ranges) list.clear();
    effects.interface.clear();
    effects.solid.clear();
    effects.blended.clear();
    // Whole triangles only: eight vertices give k = 0 and 1, and the last two join no range. The
    // first vertex's flags stand for the triangle.
    for (uint32_t k = 0; 3 * k + 3 <= vertices.size(); ++k) {
        const uint32_t flags = vertices[3 * k].flags;
        append_range(effects.ranges[(flags & kOverlayMask) ? 1 : 0], 3 * k, 3 * k + 3);
        if (flags & render_mesh::UI) append_range(effects.interface, 3 * k, 3 * k + 3);
        // ALPHA triangles are already in the world or overlay list by now; they stay out of the
        // blended and solid ones.
        if (flags & render_mesh::ALPHA) continue;
        append_range(effects.blended, 3 * k, 3 * k + 3);
        if (!all_semi_transparent(flags)) append_range(effects.solid, 3 * k, 3 * k + 3);
    }
    update_mesh(effects.mesh, vertices);
    effects.spans = std::move(geometry.batches);
    // Runs once the vertices are annotated and the spans are in place, and before the vertices are
    // cleared.
    mark_plain(effects, vertices);
    vertices.clear();
    // vertices is a reference into the parameter, so a plain return would copy it.
    return std::move(vertices);
}

Status Renderer::reset_vram(const Vram& vram) {
    // Checked before anything is dropped, so an invalid image leaves the decals and materials as
    // they were. update_vram checks again because it can also be called by itself.
    if (auto valid = vram.validate(); !valid) return valid;
    // Decals carry the old image's material indices: they are built again.
    decals.clear();
    projected_sources.clear();
    materials.reset(vram);
    return update_vram(vram);
}

Status Renderer::update_vram(const Vram& vram) {
    if (auto valid = vram.validate(); !valid) return valid;
    materials.update(vram);
    namespace texture = morvek_assets::texture;
    const auto* first = reinterpret_cast<const uint8_t*>(vram.pixels.data());
    // A pixel is two bytes, hence the factor of two in both the byte count and the row pitch.
    queue.write_texture({vram_texture}, std::span<const uint8_t>(first, vram.pixels.size() * 2),
                        {0, uint32_t(texture::kVramWidth * 2), uint32_t(texture::kVramHeight)},
                        {uint32_t(texture::kVramWidth), uint32_t(texture::kVramHeight), 1});
    return {};
}

void Renderer::set_asset_pack(const materials::PackImages& images, const materials::PackSurfaces& surfaces) {
    // Decals carry material indices, so they go before the pack changes, as in reset_vram.
    decals.clear();
    projected_sources.clear();
    materials.set_pack(images, surfaces);
}

void Renderer::set_emitters(const visuals::lights::Emitters& emitters) {
    materials.set_emissions(emitters.region_emission);
    materials.set_external_emissions(emitters.texture_emission);
}

uint32_t Renderer::bind_material(const visuals::models::Material& material) {
    return materials.bind_style(material, 0);
}

// Differs from bind_material in the style number alone, 1 instead of 0.
uint32_t Renderer::bind_original_hd(const visuals::models::Material& material) {
    return materials.bind_style(material, 1);
}

void Renderer::bind_models(visuals::models::Models& models) {
    // The callback captures this renderer, so it must not be called after the renderer is gone.
    models.bind([this](const visuals::models::Material& material) { return materials.bind_style(material, 0); });
}

void Renderer::bind_meshes(visuals::models::Meshes& meshes) {
    meshes.bind([this](const visuals::models::Material& material) { return materials.bind_style(material, 0); });
}

void Renderer::clear_feedback() { feedback.reset(); }

}  // namespace morvek_pc::renderer
