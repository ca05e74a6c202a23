/*
 * Keeps a cutscene's drawing in step with its story and renders stills of it. `create` builds the
 * models, a first frame and the scene, then runs one tick; `tick` advances the environment and
 * secondary motion; `update` ticks again, builds the frame's geometry and hands it to the scene,
 * which `draw` then shows through the camera `update` stored. The story is read and not changed,
 * except in `capture`, which loads and steps one of its own.
 */
#include "pc/morvek2/native/render/story.h"

#include <algorithm>
#include <cstdio>

#include "pc/morvek2/native/render/capture.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/settings.h"

namespace morvek_pc::morvek2::native::render::story {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

// The environment's clip matrix keeps the console's shape whatever the
// window's.
constexpr float kConsoleAspect = 4.0f / 3.0f;

// A height of 0 gives 1 instead of a division by zero, so the projection built from it stays
// finite.
float aspect_of(renderer::Size size) {
    return size.height == 0 ? 1.0f : float(size.width) / float(size.height);
}

// A negative frame counts as 0; converted directly, -1 would become the largest 64-bit tick.
uint64_t story_tick(const native::story::Story& story) { return uint64_t(std::max<int16_t>(story.playback.frame, 0)); }

// Keeps the order of the effect sprite table, so an index into the table also fits this list.
std::vector<render_effects::QuadTexture> sprite_textures(const native::story::Story& story) {
    std::vector<render_effects::QuadTexture> out;
    out.reserve(story.sprites.effects.size());
    for (const auto& e : story.sprites.effects)
        out.push_back(render_effects::QuadTexture::of(e));
    return out;
}

// The result borrows the story, the models and the `textures` span instead of owning them. Callers
// therefore hold the texture list in a named local that lives until the inputs have been used.
// World, assets and objects are null, as a cutscene has no running game world to offer.
environment::Inputs cutscene_inputs(const native::story::Story& story, const models::Models& models, uint64_t clock,
                                    const glm::mat4& clip, std::span<const render_effects::QuadTexture> textures,
                                    float blend) {
    return environment::Inputs{
        .view_projection = clip,
        .world = nullptr,
        .assets = nullptr,
        .tick = clock,
        .history = &story.contacts,
        .objects = nullptr,
        .level = &story.stage,
        .meshes = &models.scenery,
        .math = &story.math,
        .effect_textures = textures,
        .blend = blend,
    };
}

// The environment created when the settings ask for it, and rebuilt when
// stale.
Status ensure_environment(SceneDrawing& scene, const native::story::Story& story, const models::Models& models,
                          renderer::Renderer& renderer, bool wanted) {
    // An environment that already exists is left in place when it is not wanted; this function
    // does not remove it.
    if (!wanted) return {};
    const std::vector<render_effects::QuadTexture> textures = sprite_textures(story);
    if (!scene.environment)
        scene.environment =
            MORVEK_TRY(environment::Environment::create(story.stage, models.scenery, story.math, renderer, textures));
    else if (scene.environment->stale)
        MORVEK_TRY(scene.environment->rebuild(story.stage, models.scenery, story.math, renderer, textures));
    return {};
}

}  // namespace

Result<Drawing> Drawing::create(const native::story::Story& story, const settings::Graphics& graphics,
                                renderer::Renderer& renderer) {
    models::Models set = MORVEK_TRY(models::Models::create(story, graphics, renderer));
    // Built with empty inputs: no poses, interpolation or cached terrain, so the stage is drawn in
    // full and the actors undeformed. The scene below is created from this geometry.
    models::Frame first = MORVEK_TRY(set.geometry(story, renderer, Inputs{}));
    SceneDrawing scene = SceneDrawing::create(first.geometry, renderer, story.stage);
    MORVEK_TRY(ensure_environment(scene, story, set, renderer, SceneDrawing::needs_environment(graphics)));
    // `set` and `scene` are moved from here on, so the first tick has to run on `out`, with the
    // environment already in place.
    Drawing out{
        .models = std::move(set),
        .terrain = {},
        .motion = {},
        .scene = std::move(scene),
        .texts = std::move(first.texts),
        .labels = {},
        .clock = story.playback.effects.tick,
        .event = story.event,
        .sequence = uint16_t(story.sequence & 0xFFFF),
        .story_flag = story.playback.presentation.style,
        .camera = story.playback.camera,
        .free_camera = std::nullopt,
        .blend = 1.0f,
    };
    MORVEK_TRY(out.tick(story, graphics));
    return out;
}

Status Drawing::tick(const native::story::Story& story, const settings::Graphics& graphics) {
    clock = story.playback.effects.tick;
    story_flag = story.playback.presentation.style;
    if (scene.environment) {
        // The story's view is turned into a camera with the cutscene's field of view, so that free
        // and story cameras give their matrix the same way. `used` refers to one of the two and
        // does not copy it.
        debug::camera::Camera view = debug::camera::Camera::from_view(story.playback.camera, kGameProjection);
        view.fov = kCutsceneFieldOfView;
        const debug::camera::Camera& used = free_camera ? *free_camera : view;
        const std::vector<render_effects::QuadTexture> textures = sprite_textures(story);
        scene.environment->advance(cutscene_inputs(story, models, clock, used.matrix(kConsoleAspect), textures, 1.0f),
                                   graphics);
    }
    const uint64_t now = story_tick(story);
    // Ends the tick when the motion already stands at this story frame with these settings. The
    // transport and `update` both call `tick`, and without this the second call would advance the
    // motion again within the same frame.
    if (motion.current(now, graphics.motion)) return {};
    const std::vector<visuals::motion::Input> inputs = MORVEK_TRY(models.motion_inputs(story, graphics.motion));
    motion.update(now, inputs, graphics.motion);
    return {};
}

Status Drawing::update(const native::story::Story& story, renderer::Renderer& renderer, const debug::Debug* tools) {
    const settings::Graphics graphics = renderer.graphics;
    MORVEK_TRY(ensure_environment(scene, story, models, renderer, SceneDrawing::needs_environment(graphics)));
    MORVEK_TRY(tick(story, graphics));
    // With interpolation off the poses are taken at 1, the newest fixed update, whatever the
    // owner's blend says.
    const float alpha = graphics.interpolation ? blend : 1.0f;
    const visuals::motion::Poses poses = motion.sample(alpha);
    std::optional<visuals::interpolation::Frame> sampled;
    // The history counts updates, not cutscene frames (which start a step
    // behind and stop at holds): sampled at the frame, it never matches.
    if (story.interpolation && graphics.interpolation)
        sampled = story.interpolation->sample(story.playback.effects.tick, blend);
    const morvek_core::math::Matrix& view = story.playback.camera;
    // Under fog the cached terrain is dropped and `geometry`, given no surfaces, draws the stage
    // itself with the fog's depth cue. Otherwise the cache is prepared for the story's view, even
    // while a free camera is set.
    if (graphics.fog) {
        terrain.invalidate();
    } else {
        const scenery::Static stage{
            .level = story.stage, .meshes = models.scenery, .rotations = std::nullopt, .math = story.math};
        MORVEK_TRY(terrain.prepare(stage, view, renderer, scene.stage_mesh));
    }
    Inputs inputs;
    // Last frame's mesh and output buffer go back in for reuse; `geometry` empties the mesh before
    // filling it. The pointers set below refer to locals of this function and hold for the one
    // call.
    inputs.mesh = std::move(scene.characters);
    inputs.output = std::move(scene.recycled_buffer);
    inputs.interpolation = sampled ? &*sampled : nullptr;
    inputs.poses = &poses;
    inputs.terrain = graphics.fog ? nullptr : &terrain.surfaces;
    inputs.free_camera = free_camera;
    Result<models::Frame> built = models.geometry(story, renderer, std::move(inputs));
    if (!built.ok()) return std::move(built).take_error();
    models::Frame frame = std::move(built).value();
    const glm::mat4 clip = camera_matrix(view, free_camera ? &*free_camera : nullptr, renderer.size);
    labels = scene.inspect_lights(tools, clip, renderer, frame.geometry);
    const std::vector<render_effects::QuadTexture> textures = sprite_textures(story);
    MORVEK_TRY(scene.prepare_environment(frame.geometry, cutscene_inputs(story, models, clock, clip, textures, blend),
                                         renderer));
    // This choice must match the fog branch above: without fog `terrain.prepare` has dealt with
    // the stage mesh, so the dynamic part is what remains to be updated.
    if (graphics.fog)
        scene.update(frame.geometry, renderer);
    else
        scene.update_dynamic(frame.geometry, renderer);
    // Stored after the last step that can fail, so an error leaves the texts and camera of the
    // previous frame.
    texts = std::move(frame.texts);
    camera = view;
    return {};
}

Status Drawing::draw(const gpu::TextureView& target, renderer::Renderer& renderer) {
    // Uses the window's own shape, where the environment's tick used the console's 4:3.
    const glm::mat4 clip = free_camera ? free_camera->matrix(aspect_of(renderer.size))
                                       : game_projection(camera, aspect_of(renderer.size));
    return scene.draw_camera(clip, target, renderer);
}

state::State Drawing::capture_state() const {
    return state::State{.scene = scene.capture_state(), .motion = motion, .wounds = std::nullopt};
}

Status Drawing::restore_state(state::State state, const native::story::Story& story, renderer::Renderer& renderer) {
    // Checked before anything is changed, so a gameplay state is turned away with the drawing
    // intact.
    if (state.wounds) return fail("Invalid native M2 cutscene render state");
    if (!state.scene.environment) {
        scene.environment.reset();
    } else {
        // Created whatever the graphics settings say, because the saved state needs an environment
        // to be restored into.
        MORVEK_TRY(ensure_environment(scene, story, models, renderer, true));
        scene.environment->restore_state(*state.scene.environment);
    }
    scene.clock = state.scene.clock;
    scene.lighting = lighting::Lighting::create(story.stage);
    const std::vector<visuals::motion::Input> inputs =
        MORVEK_TRY(models.motion_inputs(story, renderer.graphics.motion));
    motion = std::move(state.motion);
    // Bound after the assignment, as inputs bound earlier would be lost with the replaced motion.
    // They come from the story passed in, which must already be the restored one.
    motion.rebind_inputs(inputs);
    return {};
}

// Frames count from 0, so reaching frame n takes n + 1 steps: a duration of 100 with frame 250
// requested gives 99 and 100 steps, and frame 0 gives one. The sum is made in 64 bits so that it
// cannot wrap.
uint64_t capture_steps(uint32_t frames, uint32_t requested) {
    const uint32_t last = std::min(uint32_t(frames - 1u), requested);
    return uint64_t(last) + 1;
}

Status capture(const morvek_assets::morvek2::DiscInput& source, uint64_t sequence, uint16_t event, uint32_t frame,
               uint32_t seed, const settings::Settings& settings, const std::filesystem::path& path) {
    native::story::Story story = MORVEK_TRY(native::story::Story::load(source, size_t(sequence), event, seed));
    const uint64_t steps = capture_steps(story.resources.script.duration, frame);
    for (uint64_t step = 0; step < steps; ++step) MORVEK_TRY(story.step(true));
    const std::string file = path.string();
    // The story is stepped to its frame before the renderer comes in, and the callback draws that
    // one state.
    MORVEK_TRY(capture_frame(*story.stage.vram, settings, file, [&](renderer::Renderer& renderer) -> Result<render::Frame> {
        auto drawing = std::make_shared<Drawing>(MORVEK_TRY(Drawing::create(story, renderer.graphics, renderer)));
        MORVEK_TRY(drawing->update(story, renderer, nullptr));
        // `scene` is a plain pointer into the drawing, so the frame also carries the shared owner
        // that keeps the drawing alive until it has been rendered.
        render::Frame out{.owner = drawing, .scene = &drawing->scene, .texts = drawing->texts, .view = drawing->camera};
        return out;
    }));
    std::fprintf(stderr, "%s\n", summary(event, sequence, story.playback.frame, story.resources.script.actors.size()).c_str());
    return {};
}

std::string summary(uint16_t event, uint64_t sequence, int16_t frame, size_t actors) {
    return morvek_assets::format(
        "Native JP event {}, sequence {}, frame {}: {} actor tracks. Authored effects are active; this still capture "
        "omits framebuffer history and audio.",
        event, sequence, frame, actors);
}

}  // namespace morvek_pc::morvek2::native::render::story
