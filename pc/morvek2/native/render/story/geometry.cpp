// One frame of a 3-D cutscene: the animated textures refreshed, then the
// stage, props, actors with shadows, equipment and weapons, sprites,
// particles, the overlay, lamps and background.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/morvek2/effects/shadow.h"
#include "core/morvek2/terrain/terrain.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/lamps.h"
#include "pc/morvek2/native/render/particles.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/morvek2/native/render/story/models.h"
#include "pc/morvek2/native/render/story/overlay.h"
#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::morvek2::native::render::story::models {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
namespace shadow = morvek_core::morvek2::effects::shadow;

constexpr size_t kShadowSprite = 28;
constexpr size_t kFallbackSprite = 15;
// Subtracted from a foot's y before the ground lookup: a foot at y 1200 is looked up from 700.
constexpr int32_t kGroundProbe = 500;
// The shadow's two joints: the feet, and the ankle pair of the models
// whose rig puts the second foot elsewhere.
constexpr size_t kFirstFoot = 8;
constexpr size_t kSecondFoot = 14;
constexpr size_t kShortSecondFoot = 11;
constexpr std::array<int16_t, 4> kShortLegged{32, 33, 72, 73};
// Where an override body keeps each foot joint.
constexpr size_t kBodyFirstFoot = 9;
constexpr size_t kBodySecondFoot = 12;
constexpr size_t kBodyShortSecondFoot = 14;

// Shared by the two checks on the effect sprite table, for the shadow's entry and for the
// fallback's.
morvek_assets::Error short_sprites() { return fail("Morvek 2 effect sprite table too short"); }

render_effects::QuadTexture quad_of(const morvek_assets::texture::Image& image) {
    return {.width = image.width,
            .height = image.height,
            .page = image.page,
            .palette = image.clut,
            .u = image.uv[0],
            .v = image.uv[1]};
}

// The texture rebuilt from the region's new pixels where they left the
// baseline, the current texels elsewhere.
visuals::pixels::Image refreshed(const AnimatedMaterial& animated, const std::vector<uint32_t>& pixels) {
    visuals::pixels::Image out = *animated.image;
    const uint64_t tw = out.width, th = out.height;
    const uint64_t rw = animated.region.width, rh = animated.region.height;
    for (uint64_t y = 0; y < th; ++y)
        for (uint64_t x = 0; x < tw; ++x) {
            // Nearest source pixel for a texture that may be larger than its region: with a region
            // 64 wide and a texture 256 wide, x 130 reads column 32. Multiplying before dividing
            // keeps the fraction from being lost early.
            const uint64_t source = rw * (y * rh / th) + x * rw / tw;
            if (source >= pixels.size() || source >= animated.baseline.size()) continue;
            // A pixel equal to the baseline has not been animated, so the texture's finer artwork
            // survives there.
            if (pixels[source] == animated.baseline[source]) continue;
            std::memcpy(out.pixels.data() + (y * tw + x) * 4, &pixels[source], 4);
        }
    return out;
}

// The joint an override body holds a story joint at.
Matrix held_at(const Actor& actor, size_t joint, std::optional<size_t> body_joint) {
    // `source` is set when an override body is drawn: it then holds the story's joints, and
    // `matrices` the body's. Without an override, or without a matching body joint, the story's
    // joint is returned unmoved. `joint` is not checked here, so callers test it against the
    // story's joints first.
    const auto& story = actor.source ? *actor.source : actor.matrices;
    if (!actor.source || !body_joint || *body_joint >= actor.matrices.size()) return story[joint];
    return visuals::appearance::relocate(story[joint], story[joint], actor.matrices[*body_joint]);
}

}  // namespace

Status refresh_animated(std::vector<AnimatedTextures>& animated, const native::story::Story& story,
                        renderer::Renderer& renderer) {
    for (AnimatedTextures& entry : animated) {
        const auto model = story.resources.models.find(entry.model);
        if (model == story.resources.models.end())
            return fail(morvek_assets::format("Missing Morvek 2 cutscene model {}", entry.model));
        // A model with no counted revision stands at 0. The entry's own revision starts out apart
        // from that, as an empty optional, so an entry without one is read even at revision 0.
        const auto counted = story.revisions.find(entry.model);
        const uint64_t revision = counted == story.revisions.end() ? 0 : counted->second;
        if (entry.revision && *entry.revision == revision) continue;
        entry.revision = revision;
        for (AnimatedMaterial& material : entry.materials) {
            const std::vector<uint8_t> bytes = material.region.read_pixels(model->second.vram, false);
            // Four bytes become one value per pixel, so that the comparisons with `last` and the
            // baseline work on whole pixels.
            std::vector<uint32_t> pixels(bytes.size() / 4);
            if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
            // A new revision may leave this region as it was; then neither a new image nor a new
            // binding is made.
            if (pixels == material.last) continue;
            // A new image is made instead of editing the current one, which other holders of the
            // shared pointer may still be using.
            auto image = std::make_shared<const visuals::pixels::Image>(refreshed(material, pixels));
            material.last = std::move(pixels);
            material.image = image;
            material.material.image = std::move(image);
            // The identity is unchanged and just the pixels differ, so the material is bound again
            // under the name it had.
            renderer.materials.bind_style(material.material, kPlainStyle);
        }
    }
    return {};
}

// Fills one builder in drawing order and takes it apart at the end. Textures are refreshed before
// anything is drawn with them, and surfaces must be added before the builder's list is converted
// near the end. An error on the way returns no frame, though the buffers passed in `inputs` are
// used up by then.
Result<Frame> Models::geometry(const native::story::Story& story, renderer::Renderer& renderer, Inputs inputs) {
    const settings::Graphics& graphics = renderer.graphics;
    const auto& level = story.stage;
    const auto& math = story.math;
    const auto& playback = story.playback;
    const bool free = inputs.free_camera.has_value();
    const int16_t frame = std::max<int16_t>(playback.frame, 0);

    // Story frames run at 30 a second, so frame 45 sets the clock to 1.5.
    renderer.clock = float(double(frame) / 30.0);
    MORVEK_TRY(refresh_animated(animated, story, renderer));

    Builder builder;
    builder.camera = free ? inputs.free_camera->source_view() : playback.camera;
    // The projection distance for half the field of view, since dividing by 360 instead of 180
    // halves the angle: 43.60282 degrees gives 120 / 0.4 = 300, the cutscene's own distance.
    if (free)
        builder.projection = 120.0f / float(std::tan(double(inputs.free_camera->fov) * std::numbers::pi / 360.0));
    const FogSettings fog = fog_settings(graphics, level.draw_distance);
    builder.depth_cue = fog.depth_cue;
    builder.fog = fog.fog;
    builder.shading = level.shading;
    builder.imported_stage = level.stage.has_value();
    // The mesh handed in may still hold the previous frame, so it is emptied before the builder
    // takes it.
    inputs.mesh.clear();
    builder.mesh = std::move(inputs.mesh);

    // Surfaces prepared by the caller stand in for drawing the stage here; a null pointer means
    // the stage is drawn in full.
    if (inputs.terrain) {
        for (const render_effects::Surface& s : *inputs.terrain) builder.surface(s.vertices, s.blend);
    } else {
        MORVEK_TRY((scenery::Static{level, scenery, std::nullopt, math}.draw(builder, true)));
    }

    const auto& props = *level.object_models;
    for (const auto& placement : level.objects.dynamics) {
        if (!placement.model) continue;
        // The number comes from the level's data and is checked before it indexes the models; a
        // placement without a model was skipped above.
        if (*placement.model >= props.size()) return fail("Invalid Morvek 2 cutscene prop");
        Matrix at;
        at.rotation = math.rotate_yxz({0, placement.angle, 0});
        at.translation = {placement.position[0], placement.position[1], placement.position[2]};
        builder.deformed_model(scenery, visuals::models::identity(props[*placement.model].geometry), at,
                               kSceneryObjectStyle, nullptr);
    }

    const auto& effect_sprites = story.sprites.effects;
    // Applies to the shadows below: they are tested for visibility under fog of distance 100 or
    // less, but not with a free camera, whose view can lie far from the story's.
    const bool culled = !free && graphics.fog && graphics.fog_distance <= 100;
    const auto& actors = story.resources.script.actors;
    for (size_t index = 0; index < actors.size(); ++index) {
        const std::optional<Actor> posed = MORVEK_TRY(actor(story, index, inputs.interpolation));
        // An actor without a pose is left out whole, with its shadow, equipment and weapons.
        if (!posed) continue;
        const Actor& drawn = *posed;
        const bool body = drawn.source.has_value();
        // Set before the parts are drawn, so that this actor's meshes carry the joints of this
        // frame.
        if (drawn.meshes->pose) drawn.meshes->pose->set(drawn.matrices);
        // Joints and parts may differ in number; the surplus of either is not drawn.
        const size_t count = std::min(drawn.matrices.size(), drawn.parts.size());
        for (size_t i = 0; i < count; ++i) {
            const visuals::models::Identity identity = visuals::models::identity(drawn.parts[i].geometry);
            std::optional<visuals::motion::Deformation> deformation;
            if (inputs.poses) {
                // An override body numbers its joints its own way. The motion is keyed by the
                // story's numbering, so the index is translated, and one past the table cannot be.
                if (body && i >= custom::kJoints) return fail("Invalid Morvek 2 cutscene override");
                const size_t joint = body ? custom::to_native[i] : i;
                deformation = drawn.meshes->deformation(*inputs.poses, joint_key(index, joint, drawn.model), identity,
                                                        drawn.matrices[i]);
            }
            builder.deformed_model(*drawn.meshes, identity, drawn.matrices[i], drawn.model_class,
                                   deformation ? &*deformation : nullptr);
        }

        if (graphics.blob_shadows) {
            if (const auto size = shadow_sizes.find(drawn.model); size != shadow_sizes.end()) {
                const bool short_legged =
                    std::find(kShortLegged.begin(), kShortLegged.end(), drawn.model) != kShortLegged.end();
                // For model 32 the second foot is story joint 11, held by body joint 14; for a
                // model outside the list it is 14, held by 12.
                const size_t second = short_legged ? kShortSecondFoot : kSecondFoot;
                const size_t body_second = short_legged ? kBodyShortSecondFoot : kBodySecondFoot;
                const auto& story_joints = body ? *drawn.source : drawn.matrices;
                // The larger index decides: 15 joints are needed as a rule, 12 for the
                // short-legged models. This check is also what lets `held_at` index the story's
                // joints.
                if (story_joints.size() <= std::max(kFirstFoot, second))
                    return fail("Missing Morvek 2 cutscene shadow joint");
                std::array<morvek_core::morvek2::world::Foot, 2> feet;
                bool grounded = true;
                const std::array<std::pair<size_t, size_t>, 2> joints{{{kFirstFoot, kBodyFirstFoot}, {second, body_second}}};
                for (size_t f = 0; f < 2; ++f) {
                    const Vector3<int32_t> at = held_at(drawn, joints[f].first, joints[f].second).translation;
                    // A new cursor for each foot, so the lookup for one does not start from where
                    // the other ended.
                    morvek_core::morvek2::terrain::Cursor cursor;
                    const auto ground = MORVEK_TRY(morvek_core::morvek2::terrain::level(
                        *level.collision, cursor, {at.x, at.y - kGroundProbe, at.z},
                        morvek_core::morvek2::terrain::Lookup::Fresh));
                    // No ground, or a ground height of 0, under either foot drops the whole
                    // shadow.
                    if (!ground || *ground == 0) grounded = false;
                    feet[f] = {at, ground};
                }
                if (grounded) {
                    const auto blob = shadow::Shadow::create(feet, size->second, math);
                    if (blob && !(culled && !shadow::Shadow::visible(*blob, builder.camera, level.draw_distance))) {
                        // Tested at the point of use, so a short table is an error just when a
                        // shadow is really drawn; entry 28 needs a table of at least 29.
                        if (effect_sprites.size() <= kShadowSprite) return short_sprites();
                        builder.shadow(*blob, quad_of(effect_sprites[kShadowSprite]));
                    }
                }
            }
        }

        // Equipment takes the place of the story's attachments: the `continue` at the end of this
        // block skips the weapons. An empty list counts as none.
        const auto carried = equipment.find(index);
        if (carried != equipment.end() && !carried->second.empty()) {
            for (const Equipment& piece : carried->second) {
                // Measured against the story's joints even when an override body is drawn, because
                // the piece names a story joint.
                if (piece.joint >= (body ? drawn.source->size() : drawn.matrices.size()))
                    return fail("Invalid Morvek 2 cutscene override");
                // A joint past the translation table gets no body joint, and `held_at` then falls
                // back to the story's matrix.
                const std::optional<size_t> body_joint =
                    piece.joint < custom::kJoints ? std::optional<size_t>(custom::to_override[piece.joint]) : std::nullopt;
                Matrix offset;
                offset.translation = {piece.offset[0], piece.offset[1], piece.offset[2]};
                const Matrix at = Matrix::compose(held_at(drawn, piece.joint, body_joint), offset);
                // The meshes of a piece share one matrix and take no deformation from the
                // secondary motion.
                for (const auto& [identity, mesh] : piece.meshes.meshes)
                    builder.deformed_model(piece.meshes, identity, at, piece.model_class, nullptr);
            }
            continue;
        }
        for (const auto& attachment : story.resources.attachments) {
            if (attachment.owner != index) continue;
            const auto model = story.resources.weapon_models.find(attachment.model);
            const auto meshes = weapons.find(attachment.model);
            // The model supplies the parts and `weapons` the prepared meshes, so both must be
            // found.
            if (model == story.resources.weapon_models.end() || meshes == weapons.end())
                return fail("Missing Morvek 2 model " + attachment.model);
            const size_t joint = attachment.joint;
            if (joint >= (body ? drawn.source->size() : drawn.matrices.size()))
                return fail("Missing Morvek 2 model " + attachment.model);
            const std::optional<size_t> body_joint =
                joint < custom::kJoints ? std::optional<size_t>(custom::to_override[joint]) : std::nullopt;
            MORVEK_TRY(builder.parts(meshes->second, model->second.parts, model->second.parts.size(),
                                     held_at(drawn, joint, body_joint), math, false));
        }
    }

    // The fallback entry is demanded as soon as there is a sprite to draw, even if the sprites
    // turn out to have images of their own.
    if (!playback.effects.sprites.empty() && effect_sprites.size() <= kFallbackSprite) return short_sprites();
    for (const auto& instance : playback.effects.sprites) {
        const auto sprite = story.resources.sprites.find(instance.model);
        if (sprite == story.resources.sprites.end() || !sprite->second) return fail("Missing Morvek 2 cutscene sprite");
        // Remembers where this sprite's surfaces begin, so that `retain` sees those alone. Earlier
        // textured surfaces without a material would be looked up among this model's images and
        // could fail as unbound.
        const size_t before = builder.surfaces.size();
        const auto& image =
            sprite->second->image ? sprite->second->image->placement : effect_sprites[kFallbackSprite];
        builder.particle_sprite(instance.drawing, image, builder.camera, free);
        if (const auto binding = sprites.find(instance.model); binding != sprites.end())
            MORVEK_TRY(binding->second.retain(std::span(builder.surfaces).subspan(before), renderer.materials));
    }

    // The particle inputs ask for a game scene, which a cutscene does not have, so an empty one
    // stands in and has to outlive the call.
    const morvek_core::scene::Scene empty_scene;
    MORVEK_TRY(builder.particles(ParticleInputs{empty_scene, story.sprites, playback.effects.frame, playback.camera},
                                 graphics, 1.0f, free));

    // Appended after the world's surfaces and before the caller's extra ones; the texts go back to
    // the caller beside the geometry.
    std::vector<fonts::Text> texts =
        overlay::append(builder.surfaces, story.resources, playback.presentation_frame, renderer, story.event);

    for (render_effects::Surface& s : inputs.extra) builder.surfaces.push_back(std::move(s));
    inputs.extra.clear();
    Geometry out;
    // Takes the builder's surfaces away, so nothing can be added after this. The caller's old
    // output buffer is passed along for reuse.
    out.effects = render_effects::surface_geometry_into(std::move(builder.surfaces), std::move(inputs.output));
    out.lights = MORVEK_TRY(lamps::sources(emitters, level, math, nullptr));
    // Still reads the builder's camera, so the background follows a free camera too.
    out.background = background::geometry(level.background, level.shading, scenery, builder.camera, math, uint64_t(frame));
    out.scenery = std::move(builder.scenery);
    out.scenery_objects = std::move(builder.scenery_objects);
    out.mesh = std::move(builder.mesh);
    return Frame{std::move(out), std::move(texts)};
}

}  // namespace morvek_pc::morvek2::native::render::story::models
