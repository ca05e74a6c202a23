// How many bytes of GPU primitive packets the console renderer queued to draw
// one model in one update. The game's rules read the per-update sum (it sets
// how many actors stay active), so every path below reproduces one of the
// console's three drawing paths byte for byte: the TMD path of characters,
// items, props and far scenery, the plain library path of near scenery and
// shadows, and adaptive subdivision of near scenery.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/projection.h"

namespace morvek_core::packets {

using morvek_assets::Result;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using math::Matrix;
using projection::Vertex;

namespace detail {
// Memory of a table read at random every update, on the system's large
// pages where it gives them: a table of megabytes on small pages misses
// the address cache on nearly every look-up. Tables under a large page
// are only aligned to cache lines.
void* take_table(size_t bytes);
void give_table(void* at, size_t bytes) noexcept;
// Whether a body's parts may be seen sixteen vertices at a time where the
// processor can (the default); else eight, as on any other. Both give the
// same counts; the tests count both ways.
void allow_wide_lanes(bool allowed);

template <class T>
struct TableMemory {
    using value_type = T;
    TableMemory() = default;
    template <class U>
    TableMemory(const TableMemory<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(take_table(n * sizeof(T))); }
    void deallocate(T* at, size_t n) noexcept { give_table(at, n * sizeof(T)); }
    template <class U>
    bool operator==(const TableMemory<U>&) const {
        return true;
    }
};
}  // namespace detail

// Packet bytes by primitive kind, (face code >> 2) & 7: flat and gouraud
// triangles and quadrilaterals, untextured and textured, each with its
// 4-byte ordering-table link.
inline constexpr std::array<uint32_t, 8> kSizes = {20, 32, 24, 40, 28, 40, 36, 52};

namespace mask {
inline constexpr uint32_t kVisible = 0x1C66000;   // bits 24, 23, 22, 18, 17, 14, 13
inline constexpr uint32_t kErrors = 0x7F87E000;
inline constexpr uint32_t kErrorsFar = 0x7F85E000;  // the errors without bit 17
inline constexpr uint32_t kDepth = 0x40000;       // depth out of range
}  // namespace mask

inline constexpr uint8_t kind(const Face& face) { return (face.mode >> 2) & 7; }
inline constexpr uint32_t size(uint8_t kind) { return kSizes[kind & 7]; }
// Unlit faces skip the light-source calculation (flag bit 0).
inline constexpr bool lit(const Face& face) { return (face.flags & 1) == 0; }

// The TMD path. Counting stops at the first lit face. The far rule is the
// distance-fog path.
Result<uint32_t> draw_tmd(const Geometry& g, const Matrix& m, bool far);

// draw_tmd() remembered under a camera that stays, by model and world frame
// for scenery that stands still, and bodies laid out once for counting their
// parts together. A model is known by its address, which names one geometry
// only while it lives unchanged, so the memo holds the shared, immutable
// model tables it counts from (`use`) and forgets every count when they or
// the view change; while the view moves it only counts. A failed count is
// not kept. Never saved and changes no result: equal to any other memo, and
// a copy starts empty.
class CountMemo {
public:
    CountMemo() = default;
    CountMemo(const CountMemo&) {}
    CountMemo& operator=(const CountMemo&) { return *this; }
    bool operator==(const CountMemo&) const { return true; }

    // The tables the next counts read their geometry from, and the view of
    // the update stamped `tick` that they count under.
    template <class Bodies, class Weapons>
    void use(const std::shared_ptr<Bodies>& bodies, const std::shared_ptr<Weapons>& weapons, const Matrix& view,
             uint32_t tick) {
        if (bodies.get() != bodies_.get() || weapons.get() != weapons_.get()) hold(bodies, weapons);
        if (tick != tick_ || !(view == view_)) look(view, tick);
    }
    // draw_tmd(g, Matrix::compose(view, world), far) under the view of the
    // last use().
    Result<uint32_t> draw_tmd(const Geometry& g, const Matrix& world, bool far);

    // The parts `which` of a body (numbers into `parts`, a table of the last
    // use(), each counted by its first geometry) through the TMD path under
    // compose(view, frames[i]), summed, or the first failing part's error,
    // as counting them in turn gives. The body's vertices and faces are
    // laid out once for the loops, and its faces counted eight at a time.
    Result<uint32_t> parts_tmd(const std::vector<morvek_assets::model::Part>& parts, std::span<const size_t> which,
                               std::span<const Matrix> frames, const Matrix& view, bool far);

private:
    struct Laid;  // a body laid out for parts_tmd()

    void hold(std::shared_ptr<const void> bodies, std::shared_ptr<const void> weapons);
    void look(const Matrix& view, uint32_t tick);
    void forget();

    // One to a cache line: the fetch brings it whole.
    struct alignas(64) Entry {
        const Geometry* geometry = nullptr;  // none: never set
        Matrix world;
        bool far = false;
        uint32_t count = 0;
        uint32_t generation = 0;  // the memo's generation when set

        bool holds(const Geometry& g, const Matrix& w, bool f, uint32_t current) const {
            return generation == current && geometry == &g && far == f && world == w;
        }
    };
    // Two entries to a place, the last used first: a count whose key lands
    // on a place in use displaces the older of the two, so that two poses
    // of a loop that share a place both stay.
    using Place = std::array<Entry, 2>;
    size_t place(const Geometry& g, const Matrix& world, bool far) const;

    std::shared_ptr<const void> bodies_, weapons_;
    Matrix view_;
    uint32_t tick_ = 0;
    bool steady_ = false;         // the view is that of the previous update
    std::vector<Place, detail::TableMemory<Place>> places_;  // allocated on the first steady count
    uint32_t generation_ = 1;

    // By part table, while the tables are held.
    std::vector<std::shared_ptr<Laid>> laid_;
};

// The plain library path; lit faces are not modelled and fail the call.
Result<uint32_t> sdk_plain(const Geometry& g, const Matrix& m);

struct Extent {
    int16_t width = 0;
    int16_t height = 0;

    MORVEK_FIELDS(width, height)
    bool operator==(const Extent&) const = default;
};

// Settings of adaptive subdivision.
struct Subdivision {
    int32_t threshold = 0;  // average-depth value below which a polygon is split
    Extent extent;          // screen size at or beyond which a polygon is split

    // Counts with at most `depth` levels of splitting; lit faces are not
    // modelled and fail the call.
    Result<uint32_t> count(const Geometry& g, const Matrix& m, uint8_t depth) const;

    MORVEK_FIELDS(threshold, extent)
    bool operator==(const Subdivision&) const = default;
};

// The settings the main game uses.
inline constexpr Subdivision kGameSubdivision{602, {512, 512}};

namespace subdivision {

// The running state of one Subdivision::count call.
class Counter {
public:
    Counter(const Subdivision& settings, const Matrix& matrix, uint8_t depth)
        : settings_(settings), matrix_(matrix), depth_(depth) {}

    uint32_t total() const { return total_; }

    // One face's corners; a triangle kind reads the first three.
    void root(uint8_t kind, const std::array<Vertex, 4>& corners);
    void triangle(uint8_t kind, const Vertex& a, const Vertex& b, const Vertex& c, uint8_t level);
    void quad(uint8_t kind, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, uint8_t level);

private:
    // The extra triangle the console queued along a split edge p-q with
    // midpoint r, when the edge projects cleanly.
    void edge(uint8_t kind, const Vertex& p, const Vertex& q, const Vertex& r);
    void add(uint8_t kind) { total_ += size(kind); }

    Subdivision settings_;
    Matrix matrix_;
    uint8_t depth_ = 0;
    uint32_t total_ = 0;
};

}  // namespace subdivision

}  // namespace morvek_core::packets
