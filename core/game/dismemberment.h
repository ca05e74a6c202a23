// The dismemberment settings group: whether and how often deaths cut off a
// head or an arm. A new game starts with exactly these defaults, so every
// rule is off until the application applies the user's group. The default
// chances 4 and 50 are tested by the death handling in a form of their own
// (a multiple of 25, an odd draw) that recordings depend on; they are not
// interchangeable with any other value of the same probability.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::game::dismemberment {

// How a cut head lies once it comes to rest.
enum class HeadRest : uint8_t { Tumble, FaceUp, Left, Right, Varied };
MORVEK_ENUM_NAMES(HeadRest, "Tumble", "FaceUp", "Left", "Right", "Varied")

// What the settings menu shows for each resting pose, in index order.
constexpr std::array<std::string_view, 5> head_rest_labels() {
    return {"Tumbled pose", "Face up", "Left side", "Right side", "Varied natural poses"};
}

struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    bool enabled = false;
    uint16_t stealth_head = 4;  // chances in percent
    uint16_t dive_head = 4;
    uint16_t arms = 50;
    uint16_t right_arm = 50;
    bool player = false;
    uint16_t player_head = 4;
    uint16_t player_arms = 50;
    uint16_t player_right_arm = 50;
    bool execution_scene = false;
    HeadRest head_rest = HeadRest::Varied;

    MORVEK_FIELDS(enabled, stealth_head, dive_head, arms, right_arm, player, player_head, player_arms,
                  player_right_arm, execution_scene, head_rest)
    bool operator==(const Settings&) const = default;

    // Lowers the seven chances to 100.
    void validate();
};

// A body part cut off an actor. Its position is that of its own scene node.
struct Part {
    uint64_t index = 0;               // 2 head, 4 right arm, 6 left arm
    std::optional<uint64_t> parent;   // the node it hung from, to put the body back together
    std::array<int16_t, 3> velocity{};
    std::array<int16_t, 3> rotation{};  // pitch, yaw, roll
    bool moving = false;              // still flying or bouncing

    MORVEK_FIELDS(index, parent, velocity, rotation, moving)
    bool operator==(const Part&) const = default;
};

}  // namespace morvek_core::game::dismemberment
