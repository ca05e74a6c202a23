/*
 * Builds the text in two passes over the levels, openers from the outside in and closers from the
 * inside out; both ask is_object, which keeps the brackets matched.
 */
#include "tests/support/nested_json.h"

namespace morvek_test {

namespace {

// With object_every 4, levels 3, 7 and 11 are objects; the zero check comes first because it
// guards the modulo.
bool is_object(const NestedJson& shape, size_t level) {
    return shape.object_every != 0 && level % shape.object_every == shape.object_every - 1;
}

}  // namespace

std::string nested_json(const NestedJson& shape) {
    std::string out;
    out.reserve(shape.depth * 6 + shape.leaf.size());
    for (size_t level = 0; level < shape.depth; ++level) {
        if (is_object(shape, level))
            out += "{\"k\":";
        else
            out += shape.nulls ? "[null," : "[";
        if (shape.line_every != 0 && (level + 1) % shape.line_every == 0) out += '\n';
    }
    out += shape.leaf;
    for (size_t level = shape.depth; level-- > 0;) out += is_object(shape, level) ? '}' : ']';
    return out;
}

}  // namespace morvek_test
