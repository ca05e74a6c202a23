/*
 * Builds and draws the gameplay picture of a session. create binds models and images, tick
 * advances motion, wounds and environment, update assembles a display frame, and draw submits it
 * from the view update stored. While the hosted first game plays a cinematic, update draws that
 * game's cast and stage; otherwise it draws the world and calls tick itself. Both paths share the
 * renderer's video-memory image and the scene's stage mesh, so these are exchanged when one path
 * takes over from the other. Character and effect buffers are moved out of the scene and reused
 * for new frames.
 */
#include "pc/morvek2/native/render/drawing.h"

#include <algorithm>
#include <utility>

#include "pc/debug/debug.h"
#include "pc/fonts/game_text.h"
#include "pc/morvek2/native/inspection.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/hud.h"
#include "pc/morvek2/native/render/lighting.h"
#include "pc/morvek2/native/render/particles.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/morvek2/native/session.h"
#include "pc/render_effects/style.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/effects/presented.h"
#include "pc/visuals/effects/world.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::render {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// The first game's own ambient rain and snow.
constexpr uint32_t kAmbientWeather = 0x8000;
// `tick` is given the cosmetic systems' clip matrix at the console's screen
// shape, whatever the window's.
constexpr float kConsoleAspect = 4.0f / 3.0f;

// A height of zero gives 1 in place of a division by zero; 1920 by 1080 gives about 1.78.
float aspect_of(renderer::Size size) {
    return size.height == 0 ? 1.0f : float(size.width) / float(size.height);
}

// The debug tools' inspection view is showing (and not hidden with the
// other overlays).
bool inspecting(const debug::Debug* tools) {
    return tools != nullptr && tools->collision_only && !tools->photo_mode;
}

// Borrowed from the session's director. It is set whenever a director exists, whether or not a
// cinematic is running, which is what sets this test apart from cinematic.
const morvek_core::game::Game* hosted_game(const Session& session) {
    return session.director ? &session.director->director.game : nullptr;
}

bool cinematic(const Session& session) { return session.director && session.director->director.active(); }

// Seconds of the tick that animated shading follows: the first game's
// while it hosts a stage, else the world's.
float animation_time(const Session& session) {
    // The division is done in double and narrowed afterwards, so a large tick is not rounded
    // before it is scaled. Tick 45 gives 1.5 seconds.
    if (const auto* game = hosted_game(session)) return float(double(game->tick) / 30.0);
    return float(double(session.world.tick) / 30.0);
}

// The image of `vram` into the materials that sample it and the renderer's
// video-memory texture.
Status show_image(const morvek_assets::texture::Vram& vram, renderer::Renderer& renderer) {
    // The two updates belong together: with only one of them done, the materials and the
    // video-memory texture would stand for different images.
    renderer.materials.update(vram);
    return renderer.update_vram(vram);
}

// The second game's image as its drawing samples it: the stage's with the
// sprite tables' texels.
morvek_assets::texture::Vram session_image(const morvek_core::morvek2::world::assets::Assets& assets) {
    return sprites::with_sprite_texels(*assets.level.vram, assets.sprites.vram);
}

// The blood holds marks, wounds or gushes on the actors' parts, which the
// frame draws where the parts are.
bool bound_to_models(const visuals::blood::Blood& blood) {
    return !blood.wounds.empty() || !blood.gushes.empty() || !blood.weapons.coatings.empty() ||
           !blood.attached_parts().empty();
}

// 255 follows the game's own language.
std::optional<morvek_assets::script::Language> language(uint8_t value) {
    // The range is tested before the cast, so a value past the last language never becomes a
    // Language.
    if (value > uint8_t(morvek_assets::script::Language::Japanese)) return std::nullopt;
    return morvek_assets::script::Language(value);
}

bool original_weather(const settings::Graphics& graphics) {
    return graphics.weather.mode == settings::weather::WeatherMode::Original;
}

std::array<float, 3> player_position(const morvek_core::morvek2::world::World& world) {
    // A player id outside the agents yields the origin, not an error.
    if (world.player_id >= world.agents.size()) return {};
    const auto& p = world.agents[world.player_id].actor.position;
    return {float(p.x), float(p.y), float(p.z)};
}

// What the environment is handed for `session`'s current tick.
environment::Inputs environment_inputs(const Session& session, const Models& models, const glm::mat4& clip,
                                       std::span<const render_effects::QuadTexture> textures, float blend) {
    // The result points into its arguments. The session, the models and the texture list must
    // outlive its use, so callers here keep the list in a named local and do not pass a temporary.
    return environment::Inputs{
        .view_projection = clip,
        .world = &session.world,
        .assets = &session.assets,
        .tick = session.world.tick,
        .history = &session.contacts,
        .objects = nullptr,
        .level = &session.assets.level,
        .meshes = &models.scene,
        .math = &session.assets.resources.math,
        .effect_textures = textures,
        .blend = blend,
    };
}

}  // namespace

// The entries keep the order of the sprite table, one for one.
std::vector<render_effects::QuadTexture> effect_textures(const morvek_core::morvek2::world::assets::Assets& assets) {
    std::vector<render_effects::QuadTexture> out;
    out.reserve(assets.sprites.effects.size());
    for (const auto& e : assets.sprites.effects)
        out.push_back(render_effects::QuadTexture::of(e));
    return out;
}

// A debug camera replaces the view altogether, and the view argument is then ignored. Only the
// aspect comes from the window in both cases.
glm::mat4 camera_matrix(const morvek_core::math::Matrix& view, const debug::camera::Camera* debug_camera,
                        renderer::Size size) {
    const debug::camera::Camera camera =
        debug_camera != nullptr ? *debug_camera : debug::camera::Camera::from_view(view, kGameProjection);
    return camera.matrix(aspect_of(size));
}

// Only the first vertex is tested, so the flag is taken to hold for the whole surface. A surface
// without vertices does not count as ambient.
bool Drawing::ambient(const render_effects::Surface& surface) {
    return !surface.vertices.empty() && (surface.vertices.front().flags & kAmbientWeather) != 0;
}

// --- Creation ------------------------------------------------------------

Result<Drawing> Drawing::create(Session& session, renderer::Renderer& renderer, const settings::Graphics& graphics) {
    const auto& world = session.world;
    const auto& assets = session.assets;
    Models models = MORVEK_TRY(Models::create(assets, world, graphics, renderer));
    // The renderer was made with the stage's image; the HUD, the shadows
    // and the particles sample the sprite tables' texels beside it.
    MORVEK_TRY(show_image(session_image(assets), renderer));
    // A rig missing from the assets is reported, not assumed away.
    if (session.player_model.custom) {
        // The custom body is fitted onto the rig of the player's own actor definition. Player,
        // definition, rig and body pack are therefore all required, and a gap in that chain fails
        // the creation.
        if (world.player_id >= world.agents.size()) return fail("Missing player definition");
        const auto& player = world.agents[world.player_id].actor;
        const auto* definition = assets.resources.registry.actor(player.definition_kind());
        if (definition == nullptr) return fail("Missing player definition");
        const auto rig = assets.rigs.find(definition->model);
        if (rig == assets.rigs.end()) return fail("Missing native player rig");
        const auto& body = *session.player_model.custom;
        if (!body.pack) return fail("Missing native player body pack");
        const auto& parts = rig->second->parts;
        // Made against the same combined image that show_image has just put in the renderer, so
        // the two agree.
        visuals::appearance::Appearance appearance =
            MORVEK_TRY(visuals::appearance::Appearance::custom(body.name, *body.pack, session_image(assets), graphics));
        models.player = MORVEK_TRY(custom::Player::from_appearance(std::move(appearance), parts, renderer));
    }
    renderer.clock = animation_time(session);
    Inputs inputs;
    // These inputs carry no poses, interpolation or recycled buffers, so the first geometry shows
    // the current tick as it stands. It has to be made before the models are moved into the
    // drawing below.
    Geometry first = MORVEK_TRY(models.geometry(world, assets, session.frame, graphics, std::move(inputs)));
    Drawing drawing{
        .models = std::move(models),
        .terrain = {},
        .motion = {},
        .wounds = {},
        .scene = SceneDrawing::create(first, renderer, assets.level),
        .texts = {},
        .labels = {},
        .cinematic_cast = std::nullopt,
        .view = world.camera.view,
        .debug_camera = std::nullopt,
        .blend = 1.0f,
        .show_hud = true,
        .sharp_text = false,
        .subtitle_language = 255,
        .cinematic_active = false,
    };
    if (session.director) {
        // The pack lives only in this block and is lent to the cast's creation by pointer. When
        // the settings name no asset pack it stays empty and null is passed.
        std::optional<visuals::pack::Pack> pack;
        const auto& game = session.director->director.game;
        if (graphics.asset_pack)
            pack = MORVEK_TRY(visuals::pack::Pack::configured(visuals::pack::Selection::mission(game.assets)));
        drawing.cinematic_cast =
            MORVEK_TRY(dravel::Drawing::create(game.assets, pack ? &*pack : nullptr, session, graphics, renderer));
        // Making the cast left the first game's image in the renderer. Without this step the first
        // gameplay frame would sample the wrong texels.
        MORVEK_TRY(show_image(session_image(assets), renderer));
    }
    // With settings that need no environment none is made here, and tick then stops after the
    // motion. update asks again on each normal frame, so a later change of settings is picked up.
    if (SceneDrawing::needs_environment(graphics))
        MORVEK_TRY(drawing.scene.ensure_environment(assets.level, drawing.models, assets, renderer,
                                                    effect_textures(assets)));
    MORVEK_TRY(drawing.tick(session, graphics));
    return drawing;
}

// --- Per update ----------------------------------------------------------

Status Drawing::tick(const Session& session, const settings::Graphics& graphics) {
    // During a cinematic the motion, the wounds and the environment all stand still; the cinematic
    // path of update does not call this method either.
    if (cinematic(session)) return {};
    // Once per world tick, again when a motion setting changed.
    const uint64_t now = session.world.tick;
    // update calls this on each normal display frame, so several calls can fall on one tick. With
    // two frames to a tick, the second finds the motion current and gathers no inputs.
    if (!motion.current(now, graphics.motion)) {
        const std::vector<visuals::motion::Input> inputs = MORVEK_TRY(models.motion_inputs(session, graphics.motion));
        motion.update(now, inputs, graphics.motion);
    }
    // A missing environment is an ordinary case that follows from the settings; the wounds are
    // then not stepped either.
    if (!scene.environment) return {};
    environment::Environment& environment = *scene.environment;
    MORVEK_TRY(wounds.tick(session, models, environment, graphics.blood));
    const debug::camera::Camera camera =
        debug_camera ? *debug_camera : debug::camera::Camera::from_view(session.world.camera.view, kGameProjection);
    const std::vector<render_effects::QuadTexture> textures = effect_textures(session.assets);
    // A blend of 1 asks for the state at the tick itself, where update passes the blend of its
    // display frame.
    environment.advance(environment_inputs(session, models, camera.matrix(kConsoleAspect), textures, 1.0f), graphics);
    return {};
}

// --- Per display frame ---------------------------------------------------

Status Drawing::update(Session& session, renderer::Renderer& renderer, const debug::Debug* tools) {
    // A copy, so the whole frame works from one set of settings.
    const settings::Graphics graphics = renderer.graphics;
    const auto& world = session.world;
    const auto& assets = session.assets;
    const auto* director = session.director ? &session.director->director : nullptr;

    if (director && director->active()) {
        // --- The first-game cinematic path ---
        const auto& game = director->game;
        // create makes the cast when the session has a director, so its absence means this drawing
        // was made without one.
        if (!cinematic_cast) return fail("Missing original cinematic models");
        dravel::Drawing& cast = *cinematic_cast;
        // The second game's stage waits in the cast until the cinematic ends.
        const bool entering = !cinematic_active;
        if (entering) std::swap(scene.stage_mesh, cast.stage);
        // The revision test spares an upload while the first game's image is unchanged: with 7
        // uploaded, the next upload comes when the revision is no longer 7. Entering has to upload
        // in any case, because leaving the last cinematic put the session's image back without
        // touching vram_version.
        if (entering || !cast.vram_version || *cast.vram_version != game.assets.vram.revision) {
            MORVEK_TRY(show_image(game.assets.vram, renderer));
            cast.vram_version = game.assets.vram.revision;
        }
        cinematic_active = true;
        const morvek_core::math::Matrix cinematic_view = debug_camera ? debug_camera->source_view() : game.view;
        render_effects::style::Style style;
        style.blood = graphics.blood;
        style.sharp_text = sharp_text;
        style.subtitle_language = language(subtitle_language);
        style.hud_layout = render_effects::HudLayout::framed(renderer.size.width, renderer.size.height);
        render_effects::Geometry first_game = render_effects::build_presented(
            {}, game, show_hud, cinematic_view, graphics.blob_shadows, &cast.models, nullptr, style);
        // The finished geometry is stripped by flag here, while the hosted-stage path below
        // removes whole surfaces with ambient.
        if (!original_weather(graphics)) first_game.remove_flag(kAmbientWeather);
        Builder builder;
        builder.camera = cinematic_view;
        builder.shading = assets.level.shading;
        builder.projection = kGameProjection;
        builder.imported_stage = assets.level.stage.has_value();
        const FogSettings fog = fog_settings(graphics, assets.level.draw_distance);
        builder.depth_cue = fog.depth_cue;
        builder.fog = fog.fog;
        // The scenery objects the cinematic shows.
        const SceneryModels object_models{.list = *assets.level.object_models};
        const auto& objects = world.environment.objects;
        const auto& dynamics = assets.level.objects.dynamics;
        // Objects and dynamics are matched by index, and the shorter list ends the loop.
        for (size_t i = 0; i < objects.size() && i < dynamics.size(); ++i) {
            const auto& object = objects[i];
            // An object is left out when none of its scene model's low five flag bits is set: 0x40
            // masks to 0 and is skipped, 0x41 masks to 1 and goes on. The index is tested first,
            // so an object that names no scene model is skipped before the list is read.
            if (object.model >= world.scene.models.size() || (world.scene.models[object.model].flags & 0x1F) == 0)
                continue;
            if (!dynamics[i].model) continue;
            const uint16_t kind = uint16_t(object.kind);
            // The middle angle is the object's own. Its data supplies the first angle for kind 9
            // and the third for kinds 0x100 and 0x101; otherwise both are 0. Kind 9 with data
            // 0x0400 and angle 7 gives the angles 1024, 7 and 0.
            SceneryPlacement placement{
                .by_key = false,
                .model = *dynamics[i].model,
                .translation = object.position,
                .angles = {kind == 9 ? int16_t(object.data & 0xFFFF) : int16_t(0), object.angle,
                           kind == 0x100 || kind == 0x101 ? int16_t(object.data) : int16_t(0)},
                .object = 1,
            };
            MORVEK_TRY(builder.scenery_placement(models.scene, object_models, assets.resources.math, placement));
        }
        // The loose items work on a copy, so nothing written to it reaches the world's own scene.
        morvek_core::scene::Scene scene_copy = world.scene;
        MORVEK_TRY(models.loose_items(world, assets, scene_copy, builder));
        MORVEK_TRY(builder.particles(ParticleInputs{.scene = world.scene,
                                                    .sprites = assets.sprites,
                                                    .effects = session.frame.effects,
                                                    .camera = world.camera.view},
                                     graphics, 1.0f, true));
        // Has to run before the surfaces are moved into the effect geometry below, while they can
        // still be read.
        MORVEK_TRY(cast.effect_sprites.retain(builder.surfaces, renderer.materials));
        Geometry geometry;
        geometry.scenery = std::move(builder.scenery);
        geometry.scenery_objects = std::move(builder.scenery_objects);
        // Writes into the recycled buffer to reuse its storage. The first game's effects are
        // appended afterwards, so they come behind this game's particles.
        geometry.effects = render_effects::surface_geometry_into(std::move(builder.surfaces),
                                                                 std::move(scene.recycled_buffer));
        geometry.effects.append(std::move(first_game));
        // The first game's characters, then the builder's indexed triangles
        // as one more range.
        geometry.mesh = std::move(scene.characters);
        render_mesh::update_indexed_characters(geometry.mesh, game, &cast.models, debug_camera.has_value(),
                                               nullptr);
        // The counts taken before the append mark where the new range starts. With 300 vertices
        // and 900 indices present, a builder mesh of 4 vertices and 6 indices gives the vertex
        // range 300 to 304 and the index range 900 to 906, ends excluded. A builder without
        // triangles adds no range.
        const size_t vertices_before = geometry.mesh.vertices.size();
        const uint32_t indices_before = uint32_t(geometry.mesh.indices.size());
        geometry.mesh.extend_triangles(builder.mesh.indices, builder.mesh.vertices);
        if (geometry.mesh.indices.size() != indices_before)
            geometry.mesh.ranges.push_back({.first_vertex = vertices_before,
                                            .end_vertex = geometry.mesh.vertices.size(),
                                            .first_index = indices_before,
                                            .end_index = uint32_t(geometry.mesh.indices.size())});
        const glm::mat4 clip = camera_matrix(cinematic_view, debug_camera ? &*debug_camera : nullptr, renderer.size);
        scene.lighting.update_emitters(session.frame.effects.emitters, graphics.lighting);
        scene.lighting.update_dravel(*session.director, graphics.lighting);
        // Cleared first, so that a debug camera or an absent player leaves no focus from an
        // earlier frame. The focus here is the first game's player, not the world's.
        scene.lighting.focus.reset();
        if (!debug_camera)
            if (const auto* player = game.roster.get(game.player))
                scene.lighting.focus = std::array<float, 3>{float(player->position.x), float(player->position.y),
                                                            float(player->position.z)};
        labels = scene.inspect_lights(tools, clip, renderer, geometry);
        const std::vector<render_effects::QuadTexture> textures = effect_textures(assets);
        // The geometry has all its parts by now. The environment and then the scene update both
        // work from it, so anything to be shown has to be added above.
        MORVEK_TRY(
            scene.prepare_environment(geometry, environment_inputs(session, models, clip, textures, blend), renderer));
        scene.update_dynamic(geometry, renderer);
        texts = fonts::game_text(game, show_hud, false, sharp_text, language(subtitle_language), style.hud_layout);
        // draw takes its camera from this stored view, so it must match the view the geometry was
        // built for.
        view = cinematic_view;
        renderer.clock = float(double(game.tick) / 30.0);
        return {};
    }

    // --- The normal and hosted-stage paths ---
    // The first frame after a cinematic.
    if (cinematic_active) {
        // Swapping again puts the second game's stage mesh back in the scene and leaves the first
        // game's in the cast for the next cinematic.
        std::swap(scene.stage_mesh, cinematic_cast->stage);
        MORVEK_TRY(show_image(session_image(assets), renderer));
        // The motion was not fed while the cinematic ran, so its remembered settings are dropped
        // before tick asks whether it is current.
        motion.settings.reset();
        cinematic_active = false;
    }
    models.scrolling.update(world.environment.scrolls, renderer.materials);
    const std::vector<render_effects::QuadTexture> textures = effect_textures(assets);
    // Has to come before tick, which steps neither wounds nor effects without an environment.
    if (SceneDrawing::needs_environment(graphics))
        MORVEK_TRY(scene.ensure_environment(assets.level, models, assets, renderer, textures));
    MORVEK_TRY(tick(session, graphics));
    // With interpolation off, alpha is 1 whatever blend holds; with it on, a blend of 0.25 passes
    // through unchanged. The same alpha goes to the poses, the geometry and the attached blood,
    // which keeps them together.
    const float alpha = graphics.interpolation ? blend : 1.0f;
    const visuals::motion::Poses poses = motion.sample(alpha);
    std::optional<visuals::interpolation::Frame> sampled;
    // Stays empty unless the session keeps interpolation data and the settings ask for it; the
    // view then falls back to the world's current camera.
    if (session.interpolation && graphics.interpolation) sampled = session.interpolation->sample(world.tick, blend);
    const morvek_core::math::Matrix frame_view = sampled ? sampled->view : world.camera.view;
    const std::optional<morvek_core::math::Matrix> camera_view =
        debug_camera ? std::optional(debug_camera->source_view()) : std::nullopt;
    // The hosted stage's own world sprites.
    Inputs inputs;
    // The director exists here but no cinematic is active: the second game draws its own models,
    // and the first game contributes sprites and lighting.
    if (director) {
        if (!cinematic_cast) return fail("Missing original stage sprites");
        render_effects::style::Style style;
        style.blood = graphics.blood;
        render_effects::world::sprites(inputs.extra, director->game, camera_view.value_or(frame_view), style, nullptr);
        if (!original_weather(graphics)) std::erase_if(inputs.extra, &Drawing::ambient);
        // Follows the weather filter, so nothing is bound for surfaces that have just been
        // removed.
        MORVEK_TRY(cinematic_cast->model_sprites.retain(inputs.extra, renderer.materials));
    }
    // Far terrain.
    const bool far_terrain = !graphics.fog && !inspecting(tools);
    // Far terrain is used only with fog off and the inspection view not showing. The same flag
    // decides at the end of update how the scene is refreshed, so the two places must agree.
    if (far_terrain) {
        const scenery::Static stage{.level = assets.level,
                                    .meshes = models.scene,
                                    .rotations = static_rotations(world.environment),
                                    .math = assets.resources.math};
        MORVEK_TRY(terrain.prepare(stage, world.camera.view, renderer, scene.stage_mesh));
    } else {
        // Marks what was prepared earlier as stale, so that it is not relied on when far terrain
        // is switched on again.
        terrain.invalidate();
    }
    // The character mesh and the effect buffer leave the scene here and travel through the inputs,
    // so their storage can serve again. Until the scene is updated below, both members are
    // moved-from and must not be read.
    inputs.mesh = std::move(scene.characters);
    inputs.output = std::move(scene.recycled_buffer);
    // The inputs hold the addresses of sampled and poses. Both are locals of this function and
    // stay alive for the geometry call and for the blood geometry after it.
    inputs.interpolation = sampled ? &*sampled : nullptr;
    inputs.poses = &poses;
    inputs.terrain = far_terrain ? &terrain.surfaces : nullptr;
    inputs.free_camera = debug_camera;
    inputs.blend = alpha;
    inputs.show_hud = show_hud;
    inputs.sharp_text = sharp_text;
    const render_effects::HudLayout hud_layout =
        render_effects::HudLayout::spread(renderer.size.width, renderer.size.height);
    inputs.hud_layout = hud_layout;
    Geometry geometry = MORVEK_TRY(models.geometry(world, assets, session.frame, graphics, std::move(inputs)));
    // Texts.
    texts.clear();
    if (show_hud && sharp_text) {
        // The text builder receives the primitives back to front: a frame stored as A, B, C is
        // passed as C, B, A.
        std::vector<hud::Primitive> primitives(world.controls.hud.frame.rbegin(), world.controls.hud.frame.rend());
        texts = hud::text(primitives, world.mission.fade, hud_layout);
    }
    // Added whether or not sharp text is on, behind the texts of the HUD itself.
    if (show_hud) {
        std::vector<fonts::Text> bleeding = hud::bleeding_text(session, hud_layout);
        texts.insert(texts.end(), bleeding.begin(), bleeding.end());
    }
    scene.lighting.update_emitters(session.frame.effects.emitters, graphics.lighting);
    if (session.director) scene.lighting.update_dravel(*session.director, graphics.lighting);
    scene.lighting.focus.reset();
    if (!debug_camera) scene.lighting.focus = player_position(world);
    const glm::mat4 clip = camera_matrix(frame_view, debug_camera ? &*debug_camera : nullptr, renderer.size);
    // Blood that follows the models.
    if (scene.environment && bound_to_models(scene.environment->blood)) {
        // Given the same interpolated frame, poses and alpha as the models; with other values the
        // marks would drift off the moving parts between ticks.
        render_effects::Geometry attached =
            MORVEK_TRY(wounds::geometry(scene.environment->blood, session, models, sampled ? &*sampled : nullptr,
                                        &poses, clip, camera_view.value_or(frame_view), alpha));
        geometry.effects.append(std::move(attached));
    }
    labels = scene.inspect_lights(tools, clip, renderer, geometry);
    MORVEK_TRY(
        scene.prepare_environment(geometry, environment_inputs(session, models, clip, textures, blend), renderer));
    // The inspection view replaces decals, posing and effects.
    if (inspecting(tools)) {
        // Has to follow the blood and environment steps, whose results it discards, and to precede
        // the overlay below, which is appended to the effects and would be wiped with them.
        renderer.set_decals({});
        geometry.mesh.pose.reset();
        geometry.effects = {};
        for (auto& entry : geometry.background) entry = {};
    }
    // The inspection layers draw over every gameplay frame while switched on.
    if (tools) {
        debug::overlay::Drawn overlay = inspection::overlay(session, *tools, clip, aspect_of(renderer.size));
        if (!overlay.geometry.vertices.empty()) geometry.effects.append(std::move(overlay.geometry));
        // Appended, so the labels from the light inspection are kept in front.
        labels.insert(labels.end(), overlay.labels.begin(), overlay.labels.end());
    }
    if (far_terrain)
        scene.update_dynamic(geometry, renderer);
    else
        scene.update(geometry, renderer);
    renderer.clock = animation_time(session);
    // On this path the gameplay view is stored even while a debug camera is in use. draw checks
    // for that camera itself, so switching it off falls back to this view.
    view = frame_view;
    return {};
}

// --- Drawing -------------------------------------------------------------

Status Drawing::draw(const gpu::TextureView& target, renderer::Renderer& renderer) {
    // Built from the renderer's present size, so a window resized since the last update still gets
    // its own aspect.
    const glm::mat4 clip = debug_camera ? debug_camera->matrix(aspect_of(renderer.size))
                                        : game_projection(view, aspect_of(renderer.size));
    return scene.draw_camera(clip, target, renderer);
}

// --- Saved state ---------------------------------------------------------

state::State Drawing::capture_state() const {
    // The motion and the wounds are copied, so the running drawing goes on unaffected.
    return state::State{.scene = scene.capture_state(), .motion = motion, .wounds = wounds};
}

Status Drawing::restore_state(state::State state, const Session& session, renderer::Renderer& renderer) {
    // The weapons are bound to the restored world first, because the motion inputs gathered next
    // are taken from the models.
    MORVEK_TRY(models.rebind_weapons(session.assets, session.world));
    const std::vector<visuals::motion::Input> inputs =
        MORVEK_TRY(models.motion_inputs(session, renderer.graphics.motion));
    // The springs of parts still drawn continue instead of restarting.
    motion = std::move(state.motion);
    motion.rebind_inputs(inputs);
    if (!state.wounds) return fail("Missing native M2 wound state");
    wounds = std::move(*state.wounds);
    // Comes last, as it is handed the models with their weapons already rebound.
    return scene.restore_state(state.scene, session.assets.level, models, session.assets, renderer,
                               effect_textures(session.assets));
}

// --- Forwarding ----------------------------------------------------------

Result<std::vector<Sourced>> Drawing::blood_audio(const Session& session) { return wounds.sounds(session); }

void Drawing::clear_blood() {
    // Blood is held both by the wounds and by the scene, and clearing only one would leave the
    // other's behind.
    wounds.clear();
    scene.clear_blood();
}

size_t Drawing::light_count(const settings::Lighting& lighting) const { return scene.lighting.count(lighting); }

void Drawing::seek_weather(uint16_t elapsed, const settings::Graphics& graphics) {
    scene.seek_weather(elapsed, graphics);
}

void Drawing::clear_weather(bool keep_weather) { scene.clear_weather(keep_weather); }

environment::Audio Drawing::weather_audio(const settings::Graphics& graphics) { return scene.weather_audio(graphics); }

Result<const visuals::surfaces::Surfaces*> Drawing::navigation_surfaces(const Session& session,
                                                                       renderer::Renderer& renderer) {
    // Unlike update, this asks for the environment whatever the graphics settings need, since the
    // surfaces are part of it. The pointer returned below is borrowed and ends with that
    // environment.
    const environment::Environment* environment = MORVEK_TRY(
        scene.ensure_environment(session.assets.level, models, session.assets, renderer,
                                 effect_textures(session.assets)));
    return &environment->surfaces;
}

void Drawing::preserve_environment(Drawing& previous) {
    // The previous drawing gives up its scene here and its motion below, so it is not fit to be
    // drawn afterwards.
    scene.preserve_environment(std::move(previous.scene));
    motion = std::move(previous.motion);
    previous.motion = {};
    // The motion carries over, but without the settings it was last updated with, as after a
    // cinematic.
    motion.settings.reset();
    // The marks bound to the old model set's parts cannot follow the new one.
    if (scene.environment) scene.environment->blood.invalidate_models();
}

}  // namespace morvek_pc::morvek2::native::render
