/*
 * Answers which floor lies under a point of the stage grid, and walks rays across that floor until
 * it ends or its class bars the way. Every walk rests on level, which picks a cell, searches its
 * surface list and records the outcome in the caller's cursor. The walks read the surface class
 * back from that cursor straight after each query, so no other query through it may come between.
 * Heights grow downward: a floor at or below the point has a height no less than the point's.
 */
#include "core/morvek2/terrain/terrain.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/terrain/dravel.h"

namespace morvek_core::morvek2::terrain {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::morvek2::collision::Cell;

namespace {

// Bounds are half-open: a point on X1 or Z1 lies outside.
bool holds(const Node& n, int32_t x, int32_t z) {
    return n.bounds[0] <= x && x < n.bounds[2] && n.bounds[1] <= z && z < n.bounds[3];
}

// Not entirely above the point: the lowest edge of a rising surface counts,
// a falling one is judged by its base.
bool reaches(const Node& n, int32_t y) { return int32_t(n.y) + std::max<int32_t>(n.dy, 0) >= y; }

struct Hit {
    size_t index = 0;
    // In grid units, a tenth of the caller's.
    int32_t height = 0;
};

// Step 5 over list entries [first, last) of one cell; none on a miss.
Result<std::optional<Hit>> search(const Cell& cell, size_t first, size_t last, int32_t x, int32_t y, int32_t z,
                                  Lookup lookup) {
    // Only first is checked here; last must not exceed the list size. The shortcut's range meets
    // this because surface has already validated the index.
    if (first > cell.surfaces.size()) return fail("Invalid Morvek 2 surface index");
    for (size_t i = first; i < last; ++i) {
        const Node& n = cell.surfaces[i];
        if (!holds(n, x, z) || !reaches(n, y)) continue;
        // Neither the quarter mask nor the slope is consulted, so the answer can lie above the
        // point: base 100 with dy 30 reaches y 120, yet 100 is returned.
        if (lookup == Lookup::Rough) return Hit{i, n.y};
        const int16_t width = w::sub16(n.bounds[2], n.bounds[0]);
        const int16_t depth = w::sub16(n.bounds[3], n.bounds[1]);
        if (width == 0 || depth == 0) return fail("Empty Morvek 2 collision surface");
        const int32_t ox = w::to_i16(x - n.bounds[0]);
        const int32_t oz = w::to_i16(z - n.bounds[1]);
        // A 16-bit extent can wrap, giving a column outside 0..3; the
        // console's variable shift reads the low five bits of the index.
        const int32_t bit = ox * 4 / width + 4 * (oz * 4 / depth);
        // The mask splits the rectangle into 4 by 4 parts. With both extents 40, ox 25 and oz 10
        // give column 2, row 1 and so bit 6; an X slope with dy 20 then adds 20 * 25 / 40 = 12 to
        // the base.
        if (w::srlv(n.division, uint32_t(bit)) & 1) {
            int32_t h = n.y;
            const uint16_t shape = n.attributes & kShapeMask;
            if (shape == kShapeSlopeX) h += int32_t(n.dy) * ox / width;
            if (shape == kShapeSlopeZ) h += int32_t(n.dy) * oz / depth;
            if (h >= y) return Hit{i, h};
        } else if ((n.attributes & kShapeMask) == kShapeHole) {
            // A clear part of a hole ends the whole search as a miss, hiding later entries. Other
            // shapes just let the search go on.
            return std::optional<Hit>{};
        }
    }
    return std::optional<Hit>{};
}

// The remembered surface when the shortcut may use it.
std::optional<size_t> shortcut(const Collision& collision, const Cursor& cursor, int32_t x, int32_t y, int32_t z) {
    if (!cursor.current) return std::nullopt;
    const Node* n = surface(collision, *cursor.current);
    if (!n || n->division != kSolid || !holds(*n, x, z) || !reaches(*n, y)) return std::nullopt;
    return size_t(cursor.current->index);
}

// The two cases use different tests: a start in the enclosed class needs the enclosed bit on each
// surface, while any other start is stopped by the enclosed class itself.
bool class_blocked(uint16_t start_class, uint16_t attributes) {
    if (start_class == kEnclosedClass) return !(attributes & kEnclosedBit);
    return surface_class(attributes) == kEnclosedClass;
}

// Fine steps test every sample afresh; long ones may stay on a surface.
Lookup sample_mode(const Vector3<int16_t>& step) {
    return std::abs(int32_t(step.x)) < 128 && std::abs(int32_t(step.z)) < 128 ? Lookup::Fresh : Lookup::Cached;
}

Vector3<int32_t> advanced(const Vector3<int32_t>& p, const Vector3<int16_t>& step) {
    return {w::add32(p.x, step.x), w::add32(p.y, step.y), w::add32(p.z, step.z)};
}

// Undoes advanced, giving the walks the position one stride before a failed sample.
Vector3<int32_t> backed(const Vector3<int32_t>& p, const Vector3<int16_t>& step) {
    return {w::sub32(p.x, step.x), w::sub32(p.y, step.y), w::sub32(p.z, step.z)};
}

}  // namespace

// Null when either index is out of range. The pointer refers into the collision's own list, so it
// lasts only while that list is unchanged.
const Node* surface(const Collision& collision, const Surface& at) {
    if (at.cell >= collision.cells->size()) return nullptr;
    const Cell& cell = (*collision.cells)[size_t(at.cell)];
    if (at.index >= cell.surfaces.size()) return nullptr;
    return &cell.surfaces[size_t(at.index)];
}

Result<std::optional<int32_t>> level(const Collision& collision, Cursor& cursor, const Vector3<int32_t>& point,
                                     Lookup lookup) {
    // The imported query writes only current and attributes, leaving previous and fresh_index as
    // they were.
    if (collision.dravel) return dravel::level(collision, cursor, point, lookup);
    const int32_t x = point.x / 10, y = point.y / 10, z = point.z / 10;
    cursor.attributes = 0;

    size_t cell_index = 0;
    std::optional<Hit> hit;
    bool fresh = true;
    const std::optional<size_t> remembered =
        lookup == Lookup::Fresh ? std::nullopt : shortcut(collision, cursor, x, y, z);
    if (remembered) {
        cell_index = size_t(cursor.current->cell);
        const Cell& cell = (*collision.cells)[cell_index];
        // Only the remembered entry is tried. If its slope turns out to lie above the point, the
        // query misses without a full search, and the emptied cursor makes the next query search
        // in full.
        hit = MORVEK_TRY(search(cell, *remembered, *remembered + 1, x, y, z, lookup));
        fresh = false;
    } else {
        if (collision.cell_size <= 0) return fail("Invalid Morvek 2 collision cell size");
        const int16_t column = w::to_i16((x - collision.x) / collision.cell_size);
        const int16_t row = w::to_i16((z - collision.z) / collision.cell_size);
        // A grid never has 2^32 columns; the cap keeps the product in range.
        const int64_t columns = int64_t(std::min<uint64_t>(collision.columns, UINT32_MAX));
        // Row 2, column 3 of a 16-column grid is cell 35. The exits below, taken before any
        // search, clear only the attributes: a surface held earlier stays in current.
        const int64_t index = int64_t(row) * columns + column;
        if (index < 0 || uint64_t(index) >= collision.cells->size()) return std::optional<int32_t>{};
        cell_index = size_t(index);
        const Cell& cell = (*collision.cells)[cell_index];
        if (cell.surfaces.empty()) return std::optional<int32_t>{};
        const std::optional<size_t> start = cell.band_start(y);
        if (!start) return std::optional<int32_t>{};
        hit = MORVEK_TRY(search(cell, *start, cell.surfaces.size(), x, y, z, lookup));
    }

    if (!hit) {
        // A second searched miss in a row empties previous too, since current is already empty by
        // then.
        cursor.previous = cursor.current;
        cursor.current.reset();
        return std::optional<int32_t>{};
    }
    const Node& n = (*collision.cells)[cell_index].surfaces[hit->index];
    cursor.current = Surface{cell_index, hit->index};
    cursor.previous = cursor.current;
    cursor.attributes = n.attributes;
    if (lookup != Lookup::Rough) cursor.fresh_index = fresh ? hit->index : 0;
    // The attributes and previous still name the surface found, so a caller can tell this from a
    // plain miss.
    if (surface_class(n.attributes) == kNotFloorClass) {
        cursor.current.reset();
        return std::optional<int32_t>{};
    }
    // For point y 1234 and surface height 130, y is 123: Relative gives 70, the other lookups
    // 1300.
    const int32_t answer = lookup == Lookup::Relative ? hit->height - y : hit->height;
    return std::optional<int32_t>{w::mul32(answer, 10)};
}

std::optional<std::pair<Vector3<int16_t>, int16_t>> ray_step(const Vector3<int16_t>& step, int16_t count,
                                                             const math::Math& math) {
    // A positive count takes step as the stride itself; otherwise step gives only a direction,
    // plus a length when count is 0.
    if (count > 0) return std::pair{step, count};
    const int32_t x = step.x, y = step.y, z = step.z;
    const int32_t squared = w::add32(w::add32(x * x, y * y), z * z);
    if (squared == 0) return std::nullopt;
    // Whole units of the table's 4.12 length: zero below one unit.
    const uint32_t units = uint32_t(math.square_root(squared));
    if (units == 0) return std::nullopt;
    const Vector3<int32_t> unit = math.normalized_components(step);
    const Vector3<int16_t> stride{w::to_i16(unit.x >> 4), w::to_i16(unit.y >> 4), w::to_i16(unit.z >> 4)};
    // With a count of 0, units of 1000 give 3 strides. A negative count gives 62 whatever the
    // length.
    const int16_t steps = count == 0 ? w::to_i16(int64_t(units >> 8)) : int16_t{62};
    return std::pair{stride, steps};
}

// No answer means the way is clear or the step has no direction. When blocked, the answer is one
// stride before the failed sample, while point itself stays on that sample.
Result<std::optional<Vector3<int32_t>>> passage(const Collision& collision, Cursor& cursor, Vector3<int32_t>& point,
                                                const Vector3<int16_t>& step, int16_t count, const math::Math& math) {
    using Answer = std::optional<Vector3<int32_t>>;
    const auto plan = ray_step(step, count, math);
    if (!plan) return Answer{};
    const auto& [stride, steps] = *plan;
    if (!MORVEK_TRY(level(collision, cursor, point, Lookup::Cached))) return Answer{point};
    const uint16_t start_class = surface_class(cursor.attributes);
    const Lookup mode = sample_mode(stride);
    // Inclusive, so both ends are sampled: 4 steps take 5 samples, the first at the start. A clear
    // run leaves point one stride beyond the last sample.
    for (int32_t i = 0; i <= steps; ++i) {
        const auto floor = MORVEK_TRY(level(collision, cursor, point, mode));
        if (!floor || class_blocked(start_class, cursor.attributes)) return Answer{backed(point, stride)};
        point = advanced(point, stride);
    }
    return Answer{};
}

Result<std::optional<Vector3<int32_t>>> segment(const Collision& collision, Cursor& cursor, Vector3<int32_t> start,
                                                const Vector3<int32_t>& delta, const math::Math& math) {
    Vector3<int16_t> step{w::to_i16(delta.x), w::to_i16(delta.y), w::to_i16(delta.z)};
    int16_t count = 1;
    auto wide = [](int16_t c) { return std::abs(int32_t(c)) > 100; };
    // Halving the step while doubling the count keeps the reach, apart from bits shifted out: 300
    // becomes 75 with count 4. Strides of at most 100 also make passage sample with Fresh.
    while (wide(step.x) || wide(step.y) || wide(step.z)) {
        step = {int16_t(step.x >> 1), int16_t(step.y >> 1), int16_t(step.z >> 1)};
        count = w::shl16(count, 1);
    }
    return passage(collision, cursor, start, step, count, math);
}

Result<std::optional<Vector3<int32_t>>> traverse(const Collision& collision, Cursor& cursor, Vector3<int32_t>& point,
                                                 const Vector3<int16_t>& step, int16_t count, const math::Math& math) {
    using Answer = std::optional<Vector3<int32_t>>;
    const auto plan = ray_step(step, count, math);
    // A stride without horizontal movement would sample the same column over and over.
    if (!plan || (plan->first.x == 0 && plan->first.z == 0)) return Answer{};
    const Vector3<int16_t> stride = plan->first;
    int32_t remaining = plan->second;
    if (!MORVEK_TRY(level(collision, cursor, point, Lookup::Cached))) return Answer{point};
    const uint16_t start_class = surface_class(cursor.attributes);
    const Lookup mode = sample_mode(stride);
    for (;;) {
        const auto floor = MORVEK_TRY(level(collision, cursor, point, mode));
        if (!floor || class_blocked(start_class, cursor.attributes)) break;
        // An imported stage can answer a height without matching it to a grid surface, which
        // leaves current empty.
        if (!cursor.current) return fail("Missing Morvek 2 traversal surface");
        point = advanced(point, stride);
        // The count is tested after the move, so the final position is reached but not sampled.
        if (--remaining <= 0) return Answer{};
    }
    // A class block leaves its surface held, so point returns to the last accepted position. With
    // none held, point stays where the floor was missing.
    if (cursor.current) point = backed(point, stride);
    return Answer{point};
}

}  // namespace morvek_core::morvek2::terrain
