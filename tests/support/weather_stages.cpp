/*
 * Each stage is gathered as quads in a VertexBuilder and then turned into a surface tree. The
 * stages share two shapes, a level rectangle and a gable with its balcony, so a roof in the large
 * town has the same measurements as the single one. The generator functions are independent of the
 * stages and keep no state beyond the seed passed in.
 */
#include "tests/support/weather_stages.h"

#include <cmath>
#include <vector>

#include "tests/support/vertex_builder.h"

namespace weather_stages {

namespace {

using morvek_test::VertexBuilder;

void floor(VertexBuilder& b, float x0, float x1, float z0, float z1, float y) {
    b.quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1});
}

// The gable and its balcony, shifted by (dx, dz).
void gable(VertexBuilder& b, float dx, float dz) {
    // 1000 times the square root of 3: falling 1000 over this width gives the 30° slope.
    const float edge = 1732.0f;
    b.quad({dx, -1400, dz - 1000}, {dx + edge, -400, dz - 1000}, {dx + edge, -400, dz + 1000},
           {dx, -1400, dz + 1000});
    b.quad({dx - edge, -400, dz - 1000}, {dx, -1400, dz - 1000}, {dx, -1400, dz + 1000},
           {dx - edge, -400, dz + 1000});
    // The balcony reaches 232 units in under the eave at -1732, so part of it is sheltered and the
    // rest is open.
    floor(b, dx - 2600, dx - 1500, dz - 1000, dz + 1000, -100);
}

}  // namespace

Surfaces empty_tree() { return Surfaces::make({}); }

Surfaces open_floor() {
    VertexBuilder b;
    floor(b, -20000, 20000, -20000, 20000, 0);
    return Surfaces::make(b.build());
}

Surfaces floor_under_roof() {
    VertexBuilder b;
    floor(b, -20000, 20000, -20000, 20000, 0);
    floor(b, -2000, 2000, -2000, 2000, -1000);
    return Surfaces::make(b.build());
}

Surfaces covered() {
    VertexBuilder b;
    floor(b, -200000, 200000, -200000, 200000, kEye[1] - 9000);
    return Surfaces::make(b.build());
}

Surfaces roofs() {
    VertexBuilder b;
    floor(b, -20000, 20000, -20000, 20000, 0);
    gable(b, 0, 0);
    return Surfaces::make(b.build());
}

Surfaces roof_town(size_t triangles) {
    VertexBuilder b;
    size_t count = 0;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column) {
            // Gables span 4332 by 2000 units, so steps of 6000 and 4000 leave gaps between them.
            gable(b, float(column - 10) * 6000.0f, float(row - 10) * 4000.0f);
            count += 6;
        }
    // The rest as floor tiles over 120,000 units square.
    int side = 1;
    while (count + size_t(2 * side * side) < triangles) ++side;
    // `side` is the smallest grid that reaches the wanted count. For 10,000 triangles the gables
    // give 2,400, and 62 by 62 tiles add 7,688, making 10,088. At least one tile is laid, however
    // few are asked for.
    const float tile = 120000.0f / float(side);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const float x = -60000.0f + float(i) * tile;
            const float z = -60000.0f + float(j) * tile;
            floor(b, x, x + tile, z, z + tile, 0);
        }
    return Surfaces::make(b.build());
}

float draw(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits times 2^-24: a float holds them exactly, so the result is at least 0 and
    // stays below 1.
    return float(seed >> 8) * 5.96046448e-08f;
}

uint32_t stepped(uint32_t seed, uint32_t n) {
    // Must match the step in draw(), so that the result equals the seed after `n` draws; unsigned
    // overflow wraps as intended.
    for (uint32_t i = 0; i < n; ++i) seed = seed * 1664525u + 1013904223u;
    return seed;
}

}  // namespace weather_stages
