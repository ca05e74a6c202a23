// The static scenery of a mission as the console game organised it for
// drawing: every piece is an object with its own scene model, filed into a
// coarse grid of 16,000-unit cells that repeats every eight cells. Once per
// update the game asks for the packet bytes the console renderer would have
// built for the scenery around the camera; that count is part of the
// per-update packet budget the actor activation reads. Nothing is drawn here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/camera/camera.h"
#include "core/math/math.h"
#include "core/packets.h"
#include "core/scene.h"

namespace morvek_core::construction {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::model::Geometry;
using morvek_assets::stage::MissionAssets;
using math::Vector3;

inline constexpr size_t kCells = 512;
inline constexpr int32_t kCellSize = 16000;
inline constexpr size_t kBuckets = 153;
inline constexpr size_t kMaxVisible = 100;
// Far scenery stops being counted once the total passes this.
inline constexpr uint32_t kFarBudget = 25600;
// The deepest subdivision an object may ask for (the game builds 0 and 2).
inline constexpr uint8_t kMaxMode = 2;

namespace source {
struct Objects {
    static constexpr std::string_view variant_name = "Objects";
    uint32_t part = 0;  // in the mission's object model parts
    MORVEK_FIELDS(part)
    bool operator==(const Objects&) const = default;
};
struct Map {
    static constexpr std::string_view variant_name = "Map";
    uint32_t part = 0;  // in the mission's map model parts
    MORVEK_FIELDS(part)
    bool operator==(const Map&) const = default;
};
}  // namespace source

// Where an object's geometry comes from.
using Source = std::variant<source::Objects, source::Map>;

struct Object {
    size_t model = 0;  // its scene model
    Source source;
    int16_t radius = 0;  // bounding sphere of the visibility test
    int16_t centre = 0;  // height of the sphere's centre above the model's origin
    // Nearest-bucket counting: 0 the plain path, otherwise subdivision with
    // this greatest depth.
    uint8_t mode = 0;

    MORVEK_FIELDS(model, source, radius, centre, mode)
    bool operator==(const Object&) const = default;
};

// Grid cell of a world coordinate: truncated toward zero, one lower for
// negative values.
int32_t cell(int32_t v);
// The grid list a position is filed under.
size_t cell_index(const Vector3<int32_t>& position);

// View-space position of a visible bounding sphere.
struct Seen {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    bool operator==(const Seen&) const = default;
};

// A bounding-sphere test against a 320 × 240 screen at projection distance
// 300, between depths 150 and 17,000.
std::optional<Seen> visible(const Vector3<int32_t>& point, int32_t radius, const Vector3<int32_t>& eye,
                            const math::Rotation& rotation);

// Visible objects by depth bucket, nearest first.
class Buckets {
public:
    // Objects in all buckets.
    size_t size() const { return start_[kBuckets]; }
    // The objects of one bucket in counting order; empty past the last.
    std::span<const size_t> operator[](size_t bucket) const;

private:
    friend struct Construction;
    std::array<uint8_t, kBuckets + 1> start_{};
    std::array<size_t, kMaxVisible> objects_{};
};

struct Construction {
    std::vector<Object> objects;  // an object's number is its position
    std::vector<std::vector<size_t>> cells = std::vector<std::vector<size_t>>(kCells);

    // Adds the scenery's models to the scene and files every placed object
    // and map part.
    static Result<Construction> create(const MissionAssets& assets, scene::Scene& scene, const math::Math& math);

    // Files one object under the cell of its model's local translation.
    Status insert(const scene::Models& models, const Object& object);

    // The visible objects of the 75 cells around the camera.
    Result<Buckets> select(const camera::Camera& camera, const scene::Scene& scene) const;

    // Packet bytes of the visible scenery.
    Result<uint32_t> packets(const MissionAssets& assets, scene::Scene& scene, const camera::Camera& camera,
                             const packets::Subdivision& subdivision) const;

    // The object's first geometry.
    static Result<const Geometry*> geometry(const Object& object, const MissionAssets& assets);

    MORVEK_FIELDS(objects, cells)
    Status validate() const;
    bool operator==(const Construction&) const = default;
};
MORVEK_CODEC_COMPILED(Construction)

}  // namespace morvek_core::construction
