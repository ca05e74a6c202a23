// The second game's actor kinds turned into main-game movesets, from tables
// made in memory: motion ids in their kept ranges, attacks with their
// contacts and follow-ups, weapon transitions, equipment and the refusals.
#include "pc/visuals/appearance/library/morvek2/moveset.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"

namespace morvek2_moveset_test {

namespace moveset = morvek_pc::visuals::appearance::library::morvek2::moveset;
namespace m2 = morvek_assets::morvek2;
namespace model = morvek_assets::model;
namespace weapon = morvek_assets::weapon;
using m2::edition::Edition;
using morvek_assets::Result;
using morvek_assets::texture::Vram;

// The high byte of a weapon id holds its layout, and the equipment test ties each to a draw:
// 0x0103 gives Single, 0x0205 gives Twin and 0x0007 gives Fixed.
constexpr int16_t kSword = 0x0103;   // layout 1, one named part
constexpr int16_t kTwin = 0x0205;    // layout 2
constexpr int16_t kPlain = 0x0007;   // layout 0, no named part

// A clip whose fields are derived from its id, so two clips with different ids never compare equal
// and a mixed-up lookup shows. The fifteen joint tracks are alike, one key each.
m2::motions::Clip clip(int16_t id, int16_t blend = 0, int16_t frames = 30) {
    m2::motions::Clip c;
    c.id = id;
    c.frames = frames;
    c.blend = blend;
    // These two come out as the converted clip's forward and side speed: clip 9 gives 10 and -9 in
    // the sweep test below.
    c.value_8 = int16_t(id + 1);
    c.value_10 = int16_t(-id);
    c.root = {{{1, 2, 3}, 0}, {{4, 5, 6}, frames}};
    c.joints.assign(15, {{{0, 0, id}, 0}});
    return c;
}

// The tag becomes the x of the single vertex, which keeps the geometry of one model
// distinguishable from another's. The defaults make a root at zero offset, the one shape the
// equipment code accepts; the refusal cases change the parent or the offset.
model::Part weapon_part(int16_t tag, int16_t parent = -1, model::Short3 offset = {}) {
    model::Part p;
    p.parent = parent;
    p.offset = offset;
    model::Geometry g;
    g.vertices.push_back({tag, 0, 0});
    p.geometry = {g};
    return p;
}

// Everything a build reads, for each test to change.
struct Tables {
    m2::registry::Registry registry;
    m2::weapons::Weapons weapons;
    m2::motions::Clips clips;
    m2::audio::Voices voices;
    std::map<std::string, std::vector<model::Part>> models{{"katana", {weapon_part(1)}},
                                                           {"wakizashi", {weapon_part(2)}},
                                                           {"nagi_yari", {weapon_part(3)}}};
    // Shared by pointer: a built weapon model is expected to hold this very image, not a copy with
    // equal contents.
    std::shared_ptr<const Vram> image = std::make_shared<const Vram>();
    // Counts calls of the model reader, failed ones included, so a test can tell a cached model
    // from one read again.
    int reads = 0;

    // The edition is kept in two tables, and the id ranges depend on it, so both are set together
    // here.
    explicit Tables(Edition edition = Edition::Japan) {
        registry.edition = edition;
        weapons.edition = edition;
    }
    void add_clips(std::initializer_list<int16_t> ids) {
        for (const int16_t id : ids) clips.insert_or_assign(id, clip(id));
    }
    // Adds one registry row with fixed health and turn values, which the guard test finds again as
    // 100 and 64 in the character parameters.
    m2::registry::Actor& actor(int16_t kind, std::string name, int16_t weapon_id,
                               std::vector<std::pair<int16_t, int16_t>> motions) {
        m2::registry::Actor a;
        a.kind = kind;
        a.model = std::move(name);
        a.value_2 = 100;  // health
        a.value_12 = weapon_id;
        a.value_14 = 64;  // turn
        for (const auto& [key, id] : motions) {
            a.motions.push_back({key, id});
            // Only clips not yet in the table are made, so a clip that a test has changed survives
            // a second actor using it. A test that wants a clip missing must therefore erase it
            // after this call.
            if (!clips.contains(id)) clips.emplace(id, clip(id));
        }
        registry.actors.push_back(std::move(a));
        return registry.actors.back();
    }
    // The reader captures this object, so the sources must not outlive the tables they came from.
    moveset::Sources sources() {
        return {registry, weapons, clips, image, voices, [this](std::string_view name) -> Result<std::vector<model::Part>> {
                    ++reads;
                    const auto found = models.find(std::string(name));
                    // A model name with no entry becomes an error result rather than an empty part
                    // list, which would look like a model that was read.
                    if (found == models.end()) return morvek_assets::fail("no model " + std::string(name));
                    return found->second;
                }};
    }
    // The sources are gathered anew on each call, so a test may build, change a table and build
    // again.
    Result<moveset::Movesets> build() { return moveset::build(sources()); }
};

// Looks up one kind's moveset. EXPECT is used because ASSERT needs a function returning void; the
// empty static then lets the caller carry on without dereferencing the end iterator. The reference
// points into the movesets passed in, which must stay alive while it is used.
const moveset::Imported& of(const moveset::Movesets& movesets, int16_t c) {
    static const moveset::Imported missing;
    const auto found = movesets.find(c);
    EXPECT_NE(found, movesets.end()) << c;
    return found == movesets.end() ? missing : *found->second;
}

// Gives the clip id of the first registration with this action code. Without one the result is
// empty, which compares unequal to every id, so a missing row fails an EXPECT_EQ instead of
// matching by chance.
std::optional<int16_t> registered(const moveset::Imported& m, int16_t code) {
    for (const auto& r : m.character.motions)
        if (r.action == code) return r.clip;
    return std::nullopt;
}

// Each hero owns a block of 0x800 ids, and the clip number is added to the block's start. Japan
// starts at 0x3000, so hero 1 with clip 0x10 gives 0x3000 + 0x800 + 0x10 = 0x3810. Europe starts
// at 0x4800, so hero 2 with clip 0x12 gives 0x5812. Clip 0x800 would be the first id of the next
// hero's block and is refused.
TEST(Morvek2Moveset, HeroIdsFollowTheirBaseAndEdition) {
    struct Case {
        Edition edition;
        int16_t hero;
        int16_t clip;
        int32_t id;  // 0: refused
    };
    const Case cases[] = {
        {Edition::Japan, 0, 0x7FF, 0x37FF},  {Edition::Japan, 1, 0x10, 0x3810}, {Edition::Japan, 2, 0, 0x4000},
        {Edition::Europe, 0, 0x7FF, 0x4FFF}, {Edition::Europe, 2, 0x12, 0x5812}, {Edition::Japan, 0, 0x800, 0},
        {Edition::Europe, 1, -1, 0},  // read as 0xffff
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.hero) << " clip " << c.clip);
        Tables t(c.edition);
        // The plain weapon has no row in the parts table, so the motion id is the only thing in
        // this build that can be refused.
        t.actor(c.hero, "hero", kPlain, {{0x000, c.clip}});
        const auto built = t.build();
        if (c.id == 0) {
            ASSERT_FALSE(built.ok());
            EXPECT_EQ(built.error(), "Morvek 2 motion exceeds reserved import range");
            // A refused build has no value to look at, so the loop moves on before the checks that
            // dereference it.
            continue;
        }
        ASSERT_TRUE(built.ok()) << built.error();
        const moveset::Imported& m = of(*built, c.hero);
        EXPECT_EQ(registered(m, 0x000), int16_t(c.id));
        ASSERT_EQ(m.clips.size(), 1u);
        EXPECT_EQ(m.clips[0].id, int16_t(c.id));
    }
}

// Non-hero kinds take ids from one counter across the registry; a kind that
// ends up without its first attack keeps the ids it took.
TEST(Morvek2Moveset, TheCounterRunsToTheEndOfItsRange) {
    // The counter starts at 0x6800 for Japan and 0x7400 for Europe. With 3071 ids the last one is
    // 0x6800 + 0xBFE = 0x73FE, or 0x7FFE for Europe; the next, 0x73FF or 0x7FFF, is already
    // refused. The two editions report it with different messages.
    struct Case {
        Edition edition;
        size_t ids;
        int32_t last;  // 0: refused with `error`
        const char* error;
    };
    const Case cases[] = {
        {Edition::Japan, 3071, 0x73FE, ""},
        {Edition::Japan, 3072, 0, "Morvek 2 motion import range exhausted"},
        {Edition::Europe, 3071, 0x7FFE, ""},
        {Edition::Europe, 3072, 0, "Morvek 2 motion ID out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        Tables t(c.edition);
        size_t left = c.ids;
        // Kinds 0 to 2 are heroes with blocks of their own, so the first kind that draws on the
        // counter is 3. One kind can hold only as many ids as the action table has rows, hence as
        // many kinds as it takes to use them all up.
        for (int16_t kind = 3; left > 0; ++kind) {
            std::vector<std::pair<int16_t, int16_t>> motions;
            // Distinct clips for the rows below the attacks, the last kind
            // registering its first attack so it is kept.
            for (size_t row = 0; row < moveset::kActions.size() && left > 0; ++row) {
                const int16_t key = moveset::kActions[row].key;
                // Rows from 0x900 up are the attacks. Leaving them out means that no kind here has
                // its first attack.
                if (key >= 0x900) continue;
                // A kind takes one id per distinct clip, so each row gets a clip number of its
                // own. The numbers repeat from kind to kind without harm, since ids are not shared
                // between kinds.
                motions.emplace_back(key, int16_t(row + 1));
                --left;
            }
            t.actor(kind, "guard", kPlain, motions);
        }
        // Read before the build because the extra actor added later needs the next free kind
        // number.
        const int16_t last_kind = t.registry.actors.back().kind;
        const auto built = t.build();
        if (c.last == 0) {
            ASSERT_FALSE(built.ok());
            EXPECT_EQ(built.error(), c.error);
            continue;
        }
        ASSERT_TRUE(built.ok()) << built.error();
        // Without a first attack every kind is dropped, but the ids were taken:
        // one more kind with one clip now finds the range full.
        EXPECT_TRUE(built->empty());
        t.actor(int16_t(last_kind + 1), "late", kPlain, {{0x900, 100}});
        // The late kind does have a first attack row, which shows that the refusal comes from the
        // id and not from a kind being dropped.
        t.weapons.attacks.push_back({.id = 100, .start = 0});
        const auto full = t.build();
        ASSERT_FALSE(full.ok());
        EXPECT_EQ(full.error(), c.edition == Edition::Japan ? "Morvek 2 motion import range exhausted"
                                                            : "Morvek 2 motion ID out of range");
    }
}

// Ids are shared within a kind and never across kinds. Guard 3 uses clip 7 twice and clip 40 once,
// taking 0x6800 and 0x6801; guard 4 uses the same two clips and takes 0x6802 and 0x6803.
TEST(Morvek2Moveset, GuardsShareIdsPerClipAndNeedTheirFirstAttack) {
    Tables t;
    // Bit 9 of the flags selects the weapon part on joint 9. The attack so has one contact and a
    // start above 0, which a guard's attack needs in order to be kept.
    t.weapons.attacks.push_back({.id = 40, .start = 3, .end = 9, .flags = 1u << 9});
    t.weapons.parts.push_back({.id = kSword, .model = "katana", .joint = 9, .kind = 1, .radius = 20});
    // Idle and walk on one clip, the first attack on clip 40.
    t.actor(3, "guard_a", kSword, {{0x000, 7}, {0x001, 7}, {0x900, 40}});
    t.actor(4, "guard_b", kSword, {{0x000, 7}, {0x900, 40}});
    t.actor(5, "no_attack", kSword, {{0x000, 7}});
    const auto built = t.build();
    ASSERT_TRUE(built.ok()) << built.error();
    // Kind 5 has an idle motion but nothing under 0x900, so it is left out without failing the
    // load.
    EXPECT_FALSE(built->contains(5));
    const moveset::Imported& a = of(*built, 3);
    const moveset::Imported& b = of(*built, 4);
    EXPECT_EQ(registered(a, 0x000), 0x6800);
    EXPECT_EQ(registered(a, 0x001), 0x6800);
    EXPECT_EQ(registered(a, 0x700), 0x6801);
    // Three registrations but two clips: idle and walk point at one converted clip.
    EXPECT_EQ(a.clips.size(), 2u);
    EXPECT_EQ(registered(b, 0x000), 0x6802);
    EXPECT_EQ(registered(b, 0x700), 0x6803);
    // The character records: the counter's start plus the kind.
    EXPECT_EQ(a.character.kind, 0x6803);
    EXPECT_EQ(b.character.kind, 0x6804);
    EXPECT_EQ(a.character.name, "guard_a");
    EXPECT_EQ(a.character.parameters, (std::array<int16_t, 5>{19, 64, 100, 0, 0}));
}

// The sweep is the negated blend stored in a byte, so it must fit a signed 8-bit value after the
// sign change. Blend 5 becomes -5, stored as 0xFB, and 128 becomes -128, stored as 0x80. Blend
// -128 would become 128 and 129 would become -129; neither fits, and the build is refused.
TEST(Morvek2Moveset, BlendsBecomeSweeps) {
    struct Case {
        int16_t blend;
        std::optional<uint8_t> sweep;
    };
    for (const Case& c : {Case{128, 0x80}, Case{-127, 127}, Case{5, 0xFB}, Case{129, {}}, Case{-128, {}}}) {
        SCOPED_TRACE(c.blend);
        Tables t;
        t.actor(0, "vendaryo", kPlain, {{0x000, 9}});
        // Changed after the actor was added, since adding it is what put clip 9 in the table.
        t.clips[9].blend = c.blend;
        const auto built = t.build();
        if (!c.sweep) {
            ASSERT_FALSE(built.ok());
            EXPECT_EQ(built.error(), "Morvek 2 blend out of range");
            continue;
        }
        ASSERT_TRUE(built.ok()) << built.error();
        const auto& converted = of(*built, 0).clips.at(0);
        EXPECT_EQ(converted.sweep, *c.sweep);
        EXPECT_EQ(converted.forward_speed, 10);
        EXPECT_EQ(converted.side_speed, -9);
        EXPECT_EQ(converted.bones, t.clips[9].dravel_pose().bones);
    }
}

// A missing clip costs a guard only the row that names it, while for a hero it fails the whole
// load.
TEST(Morvek2Moveset, MissingClipsFailHeroesAndSkipOthers) {
    Tables t;
    t.weapons.parts.push_back({.id = kSword, .joint = 9, .radius = 5});
    t.weapons.attacks.push_back({.id = 8, .start = 3, .flags = 1u << 9});
    t.actor(3, "guard", kSword, {{0x000, 7}, {0x900, 8}});
    // Takes away the guard's idle clip and leaves its attack clip, so the kind still qualifies.
    t.clips.erase(7);
    const auto guards = t.build();
    ASSERT_TRUE(guards.ok()) << guards.error();
    const moveset::Imported& g = of(*guards, 3);
    EXPECT_FALSE(registered(g, 0x000));
    // The missing clip used up no id: the attack, which would otherwise be second, gets the first
    // number of the range.
    EXPECT_EQ(registered(g, 0x700), 0x6800);

    // The hero joins the same registry, so this build also shows that one hero's fault stops a
    // load whose guard is fine.
    t.actor(1, "quira", kPlain, {{0x000, 0x1ab}});
    t.clips.erase(0x1ab);
    const auto heroes = t.build();
    ASSERT_FALSE(heroes.ok());
    EXPECT_EQ(heroes.error(), "Missing Morvek 2 motion 0x1ab");
}

// Two registry rows of the guard's weapon strike on bones 9 and 3; a third
// part on bone 20 carries the model but no contact.
Tables attack_tables(int16_t kind, size_t contacts) {
    Tables t;
    // Joints of the contact parts in the order they are added. There are three, so contacts must
    // not exceed 3.
    const uint32_t bones[] = {9, 3, 12};
    uint32_t mask = 0;
    for (size_t i = 0; i < contacts; ++i) {
        // Only the first part names a model, so the actor holds one weapon whatever the number of
        // contacts. Centre and radius grow with the index, which lets the tests tell the first
        // contact (9 and 10) from the second (10 and 11).
        t.weapons.parts.push_back({.id = kSword,
                                   .model = i == 0 ? std::optional<std::string>("katana") : std::nullopt,
                                   .joint = uint16_t(bones[i]),
                                   .kind = 1,
                                   .vector_a = {1, 2, 3},
                                   .vector_b = {4, 5, 6},
                                   .centre = {7, 8, int16_t(9 + i)},
                                   .radius = int16_t(10 + i)});
        mask |= 1u << bones[i];
    }
    // Every number here differs from the others so that two swapped fields cannot go unnoticed.
    // Bit 20 is set although no part has joint 20; it must add nothing to the contacts.
    t.weapons.attacks.push_back({.id = 0xbc,
                                 .power = 11,
                                 .steering = 12,
                                 .combo = 13,
                                 .start = 4,
                                 .end = 14,
                                 .trail_start = 5,
                                 .trail_end = 15,
                                 .flags = mask | (1u << 20)});
    // Always a single contact on joint 9, which makes this the second attack that the guard cases
    // can spoil on its own.
    t.weapons.attacks.push_back({.id = 0x55, .start = 2, .end = 8, .flags = 1u << bones[0]});
    // The keys turn into other action codes: 0x900, 0x901 and 0x907 become 0x700, 0x701 and 0x706,
    // 0x700 becomes the draw at 0x80e, and 0x000 stays. They are listed out of order on purpose of
    // the checks on ordering, where the result follows the action table instead.
    t.actor(kind, "actor", kSword, {{0x900, 0xbc}, {0x901, 0x55}, {0x907, 0x56}, {0x700, 0x60}, {0x000, 0x61}});
    t.weapons.attacks.push_back({.id = 0x56, .start = 0, .trail_start = 0, .trail_end = 9});
    t.registry.weapon_timing = {{0x60, 7}};
    return t;
}

// Follows one hero through the whole conversion: attacks, contacts, follow-ups, the draw,
// registrations, clips and equipment. Hero 0 in the Japanese edition starts at 0x3000, so clip
// 0xbc appears as 0x30bc throughout.
TEST(Morvek2Moveset, AHerosAttackFieldByField) {
    Tables t = attack_tables(0, 2);
    const auto built = t.build();
    ASSERT_TRUE(built.ok()) << built.error();
    const moveset::Imported& m = of(*built, 0);
    ASSERT_EQ(m.attacks.size(), 3u);
    const auto& first = m.attacks[0];
    EXPECT_EQ(first.timing, (weapon::Attack{.clip = 0x30bc, .power = 11, .start = 4, .end = 14, .combo = 13,
                                            .steering = 12, .trail_start = 5, .trail_end = 15}));
    ASSERT_TRUE(first.data.contacts[0] && first.data.contacts[1]);
    // Joint 9 is renumbered to body part 5, while joint 3 of the second contact stays 3. The
    // part's two vectors become the ends of the trail and its centre the hitbox offset.
    EXPECT_EQ(*first.data.contacts[0],
              (weapon::Contact{.part = 5, .hitbox = {.model = 19, .offset = {7, 8, 9}, .radius = 10,
                                                     .trail_from = {1, 2, 3}, .trail_to = {4, 5, 6}}}));
    EXPECT_EQ(first.data.contacts[1]->part, 3u);
    EXPECT_EQ(first.data.contacts[1]->hitbox.radius, 11);
    // 900 chains to 701, 702 and 703; only 701 (key 901) is registered.
    EXPECT_EQ(first.data.clips, (std::array<std::optional<int16_t>, 3>{0x701, std::nullopt, std::nullopt}));
    EXPECT_EQ(first.data.swap_frames, (std::pair<int16_t, int16_t>{5, 31}));
    EXPECT_FALSE(first.data.align_yaw);
    // 901 chains to 704 three times, unregistered here.
    EXPECT_EQ(m.attacks[1].data.clips, (std::array<std::optional<int16_t>, 3>{}));
    // With none of its follow-ups registered, the second attack has no swap frames either.
    EXPECT_FALSE(m.attacks[1].data.swap_frames);
    // Key 907 turns to face; its start 0 and no contacts keep it for a hero,
    // and a trail start of 0 clears the trail end.
    EXPECT_TRUE(m.attacks[2].data.align_yaw);
    // The table gives this attack a trail end of 9, yet 0 is stored because its trail start is 0.
    EXPECT_EQ(m.attacks[2].timing.trail_end, 0);
    EXPECT_FALSE(m.attacks[2].data.contacts[0]);
    // The draw: the listed frame, armed by the first part's model.
    ASSERT_EQ(m.transitions.size(), 1u);
    EXPECT_EQ(m.transitions[0], (std::pair<int16_t, weapon::WeaponTransition>{0x3060, {7, true}}));
    // The record's kind is the start of the heroes' range plus the hero number, here 0x3000 + 0.
    EXPECT_EQ(m.character.kind, 0x3000);
    EXPECT_EQ(m.character.parameters[0], 19);
    // Registrations in table order, clips by ascending id.
    std::vector<int16_t> codes, ids;
    for (const auto& r : m.character.motions) codes.push_back(r.action);
    for (const auto& c : m.clips) ids.push_back(c.id);
    EXPECT_EQ(codes, (std::vector<int16_t>{0x000, 0x80e, 0x700, 0x701, 0x706}));
    // Sorted by id, so the second attack's clip 0x3055 comes first although its registration is
    // fourth.
    EXPECT_EQ(ids, (std::vector<int16_t>{0x3055, 0x3056, 0x3060, 0x3061, 0x30bc}));
    // The equipment: the katana on bone 9's part in slot 1's hand.
    ASSERT_EQ(m.weapons.entries.size(), 1u);
    EXPECT_EQ(m.weapons.draw, weapon::Draw::Single);
    const auto& entry = m.weapons.entries[0];
    EXPECT_EQ(entry.attachment, 5u);
    EXPECT_EQ(entry.slot, 1u);
    EXPECT_EQ(entry.grip, 1);
    // The key carries the edition, which keeps equally named models of the two editions apart; the
    // display name does not.
    EXPECT_EQ(entry.model->key, "morvek2-jp:weapons/katana");
    EXPECT_EQ(entry.model->name, "morvek2/weapons/katana/0");
    EXPECT_EQ(entry.model->vram, t.image);
    EXPECT_EQ(entry.model->geometry, t.models["katana"][0].geometry);
}

// Two rules at once. Hero 2 gets trail frames of 0 although the table says 5 and 15, and a draw
// clip without a listed frame arms at a third of its length.
TEST(Morvek2Moveset, TheThirdHeroDrawsNoTrailsAndFallbackFramesAreThirds) {
    Tables t = attack_tables(2, 1);
    // Without the listed frame 7 the build has to fall back on the clip's length: 20 / 3 in whole
    // numbers is 6.
    t.registry.weapon_timing.clear();
    t.clips[0x60].frames = 20;
    const auto built = t.build();
    ASSERT_TRUE(built.ok()) << built.error();
    const moveset::Imported& m = of(*built, 2);
    EXPECT_EQ(m.attacks[0].timing.trail_start, 0);
    EXPECT_EQ(m.attacks[0].timing.trail_end, 0);
    EXPECT_EQ(m.transitions.at(0).second.frame, 6);
    // The same sword gives hero 0 the number 19, so this value depends on the hero as well as on
    // the weapon.
    EXPECT_EQ(m.character.parameters[0], 2);
}

// A fault in a hero's first attack fails the load; in a guard's second it
// drops that row alone.
TEST(Morvek2Moveset, ContactsThatDoNotFit) {
    // An attack may have one or two contacts, on joints that have a body part. Each fault breaks
    // that one way: too many, a joint out of range, or none.
    enum class Fault { Three, FarBone, None };
    struct Case {
        int16_t kind;
        Fault fault;
        const char* error;  // empty: built, the row of clip 0x55 dropped
    };
    const Case cases[] = {
        {0, Fault::Three, "Unsupported Morvek 2 attack contacts 0xbc: 3"},
        {3, Fault::Three, ""},
        {0, Fault::FarBone, "Unsupported Morvek 2 contact bone"},
        {3, Fault::FarBone, ""},
        {0, Fault::None, "Unsupported Morvek 2 attack contacts 0xbc: 0"},
        {3, Fault::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.fault));
        Tables t = attack_tables(c.kind, 1);
        // Heroes are spoiled in attack 0xbc and guards in 0x55. A guard's first attack has to stay
        // whole, or the entire kind would be dropped and there would be no row left to check.
        auto& target = t.weapons.attacks[c.kind == 0 ? 0 : 1];
        switch (c.fault) {
        case Fault::Three:
            // Together with joint 9, which the attack already uses, joints 3 and 12 bring the
            // count to three. The first attack's flags do not name them, so a guard's 0xbc keeps
            // its single contact.
            t.weapons.parts.push_back({.id = kSword, .joint = 3, .radius = 4});
            t.weapons.parts.push_back({.id = kSword, .joint = 12, .radius = 4});
            target.flags |= (1u << 3) | (1u << 12);
            break;
        case Fault::FarBone:
            // A body has joints 0 to 14, so 15 is the first number with no part to go to.
            t.weapons.parts.push_back({.id = kSword, .joint = 15, .radius = 4});
            target.flags |= 1u << 15;
            break;
        case Fault::None:
            target.flags = 0;
            break;
        }
        const auto built = t.build();
        if (*c.error) {
            ASSERT_FALSE(built.ok());
            EXPECT_EQ(built.error(), c.error);
            continue;
        }
        ASSERT_TRUE(built.ok()) << built.error();
        const moveset::Imported& m = of(*built, c.kind);
        ASSERT_EQ(m.attacks.size(), 1u);
        // Ids are handed out in action table order, not in the order of the actor's motions, where
        // the attack stands first.
        EXPECT_EQ(m.attacks[0].timing.clip, 0x6800 + 2);  // idle, draw, then 0xbc
        EXPECT_TRUE(registered(m, 0x700));
        EXPECT_FALSE(registered(m, 0x701));
        EXPECT_FALSE(registered(m, 0x706));  // its start 0 drops a guard's 0x56
    }
}

// Calls the equipment code directly, one weapon id at a time, and then through the catalogue,
// which treats a weapon out of reach differently.
TEST(Morvek2Moveset, EquipmentModelsAndClasses) {
    Tables t;
    t.weapons.parts = {
        {.id = kSword, .model = "katana", .joint = 11, .kind = 2},
        {.id = kTwin, .model = "katana", .joint = 12, .kind = 3, .radius = 1},
        {.id = kTwin, .model = "wakizashi", .joint = 5, .kind = 4},
        {.id = kTwin, .joint = 40},  // no model: not attached
        {.id = 0x0009, .model = "pair", .joint = 1},
        {.id = 0x000A, .model = "katana", .joint = 15},
        {.id = 0x000B, .model = "shifted", .joint = 1},
        {.id = 0x000C, .model = "child", .joint = 1},
    };
    // Each of these breaks one condition for a rigid weapon: it must be a single part, with no
    // offset, and without a parent.
    t.models["pair"] = {weapon_part(4), weapon_part(5, 0)};
    t.models["shifted"] = {weapon_part(6, -1, {0, 1, 0})};
    t.models["child"] = {weapon_part(7, 2)};
    // Passed to each call below, so a model read for one weapon id is reused for the next.
    moveset::ModelCache cache;
    const auto sources = t.sources();
    const auto sword = moveset::equipment(sources.read_model, t.weapons, kSword, t.image, cache);
    ASSERT_TRUE(sword.ok()) << sword.error();
    EXPECT_EQ(sword->draw, weapon::Draw::Single);
    ASSERT_EQ(sword->entries.size(), 1u);
    // The joint picks the body part and the part's kind picks slot and grip: joint 11 goes to part
    // 14, and kind 2 to slot 4 with grip 0. In the pair below, kind 3 gives slot 2 with grip 1 and
    // kind 4 gives slot 3.
    EXPECT_EQ(sword->entries[0].attachment, 14u);
    EXPECT_EQ(sword->entries[0].slot, 4u);
    EXPECT_EQ(sword->entries[0].grip, 0);
    EXPECT_EQ(sword->entries[0].offset, (std::array<int16_t, 3>{}));

    const auto twin = moveset::equipment(sources.read_model, t.weapons, kTwin, t.image, cache);
    ASSERT_TRUE(twin.ok()) << twin.error();
    EXPECT_EQ(twin->draw, weapon::Draw::Twin);
    ASSERT_EQ(twin->entries.size(), 2u);
    EXPECT_EQ(twin->entries[0].model, sword->entries[0].model);  // from the cache
    EXPECT_EQ(twin->entries[0].attachment, 10u);
    EXPECT_EQ(twin->entries[0].slot, 2u);
    EXPECT_EQ(twin->entries[0].grip, 1);
    EXPECT_EQ(twin->entries[1].attachment, 13u);
    EXPECT_EQ(twin->entries[1].slot, 3u);
    // The two weapons name three models in all, but the katana appears twice, so only it and the
    // wakizashi were read.
    EXPECT_EQ(t.reads, 2);

    // A weapon id without any part row is valid and simply attaches nothing.
    const auto plain = moveset::equipment(sources.read_model, t.weapons, kPlain, t.image, cache);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->draw, weapon::Draw::Fixed);
    EXPECT_TRUE(plain->entries.empty());

    struct Refusal {
        int16_t id;
        const char* error;
    };
    for (const Refusal& r : {Refusal{0x0009, "Unsupported articulated imported weapon: pair"},
                             Refusal{0x000B, "Unsupported articulated imported weapon: shifted"},
                             Refusal{0x000C, "Unsupported articulated imported weapon: child"},
                             Refusal{0x000A, "Unsupported imported weapon attachment bone"}}) {
        SCOPED_TRACE(r.error);
        const auto refused = moveset::equipment(sources.read_model, t.weapons, r.id, t.image, cache);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), r.error);
    }

    // The catalogue shares one equipment per weapon id and leaves out a kind
    // holding its weapon past the body; an articulated model fails it.
    t.actor(3, "a", kTwin, {});
    t.actor(4, "b", kTwin, {});
    t.actor(5, "c", 0x000A, {});
    t.actor(6, "d", kPlain, {});
    const auto catalog = moveset::equipment_catalog(t.registry, t.weapons, t.image, sources.read_model);
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    // Kinds 3, 4 and 6 remain. Kind 5 holds its weapon on joint 15, which the direct call above
    // reports as an error but the catalogue merely skips.
    EXPECT_EQ(catalog->size(), 3u);
    EXPECT_EQ(catalog->at(3), catalog->at(4));
    // Equal in content to the result of the direct call, though the catalogue made its own.
    EXPECT_EQ(*catalog->at(3), *twin);
    EXPECT_FALSE(catalog->contains(5));
    EXPECT_TRUE(catalog->at(6)->entries.empty());
    t.actor(7, "e", 0x0009, {});
    const auto failed = moveset::equipment_catalog(t.registry, t.weapons, t.image, sources.read_model);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Unsupported articulated imported weapon: pair");

    // An articulated weapon on a kept kind fails the whole moveset load.
    t.actor(0, "vendaryo", 0x0009, {{0x000, 1}});
    EXPECT_EQ(t.build().error(), "Unsupported articulated imported weapon: pair");
}

TEST(Morvek2Moveset, ProxyWeaponsHeroStemsAndActions) {
    m2::weapons::Weapons w;
    w.parts = {{.id = 0x0201, .model = "nagi"}, {.id = 0x0001, .model = "nagi"}, {.id = 0x0002, .model = "ken"},
               {.id = 0x0002, .model = "long_yari"}, {.id = 0x0003, .model = "ken"}, {.id = 0x0204}};
    // The same model under 0x0201 and 0x0001 gives 4 and 34, so the layout in the high byte
    // matters along with the name.
    EXPECT_EQ(moveset::proxy_weapon(0x0201, w), 4);
    EXPECT_EQ(moveset::proxy_weapon(0x0001, w), 34);
    // This id has two rows, and the long weapon in the second decides; stopping at the first would
    // give 19.
    EXPECT_EQ(moveset::proxy_weapon(0x0002, w), 34);
    EXPECT_EQ(moveset::proxy_weapon(0x0003, w), 19);
    EXPECT_EQ(moveset::proxy_weapon(0x0204, w), 2);  // no named part
    EXPECT_EQ(moveset::proxy_weapon(0x0777, w), 2);

    // Matching goes by the start of the name and by case. The bare start "bren" is not enough:
    // "brenomar" is hero 2 but "bren2" is nobody.
    for (const auto& [stem, hero] : std::vector<std::pair<std::string, std::optional<int16_t>>>{
             {"venda", 0}, {"vendaryo", 0}, {"quira", 1}, {"quiraa", 1}, {"brena", 2}, {"brena_m", 2},
             {"brenomar", 2}, {"VENDA", std::nullopt}, {"bren2", std::nullopt}, {"", std::nullopt}}) {
        EXPECT_EQ(moveset::hero(stem), hero) << stem;
    }

    m2::registry::Registry r;
    r.actors.push_back({.kind = 3, .motions = {{0x900, 1}}});
    r.motions = {{0x901, 2}};  // shared
    // Action 0x700 is found through the kind's own row and 0x701 through the shared list; 0x702 is
    // in neither.
    EXPECT_TRUE(moveset::character_action_exists(r, 3, 0x700));
    EXPECT_TRUE(moveset::character_action_exists(r, 3, 0x701));
    EXPECT_FALSE(moveset::character_action_exists(r, 3, 0x702));
    EXPECT_FALSE(moveset::character_action_exists(r, 3, 0x123));  // not in the table
}

// The same tables must give the same movesets twice, so nothing may depend on state left behind by
// an earlier build.
TEST(Morvek2Moveset, VoicesAndTwoBuildsAlike) {
    Tables t = attack_tables(0, 2);
    t.actor(3, "guard", kSword, {{0x900, 0xbc}, {0x000, 0x61}});
    auto voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();
    // Only kind 3 gets a voice, and hero 0 must come out without one.
    t.voices[3] = voice;
    const auto one = t.build();
    const auto two = t.build();
    ASSERT_TRUE(one.ok() && two.ok());
    ASSERT_EQ(one->size(), 2u);
    // Compares the contents, since the two builds own separate objects.
    for (const auto& [c, m] : *one) EXPECT_EQ(*m, *two->at(c)) << c;
    EXPECT_FALSE(of(*one, 0).voice);
    ASSERT_TRUE(of(*one, 3).voice);
    EXPECT_EQ(*of(*one, 3).voice, voice);
    // One weapon model across the kinds of a load.
    EXPECT_EQ(of(*one, 0).weapons.entries[0].model, of(*one, 3).weapons.entries[0].model);
}

// Which body's moveset the settings select. An explicit choice that cannot be met is an error,
// whereas falling back on the player's model yields none when that body is unknown or has no
// moveset.
TEST(Morvek2Moveset, TheLibraryMovesetTheSettingsChoose) {
    namespace library = morvek_pc::visuals::appearance::library;
    library::Library l;
    library::Body own;
    own.key = "disc:16";
    own.model_path = "HUMAN/BUSI.MAD";
    own.character = morvek_assets::executable::Character{.kind = 16};
    library::Body imported;
    imported.key = "morvek2:tora";
    imported.model_path = "morvek2/actors/tora";
    // An empty moveset is enough here, because the choice depends on its presence and not on what
    // it holds.
    imported.imported = std::make_shared<const moveset::Imported>();
    library::Body borrowed = imported;  // a second-game body with a row but no moveset of its own
    borrowed.key = "morvek2:cat";
    borrowed.model_path = "morvek2/actors/cat";
    borrowed.imported.reset();
    borrowed.character = own.character;
    for (const library::Body& b : {own, imported, borrowed}) {
        // The index stores positions, so the size has to be taken before the body is appended.
        l.index[b.key] = l.bodies.size();
        l.bodies.push_back(b);
    }
    struct Case {
        bool on;
        const char* moveset;
        const char* player;
        const char* chosen;  // key, "" for none, or the error
        bool error;
    };
    const Case cases[] = {
        {false, "disc:16", "disc:16", "", false},
        {true, "", "disc:16", "disc:16", false},
        {true, "", "morvek2:tora", "morvek2:tora", false},
        {true, "morvek2:tora", "disc:16", "morvek2:tora", false},
        {true, "", "unknown", "", false},
        {true, "", "morvek2:cat", "", false},
        {true, "unknown", "disc:16", "Moveset unavailable: unknown", true},
        {true, "morvek2:cat", "disc:16", "Moveset unavailable: morvek2:cat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.moveset << " " << c.player);
        morvek_pc::settings::Settings s;
        s.model_moveset = c.on;
        s.moveset_model = c.moveset;
        s.player_model = c.player;
        const auto got = l.moveset(s);
        if (c.error) {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.chosen);
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error();
        // A successful result may still hold no body, which the table writes as an empty key.
        EXPECT_EQ(*got ? (*got)->key : std::string(), c.chosen);
    }
    EXPECT_EQ(l.bodies[0].moveset_character(), own.character);
    EXPECT_EQ(l.bodies[1].moveset_character(), morvek_assets::executable::Character{});
    // This body does have a character row, yet offers no moveset character, in line with the
    // refusal of its key above.
    EXPECT_FALSE(l.bodies[2].moveset_character());
}

}  // namespace morvek2_moveset_test
