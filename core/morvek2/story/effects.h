// A story scene's own effects: its effect pool with the last frame and the
// terrain cursor its blood uses, the effect commands of the script spawned
// into it, flames on ignited actors, and the actors drawn as single pulsing
// sprites with their brightness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/story/commands.h"
#include "assets/morvek2/story/resources.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/story/motion.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/visibility.h"
#include "core/random.h"

namespace morvek_core::morvek2::story::effects {

namespace pool = ::morvek_core::morvek2::effects;

// Sprite models with a brightness of their own.
inline constexpr int16_t kSteadySprite = 286;
inline constexpr int16_t kFlickerSprite = 287;

// One sprite-model actor's drawing this frame.
struct SpriteModel {
    int16_t model = 0;
    pool::sprites::Drawing drawing{};
    MORVEK_FIELDS(model, drawing)
    bool operator==(const SpriteModel&) const = default;
};

struct Effects {
    uint64_t tick = 0;  // advancing steps of the playback
    pool::Effects pool{};
    pool::Frame frame{};
    terrain::Cursor cursor{};
    std::vector<SpriteModel> sprites{};
    std::map<int16_t, uint8_t> brightness{};  // per sprite model, created at 128

    MORVEK_FIELDS(tick, pool, frame, cursor, sprites, brightness)
    bool operator==(const Effects&) const = default;

    // Spawns an effect command into the pool; other commands are ignored.
    // `forward` is the camera's forward axis. A spawner's failure is
    // returned, the entries already added staying.
    Status dispatch(const morvek_assets::morvek2::story::commands::Command& command, const math::Math& math,
                    const morvek_assets::morvek2::effects::Rules& rules,
                    const morvek_assets::morvek2::level::Level& stage, random::Random& random,
                    const Vector3<int32_t>& forward);

    // A flame on every node, in order; the first failure stops.
    Status ignite(std::span<const size_t> nodes);

    // Rebuilds the sprite-model drawings when `animate` and keeps their
    // brightness, which follows the first joint while `playing`.
    void animate_sprites(const morvek_assets::morvek2::story::resources::Resources& resources,
                         std::span<const Motion> actors, const visibility::View& view, bool playing, bool animate);
};

}  // namespace morvek_core::morvek2::story::effects
