// What a guard's last sight test measured, the distances it judges by, and
// its verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::ai::sight {

using morvek_assets::Result;
using morvek_core::math::Vector3;

struct Ranges;
struct Observer;
struct Target;
struct Context;
struct Observation;
class MeasureMemo;
enum class Visibility : uint8_t;

// range x min(percent, 400) / 100 in 64 bits, toward zero, clamped to 32 bits.
int32_t scale_range(int32_t range, uint16_t percent);

struct Sight {
    int32_t distance = 0;      // 3-D distance to the target; 2147483647 when too far to measure
    int16_t angle = 0;         // bearing of the target from the guard's facing, -2047..2048
    int16_t player_angle = 0;  // bearing of the guard from the reference actor's facing
    Vector3<int32_t> destination{};  // where the target was last seen along a clear ray

    MORVEK_FIELDS(distance, angle, player_angle, destination)
    bool operator==(const Sight&) const = default;

    // One sight test: a fixed chain of checks, the first that fires giving
    // the verdict and its reason. The measure (distance and both angles) is
    // written even when a later check ends the test; `ranges` gets the
    // guard's notice distances; `destination` follows a clearly seen target.
    // Errors of the angle lookup and the sight ray are returned unchanged.
    Result<Observation> observe(const std::optional<Target>& target, const Observer& observer, Context& context,
                                Ranges& ranges, terrain::Cursor& cursor);
    // The same test reduced to its verdict.
    Result<Visibility> check(const std::optional<Target>& target, const Observer& observer, Context& context,
                             Ranges& ranges, terrain::Cursor& cursor);
    // The measure alone, through the context's memo where it lends one.
    morvek_assets::Status measure(const Target& target, const Observer& observer, const Context& context);
};

struct Thresholds {
    int32_t notice = 0;
    int32_t recognize = 0;
    int32_t forget = 0;

    MORVEK_FIELDS(notice, recognize, forget)
    bool operator==(const Thresholds&) const = default;
};

struct Ranges {
    Thresholds standing;
    Thresholds crouched;

    MORVEK_FIELDS(standing, crouched)
    bool operator==(const Ranges&) const = default;
};

enum class Visibility : uint8_t { Unchanged, Hidden, Unnoticed, Recognized, Suspicious };
MORVEK_ENUM_NAMES(Visibility, "Unchanged", "Hidden", "Unnoticed", "Recognized", "Suspicious")

// The guard as the test sees it.
struct Observer {
    Vector3<int32_t> position{};
    uint16_t facing = 0;  // the actor's yaw
    int16_t eye_height = 0;
    actor::State state;
    uint16_t kind = 0;         // bits 5-7 all set: follows the target under script state 2
    uint16_t phase = 0;        // the update phase that picks its frame of 32
    uint16_t type = 0;         // 4 in bits 15-12: sees over any height, judges horizontally
    int16_t notice = 0;        // the guard's own notice distance
};

// The one looked for.
struct Target {
    Vector3<int32_t> position{};
    int16_t height = 0;
    int16_t motion = 0;  // the motion code
    actor::State state;
    uint8_t raised = 0;  // aims with a raised weapon: the aim point at 1300 up
};

// What the caller lends the test.
struct Context {
    const morvek_assets::morvek2::collision::Collision& collision;
    const math::Math& math;
    std::function<bool(const Vector3<int32_t>&)> cover;  // whether the target at a point stands in cover
    uint32_t frame = 0;
    Vector3<int32_t> reference{};  // the reference actor (the player)
    uint16_t reference_facing = 0;
    uint16_t script_state = 0;
    uint16_t percent = 100;  // sight percentage
    bool never_noticed = false;
    MeasureMemo* measures = nullptr;  // remembers the measure of the guard at `slot`; none: measured afresh
    size_t slot = 0;
};

// The measure of a sight test (the distance and both bearings) remembered
// for each guard by what it is made of: the offset to the target, the
// guard's facing, its offset from the reference and the reference's facing,
// and the math tables. A standing guard and a standing player give the same
// offsets update after update, while the guard looks only once in 32. Each
// part is answered alone (a turning guard keeps its distance), always as
// measuring would. The memo holds the tables it answered for, so they cannot
// change in place while it remembers them. Not state and changes no result:
// equal to any other memo; a copy (and an assigned memo) starts empty; a
// failed measure is not kept.
class MeasureMemo {
public:
    MeasureMemo() = default;
    MeasureMemo(const MeasureMemo&) {}
    MeasureMemo& operator=(const MeasureMemo&) {
        clear();
        return *this;
    }
    bool operator==(const MeasureMemo&) const { return true; }

    // Writes `sight`'s measure for the guard at `slot`; the offsets are the
    // target's from the guard and the guard's from the reference.
    morvek_assets::Status measure(Sight& sight, size_t slot, const Vector3<int32_t>& offset, uint16_t facing,
                                  int32_t reference_dx, int32_t reference_dz, uint16_t reference_facing,
                                  const math::Math& math);
    void clear();

private:
    struct Entry {
        bool set = false;
        Vector3<int32_t> offset{};
        uint16_t facing = 0;
        uint16_t reference_facing = 0;
        int32_t reference_dx = 0;
        int32_t reference_dz = 0;
        int32_t distance = 0;
        int16_t angle = 0;
        int16_t player_angle = 0;
    };
    std::shared_ptr<const morvek_assets::executable::MathTables> tables_;
    std::vector<Entry> entries_;
};

// The sight ray of a test that cast one.
struct Ray {
    std::optional<Vector3<int32_t>> blocked;  // where the terrain stopped it
    Vector3<int32_t> from{};                  // the eye
    Vector3<int32_t> to{};                    // the aim point

    bool operator==(const Ray&) const = default;
};

struct Observation {
    std::optional<Ray> ray;
    std::string_view reason;
    Visibility visibility = Visibility::Unchanged;

    bool operator==(const Observation&) const = default;
};

}  // namespace morvek_core::morvek2::ai::sight
