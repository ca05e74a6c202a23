// The console's fixed-point math, bit for bit: 4.12 fixed point (4096 = 1.0),
// angles of 4096 units to a turn, 32-bit world positions. Every table is the
// console's own, read from the game executable; nothing here computes one,
// and nothing uses floating point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "assets/executable.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::math {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::executable::MathTables;

// A 4.12 rotation, row-major: rotation[r][c] is row r, column c.
using Rotation = std::array<std::array<int16_t, 3>, 3>;

inline constexpr Rotation kIdentityRotation = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};

struct Matrix {
    Rotation rotation = kIdentityRotation;
    Vector3<int32_t> translation{};

    MORVEK_FIELDS(rotation, translation)
    // The nine entries as three loads, not a library call: frames are
    // compared by the thousand each update. On x86-64 the two 16-byte
    // halves are compared whole, the padding after the nine entries aside:
    // a frame just stored in halves is read back as it was written.
    bool operator==(const Matrix& o) const {
        static_assert(sizeof(Rotation) == 18);
#if defined(__x86_64__)
        static_assert(sizeof(Matrix) == 32 && offsetof(Matrix, translation) == 20);
        const auto* a = reinterpret_cast<const char*>(this);
        const auto* b = reinterpret_cast<const char*>(&o);
        const __m128i low = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        const __m128i high = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
        // Bytes 18 and 19 are the padding.
        constexpr uint32_t kPadding = 0x000C;
        const uint32_t same = uint32_t(_mm_movemask_epi8(low)) | (uint32_t(_mm_movemask_epi8(high)) | kPadding) << 16;
        return same == 0xFFFFFFFFu;
#else
        uint64_t a[2], b[2];
        uint16_t a_last, b_last;
        std::memcpy(a, &rotation, 16);
        std::memcpy(b, &o.rotation, 16);
        std::memcpy(&a_last, reinterpret_cast<const char*>(&rotation) + 16, 2);
        std::memcpy(&b_last, reinterpret_cast<const char*>(&o.rotation) + 16, 2);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | uint64_t(a_last ^ b_last)) == 0 && translation == o.translation;
#endif
    }

    static constexpr Matrix identity() { return {}; }

    // The rotation applied to a 16-bit vector, then the translation added.
    Vector3<int32_t> transform(const Vector3<int16_t>& v) const;
    // The rotation alone applied to a vector whose components exceed 16 bits,
    // split into 15-bit halves as the console does.
    Vector3<int32_t> apply_large(const Vector3<int32_t>& v) const;
    // The child's frame in the parent's: rotations multiplied (saturating to
    // 16 bits), the child's translation rotated and added to the parent's.
    static Matrix compose(const Matrix& parent, const Matrix& child);
};

std::string debug_text(const Matrix& m);

// Exact in 64 bits.
int64_t dot(const Vector3<int16_t>& a, const Vector3<int16_t>& b);

// The lookup tables behind the math. Built once per mission or tool from the
// executable's tables and shared, never changed; its binary form is exactly
// that of its MathTables.
// The folded turn of an angle difference: past a half turn the retail code
// mirrors (4096 - d) rather than wrapping, so the sign flips there.
constexpr int16_t fold(int16_t d) {
    if (d >= 2049) return int16_t(4096 - int32_t(d));
    if (d <= -2048) return int16_t(int32_t(d) + 4096);
    return d;
}

class Math {
public:
    // All-zero tables of the right sizes (a placeholder until real ones come).
    Math();
    // Refuses tables whose sizes differ from the console's.
    static Result<Math> create(MathTables tables);
    static Result<Math> create(std::shared_ptr<const MathTables> tables);

    const MathTables& tables() const { return *tables_; }
    const std::shared_ptr<const MathTables>& shared_tables() const { return tables_; }

    // (sine, cosine) of a 16-bit angle, looked up by its magnitude with the
    // sign applied to the sine only.
    std::pair<int32_t, int32_t> pair(int16_t angle) const;
    // The step (x, 0, z) of facing `angle` with forward p and sideways q.
    Vector3<int16_t> velocity(int16_t angle, int16_t p, int16_t q) const;
    // Rx·Ry·Rz and Ry·Rx·Rz of the angle triple.
    Rotation rotate_xyz(const Vector3<int16_t>& angles) const;
    Rotation rotate_yxz(const Vector3<int16_t>& angles) const;

    // The table square root of a 32-bit sum, as every length uses it.
    int32_t square_root(int32_t sum) const;
    // The same root with twelve fraction bits, before the final shift.
    uint32_t square_root_fraction(int32_t sum) const;
    int32_t length(const Vector3<int32_t>& v) const;
    int32_t length_wide(const Vector3<int32_t>& v) const;
    int32_t vector_distance(const Vector3<int32_t>& v) const;

    Vector3<int32_t> normalized_components(const Vector3<int16_t>& v) const;
    Vector3<int16_t> normalize_short(const Vector3<int16_t>& v) const;
    Vector3<int32_t> normalize_vector(const Vector3<int32_t>& v) const;

    // The angle of (x, y) in -2048..2048, or "ratan2 y overflow", "ratan2 x
    // overflow" or "ratan2 table overflow".
    Result<int16_t> atan2(int32_t y, int32_t x) const;
    // The turn from `facing` toward the direction (dx, dz).
    Result<int16_t> direction(int32_t dx, int32_t dz, int16_t facing) const;
    // (pitch, yaw, 0) looking from `from` to `to`.
    Result<Vector3<int16_t>> vector_rotation(const Vector3<int32_t>& from, const Vector3<int32_t>& to) const;

    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("tables", self.tables_);
    }
    Status validate() const;
    bool operator==(const Math& other) const { return tables_ == other.tables_ || *tables_ == *other.tables_; }

private:
    explicit Math(std::shared_ptr<const MathTables> tables) : tables_(std::move(tables)) {}

    std::shared_ptr<const MathTables> tables_;
};
MORVEK_CODEC_COMPILED(Math)

}  // namespace morvek_core::math
