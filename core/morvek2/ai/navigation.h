// The four floor samples kept around each guard, refreshed a pair at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::navigation {

struct Ground {
    std::optional<int32_t> height = 0;  // floor relative to the guard, positive below; none without a floor
    uint16_t material = 0;              // attributes word of the surface; 0 after a miss

    MORVEK_FIELDS(height, material)
    bool operator==(const Ground&) const = default;
};

// A new agent has a level floor all round.
struct Surroundings {
    Ground ahead;
    Ground behind;
    Ground left;
    Ground right;

    MORVEK_FIELDS(ahead, behind, left, right)
    bool operator==(const Surroundings&) const = default;

    // Refreshes one pair `distance` from the guard: ahead and behind on an
    // even tick, left and right on an odd one. A failed second query keeps
    // the first sample.
    morvek_assets::Status sample(const actor::Actor& actor, uint32_t tick, int16_t distance,
                                 const morvek_assets::morvek2::collision::Collision& collision,
                                 terrain::Cursor& cursor, const math::Math& math);
};

// `Surroundings::sample` remembered by its whole input: the guard's
// position and facing, the tick's parity, the distance, the shared cursor
// it starts from, the grid and the math tables, answered with the same pair
// and the same cursor. A standing guard samples the same points from the
// same cursors update after update. The memo holds the grid and the tables
// it answered for, so they cannot change in place while it remembers them
// (an edit copies them first). Not state and changes no result: equal to
// any other memo; a copy (and an assigned memo) starts empty; a failed
// sample is not kept.
class SampleMemo {
public:
    SampleMemo() = default;
    SampleMemo(const SampleMemo&) {}
    SampleMemo& operator=(const SampleMemo&) {
        clear();
        return *this;
    }
    bool operator==(const SampleMemo&) const { return true; }

    // `surroundings.sample(...)` for the guard at slot `guard`.
    morvek_assets::Status sample(Surroundings& surroundings, size_t guard, const actor::Actor& actor, uint32_t tick,
                                 int16_t distance, const morvek_assets::morvek2::collision::Collision& collision,
                                 terrain::Cursor& cursor, const math::Math& math);
    // Forgets everything and lets go of the grid, before the grid is edited.
    void clear();

private:
    struct Key {
        math::Vector3<int32_t> position{};
        int16_t yaw = 0;
        int16_t distance = 0;
        terrain::Cursor cursor;

        bool operator==(const Key&) const = default;
    };
    struct Entry {
        bool set = false;
        Key key;
        Ground first;   // ahead, or left on an odd tick
        Ground second;  // behind, or right
        terrain::Cursor after;
    };
    bool holds(const morvek_assets::morvek2::collision::Collision& collision, const math::Math& math) const;

    std::optional<morvek_assets::morvek2::collision::Collision> grid_;  // the grid remembered, shared
    std::shared_ptr<const morvek_assets::executable::MathTables> tables_;
    std::vector<Entry> entries_;  // two a guard: the even tick's, then the odd one's
};

// Status flags of the guard's actor that navigation reads.
inline constexpr uint32_t kJumpBlocked = 0x1000;    // never presses Cross for a jump
inline constexpr uint32_t kEdgesIgnored = 0x2000;   // walks off edges, never jumps
inline constexpr uint32_t kTurnsOffEdge = 0x8000;   // turns away when its probe loses the floor

// A floor ahead that a calm walker turns away from: one of any surface class
// (bits 8-11), or a drop deeper than 4000.
inline bool edge_ahead(const Ground& ahead) {
    return ahead.height && ((ahead.material & 0x0F00) != 0 || *ahead.height >= 4001);
}

// One call's view of a guard for the last corrections to its buttons.
struct Navigation {
    const actor::Actor& actor;
    const Surroundings& surroundings;
    const actor::Actor* target = nullptr;
    int32_t facing = 0;        // how far the target lies off the guard's heading, 0..2048
    bool alarm = false;        // the area alert runs
    bool player_alive = true;  // lets Square through

    // Plays out the pending forced input, climbs off ledges, jumps onto steps,
    // refuses unsafe edges and drops Square while the player is dead; the
    // final buttons. Draws one number when a forced turn ends and when a
    // guard without floor turns away.
    uint16_t finish(uint16_t buttons, std::optional<steering::ForcedInput>& forced, random::Random& random) const;
};

}  // namespace morvek_core::morvek2::ai::navigation
