// The main game's record of how many bytes of GPU packets the console
// renderer would have built in the current update, and the value sampled
// from it once a second. The actor activation reads the sample to decide how
// many actors stay active, so the whole count must match the console's.
//
// Per update the owner sets `step` and clears `bytes`; unless the update is
// skipped it sets `far` and adds the scenery's count; it adds the other
// models' counts, calls effects() after the effect table's step and
// finish() at the end.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "core/packets.h"

namespace morvek_core::drawing {

using morvek_assets::Status;
using morvek_assets::stage::MissionAssets;

enum class Step : uint8_t {
    Normal = 0,
    Skipped = 1,    // the scenery is not counted
    AfterLoad = 2,  // counted, but no sample is taken
};
MORVEK_ENUM_NAMES(Step, "Normal", "Skipped", "AfterLoad")

std::string_view debug_text(Step step);

inline constexpr uint32_t kSampleLimit = 65536;
inline constexpr uint32_t kSampleInterval = 30;
// Numbered models of the mission drawn by the effects.
inline constexpr uint32_t kShadowModel = 25;
inline constexpr uint32_t kHookModel = 26;

struct Drawing {
    Step step = Step::Normal;
    // Far flag of the last counted model pass: set for the scenery, and to a
    // rope hook's flag when a hook is counted.
    bool far = false;
    uint32_t bytes = 0;    // this update's packet bytes (wrapping)
    uint32_t sampled = 0;  // `bytes` at the last sampling update, at most 65,536
    packets::Subdivision subdivision = packets::kGameSubdivision;

    // Adds the shadows, ropes, sprites, fades and texture moves of the
    // effect table's output, seen through the camera's view matrix.
    Status effects(const effects::Effects& output, const MissionAssets& assets, const math::Math& math,
                   const math::Matrix& camera);

    // Takes the sample on every 30th update of kind Normal.
    void finish(int32_t counter);

    MORVEK_FIELDS(step, far, bytes, sampled, subdivision)
    bool operator==(const Drawing&) const = default;
};
MORVEK_CODEC_COMPILED(Drawing)

}  // namespace morvek_core::drawing
