#include "pc/visuals/appearance/appearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace morvek_pc::visuals::appearance {

namespace {

using morvek_core::math::Matrix;
using Real3 = std::array<double, 3>;
using Real9 = std::array<Real3, 3>;

constexpr double kOne = 4096.0;
constexpr std::string_view kNoLibrary = "Character appearance library is not available";

Real9 rotation_of(const Matrix& m) {
    Real9 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out[r][c] = double(m.rotation[r][c]) / kOne;
    return out;
}

Real3 translation_of(const Matrix& m) {
    return {double(m.translation.x), double(m.translation.y), double(m.translation.z)};
}

Real9 multiply(const Real9& a, const Real9& b) {
    Real9 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            for (size_t k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    return out;
}

Real3 times(const Real9& a, const Real3& v) {
    Real3 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 3; ++k) out[r] += a[r][k] * v[k];
    return out;
}

Real9 transpose(const Real9& a) {
    Real9 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out[r][c] = a[c][r];
    return out;
}

template <typename T>
T round_to(double value) {
    const double lo = double(std::numeric_limits<T>::min());
    const double hi = double(std::numeric_limits<T>::max());
    if (std::isnan(value)) return T(0);
    return T(std::clamp(std::round(value), lo, hi));
}

}  // namespace

morvek_assets::Result<std::optional<Appearance>> Appearance::build(const morvek_core::game::Game&, const std::string&,
                                                                   const pack::Pack&, const pack::Pack&,
                                                                   const settings::Graphics&,
                                                                   const library::Library*) {
    return std::optional<Appearance>();
}

morvek_assets::Result<Appearance> Appearance::custom(std::string_view, const pack::Pack&,
                                                     std::span<const morvek_assets::model::Part>,
                                                     const settings::Graphics&) {
    return morvek_assets::fail(std::string(kNoLibrary));
}

morvek_assets::Result<Appearance> Appearance::from_parts(models::Meshes, std::vector<morvek_assets::model::Part>) {
    return morvek_assets::fail(std::string(kNoLibrary));
}

std::vector<std::optional<size_t>> parents(std::span<const morvek_assets::model::Part> parts) {
    std::vector<std::optional<size_t>> out;
    out.reserve(parts.size());
    for (const auto& part : parts) {
        std::optional<size_t> parent;
        if (part.parent >= 0)
            for (size_t j = 0; j < parts.size(); ++j)
                if (parts[j].number == part.parent) {
                    parent = j;
                    break;
                }
        out.push_back(parent);
    }
    return out;
}

Matrix relocate(const Matrix& matrix, const Matrix& source, const Matrix& target) {
    // Rotations are orthonormal, so the source frame is undone by its
    // transpose.
    const Real9 back = transpose(rotation_of(source));
    const Real9 target_rotation = rotation_of(target);
    const Real9 local_rotation = multiply(back, rotation_of(matrix));
    Real3 offset = translation_of(matrix);
    const Real3 origin = translation_of(source);
    for (size_t k = 0; k < 3; ++k) offset[k] -= origin[k];
    const Real3 local = times(back, offset);

    const Real9 rotation = multiply(target_rotation, local_rotation);
    const Real3 moved = times(target_rotation, local);
    const Real3 base = translation_of(target);
    Matrix out;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out.rotation[r][c] = round_to<int16_t>(rotation[r][c] * kOne);
    out.translation = {round_to<int32_t>(moved[0] + base[0]), round_to<int32_t>(moved[1] + base[1]),
                       round_to<int32_t>(moved[2] + base[2])};
    return out;
}

std::map<std::string, Body> exported(const morvek_core::game::Game&) { return {}; }

}  // namespace morvek_pc::visuals::appearance
