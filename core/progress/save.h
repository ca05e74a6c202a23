// The progress file: the campaign progress and the title screen's last
// choices in 791 bytes of fixed layout, closed by a SHA-256 of the rest.
#pragma once

#include <cstdint>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/progress/progress.h"

namespace morvek_core::progress::save {

inline constexpr size_t kFileSize = 791;

struct Save {
    Progress progress;
    uint32_t rng = 1;  // the random state carried into the next mission
    uint8_t difficulty = 1;
    uint8_t language = 0;
    uint8_t character = 0;
    uint8_t mission = 0;
    int8_t layout = 0;  // -1 for a random layout

    bool operator==(const Save&) const = default;
    MORVEK_FIELDS(progress, rng, difficulty, language, character, mission, layout)

    morvek_assets::Bytes encode() const;
    static morvek_assets::Result<Save> decode(morvek_assets::ByteSpan bytes);
};

}  // namespace morvek_core::progress::save
