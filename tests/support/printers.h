// How test failures print the core's values: through their debug texts.
// GoogleTest finds these by argument-dependent lookup, so each sits in its
// type's namespace.
#pragma once

#include <ostream>

#include "core/drawing.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::math::vector {
template <class T>
void PrintTo(const Vector3<T>& v, std::ostream* os) {
    *os << debug_text(v);
}
}  // namespace morvek_core::math::vector

namespace morvek_core::math {
inline void PrintTo(const Matrix& m, std::ostream* os) { *os << debug_text(m); }
}  // namespace morvek_core::math

namespace morvek_core::drawing {
inline void PrintTo(Step step, std::ostream* os) { *os << debug_text(step); }
}  // namespace morvek_core::drawing
