// The campaign map view's arithmetic: the plan fitted to the map's surfaces,
// the pointer's ray, the ray's nearest surface, placement snapping and the
// hovered point, apart from the drawing so each can be checked alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/level_editor/campaign.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/campaign/viewport.h"
#include "pc/level_editor/scenery.h"

namespace morvek_pc::level_editor::campaign_view {

using Vec3 = std::array<float, 3>;

inline constexpr uint8_t kTerrainTab = 0, kCharactersTab = 1, kSceneryTab = 2, kEventsTab = 3, kMissionTab = 5;
inline constexpr uint8_t kSelectTool = 0, kPatrolTool = 3;
inline constexpr int16_t kPatrolProgram = 0x3453, kStandGuardProgram = 0x3454;

// The pages' small wrapped notes.
void note(std::string_view text);

// Over every surface's source shape; none for a map without surfaces.
struct Bounds {
    Vec3 min{}, max{};
    Vec3 centre() const;
};
std::optional<Bounds> bounds(const campaign::Cache& cache);

// Points per world unit of the Map view: the larger extent fitted with a
// 1,000-unit minimum, 90 % of the rectangle, times the zoom.
float map_scale(const Bounds& bounds, float width, float height, float zoom);

struct Ray {
    Vec3 origin{};
    Vec3 direction{};
};
// Straight down through the plan point under `pointer`, from above the
// map; none when the scale or the point is not finite.
std::optional<Ray> map_ray(const Bounds& bounds, float scale, std::array<float, 2> pointer,
                           std::array<float, 2> centre, std::array<float, 2> pan);

// The shapes surfaces are drawn and picked with: the project's edit (the
// first for a surface edited twice), else the disc's. Asked in ascending
// key order, as the cache lists its surfaces, each costs a step of one walk
// through the edits sorted once.
class Shapes {
public:
    explicit Shapes(const campaign::Campaign& campaign);
    const morvek_assets::terrain::Node& next(const campaign::Key& key, const morvek_assets::terrain::Node& source);

private:
    std::vector<std::pair<campaign::Key, const morvek_assets::terrain::Node*>> edits_;
    size_t at_ = 0;
};

struct SurfaceHit {
    campaign::Key key{};
    Vec3 point{};
    float t = 0;
};
// The strictly nearest surface the ray meets, in identity order.
std::optional<SurfaceHit> pick(const campaign::Cache& cache, const campaign::Campaign& campaign, const Ray& ray);

// Rounded to the nearest integers, saturating; NaN gives 0.
campaign::Point rounded(const Vec3& point);
// X and Z to the nearest multiple of `step` (halves away from zero); a
// step of 0 or less leaves the point.
campaign::Point snapped(const campaign::Point& point, int32_t step);

// Which markers a tab shows: (index, kind, position), kind 0 a character
// (0 the start), 1 a source prop, 2 placed scenery, 3 a pickup.
struct Marker {
    size_t index = 0;
    uint8_t kind = 0;
    campaign::Point position{};
};
std::vector<Marker> markers(const campaign::Campaign& campaign, const std::vector<project::Scenery>& scenery,
                            uint8_t tab, bool patrol_tool);

}  // namespace morvek_pc::level_editor::campaign_view

namespace morvek_pc::level_editor {
// The Terrain tab's shape of a surface: 0 flat, 1 ramp along X, 2 along Z,
// by the slope code of the map's game (first game 1 and 2, second 2 and 3).
uint8_t campaign_shape(uint16_t attributes, bool second_game);
// Sets the slope code, keeping the other bits; flat clears the rise.
void set_campaign_shape(morvek_assets::terrain::Node& node, uint8_t shape, bool second_game);
// The kinds "Add character at cursor" offers: the source's model kinds in
// ascending order, none below 7 and not 169.
std::vector<int16_t> campaign_kinds(const campaign::Cache* cache);
// The entries of `sources` whose label holds `search`, ignoring case.
std::vector<size_t> campaign_matches(const std::vector<std::pair<campaign::Source, std::string>>& sources,
                                     std::string_view search);
}  // namespace morvek_pc::level_editor
