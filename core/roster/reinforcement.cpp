// Spawning one reinforcement guard, and the two tests of the search for the
// spot it appears at.
#include <algorithm>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/collision.h"
#include "core/roster/roster.h"
#include "core/scene.h"

namespace morvek_core::roster {

using actor::Actor;
using morvek_assets::fail;
using morvek_assets::format;
namespace wrap = morvek_assets::wrap;

namespace {

// Bounds the index into both the stage kinds and the imported reinforcements.
constexpr size_t kGroups = 2;
// A reinforcement's scaled health stays a living i16.
constexpr int64_t kLeastHealth = 1;
// The largest int16_t, so the narrowing cast after the clamp loses nothing.
constexpr int64_t kMostHealth = 32767;

// Negates through the wrapping helper because a plain minus overflows on INT32_MIN.
int32_t abs32(int32_t v) { return v < 0 ? wrap::neg32(v) : v; }

}  // namespace

// Builds the guard inside the callback because its id must equal the slot it will occupy; store
// refuses an actor whose id differs.
Result<size_t> Roster::spawn_reinforcement(size_t group, const Vector3<int32_t>& position, int16_t yaw,
                                           actor::Context& ctx) {
    if (group >= kGroups) return fail(format("Missing reinforcement group {}", group));
    const int16_t stage_kind = ctx.assets.stage_kinds[group];
    const auto& imported = ctx.assets.reinforcements[group];
    return spawn_with([&](size_t slot) -> Result<Actor> {
        // 3, 4. The imported body answers to the stage's kind.
        Actor a = MORVEK_TRY(imported && imported->actor
                                 ? Actor::from_definition(slot, size_t(imported->actor->character),
                                                          imported->actor->model, position, yaw, ctx)
                                 : Actor::create(slot, stage_kind, position, yaw, ctx));
        // Roster::find looks at script_kind before kind, so a search for the stage's kind still
        // finds a guard with an imported body.
        if (imported && imported->actor) a.script_kind = stage_kind;
        if (imported) {
            a.sound_kind = imported->spare_kind;
            // Multiplies in 64 bits before dividing, and the division drops the fraction: 150 at
            // 130 percent gives 195, while 1 at 50 percent gives 0 and is raised to 1.
            const int64_t scaled = int64_t(a.max_health) * imported->health_percent / 100;
            a.health = a.max_health = int16_t(std::clamp(scaled, kLeastHealth, kMostHealth));
        }
        a.recruitment = ai::Recruitment::Reinforcement;
        return a;
    });
}

// Compares boxes, not circles, and does not look at an actor's status, so a dead one still listed
// as live blocks too. A failed character lookup is returned as an error, not as a free spot.
Result<bool> spot_taken(const Actors& actors, const morvek_assets::stage::MissionAssets& assets,
                        const Vector3<int32_t>& spot, int32_t radius, int32_t height) {
    const auto blocks = [&](const Actor& other) -> Result<bool> {
        const auto* definition = MORVEK_TRY(other.character(assets));
        // Half of both widths plus a margin of half the radius: radius 300 against width 200
        // reaches 400. A distance of exactly 400 is clear.
        const int32_t reach = (radius + definition->width()) / 2 + radius / 2;
        if (abs32(wrap::sub32(other.position.x, spot.x)) >= reach) return false;
        if (abs32(wrap::sub32(other.position.z, spot.z)) >= reach) return false;
        // Y grows downward: each extent runs from its floor up by its height.
        return other.position.y > wrap::sub32(spot.y, height) &&
               spot.y > wrap::sub32(other.position.y, definition->height());
    };
    // The slot of an actor taken out for its update is empty, so get returns null for it and the
    // loop passes over it.
    for (size_t i : actors.roster.live) {
        const Actor* other = actors.roster.get(i);
        if (other && MORVEK_TRY(blocks(*other))) return true;
    }
    // That actor is tested here instead; otherwise a guard could appear on top of it.
    if (actors.current) return blocks(*actors.current);
    return false;
}

// Accepts only static slots without the attack or no-obstacle kind bits, whose model carries
// kHasSlot.
bool placement_obstacle(const collision::Slot& slot, const scene::Scene& scene) {
    if (!(slot.tag & collision::kTagStatic)) return false;
    if (slot.kind & (collision::kKindAttack | collision::kKindNoObstacle)) return false;
    // Must precede the lookup below, which indexes the scene's models without a check of its own.
    if (!slot.model || *slot.model >= scene.models.size()) return false;
    return (scene.models[*slot.model].flags & scene::kHasSlot) != 0;
}

}  // namespace morvek_core::roster
