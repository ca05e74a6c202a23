// Synthetic blood pages and stand-ins for the blood cache and composition,
// for the renderer's decal steps:
//
//     morvek_test::PageBuilder b;
//     auto floor = morvek_test::floor_source({0, 0, 0}, 100);      // a shared surface triangle
//     auto page = b.stain(floor, {10, 0, 10}, 5).stain(floor, {20, 0, 20}, 5, 0.25f).build();
//     renderer.set_projected_decals(std::array{page.page()});
//
//     renderer.blood_cache = morvek_test::cache_for(renderer);  // as a rebuild makes it
//
// Marks for the blood store, patch by patch:
//
//     auto mark = morvek_test::MarkBuilder(storage::kind::Model{})
//                     .patch(6, 1.0f, actor_part).range(floor, 0, 3)  // on a body part
//                     .patch(3, 2.0f)                                  // in world space
//                     .build();
//
// Stain vertices carry the flags of ground blood and, in color.xy, the
// stain's own frame: the square's corners at (-1, -1) to (1, 1), and in
// color.z the receiver's luminance.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pc/renderer/decals.h"
#include "pc/renderer/decals/cache.h"
#include "pc/renderer/decals/composite.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/blood/storage.h"

namespace morvek_test {

namespace projected = morvek_pc::visuals::surfaces::projected;

// A horizontal triangle with its corner at `corner` and legs of `size`
// along +x and +z (made anew on each call: equal calls give equal
// receivers that are not one shared value).
std::shared_ptr<const projected::Source> floor_source(std::array<float, 3> corner, float size);

struct StoredPage {
    morvek_pc::renderer::decals::Geometry geometry;
    std::vector<projected::SourceRange> sources;
    morvek_pc::renderer::decals::Page page() const { return {geometry, sources}; }
};

// The pages' views, for set_projected_decals.
std::vector<morvek_pc::renderer::decals::Page> pages_of(const std::vector<StoredPage>& stored);

class PageBuilder {
public:
    // `triangles` triangles of a square stain of half side `radius` lying
    // at `center` (y up is negative; the stain is flat), all of `opacity`,
    // recorded as one range over `source`.
    PageBuilder& stain(std::shared_ptr<const projected::Source> source, std::array<float, 3> center, float radius,
                       float opacity = 0.5f, uint32_t triangles = 2);
    // A range as given, over the vertices so far.
    PageBuilder& range(std::shared_ptr<const projected::Source> source, uint32_t start, uint32_t end);
    // One vertex's opacity changed.
    PageBuilder& opacity(uint32_t vertex, float opacity);
    StoredPage build() const;

private:
    std::vector<morvek_pc::render_mesh::Vertex> vertices_;
    std::vector<projected::SourceRange> sources_;
};

// A mark of a kind made of patches whose vertex i lies at (tag, 0, i),
// flagged as ground blood, so a test can tell whose vertices moved where.
class MarkBuilder {
public:
    explicit MarkBuilder(morvek_pc::visuals::blood::storage::Kind kind = {}) { mark_.kind = kind; }
    // A patch of `vertices` vertices, on `part` when given.
    MarkBuilder& patch(uint32_t vertices, float tag = 0,
                       std::optional<morvek_pc::visuals::interpolation::Part> part = std::nullopt);
    // A range of the last patch's vertices over the source.
    MarkBuilder& range(std::shared_ptr<const projected::Source> source, uint32_t start, uint32_t end);
    morvek_pc::visuals::blood::storage::Mark build() const { return mark_; }

private:
    morvek_pc::visuals::blood::storage::Mark mark_;
};

// A pipeline that draws nothing, with the layout, vertex buffers, colour
// formats and Depth32Float depth (when `depth`) a pass expects of it.
morvek_pc::gpu::RenderPipeline stand_in_pipeline(const morvek_pc::gpu::Device& device, const std::string& label,
                                                 const morvek_pc::gpu::PipelineLayout& layout,
                                                 std::vector<morvek_pc::gpu::VertexBufferLayout> buffers,
                                                 std::vector<morvek_pc::gpu::TextureFormat> formats, bool depth);

// The cache and composition a configuration rebuild makes for the
// renderer's settings.
morvek_pc::renderer::decals::cache::Cache cache_for(const morvek_pc::renderer::Renderer& renderer);
morvek_pc::renderer::decals::composite::Composite composite_for(const morvek_pc::renderer::Renderer& renderer);

// A grey 200 x 200 floor at y 0 of two double-sided scenery triangles,
// each its own blood receiver.
struct ReceiverFloor {
    std::vector<morvek_pc::render_mesh::Vertex> vertices;
    std::array<std::shared_ptr<const projected::Source>, 2> receivers;

    ReceiverFloor() {
        auto corner = [](float x, float z) {
            morvek_pc::render_mesh::Vertex v;
            v.position = {x, 0, z};
            v.color = {0.6f, 0.6f, 0.6f};
            v.normal = {0, -1, 0};
            v.flags = morvek_pc::render_mesh::SCENERY | morvek_pc::render_mesh::DOUBLE_SIDED;
            return v;
        };
        const std::array<morvek_pc::render_mesh::Vertex, 3> a{corner(-100, -100), corner(100, -100), corner(100, 100)};
        const std::array<morvek_pc::render_mesh::Vertex, 3> b{corner(-100, -100), corner(100, 100), corner(-100, 100)};
        vertices = {a[0], a[1], a[2], b[0], b[1], b[2]};
        receivers = {std::make_shared<const projected::Source>(projected::Source::create(a)),
                     std::make_shared<const projected::Source>(projected::Source::create(b))};
    }
};

}  // namespace morvek_test
