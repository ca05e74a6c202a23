#include "core/effects/lightning.h"

#include <algorithm>
#include <span>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/effects/view_projection.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;

namespace {

// A bolt bends every 200 units once it is 400 long; corners stray up to 80
// units from the straight line on each axis.
constexpr int32_t kShortest = 400;
constexpr int32_t kPiece = 200;
constexpr int32_t kJitter = 160;
// Console packet bytes of one line.
constexpr uint32_t kLineBytes = 20;

// Truncating division by one divisor of 2 or more, by multiplication: with
// m = ceil(2^64 / n), (m · a) >> 64 is a / n rounded down for every a below
// 2^32. Each corner divides three times by the same piece count.
class Divider {
public:
    explicit Divider(uint32_t n) : m_(~uint64_t{0} / n + 1) {}

    int32_t operator()(int32_t a) const {
        const uint32_t magnitude = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
        const auto q = uint32_t((static_cast<unsigned __int128>(m_) * magnitude) >> 64);
        return a < 0 ? -int32_t(q) : int32_t(q);
    }

private:
    uint64_t m_;
};

}  // namespace

uint32_t Effects::lightning(const Vector3<int32_t>& from_point, const Vector3<int32_t>& to_point, uint32_t colour,
                            const math::Math& math, const View& view, random::Random& random) {
    const Vector3<int32_t> from = from_point, to = to_point;
    const Colour rgb{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    const Vector3<int32_t> span{w::sub32(to.x, from.x), w::sub32(to.y, from.y), w::sub32(to.z, from.z)};
    const int32_t length = math.vector_distance({w::neg32(span.x), w::neg32(span.y), w::neg32(span.z)});

    const int32_t n = length / kPiece;
    const int32_t corners = length < kShortest ? 0 : n >= 3 ? n - 1 : 1;
    lightning::Bolt& bolt = bolts.emplace_back(lightning::Bolt{from, to, {}, rgb});
    std::vector<Vector3<int32_t>>& points = bolt.points;
    points.resize(size_t(corners) + 1);
    points[0] = from;
    // The corners first, then their projections and lines: each loop keeps
    // its own terms in registers.
    {
        // Each corner strays from the straight line by its jitter less half
        // the largest.
        const Vector3<int32_t> base = from.map([](int32_t c) { return w::sub32(c, kJitter / 2); });
        // Drawn from a local copy, which the list writes cannot alias.
        random::Random draws = random;
        // Only a bolt with corners has n of 2 or more.
        const Divider along_by(corners > 0 ? uint32_t(n) : 2u);
        Vector3<int32_t>* out = points.data() + 1;
        for (int32_t i = 1; i <= corners; ++i) {
            const int32_t jx = draws.next() % kJitter;
            const int32_t jy = draws.next() % kJitter;
            const int32_t jz = draws.next() % kJitter;
            draws.next();  // drawn and not used
            const Vector3<int32_t> jitter{jx, jy, jz};
            *out++ = Vector3<int32_t>::from_fn([&](size_t k) {
                const int32_t along = along_by(w::mul32(i, span[k]));
                return w::add32(w::add32(base[k], jitter[k]), along);
            });
        }
        random = draws;
    }
    // A copy the line writes cannot alias.
    const View seen = view;
    // Room for a line per corner, cut back to the lines drawn.
    const size_t first_line = lines.size();
    lines.resize(first_line + size_t(corners));
    Line* drawn = lines.data() + first_line;
    View::Projection prev = project_inline(seen, from);
    const std::span<const Vector3<int32_t>> corner_points(points.data() + 1, points.size() - 1);
    for (const Vector3<int32_t>& point : corner_points) {
        const View::Projection cur = project_inline(seen, point);
        if (prev.depth4 != 0 && cur.depth4 != 0)
            *drawn++ = {{prev.screen, cur.screen}, int16_t(std::min<int32_t>(cur.depth4 / 4, 1249)), rgb};
        prev = cur;
    }
    const size_t count = size_t(drawn - (lines.data() + first_line));
    lines.resize(first_line + count);
    return uint32_t(count) * kLineBytes;
}

}  // namespace morvek_core::effects
