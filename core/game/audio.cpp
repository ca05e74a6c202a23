// The sound cues after an update: what the rules recorded, turned into
// sounds with volume and pan for a listener at the player.
#include <algorithm>

#include "assets/audio/voice.h"
#include "core/game/game.h"

namespace morvek_core::game {

namespace {

using morvek_assets::audio::voice::Dialect;
using morvek_assets::audio::voice::VoiceSet;

// Keys -1 and -2 into assets.voice_sets, tried for the player's own voice before the moveset's
// key.
constexpr int16_t kEquipmentVoices = -1;  // kinds 0 to 5
constexpr int16_t kCharacterVoices = -2;  // kinds 6 to 15
constexpr int16_t kFirstCharacterKind = 6;
// With k = 0x53 these bits are set and gather passes the number on as it is; with k = 3 they are
// clear and gather has to add the speaker's program.
constexpr int16_t kSoundBits = 0x00F0;  // set: a complete sound number
constexpr int16_t kHeroVoices = 5;
constexpr int16_t kDrawAction = 0x080E;
constexpr int16_t kSheatheAction = 0x080F;

// Extra sounds that are never placed.
bool unplaced(int16_t n) { return n == 11 || n == 14 || n == 39 || n == 57 || n == 65 || n == 67; }

// A second-game voice set's tones for this game's voice kinds 6 to 15.
uint16_t translate(uint16_t kind, bool dead) {
    // Kinds 6 and 7 share tone 13, and kind 8 has a second tone for a dead speaker. gather calls
    // this for numbers 6 to 15 only.
    switch (kind) {
    case 6:
    case 7:
        return 13;
    case 8:
        return dead ? 15 : 14;
    case 9:
        return 10;
    case 10:
        return 11;
    case 11:
        return 12;
    case 12:
        return 7;
    case 13:
        return 8;
    case 14:
        return 9;
    case 15:
        return 6;
    default:
        return kind;
    }
}

}  // namespace

Result<std::vector<audio::SourcedSound>> Game::audio(const std::optional<audio::Listener>& listener,
                                                     std::span<const effects::Sound> extra,
                                                     const std::optional<audio::BurningSound>& burning) const {
    std::vector<audio::SourcedSound> out;
    MORVEK_TRY(audio(out, listener, extra, burning));
    return out;
}

Status Game::audio(std::vector<audio::SourcedSound>& out, const std::optional<audio::Listener>& listener,
                   std::span<const effects::Sound> extra, const std::optional<audio::BurningSound>& burning) const {
    out.clear();
    // gather appends as it goes, so a failure halfway leaves a partial list. Clearing it here
    // gives the caller either the full list or an empty one.
    Status gathered = gather(out, listener, extra, burning);
    if (!gathered.ok()) out.clear();
    return gathered;
}

Status Game::gather(std::vector<audio::SourcedSound>& out, const std::optional<audio::Listener>& listener,
                    std::span<const effects::Sound> extra, const std::optional<audio::BurningSound>& burning) const {
    const actor::Actor& me = player_actor();
    const auto& voice_sets = *assets.voice_sets;
    const auto voice_set = [&](int16_t key) -> std::shared_ptr<const VoiceSet> {
        const auto found = voice_sets.find(key);
        return found == voice_sets.end() ? nullptr : found->second;
    };

    // Phase 1.
    for (const audio::Voice& v : intelligence.voices) {
        const actor::Actor* a = roster.get(size_t(v.actor));
        if (a == nullptr) continue;
        const bool own = a->id == player;
        const int16_t k = v.sound;
        std::shared_ptr<const VoiceSet> imported;
        if (own && (k & kSoundBits) == 0) {
            // Kinds 0 to 5 look under -1 and the others under -2, then under the moveset's key. If
            // nothing is found, imported stays empty and the number is built from the speaker's
            // program below.
            imported = voice_set(k < kFirstCharacterKind ? kEquipmentVoices : kCharacterVoices);
            if (!imported && moveset.key) imported = voice_set(*moveset.key);
        }
        uint16_t number = uint16_t(k);
        std::shared_ptr<const VoiceSet> bank;
        if ((k & kSoundBits) == 0) {
            // Kinds from 6 up are silent for a dormant actor, and for everyone while
            // cinematic.was_active is set. Kinds 0 to 5 still sound.
            if (k >= kFirstCharacterKind && (cinematic.was_active || (a->attribute & actor::kDormant) != 0))
                continue;
            int16_t s = 0;
            // The program s is taken from the first source that applies: the weapon being drawn or
            // sheathed (kinds 0 and 1 only), the actor's own sound_kind, the hero's 5, then the
            // place in appearance.
            const bool drawing_sound = a->sheathing && a->sheathing->weapon_program && k < 2 &&
                                       (a->motion.action == kDrawAction || a->motion.action == kSheatheAction);
            if (drawing_sound) {
                s = *a->sheathing->weapon_program;
            } else if (a->sound_kind) {
                s = *a->sound_kind;
            } else if (a->kind == 0 || a->kind == 1) {
                s = kHeroVoices;
            } else {
                // The third entry of appearance gives 8. A kind that is not listed gives 6 plus
                // the list's size, one past the last entry.
                const auto at = std::find(appearance.begin(), appearance.end(), a->kind);
                s = int16_t(6 + (at - appearance.begin()));
            }
            if (imported) {
                number = uint16_t(k) & 0xFF;
                if (imported->dialect == Dialect::Morvek2 && number >= 6 && number <= 15)
                    number = translate(number, me.health == 0);
                bank = imported;
            } else {
                // The program sits above the low four bits: kind 3 with s = 5 is 3 | 80 = 83, or
                // 0x53.
                number = uint16_t(k) | uint16_t(16 * s);
            }
        }
        // Without a given listener, each voice is heard by the one stored with it, not from where
        // the player stands now.
        const audio::Listener& ears = listener ? *listener : v.listener;
        const std::optional<math::Vector3<int32_t>> source =
            own ? std::nullopt : std::optional<math::Vector3<int32_t>>(v.position);
        const std::optional<audio::Sound> heard = MORVEK_TRY(ears.sound(math, source, int16_t(number)));
        if (heard) out.push_back({*heard, bank});
    }

    // Phase 2.
    audio::Listener at_player;
    at_player.position = me.position;
    at_player.heading = me.rotation[1];
    if (camera.mode == camera::kModeLook) at_player.camera = camera.direction[1];
    const audio::Listener& ears = listener ? *listener : at_player;
    for (const effects::Sound& e : extra) {
        const std::optional<math::Vector3<int32_t>> source =
            unplaced(e.second) ? std::nullopt : std::optional<math::Vector3<int32_t>>(e.first);
        const std::optional<audio::Sound> heard = MORVEK_TRY(ears.sound(math, source, e.second));
        if (heard) out.push_back({*heard, nullptr});
    }

    // Phase 3.
    for (const math::Vector3<int32_t>& fire : effects.damage_flashes) {
        // Each flash adds a sound of its own. burning, when given, works it out from the same
        // ears; otherwise kBurningSound is placed at the fire.
        const std::optional<audio::Sound> heard =
            MORVEK_TRY(burning ? burning->sound(ears, math, fire) : ears.sound(math, fire, audio::kBurningSound));
        if (heard) out.push_back({*heard, nullptr});
    }
    return {};
}

}  // namespace morvek_core::game
