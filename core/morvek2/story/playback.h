// One playing 3-D story scene: the camera and actor motions, the faces, the
// presentation, the scene's generator and effects, stepped once per update
// to the scene's end, and the exit that follows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/story/resources.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/story/effects.h"
#include "core/morvek2/story/faces.h"
#include "core/morvek2/story/motion.h"
#include "core/morvek2/story/presentation.h"
#include "core/random.h"

namespace morvek_core::morvek2::story::playback {

// Frames of the exit.
inline constexpr int16_t kExitFrames = 16;

struct Ending {
    int16_t age = 0;
    bool skip = false;      // the player skipped: the run passes over the story that follows
    bool gameplay = false;  // gameplay follows: the letterbox slides out
    bool complete = false;

    MORVEK_FIELDS(age, skip, gameplay, complete)
    bool operator==(const Ending&) const = default;
};

// Per face model, the patch last shown in its eye and mouth groups.
using Patches = std::array<std::optional<uint8_t>, 2>;

struct Playback {
    int16_t frame = -1;
    math::Matrix camera{};
    Motion camera_motion{};
    std::vector<Motion> actors{};
    faces::Faces faces{};
    presentation::Presentation presentation{};
    presentation::PresentationFrame presentation_frame{};
    std::map<int16_t, Patches> patches{};
    random::Random random{};
    std::optional<Ending> ending{};
    effects::Effects effects{};

    MORVEK_FIELDS(frame, camera, camera_motion, actors, faces, presentation, presentation_frame, patches, random,
                  ending, effects)
    bool operator==(const Playback&) const = default;

    static Playback create(const morvek_assets::morvek2::story::resources::Resources& resources, uint32_t seed);

    // One scene frame: the face changes of the frame in the order they
    // arose. A failure stops the step, what it already changed standing.
    Result<std::vector<faces::TextureChange>> step(const morvek_assets::morvek2::story::resources::Resources& resources,
                                                   const Basis& basis, const math::Math& math,
                                                   const morvek_assets::morvek2::effects::Rules& rules,
                                                   const morvek_assets::morvek2::level::Level& stage, bool animate);

    // Starts the exit into `next` (none: the campaign ends here).
    void begin_exit(const std::optional<morvek_assets::morvek2::campaign::Sequence>& next, bool skip,
                    uint16_t exit_fade);
};
MORVEK_CODEC_COMPILED(Playback)

}  // namespace morvek_core::morvek2::story::playback
