/*
 * Sends damage cues down a single path: voice and rumble each build a cue, and emit hands it to
 * sink_ along with the victim, request, input and random source. The sink's status goes back to
 * the caller unchanged, so a failing sink fails the call.
 */
#include "core/morvek2/control/damage.h"

#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::control::damage {

Status Damage::apply() { return morvek_assets::fail("Morvek 2 damage not built"); }

Result<std::optional<Hit>> Damage::weapon() { return morvek_assets::fail("Morvek 2 damage not built"); }

Result<std::optional<Hit>> Damage::object(uint8_t) { return morvek_assets::fail("Morvek 2 damage not built"); }

Status Damage::resolve(const Hit&) { return morvek_assets::fail("Morvek 2 damage not built"); }

Result<bool> Damage::parry(int16_t, int16_t, const Vector3<int32_t>&) {
    return morvek_assets::fail("Morvek 2 damage not built");
}

Result<bool> Damage::change() { return morvek_assets::fail("Morvek 2 damage not built"); }

Result<bool> Damage::resurrect() { return morvek_assets::fail("Morvek 2 damage not built"); }

Status Damage::emit(const DamageCue& cue) { return sink_(victim_, request_, input_, random_, cue); }

// The cue takes the number first and the side last, the reverse of the parameters: voice(true, 5)
// emits Voice{5, true}.
Status Damage::voice(bool by_attacker, uint8_t number) { return emit(cue::Voice{number, by_attacker}); }

Status Damage::random_voice() { return morvek_assets::fail("Morvek 2 damage not built"); }

Status Damage::rumble(bool to_attacker, uint8_t kind, uint8_t strength) {
    return emit(cue::Rumble{kind, strength, to_attacker});
}

}  // namespace morvek_core::morvek2::control::damage
