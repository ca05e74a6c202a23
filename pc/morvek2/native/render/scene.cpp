/*
 * Keeps a scene's GPU meshes, lights and optional environment in step with freshly built geometry
 * and draws them. `create` uploads everything once; after that `prepare_environment` adds weather,
 * contact and gunfire effects to the geometry, and `update` or `update_dynamic` uploads the
 * result. That order matters, because the update moves the effects and character mesh out of the
 * geometry. Drawing then reads the stored meshes together with the lights gathered in `lighting`.
 * The environment is made only when a setting first needs it, and the methods that use it cope
 * with its absence.
 */
#include "pc/morvek2/native/render/scene.h"

#include <algorithm>
#include <bit>
#include <utility>

#include <glm/matrix.hpp>

#include "assets/morvek2/level.h"
#include "assets/wrap.h"
#include "pc/debug/debug.h"
#include "pc/visuals/contact/sparks.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/blood/blood.h"

namespace morvek_pc::morvek2::native::render {

namespace {

using settings::weather::WeatherMode;

// Fog reaches full strength this far beyond where it starts.
constexpr int32_t kFogDepth = 4096;
// Lights made from the environment's contact flashes and from recorded
// gunshots, each: the first ones only.
constexpr size_t kFlashLights = 2;

float aspect_of(const renderer::Renderer& renderer) {
    return float(renderer.size.width) / float(renderer.size.height);
}

// Moves at most `count` elements onto the end of `to`, keeping their order; a shorter list is
// taken whole. `from` is taken by value, so callers can hand over a temporary.
template <typename T>
void append_first(std::vector<T>& to, std::vector<T> from, size_t count) {
    if (from.size() > count) from.resize(count);
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

glm::mat4 game_projection(const morvek_core::math::Matrix& camera, float aspect) {
    // The float just below 2.5 (distance 300 over 120 lines) and the depth
    // terms of near 50 and far 250,000 as the console port stores them.
    const float scale = std::bit_cast<float>(0x401FFFFFu);
    glm::mat4 projection(0.0f);
    // Only the horizontal scale depends on the aspect, so a wider window shows more at the sides
    // and the vertical view stays the same. At an aspect of 1.6 it is about 2.5 / 1.6 = 1.56.
    projection[0][0] = scale / aspect;
    projection[1][1] = scale;
    projection[2][2] = -1.0002f;
    projection[2][3] = -1.0f;
    // With the two terms above, depth runs from 0 to 1: at z = -50 the sum is about 50.01 - 50.01
    // = 0, and at z = -250,000 it is about 250,000, equal to w.
    projection[3][2] = -50.0100021f;
    return projection * renderer::view_matrix(camera);
}

// Takes the clip point (0, 0, 0, 1), the middle of the depth-zero plane, back to the world and
// divides by w. With `game_projection` that plane lies 50 units in front of the camera. The matrix
// must be invertible.
std::array<float, 3> eye_point(const glm::mat4& clip) {
    const glm::vec4 eye = glm::inverse(clip) * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return {eye.x / eye.w, eye.y / eye.w, eye.z / eye.w};
}

std::optional<std::pair<float, float>> fog_range(const settings::Graphics& graphics, int32_t fog_base) {
    const auto& post = graphics.post;
    // No range is given when neither tint nor haze would show, even with post effects on.
    if (!post.enabled || (post.fog_tint == 0 && post.haze == 0)) return std::nullopt;
    namespace wrap = morvek_assets::wrap;
    // The setting is a percentage of the level's base, and the mask rounds down to a multiple of
    // 16. A setting of 50 with a base of 30000 gives 15000, then 14992, and a start of 10896. The
    // arithmetic wraps on overflow instead of being undefined.
    const int32_t far = wrap::div32(wrap::mul32(int32_t(graphics.fog_distance), fog_base), 100) & ~int32_t(15);
    const int32_t near = wrap::sub32(far, kFogDepth);
    return std::pair{float(near), float(far)};
}

// All three conditions must hold, and both limits are inclusive. When one fails, `create` leaves
// the mesh without a pose frame.
bool gpu_posing(bool gl, const gpu::Limits& limits) {
    return !gl && limits.max_storage_buffers_per_shader_stage >= 4 && limits.max_compute_invocations_per_workgroup >= 128;
}

SceneDrawing SceneDrawing::create(Geometry& geometry, renderer::Renderer& renderer,
                                  const morvek_assets::morvek2::level::Level& level) {
    SceneDrawing scene{};
    // Uploaded empty and then filled through the indexed path, the same one later updates use.
    scene.character_mesh = renderer.upload({});
    renderer.update_indexed_mesh(scene.character_mesh, geometry.mesh);
    const gpu::Limits limits = renderer.device.limits();
    // Settled while the mesh still belongs to the geometry, because the pose frame travels with it
    // when it is moved into `characters` below.
    if (gpu_posing(renderer.device.info().backend == gpu::Backend::Gl, limits))
        geometry.mesh.pose =
            visuals::posing::Frame::create(limits.max_storage_buffer_binding_size,
                                           limits.max_compute_workgroups_per_dimension);
    else
        geometry.mesh.pose.reset();
    scene.effect_meshes.reserve(geometry.background.size());
    // Each background effect is moved out, but the vector keeps its length.
    for (auto& effect : geometry.background) scene.effect_meshes.push_back(renderer.upload_effects(std::move(effect)));
    scene.stage_mesh = renderer.upload(geometry.scenery);
    scene.actor_mesh = renderer.upload(geometry.scenery_objects);
    scene.characters = std::move(geometry.mesh);
    scene.effects_mesh = renderer.upload_effects(std::move(geometry.effects));
    scene.lighting = lighting::Lighting::create(level);
    scene.fog_base = level.draw_distance;
    return scene;
}

morvek_assets::Status SceneDrawing::draw(const morvek_core::math::Matrix& camera, const gpu::TextureView& target,
                                         renderer::Renderer& renderer) {
    return draw_camera(game_projection(camera, aspect_of(renderer)), target, renderer);
}

morvek_assets::Status SceneDrawing::draw_camera(const glm::mat4& clip, const gpu::TextureView& target,
                                                renderer::Renderer& renderer) {
    const settings::Graphics& graphics = renderer.graphics;
    std::array<float, 3> eye = eye_point(clip);
    std::vector<::morvek_pc::lighting::Light> lights;
    for (auto& source : lighting.named_sources(graphics.lighting, eye)) lights.push_back(source.light);
    const std::optional<std::pair<float, float>> previous = renderer.fog_range;
    renderer.fog_range = fog_range(graphics, fog_base);
    // Holds pointers into this object, so the meshes must not move until the draw returns.
    renderer::SceneMeshes meshes{{&stage_mesh, &actor_mesh}, {&character_mesh}, {}};
    for (auto& effect : effect_meshes) meshes.effects.push_back(&effect);
    morvek_assets::Status drawn = renderer.draw_lit(target, clip, meshes, &effects_mesh, lights, casters());
    // The fog range belongs to the renderer and is only borrowed for this draw. The result is held
    // in `drawn` so that the old range comes back even when drawing failed.
    renderer.fog_range = previous;
    return drawn;
}

// Without an environment the list is empty and nothing is handed over to cast shadows. With one,
// its own stage mesh stands in for `stage_mesh`.
std::vector<renderer::Mesh*> SceneDrawing::casters() {
    if (!environment) return {};
    return {&environment->stage_mesh, &actor_mesh, &character_mesh};
}

// The full form also uploads the scenery again; `update_dynamic` alone is enough while that has
// not changed.
void SceneDrawing::update(Geometry& geometry, renderer::Renderer& renderer) {
    renderer.update_mesh(stage_mesh, geometry.scenery);
    update_dynamic(geometry, renderer);
}

void SceneDrawing::update_dynamic(Geometry& geometry, renderer::Renderer& renderer) {
    // Only indices present on both sides are updated: with three meshes and two new effects, the
    // third mesh keeps its old contents.
    const size_t pairs = std::min(effect_meshes.size(), geometry.background.size());
    for (size_t i = 0; i < pairs; ++i) renderer.update_effects(effect_meshes[i], std::move(geometry.background[i]));
    renderer.update_mesh(actor_mesh, geometry.scenery_objects);
    // The upload reads the mesh, so it has to come before the move on the next line.
    renderer.update_indexed_mesh(character_mesh, geometry.mesh);
    characters = std::move(geometry.mesh);
    // A buffer the builder took is left without storage.
    std::vector<render_mesh::Vertex> returned = renderer.update_effects(effects_mesh, std::move(geometry.effects));
    // A spare buffer that has not been taken yet is kept, and the returned one is then dropped.
    if (recycled_buffer.capacity() == 0) recycled_buffer = std::move(returned);
}

bool SceneDrawing::needs_environment(const settings::Graphics& graphics) {
    const auto& weather = graphics.weather;
    const auto& effects = graphics.effects;
    // Footprints count only together with baked snow; the other effects here are each enough by
    // themselves.
    if (weather.mode != WeatherMode::Original || (weather.footprints && weather.baked_snow) ||
        graphics.water.enabled || effects.sparks || effects.splashes || effects.scatter || effects.leaves)
        return true;
    if (visuals::blood::active(graphics.blood)) return true;
    // Shadows alone are not enough: they need the sky or the lighting switched on too.
    return graphics.lighting.shadows && (graphics.sky.enabled || graphics.lighting.enabled);
}

morvek_assets::Status SceneDrawing::prepare_environment(Geometry& geometry, const environment::Inputs& inputs,
                                                        renderer::Renderer& renderer) {
    const settings::Graphics& graphics = renderer.graphics;
    // Created once and then kept, so turning the settings off later does not remove it and it goes
    // on being updated below.
    if (needs_environment(graphics) && !environment)
        environment = MORVEK_TRY(environment::Environment::create(*inputs.level, *inputs.meshes, *inputs.math,
                                                                  renderer, inputs.effect_textures));
    renderer.weather = {};
    clock.tick(inputs.tick, graphics.sky);
    if (graphics.sky.enabled)
        renderer.daylight = visuals::sky::Daylight::at(clock.minutes, graphics.sky);
    else
        renderer.daylight.reset();
    // Emptied on every call, before anything is added, so that flashes from the last frame do not
    // pile up.
    lighting.transients.clear();
    if (!environment) {
        renderer.set_decals({});
    } else {
        // A stale environment is rebuilt before its update, so the effects gathered below come
        // from the current level data.
        if (environment->stale)
            MORVEK_TRY(environment->rebuild(*inputs.level, *inputs.meshes, *inputs.math, renderer,
                                            inputs.effect_textures));
        render_effects::Geometry effects = environment->update(inputs, graphics, renderer);
        // The environment's effects go first and the geometry's own follow; the joined list
        // replaces the geometry's for the coming upload.
        effects.append(std::move(geometry.effects));
        geometry.effects = std::move(effects);
        if (graphics.effects.sparks && graphics.effects.spark_density != 0) {
            lighting.transients =
                ::morvek_pc::lighting::sparks::clusters(environment->contact.spark_lights(inputs.blend));
            append_first(lighting.transients, environment->contact.lights(), kFlashLights);
        }
    }
    // Independent of the environment, so gunfire shows even without one. The history pointer may
    // be null. Its lights have a limit of their own, so two gunshots can join two contact flashes.
    if (graphics.effects.gunfire && inputs.history && !inputs.history->gunshots.empty()) {
        geometry.effects.append(gunfire::geometry(*inputs.history, inputs.tick, inputs.view_projection, inputs.blend));
        append_first(lighting.transients, gunfire::lights(*inputs.history, inputs.tick, inputs.blend), kFlashLights);
    }
    return {};
}

std::vector<debug::overlay::Label> SceneDrawing::inspect_lights(const debug::Debug* debug, const glm::mat4& clip,
                                                                renderer::Renderer& renderer,
                                                                const Geometry& geometry) {
    const settings::Graphics& graphics = renderer.graphics;
    const std::array<float, 3> eye = eye_point(clip);
    // The lamps and the movable light are stored before the early return, so they stay current
    // even when no markers are wanted.
    lighting.lamps = geometry.lights;
    lighting.movable.reset();
    // A debug light either follows the eye point or stays where it was put; without one, the reset
    // above leaves none.
    if (debug && debug->light) lighting.movable = debug->light_follow ? eye : *debug->light;
    if (!graphics.lighting.markers || (debug && (debug->photo_mode || debug->collision_only))) return {};
    const uint32_t shadows = graphics.lighting.shadows ? graphics.lighting.shadow_count : 0;
    std::array<float, 3> reference = eye;
    return debug::overlay::light_markers(clip, aspect_of(renderer),
                                         lighting.named_sources(graphics.lighting, reference), shadows)
        .labels;
}

void SceneDrawing::clear_blood() {
    if (environment) environment->blood.clear();
}

void SceneDrawing::seek_weather(uint16_t elapsed, const settings::Graphics& graphics) {
    if (environment) environment->seek_weather(elapsed, graphics.weather);
}

// Keeping the weather clears only the footprints; otherwise the whole environment is cleared,
// though the object itself remains.
void SceneDrawing::clear_weather(bool keep_weather) {
    if (!environment) return;
    if (keep_weather)
        environment->clear_footprints();
    else
        environment->clear();
}

// Without an environment the caller gets a default-constructed `Audio`.
environment::Audio SceneDrawing::weather_audio(const settings::Graphics& graphics) {
    return environment ? environment->audio(graphics.weather) : environment::Audio{};
}

}  // namespace morvek_pc::morvek2::native::render
