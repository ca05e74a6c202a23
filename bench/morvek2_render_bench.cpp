// The second game's render builder, which runs every display frame: one
// model of 2,000 triangles drawn as stage scenery (style 2) and through the
// indexed ramp path (style 4), each with the depth cue off and on, and the
// posed, grounded parts of a 15-part rig.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pc/morvek2/native/render/builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
using morvek_core::math::Matrix;
using morvek_test::meshes::PartMesh;

// A sheet of `triangles` triangles over a grid of shared corners, from 1,000
// to 7,000 units ahead, so part of it lies past a cue starting at 3,200.
PartMesh sheet(size_t triangles, float scale = 1.0f, int16_t number = 0, int16_t parent = -1) {
    // A row holds 40 triangles, so 2,000 gives 50 rows and 80 gives 2. The division drops a
    // partial row. The count must be at least 40, because the depth of a corner below is divided
    // by the number of rows.
    const size_t columns = 20;
    const size_t rows = triangles / (2 * columns);
    // Corners are shared between neighbouring cells, so there is one more of them than cells in
    // both directions: 50 rows of 20 columns need 51 × 21 = 1,071 corners, where unshared
    // triangles would need 6,000.
    std::vector<rm::Vertex> corners;
    for (size_t r = 0; r <= rows; ++r)
        for (size_t c = 0; c <= columns; ++c) {
            rm::Vertex v;
            // The column becomes a float before the subtraction, since c is unsigned and c - 10
            // would wrap for the left half. At scale 1 the sheet runs from x -1,000 to 1,000 at a
            // constant y of 300. The scale shrinks or grows the distance ahead as well as the
            // size, so 0.02 puts the sheet 20 to 140 units ahead.
            v.position = {(float(c) - 10.0f) * 100.0f * scale, 300.0f * scale,
                          (1000.0f + float(r) * 6000.0f / float(rows)) * scale};
            v.color = {0.5f, 0.4f, 0.3f};
            // Textured and plain corners alternate like a chessboard. The three corners of a
            // triangle therefore never agree: one has one kind and the other two have the other.
            v.flags = (r + c) % 2 ? rm::TEXTURED : 0;
            corners.push_back(v);
        }
    std::vector<std::array<uint32_t, 3>> list;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            // A row of corners is columns + 1 long, which is the step from a corner to the one
            // behind it. For r = 1 and c = 2 this gives a = 23, b = 24, d = 44 and e = 45.
            const uint32_t a = r * uint32_t(columns + 1) + c, b = a + 1, d = a + uint32_t(columns + 1), e = d + 1;
            // The cell is cut along the diagonal from b to d, and both triangles go round in the
            // same direction. Swapping two indices in one of them would turn half of the sheet to
            // face the other way.
            list.push_back({a, b, d});
            list.push_back({b, e, d});
        }
    return morvek_test::meshes::part_mesh(std::move(corners), std::move(list), number, parent);
}

// The style and the cue come from the argument pairs at the registration. Model, mesh table and
// transform are set up before the loop, so an iteration times the build alone.
void Morvek2RenderDeformedModel(benchmark::State& state) {
    const auto style = uint8_t(state.range(0));
    const bool cue = state.range(1) != 0;
    const PartMesh model = sheet(2000);
    morvek_pc::visuals::models::Meshes meshes;
    model.add_to(meshes);
    // The mesh table is keyed by the identity of a part's geometry, so the builder is given this
    // key and finds the mesh that add_to registered. The model stays alive for the whole run.
    const auto identity = morvek_pc::visuals::models::identity(model.part.geometry);
    // The frame's lists come back from the last frame with their capacity.
    render::Builder b;
    // Rows of the sheet are 120 units apart, starting at 1,000. Row 18 lies at 3,160 and row 19 at
    // 3,280, so with the identity transform rows 19 to 50 are past the start of the cue.
    if (cue) b.depth_cue = 200;  // 3,200 world units
    for (auto _ : state) {
        // The builder appends, so without these clears an iteration would add to the output of the
        // one before, and both memory use and time would grow with the iteration count.
        b.scenery.clear();
        b.surfaces.clear();
        b.mesh.clear();
        b.deformed_model(meshes, identity, Matrix::identity(), style, nullptr);
        // Passing the output pointers on keeps the compiler from treating the built lists as
        // unused and dropping the work that fills them.
        benchmark::DoNotOptimize(b.mesh.vertices.data());
        benchmark::DoNotOptimize(b.scenery.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
// The four pairs cover both styles with the cue off and on, so the cost of the cue can be read
// within one style.
BENCHMARK(Morvek2RenderDeformedModel)->ArgNames({"style", "cue"})->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1});

void Morvek2RenderParts(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    constexpr size_t kRig = 15;
    std::vector<PartMesh> rig;
    rig.reserve(kRig);
    // The parent of part i is (i - 1) / 2, which makes a binary tree of four levels: parts 1 and 2
    // hang from part 0, and parts 13 and 14 from part 6. The root has parent -1. A parent comes
    // before its children in the list. A part is a sheet of 80 triangles, 40 units wide.
    for (size_t i = 0; i < kRig; ++i) rig.push_back(sheet(80, 0.02f, int16_t(i), int16_t(i == 0 ? -1 : (i - 1) / 2)));
    morvek_pc::visuals::models::Meshes meshes;
    std::vector<morvek_assets::model::Part> parts;
    for (auto& p : rig) {
        // The mesh is registered while the test mesh still owns its part. The next line moves the
        // part out, after which p.part must not be read.
        p.add_to(meshes);
        parts.push_back(std::move(p.part));
    }
    // The root is turned and moved off the origin, so the pose has a real rotation and translation
    // to carry down the tree.
    const Matrix root{math.rotate_yxz({0, 700, 0}), {500, 1200, 4000}};
    render::Builder b;
    for (auto _ : state) {
        b.mesh.clear();
        const auto drawn = b.parts(meshes, parts, kRig, root, math, true);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.mesh.vertices.data());
    }
    // The rate counts parts here, 15 for an iteration, and not triangles as in the model benchmark
    // above.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRig));
}
BENCHMARK(Morvek2RenderParts);

}  // namespace

// ---- Effect particles and sprite bindings ------------------------------------

#include "pc/morvek2/native/render/particles.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/renderer/materials.h"
#include "pc/settings/graphics.h"
#include "tests/support/gpu_device.h"
#include "tests/support/texture_files.h"

namespace {

namespace fx = morvek_core::morvek2::effects;

// Forty 16 × 16 effect images side by side in one 16-bit page row band.
struct ParticleScene {
    // Holds the pixels that the image tables below point into, so the two must be built from the
    // same layout.
    morvek_assets::texture::Vram vram;
    morvek_assets::morvek2::effects::Sprites tables;
    // Has a single node, which a quarter of the surface quads name as theirs.
    morvek_core::scene::Scene scene;
    // Carries 200 sprites, 100 points, 32 ribbons and 64 quads, 396 drawings in all. The particle
    // benchmark repeats these four counts in its item total, so a change here has to be made there
    // too.
    fx::Frame frame;

    ParticleScene() {
        std::vector<morvek_test::TimBlock> blocks;
        for (uint16_t i = 0; i < 40; ++i) {
            // Images fill rows of 16 starting at column 320, so the 40 take two full rows and half
            // of a third. Image 17 lands at x = 336, y = 16.
            const auto x = uint16_t(320 + 16 * (i % 16)), y = uint16_t(16 * (i / 16));
            // The fill differs for each image and is zero for image 0. The largest, 0x0421 × 39 =
            // 41,223, still fits in 16 bits.
            blocks.push_back({.x = x, .y = y, .width = 16, .height = 16, .fill = uint16_t(0x0421 * i)});
            // A page is 64 columns wide, so x splits into a page number and an offset within the
            // page. Image 17 at x = 336 gets page column 5 and u = 16. The rows go no lower than y
            // = 32, so y serves directly as v.
            tables.effects.push_back({.page = uint16_t(0x100 | (x / 64)), .clut = 0,
                                      .uv = {uint8_t(x % 64), uint8_t(y)}, .width = 16, .height = 16});
        }
        // Items and effects share one table, so a lookup in either finds an image that is present
        // in the memory.
        tables.items = tables.effects;
        vram = morvek_test::vram_with(blocks);
        // The node has to exist before the quads are made, because some of them store its index.
        const size_t node = scene.add(0, Matrix{morvek_core::math::kIdentityRotation, {0, 0, 2000}});
        for (int32_t i = 0; i < 200; ++i) {
            fx::sprites::Drawing d;
            // The index runs from 1 to 39 and then starts again, which stays inside the table of
            // 40 and leaves out image 0.
            d.sprite = uint8_t(1 + i % 39);
            // The sprites form a grid of 20 columns and 10 rows, each one 10 units deeper than the
            // last. Sprite 25 sits at x = -500, y = -400, depth 2,250, and the last one at depth
            // 3,990.
            d.position = {(i % 20 - 10) * 100, (i / 20 - 5) * 100, 2000 + 10 * i};
            d.screen = {4096, 4096};
            d.colour = {128, 128, 128};
            d.rotation = i * 4096 * 7;
            // One sprite in ten carries blood data, 20 of the 200. The index reaches at most 190
            // here and so fits in the byte.
            if (i % 10 == 0) d.blood = fx::blood::Particle{{3, -4, 5}, uint8_t(i), int16_t(150)};
            frame.sprites.push_back(d);
        }
        for (int32_t i = 0; i < 100; ++i) {
            fx::points::Drawing p;
            p.position = {(i % 10 - 5) * 150, 200, 1500 + 20 * i};
            p.colour = {255, 200, 100};
            p.size = {2, 2};
            // Bit 2 is set on all points and the low two bits cycle, so the values run through 4,
            // 5, 6 and 7.
            p.transparency = 4 | (i & 3);
            frame.points.push_back(p);
        }
        for (int16_t i = 0; i < 32; ++i) {
            fx::ribbon::Drawing r;
            // The corners go in two rows, y -10 and then y 10, left to right in both. They do not
            // go round the outline, so the second and third are diagonal neighbours. Each ribbon
            // is 10 wide and one unit to the right of the one before.
            r.corners = {{{int16_t(-50 + i), -10}, {int16_t(-40 + i), -10}, {int16_t(-50 + i), 10}, {int16_t(-40 + i), 10}}};
            r.colours = {{{128, 64, 0}, {128, 64, 0}, {128, 64, 0}, {128, 64, 0}}};
            r.depth = 100 + i;
            frame.ribbons.push_back(r);
        }
        for (int32_t i = 0; i < 64; ++i) {
            fx::surface::Quad q;
            // The remainder by 4 gives four kinds of quad. One with remainder 1 is secondary, 2 is
            // attached to the node, 3 uses sprite 0, and 0 has none of these. The first three
            // remainders take sprites from 2 to 31. For example, quad 5 is secondary with sprite
            // 7.
            q.sprite = uint8_t(i % 4 == 3 ? 0 : 2 + i % 30);
            q.secondary = i % 4 == 1;
            q.position = {(i % 8 - 4) * 200, 600, 2500 + 50 * i};
            if (i % 4 == 2) q.node = node;
            // Quads 0, 8, 16 and so on become pools, 8 of the 64. They fall among those with
            // remainder 0, so no pool is secondary or attached to the node.
            if (i % 8 == 0) q.mark = fx::surface::Mark::Pool;
            q.corners = {{{-40, 0, -40}, {40, 0, -40}, {-40, 0, 40}, {40, 0, 40}}};
            q.colour = {128, 128, 128};
            // The blend follows the same remainder as the kind, so a kind of quad comes with one
            // fixed blend.
            q.blend = fx::surface::Blend(i % 4);
            frame.quads.push_back(q);
        }
    }
};

void Morvek2RenderParticles(benchmark::State& state) {
    const ParticleScene s;
    morvek_pc::settings::Graphics graphics;
    // The scene's 20 sprites with blood data meet a non-default style choice here. The other
    // settings keep their defaults.
    graphics.blood.hit = morvek_pc::settings::blood::Style::Modern;
    render::Builder b;
    b.camera.translation = {0, 0, 200};
    for (auto _ : state) {
        // The list is emptied at the start of an iteration and not at its end, so the result of
        // the last one is still there for the counter after the loop.
        b.surfaces.clear();
        const auto drawn = b.particles({s.scene, s.tables, s.frame, Matrix::identity()}, graphics, 0.5f, true);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.surfaces.data());
    }
    // Reported beside the item rate because the rate counts the 396 drawings put in, while this is
    // the number of surfaces that came out.
    state.counters["surfaces"] = double(b.surfaces.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * (200 + 100 + 32 + 64));
}
BENCHMARK(Morvek2RenderParticles);

// Binding the frame's textured surfaces, copied fresh each frame as the
// builder makes them.
void Morvek2RenderSpriteRetain(benchmark::State& state) {
    const ParticleScene s;
    morvek_test::RecordingDevice r;
    // The materials and the sprites below are made from the same video memory that the scene's
    // image tables describe. The materials come first because creating the sprites needs them.
    auto materials = morvek_pc::renderer::materials::Materials::create(r.device, r.device.queue(), s.vram);
    std::vector<morvek_assets::texture::Image> images = s.tables.effects;
    auto sprites = render::sprites::Sprites::create(images, s.vram, materials);
    morvek_pc::settings::Graphics graphics;
    render::Builder b;
    // The surfaces are built once, before the loop, so the timing covers the binding alone. A
    // failed build is reported and ends the run, since there would be nothing meaningful to bind.
    if (!b.particles({s.scene, s.tables, s.frame, Matrix::identity()}, graphics, 1.0f, false).ok()) {
        state.SkipWithError("particles failed");
        return;
    }
    // This copy stays untouched as the template. The binding works on the second list, which is
    // restored from it before each call.
    const auto built = b.surfaces;
    auto surfaces = built;
    for (auto _ : state) {
        // The pause keeps the copying of the list out of the measured time.
        state.PauseTiming();
        surfaces = built;
        state.ResumeTiming();
        const auto bound = sprites.retain(surfaces, materials);
        benchmark::DoNotOptimize(bound.ok());
    }
    state.counters["surfaces"] = double(built.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(built.size()));
}
BENCHMARK(Morvek2RenderSpriteRetain);

}  // namespace

// ---- HUD, sky and far terrain ---------------------------------------------
//
// Per display frame: 40 HUD primitives and four sky layers of 500
// triangles; the far terrain's check while its key holds, and its rebuild
// (20 map pieces and 40 statics of 500 triangles, uploaded) once per change.
#include <optional>

#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "bench/mesa.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/hud.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/renderer/renderer.h"

namespace {

namespace hud_bench {

namespace hud = morvek_pc::morvek2::native::render::hud;
namespace m2hud = morvek_core::morvek2::hud;
namespace level = morvek_assets::morvek2::level;
using morvek_assets::texture::Image;

void Morvek2RenderHud(benchmark::State& state) {
    morvek_assets::morvek2::effects::Sprites sprites;
    // Both tables are filled to their full size with one repeated image, so whichever entry a
    // primitive asks for is present.
    sprites.items.assign(hud::kItemEntries, Image{0x108, 0, {0, 0}, 32, 16});
    sprites.effects.assign(hud::kEffectEntries, Image{0x109, 0, {0, 0}, 40, 5});
    std::vector<m2hud::Primitive> primitives;
    for (size_t i = 0; i < 39; ++i) {
        m2hud::Sprite s;
        // Four kinds of image take turns. Of the 39 sprites, the first three kinds get 10 each and
        // the last gets 9.
        const size_t kind = i % 4;
        // Each branch is wrapped in the common Image type, because the branches of a conditional
        // expression need one type and the alternatives are unrelated structs.
        s.image = kind == 0   ? m2hud::Image{m2hud::image::Item{i % 20}}
                  : kind == 1 ? m2hud::Image{m2hud::image::Digit{uint8_t(i % 10)}}
                  : kind == 2 ? m2hud::Image{m2hud::image::Ki{i % 4}}
                              : m2hud::Image{m2hud::image::PlayerFill{}};
        // The index is converted to int first, since subtracting from an unsigned value would
        // wrap. The sprites step diagonally from (-140, -100) to (126, 90).
        s.position = {int16_t(int(i) * 7 - 140), int16_t(int(i) * 5 - 100)};
        // Fill sprites get widths from 3 to 35, while the other kinds keep the default width.
        if (kind == 3) s.width = uint16_t(i);
        s.rotation = kind == 2 ? 4096 * 15 : 0;
        primitives.push_back(s);
    }
    // This is the fortieth primitive and the one that is not a sprite, so the list also exercises
    // the second alternative.
    primitives.push_back(m2hud::Breath{120});
    const hud::Artwork artwork;
    render::Builder b;
    for (auto _ : state) {
        b.surfaces.clear();
        const auto drawn = hud::append(b, sprites, primitives, true, artwork);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.surfaces.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(primitives.size()));
}
BENCHMARK(Morvek2RenderHud);

void Morvek2RenderBackground(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    // At scale 4 the sheet is 8,000 units wide and begins 4,000 units ahead.
    const PartMesh shape = sheet(500, 4.0f);
    level::background::Background background;
    // The layers share one shape and differ in their second value, which is 0, 900, 1,800 and
    // 2,700. The flag is set on the second layer alone.
    for (int16_t i = 0; i < 4; ++i) background.layers.push_back({shape.part, int16_t(i * 900), i == 1});
    morvek_pc::visuals::models::Meshes meshes;
    // The keys are taken from the layers' own copies of the part, which are the ones the geometry
    // call gets. The lookup then works whether or not a copy keeps the identity of its source.
    for (const auto& layer : background.layers)
        meshes.meshes[morvek_pc::visuals::models::identity(layer.part.geometry)] = shape.mesh;
    const level::shading::Shading ramp;
    const Matrix camera{math.rotate_yxz({0, 300, 0}), {-400, 200, -900}};
    uint64_t tick = 0;
    for (auto _ : state) {
        // The tick goes up by one per iteration, as over consecutive updates. The geometry comes
        // back as a new value each time, so its allocation and release are part of the measured
        // time.
        auto geometry = render::background::geometry(background, ramp, meshes, camera, math, tick++);
        benchmark::DoNotOptimize(geometry.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4 * 500);
}
BENCHMARK(Morvek2RenderBackground);

// A stage of 20 map pieces and 40 statics, each a sheet of 500 triangles.
struct TerrainStage {
    level::Level level;
    morvek_pc::visuals::models::Meshes meshes;
    // One value per static. The rebuild case changes entry 7, so there must be at least eight, and
    // the constructor fills one for each of the 40.
    std::vector<int16_t> rotations;

    TerrainStage() {
        const PartMesh piece = sheet(500);
        level::Parts pieces(20, piece.part);
        // The pieces overlap heavily: each is moved 100 units sideways and 50 ahead of the one
        // before, up to (1,900, 950) for the last.
        for (size_t i = 0; i < pieces.size(); ++i) pieces[i].offset = {int16_t(i * 100), 0, int16_t(i * 50)};
        level.scenery = pieces;
        // There is a single object model, and the 40 statics below refer to it by index 0.
        level.object_models = level::Parts{piece.part};
        for (int32_t i = 0; i < 40; ++i)
            level.objects.statics.push_back(
                {{i * 300 - 6000, 0, 4000}, {0, int16_t(i * 100), 0}, level::objects::Model{0}});
        level.draw_distance = 8000;
        // The meshes are registered last, with keys read from the parts as they lie in the
        // finished level. Keys taken from the local list would depend on copies keeping their
        // identity.
        for (const auto& p : *level.scenery)
            meshes.meshes[morvek_pc::visuals::models::identity(p.geometry)] = piece.mesh;
        meshes.meshes[morvek_pc::visuals::models::identity((*level.object_models)[0].geometry)] = piece.mesh;
        rotations.assign(40, 0);
    }
};

// With argument 0 the scene stays the same between iterations, so the time is that of the check.
// With 1 a rotation changes before each call and the terrain has to be made again.
void Morvek2RenderTerrainPrepare(benchmark::State& state) {
    const bool rebuild = state.range(0) != 0;
    const auto* gl = morvek_bench::mesa(state);
    // Without a GL device there is nothing to time, so the function leaves before the loop.
    if (!gl) return;
    auto made = morvek_pc::renderer::Renderer::create(gl->adapter, {320, 240},
                                                      morvek_pc::gpu::TextureFormat::Rgba8Unorm, {});
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    auto& renderer = *made;
    TerrainStage stage;
    const auto& math = morvek_test::synthetic_math();
    // The terrain and the mesh live outside the loop because they carry the result from one call
    // to the next. Made inside it, both cases would measure a first build.
    render::scenery::Terrain terrain;
    morvek_pc::renderer::Mesh mesh;
    for (auto _ : state) {
        // A change of one step in one static is enough to make the scene differ from the last
        // call's. After 32,767 the value wraps to -32,768, which still differs from its
        // predecessor.
        if (rebuild) stage.rotations[7] = int16_t(stage.rotations[7] + 1);
        // The span views the stage's own rotations, so the change made just above is what the
        // terrain sees.
        const render::scenery::Static scene{stage.level, stage.meshes, std::span<const int16_t>(stage.rotations),
                                            math};
        const auto prepared = terrain.prepare(scene, Matrix::identity(), renderer, mesh);
        benchmark::DoNotOptimize(prepared.ok());
    }
    // The wait comes after the loop, so the times cover preparing and submitting but not the GPU
    // finishing. It lets outstanding uploads complete before the renderer is destroyed.
    renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
}
BENCHMARK(Morvek2RenderTerrainPrepare)->ArgNames({"rebuild"})->Arg(0)->Arg(1);

}  // namespace hud_bench

}  // namespace

// ---- The session's model set ----------------------------------------------
// What a player waits for when an area starts (the whole set of the
// fixture's assets with four rigs, on Mesa), and the loose items of a full
// display frame (64 entries).

#include <string>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

// The asset pack is turned off on top of the preset, so the work measured does not depend on a
// pack being present on the machine.
morvek_pc::settings::Graphics model_set_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    return graphics;
}

void Morvek2RenderModelSet(benchmark::State& state) {
    std::string why_not;
    // The helper fills in the reason on failure, which becomes part of the message of the skipped
    // run.
    const auto* gl = morvek_test::gl_device(morvek_pc::gpu::Profile::Full, &why_not);
    if (!gl) {
        state.SkipWithError(("no GL device: " + why_not).c_str());
        return;
    }
    auto assets = morvek_test::render_assets();
    // Four rigs: the fixture's two and two more of fifteen parts.
    for (const char* name : {"guard", "captain"})
        assets.rigs.emplace(name, morvek_assets::morvek2::characters::Rig{.parts = morvek_test::render_rig(15),
                                                                          .vram = morvek_test::stage_vram()});
    // The world is made from the assets, so this has to follow the two rigs added above.
    const auto world = morvek_test::render_world(assets);
    // The renderer starts with the level's own video memory, so the level must have one: the
    // optional is dereferenced without a test.
    auto renderer = morvek_pc::renderer::Renderer::create(gl->adapter, {64, 64},
                                                          morvek_pc::gpu::TextureFormat::Rgba8Unorm, *assets.level.vram);
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    const auto graphics = model_set_graphics();
    for (auto _ : state) {
        // The set is created inside the loop and destroyed at the end of the iteration, so
        // releasing its resources counts in the time as well.
        auto models = render::Models::create(assets, world, graphics, *renderer);
        if (!models.ok()) state.SkipWithError(models.error().c_str());
        benchmark::DoNotOptimize(models);
    }
}
BENCHMARK(Morvek2RenderModelSet)->Unit(benchmark::kMillisecond);

void Morvek2RenderLooseItems(benchmark::State& state) {
    namespace items = morvek_core::morvek2::items;
    auto assets = morvek_test::render_assets();
    auto world = morvek_test::render_world(assets);
    // The model set starts empty and gets its item models alone, which avoids the cost and the GPU
    // device of a full set.
    render::Models models;
    std::vector<render::ModelSource> list;
    // The parts of all item numbers are gathered in one list under names such as items/7, and then
    // built together in a single call.
    for (const auto& [number, parts] : assets.items.models)
        for (auto& s : render::sources("items/" + std::to_string(number), parts, 4)) list.push_back(std::move(s));
    models.items = render::build(assets.items.vram, std::move(list), model_set_graphics()).value();
    for (size_t i = 0; i < 64; ++i) {
        // The four kinds take turns, 16 of each. They are different alternatives of one variant,
        // so a field is set through std::get right after that alternative has been stored.
        items::State state_of;
        switch (i % 4) {
            case 0: state_of = items::pickup::Pickup{}; std::get<items::pickup::Pickup>(state_of).item = 7; break;
            case 1:
                state_of = items::projectile::Projectile{};
                std::get<items::projectile::Projectile>(state_of).rotation = {0, int16_t(i * 64), 0};
                break;
            case 2: state_of = items::arrow::Arrow{}; std::get<items::arrow::Arrow>(state_of).flame = true; break;
            default: state_of = items::mine::Mine{}; break;
        }
        // The place is written to whichever member the kind has, a transform or a flight. The test
        // is made at compile time, so a kind without one of them does not need it to compile.
        // Items stand 50 units apart, from x 0 to 3,150, all 3,000 ahead.
        std::visit([&](auto& item) {
            if constexpr (requires { item.transform; }) item.transform.translation = {int32_t(i * 50), 0, 3000};
            if constexpr (requires { item.flight; }) item.flight.position = {int32_t(i * 50), 0, 3000};
        }, state_of);
        // The state is moved into the entry, so it must be complete by now. Each entry gets its
        // own model index, from 0 to 63.
        world.items.entries.push_back(items::Entry{.model = i, .state = std::move(state_of)});
    }
    render::Builder b;
    for (auto _ : state) {
        b.mesh.clear();
        b.surfaces.clear();
        const auto drawn = models.loose_items(world, assets, world.scene, b);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.mesh.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(Morvek2RenderLooseItems);

}  // namespace

// ---- A gameplay frame's geometry and the motion inputs ----------------------
//
// 40 drawn guards of 15 parts behind the cast, each with a sword and a blob
// shadow, drawn as one frame; the motion inputs of an update with no bound
// part (which must return before copying the scene) and with every body
// part bound.

#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"

namespace {

// The buffers go round in a circle: they are moved into the geometry call, come back inside its
// result and are taken out for the next iteration. The first iteration therefore starts with empty
// buffers and later ones with used ones.
void Morvek2RenderFrameGeometry(benchmark::State& state) {
    const morvek_test::DrawnCast cast = morvek_test::drawn_cast(40);
    const morvek_test::CastModels set(cast);
    morvek_pc::settings::Graphics graphics;
    graphics.fog = false;
    render::Inputs inputs;
    for (auto _ : state) {
        auto g = set.models.geometry(cast.world, cast.assets, cast.frame, graphics, std::move(inputs));
        benchmark::DoNotOptimize(g.ok());
        // The scene drawing hands the buffers back.
        inputs = render::Inputs{};
        // On failure there is no geometry to take buffers from, so the next iteration starts with
        // the fresh inputs set just above.
        if (g.ok()) {
            inputs.mesh = std::move(g->mesh);
            inputs.output = std::move(g->effects.vertices);
        }
    }
    // The rate counts all agents of the world, which takes in the cast as well as the 40 guards.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cast.world.agents.size()));
}
BENCHMARK(Morvek2RenderFrameGeometry);

void Morvek2RenderMotionInputs(benchmark::State& state) {
    const bool bound = state.range(0) != 0;
    morvek_test::DrawnCast cast = morvek_test::drawn_cast(40);
    const auto session = morvek_pc::morvek2::native::Session::from_parts(
        cast.world, cast.assets, std::make_shared<const morvek_pc::morvek2::native::Bank>());
    // The cast takes over the session's assets before the model set is built from it. Rules and
    // meshes are found by the identity of a part's geometry, so the set and the session have to
    // refer to the same parts.
    cast.assets = session.assets;
    morvek_test::CastModels set(cast);
    if (bound) {
        // One rule serves for every part: about the y axis, with an end of 10 and a limit of 5.
        morvek_pc::visuals::motion::BoundRule rule;
        rule.rule.axis = {0, 1, 0};
        rule.rule.end = 10;
        rule.rule.limit = 5;
        // Walks the rigs by the names in the model set. The lookup with at throws if a name has no
        // rig, so both must come from the same cast.
        for (auto& [name, meshes] : set.models.actors)
            for (const auto& part : session.assets.rigs.at(name)->parts)
                meshes.bound_rules[morvek_pc::visuals::models::identity(part.geometry)] = {rule};
    }
    morvek_pc::settings::motion::Motion motion;
    motion.hair = true;
    for (auto _ : state) {
        auto inputs = set.models.motion_inputs(session, motion);
        benchmark::DoNotOptimize(inputs.ok());
    }
}
BENCHMARK(Morvek2RenderMotionInputs)->ArgName("bound")->Arg(0)->Arg(1);

}  // namespace

// ---- The camera pass of a gameplay frame ------------------------------------
//
// The scene drawing's per-frame cost a player sees: `update_dynamic` and
// `draw_camera` of the drawn cast's frame with 40 guards (its geometry
// built once, a copy handed in each frame) on the synthetic checkered
// stage, at 1280 × 720 on llvmpipe through the game camera; beside it the
// main game's frame of the kit's full cast at the same size (its characters
// refilled, then the lit draw). Both wait for the GPU each frame.

#include "assets/morvek2/level.h"
#include "bench/mesa.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"

namespace {

constexpr morvek_pc::renderer::Size kSceneSize{1280, 720};
// Repeats the numbers of kSceneSize, about 1.778. If the size changes, this has to change with it
// or the picture is stretched.
constexpr float kSceneAspect = 1280.0f / 720.0f;

// The geometry is built once and kept as a master. Creating the drawing and each frame after it
// get a copy of their own, so the master stays whole for the next copy and for the counters.
void Morvek2RenderScenePass(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const morvek_test::DrawnCast cast = morvek_test::drawn_cast(40);
    const morvek_test::CastModels set(cast);
    morvek_pc::settings::Graphics graphics;
    graphics.fog = false;
    auto built = set.models.geometry(cast.world, cast.assets, cast.frame, graphics, {});
    if (!built.ok()) return state.SkipWithError(built.error().c_str());
    render::Geometry source = std::move(built.value());
    const auto stage = morvek_test::synthetic_stage();
    // The stage is added to the scenery before the first copy is taken, because the drawing is
    // created from that copy.
    source.scenery.insert(source.scenery.end(), stage.begin(), stage.end());
    morvek_test::LitFrame frame(gl->adapter, kSceneSize, morvek_test::stage_vram());
    // The renderer gets its settings before the scene drawing is created with it, and they are the
    // same ones the geometry was built with.
    frame.renderer.configure(graphics);
    render::Geometry first = source;
    render::SceneDrawing scene = render::SceneDrawing::create(first, frame.renderer, cast.assets.level);
    const glm::mat4 clip = render::game_projection(cast.world.camera.view, kSceneAspect);
    for (auto _ : state) {
        // Copying the master is left out of the time, since the benchmark is about the update and
        // the drawing.
        state.PauseTiming();
        render::Geometry next = source;
        state.ResumeTiming();
        scene.update_dynamic(next, frame.renderer);
        if (!scene.draw_camera(clip, frame.view, frame.renderer).ok()) return state.SkipWithError("draw failed");
        // The wait is inside the loop, so an iteration includes the rendering itself and frames do
        // not pile up in the queue.
        frame.renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
    // Characters are an indexed mesh, so triangles are counted from the indices. Effects have no
    // indices, and there three vertices make one.
    state.counters["character_triangles"] = double(source.mesh.indices.size() / 3);
    state.counters["effect_triangles"] = double(source.effects.vertices.size() / 3);
}
BENCHMARK(Morvek2RenderScenePass)->Unit(benchmark::kMillisecond);

void Morvek2RenderMainGameFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    morvek_test::LitFrame frame(gl->adapter, kSceneSize, game.assets.vram);
    frame.renderer.configure(morvek_pc::settings::Graphics{});
    // The stage does not change, so it is uploaded once. Characters begin as an empty mesh that
    // the loop refills, while the effects mesh stays empty and is passed to fill its place in the
    // draw.
    auto stage = frame.renderer.upload(rm::stage(game, game.math, nullptr));
    auto characters = frame.renderer.upload({});
    auto effects = frame.renderer.upload_effects({});
    const glm::mat4 clip = morvek_pc::renderer::game_camera(game.view, kSceneAspect);
    // Declared outside the loop so that the count of the last frame is left for the counter.
    size_t triangles = 0;
    for (auto _ : state) {
        // The vertices are built from the game state within the timed part. This frame thus
        // includes geometry work that the scene pass benchmark does before its loop.
        std::vector<rm::Vertex> cast = rm::characters(game, nullptr);
        triangles = cast.size() / 3;
        frame.renderer.update_mesh(characters, cast);
        if (!frame.renderer.draw_lit(frame.view, clip, {{&stage}, {&characters}, {}}, &effects, {}, {}).ok())
            return state.SkipWithError("draw failed");
        frame.renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
    state.counters["character_triangles"] = double(triangles);
}
BENCHMARK(Morvek2RenderMainGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Wounds: one tick over 60 actors, and the frame's blood geometry -------

#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/wounds.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/blood.h"

namespace {

// The drawn cast grown to 60 actors as a session, with its model set and
// an environment, wounds and gushes wanted.
struct WoundCrowd {
    // Members are initialised in the order of their declaration, so the session is made first and
    // the model set second. Both read the cast, which is why it is passed to the session without
    // being moved.
    morvek_pc::morvek2::native::Session session;
    morvek_test::CastModels set;
    render::environment::Environment environment;
    render::wounds::Wounds wounds;
    morvek_pc::settings::blood::Blood settings;

    explicit WoundCrowd(morvek_test::DrawnCast cast)
        : session(morvek_pc::morvek2::native::Session::from_parts(
              cast.world, cast.assets, std::make_shared<const morvek_pc::morvek2::native::Bank>())),
          // The rigs are shared with the session's assets: the body meshes
          // match the parts the walk hands on.
          set(cast) {
        settings.model_stains = true;
        settings.death_gush = 100;
        settings.weapons = true;
    }
};

constexpr size_t kWoundCrowd = 56;  // and the cast's four: 60 actors

// The common tick: nobody hurt, nothing bleeding, so no walk over the
// actors; and a tick in which two guards take a wound.
void Morvek2WoundsTick(benchmark::State& state) {
    const bool wounded = state.range(0) != 0;
    WoundCrowd crowd(morvek_test::wound_cast(kWoundCrowd, false));
    auto& world = crowd.session.world;
    // Slots 0 to 3 belong to the cast, so these are the first two guards behind it.
    const std::array<size_t, 2> hurt{4, 5};
    for (const size_t slot : hurt) world.agents[slot].actor.state = morvek_core::morvek2::actor::State::Hurt;
    // It is raised before use, so the first tick is 101. A new number in each iteration keeps the
    // call from seeing the same tick twice.
    uint32_t t = 100;
    for (auto _ : state) {
        world.tick = ++t;
        // Wounds from the last iteration are removed first, otherwise the list would grow by two
        // with each wounded tick.
        crowd.session.contacts.wounds.clear();
        // Health is 899 on tick 101 and falls by one per tick to 101 on tick 899. On tick 900 it
        // goes back to 1,000, so it stays well above zero however long the run is.
        if (wounded)
            for (const size_t slot : hurt) {
                // Falling hit points, with a blood event every tick.
                world.agents[slot].actor.health = int16_t(1000 - int32_t(t % 900));
                crowd.session.contacts.wounds.push_back({slot, world.instances[slot].rig.joints[1], {0, -100, 0}});
            }
        auto status = crowd.wounds.tick(crowd.session, crowd.set.models, crowd.environment, crowd.settings);
        benchmark::DoNotOptimize(status.ok());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Morvek2WoundsTick)->ArgName("wounded")->Arg(0)->Arg(1);

// One frame's blood geometry with 20 coated parts to find in the walk.
void Morvek2WoundsGeometry(benchmark::State& state) {
    WoundCrowd crowd(morvek_test::wound_cast(kWoundCrowd, false));
    const auto& world = crowd.session.world;
    auto& blood = crowd.environment.blood;
    // Slots 4 to 23 are the 20 guards that come right after the cast.
    for (size_t slot = 4; slot < 24; ++slot) {
        const auto& instance = world.instances[slot];
        // A coating is found by the actor's kind together with the scene nodes of its root and of
        // joint 1. Here an entry with default values is stored under that key, since its presence
        // is what the walk looks for.
        blood.weapons.coatings[render::part_key(world.agents[slot].actor.definition_kind(), instance.rig.root,
                                                instance.rig.joints[1])] = {};
    }
    for (auto _ : state) {
        auto g = render::wounds::geometry(blood, crowd.session, crowd.set.models, nullptr, nullptr, std::nullopt,
                                          std::nullopt, 1.0f);
        benchmark::DoNotOptimize(g.ok());
    }
}
BENCHMARK(Morvek2WoundsGeometry);

}  // namespace

// The visual environment and the lighting: one tick's advance replaying 16
// contacts and 200 blood events (per update), a 30-tick catch-up after a
// jump, and the frame's source selection over 300 candidates (per display
// frame).
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/lighting.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/renderer_frames.h"

namespace {

namespace env = morvek_pc::morvek2::native::render::environment;
namespace fx = morvek_core::morvek2::effects;

// The history ends on this tick and the environment is advanced to it, so both read the same
// constant.
constexpr uint64_t kEnvironmentTick = 1000;

// 30 ticks of 16 contacts each and 200 blood events, half of them pools.
morvek_pc::morvek2::native::contact::History busy_contact_history() {
    morvek_pc::morvek2::native::contact::History h;
    // Covers ticks 971 to 1,000, both included, and records them in rising order.
    for (uint64_t t = kEnvironmentTick - 29; t <= kEnvironmentTick; ++t) {
        fx::Frame frame;
        for (int32_t i = 0; i < 16; ++i) {
            const morvek_core::math::Vector3<int32_t> at{i * 100, 0, int32_t(t)};
            // The remainder by 3 picks the kind, which gives 6 sparks, 5 splashes and 5 ripples
            // per tick. The tick is the z coordinate, so contacts of different ticks do not fall
            // on the same spot.
            if (i % 3 == 0) frame.contacts.push_back(fx::contact::Spark{at, i % 2 == 0});
            if (i % 3 == 1) frame.contacts.push_back(fx::contact::Splash{at, int16_t(i * 200)});
            if (i % 3 == 2) frame.contacts.push_back(fx::contact::Ripple{at, i * 10});
        }
        h.record(t, frame);
    }
    for (uint64_t i = 0; i < 200; ++i) {
        fx::surface::Quad q;
        // Odd marks are pools and even ones splats, 100 of each.
        q.mark = i % 2 ? fx::surface::Mark::Pool : fx::surface::Mark::Splat;
        q.sprite = uint8_t(i % 5);
        q.position = {int32_t(i) * 300, 0, 0};
        q.corners = {{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}}};
        h.blood.marks.emplace_back(i + 1, i + 1, morvek_pc::morvek2::native::contact::blood::Phase::Appeared, q);
    }
    // Matches the number of the last mark, as the loop numbers them from 1 to 200. It has to
    // follow if the count changes.
    h.blood.sequence = 200;
    return h;
}

morvek_pc::settings::Graphics busy_graphics() {
    morvek_pc::settings::Graphics g;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    g.effects.sparks = g.effects.splashes = g.effects.leaves = true;
    g.blood.death = g.blood.ground = morvek_pc::settings::blood::Style::Modern;
    return g;
}

void Morvek2EnvironmentAdvance(benchmark::State& state) {
    // Must not exceed kEnvironmentTick, because the subtraction below is unsigned and would wrap.
    // The registered value 1,000 takes the clocks back to exactly 0, far before the 30 ticks in
    // the history.
    const uint64_t behind = uint64_t(state.range(0));
    morvek_test::VisualStage stage;
    morvek_test::RecordedRenderer r;
    env::Environment e =
        env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures).value();
    const auto history = busy_contact_history();
    const auto g = busy_graphics();
    const env::Inputs in = stage.inputs(kEnvironmentTick, &history);
    // A first advance outside the timing brings the environment up to tick 1,000, so the loop does
    // not measure its start from nothing.
    e.advance(in, g);
    for (auto _ : state) {
        // Back by `behind` ticks, every blood event not yet replayed.
        e.last_tick = e.contact.last_tick = e.blood.last_tick = kEnvironmentTick - behind;
        // The footprints keep a tick of their own. It goes back together with the other three, so
        // that no part takes tick 1,000 for already done.
        e.footprints.begun = kEnvironmentTick - behind;
        // The marks are numbered from 1, so a cursor of 0 puts all 200 back in line to be
        // replayed.
        e.blood_cursor = 0;
        // Ripples from the last replay are dropped, otherwise they would pile up over the
        // iterations and slow the later ones.
        e.contact.ripples.clear();
        e.advance(in, g);
        benchmark::DoNotOptimize(e.blood.pools.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Morvek2EnvironmentAdvance)->ArgName("behind")->Arg(1)->Arg(1000);

void Morvek2LightingNamedSources(benchmark::State& state) {
    namespace lighting = morvek_pc::morvek2::native::render::lighting;
    lighting::Lighting l;
    for (int i = 0; i < 100; ++i) {
        // Scatters the sources between -10,000 and 9,999 in a way that is the same on each run.
        // For i = 1 it gives -2,081, and for i = 3 it gives 23,757 % 20,000 - 10,000 = -6,243.
        const float x = float((i * 7919) % 20000) - 10000.0f;
        l.lamps.push_back({"Lamp", {0, {x, -300, float(i) * 50}, {1, 0.8f, 0.6f}, 12000, false}});
        l.fires.push_back({-x, -400, float(i) * 70});
        l.emitters.push_back({"Explosion", {0, {x, 0, -x}, {1, 0.43f, 0.12f}, 9000, false}});
    }
    // A single transient joins the 100 lamps, 100 fires and 100 emitters, so the fourth list is
    // not empty either.
    l.transients = {{"Spark", {0, {0, 0, 0}, {1, 1, 1}, 500, false}}};
    morvek_pc::settings::Lighting s;
    s.enabled = true;
    for (auto _ : state) {
        // The reference point is made anew in each iteration, so a call that changes it cannot
        // influence the next one.
        lighting::Point reference{100, 0, 200};
        const auto sources = l.named_sources(s, reference);
        benchmark::DoNotOptimize(sources.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 300);
}
BENCHMARK(Morvek2LightingNamedSources);

}  // namespace

// ---- The gameplay drawing --------------------------------------------------
//
// A display frame of the drawn session with 40 guards behind the cast at
// 1280 × 720 on Mesa: `Drawing::update` and `draw` (the figure the user
// notices, beside the main game's frame of the same size in
// Morvek2RenderMainGameFrame); and `Drawing::tick` per display frame (a tick
// already seen: the motion is skipped) and per update (the session stepped
// outside the timing).

#include "bench/mesa.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/presets.h"
#include "tests/support/lit_frame.h"

namespace {

// The asset pack is switched off here too, so the drawing is built from the fixture's own textures
// and models.
morvek_pc::settings::Graphics drawing_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    return graphics;
}

void Morvek2DrawingFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    auto session = morvek_test::drawn_session(40);
    morvek_test::LitFrame frame(gl->adapter, {1280, 720}, *session.assets.level.vram);
    const auto graphics = drawing_graphics();
    // The renderer and the drawing get the same settings, and the renderer gets them first because
    // the drawing is created with it.
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    if (!drawing.ok()) {
        state.SkipWithError(drawing.error().c_str());
        return;
    }
    for (auto _ : state) {
        // The update has to come before the draw, which shows what the update prepared. Both
        // results are checked together afterwards, and the message of a failed update is preferred
        // as it is the earlier cause.
        const auto updated = drawing->update(session, frame.renderer, nullptr);
        const auto drawn = drawing->draw(frame.view, frame.renderer);
        if (!updated.ok() || !drawn.ok()) {
            state.SkipWithError((updated.ok() ? drawn.error() : updated.error()).c_str());
            break;
        }
        frame.renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
    state.counters["actors"] = double(session.world.agents.size());
    // A rate counter is divided by the measured time, which turns the number of iterations into
    // frames per second.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Measured in wall-clock time, because CPU time leaves out what the calling thread spends waiting
// for the GPU or for rendering on other threads.
BENCHMARK(Morvek2DrawingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void Morvek2DrawingTick(benchmark::State& state) {
    const bool per_update = state.range(0) != 0;
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    // With the clips its actors play, so that it steps.
    auto session = morvek_test::moving_drawn_session(40);
    morvek_test::LitFrame frame(gl->adapter, {320, 240}, *session.assets.level.vram);
    const auto graphics = drawing_graphics();
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    if (!drawing.ok()) {
        state.SkipWithError(drawing.error().c_str());
        return;
    }
    for (auto _ : state) {
        // Without this step the session stays on one tick, so the drawing keeps seeing a tick it
        // already knows. With it, each call gets a session that has moved on.
        if (per_update) {
            state.PauseTiming();
            const auto stepped = session.step(0);
            // The clock is started again before the result is checked, so pause and resume stay
            // paired on the error path too.
            state.ResumeTiming();
            if (!stepped.ok()) {
                state.SkipWithError(stepped.error().c_str());
                break;
            }
        }
        const auto ticked = drawing->tick(session, graphics);
        if (!ticked.ok()) {
            state.SkipWithError(ticked.error().c_str());
            break;
        }
    }
}
BENCHMARK(Morvek2DrawingTick)->ArgName("per_update")->Arg(0)->Arg(1);

}  // namespace

// ---- Cutscene drawing: the model set, posing, the frame and the animated refresh

#include "pc/morvek2/native/render/story.h"
#include "pc/morvek2/native/story.h"
#include "pc/settings/presets.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

morvek_pc::settings::Graphics cutscene_bench_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    return graphics;
}

// The fixture cutscene with `actors` actors wearing model 12, stepped once.
morvek_pc::morvek2::native::story::Story cutscene_bench_story(size_t actors) {
    auto story = morvek_test::cutscene_host();
    // The script is filled up by repeating its last actor, so it must hold at least one. A script
    // that is already long enough is left as it is.
    auto& list = story.resources.script.actors;
    while (list.size() < actors) list.push_back(list.back());
    // The playback is created from the resources after the actors were added. Created earlier, it
    // would have been made from the shorter list.
    story.playback = morvek_core::morvek2::story::playback::Playback::create(story.resources, 7);
    (void)story.step(true);
    return story;
}

// What a player waits for when a cutscene starts.
void Morvek2CutsceneModelSet(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto story = cutscene_bench_story(2);
    morvek_test::LitFrame frame(gl->adapter, {320, 240}, *story.stage.vram);
    for (auto _ : state) {
        // The models are made and released within the iteration, so both count towards the time.
        auto built = render::story::models::Models::create(story, cutscene_bench_graphics(), frame.renderer);
        if (!built.ok()) {
            state.SkipWithError(built.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(built->models.size());
    }
}
BENCHMARK(Morvek2CutsceneModelSet)->Unit(benchmark::kMillisecond);

// Per display frame: 8 actors posed, all through a body override.
void Morvek2CutsceneActors(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto story = cutscene_bench_story(8);
    morvek_test::LitFrame frame(gl->adapter, {320, 240}, *story.stage.vram);
    auto built = render::story::models::Models::create(story, cutscene_bench_graphics(), frame.renderer);
    if (!built.ok()) {
        state.SkipWithError(built.error().c_str());
        return;
    }
    morvek_pc::visuals::appearance::Appearance body;
    // The replacement body has 15 parts. Its meshes are prepared from these parts and stored
    // beside them before the whole is moved into the player below.
    body.parts = morvek_test::render_rig(15);
    auto meshes = render::prepare(*story.stage.vram, render::sources("actors/body", body.parts, render::kActorKind),
                                  cutscene_bench_graphics());
    if (!meshes.ok()) {
        state.SkipWithError(meshes.error().c_str());
        return;
    }
    body.meshes = std::move(*meshes);
    // The appearance is moved in and must not be used afterwards. The parts of the model it stands
    // in for are passed along with it.
    auto player = render::custom::Player::from_appearance(
        std::move(body), story.resources.models.at(morvek_test::kCutsceneBody).parts, frame.renderer);
    if (!player.ok()) {
        state.SkipWithError(player.error().c_str());
        return;
    }
    // The player is stored under the number of the model that the actors wear, which is how posing
    // finds it. An emplace leaves an existing entry alone, so this relies on the set having none
    // for that model.
    built->players.emplace(morvek_test::kCutsceneBody, std::move(*player));
    for (auto _ : state) {
        for (size_t i = 1; i < story.resources.script.actors.size(); ++i) {
            auto posed = built->actor(story, i, nullptr);
            if (!posed.ok()) {
                state.SkipWithError(posed.error().c_str());
                return;
            }
            // The result holds an optional, so an actor without a pose is not an error.
            benchmark::DoNotOptimize(posed->has_value());
        }
    }
}
BENCHMARK(Morvek2CutsceneActors);

// Per display frame: the drawing's update and the camera pass, 8 actors at
// 1280 × 720.
void Morvek2CutsceneFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto story = cutscene_bench_story(8);
    morvek_test::LitFrame frame(gl->adapter, {1280, 720}, *story.stage.vram);
    // This has to come first, because the drawing below is created with the settings read back
    // from the renderer.
    frame.renderer.configure(cutscene_bench_graphics());
    auto drawing = render::story::Drawing::create(story, frame.renderer.graphics, frame.renderer);
    if (!drawing.ok()) {
        state.SkipWithError(drawing.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto updated = drawing->update(story, frame.renderer, nullptr);
        // The draw is skipped when the update failed. As both use one variable, the check below
        // reports whichever step went wrong.
        if (updated.ok()) updated = drawing->draw(frame.view, frame.renderer);
        if (!updated.ok()) {
            state.SkipWithError(updated.error().c_str());
            break;
        }
    }
}
BENCHMARK(Morvek2CutsceneFrame)->Unit(benchmark::kMillisecond);

// Per cutscene texture event: one region changed and re-bound.
void Morvek2CutsceneAnimatedRefresh(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    auto story = cutscene_bench_story(2);
    morvek_test::LitFrame frame(gl->adapter, {320, 240}, *story.stage.vram);
    auto built = render::story::models::Models::create(story, cutscene_bench_graphics(), frame.renderer);
    // A set without animated textures would leave the loop refreshing an empty list, so that
    // counts as a failure as well.
    if (!built.ok() || built->animated.empty()) {
        state.SkipWithError(built.ok() ? "nothing animated" : built.error().c_str());
        return;
    }
    // A reference into the story, so the change in the loop reaches the memory that the refresh
    // reads.
    auto& vram = story.resources.models.at(morvek_test::kCutsceneBody).vram;
    const auto region = built->animated[0].materials[0].region;
    uint64_t revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Memory is addressed in rows of 1,024 words. With u and v both 0 this is word 10 × 1,024
        // + 64 + 6 = 10,310. The exclusive or flips the low five bits, so the word switches
        // between two values and differs from the last refresh each time.
        vram.pixels.set(size_t(region.v + 10) * 1024 + 64 + region.u + 6, uint16_t(vram.pixels[size_t(region.v + 10) * 1024 + 64 + region.u + 6] ^ 0x001F));
        // The revision goes up with the pixel change, starting at 1, and tells the refresh that
        // this model's memory is new. Edit and revision are both made while the clock is paused.
        story.revisions[morvek_test::kCutsceneBody] = ++revision;
        state.ResumeTiming();
        const auto refreshed = render::story::models::refresh_animated(built->animated, story, frame.renderer);
        if (!refreshed.ok()) {
            state.SkipWithError(refreshed.error().c_str());
            break;
        }
    }
}
BENCHMARK(Morvek2CutsceneAnimatedRefresh);

}  // namespace
