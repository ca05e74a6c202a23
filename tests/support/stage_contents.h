// Writes STAGE.CON contents: 32-byte records whose first i16 is the type.
// Type 11 records are the stage's environmental objects.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/asset_bytes.h"

namespace morvek_test {

struct ConRecord {
    int16_t type = 11;
    uint32_t kind = 0;  // offset 4
    std::array<int32_t, 3> position{};     // offsets 8, 12, 16
    std::array<uint32_t, 3> parameters{};  // offsets 20, 24, 28
};

inline Bytes stage_contents(const std::vector<ConRecord>& records) {
    Bytes out;
    for (const ConRecord& r : records) {
        const size_t at = out.size();
        put_i16(out, at, r.type);
        put_u16(out, at + 2, 0);
        put_u32(out, at + 4, r.kind);
        for (size_t i = 0; i < 3; ++i) put_u32(out, at + 8 + 4 * i, static_cast<uint32_t>(r.position[i]));
        for (size_t i = 0; i < 3; ++i) put_u32(out, at + 20 + 4 * i, r.parameters[i]);
    }
    return out;
}

}  // namespace morvek_test
