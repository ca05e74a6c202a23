/*
 * Converts the second game's motions, attacks and weapons into movesets and equipment in the main
 * game's own types. load reads the disc and hands what it read to build, which walks the
 * registered actors, numbers their clips within reserved ranges, turns attack rows into imported
 * attacks and attaches weapon models. equipment_catalog makes the equipment alone, through the
 * same equipment function. Both share weapon models through a ModelCache, so a model is read once
 * in a run. A gap in a hero's data ends the conversion with an error, while many gaps in other
 * actors only drop a row or the actor.
 */
#include "pc/visuals/appearance/library/morvek2/moveset.h"

#include <algorithm>
#include <set>
#include <utility>

#include "assets/format.h"

namespace morvek_pc::visuals::appearance::library::morvek2::moveset {

namespace {

namespace m2 = morvek_assets::morvek2;
namespace weapon = morvek_assets::weapon;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::texture::Vram;

constexpr int16_t kSwitchOut = 0x700;
constexpr int16_t kSwitchIn = 0x701;
constexpr int16_t kFirstAttackKey = 0x900;
// Lies in the range of attack keys, but its motion is registered without building an attack.
constexpr int16_t kNotAnAttack = 0x916;
constexpr int16_t kFirstAttack = 0x700;  // the main code a non-hero kind needs
constexpr size_t kBones = kBoneParts.size();
// Kinds 0, 1 and 2 are heroes and get fixed motion numbers; the other kinds draw theirs from a
// counter.
constexpr int16_t kHeroes = 3;

// The main codes an attack can lead on to, one for each of three places; an empty place has no
// follow-up. The codes are wishes: build_attack and build both remove those the character can't
// perform.
struct FollowUps {
    int16_t key;
    std::array<std::optional<int16_t>, 3> codes;
};
constexpr std::array<FollowUps, 8> kFollowUps{{
    {0x900, {0x701, 0x702, 0x703}},
    {0x901, {0x704, 0x704, 0x704}},
    {0x902, {0x704, 0x704, 0x704}},
    {0x903, {0x704, 0x704, 0x704}},
    {0x904, {0x705, 0x705, 0x705}},
    {0x905, {0x780, 0x780, 0x780}},
    {0x907, {std::nullopt, 0x707, 0x708}},
    {0x90a, {std::nullopt, 0x70b, 0x70a}},
}};

// Frame pairs for swap_frames, found by the clip's number in the second game and not by the number
// it gets on import.
struct Pair {
    int16_t clip;
    std::pair<int16_t, int16_t> frames;
};
constexpr std::array<Pair, 11> kPairs{{
    {0xbc, {5, 31}},
    {0xbd, {2, 30}},
    {0x10c, {9, 27}},
    {0x10d, {5, 34}},
    {0x10e, {12, 37}},
    {0x10f, {10, 50}},
    {0x110, {12, 47}},
    {0x4e1, {4, 7}},
    {0x4e2, {9, 12}},
    {0x4e3, {10, 14}},
    {0x4e4, {11, 16}},
}};

constexpr std::array<std::pair<std::string_view, int16_t>, 7> kHeroStems{{
    {"venda", 0},
    {"vendaryo", 0},
    {"quira", 1},
    {"quiraa", 1},
    {"brena", 2},
    {"brena_m", 2},
    {"brenomar", 2},
}};

bool japanese(m2::edition::Edition edition) { return edition == m2::edition::Edition::Japan; }

std::string hex(int16_t id) { return morvek_assets::format("0x{:x}", uint16_t(id)); }

// Bits 8 to 11 of a weapon id: its hand layout.
uint16_t layout(int16_t weapon) { return (uint16_t(weapon) >> 8) & 0xF; }

// Bit n of the mask stands for bone n. The remainder keeps the shift below 32, so bone 33 reads
// bit 1.
bool strikes(uint32_t mask, uint16_t bone) { return (mask >> (bone % 32)) & 1u; }

using Attack = morvek_core::game::moveset::Attack;

// The imported attack of a row; none drops the row.
Result<std::optional<Attack>> build_attack(const Sources& s, int16_t c, const m2::registry::Actor& actor, int16_t weapon_kind,
                           int16_t key, int16_t clip, int16_t id) {
    const auto record = std::ranges::find(s.weapons.attacks, clip, &m2::weapons::Attack::id);
    // A clip without an attack record gives no attack, and build then leaves out the whole row,
    // motion included.
    if (record == s.weapons.attacks.end()) return std::optional<Attack>{};
    const bool hero_kind = c >= 0 && c < kHeroes;
    const m2::weapons::Rows parts = s.weapons.parts_of(actor.weapon());
    if (!hero_kind) {
        if (record->start == 0) return std::optional<Attack>{};
        // Drops the row of a non-hero that strikes with a bone outside kBoneParts. The loop below
        // would turn the same case into an error and end the load for all actors.
        for (const m2::weapons::Part& part : parts)
            if (part.radius > 0 && part.joint >= kBones && strikes(record->flags, part.joint)) return std::optional<Attack>{};
    }
    std::vector<weapon::Contact> contacts;
    for (const m2::weapons::Part& part : parts) {
        // A part without a radius can't touch anything, and a part whose bit is clear does not
        // strike in this attack.
        if (part.radius <= 0 || !strikes(record->flags, part.joint)) continue;
        if (part.joint >= kBones) return fail("Unsupported Morvek 2 contact bone");
        contacts.push_back({.part = kBoneParts[part.joint],
                            .hitbox = {.model = weapon_kind,
                                       .offset = part.centre,
                                       .radius = part.radius,
                                       .trail_from = part.vector_a,
                                       .trail_to = part.vector_b}});
    }
    const size_t n = contacts.size();
    // An attack has room for two contacts, and one without contacts is accepted only if its start
    // is 0. Three contacts, or none with a start of 12, are an error for a hero and a dropped row
    // for the rest.
    if (n > 2 || (n == 0 && record->start != 0)) {
        if (hero_kind) return fail(morvek_assets::format("Unsupported Morvek 2 attack contacts {}: {}", hex(clip), n));
        return std::optional<Attack>{};
    }
    Attack out;
    // Hero 2 has both trail frames set to 0. For the others a start of 0 also clears the end, so
    // an end is not left without its start.
    const bool no_trail = c == 2;
    out.timing = weapon::Attack{.clip = id,
                                .power = record->power,
                                .start = record->start,
                                .end = record->end,
                                .combo = record->combo,
                                .steering = record->steering,
                                .trail_start = no_trail ? int16_t(0) : int16_t(record->trail_start),
                                .trail_end = no_trail || record->trail_start == 0 ? int16_t(0)
                                                                                  : int16_t(record->trail_end)};
    for (size_t i = 0; i < n; ++i) out.data.contacts[i] = contacts[i];
    for (const FollowUps& follow : kFollowUps) {
        if (follow.key != key) continue;
        // Key 0x907 leaves the first place empty and fills the others with 0x707 and 0x708, each
        // only if the registry has a clip for that code.
        for (size_t i = 0; i < 3; ++i)
            if (follow.codes[i] && character_action_exists(s.registry, c, *follow.codes[i]))
                out.data.clips[i] = follow.codes[i];
    }
    for (const Pair& pair : kPairs)
        if (pair.clip == clip) out.data.swap_frames = pair.frames;
    out.data.align_yaw = (key >= 0x907 && key <= 0x90c) || key == 0x915;
    return std::optional<Attack>(std::move(out));
}

// Gathers the clips behind the rows of kActions for all actors. The set holds a shared clip once,
// so it is requested once.
Result<std::set<int16_t>> wanted_clips(const m2::registry::Registry& registry) {
    std::set<int16_t> wanted;
    for (const auto& actor : registry.actors)
        for (const Action& row : kActions)
            if (const auto clip = registry.clip(actor.kind, row.key)) wanted.insert(*clip);
    return wanted;
}

// The reader holds a reference to input, so the input has to outlive it.
ModelReader disc_models(const m2::DiscInput& input) {
    return [&input](std::string_view name) { return m2::weapons::model(input, name); };
}

}  // namespace

Result<Movesets> load(const m2::DiscInput& input, const m2::registry::Registry& registry,
                      const m2::audio::Voices& voices) {
    const m2::weapons::Weapons weapons = MORVEK_TRY(m2::weapons::Weapons::load(input));
    const m2::motions::Clips clips = MORVEK_TRY(m2::motions::collect(input, MORVEK_TRY(wanted_clips(registry))));
    auto image = std::make_shared<const Vram>(MORVEK_TRY(m2::weapons::textures(input)));
    return build(Sources{registry, weapons, clips, std::move(image), voices, disc_models(input)});
}

// Makes one moveset for each actor that qualifies. Within an actor the rows are taken in the order
// of kActions: a row gets its clip and number, then its weapon switch or attack, and is registered
// last, so a row dropped halfway leaves no motion behind.
Result<Movesets> build(const Sources& s) {
    const bool jp = japanese(s.registry.edition);
    // Runs on across all non-hero actors, so their motion numbers don't meet. Numbers given to a
    // row or an actor that is dropped later are not handed out again.
    int32_t counter = jp ? kJapanOtherBase : kEuropeOtherBase;
    const int32_t counter_base = counter;
    ModelCache models;
    Movesets out;
    for (const m2::registry::Actor& actor : s.registry.actors) {
        const int16_t c = actor.kind;
        const bool hero_kind = c >= 0 && c < kHeroes;
        // Each hero owns a block of kHeroStride numbers: clip 0x10c of hero 2 becomes the
        // edition's hero base plus twice the stride plus 0x10c.
        const int32_t base = hero_kind ? (jp ? kJapanHeroBase : kEuropeHeroBase) + kHeroStride * c : 0;
        static constexpr std::array<int16_t, 3> kHeroWeapons{19, 4, 2};
        const int16_t weapon_kind = hero_kind ? kHeroWeapons[size_t(c)] : proxy_weapon(actor.weapon(), s.weapons);
        // Starts empty for each actor. Two rows of one actor that use the same clip share a
        // number, while another actor using that clip gets a new one.
        std::map<int16_t, int16_t> ids;  // second-game clip → motion id
        std::map<int16_t, morvek_assets::motion::Clip> converted;
        Imported imported;
        for (const Action& row : kActions) {
            const auto clip_id = s.registry.clip(c, row.key);
            if (!clip_id) continue;
            // A clip number as large as the stride would land in the next hero's block. The
            // unsigned cast makes negative numbers fail here as well.
            if (uint16_t(*clip_id) >= kHeroStride) return fail("Morvek 2 motion exceeds reserved import range");
            const auto found = s.clips.find(*clip_id);
            // A hero has to have all the motions its rows name; another actor just loses the row.
            if (found == s.clips.end()) {
                if (hero_kind) return fail("Missing Morvek 2 motion " + hex(*clip_id));
                continue;
            }
            const m2::motions::Clip& source = found->second;
            morvek_assets::motion::Clip clip = source.dravel_pose();
            int16_t id = 0;
            if (hero_kind) {
                id = int16_t(base + *clip_id);
            } else if (const auto given = ids.find(*clip_id); given != ids.end()) {
                id = given->second;
            } else {
                if (counter == kOtherEnd) return fail("Morvek 2 motion ID out of range");
                id = int16_t(counter);
                ++counter;
                if (jp && counter > kJapanOtherLast) return fail("Morvek 2 motion import range exhausted");
                ids.emplace(*clip_id, id);
            }
            // The limits are those whose negative fits in an int8_t: -127 becomes 127 and 128
            // becomes -128. A blend of 5 is stored as -5, which is the byte 251.
            if (source.blend < -127 || source.blend > 128) return fail("Morvek 2 blend out of range");
            clip.id = id;
            clip.sweep = uint8_t(int8_t(-source.blend));
            clip.forward_speed = source.speed_x();
            clip.side_speed = source.speed_z();
            if (row.key == kSwitchOut || row.key == kSwitchIn) {
                const m2::weapons::Rows parts = s.weapons.parts_of(actor.weapon());
                // Decided by the weapon's first part alone: armed if that part has a model.
                const bool armed = !parts.empty() && parts.begin()->model.has_value();
                imported.transitions.emplace_back(
                    id, weapon::WeaponTransition{s.registry.weapon_frame_30hz(*clip_id, source.frames), armed});
            }
            // The attack is built before the motion is registered, so a row without a usable
            // attack adds neither motion nor clip.
            if (row.key >= kFirstAttackKey && row.key != kNotAnAttack) {
                std::optional<Attack> attack =
                    MORVEK_TRY(build_attack(s, c, actor, weapon_kind, row.key, *clip_id, id));
                if (!attack) continue;
                imported.attacks.push_back(std::move(*attack));
            }
            imported.character.motions.push_back({row.main, id});
            converted.insert_or_assign(id, std::move(clip));
        }
        const auto registered = [&](int16_t code) {
            return std::ranges::any_of(imported.character.motions,
                                       [code](const auto& r) { return r.action == code; });
        };
        // A non-hero that ended up without action 0x700 is left out, and a lookup of its kind in
        // the result finds nothing.
        if (!hero_kind && !registered(kFirstAttack)) continue;
        // Needs all the rows done first. build_attack asked only whether the registry has the
        // follow-up, but that row may itself have been dropped, so the codes are checked again
        // against what was registered.
        for (auto& attack : imported.attacks)
            for (auto& code : attack.data.clips)
                if (code && !registered(*code)) code.reset();
        if (const auto voice = s.voices.find(c); voice != s.voices.end()) imported.voice = voice->second;
        imported.weapons = MORVEK_TRY(equipment(s.read_model, s.weapons, actor.weapon(), s.image, models));
        // A non-hero adds its kind to the counter's starting value, not its current one, so its
        // number does not depend on how many clips came before.
        imported.character.kind = int16_t((hero_kind ? base : counter_base) + c);
        imported.character.name = actor.model;
        imported.character.parameters = {weapon_kind, actor.turn(), actor.health(), 0, 0};
        // The map is ordered by motion number, so the clips come out ascending and without
        // repeats.
        for (auto& [id, clip] : converted) imported.clips.push_back(std::move(clip));
        out.insert_or_assign(c, std::make_shared<const Imported>(std::move(imported)));
    }
    return out;
}

Result<Equipment> equipment(const m2::DiscInput& input, const m2::weapons::Weapons& weapons, int16_t weapon,
                            const std::shared_ptr<const Vram>& image, ModelCache& cache) {
    return equipment(disc_models(input), weapons, weapon, image, cache);
}

// Builds the attachments of one weapon, in the order of its parts. The cache belongs to the caller
// and is keyed by model name alone, so one cache must serve a single edition and a single image.
Result<Equipment> equipment(const ModelReader& read_model, const m2::weapons::Weapons& weapons, int16_t weapon,
                            const std::shared_ptr<const Vram>& image, ModelCache& cache) {
    const std::string prefix = japanese(weapons.edition) ? "morvek2-jp:" : "morvek2:";
    Equipment out;
    for (const m2::weapons::Part& part : weapons.parts_of(weapon)) {
        // Parts without a model show nothing; they matter only as contacts in build_attack.
        if (!part.model) continue;
        const std::string& name = *part.model;
        auto cached = cache.find(name);
        if (cached == cache.end()) {
            const std::vector<morvek_assets::model::Part> parts = MORVEK_TRY(read_model(name));
            // Only the geometry is carried over, so the model has to be one root part with no
            // offset; a joint or a shift would be lost.
            if (parts.size() != 1 || parts.front().parent >= 0 || parts.front().offset != morvek_assets::model::Short3{})
                return fail("Unsupported articulated imported weapon: " + name);
            auto model = std::make_shared<const weapon::ImportedModel>(
                weapon::ImportedModel{.key = prefix + "weapons/" + name,
                                      .name = "morvek2/weapons/" + name + "/0",
                                      .geometry = parts.front().geometry,
                                      .vram = image});
            cached = cache.emplace(name, std::move(model)).first;
        }
        // Checked before kBoneParts is indexed with the joint.
        if (part.joint >= kBones) return fail("Unsupported imported weapon attachment bone");
        // The registry reader keeps the slot below five.
        out.entries.push_back({.model = cached->second,
                               .attachment = kBoneParts[part.joint],
                               .slot = part.kind < kHandSlots.size() ? kHandSlots[part.kind] : size_t(part.kind),
                               .offset = {},
                               .grip = int8_t(part.radius > 0 ? 1 : 0)});
    }
    // Weapon 0x0123 has layout 1 and draws as Single, 0x0204 has layout 2 and draws as Twin, and
    // any other layout is Fixed.
    const uint16_t hands = layout(weapon);
    out.draw = hands == 1 ? weapon::Draw::Single : hands == 2 ? weapon::Draw::Twin : weapon::Draw::Fixed;
    return out;
}

Result<Catalog> equipment_catalog(const m2::DiscInput& input, const m2::registry::Registry& registry) {
    const m2::weapons::Weapons weapons = MORVEK_TRY(m2::weapons::Weapons::load(input));
    const auto image = std::make_shared<const Vram>(MORVEK_TRY(m2::weapons::textures(input)));
    return equipment_catalog(registry, weapons, image, disc_models(input));
}

// Maps each actor kind to its equipment. Actors with the same weapon share one Equipment, which is
// built when the first of them is reached.
Result<Catalog> equipment_catalog(const m2::registry::Registry& registry, const m2::weapons::Weapons& weapons,
                                  const std::shared_ptr<const Vram>& image, const ModelReader& read_model) {
    ModelCache models;
    std::map<int16_t, std::shared_ptr<const Equipment>> by_weapon;
    Catalog out;
    for (const m2::registry::Actor& actor : registry.actors) {
        const int16_t id = actor.weapon();
        const m2::weapons::Rows parts = weapons.parts_of(id);
        // equipment would fail on such a bone and end the whole catalog, so the actor is passed
        // over first and has no entry.
        if (std::ranges::any_of(parts, [](const auto& p) { return p.model && p.joint >= kBones; })) continue;
        auto built = by_weapon.find(id);
        if (built == by_weapon.end())
            built = by_weapon
                        .emplace(id, std::make_shared<const Equipment>(
                                         MORVEK_TRY(equipment(read_model, weapons, id, image, models))))
                        .first;
        out.insert_or_assign(actor.kind, built->second);
    }
    return out;
}

// Chooses a main-game weapon number to stand for a second-game weapon. The tests run in order: no
// model at all gives 2, hand layout 2 gives 4 whatever the names, then a name containing yari or
// nagi gives 34, and the rest give 19.
int16_t proxy_weapon(int16_t weapon, const m2::weapons::Weapons& weapons) {
    std::vector<std::string_view> names;
    for (const m2::weapons::Part& part : weapons.parts_of(weapon))
        if (part.model) names.push_back(*part.model);
    if (names.empty()) return 2;
    if (layout(weapon) == 2) return 4;
    const bool polearm = std::ranges::any_of(names, [](std::string_view name) {
        return name.find("yari") != std::string_view::npos || name.find("nagi") != std::string_view::npos;
    });
    return polearm ? 34 : 19;
}

// Goes from the main code back to the second game's key and asks the registry for a clip. Only the
// first row of kActions with that code is tried, and an unknown code is false.
bool character_action_exists(const m2::registry::Registry& registry, int16_t character, int16_t code) {
    const auto row = std::ranges::find(kActions, code, &Action::main);
    return row != kActions.end() && registry.clip(character, row->key).has_value();
}

// The stems bren2 and bren2_m are not in the table, so they yield no hero number and load_morvek2
// finds their moveset by kind.
std::optional<int16_t> hero(std::string_view stem) {
    for (const auto& [name, number] : kHeroStems)
        if (stem == name) return number;
    return std::nullopt;
}

}  // namespace morvek_pc::visuals::appearance::library::morvek2::moveset
