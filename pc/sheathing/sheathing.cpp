/*
 * Installs the sheathing motions, weapon sounds and unarmed moves on the player, and tells where a
 * stowed weapon hangs. configure first reads the motions and moves the player lacks into locals,
 * then changes the game, starting with set_player_sheathing; the sound and moveset steps come
 * after it. A character's registrations map action codes to clip ids, and the ids are looked up in
 * the clips of a motion file; the hero's motions and the Murreth attacks are both found that way.
 * stowed_mount stands apart: it reads the actor and a constant table.
 */
#include "pc/sheathing/sheathing.h"

#include <algorithm>
#include <array>
#include <string>

#include "assets/executable.h"
#include "assets/executable_tables.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/stage/imports.h"
#include "core/game/game.h"
#include "pc/sheathing/imports.h"

namespace morvek_pc::sheathing {

namespace {

namespace exe = morvek_assets::executable;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::motion::Clip;
using morvek_core::game::sheathing::Motions;
using morvek_core::game::sheathing::Settings;
using morvek_core::game::sheathing::UnarmedStyle;
using morvek_core::math::Matrix;
using morvek_core::math::Rotation;

constexpr int16_t kFirstHeroNinja = 33;
constexpr int16_t kOtherHeroNinja = 34;
constexpr int16_t kMurreth = 135;
constexpr std::string_view kMurrethMotions = "HUMAN/MOTION/STAGE4.AMD";
// The order matters: sheathing_motions fills the fields of Motions by position, so the clip for
// 0x0002 becomes the second field and the one for 0x080F the fourth.
constexpr std::array<uint16_t, 4> kSheathingCodes = {0x0000, 0x0002, 0x080E, 0x080F};
// The stage whose sound bank holds the ninja's weapon sounds.
constexpr uint64_t kSoundStage = 1;
constexpr uint64_t kFirstCastSlot = 6;
constexpr uint16_t kWeaponDrawn = 0x0040;

// The accepted codes have a gap: 0x070D passes, 0x070E to 0x0710 do not, and 0x0711 and 0x0712
// pass again.
bool murreth_code(uint16_t code) { return (code >= 0x0700 && code <= 0x070D) || code == 0x0711 || code == 0x0712; }

// The four sheathing motions of the hero's ninja character.
Result<Motions<Clip>> sheathing_motions(const morvek_assets::game::GameAssets& assets, const exe::Executable& main,
                                        bool first_hero) {
    const exe::Character ninja =
        MORVEK_TRY(character(main, first_hero ? kFirstHeroNinja : kOtherHeroNinja, "Missing ninja character"));
    const std::vector<Clip> clips = MORVEK_TRY(motions(assets, kNinjaMotions));
    std::array<Clip, 4> found;
    for (size_t i = 0; i < kSheathingCodes.size(); ++i) {
        const uint16_t code = kSheathingCodes[i];
        const auto registration = std::find_if(ninja.motions.begin(), ninja.motions.end(),
                                               [code](const auto& r) { return uint16_t(r.action) == code; });
        // A code without a registration and a registration whose clip is absent from the file both
        // end as null, so one check covers the two. The first registration of a code wins.
        const Clip* clip = registration == ninja.motions.end() ? nullptr : clip_of(clips, registration->clip);
        if (!clip) return fail(morvek_assets::format("Missing ninja sheathing motion 0x{:x}", code));
        // Copied, because the pointer leads into the local clips, which are gone once the function
        // returns.
        found[i] = *clip;
    }
    return Motions<Clip>{found[0], found[1], found[2], found[3]};
}

// An empty attack list counts as not installed even when loaded_style already matches, so
// configure then installs the style.
bool has_style(const morvek_core::actor::Actor& player, UnarmedStyle style) {
    return player.sheathing && !player.sheathing->attacks.empty() && player.sheathing->loaded_style == style;
}

// The table of mounts: hero, slot, part, matrix.
struct Sheath {
    int16_t hero;
    size_t slot;
    size_t part;
    Matrix matrix;
};
// Hero 1 has a mount for both slots, hero 0 for slot 2 only; stowed_mount therefore finds nothing
// for hero 0 in slot 3.
const std::array<Sheath, 3> kSheaths = {{
    {0, 2, 1, Matrix{Rotation{{{3439, 20, -2225}, {-2225, 30, -3439}, {0, 4096, 36}}}, {-198, -535, 134}}},
    {1, 2, 0, Matrix{Rotation{{{-1167, 300, -3915}, {-3926, -89, 1163}, {0, 4084, 312}}}, {269, -134, 60}}},
    {1, 3, 0, Matrix{Rotation{{{-977, -583, 3935}, {3978, -143, 966}, {0, 4052, 601}}}, {-269, -119, 40}}},
}};

}  // namespace

Result<exe::Character> character(const exe::Executable& main, int16_t model, std::string_view missing) {
    const auto rows = MORVEK_TRY(main.characters_at(exe::kCharacterTableAddress));
    const auto found = std::find_if(rows.begin(), rows.end(), [model](const exe::Character& c) { return c.kind == model; });
    if (found == rows.end()) return fail(std::string(missing));
    return *found;
}

Result<std::vector<Clip>> motions(const morvek_assets::game::GameAssets& assets, std::string_view name) {
    const auto bytes = MORVEK_TRY(assets.asset(name));
    return morvek_assets::motion::parse(bytes);
}

// The pointer leads into the caller's vector and holds only while that vector lives and is not
// resized.
const Clip* clip_of(const std::vector<Clip>& clips, int16_t id) {
    const auto found = std::find_if(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; });
    return found == clips.end() ? nullptr : &*found;
}

// Registrations with other codes are skipped, but an accepted code without its clip fails the
// whole call rather than giving a partial moveset. Repeated codes are all kept, and no match at
// all gives an empty list.
Result<std::vector<std::pair<int16_t, Clip>>> murreth_attacks(const morvek_assets::game::GameAssets& assets) {
    const auto main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
    const exe::Character murreth = MORVEK_TRY(character(main, kMurreth, "Missing Murreth character"));
    const std::vector<Clip> clips = MORVEK_TRY(motions(assets, kMurrethMotions));
    std::vector<std::pair<int16_t, Clip>> out;
    for (const auto& registration : murreth.motions) {
        if (!murreth_code(uint16_t(registration.action))) continue;
        const Clip* clip = clip_of(clips, registration.clip);
        if (!clip) return fail("Missing Murreth attack motion");
        out.emplace_back(registration.action, *clip);
    }
    return out;
}

Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                 const Settings& requested) {
    Settings settings = requested;
    const bool first_hero = game.player_actor().kind == 0;
    // What the unarmed moves need, before anything changes.
    bool install_unarmed = false;
    std::optional<morvek_assets::morvek2::Moves> brennomar;
    if (settings.enabled && settings.unarmed) {
        const auto& player = game.player_actor();
        if (!has_style(player, settings.unarmed_style)) {
            // Refused while an attack runs with the drawn bit clear, so the moveset is not
            // exchanged under a running unarmed attack. With the bit set, the change goes ahead.
            if (player.status == morvek_core::actor::state::State::Attack && !(player.attribute & kWeaponDrawn))
                return fail("Finish the unarmed attack before changing its moveset");
            install_unarmed = true;
            if (settings.unarmed_style == UnarmedStyle::Brennomar) brennomar = MORVEK_TRY(imports::load());
        }
    }
    // The sheathing motions, once per player.
    std::optional<Motions<Clip>> sheathing;
    std::optional<exe::Executable> main;
    // Parses the executable on first use and keeps it in main for the sound lookup below. When
    // neither step needs it, it is not parsed here. The returned pointer leads into main and is
    // good until configure returns.
    const auto executable = [&]() -> Result<const exe::Executable*> {
        if (!main) main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
        return &*main;
    };
    // For a player who already has sheathing state this stays empty, and set_player_sheathing
    // receives the new settings without motions.
    if (settings.enabled && !game.player_actor().sheathing)
        sheathing = MORVEK_TRY(sheathing_motions(assets, *MORVEK_TRY(executable()), first_hero));
    std::vector<std::pair<int16_t, Clip>> attacks;
    if (install_unarmed && settings.unarmed_style == UnarmedStyle::Murreth) attacks = MORVEK_TRY(murreth_attacks(assets));
    // The first change to the game. A failed read or a refusal above returns with the player as it
    // was, so new reads that can fail belong before this line.
    MORVEK_TRY(game.set_player_sheathing(settings, sheathing));
    // The draw and sheathe sounds, once per player.
    if (game.player_actor().sheathing && !game.player_actor().sheathing->weapon_program) {
        const auto cast = MORVEK_TRY(MORVEK_TRY(executable())->appearance(kSoundStage));
        const int16_t ninja = first_hero ? kFirstHeroNinja : kOtherHeroNinja;
        const auto at = std::find(cast.begin(), cast.end(), ninja);
        if (at == cast.end()) return fail("Missing ninja weapon sounds");
        // The slot is the ninja's place in the stage's cast counted from kFirstCastSlot: third in
        // the cast, index 2, gives slot 8.
        const morvek_assets::stage::imports::Voice voice{
            kSoundStage, int16_t(first_hero ? 0 : 1), kFirstCastSlot + uint64_t(at - cast.begin())};
        auto& voices = game.assets.imported_voices;
        auto found = std::find(voices.begin(), voices.end(), voice);
        // An equal voice already in the list is reused. A new one goes at the end, because a
        // program number is kFirstImportedVoice plus the list index, and inserting earlier would
        // shift the numbers already handed out.
        if (found == voices.end()) found = voices.insert(voices.end(), voice);
        game.player_actor().sheathing->weapon_program =
            int16_t(morvek_assets::stage::imports::kFirstImportedVoice + (found - voices.begin()));
    }
    if (!attacks.empty()) MORVEK_TRY(game.set_player_unarmed(attacks));
    if (brennomar) MORVEK_TRY(game.set_player_brennomar(*brennomar));
    return {};
}

Status preload(const morvek_assets::game::GameAssets& assets) {
    MORVEK_TRY(assets.asset(kNinjaMotions));
    MORVEK_TRY(assets.asset(kMurrethMotions));
    return {};
}

std::optional<Mount> stowed_mount(const morvek_core::actor::Actor& actor, size_t slot) {
    // Checked before weapons is indexed, so any other slot number gives no mount instead of an
    // index out of range.
    if (slot != 2 && slot != 3) return std::nullopt;
    // With the drawn bit set the weapon is not stowed, and without sheathing state there is
    // nothing to stow.
    if ((actor.attribute & kWeaponDrawn) || !actor.sheathing) return std::nullopt;
    const auto& weapon = actor.weapons[slot];
    if (!weapon || (weapon->number != 4 && weapon->number != 19)) return std::nullopt;
    // The player's kind is its hero number; only the player is ever sheathed.
    for (const Sheath& sheath : kSheaths)
        if (sheath.hero == actor.kind && sheath.slot == slot) return Mount{sheath.part, sheath.matrix};
    return std::nullopt;
}

}  // namespace morvek_pc::sheathing
