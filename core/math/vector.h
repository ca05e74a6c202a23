// Three-component integer vectors: angle triples and model offsets over
// 16-bit components, world positions and velocities over 32-bit ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "assets/fields.h"
#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::math::vector {

template <class T>
struct Vector3 {
    T x{};
    T y{};
    T z{};

    MORVEK_FIELDS(x, y, z)
    bool operator==(const Vector3&) const = default;

    // Axis 0 is x, 1 is y, 2 is z; any other axis is a programming error.
    T& operator[](size_t axis) {
        switch (axis) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: bad_axis(axis);
        }
    }
    const T& operator[](size_t axis) const { return const_cast<Vector3&>(*this)[axis]; }

    // The same operation on x, y and z; the result type may differ.
    template <class F>
    auto map(F&& f) const -> Vector3<std::remove_cvref_t<decltype(f(x))>> {
        auto rx = f(x);
        auto ry = f(y);
        auto rz = f(z);
        return {rx, ry, rz};
    }

    // Built from f(0), f(1), f(2), called in that order.
    template <class F>
    static Vector3 from_fn(F&& f) {
        T rx = f(size_t{0});
        T ry = f(size_t{1});
        T rz = f(size_t{2});
        return {rx, ry, rz};
    }

private:
    [[noreturn]] static void bad_axis(size_t axis) {
        std::fprintf(stderr, "morvek: Vector axis %zu outside 0..3\n", axis);
        std::abort();
    }
};

// Sums and differences of positions wrap at 32 bits, as the console's
// registers do.
inline Vector3<int32_t> plus(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    namespace w = morvek_assets::wrap;
    return {w::add32(a.x, b.x), w::add32(a.y, b.y), w::add32(a.z, b.z)};
}
inline Vector3<int32_t> minus(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    namespace w = morvek_assets::wrap;
    return {w::sub32(a.x, b.x), w::sub32(a.y, b.y), w::sub32(a.z, b.z)};
}

template <class T>
std::string debug_text(const Vector3<T>& v) {
    return morvek_assets::format("Vector3 {{ x: {}, y: {}, z: {} }}", v.x, v.y, v.z);
}

}  // namespace morvek_core::math::vector

namespace morvek_core::math {
using vector::Vector3;
}
