/*
 * Builds the stage's objects from the mission's placements and map parts, and counts the packets
 * needed to draw them. create() gives each object a scene model and files it through insert() in a
 * grid of 512 cells that repeats every eight cells along each axis. packets() calls select(),
 * which scans the cells around the camera and sorts the visible objects into depth buckets, then
 * walks those buckets from the nearest outward. Cells hold indices into `objects`, so the two must
 * change together.
 */
#include "core/construction.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/packets.h"

namespace morvek_core::construction {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::Matrix;

namespace {

// Radius given to visible() for a whole cell. Objects in a cell that fails this test are not
// tested themselves, so a smaller value would drop objects at the cell's edges.
constexpr int32_t kCellRadius = 11201;

// Widened before negating, so that INT32_MIN gives 2147483648 instead of overflowing.
int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// One rotation row times d, summed in 64 bits. 4096 stands for one: a row of {4096, 0, 0} returns
// d.x unchanged.
int32_t view_row(const std::array<int16_t, 3>& row, const Vector3<int16_t>& d) {
    return w::to_i32((int64_t(row[0]) * d.x + int64_t(row[1]) * d.y + int64_t(row[2]) * d.z) >> 12);
}

// Radius and centre height of the box around a part's first geometry; the
// box always holds the origin.
struct Bounds {
    int16_t radius = 0;
    int16_t centre = 0;
};

Bounds bounds(const Geometry& g) {
    std::array<int32_t, 3> lo{}, hi{};
    for (const auto& v : g.vertices)
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = std::min<int32_t>(lo[a], v[a]);
            hi[a] = std::max<int32_t>(hi[a], v[a]);
        }
    // The largest side counts, each narrowed to 16 bits before it is compared.
    int16_t extent = w::to_i16(hi[0] - lo[0]);
    extent = std::max(extent, w::to_i16(hi[1] - lo[1]));
    extent = std::max(extent, w::to_i16(hi[2] - lo[2]));
    // With x from -100 to 100 and y from -400 to 0, the extent is 400, giving radius 100 and
    // centre -200.
    return {int16_t(extent / 4), int16_t((lo[1] + hi[1]) / 2)};
}

Matrix frame(const math::Rotation& rotation, const Vector3<int32_t>& translation) {
    Matrix m;
    m.rotation = rotation;
    m.translation = translation;
    return m;
}

}  // namespace

// Division truncates toward zero, so the extra -1 keeps small negative values out of cell 0: 0
// gives 0, but -1 gives -1.
int32_t cell(int32_t v) { return v < 0 ? v / kCellSize - 1 : v / kCellSize; }

// The mask also wraps negative cells: -1 becomes 7. Cell (1, 2, 3) has index 64 + 16 + 3 = 83, and
// so does (9, 2, 3), so a list can mix distant places and its objects still need their own
// visibility test.
size_t cell_index(const Vector3<int32_t>& p) {
    return size_t(cell(p.x) & 7) * 64 + size_t(cell(p.y) & 7) * 8 + size_t(cell(p.z) & 7);
}

std::optional<Seen> visible(const Vector3<int32_t>& point, int32_t radius, const Vector3<int32_t>& eye,
                            const math::Rotation& rotation) {
    const Vector3<int32_t> d{w::sub32(point.x, eye.x), w::sub32(point.y, eye.y), w::sub32(point.z, eye.z)};
    // This limit also makes the 16-bit casts below lossless.
    if (magnitude(d.x) > 30000 || magnitude(d.y) > 30000 || magnitude(d.z) > 30000) return std::nullopt;
    const Vector3<int16_t> s{int16_t(d.x), int16_t(d.y), int16_t(d.z)};
    const int32_t z = view_row(rotation[2], s);
    const int32_t x = view_row(rotation[0], s);
    const int32_t y = view_row(rotation[1], s);
    // Past this test depth is above 150, which the division and the comparison in `beyond` rely
    // on.
    if (w::sub32(z, radius) > 17000 || w::add32(z, radius) <= 150) return std::nullopt;
    const int32_t depth = w::add32(z, radius);
    // The radius as projected at that depth. With radius 1000 and z 2000, depth is 3000 and size
    // 100, so x is rejected from 2610 on, where x·300 / depth reaches 261.
    const int32_t size = w::div32(w::mul32(radius, 300), depth);
    // |x·300 / depth| > size + 160 without dividing: depth is above 150 and
    // the quotient truncates toward zero, so it reaches a whole bound k
    // exactly when |x·300| reaches k·depth.
    const auto beyond = [depth](int32_t c, int64_t bound) {
        return magnitude(w::mul32(c, 300)) >= (bound + 1) * int64_t(depth);
    };
    if (beyond(x, int64_t(size) + 160) || beyond(y, int64_t(size) + 120)) return std::nullopt;
    return Seen{x, y, z};
}

// start_ has one entry more than there are buckets, so the last bucket also finds its end. The
// span points into this object and must not outlive it.
std::span<const size_t> Buckets::operator[](size_t bucket) const {
    if (bucket >= kBuckets) return {};
    return std::span<const size_t>(objects_).subspan(start_[bucket], size_t(start_[bucket + 1] - start_[bucket]));
}

Result<Construction> Construction::create(const MissionAssets& assets, scene::Scene& scene, const math::Math& math) {
    const auto& parts = assets.object_parts();
    Construction c;

    const size_t root = scene.add(0, Matrix::identity());
    std::vector<size_t> part_models;
    part_models.reserve(parts.size());
    for (const auto& part : parts)
        part_models.push_back(scene.add(root, frame(math::kIdentityRotation, {part.offset[0], part.offset[1],
                                                                               part.offset[2]})));
    // A second pass, since a parent may come later in the list than its child. Parents are matched
    // by `number`, not position; a part without a match stays under the root.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].parent < 0) continue;
        const auto parent = std::find_if(parts.begin(), parts.end(),
                                         [&](const auto& p) { return p.number == parts[i].parent; });
        if (parent != parts.end()) scene.models[part_models[i]].parent = part_models[size_t(parent - parts.begin())];
    }

    for (const auto& placement : assets.placements) {
        if (placement.part >= parts.size()) return fail("CON object outside MAD archive");
        const auto& part = parts[placement.part];
        if (part.geometry.empty()) return fail("Empty construction object");
        const Bounds b = bounds(part.geometry.front());
        const math::Rotation rotation = math.rotate_yxz({0, w::to_i16(placement.facing), 0});
        const Matrix local = frame(rotation, {placement.position[0], placement.position[1], placement.position[2]});
        Object object{0, source::Objects{placement.part}, b.radius, b.centre, 0};
        // An uncloned placement takes over the part's own model, so parts linked beneath it follow
        // it. A clone gets a fresh model without those children.
        if (!placement.cloned) {
            object.model = part_models[placement.part];
            scene.models[object.model].set_local(local);
            object.mode = 2;
        } else {
            object.model = scene.add(0, local);
        }
        // The local frame must be set by now, because insert() picks the cell from its
        // translation.
        MORVEK_TRY(c.insert(scene.models, object));
    }

    const size_t map_root = scene.add(0, Matrix::identity());
    const auto& map = assets.map_parts();
    for (size_t i = 0; i < map.size(); ++i) {
        const auto& o = map[i].offset;
        const size_t model = scene.add(map_root, frame(math::kIdentityRotation, {o[0] * 10, o[1] * 10, o[2] * 10}));
        // The map part's `parent` supplies the radius here: -10 gives 140.
        const Object object{model, source::Map{uint32_t(i)}, w::to_i16(int32_t(map[i].parent) * -14), 0, 2};
        MORVEK_TRY(c.insert(scene.models, object));
    }
    return c;
}

Status Construction::insert(const scene::Models& models, const Object& object) {
    if (object.model >= models.size()) return fail("Missing coordinate");
    // The index is taken before the object is appended, so it is the one the object is about to
    // get.
    cells[cell_index(models[object.model].local.translation)].push_back(objects.size());
    objects.push_back(object);
    return {};
}

Result<Buckets> Construction::select(const camera::Camera& camera, const scene::Scene& scene) const {
    const Vector3<int32_t>& eye = camera.position;
    const int32_t cx = cell(eye.x), cy = cell(eye.y), cz = cell(eye.z);
    // Keeps the scan's outermost cells, two either side, between -32767 and 32766.
    for (const int32_t c : {cx, cy, cz})
        if (c < -32765 || c > 32764) return fail("Construction scan overflows its source iterator");
    const auto& rotation = camera.view.rotation;

    struct Found {
        uint8_t bucket;
        size_t object;
    };
    std::array<Found, kMaxVisible> found;
    size_t count = 0;
    // Five by three by five cells. No axis spans more than eight, so no list is visited twice
    // despite the wrapping.
    for (int32_t x = cx - 2; x <= cx + 2; ++x)
        for (int32_t y = cy - 1; y <= cy + 1; ++y)
            for (int32_t z = cz - 2; z <= cz + 2; ++z) {
                const Vector3<int32_t> centre{kCellSize * x + 8000, kCellSize * y + 8000, kCellSize * z + 8000};
                if (!visible(centre, kCellRadius, eye, rotation)) continue;
                const auto& list = cells[size_t(x & 7) * 64 + size_t(y & 7) * 8 + size_t(z & 7)];
                for (auto it = list.rbegin(); it != list.rend(); ++it) {
                    if (*it >= objects.size()) return fail("Missing construction object");
                    const Object& object = objects[*it];
                    if (object.model >= scene.models.size()) return fail("Missing coordinate");
                    Vector3<int32_t> p = scene.models[object.model].local.translation;
                    p.y = w::add32(p.y, object.centre);
                    const auto seen = visible(p, object.radius, eye, rotation);
                    if (!seen) continue;
                    // Anything whose near edge is closer than 3072 falls into bucket 0; beyond
                    // that each bucket is 256 deep. For z 5000 and radius 200, 4800 >> 8 is 18,
                    // hence bucket 7.
                    const int32_t bucket = std::max(w::sub32(seen->z, object.radius) >> 8, 11) - 11;
                    if (bucket >= int32_t(kBuckets) || count >= kMaxVisible)
                        return fail("Construction drawing list overflow");
                    found[count++] = {uint8_t(bucket), *it};
                }
            }

    // Each bucket in reverse order of discovery.
    Buckets out;
    // A counting sort: sizes are tallied one place up, then summed into starting offsets. Finds in
    // buckets 0, 2, 0 give offsets 0, 2, 2, 3. The running totals reach `count`, so kMaxVisible
    // must fit in 8 bits.
    std::array<uint8_t, kBuckets + 1> next{};
    for (size_t i = 0; i < count; ++i) ++next[found[i].bucket + 1];
    for (size_t b = 0; b < kBuckets; ++b) next[b + 1] = uint8_t(next[b + 1] + next[b]);
    // Copied before the next loop, which advances `next` as its write positions.
    out.start_ = next;
    for (size_t i = count; i-- > 0;) out.objects_[next[found[i].bucket]++] = found[i].object;
    return out;
}

namespace {
// The far scenery's counts remembered by part and world frame while the
// view stays, as the drawn actors' are: the stage stands still under a
// resting camera. One per thread, holding the stage tables it counts from;
// it changes no result.
packets::CountMemo& far_counts() {
    thread_local packets::CountMemo memo;
    return memo;
}
}  // namespace

Result<uint32_t> Construction::packets(const MissionAssets& assets, scene::Scene& scene, const camera::Camera& camera,
                                       const packets::Subdivision& subdivision) const {
    const Buckets buckets = MORVEK_TRY(select(camera, scene));
    packets::CountMemo& far = far_counts();
    // Must come before the draw_tmd() calls below, which count for this view and tick.
    far.use(assets.map, assets.objects, camera.view, scene.tick);
    uint32_t total = 0;
    for (size_t b = 0; b < kBuckets; ++b)
        for (const size_t number : buckets[b]) {
            const Object& object = objects[number];
            const Matrix world = MORVEK_TRY(scene.world(object.model));
            const Geometry& g = *MORVEK_TRY(geometry(object, assets));
            // Only bucket 0 is subdivided, to the object's mode; mode 0 there is counted plain.
            // Farther buckets go through the memo.
            if (b == 0 && object.mode == 0) {
                total += MORVEK_TRY(packets::sdk_plain(g, Matrix::compose(camera.view, world)));
            } else if (b == 0) {
                total += MORVEK_TRY(subdivision.count(g, Matrix::compose(camera.view, world), object.mode));
            } else {
                total += MORVEK_TRY(far.draw_tmd(g, world, true));
                // Tested only after a far object, so the whole of bucket 0 is always counted. The
                // object that crosses the budget stays in the total, which may therefore exceed
                // it.
                if (total > kFarBudget) return total;
            }
        }
    return total;
}

// Looks the part up anew on each call, so the assets must be those the object was created from.
Result<const Geometry*> Construction::geometry(const Object& object, const MissionAssets& assets) {
    const bool map = std::holds_alternative<source::Map>(object.source);
    const uint32_t part = map ? std::get<source::Map>(object.source).part : std::get<source::Objects>(object.source).part;
    const auto& parts = map ? assets.map_parts() : assets.object_parts();
    if (part >= parts.size()) return fail("Missing construction part");
    if (parts[part].geometry.empty()) return fail("Empty construction geometry");
    return &parts[part].geometry.front();
}

// cell_index() yields up to 7·64 + 7·8 + 7 = 511, so fewer cells would be read out of bounds.
// Model numbers cannot be checked without a scene; select() does that.
Status Construction::validate() const {
    if (cells.size() != kCells) return fail("Construction needs 512 cells");
    for (const auto& list : cells)
        for (const size_t n : list)
            if (n >= objects.size()) return fail("Missing construction object");
    for (const auto& o : objects)
        if (o.mode > kMaxMode) return fail("Construction subdivision depth above 2");
    return {};
}

}  // namespace morvek_core::construction
