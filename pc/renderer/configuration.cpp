#include "pc/renderer/configuration.h"

#include <algorithm>

namespace morvek_pc::renderer::configuration {

using settings::blood::Style;
using settings::weather::WeatherMode;

namespace {

// 4. New attachments or switches build the chain anew for the depth view
// in use; with post-processing off there is none.
void build_post(const Context& c, bool attachments_built, Prepared& p) {
    if (!attachments_built && c.key.occlusion == c.old_key.occlusion && c.key.heat_shimmer == c.old_key.heat_shimmer)
        return;
    if (!c.key.post_processing) {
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

// 7. Its pipelines draw with the scene's options and targets: a new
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

Key Key::derive(const Facts& facts, const settings::Graphics& g, Size size) {
    Key k;
    k.size = size;
    const auto& counts = facts.sample_counts;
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
    o.filtering = g.mipmaps ? 2 : g.bilinear ? 1 : 0;
    o.lighting = lit;
    o.hdr = post;
    o.weather = weather;
    o.rain = rain;
    o.water = g.water.enabled;
    o.coarse_shadows = weather && k.samples == 1 && post && g.lighting.enabled && g.lighting.source_size != 0 &&
                       g.lighting.shadows;
    o.weather_pipeline = k.samples >= 2 && post && rain && lit;
    o.adaptive_shadows = true;
    o.flame_motion = g.lighting.enabled && g.lighting.flame_motion != 0;

    k.post_processing = post;
    k.occlusion = post && g.post.occlusion != 0;
    k.heat_shimmer = post && g.lighting.enabled && g.lighting.count != 0 && g.lighting.heat_shimmer != 0;
    k.blood_composite = facts.coverage_supported && k.samples == 1 && post &&
                        (weather || g.lighting.enabled || g.sky.enabled) && modern_blood;
    k.blood_cache = facts.coverage_supported && !facts.gl && post && modern_blood;
    k.wet_lighting = o.coarse_shadows && !facts.gl;
    return k;
}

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
    c.old_key = Key::create(renderer, renderer.graphics, renderer.size);
    c.samples = c.key.samples;
    c.surface_format = renderer.surface_format;
    c.gl = renderer.gl;
    return c;
}

Prepared Context::build() && {
    Prepared p;
    const Key& now = key;
    const Key& was = old_key;
    // 1. Scene module.
    if (now.options != was.options) {
        module = now.options.shader(device, gl);
        p.module = module;
    }
    // 2. Pipeline set.
    const gpu::TextureFormat format = colour_format(now, surface_format);
    if (p.module || now.samples != was.samples || now.post_processing != was.post_processing)
        p.pipelines = pipelines::create(device, format, scene_layout, module, now.samples,
                                        now.options.weather_pipeline && !gl);
    // 3. Attachments.
    if (now.size != was.size || now.samples != was.samples || now.post_processing != was.post_processing) {
        Attachments a;
        a.depth = Renderer::attachment(device, now.size, gpu::TextureFormat::Depth32Float, now.samples);
        if (now.samples >= 2) a.msaa = Renderer::attachment(device, now.size, format, now.samples);
        depth_view = a.depth;
        p.attachments = std::move(a);
    }
    // 4 to 7.
    build_post(*this, p.attachments.has_value(), p);
    build_blood_composite(*this, p.pipelines.has_value(), p);
    build_blood_cache(*this, p.pipelines.has_value(), p);
    build_wet_lighting(*this, p.pipelines.has_value(), p);
    return p;
}

void Prepared::apply(Renderer& renderer, const settings::Graphics& graphics, Size size) {
    if (module) renderer.scene_module = std::move(*module);
    if (pipelines) renderer.pipelines = std::move(*pipelines);
    // 2. The composition targets were made for the old size.
    if (attachments) {
        renderer.depth_view = std::move(attachments->depth);
        renderer.msaa_view = std::move(attachments->msaa);
        if (renderer.blood_composite) renderer.blood_composite->targets.reset();
    }
    // 3. The post-processing chain, the blood composite and cache, wet
    // lighting.
    if (post) renderer.post = std::move(*post);
    if (blood_composite) renderer.blood_composite = std::move(*blood_composite);
    if (blood_cache) renderer.blood_cache = std::move(*blood_cache);
    if (wet_lighting) renderer.wet_lighting = std::move(*wet_lighting);
    const Key key = Key::create(renderer, graphics, size);
    renderer.samples = key.samples;
    renderer.coarse_shadows = key.options.coarse_shadows;
    renderer.adaptive_shadows = key.options.adaptive_shadows;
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
    building.reset();
    complete();
    install(*this, configuration::Context::create(*this, graphics, size).build(), graphics, size);
}

void Renderer::resize(Size new_size) {
    const settings::Graphics current = graphics;
    install(*this, configuration::Context::create(*this, current, new_size).build(), current, new_size);
    // A change prepared for the old size is prepared again for this one.
    if (building) configure_beside(building->graphics);
}

void Renderer::configure_beside(const settings::Graphics& asked) {
    if (!device.can_build_beside() || pending) {
        configure(asked);
        return;
    }
    // The change being prepared, if any, is dropped: its work finishes
    // unseen.
    building.reset();
    device.build_beside(true);
    configuration::Prepared prepared = configuration::Context::create(*this, asked, size).build();
    device.build_beside(false);
    if (prepared.pipelines) {
        const configuration::Key key = configuration::Key::create(*this, asked, size);
        device.submit_beside(record_warm_up(*prepared.pipelines,
                                            configuration::colour_format(key, surface_format), key.samples));
    }
    // A new post-processing chain draws once beside too, into a target of
    // the window's format, so the driver has its code when it first shows.
    if (prepared.post && *prepared.post) {
        auto encoder = device.create_command_encoder("Warm-up post-processing");
        (*prepared.post)->draw(encoder, post::target(device, size, surface_format), true);
        device.submit_beside(encoder.finish());
    }
    building = Building{asked, size, device.build_mark(),
                        std::make_shared<configuration::Prepared>(std::move(prepared)), 0};
    advance();
}

void Renderer::settle() {
    if (!building) return;
    device.poll(gpu::PollMode::Wait);
    while (building) advance();
}

void Renderer::advance() {
    if (!building || !device.built(building->mark)) return;
    Building& b = *building;
    // The driver made each member's code beside; a context of its own
    // still makes its copy on its first draw, from the driver's cache when
    // it keeps one: one member per call.
    if (b.prepared->pipelines && b.warmed < warm_up_count(*b.prepared->pipelines)) {
        const configuration::Key key = configuration::Key::create(*this, b.graphics, b.size);
        queue.submit(record_warm_up(*b.prepared->pipelines, configuration::colour_format(key, surface_format),
                                    key.samples, b.warmed, 1));
        ++b.warmed;
        return;
    }
    const Building done = std::move(*building);
    building.reset();
    done.prepared->apply(*this, done.graphics, done.size);
}

}  // namespace morvek_pc::renderer
