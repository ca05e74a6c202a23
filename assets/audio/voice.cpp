#include "assets/audio/voice.h"

namespace morvek_assets::audio::voice {

Result<VoiceSet> VoiceSet::extract(const bank::Bank& source, size_t program, Dialect dialect) {
    auto voices = std::make_shared<bank::Bank>();
    voices->volume = source.volume;
    voices->pan = source.pan;
    MORVEK_TRY(voices->import_program(source, program));
    return VoiceSet{std::move(voices), dialect};
}

bool VoiceSet::operator==(const VoiceSet& other) const {
    const bool same_bank = bank == other.bank || (bank && other.bank && *bank == *other.bank);
    return same_bank && dialect == other.dialect;
}

}  // namespace morvek_assets::audio::voice
