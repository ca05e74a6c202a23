/*
 * Compares two imported movesets member by member, with the voice by content, since shared
 * pointers themselves compare by address.
 */
#include "core/game/moveset.h"

#include "assets/shared.h"

namespace morvek_core::game::moveset {

bool Imported::operator==(const Imported& other) const {
    // Two absent voices match; contents are compared only when both exist.
    const bool same_voice = voice.has_value() == other.voice.has_value() &&
                            (!voice || morvek_assets::same_content(*voice, *other.voice));
    return character == other.character && clips == other.clips && transitions == other.transitions &&
           attacks == other.attacks && weapons == other.weapons && same_voice;
}

}  // namespace morvek_core::game::moveset
