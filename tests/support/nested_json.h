// Deeply nested JSON text for the reader's nesting cases and benchmarks:
//
//     std::string deep = morvek_test::nested_json({.depth = 1'000'000, .object_every = 4});
//
// Level 0 is the outermost container. An array level holds a null and then
// the next level (`[null,...]`), an object level one member (`{"k":...}`);
// the innermost level holds `leaf`. The text ends with the closers, innermost
// first, so level L closes at index size() - 1 - L.
#pragma once

#include <cstddef>
#include <string>

namespace morvek_test {

struct NestedJson {
    size_t depth = 1;
    size_t object_every = 0;  // every n-th level is an object; 0: arrays only
    bool nulls = true;        // arrays hold a null before the next level
    size_t line_every = 0;    // a line break after every n-th opening; 0: one line
    std::string leaf = "null";
};

std::string nested_json(const NestedJson& shape);

}  // namespace morvek_test
