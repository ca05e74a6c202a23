// One drawn actor or part group of an indexed mesh: a vertex range and an
// index range, ends exclusive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvek_pc::render_mesh {

struct Range {
    size_t first_vertex = 0;
    size_t end_vertex = 0;
    uint32_t first_index = 0;
    uint32_t end_index = 0;
    bool operator==(const Range&) const = default;
};

}  // namespace morvek_pc::render_mesh
