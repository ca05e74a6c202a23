/*
 * Renders one picture off screen and saves it. capture_frame makes a headless instance, a renderer
 * and a target texture, lets the caller's callback build a Frame with that renderer, then draws
 * the scene, then the texts, and reads the target back to disk. capture supplies the callback for
 * a gameplay session: it fills a Drawing, updates it once and hands it over as the Frame's owner,
 * so the scene pointer stays valid while capture_frame draws. Failures at each step return early,
 * so the summary line is printed only after a finished picture.
 */
#include "pc/morvek2/native/render/capture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "assets/format.h"
#include "pc/capture/readback.h"
#include "pc/fonts/capture.h"
#include "pc/gpu/context.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/settings.h"
#include "pc/startup/select.h"

namespace morvek_pc::morvek2::native::render {

using morvek_assets::fail;
using morvek_assets::Status;

namespace {

// The summary of the captured session: tick, player position, actor count,
// alert level and the event names it could not connect.
std::string summary(const Session& session) {
    const auto& world = session.world;
    std::string position = "none";
    // A player id past the agent list leaves the position as "none" instead of indexing out of
    // range.
    if (world.player_id < world.agents.size()) {
        const auto& p = world.agents[world.player_id].actor.position;
        position = morvek_assets::format("({}, {}, {})", p.x, p.y, p.z);
    }
    // The radar state is a variant; the generic lambda works for each alternative because they all
    // carry a variant_name.
    const std::string_view radar =
        std::visit([](const auto& level) { return std::string_view(level.variant_name); }, world.ai.global.radar);
    std::string pending = "[";
    for (const std::string& name : session.reported_events) {
        // The string holds just the bracket, size 1, before the first name, so no comma is put
        // there: names a and b give ["a", "b"], and no names give [].
        if (pending.size() > 1) pending += ", ";
        pending += '"' + name + '"';
    }
    pending += ']';
    return morvek_assets::format("Native JP tick {}: position {}; {} actors; radar {}; pending {}", world.tick,
                                 position, world.agents.size(), radar, pending);
}

}  // namespace

Status capture_frame(const morvek_assets::texture::Vram& image, const settings::Settings& settings,
                     std::string_view path, const FrameBuilder& build, renderer::Size size) {
    // The instance outlives everything made on its context below.
    const morvek_assets::Result<gpu::Instance> instance = gpu::Instance::headless();
    if (!instance.ok()) return fail(kNoAdapter);
    // The format given here is the one the target texture gets below; a render pipeline can only
    // draw into a target of its own format, so the two must change together.
    renderer::Renderer renderer = MORVEK_TRY(
        renderer::Renderer::create(instance.value().adapter(), size, gpu::TextureFormat::Rgba8Unorm, image));
    renderer.configure(preferences::graphics(settings));
    // The builder runs on a renderer that is already configured. Locals are destroyed in reverse
    // order, so the frame, and the drawing it may own, goes before the renderer it was made with.
    const Frame frame = MORVEK_TRY(build(renderer));
    if (frame.scene == nullptr) return fail("The capture's frame has no scene");
    gpu::TextureDescriptor descriptor;
    descriptor.label = kCaptureLabel;
    descriptor.size = {size.width, size.height, 1};
    descriptor.format = gpu::TextureFormat::Rgba8Unorm;
    // The texture is first drawn into and then copied out for the file; the GPU API demands that
    // each use be declared at creation.
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture target = renderer.device.create_texture(descriptor);
    // The sides are converted before dividing: 1280 by 720 gives about 1.78, where integer
    // division would give 1 and distort the picture.
    const glm::mat4 clip =
        game_projection(frame.view, float(size.width) / float(size.height));
    MORVEK_TRY(frame.scene->draw_camera(clip, target.create_view(), renderer));
    // Texts go into the same target after the scene, so they have to follow draw_camera and come
    // before the readback.
    if (!frame.texts.empty()) MORVEK_TRY(fonts::capture(renderer, target, frame.texts));
    return capture::read_texture(renderer, target, std::filesystem::path(path));
}

Status capture(Session& session, const settings::Settings& settings, std::string_view path, renderer::Size size) {
    MORVEK_TRY(capture_frame(*session.assets.level.vram, settings, path,
                             [&](renderer::Renderer& renderer) -> morvek_assets::Result<Frame> {
                                 // The drawing lives on the heap behind a shared pointer, so the
                                 // address of its scene does not change when ownership passes to
                                 // the Frame.
                                 auto drawing = std::make_shared<Drawing>(MORVEK_TRY(
                                     Drawing::create(session, renderer, preferences::graphics(settings))));
                                 drawing->show_hud = settings.show_hud;
                                 drawing->sharp_text = settings.sharp_text;
                                 // 255 stands for no chosen subtitle language.
                                 drawing->subtitle_language =
                                     settings.subtitle_language ? uint8_t(*settings.subtitle_language) : 255;
                                 MORVEK_TRY(drawing->update(session, renderer, nullptr));
                                 // The scene pointer, texts and view are taken out first, because
                                 // moving the drawing into owner leaves this pointer null.
                                 SceneDrawing* scene = &drawing->scene;
                                 std::vector<fonts::Text> texts = drawing->texts;
                                 const morvek_core::math::Matrix view = drawing->view;
                                 return Frame{.owner = std::move(drawing),
                                              .scene = scene,
                                              .texts = std::move(texts),
                                              .view = view};
                             },
                             size));
    startup::print_line(stderr, summary(session));
    return {};
}

}  // namespace morvek_pc::morvek2::native::render
