/*
 * Checks the actor record: its field order, its binary and JSON forms, its deep copy and a few
 * element-wise helpers. Both forms follow the field list that Actor::fields visits, so that order
 * is part of the storage format. offset_of walks the same list to find where a field's bytes
 * begin, and the tests use it to compare or spoil single bytes of an encoded actor. An offset
 * holds for the actor it was computed from, since integers take a varying number of bytes.
 */
#include "core/actor/actor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::actor {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;
using morvek_test::full_actor;

// Where a field's bytes begin in a record's stored form.
template <class R>
size_t offset_of(const R& a, std::string_view name) {
    // Writes the fields before the named one and returns how many bytes they took. Fields are
    // stored back to back with no header, so that count is the offset. Pass the actor in the same
    // state in which it is encoded.
    codec::Writer w;
    bool found = false;
    R::fields(a, [&](const char* key, const auto& field) {
        if (key == name) found = true;
        if (!found) codec::write(w, field);
    });
    // An unknown name would have written the whole record and returned its size.
    EXPECT_TRUE(found) << name;
    return w.bytes.size();
}

std::vector<std::string> field_names() {
    std::vector<std::string> names;
    const Actor a;
    Actor::fields(a, [&](const char* key, const auto&) { names.emplace_back(key); });
    return names;
}

// Moving, adding or dropping a field shifts the stored bytes of those after it; renaming one
// changes its JSON key.
TEST(Actor, FieldsInStoredOrder) {
    const std::vector<std::string> want = {
        "id", "root_model", "models", "part_matrices", "render_mask", "draw_fog", "kind", "script_kind",
        "sound_kind", "mesh_kind", "drawn_mesh_kind", "definition", "position", "previous", "velocity",
        "rotation", "health", "invulnerable", "sheathing", "bleeding", "severed", "moveset_variant", "pose_swap",
        "motion_table", "max_health", "attribute", "status", "scripted", "map", "pad", "motion", "hit_actor",
        "home", "target_model", "think", "behavior_overrides", "brain", "attack_clock", "evasion_clock",
        "recruitment", "heard_alert", "encounters", "active_item", "inventory", "aiming", "attack", "patrol",
        "weapons", "draw_style", "imported_moveset", "hitboxes", "trails"};
    EXPECT_EQ(field_names(), want);
}

TEST(Actor, RosterSlotAndFixedArrays) {
    const Actor a = full_actor(6);
    const Bytes body = codec::encode(a);
    EXPECT_EQ(codec::encode(std::optional<Actor>{}), (Bytes{0}));
    Bytes slot = {1};
    slot.insert(slot.end(), body.begin(), body.end());
    EXPECT_EQ(codec::encode(std::optional<Actor>(a)), slot);

    // Fixed arrays carry no length: the inventory is its 25 bytes.
    const size_t inventory = offset_of(a, "inventory");
    EXPECT_EQ(offset_of(a, "aiming") - inventory, 25u);
    EXPECT_EQ(Bytes(body.begin() + inventory, body.begin() + inventory + 3), (Bytes{0, 3, 6}));
    // home is two zig-zag values with no count: 1000 -> 0xD0 0x0F, -3800 -> 0xAF 0x3B.
    const size_t home = offset_of(a, "home");
    // Zig-zag maps 1000 to 2000, which is 15 * 128 + 80: 80 with the continue bit is 0xD0, then
    // comes 0x0F. -3800 maps to 2 * 3800 - 1 = 7599.
    EXPECT_EQ(Bytes(body.begin() + home, body.begin() + home + 4), (Bytes{0xD0, 0x0F, 0xAF, 0x3B}));
}

TEST(Actor, WeaponSlotsAndDrawStyle) {
    Actor a;
    const size_t weapons = offset_of(a, "weapons");
    EXPECT_EQ(offset_of(a, "draw_style") - weapons, 5u);  // five empty slots, one byte each

    a.weapons[1] = weapon::Weapon{7, 3};
    a.draw_style = Draw::Twin;
    const Bytes body = codec::encode(a);
    // Twelve zig-zag values: nine matrix entries, with 4096 as one, and three zeros of
    // translation. 4096 becomes 8192, which is stored as 0x80 0x40.
    const Bytes identity = {0x80, 0x40, 0, 0, 0, 0x80, 0x40, 0, 0, 0, 0x80, 0x40, 0, 0, 0};
    // Slot 0 is empty. Slot 1 has its presence byte, then 7 in zig-zag as 14, and 3 as it stands.
    Bytes want = {0, 1, 14, 3};
    want.insert(want.end(), identity.begin(), identity.end());
    want.insert(want.end(), {2, 0, 0, 0, 1, 2});  // grip 2 at attachment, slots 2 to 4, then draw_style
    EXPECT_EQ(Bytes(body.begin() + offset_of(a, "weapons"), body.begin() + offset_of(a, "imported_moveset")), want);

    a.draw_style.reset();
    const Bytes none = codec::encode(a);
    EXPECT_EQ(none[offset_of(a, "draw_style")], 0);
}

TEST(Actor, RoundTripKeepsEveryField) {
    const Actor a = full_actor(20);
    auto back = codec::decode<Actor>(codec::encode(a));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, a);
    EXPECT_EQ(back->motion_table, a.motion_table);  // pairs in their own order, not sorted
    EXPECT_EQ(back->trails[1]->world[2], a.trails[1]->world[2]);
}

TEST(Actor, RefusesBadBytes) {
    // Fields spoiled below are first given values of known width. An empty script_kind is a single
    // presence byte, and a default think has its search index three bytes in.
    Actor a = full_actor(3);
    a.status = state::State::Dead;
    a.recruitment = ai::Recruitment::Available;
    a.draw_style = Draw::Fixed;
    a.script_kind = std::nullopt;
    a.think = {};
    const Bytes valid = codec::encode(a);
    const size_t draw_style = offset_of(a, "draw_style");
    const size_t trails = offset_of(a, "trails");
    // The first trail's count, after its presence byte.
    const size_t trail_count = trails + 1 + offset_of(*a.trails[0], "count");
    // If the layout shifts, this stops the test before it spoils some other byte.
    ASSERT_EQ(valid[trail_count], 3);
    morvek_test::expect_refused<Actor>(
        valid, {
                   {"draw_fog 2", offset_of(a, "draw_fog"), 2, "Invalid bool byte 2"},
                   {"script_kind presence 2", offset_of(a, "script_kind"), 2, "Invalid option byte 2"},
                   {"status 19", offset_of(a, "status"), 19, "Unknown variant index 19"},
                   {"recruitment 4", offset_of(a, "recruitment"), 4, "Unknown variant index 4"},
                   {"draw_style 3", draw_style + 1, 3, "Unknown variant index 3"},
                   {"think idle 10", offset_of(a, "think"), 10, "Unknown variant index 10"},
                   {"think search 6", offset_of(a, "think") + 3, 6, "Unknown variant index 6"},
                   {"weapon presence 2", offset_of(a, "weapons"), 2, "Invalid option byte 2"},
                   {"trail count 10", trail_count, 10, "Trail count 10 above 9"},
               });
}

TEST(Actor, EveryTruncationEndsEarly) {
    morvek_test::expect_truncations_end_early<Actor>(codec::encode(full_actor(5)));
}

TEST(Actor, CloneSharesNothing) {
    Actor source = full_actor(8);
    const Actor before = source;
    const Actor copy = source.clone();
    EXPECT_EQ(copy, source);

    // The changes below reach into nested containers and optional parts of source; storage shared
    // with copy would show them there.
    source.models.erase(source.models.begin() + 2);
    source.part_matrices.edit().pop_back();
    source.motion_table.edit().erase(source.motion_table.edit().begin());
    source.patrol->points.pop_back();
    source.sheathing->attacks.erase(source.sheathing->attacks.begin());
    source.trails.edit()[0]->count = 0;
    EXPECT_EQ(copy, before);
    // If before and copy shared storage with each other as well as with source, they would still
    // be equal, so the old counts are also checked as plain numbers.
    EXPECT_EQ(copy.models.size(), 8u);
    EXPECT_EQ(copy.motion_table->front(), (std::pair<int16_t, size_t>{0x0703, 50}));
    EXPECT_EQ(copy.patrol->points.size(), 4u);
    EXPECT_EQ(copy.sheathing->attacks.size(), 2u);
}

TEST(Actor, ElementWiseMappings) {
    // Halving rounds down, not toward zero: -3 gives -2 and -1 stays -1, where division by 2 would
    // give -1 and 0.
    EXPECT_EQ(halve(std::array<int32_t, 3>{-3, 5, -8}), (std::array<int32_t, 3>{-2, 2, -4}));
    EXPECT_EQ(halve(std::array<int32_t, 3>{INT32_MIN, INT32_MAX, -1}),
              (std::array<int32_t, 3>{INT32_MIN / 2, INT32_MAX / 2, -1}));
    EXPECT_EQ(halve(std::array<int16_t, 3>{-3, 5, -8}), (std::array<int16_t, 3>{-2, 2, -4}));
    EXPECT_EQ(halve(std::array<int16_t, 3>{-32768, 32767, 1}), (std::array<int16_t, 3>{-16384, 16383, 0}));

    struct Scale {
        std::array<int16_t, 2> v;
        int16_t factor;
        std::array<int32_t, 2> want;
    };
    // The factor is divided by 4, rounding down, before the product is formed: -5 becomes -2, so
    // 100 gives -200, and 3 becomes 0. Multiplying first would give -125 for -5. The largest
    // product, 32,768 * 8192 = 268,435,456, fits 32 bits.
    const Scale scales[] = {{{100, -100}, -5, {-200, 200}},
                            {{100, -100}, 7, {100, -100}},
                            {{100, -100}, 3, {0, 0}},
                            {{-32768, 32767}, 32767, {-32768 * 8191, 32767 * 8191}},
                            {{-32768, 1}, -32768, {-32768 * -8192, -8192}}};
    for (const Scale& s : scales) EXPECT_EQ(scale(s.v, s.factor), s.want) << s.factor;

    morvek_assets::weapon::Hitbox h0, h1;
    h0.model = 1;
    h1.model = 2;
    const std::vector<Hitbox> table = {h0, h1};
    using Indices = std::array<std::optional<size_t>, 2>;
    using Hitboxes = std::array<std::optional<Hitbox>, 2>;
    EXPECT_EQ(hitboxes_of(Indices{size_t(1), size_t(0)}, table), (Hitboxes{h1, h0}));
    // An index past the table gives an empty entry, just like a missing index. SIZE_MAX would slip
    // past a bound that adds 1 to the index, as the sum wraps to 0.
    EXPECT_EQ(hitboxes_of(Indices{size_t(2), std::nullopt}, table), (Hitboxes{}));
    EXPECT_EQ(hitboxes_of(Indices{SIZE_MAX, size_t(1)}, table), (Hitboxes{std::nullopt, h1}));

    using Contacts = std::array<std::optional<Contact>, 2>;
    const Contacts contacts = {std::nullopt, Contact{3, h1}};
    EXPECT_EQ(contact_hitboxes(contacts), (Hitboxes{std::nullopt, h1}));

    Actor a;
    a.models = {20, 21, 22, 23};
    using Models = std::array<std::optional<size_t>, 2>;
    EXPECT_EQ(a.contact_models(contacts), (Models{std::nullopt, size_t(23)}));
    // A contact's first member indexes models: 4 is past the four entries and gives none, 0 gives
    // 20.
    EXPECT_EQ(a.contact_models(Contacts{Contact{4, h0}, Contact{0, h0}}), (Models{std::nullopt, size_t(20)}));
    EXPECT_EQ(a.part_model(3), size_t(23));
    EXPECT_EQ(a.part_model(4), std::nullopt);
    EXPECT_EQ(a.part_model(SIZE_MAX), std::nullopt);
}

TEST(Actor, JsonForm) {
    Actor a = full_actor(3);
    a.status = state::State::unsupported(-2);
    const codec::Json j = codec::to_json(a);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    // The comparison includes order, so the JSON object has to keep its keys as they were added
    // rather than sort them.
    EXPECT_EQ(keys, field_names());
    EXPECT_EQ(j["status"], codec::Json::parse(R"({"Unsupported": -2})"));
    EXPECT_EQ(j["draw_style"], "Single");
    EXPECT_EQ(j["recruitment"], "Requested");
    EXPECT_EQ(j["hitboxes"], codec::Json::parse("[5, 6]"));
    EXPECT_EQ(j["severed"]["parent"], 12);
    EXPECT_EQ(j["sheathing"]["attacks"][0]["contacts"], codec::Json::parse("[null, null]"));

    // A status has two JSON forms, an object that carries the number of an unsupported state and a
    // plain name. Both must read back.
    for (const state::State s : {state::State::unsupported(-2), state::State(state::State::Walk)}) {
        a.status = s;
        auto back = codec::read_json<Actor>(std::string_view(codec::compact(codec::to_json(a))));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, a);
    }
    EXPECT_EQ(codec::to_json(state::State(state::State::Walk)), "Walk");

    // A stored trail count past the history is refused in JSON too.
    codec::Json bad = codec::to_json(a);
    // The text is still well formed and 10 is an ordinary integer, so the refusal comes from the
    // trail's own limit.
    bad["trails"][0]["count"] = 10;
    const auto refused = codec::read_json<Actor>(std::string_view(codec::compact(bad)));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Trail count 10 above 9"), std::string::npos) << refused.error();
    EXPECT_NE(codec::read_json<state::State>(std::string_view(R"("Sleep")")).error().find("unknown variant `Sleep`"),
              std::string::npos);
}

}  // namespace
}  // namespace morvek_core::actor
