/*
 * Rebuilds a main-game body's moves, weapons and model parts in the second game's native tables,
 * with action codes and joint numbers translated through shared maps. convert_moves picks its
 * source from the body's imported moveset or, failing that, from a connected donor game, then
 * writes clips, attack rows and registrations and returns the attack records. Those records
 * already hold native joints and native action codes, so convert_weapons has to run after it and
 * turns their contacts into weapon parts, which convert_equipment stores with the weapon models.
 * placement_parts lays the mesh out with the same joint map, so that parts, clip tracks and
 * contacts agree on each joint. Converted clips carry negative ids, and that sign is how a later
 * conversion finds and removes the earlier one's clips and attack rows.
 */
#include "pc/morvek2/convert.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/game/game.h"
#include "core/game/moveset.h"
#include "core/morvek2/world/assets.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/catalog.h"

namespace morvek_pc::morvek2::convert {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::weapon::ImportedAttack;
using Body = visuals::appearance::library::Body;
using Registration = morvek_assets::morvek2::registry::Registration;
using WeaponPart = morvek_assets::morvek2::weapons::Part;

// The number of joint tracks in a converted clip, and the smallest skeleton placement_parts
// returns.
constexpr size_t kRigParts = 15;
// The native actor skeleton's joints, one bit each in a contact mask.
constexpr size_t kMaxParts = 64;
// The mask is one uint32_t, so only joints 0 to 31 have a bit, although a body may have up to 64
// parts. convert_moves refuses a contact on any higher joint.
constexpr size_t kMaskBits = 32;
// Converted clips count down from here: -2, -3, -4 and so on. The value -1 is not given out.
constexpr int16_t kFirstClipId = -2;
// The actions whose clips carry a weapon transition, the first attack
// action, and the one action from there that is a plain move.
constexpr int16_t kDraw = 0x700;
constexpr int16_t kSheathe = 0x701;
// Together with kLastCombo this is also the range of host registrations removed for an armed
// moveset, both ends included. 0x916 lies just outside it and survives.
constexpr int16_t kFirstAttack = 0x900;
constexpr int16_t kLastCombo = 0x915;
constexpr int16_t kPlainFromAttacks = 0x916;
constexpr int16_t kIdle = 0x000;
// The main-game action whose registration makes the moveset an armed one.
constexpr int16_t kMainArmed = 0x700;
// What the host keeps of its own movement: these native actions below the
// attacks are still converted.
constexpr std::array<int16_t, 5> kKeptMoves = {0x000, 0x100, 0x110, 0x700, 0x701};
// Weapon codes: the top bit set and the weapon index in bits 8 to 14.
constexpr uint16_t kWeaponFlag = 0x8000;
// Donor kinds listed here give weapon index 1 (0x8100), those in kTwoHandKinds index 2 (0x8200),
// and the rest index 0 (0x8000).
constexpr std::array<uint16_t, 6> kOneHandKinds = {12, 19, 20, 22, 25, 28};
constexpr std::array<uint16_t, 4> kTwoHandKinds = {4, 5, 7, 31};
// Contact bones of a donor-built record by the donor's kind.
constexpr std::array<size_t, 2> kKind2Contacts = {8, 11};
// Like the other contact pairs, these are main-game bone numbers. convert_moves puts them through
// native_joint later, so they must not be given as native joints here.
constexpr std::array<size_t, 2> kKind3Contacts = {2, 1};
constexpr std::array<size_t, 2> kOtherContacts = {13, 14};
constexpr std::string_view kImportedWeaponPrefix = "imported-weapon-";

// The position in `next` matters: an empty place stays empty in the record instead of the later
// follow-ups moving up.
struct Combo {
    int16_t native;
    std::array<std::optional<int16_t>, 3> next;
};
// A donor-built record's follow-ups, as native codes.
constexpr std::array<Combo, 5> kDonorCombos = {{
    {0x900, {0x901, 0x902, 0x903}},
    {0x901, {0x904, 0x904, 0x904}},
    {0x904, {0x905, 0x905, 0x905}},
    {0x907, {std::nullopt, 0x908, 0x909}},
    {0x90A, {std::nullopt, 0x90C, 0x90B}},
}};

// Clamps before narrowing, so 300 becomes 255 and -5 becomes 0; a bare cast would wrap 300 round
// to 44.
uint8_t timing_byte(int16_t value) { return uint8_t(std::clamp<int16_t>(value, 0, 255)); }

// A main-game bone or part number on the native skeleton.
size_t native_joint(size_t bone) { return bone < kBoneMap.size() ? kBoneMap[bone] : bone; }

// The first matching pair wins, so the order of kActionMap decides when a main action is listed
// with several native ones.
std::optional<int16_t> to_native(int16_t main) {
    for (const ActionPair& pair : kActionMap)
        if (pair.main == main) return pair.native;
    return std::nullopt;
}
// The reverse lookup also takes the first match, so going to main and back can end on a different
// native code if a main action is listed twice.
std::optional<int16_t> to_main(int16_t native) {
    for (const ActionPair& pair : kActionMap)
        if (pair.native == native) return pair.main;
    return std::nullopt;
}

// Codes above 0x916 count as attacks too; only 0x916 itself is left out.
bool attack_code(int16_t native) { return native >= kFirstAttack && native != kPlainFromAttacks; }

// Where a conversion takes the moves from.
struct Source {
    // Borrowed pointers into the body or the donor, both of which must outlive the Source. Once
    // source_of succeeds, exactly one of `imported` and `donor` is set, and the other functions
    // branch on that.
    const morvek_assets::executable::Character* character = nullptr;
    const std::vector<morvek_assets::motion::Clip>* clips = nullptr;
    const morvek_core::game::moveset::Imported* imported = nullptr;
    const morvek_core::game::Game* donor = nullptr;
    // The weapon kind. For a donor source it belongs to the donor's player and not to the body,
    // because the hitboxes come from that player as well.
    uint16_t kind = 0;
};

// An imported moveset takes precedence and needs no donor. Without one, the body supplies the
// character and clips while the donor supplies the attack rows, hitboxes and weapon kind.
Result<Source> source_of(const Body& body, const morvek_core::game::Game* donor) {
    Source s;
    if (body.imported) {
        s.imported = body.imported.get();
        s.character = &s.imported->character;
        s.clips = &s.imported->clips;
        s.kind = s.imported->character.weapon();
        return s;
    }
    // Second-game bodies are refused by their key or model path even if they have a character,
    // since there are no main-game moves to convert.
    if (!body.character || body.key.starts_with("morvek2/") || body.model_path.starts_with("morvek2/"))
        return fail("Model has no moveset");
    if (!donor) return fail("Connect the M1 disc to use this moveset");
    const auto* player = donor->roster.get(donor->player);
    if (!player || player->definition >= donor->assets.characters.size()) return fail("Missing Dravel player");
    s.character = &*body.character;
    s.clips = body.motions.get();
    s.donor = donor;
    s.kind = donor->assets.characters[player->definition].weapon();
    return s;
}

// The source clip one pair converts, after the pair's own skips.
const morvek_assets::motion::Clip* pair_clip(const Source& s, const ActionPair& pair, bool player_movement) {
    // Kinds 0 and 1 keep the host's idle. The unsigned cast turns a kind of -1 into 65535, so a
    // negative kind does not fall under this skip.
    if (pair.main == kIdle && pair.native == kIdle && uint16_t(s.character->kind) < 2) return nullptr;
    // With the host's movement kept, a native code below 0x900 passes only if kKeptMoves lists it:
    // 0x110 goes on, 0x120 is dropped. Attacks and 0x916 are not affected.
    if (player_movement && pair.native < kFirstAttack &&
        std::find(kKeptMoves.begin(), kKeptMoves.end(), pair.native) == kKeptMoves.end())
        return nullptr;
    const auto& motions = s.character->motions;
    // Two lookups, main action to clip id and clip id to clip. If either finds nothing the result
    // is null, and convert_moves leaves the pair out.
    const auto registration = std::find_if(motions.begin(), motions.end(),
                                           [&](const auto& r) { return r.action == pair.main; });
    if (registration == motions.end()) return nullptr;
    const auto clip = std::find_if(s.clips->begin(), s.clips->end(),
                                   [&](const auto& c) { return c.id == registration->clip; });
    return clip == s.clips->end() ? nullptr : &*clip;
}

// Builds a record for a donor attack that has none of its own. Follow-ups are stored as main-game
// actions, the form existing records use, so that convert_moves can translate both sorts with
// to_native. For 0x907 the first place stays empty and the other two take the main actions of
// 0x908 and 0x909.
ImportedAttack donor_record(const Source& s, int16_t native) {
    const morvek_core::game::Game& donor = *s.donor;
    ImportedAttack out;
    const std::array<size_t, 2>& bones = s.kind == 2 ? kKind2Contacts : s.kind == 3 ? kKind3Contacts : kOtherContacts;
    const auto* player = donor.roster.get(donor.player);
    const auto& hitboxes = donor.assets.weapons.hitboxes;
    for (size_t i = 0; i < 2; ++i) {
        // A missing player, an unset slot or an index past the hitbox table leaves the contact
        // empty, and it then adds no bit to the mask.
        const std::optional<size_t> slot = player ? player->hitboxes[i] : std::nullopt;
        if (slot && *slot < hitboxes.size())
            out.contacts[i] = morvek_assets::weapon::Contact{.part = bones[i], .hitbox = hitboxes[*slot]};
    }
    for (const Combo& combo : kDonorCombos)
        if (combo.native == native)
            for (size_t i = 0; i < 3; ++i)
                if (combo.next[i]) out.clips[i] = to_main(*combo.next[i]);
    out.align_yaw = true;
    return out;
}

// The attack row and record of an attack pair, or none when the pair is
// skipped.
std::optional<std::pair<morvek_assets::weapon::Attack, ImportedAttack>> attack_of(const Source& s, int16_t clip,
                                                                                  int16_t native) {
    if (s.imported) {
        const auto& attacks = s.imported->attacks;
        const auto found = std::find_if(attacks.begin(), attacks.end(),
                                        [&](const auto& a) { return a.timing.clip == clip; });
        // An attack that starts before 1 counts as no attack, in the imported rows here and in the
        // donor rows below.
        if (found == attacks.end() || found->timing.start < 1) return std::nullopt;
        return std::make_pair(found->timing, found->data);
    }
    const auto& rows = s.donor->assets.weapons.attacks;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& a) { return a.clip == clip; });
    if (row == rows.end() || row->start < 1) return std::nullopt;
    const auto& records = s.donor->assets.weapons.imported_attacks;
    const auto record = records.find(clip);
    // A record stored for the clip is preferred; donor_record only fills the gap.
    return std::make_pair(*row, record != records.end() ? record->second : donor_record(s, native));
}

// An imported draw value of 3 gives 0x8000 | 0x0300 = 0x8300. With the top bit set, the code is
// negative once cast to int16_t: 0x8100 becomes -32512.
uint16_t weapon_code(const Source& s) {
    if (s.imported) return uint16_t(kWeaponFlag | (uint16_t(s.imported->weapons.draw) << 8));
    if (std::find(kOneHandKinds.begin(), kOneHandKinds.end(), s.kind) != kOneHandKinds.end()) return 0x8100;
    if (std::find(kTwoHandKinds.begin(), kTwoHandKinds.end(), s.kind) != kTwoHandKinds.end()) return 0x8200;
    return kWeaponFlag;
}

void drop_registrations(std::vector<Registration>& list, int16_t from, int16_t to) {
    std::erase_if(list, [&](const Registration& r) { return r.motion >= from && r.motion <= to; });
}

}  // namespace

// Each of the 15 joints starts with one default key, so a joint the source clip lacks still has a
// track. Source bones past the fifteenth are dropped. The first 15 entries of kBoneMap must stay
// below 15, because they index the joint list directly.
morvek_assets::morvek2::motions::Clip dravel_clip(const morvek_assets::motion::Clip& clip, int16_t id) {
    morvek_assets::morvek2::motions::Clip out;
    out.joints.assign(kRigParts, std::vector<morvek_assets::motion::Key>{morvek_assets::motion::Key{}});
    for (size_t bone = 0; bone < std::min(kRigParts, clip.bones.size()); ++bone)
        out.joints[kBoneMap[bone]] = clip.bones[bone];
    // Only the low byte counts, read as signed: 0xFC is -4 and gives a blend of 4, while 5 gives a
    // blend of 0.
    const int8_t sweep = int8_t(clip.sweep);
    out.id = id;
    out.frames = clip.duration;
    out.blend = sweep < 0 ? int16_t(-sweep) : int16_t(0);
    out.value_8 = clip.forward_speed;
    out.value_10 = clip.side_speed;
    out.root = clip.root;
    return out;
}

// The contact mask travels in the row's flags, and each timing field is clamped to a byte.
morvek_assets::morvek2::weapons::Attack dravel_attack(const morvek_assets::weapon::Attack& row, int16_t id,
                                                      uint32_t mask) {
    return {.id = id,
            .power = timing_byte(row.power),
            .steering = timing_byte(row.steering),
            .combo = timing_byte(row.combo),
            .start = timing_byte(row.start),
            .end = timing_byte(row.end),
            .trail_start = timing_byte(row.trail_start),
            .trail_end = timing_byte(row.trail_end),
            .flags = mask};
}

Result<Attacks> convert_moves(const Body& body, const morvek_core::game::Game* donor,
                              morvek_assets::morvek2::registry::Actor& player,
                              morvek_core::morvek2::world::assets::Assets& assets, bool player_movement) {
    const Source s = MORVEK_TRY(source_of(body, donor));
    // A contact joint no bit of the mask can name refuses before anything
    // changes.
    for (const ActionPair& pair : kActionMap) {
        // Only attack pairs carry contacts, so the others need no check.
        if (!attack_code(pair.native)) continue;
        const auto* clip = pair_clip(s, pair, player_movement);
        if (!clip) continue;
        if (const auto attack = attack_of(s, clip->id, pair.native))
            for (const auto& contact : attack->second.contacts)
                if (contact && native_joint(contact->part) >= kMaskBits) return fail("Invalid attack contact joint");
    }
    if (!player_movement) player.value_14 = s.character->parameters[1];
    auto& resources = assets.resources;
    // The clip table is shared, so the edits go to a copy that replaces it after the loop. Whoever
    // holds the old pointer keeps an unchanged table.
    auto clips = std::make_shared<morvek_assets::morvek2::motions::Clips>(*resources.clips);
    // Negative ids come from an earlier conversion; clearing them here and in the attack rows
    // keeps old entries from mixing with ids that are about to be given out again.
    std::erase_if(*clips, [](const auto& entry) { return entry.first < 0; });
    std::erase_if(resources.weapons.attacks, [](const auto& row) { return row.id < 0; });
    const auto& registrations = s.character->motions;
    if (std::any_of(registrations.begin(), registrations.end(), [](const auto& r) { return r.action == kMainArmed; })) {
        player.set_weapon(int16_t(weapon_code(s)));
        // Dropped before the loop, so an attack this moveset lacks does not fall back to the
        // host's own, and the registrations added below are not swept away.
        drop_registrations(player.motions, kFirstAttack, kLastCombo);
    }
    Attacks result;
    std::map<int16_t, int16_t> ids;  // source clip id → native id
    std::vector<std::pair<int16_t, morvek_assets::weapon::WeaponTransition>> transitions;
    std::optional<std::string> failure;
    for (const ActionPair& pair : kActionMap) {
        // 5.1 to 5.3.
        const morvek_assets::motion::Clip* clip = pair_clip(s, pair, player_movement);
        if (!clip) continue;
        // Pairs that share a source clip share its id. The map's size before the insertion sets
        // the number, so the first clip gets -2 and the second -3.
        auto given = ids.find(clip->id);
        if (given == ids.end()) given = ids.emplace(clip->id, int16_t(kFirstClipId - int16_t(ids.size()))).first;
        const int16_t id = given->second;
        clips->insert_or_assign(id, dravel_clip(*clip, id));
        if (pair.native == kDraw || pair.native == kSheathe) {
            std::optional<morvek_assets::weapon::WeaponTransition> transition;
            if (s.imported)
                for (const auto& [motion, recorded] : s.imported->transitions)
                    if (motion == clip->id) {
                        transition = recorded;
                        break;
                    }
            // Without a recorded transition, one is made from half the clip's duration, rounded
            // down: 21 gives 10.
            if (!transition) transition = morvek_assets::weapon::WeaponTransition{int16_t(clip->duration / 2), true};
            transitions.emplace_back(id, *transition);
        }
        if (attack_code(pair.native)) {
            auto attack = attack_of(s, clip->id, pair.native);
            // Leaves before the registration step, so a skipped attack neither replaces nor adds a
            // registration for its action.
            if (!attack) continue;
            ImportedAttack& record = attack->second;
            // Contacts must become native joints before the mask is built from them;
            // convert_weapons relies on the same numbers.
            for (auto& contact : record.contacts)
                if (contact) contact->part = native_joint(contact->part);
            for (auto& next : record.clips)
                if (next) {
                    // From here on the follow-ups are native codes, which the pass after the loop
                    // compares with the player's registrations.
                    next = to_native(*next);
                    if (!next) {
                        failure = "Unmapped combo";
                        break;
                    }
                }
            // The inner break only ends the follow-up loop; this one stops the conversion before a
            // row is written for the failed attack.
            if (failure) break;
            // Contacts on joints 8 and 11 give 0x100 | 0x800 = 0x900. The bound also keeps the
            // shift below the word's width, where it would be undefined.
            uint32_t mask = 0;
            for (const auto& contact : record.contacts)
                if (contact && contact->part < kMaskBits) mask |= uint32_t(1) << contact->part;
            resources.weapons.attacks.push_back(dravel_attack(attack->first, id, mask));
            result.insert_or_assign(id, std::move(record));
        }
        // Erasing first leaves one registration per native action, so a later pair with the same
        // native code replaces an earlier one.
        std::erase_if(player.motions, [&](const Registration& r) { return r.motion == pair.native; });
        player.motions.push_back({pair.native, id});
    }
    // Installed before the failure is returned, so that registrations and rows already written can
    // still find their clips.
    resources.clips = std::move(clips);
    if (failure) return fail(*failure);
    // Needs a pass of its own, since an attack can lead to one converted after it. If nothing
    // registers 0x904, for example, the follow-ups of 0x901 that name it are cleared and the combo
    // ends there.
    for (auto& [id, record] : result)
        for (auto& next : record.clips)
            if (next && std::none_of(player.motions.begin(), player.motions.end(),
                                     [&](const Registration& r) { return r.motion == *next; }))
                next.reset();
    auto& events = resources.registry.imported_weapon_events;
    events.clear();
    for (const auto& [id, transition] : transitions) events.insert_or_assign(id, transition);
    return result;
}

// Expects `attacks` as convert_moves returned them, because contact parts are used as native
// joints without further mapping.
Result<std::vector<WeaponPart>> convert_weapons(const Body& body, const morvek_core::game::Game* donor,
                                                int16_t weapon, const Attacks& attacks,
                                                morvek_core::morvek2::world::assets::Assets& assets) {
    morvek_assets::weapon::Equipment equipment;
    if (body.imported) {
        equipment = body.imported->weapons;
    } else {
        if (!donor) return fail("Connect the M1 disc to use these weapons");
        equipment =
            MORVEK_TRY(donor->player_equipment(std::make_shared<const morvek_assets::texture::Vram>(donor->assets.vram)));
    }
    // Keyed by joint, and emplace keeps the first hitbox met, so a joint used by several attacks
    // yields one part. The parts come out in ascending joint order.
    std::map<size_t, morvek_assets::weapon::Hitbox> met;
    for (const auto& [id, record] : attacks)
        for (const auto& contact : record.contacts)
            if (contact) met.emplace(contact->part, contact->hitbox);
    std::vector<WeaponPart> parts;
    for (const auto& [joint, hitbox] : met)
        parts.push_back(WeaponPart{.id = weapon,
                                   .model = std::nullopt,
                                   .joint = uint16_t(joint),
                                   .kind = 0,
                                   .vector_a = hitbox.trail_from,
                                   .vector_b = hitbox.trail_to,
                                   .centre = hitbox.offset,
                                   .radius = hitbox.radius});
    return convert_equipment(equipment, weapon, std::move(parts), assets);
}

// Replaces the weapon models and parts of the previous call. `weapon` has to be negative for the
// next call to recognise these parts and remove them, and each entry's model pointer must be set.
Result<std::vector<WeaponPart>> convert_equipment(const morvek_assets::weapon::Equipment& equipment, int16_t weapon,
                                                  std::vector<WeaponPart> parts,
                                                  morvek_core::morvek2::world::assets::Assets& assets) {
    // Checked for all entries before anything is erased, so a bad slot leaves the assets as they
    // were. It also keeps the kSlotMap index below in range.
    for (const auto& entry : equipment.entries)
        if (entry.slot >= kSlotMap.size()) return fail("Invalid weapon equipment slot");
    // The names in imported_models tell which weapon models to erase, so that map can only be
    // cleared afterwards.
    for (const auto& [name, model] : assets.imported_models) assets.weapon_models.erase(name);
    assets.imported_models.clear();
    std::vector<WeaponPart> out;
    for (const auto& entry : equipment.entries) {
        const std::string name = std::string(kImportedWeaponPrefix) + std::to_string(entry.slot);
        morvek_assets::model::Part part;
        part.geometry = entry.model->geometry;
        // The weapon is a single root part; the joint in its WeaponPart is what ties it to the
        // skeleton.
        part.parent = -1;
        part.number = 0;
        part.offset = entry.offset;
        assets.weapon_models.insert_or_assign(name, std::vector<morvek_assets::model::Part>{std::move(part)});
        assets.imported_models.insert_or_assign(name, entry.model);
        out.push_back(WeaponPart{.id = weapon,
                                 .model = name,
                                 .joint = uint16_t(native_joint(entry.attachment)),
                                 .kind = kSlotMap[entry.slot]});
    }
    // Contact parts follow the model parts. Their id and model are overwritten whatever the caller
    // set, so they can never draw a model.
    for (WeaponPart& part : parts) {
        part.id = weapon;
        part.model.reset();
        out.push_back(std::move(part));
    }
    auto& list = assets.resources.weapons.parts;
    std::erase_if(list, [](const WeaponPart& part) { return part.id < 0; });
    list.insert(list.end(), out.begin(), out.end());
    return out;
}

// The strict form for a player: the body needs exactly 15 parts and the host at least 15.
// placement_parts alone accepts any body of 1 to 64 parts.
Result<std::vector<morvek_assets::model::Part>> native_parts(const Body& body,
                                                             const std::vector<morvek_assets::model::Part>& host) {
    if (body.parts.size() != kRigParts) return fail("This model has no compatible humanoid rig");
    if (host.size() < kRigParts) return fail("Host player has no compatible humanoid rig");
    return placement_parts(body, host);
}

Result<std::vector<morvek_assets::model::Part>> placement_parts(
    const Body& body, const std::vector<morvek_assets::model::Part>& host) {
    if (body.parts.empty() || body.parts.size() > kMaxParts)
        return fail("This model exceeds the native actor skeleton limit");
    // Starts from the host's skeleton without its geometry, so a slot the body does not fill keeps
    // the host's parent and offset but shows nothing.
    std::vector<morvek_assets::model::Part> out = host;
    for (auto& part : out) part.geometry.clear();
    // Every slot written below must exist first. A host of 15 parts and a body of 20 give empty
    // fillers numbered 15 to 19, each attached to part 0.
    while (out.size() < std::max(kRigParts, body.parts.size())) {
        morvek_assets::model::Part filler;
        filler.parent = 0;
        filler.number = int16_t(out.size());
        out.push_back(std::move(filler));
    }
    for (size_t k = 0; k < body.parts.size(); ++k) {
        const morvek_assets::model::Part& source = body.parts[k];
        const size_t slot = native_joint(k);
        int16_t parent = -1;
        if (source.parent >= 0) {
            // A parent is named by part number, not by position, so it is looked up first and its
            // position then mapped to a native joint. A parent that is not found makes the part a
            // root.
            const auto found = std::find_if(body.parts.begin(), body.parts.end(),
                                            [&](const auto& p) { return p.number == source.parent; });
            if (found != body.parts.end()) parent = int16_t(native_joint(size_t(found - body.parts.begin())));
        }
        morvek_assets::model::Part placed;
        placed.geometry = source.geometry;
        // Vertex tags name joints as well and must follow the same map, or vertices would stay
        // tied to the old numbering. Tags past the map's end keep their value.
        for (auto& geometry : placed.geometry)
            for (uint8_t& joint : geometry.vertex_tags)
                if (joint < kBoneMap.size()) joint = uint8_t(kBoneMap[joint]);
        placed.parent = parent;
        placed.number = int16_t(slot);
        placed.offset = source.offset;
        out[slot] = std::move(placed);
    }
    return out;
}

// Lists the source keys in the slot order placement_parts uses. Slots without a source stay empty,
// and sources that map to `count` or beyond are left out.
std::vector<std::string> native_sources(const Body& body, size_t count) {
    std::vector<std::string> out(count);
    const auto sources = body.sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        const size_t slot = native_joint(i);
        if (slot < out.size()) out[slot] = sources[i].key;
    }
    return out;
}

}  // namespace morvek_pc::morvek2::convert
