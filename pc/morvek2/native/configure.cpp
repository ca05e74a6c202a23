/*
 * Changes what the player of a running session can do: it borrows a walk clip from another actor
 * kind, or gives bare hands a moveset built from other attack records. An import asks
 * unarmed_wanted first, gathers clips, contacts and slots in a local moves table, and hands that
 * table to the player as its last step. A failed import therefore leaves the player's moveset as
 * it was, though the Brennomar path may already have added clips. The clip map sits behind a
 * shared pointer and is extended by copying it and replacing the pointer, so new clips have to be
 * looked up through the resources afterwards.
 */
#include "pc/morvek2/native/configure.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "core/morvek2/sheathing.h"
#include "pc/morvek2/convert.h"
#include "pc/morvek2/native/session.h"
#include "pc/sheathing/sheathing.h"

namespace morvek_pc::morvek2::native {

namespace m2 = morvek_core::morvek2;
namespace m2a = morvek_assets::morvek2;
using morvek_assets::fail;
using morvek_assets::Status;
using morvek_core::game::sheathing::Settings;
using morvek_core::game::sheathing::UnarmedStyle;
using morvek_assets::weapon::ImportedAttack;

namespace {

// The registry keeps no rate of its own: the session plays the disc's clips
// as `Assets::load_actor` inserts them, so borrowed clips keep theirs too.
bool configured_clips_keep_rate(const m2a::registry::Registry&) { return true; }

// The fields of the second game's 36-byte weapon part and 16-byte attack
// row that the imports read, by their offsets in the records.
int16_t part_weapon(const m2a::weapons::Part& part) { return part.id; }              // part +0
int16_t part_strike(const m2a::weapons::Part& part) { return part.radius; }          // part +30, the last field
int16_t row_clip(const m2a::weapons::Attack& row) { return row.id; }                 // row +0
uint32_t row_contacts(const m2a::weapons::Attack& row) { return row.flags; }         // row +12, 32 joint bits
// Both imports treat a zero here as a row without a usable hit: Brennomar's skips the slot, and
// Murreth's tests the same field of the main game's rows.
uint8_t row_byte5(const m2a::weapons::Attack& row) { return row.start; }             // row +5
void clear_row_bytes_7_8(m2a::weapons::Attack& row) { row.trail_start = row.trail_end = 0; }  // row +7, +8

morvek_assets::weapon::Contact part_contact(const m2a::weapons::Part& part) {
    return {.part = part.joint,
            .hitbox = {.model = part.id,
                       .offset = part.centre,
                       .radius = part.radius,
                       .trail_from = part.vector_a,
                       .trail_to = part.vector_b}};
}

// Clips of `ids` the map lacks, collected in ascending id order, resampled
// and inserted (replacing an entry of the same id).
Status collect_missing(Session& session, const DiscInput& source, const std::set<int16_t>& ids) {
    m2::actor::Resources& resources = session.assets.resources;
    std::set<int16_t> wanted;
    // Clips already in the map stay as they are and are not collected from the disc again.
    for (int16_t id : ids)
        if (!resources.clips->contains(id)) wanted.insert(id);
    if (wanted.empty()) return {};
    m2a::motions::Clips collected = MORVEK_TRY(m2a::motions::collect(source, std::move(wanted)));
    // Success does not prove that every wanted clip was found, so a caller that depends on one has
    // to look it up afterwards.
    if (collected.empty()) return {};
    const bool keep = configured_clips_keep_rate(resources.registry);
    // The old map stays intact for whoever still holds its pointer; the finished copy takes its
    // place in one assignment.
    auto clips = std::make_shared<m2a::motions::Clips>(*resources.clips);
    for (auto& [id, clip] : collected) clips->insert_or_assign(id, std::move(clip).at_gameplay_rate(keep));
    resources.clips = std::move(clips);
    return {};
}

// Replaces whatever moveset the player had and starts the new one inactive. The table is shared
// and const, so a later change means another install. The moves pointer is set here along with the
// rest, which lets unarmed_wanted read the style without a null test.
void install_moves(m2::actor::Actor& player, m2::sheathing::UnarmedMoves moves) {
    player.unarmed = m2::sheathing::Unarmed{.moves = std::make_shared<const m2::sheathing::UnarmedMoves>(std::move(moves)),
                                            .active = false};
}

}  // namespace

Status Session::configure_walking(const DiscInput& source, bool enabled) {
    // Turning the walk off needs neither a player nor the disc, so it comes before those checks.
    if (!enabled) return world.set_player_walk(false, 0, assets);
    const m2::actor::Actor* player = world.player();
    if (!player) return fail("Missing Morvek 2 player");
    const int16_t donor =
        player->kind == configure::kSecondHeroKind ? configure::kSecondHeroWalkDonor : configure::kWalkDonor;
    const m2a::registry::Registry& registry = assets.resources.registry;
    // The donor has to exist in the registry before its slot is looked up; a missing donor and a
    // missing slot end in the same error.
    const std::optional<int16_t> clip =
        registry.actor(donor) ? registry.clip(donor, configure::kWalkSlot) : std::nullopt;
    if (!clip) return fail("Missing native M2 ninja walk");
    // A clip that is already loaded is used directly, without reading the disc.
    if (assets.resources.clips->contains(*clip)) return world.set_player_walk(true, *clip, assets);
    m2a::motions::Clips collected = MORVEK_TRY(m2a::motions::collect(source, {*clip}));
    const auto found = collected.find(*clip);
    if (found == collected.end()) return fail("Missing native M2 walking motion");
    auto clips = std::make_shared<m2a::motions::Clips>(*assets.resources.clips);
    clips->insert_or_assign(*clip, std::move(found->second).at_gameplay_rate(configured_clips_keep_rate(registry)));
    // The extended map goes in before the world is given the assets, so the clip it is told to use
    // can be found there.
    assets.resources.clips = std::move(clips);
    return world.set_player_walk(true, *clip, assets);
}

// Says no when the wanted style is already installed, which makes a repeated call do nothing, and
// also while an attack of the present moveset is active, so the table is not replaced in the
// middle of it. Without a player it still says yes, and the importers then report the missing
// player.
bool configure::unarmed_wanted(const Session& session, const Settings& settings, UnarmedStyle style) {
    if (!settings.enabled || !settings.unarmed || settings.unarmed_style != style) return false;
    const m2::actor::Actor* player = session.world.player();
    if (player && player->unarmed && (player->unarmed->active || player->unarmed->moves->style == style))
        return false;
    return true;
}

Status Session::configure_brennomar(const DiscInput& source, const Settings& settings) {
    if (!configure::unarmed_wanted(*this, settings, UnarmedStyle::Brennomar)) return {};
    if (!world.player()) return fail("Missing Morvek 2 player");
    // Copies: a later step may replace the assets' records.
    const m2a::registry::Registry& registry = assets.resources.registry;
    const m2a::registry::Actor* found = registry.actor(configure::kBrennomarKind);
    if (!found) return fail("Missing Brennomar definition");
    const m2a::registry::Actor hero = *found;
    const m2a::weapons::Weapons& weapons = assets.resources.weapons;

    m2::sheathing::UnarmedMoves moves;
    moves.style = UnarmedStyle::Brennomar;
    for (const m2a::registry::Registration& r : hero.motions) {
        // Registrations outside the attack slots, such as walks and stances, are not part of the
        // moveset.
        if (!configure::attack_slot(r.motion)) continue;
        const auto row = std::find_if(weapons.attacks.begin(), weapons.attacks.end(),
                                      [&](const m2a::weapons::Attack& a) { return row_clip(a) == r.clip; });
        // An attack without a row, or with a zero start, is left out and the import goes on; only
        // a missing punch is fatal, further down.
        if (row == weapons.attacks.end() || row_byte5(*row) == 0) continue;
        std::vector<const m2a::weapons::Part*> limbs;
        // A part strikes when it belongs to this actor's weapon, has a positive radius and its
        // joint's bit is set in the row. The bit number is the joint modulo 32: joint 13 tests bit
        // 13, joint 33 would test bit 1.
        for (const m2a::weapons::Part& part : weapons.parts)
            if (part_weapon(part) == hero.weapon() && part_strike(part) > 0 &&
                ((row_contacts(*row) >> (part.joint % 32)) & 1u) != 0)
                limbs.push_back(&part);
        // Two contacts are filled at most, so an attack with no limb or with three refuses the
        // whole import rather than losing a hit.
        if (limbs.empty() || limbs.size() > 2) return fail("Unsupported Brennomar striking limbs");
        ImportedAttack attack;
        attack.contacts[0] = part_contact(*limbs[0]);
        if (limbs.size() == 2) attack.contacts[1] = part_contact(*limbs[1]);
        // Clip and attack are written under the same slot, so a slot registered twice ends with
        // both from the later usable registration.
        moves.clips[r.motion] = r.clip;
        moves.attacks[r.motion] = attack;
    }
    if (!moves.clips.contains(configure::kPunchSlot)) return fail("Missing Brennomar punch");
    const std::optional<int16_t> stance = registry.clip(configure::kBrennomarKind, configure::kStanceSlot);
    if (!stance) return fail("Missing Brennomar combat stance");
    // The stance is not one of the moves, but its first key supplies the rest yaw, so it has to be
    // loaded along with them.
    std::set<int16_t> ids{*stance};
    for (const auto& [slot, clip] : moves.clips) ids.insert(clip);
    MORVEK_TRY(collect_missing(*this, source, ids));
    // A stance the disc lacks, or one without a first key, gives no value.
    const auto stance_clip = assets.resources.clips->find(*stance);
    if (stance_clip == assets.resources.clips->end() || stance_clip->second.joints.empty() ||
        stance_clip->second.joints[0].empty())
        return fail("Missing Brennomar combat stance");
    // The rest yaw is component 1 of the first key of joint 0, read from the clip as stored in the
    // map, after resampling.
    moves.rest_yaw = stance_clip->second.joints[0][0].value[1];
    install_moves(*world.player(), std::move(moves));
    return {};
}

Status configure::murreth(Session& session,
                          const std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>& attacks,
                          const morvek_assets::weapon::Weapons& tables, const Settings& settings) {
    // Asked here as well as in Session::configure_murreth, because this function can be called
    // directly with tables already loaded.
    if (!unarmed_wanted(session, settings, UnarmedStyle::Murreth)) return {};
    if (!session.world.player()) return fail("Missing Morvek 2 player");
    // One bare-hand hitbox serves both striking joints of each attack.
    const auto unarmed = std::find_if(tables.hitboxes.begin(), tables.hitboxes.end(),
                                      [](const morvek_assets::weapon::Hitbox& h) { return h.model == kDravelUnarmedWeapon; });
    if (unarmed == tables.hitboxes.end()) return fail("Missing Dravel unarmed contacts");

    // Everything pending until every check has passed.
    std::map<int16_t, m2a::motions::Clip> pending_clips;
    std::map<int16_t, m2a::weapons::Attack> pending_rows;
    m2::sheathing::UnarmedMoves moves;
    moves.style = UnarmedStyle::Murreth;
    for (const auto& attack_clip : attacks) {
        const int16_t dravel_slot = attack_clip.first;
        const morvek_assets::motion::Clip& clip = attack_clip.second;
        // Translates the boss character's slot to the player's: 0x0780 becomes 0x0906, for
        // example. A slot without a row in the table is skipped.
        const auto mapped = std::find_if(kMurrethSlots.begin(), kMurrethSlots.end(), [&](const auto& row) {
            return row.first == dravel_slot && attack_slot(row.second);
        });
        if (mapped == kMurrethSlots.end()) continue;
        const int16_t slot = mapped->second;
        // The first row for this clip with a positive start gives the timing. Unlike the Brennomar
        // import, a mapped attack without one fails the whole import.
        const auto timing = std::find_if(tables.attacks.begin(), tables.attacks.end(),
                                         [&](const morvek_assets::weapon::Attack& a) {
                                             return a.clip == clip.id && a.start > 0;
                                         });
        if (timing == tables.attacks.end()) return fail("Missing Murreth hit timing");
        // The range keeps converted ids between 0x6000 and 0x6FFF, so the sum below fits an
        // int16_t and cannot run past the block set aside for them.
        if (clip.id < 0 || clip.id > kMurrethMaxClip) return fail("Invalid Murreth clip ID");
        // Clip 0x0025 becomes 0x6025, for example. Two slots that use the same clip share one
        // converted clip and one attack row.
        const int16_t id = int16_t(kMurrethClipBase + clip.id);
        pending_clips.insert_or_assign(id, convert::dravel_clip(clip, id));
        // The mask has bits 7 and 13 set (0x0080 + 0x2000), the same two joints that the contacts
        // below name; the two have to change together.
        m2a::weapons::Attack row = convert::dravel_attack(*timing, id, kMurrethMask);
        clear_row_bytes_7_8(row);
        pending_rows.insert_or_assign(id, row);

        ImportedAttack attack;
        attack.contacts[0] = morvek_assets::weapon::Contact{.part = kMurrethFirstJoint, .hitbox = *unarmed};
        attack.contacts[1] = morvek_assets::weapon::Contact{.part = kMurrethSecondJoint, .hitbox = *unarmed};
        // The links hold the player's slots, not clip ids. A slot without a row here gets no
        // links.
        for (const MurrethLinks& links : kMurrethLinks)
            if (links.slot == slot)
                for (size_t i = 0; i < links.linked.size(); ++i) attack.clips[i] = links.linked[i];
        attack.align_yaw = true;
        moves.clips[slot] = id;
        moves.attacks[slot] = attack;
    }
    // The target takes its source's clip and attack even if it had its own: once 0x0901 is
    // imported, 0x0902 and 0x0903 both play its clip. If the source is absent the target stays as
    // it was.
    for (const auto& [target, from] : kMurrethFallbacks) {
        const auto clip = moves.clips.find(from);
        if (clip == moves.clips.end()) continue;
        moves.clips[target] = clip->second;
        ImportedAttack copy = moves.attacks[from];
        // The copy drops the links, so 0x0902 does not inherit the step from 0x0901 to 0x0904.
        copy.clips = {};
        moves.attacks[target] = copy;
    }
    // Links to slots without a clip are removed. This has to follow the copying above, since a
    // link from 0x0900 to 0x0902 may be satisfied only by the copy of 0x0901.
    for (auto& [slot, attack] : moves.attacks)
        for (std::optional<int16_t>& linked : attack.clips)
            if (linked && !moves.clips.contains(*linked)) linked.reset();
    if (!moves.clips.contains(kPunchSlot)) return fail("Missing Murreth attack");

    // No check is left from here on, so clips, rows and moves go in together.
    m2::actor::Resources& resources = session.assets.resources;
    auto clips = std::make_shared<m2a::motions::Clips>(*resources.clips);
    for (auto& [id, clip] : pending_clips) clips->insert_or_assign(id, std::move(clip));
    resources.clips = std::move(clips);
    std::vector<m2a::weapons::Attack>& table = resources.weapons.attacks;
    for (const auto& pending : pending_rows) {
        const int16_t id = pending.first;
        const m2a::weapons::Attack& row = pending.second;
        const auto same = std::find_if(table.begin(), table.end(),
                                       [&](const m2a::weapons::Attack& a) { return a.id == id; });
        // A row left by an earlier import is overwritten in place, so switching styles back and
        // forth does not pile up rows with the same id.
        if (same != table.end())
            *same = row;
        else
            table.push_back(row);
    }
    install_moves(*session.world.player(), std::move(moves));
    return {};
}

Status Session::configure_murreth(const morvek_assets::game::GameAssets& game, const Settings& settings) {
    // Asked before the loaders run, so a call with nothing to do does not read the main game's
    // files.
    if (!configure::unarmed_wanted(*this, settings, UnarmedStyle::Murreth)) return {};
    const auto attacks = MORVEK_TRY(sheathing::murreth_attacks(game));
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(game.main_executable()));
    const morvek_assets::weapon::TableAddresses at{.models = configure::kDravelModelTable,
                                                   .hitboxes = configure::kDravelHitboxTable,
                                                   .attacks = configure::kDravelAttackTable,
                                                   .arrow_frames = configure::kDravelArrowFrames};
    const auto tables =
        MORVEK_TRY(morvek_assets::weapon::Weapons::load_tables(game, exe, configure::kDravelWeaponFolder, at));
    return configure::murreth(*this, attacks, tables, settings);
}

}  // namespace morvek_pc::morvek2::native
