// The sound markers of the inspection view: the training course's
// narration regions and the environment objects that make a sound.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::inspection::sounds {

using Point = std::array<float, 3>;

struct Marker {
    std::string label;
    std::optional<std::pair<Point, Point>> region;  // minimum and maximum corners
    uint8_t kind = 0;  // 0 a narration, 1 a sound effect
    uint16_t id = 0;   // the narration or sound id
    Point position{};
    bool active = false;
    bool operator==(const Marker&) const = default;
};

// A region of 1000-unit cells around centre cell (cx, cy, cz) with half
// size r, one cell high; none for r below 1. Cell 0 reaches from -999 to
// 999, as positions divided toward zero fall into it.
std::optional<std::pair<Point, Point>> region(int32_t cx, int32_t cy, int32_t cz, int32_t r);

// Built afresh for every call: the training course's sign and lesson
// markers, then the triggers that make a sound.
std::vector<Marker> markers(const Session& session);
// The nearest marker whose box the ray meets.
std::optional<Marker> pick(const Session& session, const Point& origin, const Point& direction);

}  // namespace morvek_pc::morvek2::native::inspection::sounds
