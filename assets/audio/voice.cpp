/*
 * Cuts one program out of a bank into a new bank that keeps the source's volume and pan, and
 * compares voice sets by bank content.
 */
#include "assets/audio/voice.h"

#include "assets/shared.h"

namespace morvek_assets::audio::voice {

Result<VoiceSet> VoiceSet::extract(const bank::Bank& source, size_t program, Dialect dialect) {
    auto voices = std::make_shared<bank::Bank>();
    voices->volume = source.volume;
    voices->pan = source.pan;
    // Filled while still mutable; VoiceSet then holds the bank as const.
    MORVEK_TRY(voices->import_program(source, program));
    return VoiceSet{std::move(voices), dialect};
}

bool VoiceSet::operator==(const VoiceSet& other) const {
    return same_content(bank, other.bank) && dialect == other.dialect;
}

}  // namespace morvek_assets::audio::voice
