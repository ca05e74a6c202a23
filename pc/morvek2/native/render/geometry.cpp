/*
 * Builds all that one gameplay frame draws by feeding a single builder in sequence: stage, scenery
 * and debris, actors, shadows, rope and held item, sprites and particles, then HUD and fade.
 * Camera, projection and fog are set first, because the later steps draw through them. The walk
 * over the actors yields the player's overriding hand and uses a scene copy that the rope, the
 * held item and the loose items share, so it runs before them. At the end the builder's buffers
 * are moved into the result, and the first step that fails ends the frame with an error instead.
 */
#include "pc/morvek2/native/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/effects/shadow.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/hud.h"
#include "pc/morvek2/native/render/lamps.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/particles.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/rope.h"

namespace morvek_pc::morvek2::native::render {

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

constexpr uint32_t kCastsShadow = 0x100000;
// Compared with bits 4 to 7 of the definition number, so definitions 0x70 to 0x7F (112 to 127) get
// no blob shadow; the bits above do not matter.
constexpr uint8_t kNoShadowNibble = 7;
constexpr size_t kShadowCell = 28;
constexpr uint8_t kHook = 0;
constexpr uint8_t kFallbackItem = 4;
// Held item numbers 0 to 36 are drawn in the hand; from 37 on nothing is drawn and the fallback
// model is not tried.
constexpr uint8_t kItemModels = 37;
constexpr float kRopeHalfWidth = 0.6f;
constexpr render_effects::Vec3 kRopeColour{0.3f, 0.26f, 0.2f};
constexpr float kOverlayWidth = 320.0f;
constexpr float kOverlayHeight = 240.0f;

render_effects::QuadTexture quad_texture(const morvek_assets::texture::Image& image) {
    return {.width = image.width,
            .height = image.height,
            .page = image.page,
            .palette = image.clut,
            .u = image.uv[0],
            .v = image.uv[1]};
}

// The item model drawn for an item number: some items share another's
// model, and a number without a model falls back to the generic one.
const std::vector<morvek_assets::model::Part>* item_parts(const m2::world::assets::Assets& assets, uint8_t item) {
    // The two replacements run one after the other but do not chain: 12 becomes 7, which the
    // second test leaves alone, and 9 becomes 22. Only then is the table searched, so a replaced
    // number that has no model also ends at the fallback.
    if (item == 12) item = 7;
    if (item == 9) item = 22;
    const auto& models = assets.items.models;
    if (const auto found = models.find(item); found != models.end()) return &found->second;
    if (const auto found = models.find(kFallbackItem); found != models.end()) return &found->second;
    // Neither the item nor the fallback has a model; callers test for null and draw nothing.
    return nullptr;
}

// The hand that holds the rope and the item: the override's when the player
// is drawn with one, else native joint 11 as drawn.
Result<Matrix> hand_of(const m2::world::World& world, size_t actor, morvek_core::scene::Scene& scene,
                       const visuals::interpolation::Frame* frame, const std::optional<Matrix>& override_hand,
                       const char* missing) {
    // Both lists are checked because the joint comes from the instance and the definition number
    // from the agent. The rig is checked before the override is considered, so a rig without the
    // hand joint fails even for a player who has an override.
    if (actor >= world.instances.size() || actor >= world.agents.size()) return fail(missing);
    const m2::world::Instance& instance = world.instances[actor];
    if (instance.rig.joints.size() <= m2::actor::kHandJoint) return fail(missing);
    if (override_hand && actor == world.player_id) return *override_hand;
    const size_t node = instance.rig.joints[m2::actor::kHandJoint];
    const Matrix live = MORVEK_TRY(scene.world(node));
    // The key is built from definition, rig root and node just as for the actor's drawn parts, so
    // the hand is looked up under the same identity and the rope and item stay on the arm between
    // two updates.
    return visuals::interpolation::Frame::transform(
        frame, part_key(world.agents[actor].actor.definition_kind(), instance.rig.root, node), live);
}

// A straight rope segment as a thin screen quad, left out when an end lies
// at or behind the camera.
void rope_segment(Builder& builder, const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
    const auto a = builder.project(from);
    const auto b = builder.project(to);
    // The segment is dropped whole, not clipped: one end at depth zero or less is enough to lose
    // it.
    if (a[2] <= 0 || b[2] <= 0) return;
    const float ax = a[0], ay = a[1], bx = b[0], by = b[1];
    const float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The segment's direction turned by a quarter and scaled to the half width. From (0,0) to
    // (3,4) the length is 5, giving nx = -0.48 and ny = 0.36, a ribbon 1.2 wide. Two ends on the
    // same point would divide by zero, so the offset is zero there.
    const float nx = length > 0 ? -dy / length * kRopeHalfWidth : 0.0f;
    const float ny = length > 0 ? dx / length * kRopeHalfWidth : 0.0f;
    const float za = render_effects::perspective_depth(a[2]);
    const float zb = render_effects::perspective_depth(b[2]);
    const auto quad = render_effects::quad({render_effects::Vec3{ax - nx, ay - ny, za}, {ax + nx, ay + ny, za},
                                            {bx - nx, by - ny, zb}, {bx + nx, by + ny, zb}},
                                           {kRopeColour, kRopeColour, kRopeColour, kRopeColour}, std::nullopt, kOpaque);
    // The vertices carry the perspective depth of their own end, while the surface as a whole gets
    // the mean of the two unconverted depths.
    builder.surfaces.push_back({std::vector<render_mesh::Vertex>(quad.begin(), quad.end()), (a[2] + b[2]) / 2, kOpaque});
}

// A world sprite of the frame's scenery, sized by its depth.
void world_sprite(Builder& builder, const m2::environment::scenery::Sprite& sprite) {
    const auto p = builder.project(sprite.position);
    if (p[2] <= 0) return;
    // Size shrinks with distance. A size of 512 stands for 2.0, and at a depth of twice the
    // projection the factor is 0.5, so the sprite is drawn at its texture's own size. The test
    // above keeps the divisor positive.
    const float factor = builder.projection / p[2];
    // Shade 128 is full brightness; 64 gives 0.5, and higher values brighten beyond 1.
    const float grey = float(sprite.shade) / 128.0f;
    builder.screen_sprite(p,
                          {float(sprite.texture.width), float(sprite.texture.height)},
                          {float(sprite.size[0]) / 256.0f * factor, float(sprite.size[1]) / 256.0f * factor},
                          sprite.rotation, {grey, grey, grey}, sprite.texture, uint8_t(sprite.blend + 1));
}

// A full-screen tint: `flags` are added to the vertices of the surface it
// makes.
void screen_tint(Builder& builder, float depth, uint8_t level, uint8_t blend, uint32_t flags) {
    // The count before the call marks where the new surfaces begin, so the flags reach the tint
    // alone and not what was drawn earlier.
    const size_t before = builder.surfaces.size();
    const float g = float(level) / 255.0f;
    builder.screen_sprite({0, 0, depth}, {kOverlayWidth, kOverlayHeight}, {1, 1}, 0, {g, g, g}, std::nullopt, blend);
    for (size_t s = before; s < builder.surfaces.size(); ++s)
        for (render_mesh::Vertex& v : builder.surfaces[s].vertices) v.flags |= flags;
}

}  // namespace

// The inputs come by value: their buffers are consumed here and the mesh storage goes back to the
// caller through the result, ready for the next frame.
Result<Geometry> Models::geometry(const m2::world::World& world, const m2::world::assets::Assets& assets,
                                  const m2::world::frame::Frame& frame, const settings::Graphics& graphics,
                                  Inputs inputs) const {
    const morvek_core::math::Math& math = assets.resources.math;
    const auto& level = assets.level;
    const bool free = inputs.free_camera.has_value();
    const visuals::interpolation::Frame* interpolated = inputs.interpolation;

    Builder builder;
    // The free camera wins over the interpolated view, and that over the simulation's own camera.
    // The choice is kept in the builder, and the background further down uses the same one.
    builder.camera = free ? inputs.free_camera->source_view()
                          : interpolated ? interpolated->view : world.camera.view;
    // The field of view is a full angle in degrees, so pi / 360 yields half of it in radians. 90
    // degrees gives 120 / tan(45°) = 120, and 60 degrees about 207.8. Without the free camera the
    // builder's default projection stands.
    if (free)
        builder.projection = 120.0f / float(std::tan(double(inputs.free_camera->fov) * std::numbers::pi / 360.0));
    builder.shading = level.shading;
    builder.imported_stage = level.stage.has_value();
    const FogSettings fog = fog_settings(graphics, level.draw_distance);
    builder.fog = fog.fog;
    builder.depth_cue = fog.depth_cue;
    // Emptied before it is handed over, so last frame's triangles do not show up again.
    inputs.mesh.clear();
    builder.mesh = std::move(inputs.mesh);
    // The free camera or switched-off fog asks for the whole stage. The flag steers both the stage
    // drawing and which of the frame's scenery models are taken below.
    const bool full_view = free || !graphics.fog;

    if (inputs.terrain) {
        for (const render_effects::Surface& s : *inputs.terrain) builder.surface(s.vertices, s.blend);
    } else {
        const scenery::Static stage{level, scene, static_rotations(world.environment), math};
        MORVEK_TRY(stage.draw(builder, full_view));
    }

    const SceneryModels objects{std::span<const morvek_assets::model::Part>(*level.object_models), nullptr};
    const auto draw_scenery = [&](const m2::environment::scenery::Model& m) -> Status {
        const bool object = std::holds_alternative<m2::environment::scenery::source::Dynamic>(m.source);
        return builder.scenery_placement(scene, objects, math,
                                         SceneryPlacement{false, uint32_t(m.shape), m.position,
                                                          {m.pose[0], m.pose[1], m.pose[2]}, uint8_t(object)});
    };
    for (const auto& m : frame.scenery.models) {
        // In full view only dynamic models are taken from the frame's list; the others are left to
        // the stage step above, which is told of the full view.
        if (full_view && !std::holds_alternative<m2::environment::scenery::source::Dynamic>(m.source)) continue;
        MORVEK_TRY(draw_scenery(m));
    }

    // Runs only where sight may reach past 100: with the free camera, without fog, or with a fog
    // distance above 100. At exactly 100 it is skipped.
    if (graphics.distant_doors && (free || !graphics.fog || graphics.fog_distance > 100)) {
        for (const scenery::DistantObject& distant :
             scenery::distant_objects(world.environment.objects, *level.object_models, frame.scenery.models)) {
            const size_t index = distant.index;
            const m2::environment::Object& object = *distant.object;
            // The angle a falling object took when it began to fall, else
            // the facing of the actor that struck it, else its own.
            int16_t angle = object.angle;
            // A captured angle beats the actor's facing. An actor number past the agent list is
            // ignored and the object keeps its own angle.
            if (object.captured_angle)
                angle = *object.captured_angle;
            else if (object.actor && *object.actor < world.agents.size())
                angle = world.agents[*object.actor].actor.rotation.y;
            for (const auto& posed : m2::environment::scenery::Model::poses(index, object, angle, math))
                if (posed) MORVEK_TRY(draw_scenery(*posed));
        }
    }

    // A broken object's pieces: its shape at half size.
    for (const m2::effects::debris::Drawing& piece : frame.effects.pieces) {
        // The model number indexes the object list directly, so one past its end fails the frame
        // instead of being read.
        if (piece.model >= objects.list.size()) return fail("Missing native debris model");
        morvek_core::math::Rotation turned = math.rotate_yxz(piece.angles);
        // Halving the rotation's entries scales the shape evenly about its own origin, while the
        // position stays whole, so the piece does not move. The division truncates toward zero:
        // 4096 becomes 2048 and -3 becomes -1.
        for (auto& row : turned)
            for (int16_t& entry : row) entry = int16_t(entry / 2);
        builder.model(scene, objects.list[piece.model], Matrix{turned, piece.position}, kSceneryObjectStyle);
    }

    // A working copy, since the world is const and the hand lookup takes its scene by mutable
    // reference. The walk, both hand lookups and the loose items use this same copy.
    morvek_core::scene::Scene walked = world.scene;
    const std::optional<Matrix> override_hand =
        MORVEK_TRY(visit_actors(world, assets, walked, interpolated, [&](const Visit& visit) {
            const visuals::models::Identity identity = visuals::models::identity(visit.part.geometry);
            // Stays empty when the caller gives no poses, and the part is then drawn undeformed.
            // The pointer passed below refers to this local, so it holds only during the visit.
            std::optional<visuals::motion::Deformation> deformation;
            if (inputs.poses) deformation = visit.meshes.deformation(*inputs.poses, visit.key, identity, visit.matrix);
            builder.deformed_model(visit.meshes, identity, visit.matrix, visit.style,
                                   deformation ? &*deformation : nullptr);
        }));

    if (graphics.blob_shadows) {
        // Shadows are tested for visibility only in the ordinary view with fog at 100 or nearer,
        // the opposite of the condition for distant objects. The test can therefore use the
        // simulation's camera, as it never runs for the free one.
        const bool culled = !free && graphics.fog && graphics.fog_distance <= 100;
        const size_t count = std::min(world.agents.size(), world.instances.size());
        for (size_t i = 0; i < count; ++i) {
            const m2::actor::Actor& actor = world.agents[i].actor;
            if (!(actor.flags & kCastsShadow) || (actor.flags & m2::actor::kHidden) || actor.health <= 0) continue;
            if (((uint16_t(actor.definition_kind()) >> 4) & 0xF) == kNoShadowNibble) continue;
            const auto shadow =
                m2::effects::shadow::Shadow::create(world.instances[i].feet, actor.dimensions[0], math);
            if (!shadow) continue;
            if (culled && !m2::effects::shadow::Shadow::visible(*shadow, world.camera.view, world.view_distance))
                continue;
            // Checked only once a shadow is really due, so a short sprite table does not fail a
            // frame without shadows.
            if (assets.sprites.effects.size() <= kShadowCell)
                return fail("Missing Morvek 2 model effect sprite " + std::to_string(kShadowCell));
            builder.shadow(*shadow, quad_texture(assets.sprites.effects[kShadowCell]));
        }
    }

    // Held apart from the builder's surfaces, because the smoothed rope is finished geometry and
    // is appended after they have been converted.
    std::optional<render_effects::Geometry> rope;
    for (const auto& entry : world.items.entries) {
        const auto* grapple = std::get_if<m2::items::grapple::Grapple>(&entry.state);
        if (!grapple) continue;
        if (const auto* hook = item_parts(assets, kHook))
            MORVEK_TRY(builder.parts(items, *hook, hook->size(), grapple->transform, math, false));
        const Matrix hand = MORVEK_TRY(hand_of(world, size_t(grapple->owner), walked, interpolated, override_hand,
                                               "Missing native grapple hand"));
        // The hand comes first, so the rope starts where it is held. Three simulated points make
        // four in all and three segments; with none, the hand is alone and no segment is drawn.
        std::vector<Vector3<int32_t>> points{hand.translation};
        points.insert(points.end(), grapple->rope.begin(), grapple->rope.end());
        if (graphics.models.grapple) {
            std::vector<render_effects::Vec3> path;
            path.reserve(points.size());
            for (const auto& p : points) path.push_back({float(p.x), float(p.y), float(p.z)});
            rope = visuals::contact::rope::path(path);
        } else {
            for (size_t k = 0; k + 1 < points.size(); ++k) rope_segment(builder, points[k], points[k + 1]);
        }
        // Only the first grapple in the list is drawn, so `rope` is set at most once.
        break;
    }

    if (world.items.held && *world.items.held < kItemModels) {
        // The hand is looked up only when there is a model to put in it, so an item without one
        // cannot fail the frame over a missing joint.
        if (const auto* held = item_parts(assets, *world.items.held)) {
            const Matrix hand = MORVEK_TRY(hand_of(world, world.player_id, walked, interpolated, override_hand,
                                                   "Missing native held-item hand"));
            MORVEK_TRY(builder.parts(items, *held, held->size(), hand, math, false));
        }
    }

    MORVEK_TRY(loose_items(world, assets, walked, builder));

    for (const auto& sprite : frame.scenery.sprites) world_sprite(builder, sprite);

    // The particles get a fresh copy of the simulation's scene, not the one the actor walk has
    // used.
    morvek_core::scene::Scene particles_scene = world.scene;
    MORVEK_TRY(builder.particles(ParticleInputs{particles_scene, assets.sprites, frame.effects, world.camera.view,
                                                semi_effects, semi_items},
                                 graphics, inputs.blend, free));
    if (inputs.show_hud)
        MORVEK_TRY(hud::append(builder, assets.sprites, world.controls.hud.frame, inputs.sharp_text, artwork,
                               inputs.hud_layout));

    // The mission's fade is the frontmost tint.
    if (frame.fade) screen_tint(builder, 1.0f, *frame.fade, kSubtract, render_mesh::SCREEN_WIDE | render_mesh::UI);

    // The caller's surfaces follow the builder's own, the fade included, and must be in before the
    // list is moved away below.
    for (render_effects::Surface& s : inputs.extra) builder.surfaces.push_back(std::move(s));
    inputs.extra.clear();
    Geometry out;
    // From here the builder's surface list is given up, so nothing may be drawn into it after this
    // line.
    out.effects = render_effects::surface_geometry_into(std::move(builder.surfaces), std::move(inputs.output));
    if (rope) out.effects.append(std::move(*rope));
    const lamps::Live live{world.environment};
    out.lights = MORVEK_TRY(lamps::sources(emitters, level, math, &live));
    out.background = background::geometry(level.background, level.shading, scene, builder.camera, math, world.tick);
    out.scenery = std::move(builder.scenery);
    out.scenery_objects = std::move(builder.scenery_objects);
    out.mesh = std::move(builder.mesh);
    return out;
}

}  // namespace morvek_pc::morvek2::native::render
