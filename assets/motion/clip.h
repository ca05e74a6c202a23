// Animation clips of the main game's characters, read from AMD motion files:
// a root track (translation) and one track per bone (rotation angles), each a
// list of keys with a time, plus the per-clip numbers the motion logic uses.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::motion {

struct Key {
    std::array<int16_t, 3> value{};
    int16_t time = 0;

    MORVEK_FIELDS(value, time)
    static constexpr std::string_view json_name = "Key";
    bool operator==(const Key&) const = default;
};

struct Clip {
    int16_t id = 0;
    int16_t duration = 0;
    uint8_t sweep = 0;
    int16_t forward_speed = 0;
    int16_t side_speed = 0;
    std::vector<Key> root;  // empty when the clip has no tracks
    std::vector<std::vector<Key>> bones;

    MORVEK_FIELDS(id, duration, sweep, forward_speed, side_speed, root, bones)
    static constexpr std::string_view json_name = "Clip";
    bool operator==(const Clip&) const = default;

    // Clips that users exchange as JSON keep the shape the motion player
    // relies on: every track starts at time 0 and never goes back in time,
    // and a clip with bone tracks has keys in each of them and in its root.
    Status validate_json() const;
};

inline constexpr uint32_t kMaxAmdClips = 65536;
inline constexpr size_t kMaxTrackKeys = 32768;

// The clips of a whole AMD file, in table order.
Result<std::vector<Clip>> parse(ByteSpan file);

// The keys of the track at `position`: from time 0, in non-decreasing time,
// up to and including the first key at or after `duration`.
Result<std::vector<Key>> track(ByteSpan file, uint64_t position, int16_t duration);

}  // namespace morvek_assets::motion
