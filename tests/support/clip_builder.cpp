/*
 * Defines the helpers that build motion keys, held tracks and chains of model parts for tests.
 */
#include "tests/support/clip_builder.h"

namespace morvek_test {

namespace model = morvek_assets::model;

morvek_assets::motion::Key key(int16_t time, int16_t x, int16_t y, int16_t z) {
    return {{x, y, z}, time};
}

Track still(int16_t duration, int16_t x, int16_t y, int16_t z) {
    // With no duration both keys would fall on time 0, so a single key is returned.
    if (duration == 0) return {key(0, x, y, z)};
    return {key(0, x, y, z), key(duration, x, y, z)};
}

model::Part part(int16_t number, int16_t parent, model::Short3 offset) {
    model::Part p;
    p.number = number;
    p.parent = parent;
    p.offset = offset;
    return p;
}

std::vector<model::Part> part_chain(size_t count, model::Short3 offset) {
    std::vector<model::Part> parts;
    // Part 0 gets parent -1 as the root; part 3 gets parent 2.
    for (size_t i = 0; i < count; ++i) parts.push_back(part(int16_t(i), int16_t(int(i) - 1), offset));
    return parts;
}

}  // namespace morvek_test
