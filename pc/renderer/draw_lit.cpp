// One lit frame: every pass in a fixed order in one command encoder and one
// submission.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/renderer/effects.h"
#include "pc/renderer/frame_camera.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/sky.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_pc::renderer {

using settings::weather::WeatherMode;

namespace {

constexpr float kRadiansPerDegree = 0.0174533f;
constexpr float kRainFall = 380.0f;
constexpr float kSnowFall = 36.0f;

bool raining(WeatherMode mode) { return mode == WeatherMode::Rain || mode == WeatherMode::Rainstorm; }

bool snowing(WeatherMode mode) {
    return mode == WeatherMode::Snow || mode == WeatherMode::Snowstorm || mode == WeatherMode::Blizzard;
}

// The directional light's colours: neutral, a cool moon and a warm sun.
std::array<float, 3> directional_color(uint16_t color) {
    switch (color) {
        case 1: return {0.65f, 0.78f, 1.0f};
        case 2: return {1.0f, 0.85f, 0.65f};
        default: return {1.0f, 1.0f, 1.0f};
    }
}

bool has_vertices(const std::vector<Mesh*>& meshes) {
    return std::any_of(meshes.begin(), meshes.end(), [](const Mesh* m) { return m && m->count > 0; });
}

// Whether every material the mesh's faces carry shades as no material
// does, so that the programs without the material lookups draw it the same.
bool plain_materials(const Mesh& mesh, const materials::Materials& m) {
    return mesh.materials &&
           std::all_of(mesh.materials->begin(), mesh.materials->end(), [&](uint32_t i) { return m.plain(i); });
}

// Whether every material the mesh's faces carry reads a replaced image, so
// that the programs without the texture-memory path draw it the same.
bool replaced_materials(const Mesh& mesh, const materials::Materials& m) {
    return mesh.materials && !mesh.materials->empty() &&
           std::all_of(mesh.materials->begin(), mesh.materials->end(), [&](uint32_t i) { return m.replaced(i); });
}

// Of a pair of narrower entries, the one that draws the mesh as the general
// entry does; none when neither does.
const gpu::RenderPipeline* narrower(const Mesh& mesh, const materials::Materials& m, const gpu::RenderPipeline& plain,
                                    const gpu::RenderPipeline& replaced) {
    if (plain_materials(mesh, m)) return &plain;
    if (replaced_materials(mesh, m)) return &replaced;
    return nullptr;
}

// The member that culls back faces when the mesh has none that shows (and
// the set has that member), else `both`.
const gpu::RenderPipeline& sided(const Mesh& mesh, const gpu::RenderPipeline& both, const gpu::RenderPipeline& culled) {
    return (mesh.flags & pipelines::kTwoSidedFlags) == 0 && culled ? culled : both;
}

// Whole with `scenery`, or batch by batch when the weather pipeline exists
// (plain class 0 with it); any other mesh whole with `opaque`. The wet
// path has drawn the batched ones already. Plain scenery without pack
// materials takes `scenery_plain` instead of `scenery`, and scenery whose
// materials all read replaced images `scenery_replaced`; a mesh with no
// flag outside `kModelFlags` (a body) `model_plain` instead of `opaque`.
// Each of those but `opaque` culls back faces when no face of the mesh is
// double-sided or on the screen.
void draw_meshes(gpu::RenderPass& pass, const pipelines::Pipelines& p, const materials::Materials& m,
                 const std::vector<Mesh*>& meshes, bool skip_batched = false) {
    for (const Mesh* mesh : meshes) {
        if (!mesh || mesh->count == 0 || (skip_batched && mesh->batched)) continue;
        mesh->bind(pass);
        const gpu::RenderPipeline& scenery =
            !mesh->batched                       ? p.scenery
            : plain_materials(*mesh, m)          ? sided(*mesh, p.scenery_plain, p.scenery_plain_culled)
            : replaced_materials(*mesh, m)       ? sided(*mesh, p.scenery_replaced, p.scenery_replaced_culled)
                                                 : sided(*mesh, p.scenery, p.scenery_culled);
        if (!mesh->batched) {
            const bool model = (mesh->flags & ~pipelines::kModelFlags) == 0 && p.model_plain;
            pass.set_pipeline(model ? sided(*mesh, p.model_plain, p.model_plain_culled) : p.opaque);
            mesh->draw(pass, 0, mesh->count);
        } else if (!p.scenery_weather) {
            pass.set_pipeline(scenery);
            mesh->draw(pass, 0, mesh->count);
        } else {
            for (const auto& batch : mesh->batches) {
                pass.set_pipeline(batch.shading == 0 ? *p.scenery_weather : scenery);
                mesh->draw(pass, batch.start, batch.end);
            }
        }
    }
}

// Drawn in their order, background layers at the far plane paint over one
// another, so a software rasteriser shades every layer on every sky pixel.
// Where the last layer with solid faces goes first instead, each layer is
// held to one exact depth by a viewport depth range of no width (the far
// plane's own rounding varies by a step from face to face): that layer
// writes kCoveringDepth; the layers before it lie behind it at
// kCoveredDepth and fail the test, unshaded, wherever it covers them; its
// blended faces and the layers after it lie before it at kOverDepth. The
// scene's faces and effects end well short of the last 2^-20 of depth, so
// none of their tests changes, and the pixels are those of the old order.
constexpr float kCoveredDepth = 0x1.fffffep-1f;
constexpr float kCoveringDepth = 1.0f - 0x1p-21f;
constexpr float kOverDepth = 1.0f - 0x1p-20f;

// The background layer drawn first: the last with solid faces, when a
// layer or the sky is drawn before it.
std::optional<size_t> covering_layer(const std::vector<EffectMesh*>& layers, bool sky) {
    const auto drawn = [](const EffectMesh* layer) { return layer && layer->mesh.count > 0; };
    for (size_t i = layers.size(); i-- > 0;) {
        if (!drawn(layers[i]) || layers[i]->solid.empty()) continue;
        if (sky || std::any_of(layers.begin(), layers.begin() + long(i), drawn)) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

// The HUD and inspection overlays. The interface stands in front of every
// world face: its triangles first write the far plane's depth where they
// lie (the viewport holds them there) and no colour, which takes the
// world's depth away under them; drawn next in their own order, they are
// tested against one another alone. Inspection overlays elsewhere keep the
// world's depth.
void draw_overlays(gpu::RenderPass& pass, const pipelines::BlendSet& set, const gpu::RenderPipeline& clearing,
                   const EffectMesh& effects, const gpu::TextureView& depth) {
    if (!effects.interface.empty()) {
        const auto extent = depth.texture().size();
        pass.set_viewport(0, 0, float(extent.width), float(extent.height), 1.0f, 1.0f);
        pass.set_pipeline(clearing);
        effects.mesh.bind(pass);
        for (const Range& r : effects.interface) effects.mesh.draw(pass, r.start, r.end);
        pass.set_viewport(0, 0, float(extent.width), float(extent.height), 0.0f, 1.0f);
    }
    draw_effects(pass, set, effects, Selection::Overlay, Phase::Both);
}

void bind_scene_groups(gpu::RenderPass& pass, const Renderer& r) {
    pass.set_bind_group(0, r.scene_bind_group);
    pass.set_bind_group(1, r.shadows.bind_group());
    pass.set_bind_group(2, r.materials.bind_group());
}

// The wet path runs only where precipitation is visible on plain scenery:
// every non-empty scenery mesh batched, and a plain batch's chunk in view.
bool wet_surfaces_in_view(const std::vector<Mesh*>& scenery, const Weather& weather, const glm::mat4& view_projection,
                          float sway) {
    if (!(weather.wetness + weather.puddles + weather.snow > 0.0f)) return false;
    if (std::any_of(scenery.begin(), scenery.end(), [](const Mesh* m) { return m && m->count > 0 && !m->batched; }))
        return false;
    const auto frustum = culling::Frustum::create(view_projection);
    return std::any_of(scenery.begin(), scenery.end(), [&](const Mesh* m) {
        return m && m->batched &&
               std::any_of(m->batches.begin(), m->batches.end(), [](const Batch& b) { return b.shading == 0; }) &&
               frustum.any_visible(m->chunks, sway);
    });
}

}  // namespace

bool snow_on_blood(const settings::Graphics& graphics, const Weather& weather) {
    const auto& w = graphics.weather;
    return w.snow_drift != 0 && !raining(w.mode) && weather.snow > 0.0f && weather.wetness + weather.puddles == 0.0f;
}

Weather Weather::of(const visuals::weather::WeatherSample& sample) {
    Weather w;
    w.wetness = sample.wetness;
    w.puddles = sample.puddles;
    w.snow = sample.snow;
    w.time = sample.time;
    w.flash = sample.flash;
    return w;
}

shadows::FrameLighting frame_lighting(const settings::Graphics& graphics, const visuals::sky::Daylight* daylight,
                                      const Weather& weather, float clock, std::optional<float> elapsed) {
    shadows::FrameLighting f;
    f.elapsed = elapsed;
    f.settings = graphics.lighting;
    // Sun.
    if (daylight) {
        f.settings.enabled = true;
        f.sun_direction = daylight->direction;
        f.sun_color = daylight->color;
        f.sun_strength = daylight->intensity;
        f.ambient = daylight->ambient;
        f.ambient_tint = daylight->shade;
        f.daylight = daylight->day;
    } else {
        const auto& d = graphics.lighting.directional;
        const float a = float(d.azimuth) * kRadiansPerDegree;
        const float e = float(d.elevation) * kRadiansPerDegree;
        f.sun_direction = {std::sin(a) * std::cos(e), -std::sin(e), std::cos(a) * std::cos(e)};
        f.sun_color = directional_color(d.color);
        f.sun_strength = float(d.intensity) / 400.0f;
        f.ambient = float(graphics.lighting.ambient) / 100.0f;
        f.ambient_tint = float(graphics.lighting.sky_tint) / 100.0f;
    }
    // Precipitation.
    const auto& w = graphics.weather;
    if (w.mode != WeatherMode::Original) {
        const float amount = raining(w.mode) ? float(w.amount) / 100.0f : 0.0f;
        f.rain = {amount, raining(w.mode) ? float(w.haze) / 100.0f * amount : 0.0f, float(w.reflections) / 100.0f,
                  float(w.snow_drift) / 100.0f};
        f.fall_speed = snowing(w.mode) ? kSnowFall : kRainFall;
        f.precipitation = w.direction();
        const bool falling = weather.wetness > 0.0f || weather.puddles > 0.0f || weather.snow > 0.0f ||
                             w.mode == WeatherMode::Rainstorm || w.mode == WeatherMode::Snowstorm;
        if (falling) f.shelter_size = w.quality == 0 ? 256 : w.quality == 1 ? 512 : 1024;
        // The height bounds always follow the shelter the scene reads.
        f.weather_height_bounds = f.shelter_size > 1;
    }
    // The sample, the clock and the wind.
    // The shader's vector: wetness, snow, time, puddles.
    f.weather = {weather.wetness, weather.snow, weather.time, weather.puddles};
    f.weather_code = weather.mode;
    f.flash = weather.flash;
    f.time = clock;
    f.sway = float(graphics.motion.wind) / 100.0f;
    // The renderer adds whether a decal is projected.
    f.snow_covers_decals = false;
    return f;
}

Status Renderer::draw_lit(const gpu::TextureView& target, const glm::mat4& view_projection, const SceneMeshes& scene,
                          EffectMesh* effects, std::span<const lighting::Light> lights, std::span<Mesh* const> casters) {
    // A frame never draws with a member missing.
    complete();
    const auto& g = graphics;
    // Frame feedback: dropped when not asked for, made again for a new
    // size.
    if (feedback_request.mode == feedback::kNone) {
        feedback.reset();
    } else {
        if (!feedback || feedback->size != size) feedback = feedback::Feedback::create(device, size, surface_format);
        feedback->prepare(queue, feedback_request);
    }
    auto flushed = materials.flush(device, queue, clock);
    if (!flushed) return std::move(flushed).take_error();
    if (*flushed) {
        shadows.invalidate();
        if (building && building->shadows) building->shadows->invalidate();
    }
    const Camera camera = Camera::make(view_projection, {g, size, post.has_value(), fog_range,
                                                         daylight ? &*daylight : nullptr, clock,
                                                         wet_lighting.has_value(), gl});
    const auto values = camera.values();
    queue.write_buffer(camera_buffer, 0,
                       {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float)});
    const bool haze = rain_haze(g, gl);
    if (blood_cache) blood_cache->prepare(device, decals);
    const bool composing = choose_blood_composition(view_projection);
    const bool blood_coverage = composing || (blood_cache && blood_cache->pending());
    const bool snow = snow_on_blood(g, weather);
    auto encoder = device.create_command_encoder("");
    if (timing && timer) timer->begin(device, encoder);
    // The timer writes only on frames it records.
    auto stamp = [&](uint32_t slot) {
        if (timer) timer->mark(encoder, slot);
    };
    auto scene_stamp = [&](gpu::RenderPass& pass, uint32_t stage) {
        if (timer) timer->mark_scene(pass, stage);
    };
    for (const auto* list : {&scene.scenery, &scene.characters})
        for (Mesh* mesh : *list)
            if (mesh && mesh->posing) mesh->posing->draw(encoder);
    for (Mesh* mesh : casters)
        if (mesh && mesh->posing) mesh->posing->draw(encoder);
    auto lighting = frame_lighting(g, daylight ? &*daylight : nullptr, weather, clock, frame_delta);
    lighting.snow_covers_decals =
        snow && std::any_of(decals.begin(), decals.end(), [](const decals::Decal& d) { return d.projected; });
    lighting.adaptive = adaptive_shadows;
    shadows.configure(device, lighting, uint32_t(lights.size()), coarse_shadows);
    shadows::ShadowCasters shadow_casters{{casters.begin(), casters.end()}, effects ? &effects->mesh : nullptr,
                                          materials.bind_group()};
    shadows.draw(encoder, queue, lighting, view_projection, lights, shadow_casters);
    if (building && building->staging)
        draw_staged_shadows(encoder, view_projection, lights, shadow_casters);
    if (haze)
        shadows.draw_haze(device, queue, encoder, camera.rays, camera.eye,
                          float(g.weather.haze) / 100.0f * float(g.weather.amount) / 100.0f);
    stamp(1);
    if (post) post->prepare(queue, view_projection, g, lights, clock);
    const bool prepass = (has_vertices(scene.scenery) || has_vertices(scene.characters)) &&
                         (g.lighting.enabled || g.sky.enabled || g.weather.mode != WeatherMode::Original);
    if (prepass) {
        auto pass = encoder.begin_render_pass({"Scene visibility", {}, {{depth_view, gpu::LoadOp::Clear, 1.0f}}});
        pass.set_pipeline(pipelines.depth_only);
        bind_scene_groups(pass, *this);
        for (const auto* list : {&scene.scenery, &scene.characters})
            for (const Mesh* mesh : *list)
                if (mesh && mesh->count > 0) {
                    mesh->bind(pass);
                    mesh->draw(pass, 0, mesh->count);
                }
        pass.end();
    }
    std::optional<Mesh> sky_mesh;
    if (daylight) {
        const auto corners = sky::geometry(view_projection);
        sky_mesh = upload(corners);
    }
    const bool wet = camera.rays_valid() && prepass && wet_lighting &&
                     wet_surfaces_in_view(scene.scenery, weather, view_projection, float(g.motion.wind) / 100.0f);
    if (wet) {
        const auto& t = wet_lighting->prepare(device, size);
        {
            auto pass = encoder.begin_render_pass({wet_lighting::kMaterialsPass,
                                                   {{t.diffuse, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                                    {t.geometry, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                                    {t.emission, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}}},
                                                   {{depth_view, gpu::LoadOp::Load}}});
            bind_scene_groups(pass, *this);
            if (sky_mesh && sky_mesh->count > 0) {
                pass.set_pipeline(wet_lighting->sky_pipeline);
                sky_mesh->bind(pass);
                sky_mesh->draw(pass, 0, sky_mesh->count);
            }
            for (const Mesh* mesh : scene.scenery) {
                if (!mesh || mesh->count == 0 || !mesh->batched) continue;
                mesh->bind(pass);
                for (const auto& batch : mesh->batches) {
                    pass.set_pipeline(batch.shading == 2 ? wet_lighting->fallback_pipeline
                                                         : wet_lighting->material_pipeline);
                    mesh->draw(pass, batch.start, batch.end);
                }
            }
            pass.end();
        }
        auto pass = encoder.begin_render_pass({wet_lighting::kVisibilityPass,
                                               {{t.shadow_a, std::nullopt, gpu::LoadOp::Clear, {1, 1, 1, 1}},
                                                {t.shadow_b, std::nullopt, gpu::LoadOp::Clear, {1, 1, 1, 1}}},
                                               std::nullopt});
        pass.set_pipeline(wet_lighting->prepare_pipeline);
        bind_scene_groups(pass, *this);
        pass.set_bind_group(3, t.geometry_group);
        pass.draw(3);
        pass.end();
    }
    if (timer) timer->mark_scene_boundary(encoder, 0);
    const gpu::TextureView& scene_target = post ? post->scene_view() : feedback ? feedback->current : target;
    gpu::RenderPassColorAttachment colour(scene_target);
    if (msaa_view) {
        colour.view = *msaa_view;
        if (!blood_coverage) colour.resolve_target = scene_target;
    }
    colour.clear_value = {camera.fog_color.r, camera.fog_color.g, camera.fog_color.b, 1.0};
    const bool hud_in_scene = !post && !feedback;
    const bool effects_drawn = effects && effects->mesh.count > 0;
    // After the decals: timestamp 9, the blended world effects, timestamp
    // 10, the HUD when nothing processes the frame, timestamp 11.
    auto scene_tail = [&](gpu::RenderPass& pass) {
        scene_stamp(pass, 4);
        if (effects_drawn)
            draw_effects(pass, pipelines.layered, *effects, Selection::World, Phase::Blended, nullptr,
                         &pipelines.effect);
        scene_stamp(pass, 5);
        if (hud_in_scene && effects_drawn)
            draw_overlays(pass, pipelines.layered, pipelines.interface_depth, *effects, depth_view);
        scene_stamp(pass, 6);
    };
    // The sky and the backgrounds lie at the far plane, behind every face,
    // and test depth without writing it: drawn after the opaque faces, they
    // shade only the pixels nothing covers, where a software rasteriser
    // would otherwise shade them on the whole screen and then draw over
    // them. The wet path draws the sky into its own targets and lights it
    // with the scene, so its backgrounds keep their place before it; post-
    // processing reads the depth, so there the layers keep their order.
    const std::optional<size_t> covering =
        wet || post ? std::nullopt : covering_layer(scene.effects, sky_mesh && sky_mesh->count > 0);
    auto backgrounds = [&](gpu::RenderPass& pass) {
        const auto solid = [&](const EffectMesh& layer, const gpu::RenderPipeline& general,
                               const gpu::RenderPipeline& plain, const gpu::RenderPipeline& replaced) {
            const auto* narrow = narrower(layer.mesh, materials, plain, replaced);
            return narrow ? narrow : &general;
        };
        // Unlit, their solid faces through the overlay set's own entry.
        const auto layer = [&](size_t i, Phase phase) {
            const EffectMesh* extra = scene.effects[i];
            if (!extra || extra->mesh.count == 0) return;
            draw_effects(pass, pipelines.overlay, *extra, Selection::Every, phase,
                         solid(*extra, pipelines.overlay[0], pipelines.background_plain,
                               pipelines.background_replaced));
        };
        const auto extent = depth_view.texture().size();
        const auto pin = [&](float depth) {
            pass.set_viewport(0, 0, float(extent.width), float(extent.height), depth, depth);
        };
        if (covering) {
            pin(kCoveringDepth);
            const EffectMesh& first = *scene.effects[*covering];
            draw_effects(pass, pipelines.overlay, first, Selection::Every, Phase::Opaque,
                         solid(first, pipelines.covering_opaque, pipelines.covering_plain,
                               pipelines.covering_replaced));
            pin(kCoveredDepth);
        }
        if (sky_mesh && sky_mesh->count > 0 && !wet) {
            const auto* narrow =
                narrower(*sky_mesh, materials, pipelines.background_plain, pipelines.background_replaced);
            pass.set_pipeline(narrow ? *narrow : pipelines.overlay[0]);
            sky_mesh->bind(pass);
            sky_mesh->draw(pass, 0, sky_mesh->count);
        }
        const size_t layers = scene.effects.size();
        for (size_t i = 0; i < (covering ? *covering : layers); ++i) layer(i, Phase::Both);
        if (!covering) return;
        pin(kOverDepth);
        layer(*covering, Phase::Blended);
        for (size_t i = *covering + 1; i < layers; ++i) layer(i, Phase::Both);
        pass.set_viewport(0, 0, float(extent.width), float(extent.height), 0.0f, 1.0f);
    };
    {
        auto pass = encoder.begin_render_pass(
            {"Scene", {colour}, {{depth_view, prepass ? gpu::LoadOp::Load : gpu::LoadOp::Clear, 1.0f}}});
        pass.set_pipeline(pipelines.opaque);
        bind_scene_groups(pass, *this);
        if (wet) backgrounds(pass);
        scene_stamp(pass, 1);
        if (wet) {
            pass.set_pipeline(wet_lighting->light_pipeline);
            pass.set_bind_group(3, wet_lighting->targets->surfaces_group);
            pass.draw(3);
        }
        draw_meshes(pass, pipelines, materials, scene.scenery, wet);
        scene_stamp(pass, 2);
        draw_meshes(pass, pipelines, materials, scene.characters);
        scene_stamp(pass, 3);
        if (effects_drawn)
            draw_effects(pass, pipelines.layered, *effects, Selection::World, Phase::Opaque, nullptr,
                         &pipelines.effect);
        if (!wet) backgrounds(pass);
        if (!blood_coverage) {
            draw_decals(pass, view_projection);
            scene_tail(pass);
        }
        pass.end();
    }
    if (blood_coverage) {
        if (blood_cache) blood_cache->update_masks(encoder);
        if (composing) {
            const auto& t = *blood_composite->targets;
            auto pass = encoder.begin_render_pass({"Blood coverage",
                                                   {{t.opacity, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                                    {t.identity, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}},
                                                    {t.surface, std::nullopt, gpu::LoadOp::Clear,
                                                     {2047, 2047, 2047, 2047}}},
                                                   {{depth_view, gpu::LoadOp::Load}}});
            pass.set_pipeline(blood_composite->coverage);
            bind_scene_groups(pass, *this);
            blood_composite->geometry(*this, pass, view_projection);
            pass.end();
        }
        gpu::RenderPassColorAttachment loaded = colour;
        loaded.load = gpu::LoadOp::Load;
        if (msaa_view) loaded.resolve_target = scene_target;
        auto pass = encoder.begin_render_pass(
            {"Scene after blood coverage", {loaded}, {{depth_view, gpu::LoadOp::Load}}});
        bind_scene_groups(pass, *this);
        if (composing) {
            pass.set_pipeline(snow ? blood_composite->snow_composite : blood_composite->composite);
            pass.set_bind_group(3, blood_composite->targets->group);
            blood_composite->geometry(*this, pass, view_projection);
            if (blood_cache) blood_cache->draw(pass, snow);
        } else {
            draw_decals(pass, view_projection);
        }
        scene_tail(pass);
        pass.end();
    }
    stamp(2);
    if (post) post->draw(encoder, feedback ? feedback->current : target, g.post.bloom != 0);
    stamp(3);
    if (feedback) feedback->combine(encoder);
    if (effects_drawn && !effects->ranges[1].empty() && (post || feedback)) {
        const gpu::TextureView& hud_target = feedback ? feedback->output() : target;
        const gpu::TextureView& hud_depth = post ? post->depth_view() : feedback->depth;
        gpu::RenderPassDepthAttachment depth =
            post ? gpu::RenderPassDepthAttachment(hud_depth, gpu::LoadOp::Load)
                 : gpu::RenderPassDepthAttachment(hud_depth, gpu::LoadOp::Clear, 1.0f);
        auto pass = encoder.begin_render_pass({"Unprocessed HUD and inspection overlays",
                                               {{hud_target, std::nullopt, gpu::LoadOp::Load}},
                                               depth});
        bind_scene_groups(pass, *this);
        draw_overlays(pass, surface_layered, surface_interface_depth, *effects, hud_depth);
        pass.end();
    }
    if (feedback) feedback->present(encoder, target);
    if (timer) timer->resolve(encoder);
    queue.submit(encoder.finish());
    if (timer) timer->submitted();
    sky_mesh.reset();
    return {};
}

}  // namespace morvek_pc::renderer
