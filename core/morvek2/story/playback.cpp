/*
 * Steps one story scene frame by frame and then runs its exit. Each step moves the camera first,
 * then the presentation with its effect commands, the faces and the actors, and last the effects,
 * which need the finished camera and poses. begin_exit sets the ending, after which step holds the
 * frame still and counts the ending's age until it is complete. Effect commands and faces draw
 * from one generator, so their order within a step shapes the result.
 */
#include "core/morvek2/story/playback.h"

#include <algorithm>
#include <variant>

#include "assets/wrap.h"
#include "core/scene.h"

namespace morvek_core::morvek2::story::playback {

namespace w = morvek_assets::wrap;
namespace campaign = morvek_assets::morvek2::campaign;
using morvek_assets::morvek2::story::resources::Resources;

namespace {

// The content number after which an exit never starts at once.
constexpr uint16_t kOpeningContent = 1;

// A sprite tied to a node needs the actors posed on each step, not just on the one that ignited
// it.
bool attached_sprite(const ::morvek_core::morvek2::effects::Effects& pool) {
    return std::any_of(pool.effects.begin(), pool.effects.end(), [](const auto& e) {
        const auto* s = std::get_if<::morvek_core::morvek2::effects::sprites::Sprites>(&e);
        return s && s->node.has_value();
    });
}

}  // namespace

Playback Playback::create(const Resources& resources, uint32_t seed) {
    Playback p;
    p.camera_motion = Motion::create(resources.script.camera);
    // Motions are kept in script order, because step pairs them with the script's actors by index.
    for (const auto& a : resources.script.actors) p.actors.push_back(Motion::create(a));
    p.faces = faces::Faces::create(resources);
    p.random = random::Random(seed);
    return p;
}

Result<std::vector<faces::TextureChange>> Playback::step(const Resources& resources, const Basis& basis,
                                                         const math::Math& math,
                                                         const morvek_assets::morvek2::effects::Rules& rules,
                                                         const morvek_assets::morvek2::level::Level& stage,
                                                         bool animate) {
    const auto& script = resources.script;
    // The frame, which stands still during the exit.
    if (!ending) {
        // The frame starts at -1, so the first step plays frame 0 and a duration of 100 gives 101
        // steps. After that, steps change nothing until an exit begins.
        if (int32_t(frame) >= int32_t(script.duration)) return std::vector<faces::TextureChange>{};
        frame = w::add16(frame, 1);
    } else if (ending->complete) {
        return std::vector<faces::TextureChange>{};
    }
    // 2-4. The camera.
    ++effects.tick;
    MORVEK_TRY(camera_motion.update(script.camera, frame, basis));
    // The roll is the one left before this step's presentation update, which runs only afterwards.
    camera = MORVEK_TRY(camera_motion.camera_view(presentation.roll, math));
    // 5-6. The presentation and the effect commands it ran.
    presentation_frame = presentation.update(resources, frame, animate);
    for (const size_t index : presentation_frame.effects) {
        const Vector3<int32_t> forward = MORVEK_TRY(camera_motion.camera_direction(math));
        MORVEK_TRY(effects.dispatch(script.commands[index].command, math, rules, stage, random, forward));
    }
    // Faces.
    std::vector<faces::TextureChange> changes = faces.update(script.expressions, frame, animate, random);
    for (const auto& change : changes) {
        if (const auto* p = std::get_if<faces::Patch>(&change)) {
            // Dividing by 16 picks the group: patch 5 goes to slot 0 for the eyes, patch 23 to
            // slot 1 for the mouth. A later patch of the same frame replaces an earlier one.
            if (p->patch < faces::kPatches) patches[p->model][p->patch / 16] = p->patch;
        }
    }
    // Actors.
    const size_t count = std::min(script.actors.size(), actors.size());
    for (size_t i = 0; i < count; ++i) MORVEK_TRY(actors[i].update(script.actors[i], frame, basis));
    // The scene, posed only when flames need nodes to follow.
    scene::Scene scene;
    const bool ignites = std::any_of(changes.begin(), changes.end(),
                                     [](const auto& c) { return std::holds_alternative<faces::Ignite>(c); });
    if (ignites || attached_sprite(effects.pool)) {
        // The scene is built anew on each step while sprites in the pool keep their nodes, so the
        // actors are bound in the same order each time and not just the burning one.
        for (size_t i = 0; i < count; ++i) {
            const auto model = resources.models.find(script.actors[i].model);
            // An actor without a loaded model adds no nodes, and an ignition aimed at it lights
            // nothing.
            if (model == resources.models.end()) continue;
            const motion::Pose pose = MORVEK_TRY(actors[i].pose(model->second.parts));
            const std::vector<size_t> nodes = pose.bind(scene, 0, math);
            for (const auto& change : changes) {
                const auto* ignite = std::get_if<faces::Ignite>(&change);
                if (ignite && ignite->actor == i) MORVEK_TRY(effects.ignite(nodes));
            }
        }
    }
    // The view.
    const Vector3<int32_t> forward = MORVEK_TRY(camera_motion.camera_direction(math));
    const Vector3<int32_t> eye = camera_motion.position;
    // The mask rounds the draw distance down to a multiple of 16, for example 1000 to 992.
    const visibility::View view{camera,
                                eye,
                                {w::add32(eye.x, forward.x), w::add32(eye.y, forward.y), w::add32(eye.z, forward.z)},
                                eye,
                                stage.draw_distance & ~int32_t(15)};
    // 11-12. Sprite models and the pool.
    effects.animate_sprites(resources, actors, view, !ending, animate);
    // Without animation the last effect frame stays in place. With it, the stage must have its
    // collision.
    if (animate) effects.frame = MORVEK_TRY(effects.pool.update(scene, view, *stage.collision, effects.cursor, math));
    // The exit.
    if (ending) {
        // The presentation frame was rebuilt above, so the exit's changes have to be applied again
        // on each step.
        presentation_frame.caption.reset();
        presentation_frame.letterbox = ending->gameplay ? w::to_i16(2 * int32_t(ending->age)) : int16_t(0);
        // Completion is judged on the age before it grows. An exit begun at 0 comes here with age
        // 1, shows letterbox 2, and completes at age 16 with letterbox 32, on its sixteenth step.
        ending->complete = ending->age > 15;
        if (ending->age < kExitFrames) ending->age = w::add16(ending->age, 1);
    }
    return changes;
}

void Playback::begin_exit(const std::optional<campaign::Sequence>& next, bool skip, uint16_t exit_fade) {
    bool gameplay = false;
    // Starting at 16 means the exit is complete at once; the branches below choose 0 where it
    // should play out.
    int16_t start = kExitFrames;
    // A running fade turned into a fade-out of `length`.
    const auto fade_out = [&](int32_t length) {
        // Callers check that a fade exists before using this.
        auto& f = *presentation.fade;
        f.out = true;
        f.swap_blend = false;
        f.age = 0;
        f.length = int16_t(length);
    };
    if (next) {
        gameplay = next->gameplay();
        const auto* area = std::get_if<campaign::kind::Gameplay>(&next->kind);
        const bool fights = area && (std::holds_alternative<campaign::Weaken>(area->objective) ||
                                     std::holds_alternative<campaign::Defeat>(area->objective));
        // Gameplay with a Weaken or Defeat objective cuts over at once, unless it is the opening
        // content; other sequences begin at 0.
        start = next->value == kOpeningContent ? 0 : (fights ? kExitFrames : 0);
        const bool results = std::holds_alternative<campaign::kind::Results>(next->kind);
        if (std::holds_alternative<campaign::kind::Introduction>(next->kind) ||
            std::holds_alternative<campaign::kind::Movie>(next->kind) || results) {
            if (!presentation.fade) {
                // With no fade to turn around there is nothing to wait for, so the exit completes
                // at once.
                start = kExitFrames;
            } else {
                // The scene's exit fade is a 16-bit value of the disc: 0 would
                // divide by zero and past 32,767 it would be negative.
                fade_out(results ? std::clamp<int32_t>(exit_fade, 1, 32767) : kExitFrames);
            }
        }
    } else if (presentation.fade) {
        fade_out(kExitFrames);
        start = 0;
    }
    presentation.caption.reset();
    // Cleared here too, because an exit that is complete at once makes step return before it
    // reaches the caption.
    presentation_frame.caption.reset();
    ending = Ending{start, skip, gameplay, start > 15};
    // This call already stands for the exit's first frame, so the next step continues one later.
    if (start < kExitFrames) ending->age = w::add16(start, 1);
    presentation_frame.letterbox = gameplay ? w::to_i16(2 * int32_t(start)) : int16_t(0);
}

}  // namespace morvek_core::morvek2::story::playback
