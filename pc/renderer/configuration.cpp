/*
 * Turns graphics settings and a size into a key of switches, compares it with the key of what the
 * renderer has, and rebuilds only the parts that differ. A context copies what it needs from the
 * renderer, builds the parts in a fixed order into a prepared set, and that set is then moved into
 * the renderer. Configuring and resizing do this at once. Configuring beside spreads it over calls
 * of advance: the parts, a wait for the device, one warm-up step per call, the staged shadow maps,
 * then the installation. Until then the old look stays in use, and the progress lives in the
 * building member.
 */
#include "pc/renderer/configuration.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

#include "pc/renderer/frame_camera.h"

namespace morvek_pc::renderer::configuration {

using settings::blood::Style;
using settings::weather::WeatherMode;

namespace {

// New attachments or switches build the chain anew for the depth view
// in use; with post-processing off there is none.
void build_post(const Context& c, bool attachments_built, Prepared& p) {
    // The chain is made for one depth view, so new attachments always replace it. Turning
    // post-processing on or off needs no test here, because that builds new attachments as well.
    if (!attachments_built && c.key.occlusion == c.old_key.occlusion && c.key.heat_shimmer == c.old_key.heat_shimmer)
        return;
    if (!c.key.post_processing) {
        // The outer optional says that this part changed, the inner one whether it exists. An
        // engaged outer with an empty inner makes apply remove the renderer's chain; leaving the
        // outer empty would keep the old one. The builders below follow the same rule.
        p.post.emplace();
        return;
    }
    p.post.emplace(post::Post::create(c.device, c.surface_format, c.key.size, c.key.samples, c.depth_view, c.graphics,
                                      c.gl));
}

// 5 and 6. The blood composition and cache draw with the scene's formats
// and module, so a new pipeline set builds them again.
void build_blood_composite(const Context& c, bool pipelines_built, Prepared& p) {
    if (!pipelines_built && c.key.blood_composite == c.old_key.blood_composite) return;
    p.blood_composite.emplace();
    if (c.key.blood_composite) p.blood_composite->emplace(decals::composite::Composite::create(c));
}
void build_blood_cache(const Context& c, bool pipelines_built, Prepared& p) {
    if (!pipelines_built && c.key.blood_cache == c.old_key.blood_cache) return;
    p.blood_cache.emplace();
    if (c.key.blood_cache) p.blood_cache->emplace(decals::cache::Cache::create(c));
}

// Its pipelines draw with the scene's options and targets: a new
// pipeline set builds it anew.
void build_wet_lighting(const Context& c, bool pipelines_built, Prepared& p) {
    if (!pipelines_built && c.key.wet_lighting == c.old_key.wet_lighting) return;
    if (!c.key.wet_lighting) {
        p.wet_lighting.emplace();
        return;
    }
    p.wet_lighting.emplace(wet_lighting::WetLighting::create(c));
}

}  // namespace

Facts Facts::of(const Renderer& renderer) {
    return {renderer.sample_counts, renderer.coverage_supported, renderer.gl};
}

Key Key::create(const Renderer& renderer, const settings::Graphics& graphics, Size size) {
    return derive(Facts::of(renderer), graphics, size);
}

// Depends on nothing but its arguments, so the old and the new key can be compared switch by
// switch. A setting that needs a rebuild must show up in the key, or changing it rebuilds nothing.
Key Key::derive(const Facts& facts, const settings::Graphics& g, Size size) {
    Key k;
    k.size = size;
    const auto& counts = facts.sample_counts;
    // A sample count that is not offered falls back to 1, not to the nearest: 8 asked with 1 and 4
    // offered gives 1.
    k.samples = std::find(counts.begin(), counts.end(), g.samples) != counts.end() ? g.samples : 1;
    const bool post = g.post.enabled;
    const auto mode = g.weather.mode;
    const bool weather = mode != WeatherMode::Original;
    const bool rain = mode == WeatherMode::Rain || mode == WeatherMode::Rainstorm;
    const bool lit = g.lighting.enabled || g.sky.enabled;
    const bool modern_blood = g.blood.death == Style::Modern || g.blood.ground == Style::Modern;

    auto& o = k.options;
    o.magnification = g.magnification;
    o.detail = g.surface_detail;
    // Mipmaps outrank bilinear: with both set the value is 2.
    o.filtering = g.mipmaps ? 2 : g.bilinear ? 1 : 0;
    o.lighting = lit;
    o.hdr = post;
    o.weather = weather;
    o.rain = rain;
    o.water = g.water.enabled;
    // Needs a single-sampled scene with post-processing, a weather other than the original, and
    // shadowed lights with a source size. Wet lighting below takes over this whole condition, so a
    // change here moves both.
    o.coarse_shadows = weather && k.samples == 1 && post && g.lighting.enabled && g.lighting.source_size != 0 &&
                       g.lighting.shadows;
    // Excludes coarse shadows, since this needs at least 2 samples and they need exactly 1.
    o.weather_pipeline = k.samples >= 2 && post && rain && lit;
    o.adaptive_shadows = true;
    o.flame_motion = g.lighting.enabled && g.lighting.flame_motion != 0;

    k.post_processing = post;
    k.occlusion = post && g.post.occlusion != 0;
    k.heat_shimmer = post && g.lighting.enabled && g.lighting.count != 0 && g.lighting.heat_shimmer != 0;
    k.blood_composite = facts.coverage_supported && k.samples == 1 && post &&
                        (weather || g.lighting.enabled || g.sky.enabled) && modern_blood;
    // Unlike the composite, the cache also works with a multisampled scene and without weather,
    // lighting or sky, but not on GL.
    k.blood_cache = facts.coverage_supported && !facts.gl && post && modern_blood;
    k.wet_lighting = o.coarse_shadows && !facts.gl;
    return k;
}

// With post-processing the scene goes into a 16-bit float target and the chain writes the surface
// format afterwards; pipelines and targets must both use this choice to match.
gpu::TextureFormat colour_format(const Key& key, gpu::TextureFormat surface_format) {
    return key.post_processing ? gpu::TextureFormat::Rgba16Float : surface_format;
}

Context Context::create(const Renderer& renderer, const settings::Graphics& graphics, Size size) {
    Context c;
    c.device = renderer.device;
    c.scene_layout = renderer.scene_layout;
    c.lighting_layout = renderer.shadows.layout();
    c.materials_layout = renderer.materials.layout();
    c.module = renderer.scene_module;
    c.depth_view = renderer.depth_view;
    c.graphics = graphics;
    c.key = Key::create(renderer, graphics, size);
    // Describes what the renderer has now, so the context must be made before apply overwrites
    // graphics and size; afterwards both keys would agree and nothing would be rebuilt.
    c.old_key = Key::create(renderer, renderer.graphics, renderer.size);
    c.samples = c.key.samples;
    c.surface_format = renderer.surface_format;
    c.gl = renderer.gl;
    return c;
}

// Callable only on a context that is given up, because building replaces its module and depth view
// and a second run would start from those.
Prepared Context::build() && {
    Prepared p;
    for (size_t part = 0; part < kParts; ++part) build_part(part, p);
    return p;
}

// The parts must be built in rising order on the same context and the same prepared set. Part 0
// decides on the module and the pipelines, part 1 on the attachments, and the last branch reads
// from the set whether those were built, to decide what must follow them.
void Context::build_part(size_t part, Prepared& p) {
    const Key& now = key;
    const Key& was = old_key;
    const gpu::TextureFormat format = colour_format(now, surface_format);
    if (part == 0) {
        // Scene module.
        if (now.options != was.options) {
            // Kept in the context too, since the pipelines and the later parts are made from its
            // module whether or not it is new.
            module = now.options.shader(device, gl);
            p.module = module;
        }
        // Pipeline set.
        if (p.module || now.samples != was.samples || now.post_processing != was.post_processing)
            p.pipelines = pipelines::create(device, format, scene_layout, module, now.samples,
                                            now.options.weather_pipeline && !gl);
    } else if (part == 1) {
        // Attachments.
        if (now.size != was.size || now.samples != was.samples || now.post_processing != was.post_processing) {
            Attachments a;
            a.depth = Renderer::attachment(device, now.size, gpu::TextureFormat::Depth32Float, now.samples);
            if (now.samples >= 2) a.msaa = Renderer::attachment(device, now.size, format, now.samples);
            // The parts built after this one take the depth view from the context and must get the
            // new one.
            depth_view = a.depth;
            p.attachments = std::move(a);
        }
    } else {
        // 4 to 7.
        build_post(*this, p.attachments.has_value(), p);
        build_blood_composite(*this, p.pipelines.has_value(), p);
        build_blood_cache(*this, p.pipelines.has_value(), p);
        build_wet_lighting(*this, p.pipelines.has_value(), p);
    }
}

void Prepared::apply(Renderer& renderer, const settings::Graphics& graphics, Size size) {
    if (module) renderer.scene_module = std::move(*module);
    if (pipelines) renderer.pipelines = std::move(*pipelines);
    // The composition targets were made for the old size.
    if (attachments) {
        renderer.depth_view = std::move(attachments->depth);
        renderer.msaa_view = std::move(attachments->msaa);
        // Done before the new composite is moved in below, so targets that the warm-up has already
        // made for it survive.
        if (renderer.blood_composite) renderer.blood_composite->targets.reset();
    }
    // The post-processing chain, the blood composite and cache, wet
    // lighting.
    if (post) renderer.post = std::move(*post);
    if (blood_composite) renderer.blood_composite = std::move(*blood_composite);
    if (blood_cache) renderer.blood_cache = std::move(*blood_cache);
    if (wet_lighting) renderer.wet_lighting = std::move(*wet_lighting);
    const Key key = Key::create(renderer, graphics, size);
    renderer.samples = key.samples;
    renderer.coarse_shadows = key.options.coarse_shadows;
    renderer.adaptive_shadows = key.options.adaptive_shadows;
    // Size and graphics are what the next context derives its old key from, so they must change
    // together with the parts installed above.
    renderer.size = size;
    renderer.materials.configure(graphics);
    renderer.graphics = graphics;
}

}  // namespace morvek_pc::renderer::configuration

namespace morvek_pc::renderer {

namespace {

// Installs a rebuild and warms a new pipeline set up.
void install(Renderer& renderer, configuration::Prepared prepared, const settings::Graphics& graphics, Size size) {
    const bool new_set = prepared.pipelines.has_value();
    prepared.apply(renderer, graphics, size);
    if (!new_set) return;
    const configuration::Key key = configuration::Key::create(renderer, graphics, size);
    renderer.warm_up(configuration::colour_format(key, renderer.surface_format), key.samples);
}

}  // namespace

void Renderer::configure(const settings::Graphics& graphics) {
    // Drops a change being prepared beside; otherwise a later advance would install that older
    // request over this one.
    building.reset();
    complete();
    install(*this, configuration::Context::create(*this, graphics, size).build(), graphics, size);
}

void Renderer::resize(Size new_size) {
    // A copy, because apply assigns the member while the settings passed to it are still being
    // read.
    const settings::Graphics current = graphics;
    install(*this, configuration::Context::create(*this, current, new_size).build(), current, new_size);
    // A change prepared for the old size is prepared again for this one.
    if (building) configure_beside(building->graphics);
}

// Makes one step for each pipeline or pass that the prepared set brings, to be drawn into
// throwaway or future targets. The steps run after this method has returned, and twice: once
// beside and once on the renderer's own queue. They therefore capture handles by value, and take
// the renderer and the encoder as arguments.
std::vector<WarmStep> Renderer::warm_steps(configuration::Prepared& prepared, const settings::Graphics& asked,
                                          Size at) {
    const configuration::Key key = configuration::Key::create(*this, asked, at);
    const gpu::TextureFormat format = configuration::colour_format(key, surface_format);
    std::vector<WarmStep> steps;
    if (prepared.pipelines) steps = warm_steps(*prepared.pipelines, format, key.samples);
    // A new post-processing chain draws into a target of the window's
    // format, pass by pass.
    if (prepared.post && *prepared.post) {
        const post::Post& chain = **prepared.post;
        const gpu::TextureView output = post::target(device, at, surface_format);
        for (size_t i = 0; i < chain.pass_count(true); ++i)
            steps.push_back([chain, output, i](Renderer&, gpu::CommandEncoder& encoder) {
                chain.draw_pass(encoder, output, true, i);
            });
    }
    // The blood composition and the wet lighting draw into targets of the
    // frame's size; made now, the first frame that needs them keeps them.
    const gpu::TextureView depth = prepared.attachments ? prepared.attachments->depth : depth_view;
    std::optional<gpu::TextureView> scene_colour;
    // Made on first use and shared by the blood composite and the wet lighting. One sample is
    // right for both, as their keys demand a single-sampled scene.
    const auto colour_target = [&] {
        if (!scene_colour) scene_colour = attachment(device, at, format, 1);
        return *scene_colour;
    };
    // Three default vertices lie at one point, so the triangle has no area and serves only to make
    // the draw happen.
    const std::array<render_mesh::Vertex, 3> corners{};
    const auto triangle = std::make_shared<Mesh>(upload(corners));
    // Reads the groups from the renderer when the step runs, not when it is made, so a step uses
    // those in place at that moment. Group 3 is left to the steps that need one of their own.
    const auto bind_scene = [](Renderer& r, gpu::RenderPass& pass) {
        pass.set_bind_group(0, r.scene_bind_group);
        pass.set_bind_group(1, r.shadows.bind_group());
        pass.set_bind_group(2, r.materials.bind_group());
    };
    // The shadow faces' pipelines exist from the start but first draw when
    // a look turns shadows on.
    if (!shadow_faces_warmed && asked.lighting.enabled && asked.lighting.shadows) {
        const auto face = [&](gpu::TextureFormat target_format) {
            gpu::TextureDescriptor d;
            d.label = "Warm-up target";
            d.size = {8, 8, 1};
            d.format = target_format;
            d.usage = gpu::TextureUsage::RenderAttachment;
            return device.create_texture(d).create_view();
        };
        const gpu::TextureView face_depth = face(gpu::TextureFormat::Depth32Float);
        // When shadows are readable, a face also has a colour copy of its depth, cleared to 1 like
        // the depth itself; the pass must match the pipelines in this.
        const std::optional<gpu::TextureView> copy =
            shadows.readable() ? std::optional(face(gpu::TextureFormat::R32Float)) : std::nullopt;
        const auto pipelines = shadows.face_pipelines();
        // Only the first two pipelines get the triangle's vertex buffers, so the order of this
        // list matters.
        for (size_t i = 0; i < pipelines.size(); ++i)
            steps.push_back([face_depth, copy, triangle, pipeline = pipelines[i], streams = i < 2](
                                Renderer& r, gpu::CommandEncoder& encoder) {
                gpu::RenderPassDescriptor d;
                d.label = "Shadow face";
                d.depth_stencil_attachment = gpu::RenderPassDepthAttachment(face_depth, gpu::LoadOp::Clear, 1.0f);
                if (copy) d.color_attachments.emplace_back(*copy, std::nullopt, gpu::LoadOp::Clear, gpu::Color{1, 1, 1, 1});
                auto pass = encoder.begin_render_pass(d);
                pass.set_pipeline(pipeline);
                pass.set_bind_group(0, r.shadows.face_group(0));
                pass.set_bind_group(1, r.materials.bind_group());
                if (streams) triangle->buffers.bind(pass);
                pass.draw(3, 1, 0, 0);
                pass.end();
            });
    }
    // A multisampled scene resolves into its single-sampled target as its
    // pass ends, through a program the driver makes on the first resolve of
    // a format and sample count, for the sides the target has (a power of
    // two or not): small targets of the same kinds make it now.
    if (prepared.attachments && prepared.attachments->msaa) {
        // Only the kind of side matters: 1920 by 1024 becomes 3 by 1.
        const auto side = [](uint32_t n) { return std::has_single_bit(n) ? 1u : 3u; };
        const Size small{side(at.width), side(at.height)};
        const gpu::TextureView samples = attachment(device, small, format, key.samples);
        const gpu::TextureView resolved = attachment(device, small, format, 1);
        // The pass draws nothing; ending it is what causes the resolve.
        steps.push_back([samples, resolved](Renderer&, gpu::CommandEncoder& encoder) {
            auto pass = encoder.begin_render_pass({"Warm-up resolve", {{samples, resolved}}, std::nullopt});
            pass.end();
        });
    }
    // The rain haze's compute program exists from the start and first runs
    // when a look turns the haze on.
    if (rain_haze(asked, gl) && !rain_haze(graphics, gl))
        if (auto dispatch = shadows.rain_warm_dispatch(device))
            steps.push_back([dispatch = std::move(dispatch)](Renderer&, gpu::CommandEncoder& encoder) { dispatch(encoder); });
    if (prepared.blood_composite && *prepared.blood_composite) {
        auto& c = **prepared.blood_composite;
        // Made on the prepared composite itself, so they are installed with it and the first frame
        // need not make them.
        c.make_targets(device, at);
        const decals::composite::Targets t = *c.targets;
        // One 32-bit value for each of the three corners; vertex buffer slot 2 must be filled for
        // these pipelines.
        const gpu::Buffer identities = device.create_buffer(
            {"Warm-up identities", 3 * sizeof(uint32_t), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        const gpu::TextureView colour = colour_target();
        const auto draw = [triangle, identities, bind_scene](Renderer& r, gpu::RenderPass& pass,
                                                             const gpu::RenderPipeline& pipeline) {
            pass.set_pipeline(pipeline);
            bind_scene(r, pass);
            triangle->bind(pass);
            pass.set_vertex_buffer(2, identities);
            pass.draw(3);
        };
        steps.push_back([t, depth, draw, pipeline = c.coverage](Renderer& r, gpu::CommandEncoder& encoder) {
            auto pass = encoder.begin_render_pass(
                {"Blood coverage", {{t.opacity}, {t.identity}, {t.surface}}, {{depth, gpu::LoadOp::Load}}});
            draw(r, pass, pipeline);
            pass.end();
        });
        for (const gpu::RenderPipeline& pipeline : {c.composite, c.snow_composite})
            steps.push_back([t, depth, colour, draw, pipeline](Renderer& r, gpu::CommandEncoder& encoder) {
                auto pass = encoder.begin_render_pass(
                    {"Scene after blood coverage", {{colour, std::nullopt, gpu::LoadOp::Load}},
                     {{depth, gpu::LoadOp::Load}}});
                pass.set_bind_group(3, t.group);
                draw(r, pass, pipeline);
                pass.end();
            });
    }
    if (prepared.blood_cache && *prepared.blood_cache) {
        const auto& c = **prepared.blood_cache;
        const std::array<decals::cache::MaskVertex, 3> stamp{};
        const gpu::Buffer masks = device.create_buffer(
            {"Warm-up blood mask stamps", sizeof(stamp), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst},
            {reinterpret_cast<const uint8_t*>(stamp.data()), sizeof(stamp)});
        // Without layers there is no view to draw into, so the mask step is left out.
        if (!c.layer_views.empty())
            steps.push_back([layer = c.layer_views[0], masks, pipeline = c.mask_pipeline](Renderer&,
                                                                                       gpu::CommandEncoder& encoder) {
                auto pass = encoder.begin_render_pass({"Update retained blood mask", {{layer}}, std::nullopt});
                pass.set_pipeline(pipeline);
                pass.set_vertex_buffer(0, masks);
                pass.draw(3);
                pass.end();
            });
        // Drawn into the scene's colour target, multisampled or not.
        const gpu::TextureView colour = attachment(device, at, format, key.samples);
        const gpu::Buffer layers = device.create_buffer(
            {"Warm-up receiver layers", 3 * sizeof(uint32_t), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        for (const gpu::RenderPipeline& pipeline : {c.cached_blood, c.cached_snow_blood})
            steps.push_back([depth, colour, layers, triangle, bind_scene, group = c.group, pipeline](
                                Renderer& r, gpu::CommandEncoder& encoder) {
                auto pass = encoder.begin_render_pass({"Scene after blood coverage",
                                                       {{colour, std::nullopt, gpu::LoadOp::Load}},
                                                       {{depth, gpu::LoadOp::Load}}});
                pass.set_pipeline(pipeline);
                bind_scene(r, pass);
                pass.set_bind_group(3, group);
                triangle->bind(pass);
                pass.set_vertex_buffer(2, layers);
                pass.draw(3);
                pass.end();
            });
    }
    if (prepared.wet_lighting && *prepared.wet_lighting) {
        auto& w = **prepared.wet_lighting;
        const wet_lighting::Targets& t = w.prepare(device, at);
        const gpu::TextureView colour = colour_target();
        // The three pipelines share the same three targets and differ only in how they shade, so
        // each gets a pass of its own.
        for (const gpu::RenderPipeline& pipeline : {w.sky_pipeline, w.material_pipeline, w.fallback_pipeline})
            steps.push_back([t, depth, triangle, bind_scene, pipeline](Renderer& r, gpu::CommandEncoder& encoder) {
                auto pass = encoder.begin_render_pass({wet_lighting::kMaterialsPass,
                                                       {{t.diffuse}, {t.geometry}, {t.emission}},
                                                       {{depth, gpu::LoadOp::Load}}});
                pass.set_pipeline(pipeline);
                bind_scene(r, pass);
                triangle->bind(pass);
                triangle->draw(pass, 0, triangle->count);
                pass.end();
            });
        // No vertex buffer is bound here or in the next step: the three vertices come from the
        // shader. Group 3 holds what the passes before it wrote.
        steps.push_back([t, bind_scene, pipeline = w.prepare_pipeline](Renderer& r, gpu::CommandEncoder& encoder) {
            auto pass = encoder.begin_render_pass(
                {wet_lighting::kVisibilityPass, {{t.shadow_a}, {t.shadow_b}}, std::nullopt});
            pass.set_pipeline(pipeline);
            bind_scene(r, pass);
            pass.set_bind_group(3, t.geometry_group);
            pass.draw(3);
            pass.end();
        });
        steps.push_back([t, depth, colour, bind_scene, pipeline = w.light_pipeline](Renderer& r,
                                                                                     gpu::CommandEncoder& encoder) {
            auto pass = encoder.begin_render_pass({"Scene", {{colour}}, {{depth, gpu::LoadOp::Load}}});
            pass.set_pipeline(pipeline);
            bind_scene(r, pass);
            pass.set_bind_group(3, t.surfaces_group);
            pass.draw(3);
            pass.end();
        });
    }
    return steps;
}

void Renderer::configure_beside(const settings::Graphics& asked) {
    // Without a device that can build beside, or while pending is set, the change is made at once
    // and this call blocks.
    if (!device.can_build_beside() || pending) {
        configure(asked);
        return;
    }
    // The change being prepared, if any, is dropped: its work finishes
    // unseen.
    building.reset();
    Building b{asked, size, 0, std::make_shared<configuration::Prepared>()};
    b.context = std::make_shared<configuration::Context>(configuration::Context::create(*this, asked, size));
    building = std::move(b);
    build_next_part();
}

void Renderer::build_next_part() {
    Building& b = *building;
    // The device stays in this mode until told otherwise, so it is switched back right after the
    // part; what the frame itself creates must not go beside.
    device.build_beside(true);
    b.context->build_part(b.parts_built++, *b.prepared);
    device.build_beside(false);
    if (b.parts_built < configuration::Context::kParts) return;
    // An empty context tells advance and settle that all parts are made; from here on the steps
    // and the mark count.
    b.context.reset();
    b.steps = warm_steps(*b.prepared, b.graphics, b.size);
    // Every step beside first, so that the driver's cache holds the code of
    // each state when this thread draws it.
    if (!b.steps.empty()) {
        auto encoder = device.create_command_encoder("Warm-up beside");
        for (const WarmStep& step : b.steps) step(*this, encoder);
        device.submit_beside(encoder.finish());
    }
    // Taken after the submission, so advance's wait covers the warm-up drawn beside as well as the
    // parts.
    b.mark = device.build_mark();
}

// Draws the coming look's shadow maps with its own settings but the current daylight, weather and
// lights, while the installed maps stay in use. Must be called only while a change is being
// prepared, as it reads building without a test.
void Renderer::draw_staged_shadows(gpu::CommandEncoder& encoder, const glm::mat4& view_projection,
                                   std::span<const lighting::Light> lights, const shadows::ShadowCasters& casters) {
    Building& b = *building;
    // Set before the early return: advance takes it as the sign that lit frames are still coming,
    // and clears it.
    b.lit_since_advance = true;
    if (b.shadows_drawn) return;
    const configuration::Key key = configuration::Key::create(*this, b.graphics, b.size);
    auto lighting = frame_lighting(b.graphics, daylight ? &*daylight : nullptr, weather, clock, frame_delta);
    lighting.adaptive = key.options.adaptive_shadows;
    const uint32_t count = uint32_t(lights.size());
    if (!b.shadows) {
        b.shadows = shadows.staged(device, lighting, count, key.options.coarse_shadows);
        // When no separate maps are made there is nothing to wait for, so they count as drawn and
        // the change can go in.
        b.shadows_drawn = !b.shadows;
        return;
    }
    // Repeated on each call because the light count, the daylight and the weather may differ from
    // the last frame's.
    b.shadows->configure(device, lighting, count, key.options.coarse_shadows);
    shadows::Budget budget;
    b.shadows->draw(encoder, queue, lighting, view_projection, lights, casters, &budget);
    // A budget that still has faces waiting means another lit frame is needed.
    b.shadows_drawn = !budget.waiting;
}

void Renderer::settle() {
    if (!building) return;
    while (building->context) build_next_part();
    // Waits for the work beside so that advance need not turn back at its mark. No lit frame is
    // drawn during the loop that follows, so the change goes in even if its shadow maps are
    // unfinished.
    device.poll(gpu::PollMode::Wait);
    while (building) advance();
}

void Renderer::advance() {
    if (!building) return;
    // The change's objects are made a part a frame, then its programs wait
    // for the work beside.
    if (building->context) {
        build_next_part();
        return;
    }
    if (!device.built(building->mark)) return;
    Building& b = *building;
    // The driver made each program's code beside; a context of its own
    // still makes its copy on its first draw, from the driver's cache when
    // it keeps one: one step per call.
    const bool lit = std::exchange(b.lit_since_advance, false);
    // Each step gets its own encoder and submission, and the return leaves the next one to the
    // next call: 40 steps take 40 calls.
    if (b.warmed < b.steps.size()) {
        auto encoder = device.create_command_encoder("Warm-up");
        b.steps[b.warmed++](*this, encoder);
        queue.submit(encoder.finish());
        return;
    }
    // Then lit frames draw the new look's shadow maps (the first makes
    // them, each after draws a face), and it is installed once they are
    // drawn or when no lit frame comes to draw them.
    if (!b.staging) {
        // Waits one call, so that a frame drawn in between can set the lit flag. If none does, the
        // next call installs without the maps.
        b.staging = true;
        return;
    }
    if (lit && !b.shadows_drawn) return;
    // Moved out first, so that building is already empty while the change is applied; done keeps
    // its objects alive until the end of the method.
    Building done = std::move(*building);
    building.reset();
    // Called directly and not through install, as the steps have already drawn with the new
    // pipelines.
    done.prepared->apply(*this, done.graphics, done.size);
    // Partly drawn maps are dropped with done, and the renderer keeps the ones it has.
    if (done.shadows && done.shadows_drawn) shadows = std::move(*done.shadows);
    // Lets later calls of warm_steps leave out the shadow face steps.
    if (done.graphics.lighting.enabled && done.graphics.lighting.shadows) shadow_faces_warmed = true;
}

}  // namespace morvek_pc::renderer
