// Item use by actors: the press that takes an item and starts its use
// motion, what using each item leaves in the item table, the item handler's
// actions and the nearest actor a teleport moves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/teleport.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/move_bodies/item_state.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;
using morvek_core::math::Vector3;

// Plays two parts below: passed as the buttons of an item call it is the press, and stored in
// pad.previous it marks triangle as already down, so the same call then counts as held.
constexpr uint16_t kTriangle = m2::input::kTriangle;

// --- Taking an item ----------------------------------------------------------

TEST(ItemPress, TakesTheSelectedItemAndStartsItsUseMotion) {
    // The defaults describe an idle hero with two of item 6 and triangle freshly pressed, and an
    // outcome where nothing happened: both still there, no item active, the request untouched and
    // no sound. A row therefore names only what differs from that, and a forgotten expectation
    // shows up as a failure.
    struct Case {
        const char* name;
        size_t slot = kControlHeroSlot;
        bool bandage = false;
        bool bleeding = false;  // an open wound and a bandage in stock
        bool phase = false;
        int16_t mode = 0;
        uint16_t action = 0x0000;  // the request's, and the motion playing
        int16_t frame = 0;
        uint8_t item = 6;
        uint8_t count = 2;
        bool press = true;
        // Expected.
        uint8_t left = 2;  // the item's count after
        uint8_t active = 0;
        // The second number is the request's kind. Kind 2 goes with a use motion that has already
        // been started on the actor, which the loop checks; kind 1 is what the idle and walking
        // rows expect.
        Request request{0x0000, 1};
        Strings events = {};
        bool bandaged = false;
    };
    // Walking behaves differently from standing. With action 0x0003 and three shuriken the item is
    // taken without a fresh press, so 3 becomes 2 and the request turns into 0x0803 with kind 1.
    // At frame 10 the same walk takes nothing and keeps its own request. The bandage rows change
    // one condition at a time around the row that succeeds: wound, press, camera mode, phase flag
    // and actor.
    const Case cases[] = {
        {.name = "a grenade", .left = 1, .active = 6, .request = {0x0805, 2}},
        {.name = "a guard's grenade", .slot = kControlGuardSlot, .left = 1, .active = 6, .request = {0x0805, 2}},
        {.name = "the hook is never used up", .item = 0, .count = 1, .left = 1, .request = {0x0802, 2}},
        {.name = "item 3 only made active", .item = 3, .count = 4, .left = 4, .active = 3},
        {.name = "item 19 only made active", .item = 19, .count = 1, .left = 1, .active = 19},
        {.name = "item 20 only made active", .item = 20, .count = 2, .left = 2, .active = 20},
        {.name = "held, not pressed", .press = false},
        {.name = "empty: the player hears it", .count = 0, .left = 0, .events = {"ItemSound(EmptyInventory)"}},
        {.name = "empty: a guard says nothing", .slot = kControlGuardSlot, .count = 0, .left = 0},
        {.name = "phase: anything but the hook", .phase = true, .events = {"ItemSound(Unavailable)"}},
        {.name = "phase: unpressed is silent", .phase = true, .press = false},
        {.name = "phase: the hook", .phase = true, .item = 0, .count = 1, .left = 1, .request = {0x0802, 2}},
        {.name = "walking with shuriken, unpressed",
         .action = 0x0003, .item = 4, .count = 3, .press = false, .left = 2, .active = 4, .request = {0x0803, 1}},
        {.name = "walking ready with caltrops",
         .action = 0x0103, .item = 5, .count = 1, .left = 0, .active = 5, .request = {0x0806, 1}},
        {.name = "walking past the overlay frames", .action = 0x0003, .frame = 10, .item = 5, .request = {0x0003, 1}},
        {.name = "walking without shuriken", .action = 0x0003, .item = 4, .count = 0, .left = 0,
         .request = {0x0003, 1}, .events = {"ItemSound(EmptyInventory)"}},
        {.name = "bandage", .bandage = true, .bleeding = true, .events = {"Sound(5)"}, .bandaged = true},
        {.name = "bandage unpressed", .bandage = true, .bleeding = true, .press = false},
        {.name = "bandage without a wound", .bandage = true, .events = {"ItemSound(Unavailable)"}},
        {.name = "bandage while aiming", .bandage = true, .bleeding = true, .mode = 20,
         .events = {"ItemSound(Unavailable)"}},
        {.name = "bandage in aim mode 6", .bandage = true, .bleeding = true, .mode = 6,
         .events = {"ItemSound(Unavailable)"}},
        {.name = "bandage under the phase flag", .bandage = true, .bleeding = true, .phase = true,
         .events = {"ItemSound(Unavailable)"}},
        {.name = "a guard ignores the bandage", .slot = kControlGuardSlot, .bandage = true, .left = 1, .active = 6,
         .request = {0x0805, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = item_world();
        m2::actor::Actor& a = w.actor(c.slot);
        // Action 0 keeps the motion the world gave the actor, so only the walking rows have to
        // load another one first.
        if (c.action != 0) {
            ASSERT_TRUE(a.change_motion(int16_t(c.action), 1, w.tables()).ok());
        }
        // Written after the motion change, so that the call sees the row's frame whatever frame
        // the change itself leaves behind.
        a.motion.frame = c.frame;
        // Only the stock and the selected item are given. The active item stays at its default,
        // which lets the later comparison show whether the call made the item active.
        a.inventory = inventory_of({{c.item, c.count}}, c.item);
        if (c.bleeding) {
            // The wound is an optional part of the actor, so it has to exist before its fields can
            // be written. Rows without a wound leave it empty.
            a.bleeding.emplace();
            a.bleeding->active = true;
            a.bleeding->bandages = 1;
        }
        // A press is a change from up to down. With 0 here the triangle passed below is new; with
        // kTriangle here it was already down, so it is only held.
        a.pad.previous = c.press ? 0 : kTriangle;
        w.world.controls.hud.bandage_selected = c.bandage;
        w.world.camera.mode = c.mode;
        // Remembered so the end of the loop can prove that taking an item draws no random numbers.
        // An extra draw would shift every later random result of the world.
        const uint64_t draws = w.world.random.calls;
        ControlRecord sink;
        auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, c.slot, sink, {});
        // Starts out as the motion already playing with kind 1, and the call rewrites it in place.
        // A row that expects no use gets this same value back.
        Request request{c.action, 1};
        ASSERT_TRUE(driver.context.item(a, request, kTriangle, c.phase, w.tables(), w.world.random).ok());
        EXPECT_EQ(a.inventory.count(m2::inventory::Item{c.item}), c.left);
        EXPECT_EQ(a.inventory.active.number, c.active);
        EXPECT_EQ(request, c.request);
        // For kind 2 the request alone is not enough: the actor must already be playing the use
        // motion when the call returns.
        if (c.request.kind == 2) {
            EXPECT_EQ(uint16_t(a.motion.action), c.request.action) << "the use motion plays";
        }
        EXPECT_EQ(sink_texts(sink), c.events);
        // The wound is only looked at where the row created one, because reading through an empty
        // optional is undefined. A bandage that worked shows as the wound no longer being active.
        if (c.bleeding) {
            EXPECT_EQ(!a.bleeding->active, c.bandaged);
        }
        EXPECT_EQ(w.world.random.calls, draws);
    }
}

// --- Using an item ----------------------------------------------------------

namespace it = m2::items;
using Driver = m2::world::controls::Driver<ControlRecord>;

// The visitor is called with a const reference, so the type has to be decayed before its static
// name can be read. The name belongs to the type held by the variant and not to the entry's
// values.
std::string_view kind_name(const it::Entry& entry) {
    return std::visit([](const auto& k) { return std::decay_t<decltype(k)>::variant_name; }, entry.state);
}
// Names come out in table order, so comparing against a list checks order and number as well as
// kinds: four caltrops must give four names.
std::vector<std::string> kinds(const it::Items& items) {
    std::vector<std::string> out;
    for (const it::Entry& e : items.entries) out.emplace_back(kind_name(e));
    return out;
}

// The hero's rig follows it to `at`.
void move_hero(ControlWorld& w, const Vector3<int32_t>& at) {
    // Position and rig are two separate records. Changing the position alone would leave the hand
    // joints behind, and a throw would still start from the old place.
    m2::actor::Actor& a = w.actor(kControlHeroSlot);
    a.position = at;
    m2::rig::Rig& rig = w.world.instances[kControlHeroSlot].rig;
    // The root's local matrix is rebuilt from the actor's unchanged rotation and its new position,
    // the state from which joint_at then finds the joints in the world.
    w.world.scene.models[rig.root].set_local(
        morvek_core::math::Matrix{w.tables().math.rotate_yxz(a.rotation), a.position});
}

// Gives the joint's place in the world rather than relative to its parent. The checks call it
// after the use, so the result already includes anything a row's setup moved.
Vector3<int32_t> joint_at(ControlWorld& w, size_t joint) {
    const m2::rig::Rig& rig = w.world.instances[kControlHeroSlot].rig;
    return w.world.scene.world(rig.joints.at(joint)).value().translation;
}

TEST(ItemUse, EachItemInsertsItsEntries) {
    // Directions are fixed point with 4096 standing for 1, so this is one full unit toward -z.
    static constexpr Vector3<int32_t> kAhead{0, 0, -4096};
    // A spot the rows use for having no ground beneath the hero. Each item answers that
    // differently: grenades start at the thrower, placed smoke is lost, mines and markers come
    // back.
    static constexpr Vector3<int32_t> kOffStage{40000, 0, 0};
    struct Case {
        const char* name;
        uint8_t item;
        uint16_t motion = 0x0000;
        // The direction is handed to the use separately from where the camera looks. Without one,
        // a throw from against the wall takes the view instead, smoke is placed, and an ordinary
        // grenade or dart is an error.
        std::optional<Vector3<int32_t>> direction = kAhead;
        std::function<void(ControlWorld&)> setup = [](ControlWorld&) {};
        // Null means the use must succeed. Otherwise the text is compared exactly, and neither the
        // entries nor the check of that row are looked at.
        const char* error = nullptr;
        std::vector<std::string> entries = {};
        Strings events = {};
        std::function<void(ControlWorld&)> check = [](ControlWorld&) {};
    };
    // The return type is spelled out because a plain lambda would return a copy of the grenade.
    // std::get throws if the newest entry is some other kind, so a wrong entry cannot be read as a
    // grenade.
    const auto grenade = [](ControlWorld& w) -> const it::grenade::Grenade& {
        return std::get<it::grenade::Grenade>(w.world.items.entries.back().state);
    };
    const Case cases[] = {
        {.name = "a grenade along the direction from the throwing hand",
         .item = 6,
         .entries = {"Grenade"},
         .check =
             [&](ControlWorld& w) {
                 const auto& g = grenade(w);
                 EXPECT_EQ(g.flight.speed, 300);
                 EXPECT_EQ(g.flight.gravity, 16);
                 // The direction scaled by the speed: -4096 * 300 >> 12 = -300 along z, with
                 // nothing added upward.
                 EXPECT_EQ(g.flight.velocity, (Vector3<int32_t>{0, 0, -300}));
                 // The flight and the drawn transform must both begin at joint 11, otherwise the
                 // model would appear somewhere other than where the flight starts.
                 EXPECT_EQ(g.flight.position, joint_at(w, 11));
                 EXPECT_EQ(g.transform.translation, joint_at(w, 11));
                 EXPECT_EQ(g.owner, kControlHeroSlot);
                 EXPECT_TRUE(g.visible);
             }},
        {.name = "a grenade from against the wall: the view turned aside, from the other hand",
         .item = 6,
         .motion = 0x0310,
         .direction = std::nullopt,
         .entries = {"Grenade"},
         .check =
             [&](ControlWorld& w) {
                 const auto& g = grenade(w);
                 // Half the speed of the free throw, although the item is the same. Only the
                 // motion the hero is playing differs, together with the absent direction.
                 EXPECT_EQ(g.flight.speed, 150);
                 // (0, -4096) turned: (1024, -3840), normalised and scaled by 150.
                 const Vector3<int32_t> unit =
                     w.tables().math.normalized_components(Vector3<int16_t>{1024, 0, -3840});
                 // The multiplication comes before the shift, and the shift rounds negative values
                 // downward. The result is about (38, 0, -145). The unit vector is taken from the
                 // game's own tables so that their rounding is part of the expectation.
                 EXPECT_EQ(g.flight.velocity, (Vector3<int32_t>{unit.x * 150 >> 12, 0, unit.z * 150 >> 12}));
                 const Vector3<int32_t> hand = joint_at(w, 5);
                 const Vector3<int32_t> at = w.actor(kControlHeroSlot).position;
                 // The start lies twice as far from the thrower as the hand does, on the same line
                 // and at the hand's height. With the thrower at x = 100 and the hand at x = 130
                 // it is 2 * 130 - 100 = 160.
                 EXPECT_EQ(g.flight.position, (Vector3<int32_t>{2 * hand.x - at.x, hand.y, 2 * hand.z - at.z}));
             }},
        {.name = "a grenade without ground under the hand starts at the thrower",
         .item = 6,
         .setup = [&](ControlWorld& w) { move_hero(w, kOffStage); },
         .entries = {"Grenade"},
         .check = [&](ControlWorld& w) { EXPECT_EQ(grenade(w).flight.position, kOffStage); }},
        {.name = "a grenade needs a direction", .item = 6, .direction = std::nullopt,
         .error = "Missing Morvek 2 grenade direction"},
        {.name = "a sleeping bomb falls at half the gravity",
         .item = 18,
         .entries = {"SleepBomb"},
         .check =
             [](ControlWorld& w) {
                 const auto& b = std::get<it::sleep_bomb::SleepBomb>(w.world.items.entries.back().state);
                 // The grenade above has 16 here. The speed stays the same, so the bomb differs in
                 // how quickly it drops and not in how it is thrown.
                 EXPECT_EQ(b.flight.gravity, 8);
                 EXPECT_EQ(b.flight.speed, 300);
             }},
        {.name = "smoke thrown from against the wall",
         .item = 10,
         .motion = 0x0311,
         .direction = std::nullopt,
         .entries = {"Smoke"},
         .check =
             [](ControlWorld& w) {
                 EXPECT_EQ(std::get<it::smoke::Smoke>(w.world.items.entries.back().state).flight.speed, 150);
             }},
        {.name = "smoke placed", .item = 10, .direction = std::nullopt, .entries = {"Smoke"}},
        {.name = "smoke placed without ground is spent", .item = 10, .direction = std::nullopt,
         .setup = [&](ControlWorld& w) { move_hero(w, kOffStage); }},
        {.name = "four caltrops", .item = 5, .entries = {"Caltrop", "Caltrop", "Caltrop", "Caltrop"}},
        {.name = "a mine", .item = 7, .direction = std::nullopt, .entries = {"Mine"}},
        {.name = "a mine without ground is refunded",
         .item = 7,
         .direction = std::nullopt,
         .setup = [&](ControlWorld& w) { move_hero(w, kOffStage); },
         .events = {"SoundPosition"},
         .check =
             [](ControlWorld& w) {
                 // The use itself does not take the item; the press does, and this test skips the
                 // press. The single mine in stock therefore becomes 1 + 1 = 2 when it is handed
                 // back.
                 EXPECT_EQ(w.actor(kControlHeroSlot).inventory.counts[7], 2);
             }},
        {.name = "darts trail a ribbon",
         .item = 8,
         .entries = {"Dart"},
         .check = [](ControlWorld& w) { EXPECT_EQ(w.world.effects.effects.size(), 1u); }},
        {.name = "darts need a direction", .item = 8, .direction = std::nullopt,
         .error = "Missing Morvek 2 dart direction"},
        {.name = "rice", .item = 11, .direction = std::nullopt, .entries = {"Rice"}},
        {.name = "the first marker colour free",
         .item = 12,
         .direction = std::nullopt,
         .setup = [](ControlWorld& w) { w.world.items.markers = {7, std::nullopt, 9, std::nullopt, std::nullopt}; },
         .entries = {"Marker"},
         .check =
             [](ControlWorld& w) {
                 const it::Entry& e = w.world.items.entries.back();
                 // Slots 0 and 2 are taken, so the lowest empty one is 1. The colour is that
                 // slot's index.
                 EXPECT_EQ(std::get<it::marker::Marker>(e.state).color, 1);
                 // The slot holds the model number of the new entry, which is how the five slots
                 // tell which markers are placed. A full set of slots leaves no colour, and the
                 // sixth marker is then lost without a refund.
                 EXPECT_EQ(w.world.items.markers[1], e.model);
             }},
        {.name = "a sixth marker is spent",
         .item = 12,
         .direction = std::nullopt,
         .setup = [](ControlWorld& w) { w.world.items.markers = {1, 2, 3, 4, 5}; },
         .check = [](ControlWorld& w) { EXPECT_EQ(w.actor(kControlHeroSlot).inventory.counts[12], 1); }},
        {.name = "a marker without a floor is taken back",
         .item = 12,
         .direction = std::nullopt,
         .setup = [&](ControlWorld& w) { move_hero(w, kOffStage); },
         .events = {"SoundPosition"},
         .check =
             [](ControlWorld& w) {
                 // Refunded like the mine without ground, from 1 to 2. The failed placement must
                 // also leave no trace behind, which the next two checks cover: the colour slot is
                 // empty again and the model has gone back to the free list.
                 EXPECT_EQ(w.actor(kControlHeroSlot).inventory.counts[12], 2);
                 EXPECT_EQ(w.world.items.markers[0], std::nullopt);
                 EXPECT_EQ(w.world.items.free.size(), 1u) << "its model freed";
             }},
        {.name = "invisibility",
         .item = 13,
         .direction = std::nullopt,
         .entries = {"Invisibility"},
         .check =
             [](ControlWorld& w) {
                 // The use raises the world's script value to 1. The next row begins at 2 and must
                 // stay at 2 with no entry added, so a running phase is not started over.
                 EXPECT_EQ(w.world.script, 1);
                 EXPECT_EQ(w.world.effects.effects.size(), 1u) << "its ribbon";
             }},
        {.name = "invisibility while the phase runs is spent",
         .item = 13,
         .direction = std::nullopt,
         .setup = [](ControlWorld& w) { w.world.script = 2; },
         .check = [](ControlWorld& w) { EXPECT_EQ(w.world.script, 2); }},
        {.name = "powder and its cloud",
         .item = 14,
         .direction = std::nullopt,
         .entries = {"Powder"},
         .check = [](ControlWorld& w) { EXPECT_FALSE(w.world.effects.effects.empty()); }},
        {.name = "a teleport toward the hostile in view",
         .item = 16,
         .direction = std::nullopt,
         .setup =
             [](ControlWorld& w) {
                 // Both the kind and the flag are needed. TeleportTarget below rejects an actor
                 // that lacks the 0x100000 flag and an actor whose kind is in the wrong group.
                 w.actor(kControlGuardSlot).kind = kControlHostile;
                 w.actor(kControlGuardSlot).flags |= 0x100000;
             },
         .entries = {"Teleport"},
         .check =
             [](ControlWorld& w) {
                 const auto& t = std::get<it::teleport::Teleport>(w.world.items.entries.back().state);
                 // The target is kept as an actor's index, and the paper effect beside it shows
                 // whether one was found: Whirl with a target, Scatter without.
                 EXPECT_EQ(t.target, std::optional<uint64_t>(kControlGuardSlot));
                 EXPECT_EQ(std::get<m2::effects::paper::Paper>(w.world.effects.effects.back()).kind,
                           m2::effects::paper::Kind::Whirl);
             }},
        {.name = "a teleport with nobody to reach",
         .item = 16,
         .direction = std::nullopt,
         .entries = {"Teleport"},
         .check =
             [](ControlWorld& w) {
                 // Finding nobody is not an error. The teleport still enters the table and only
                 // its target stays empty.
                 EXPECT_EQ(std::get<it::teleport::Teleport>(w.world.items.entries.back().state).target, std::nullopt);
                 EXPECT_EQ(std::get<m2::effects::paper::Paper>(w.world.effects.effects.back()).kind,
                           m2::effects::paper::Kind::Scatter);
             }},
        {.name = "a teleport needs the player's third joint",
         .item = 16,
         .direction = std::nullopt,
         .setup = [](ControlWorld& w) { trim_rig(w, kControlHeroSlot, 2); },
         .error = "Missing Morvek 2 teleport joint"},
        {.name = "fire breath", .item = 17, .direction = std::nullopt, .entries = {"FireBreath"}},
        {.name = "a shuriken from the hand", .item = 4, .entries = {"Projectile"}},
        {.name = "the others go to the sink", .item = 15, .direction = std::nullopt, .events = {"UseItem"}},
        {.name = "a hand the rig lacks",
         .item = 6,
         .setup = [](ControlWorld& w) { trim_rig(w, kControlHeroSlot, 6); },
         .error = "Missing Morvek 2 projectile joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets its own world, since a use changes the stock, the item table, the effects
        // and the random numbers, and the next row would otherwise begin with all of that.
        ControlWorld w = item_world();
        m2::actor::Actor& a = w.actor(kControlHeroSlot);
        if (c.motion) {
            ASSERT_TRUE(a.change_motion(int16_t(c.motion), 1, w.tables()).ok());
        }
        // The item is both selected and active, the state a finished press would leave, but its
        // count stays at 1 because no press took one.
        a.inventory = inventory_of({{c.item, 1}}, c.item, c.item);
        // Comes before the row's setup, so that a setup may still change the view or anything else
        // put in place so far.
        look_along(w.world, kAhead);
        // The row's changes have to be in the world before the driver is created over it. The rows
        // that trim the rig rely on the use meeting the shortened one.
        c.setup(w);
        ControlRecord sink;
        Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
        const auto status = driver.context.use_item(a, c.item, c.direction, driver.parts, w.world.random);
        if (c.error) {
            ASSERT_FALSE(status.ok());
            EXPECT_EQ(status.error(), c.error);
            // An error row ends here, so its check does not run. ItemBody further down does it the
            // other way and checks the world after a failure as well.
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(kinds(w.world.items), c.entries);
        Strings heard;
        // Keeps the event's name and drops its values: a text up to the first space or opening
        // bracket. "UseItem { item: ..." becomes "UseItem", and a text with neither is kept whole,
        // because substr accepts npos as a length.
        for (const std::string& e : sink_texts(sink)) heard.push_back(e.substr(0, e.find_first_of(" (")));
        EXPECT_EQ(heard, c.events);
        c.check(w);
    }
}

// --- The nearest actor a teleport reaches -------------------------------------

TEST(TeleportTarget, NearestQualifyingActorWithinRange) {
    using m2::actor::Actor;
    const morvek_core::math::Math& math = control_resources().math;
    // The defaults make an actor that qualifies: living, in group 2 and with the 0x100000 flag. A
    // row then spoils one of these at a time.
    const auto at = [](Vector3<int32_t> p, int16_t kind = 0x20, uint32_t flags = 0x100000) {
        Actor a;
        a.kind = kind;
        a.flags = flags;
        a.position = p;
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Actor> others;  // from index 1; the user is 0, the player 1
        // Counts in the candidate list, where the user comes first. An actor at place i of
        // `others` is therefore candidate i + 1, so the second one listed is 2.
        std::optional<size_t> chosen;
        int32_t range = 16000;
    };
    // The table square root is coarse: the range is what 16000 along x
    // measures, and the first x measured beyond it lies past the range.
    const int32_t range = math.length({16000, 0, 0});
    // A rounded root can give neighbouring lengths the same value, so 16001 may still measure as
    // the range. The loop below steps on until the measured length really is greater.
    int32_t past_range = 16001;
    while (math.length({past_range, 0, 0}) <= range) ++past_range;
    // Only 100 away, so it would win on distance. Choosing the actor at 900 instead proves it was
    // passed over for being dead.
    Actor dead = at({100, 0, 0});
    dead.state = m2::actor::State::Dead;
    // Up is negative y, so -3999 is above the user. The height limit falls between 3999 and 4001,
    // and the rows leave 4000 itself open. The group is the kind's upper hex digit: 0x60 is group
    // 6, 0x05 group 0 and 0x10 group 1. In the rejecting rows the unfit actors are nearer than the
    // one at 900, so distance alone would give the wrong answer.
    const Case cases[] = {
        {"equal distances: the lower index", {at({0, 0, 0}), at({0, 0, 500}), at({500, 0, 0})}, 2},
        {"3999 above qualifies", {at({0, 0, 0}), at({0, -3999, 0})}, 2},
        {"4001 above does not", {at({0, 0, 0}), at({0, -4001, 0})}, std::nullopt},
        {"exactly the range", {at({0, 0, 0}), at({16000, 0, 0})}, 2, range},
        {"past the range", {at({0, 0, 0}), at({past_range, 0, 0})}, std::nullopt, range},
        {"a negative range counts by its size", {at({0, 0, 0}), at({16000, 0, 0})}, 2, -range},
        {"never the player", {at({10, 0, 0})}, std::nullopt},
        {"not the dead", {at({0, 0, 0}), dead, at({900, 0, 0})}, 3},
        {"not the hidden", {at({0, 0, 0}), at({100, 0, 0}, 0x20, 0x100008), at({900, 0, 0})}, 3},
        {"not the unseen", {at({0, 0, 0}), at({100, 0, 0}, 0x20, 0), at({900, 0, 0})}, 3},
        {"not group 6", {at({0, 0, 0}), at({100, 0, 0}, 0x60), at({900, 0, 0})}, 3},
        {"not group 0 or 1", {at({0, 0, 0}), at({100, 0, 0}, 0x05), at({200, 0, 0}, 0x10), at({900, 0, 0})}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Actor user = at({0, 0, 0});
        // Holds pointers into the row and to the local user, which both outlive the call. The
        // order matters, because the indices given to the search refer to it.
        std::vector<const Actor*> candidates{&user};
        for (const Actor& a : c.others) candidates.push_back(&a);
        candidates.push_back(nullptr);  // an index that resolves to nobody
        // The 0 is the user's own index and the 1 the player's. Both stand in the list and must
        // not be chosen: the row with only the player at distance 10 expects no target.
        EXPECT_EQ(it::teleport::nearest(0, user, candidates, 1, c.range, math), c.chosen);
    }
}

// --- The item handler ----------------------------------------------------------

TEST(ItemHandler, CarriesOutEachAction) {
    namespace act = m2::control::item::action;
    using m2::control::item::ItemAction;
    using m2::control::item::ItemRecord;
    // An action can answer in several places, so the check gets all of them: the world, the record
    // that carries values back to the item code, and the request, which Recover rewrites.
    struct Case {
        const char* name;
        ItemAction action;
        std::function<void(ControlWorld&, ItemRecord&)> setup = [](ControlWorld&, ItemRecord&) {};
        Strings events = {};
        const char* error = nullptr;
        std::function<void(ControlWorld&, const ItemRecord&, const Request&)> check =
            [](ControlWorld&, const ItemRecord&, const Request&) {};
    };
    // ASSERT_TRUE returns from the function it stands in, so a failed insert leaves only this
    // lambda. The failure is recorded, but the row goes on without a hook.
    const auto hook = [](ControlWorld& w, it::grapple::State state) {
        it::grapple::Grapple g;
        g.state = state;
        // Three different values, one of them negative, so that swapped axes or a lost sign would
        // show when GrapplePoint copies them into the record.
        g.origin = {5, -6, 7};
        ASSERT_TRUE(w.world.items.insert(g, w.world.scene.models, w.world.collision).ok());
    };
    // The active item decides what Medicine does to the wound: with item 1 active the bleeding
    // stops, with item 15 it goes on.
    const auto wounded = [](ControlWorld& w, uint8_t active) {
        m2::actor::Actor& a = w.actor(kControlHeroSlot);
        a.bleeding.emplace();
        a.bleeding->active = true;
        a.inventory.active = m2::inventory::Item{active};
    };
    // Actions that answer through the record start from a value that is not the answer. With no
    // hook the record's grapple begins at 9 and must come back as 0, so a handler that wrote
    // nothing would fail. Releasing without a hook is accepted silently, while asking for its
    // point is an error.
    const Case cases[] = {
        {.name = "voice", .action = act::Voice{33}, .events = {"Voice(33)"}},
        {.name = "sound", .action = act::Sound{1, 6}, .events = {"SoundAt { id: 6, positional: true }"}},
        {.name = "held", .action = act::Held{5},
         .check = [](ControlWorld& w, const ItemRecord&, const Request&) { EXPECT_EQ(w.world.items.held, 5); }},
        {.name = "health", .action = act::ShowHealth{}, .events = {"ShowHealth"}},
        {.name = "recover", .action = act::Recover{},
         .check = [](ControlWorld&, const ItemRecord&, const Request& r) { EXPECT_EQ(r, (Request{0x0000, 2})); }},
        {.name = "medicine stops the wound",
         .action = act::Medicine{1},
         .setup = [&](ControlWorld& w, ItemRecord&) { wounded(w, 1); },
         .check = [](ControlWorld& w, const ItemRecord&, const Request&) {
             EXPECT_FALSE(w.actor(kControlHeroSlot).bleeding->active);
             EXPECT_FALSE(w.world.effects.effects.empty()) << "the healing glow";
         }},
        {.name = "another item leaves the wound",
         .action = act::Medicine{0},
         .setup = [&](ControlWorld& w, ItemRecord&) { wounded(w, 15); },
         .check = [](ControlWorld& w, const ItemRecord&,
                     const Request&) { EXPECT_TRUE(w.actor(kControlHeroSlot).bleeding->active); }},
        {.name = "no hook", .action = act::GrappleState{},
         .setup = [](ControlWorld&, ItemRecord& r) { r.grapple = 9; },
         .check = [](ControlWorld&, const ItemRecord& r, const Request&) { EXPECT_EQ(r.grapple, 0); }},
        {.name = "an attached hook",
         .action = act::GrappleState{},
         .setup = [&](ControlWorld& w, ItemRecord&) { hook(w, it::grapple::State::Attached); },
         .check = [](ControlWorld&, const ItemRecord& r, const Request&) { EXPECT_EQ(r.grapple, 2); }},
        {.name = "release",
         .action = act::ReleaseGrapple{},
         .setup = [&](ControlWorld& w, ItemRecord&) { hook(w, it::grapple::State::Attached); },
         .check = [](ControlWorld& w, const ItemRecord&, const Request&) {
             // Release only changes the hook's state. The hook is still in the table afterwards,
             // or the pointer read here would be null.
             EXPECT_EQ(w.world.items.grapple_mut()->state, it::grapple::State::Released);
         }},
        {.name = "release without a hook", .action = act::ReleaseGrapple{}},
        {.name = "the hook's point",
         .action = act::GrapplePoint{},
         .setup = [&](ControlWorld& w, ItemRecord&) { hook(w, it::grapple::State::Attached); },
         .check = [](ControlWorld&, const ItemRecord& r,
                     const Request&) { EXPECT_EQ(r.point, (Vector3<int32_t>{5, -6, 7})); }},
        {.name = "no point without a hook", .action = act::GrapplePoint{}, .error = "Missing Morvek 2 grapple"},
        {.name = "use", .action = act::Use{std::nullopt, 15}, .events = {"UseItem { item: Item(15), direction: None }"}},
        {.name = "a fire arrow",
         .action = act::Use{Vector3<int32_t>{0, 0, -4096}, 9},
         .check = [](ControlWorld& w, const ItemRecord&, const Request&) {
             // Item 9 is handled inside the world and leaves an entry, whereas item 15 in the row
             // above is passed on to the sink as an event.
             EXPECT_EQ(kinds(w.world.items), (std::vector<std::string>{"Arrow"}));
         }},
        {.name = "the root placed",
         .action = act::PlaceRoot{},
         .setup = [](ControlWorld& w, ItemRecord&) { w.actor(kControlHeroSlot).position = {300, -20, 40}; },
         .check = [](ControlWorld& w, const ItemRecord&, const Request&) {
             // The model that must follow is found through the actor's rig. Changing the actor's
             // position alone does not move it; the action carries the position over.
             const auto& root = w.world.scene.models[w.world.instances[kControlHeroSlot].rig.root];
             EXPECT_EQ(root.local.translation, (Vector3<int32_t>{300, -20, 40}));
             EXPECT_EQ(root.tick, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = item_world();
        ItemRecord record;
        c.setup(w, record);
        ControlRecord sink;
        Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
        // Begins as a use motion of kind 1, so the Recover row can see the change to idle with
        // kind 2.
        Request request{0x0805, 1};
        const auto status = m2::world::controls::item_action(driver.context, driver.parts, w.actor(kControlHeroSlot),
                                                             request, record, w.world.random, c.action);
        if (c.error) {
            ASSERT_FALSE(status.ok());
            EXPECT_EQ(status.error(), c.error);
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.error();
        Strings heard = sink_texts(sink);
        // Searching backward from position 0 tests whether the text starts with the word. Only a
        // Use whose first event is such a sound is cleared; the row that expects a UseItem event
        // keeps its list.
        if (std::holds_alternative<act::Use>(c.action) && !heard.empty() && heard[0].rfind("SoundPosition", 0) == 0)
            heard.clear();  // the fire arrow's own sound
        EXPECT_EQ(heard, c.events);
        c.check(w, record, request);
    }
}

// The fire arrow's aim distance: the aim's reach when the use began aiming
// in first person, -1 without a reach, 0 otherwise.
TEST(ItemHandler, AFireArrowFliesTheAimDistance) {
    namespace act = m2::control::item::action;
    // The distance depends on both inputs. In the last row a reach of 3000 is there but ignored,
    // since the use did not start while aiming, and the distance is 0.
    struct Case {
        const char* name;
        bool aiming;
        std::optional<int32_t> reach;
        int32_t distance;
    };
    const Case cases[] = {
        {"aiming with a reach", true, 3000, 3000},
        {"aiming without one", true, std::nullopt, -1},
        {"not aiming", false, 3000, 0},
    };
    // Toward -x, where nobody stands to be aimed at.
    const Vector3<int32_t> along{-4096, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = item_world();
        // The reach is kept in the world's item state, while the flag for having started in aim is
        // in the record. The handler has to bring the two together.
        w.world.items.aim.reach = c.reach;
        m2::control::item::ItemRecord record;
        record.aiming_at_start = c.aiming;
        ControlRecord sink;
        Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
        Request request{0x080C, 1};
        // A copy taken before the action runs. Both then draw the same numbers, one for the
        // expected velocity and one inside the world. Copied afterwards, it would already be ahead
        // and the two velocities could differ.
        morvek_core::random::Random drawn = w.world.random;
        const Vector3<int32_t> expected = it::arrow::launch_velocity(along, c.distance, false, w.tables().math, drawn);
        ASSERT_TRUE(m2::world::controls::item_action(driver.context, driver.parts, w.actor(kControlHeroSlot), request,
                                                     record, w.world.random, act::Use{along, 9})
                        .ok());
        ASSERT_EQ(kinds(w.world.items), (std::vector<std::string>{"Arrow"}));
        // The flight does not expose the distance itself, so it is checked through the launch
        // velocity computed from it.
        EXPECT_EQ(std::get<it::arrow::Arrow>(w.world.items.entries[0].state).flight.velocity, expected);
    }
}

// --- Ending an item use -------------------------------------------------------

TEST(FinishItem, CancelsAHeldAimOnSquareAndRecoversAnEndedMotion) {
    namespace act = m2::control::item::action;
    using m2::control::item::ItemAction;
    // The rows fill this by position and not by name, so a field added or moved here shifts the
    // meaning of every value after it.
    struct Case {
        const char* name;
        uint16_t action;
        int16_t loops;
        // Bit 0x8000 is square. 0x9000 adds bit 0x1000, which alone cancels nothing, as the row
        // without square shows.
        uint16_t held;
        uint16_t mode = 20;
        bool focus = true;
        std::vector<ItemAction> actions;
        uint8_t count;  // of the active item 8, held 1 before
        int16_t loops_after;
        uint16_t mode_after;
    };
    // A cancel needs three things at once: an aiming motion (0x080B or 0x0802 here), loops at -1,
    // which marks the aim as held, and square. It then gives the item back, 1 to 2, sets loops to
    // 1 and asks for the sound, the end of holding and the recovery, in that order. The last row
    // recovers without a cancel, so its count and loops stay.
    const Case cases[] = {
        {"square cancels the darts' aim", 0x080B, -1, 0x9000, 20, true,
         {act::Sound{1, 6}, act::Held{}, act::Recover{}}, 2, 1, 7},
        {"a guard's cancel keeps its mode", 0x0802, -1, 0x8000, 20, false,
         {act::Sound{1, 6}, act::Held{}, act::Recover{}}, 2, 1, 20},
        {"not while the aim is not held", 0x080C, 0, 0x8000, 20, true, {}, 1, 0, 20},
        {"not without square", 0x0802, -1, 0x1000, 20, true, {}, 1, -1, 20},
        {"not for a throw", 0x0805, -1, 0x8000, 20, true, {}, 1, -1, 20},
        {"an ended motion recovers", 0x0805, 2, 0, 0, true, {act::Recover{}}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m2::actor::Actor a = control_actor(kControlHero, {});
        a.inventory = inventory_of({{8, 1}}, 8, 8);
        a.motion.loops = c.loops;
        m2::control::item::ItemRecord record;
        record.held = c.held;
        record.mode = c.mode;
        // Different from the modes 20 and 0 in the rows, so a restored mode can be told from one
        // left alone. Only an actor with is_focus set gets it back; the guard's row stays at 20.
        record.saved_mode = 7;
        record.is_focus = c.focus;
        Request request{c.action, 1};
        // Collects the actions asked for, so that their order can be compared.
        ItemCalls calls;
        morvek_core::random::Random random(1);
        ASSERT_TRUE(a.finish_item(request, record, random, calls).ok());
        EXPECT_EQ(calls.actions, c.actions);
        EXPECT_EQ(a.inventory.counts[8], c.count);
        EXPECT_EQ(a.motion.loops, c.loops_after);
        EXPECT_EQ(record.mode, c.mode_after);
    }
}

// --- The item body -------------------------------------------------------------

TEST(ItemBody, TimesTheUseAndWritesTheRecordBackOnSuccess) {
    namespace act = m2::control::item::action;
    using m2::control::item::ItemAction;
    // Each row places the motion at one chosen frame and runs the body once. What happens
    // therefore depends on the frame being exactly the one at which that motion acts, such as 4
    // for a shuriken.
    struct Case {
        const char* name;
        uint16_t action;
        uint8_t item;
        int16_t frame;
        int16_t loops = 0;
        uint16_t held = 0;
        uint16_t mode = 0;
        size_t slot = kControlHeroSlot;
        std::function<void(ControlWorld&, ItemCalls&)> setup = [](ControlWorld&, ItemCalls&) {};
        const char* error = nullptr;
        std::vector<ItemAction> actions = {};
        // Runs for failing rows too, which is how the last row can tell what a refused action
        // leaves behind.
        std::function<void(ControlWorld&, const ControlStep&)> check = [](ControlWorld&, const ControlStep&) {};
    };
    // Passed through the table-based normalising, so the expected direction carries the same
    // rounding as the one the body computes.
    const Vector3<int32_t> facing = control_resources().math.normalize_vector({0, 0, -4096});
    // The guard stands 2000 toward -z of the hero.
    const Vector3<int32_t> toward_hero = control_resources().math.normalize_vector({0, 0, 2000});
    // The actor's forward direction after the step, for comparing with an aim that the body is
    // expected to have set from it.
    const auto forward = [](ControlWorld& w, size_t slot) {
        return w.actor(slot).forward_direction(w.tables().math);
    };
    const Case cases[] = {
        {.name = "a guard's shuriken without a target", .action = 0x0803, .item = 4, .frame = 4,
         .slot = kControlGuardSlot, .error = "Morvek 2 throw has no target"},
        {.name = "the player's shuriken along its facing",
         .action = 0x0803,
         .item = 4,
         .frame = 4,
         .actions = {act::Use{facing, 4}, act::Voice{33}}},
        {.name = "a guard's shuriken at its target",
         .action = 0x0803,
         .item = 4,
         .frame = 4,
         .slot = kControlGuardSlot,
         .setup = [](ControlWorld& w, ItemCalls&) { w.actor(kControlGuardSlot).target = kControlHeroSlot; },
         .actions = {act::Use{toward_hero, 4}, act::Voice{33}}},
        {.name = "a class 0x40 thrower repeats on its draw",
         .action = 0x0803,
         .item = 4,
         .frame = 4,
         .slot = kControlGuardSlot,
         .setup =
             [](ControlWorld& w, ItemCalls&) {
                 w.actor(kControlGuardSlot).target = kControlHeroSlot;
                 w.actor(kControlGuardSlot).kind = 0x40;
                 // Picks a seed whose first draw divides evenly by 3, so that the thrower repeats
                 // for certain and the test does not depend on luck.
                 w.world.random.seed = seed_where([](morvek_core::random::Random& r) { return r.next() % 3 == 0; });
             },
         .actions = {act::Use{toward_hero, 4}, act::Voice{33}},
         .check = [](ControlWorld& w, const ControlStep&) {
             // Repeating means the motion is set back to its first frame. Exactly one number is
             // drawn for the decision, so the seed chosen above is the one that settled it.
             EXPECT_EQ(w.actor(kControlGuardSlot).motion.frame, 0);
             EXPECT_EQ(w.world.random.calls, 1u);
         }},
        {.name = "triangle released: the aim lets go",
         .action = 0x0802, .item = 4, .frame = 7,
         .check = [](ControlWorld&, const ControlStep& s) { EXPECT_EQ(s.request, (Request{0x0803, 2})); }},
        {.name = "the aim held once the motion played",
         .action = 0x0802,
         .item = 4,
         .frame = 7,
         .loops = 1,
         .held = kTriangle,
         .mode = 3,
         .check = [](ControlWorld& w, const ControlStep& s) {
             // Loops of -1 mark the aim as held. The camera mode the record came in with, 3, is
             // put aside before 20 replaces it, because a later cancel or recovery has to bring it
             // back.
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.loops, -1);
             EXPECT_EQ(s.input.mode, 20);
             EXPECT_EQ(w.world.controls.previous_camera, 3);
         }},
        {.name = "item 2 heals up to the most",
         .action = 0x0809,
         .item = 2,
         .frame = 20,
         .setup =
             [](ControlWorld& w, ItemCalls&) {
                 // The loop gives every actor a most of 100, so only 5 points fit. The expected
                 // 100 shows that the healing is cut off there and does not run past it.
                 w.actor(kControlHeroSlot).health = 95;
                 w.actor(kControlHeroSlot).flags |= 0x100;
             },
         .actions = {act::Sound{1, 0x36}, act::Held{}, act::Medicine{1}},
         .check = [](ControlWorld& w, const ControlStep&) {
             EXPECT_EQ(w.actor(kControlHeroSlot).health, 100);
             EXPECT_EQ(w.actor(kControlHeroSlot).flags & 0x100, 0u);
         }},
        {.name = "a guard's item 1 fills its health",
         .action = 0x0809,
         .item = 1,
         .frame = 20,
         .slot = kControlGuardSlot,
         .setup = [](ControlWorld& w, ItemCalls&) { w.actor(kControlGuardSlot).health = 3; },
         .actions = {act::Sound{1, 0x36}, act::Medicine{0}, act::ShowHealth{}},
         .check = [](ControlWorld& w, const ControlStep&) { EXPECT_EQ(w.actor(kControlGuardSlot).health, 100); }},
        {.name = "the hook's pull-back shifted twice",
         .action = 0x0804,
         .item = 0,
         .frame = 3,
         .setup =
             [](ControlWorld& w, ItemCalls& calls) {
                 // Paired with a hook state of 3, meaning neither in flight nor attached, so the
                 // body lets go and slides the hero back instead of hanging on.
                 w.world.items.aim.direction = {1000, 100, 0};
                 calls.grapple = 3;
             },
         .actions = {act::GrappleState{}, act::ReleaseGrapple{}},
         .check = [](ControlWorld& w, const ControlStep& s) {
             const m2::actor::Actor& a = w.actor(kControlHeroSlot);
             // A quarter of the aim is taken off the position: 1000 >> 2 = 250, so x goes from 0
             // to -250. The aim keeps the quarter, (250, 25, 0), but its y is not applied to the
             // position.
             EXPECT_EQ(a.position, (Vector3<int32_t>{-250, 0, 0}));
             EXPECT_EQ(w.world.items.aim.direction, (Vector3<int32_t>{250, 25, 0}));
             EXPECT_EQ(s.request, (Request{0x0702, 1}));
             EXPECT_EQ(uint16_t(a.motion.action), 0x0702);
             EXPECT_EQ(a.motion.frame, -10);
             EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 0, 0}));
         }},
        {.name = "a negative pull-back",
         .action = 0x0804,
         .item = 0,
         .frame = 3,
         .setup =
             [](ControlWorld& w, ItemCalls& calls) {
                 // Chosen because it does not divide by 4. A shift rounds downward, so -801 >> 2
                 // is -201 and the hero ends at 0 + 201. Division would round toward zero and give
                 // 200.
                 w.world.items.aim.direction = {-801, 0, 0};
                 calls.grapple = 0;
             },
         .actions = {act::GrappleState{}, act::ReleaseGrapple{}},
         .check = [](ControlWorld& w, const ControlStep&) {
             EXPECT_EQ(w.actor(kControlHeroSlot).position, (Vector3<int32_t>{201, 0, 0}));
         }},
        {.name = "a steep pull-back falls",
         .action = 0x0804,
         .item = 0,
         .frame = 3,
         .setup = [](ControlWorld& w, ItemCalls&) { w.world.items.aim.direction = {100, -300, 50}; },
         .actions = {act::GrappleState{}, act::ReleaseGrapple{}},
         .check = [](ControlWorld& w, const ControlStep&) { EXPECT_EQ(w.actor(kControlHeroSlot).velocity.y, -100); }},
        {.name = "riding the attached hook",
         .action = 0x0804,
         .item = 0,
         .frame = 3,
         .setup =
             [](ControlWorld& w, ItemCalls& calls) {
                 // State 2 is the attached hook, the same number the real handler reports in
                 // ItemHandler.
                 calls.grapple = 2;
                 calls.point = {700, -2000, 300};
                 (void)w;
             },
         .actions = {act::GrappleState{}, act::GrapplePoint{}},
         .check = [&](ControlWorld& w, const ControlStep&) {
             // Positive y is down, so the hero hangs 225 below the hook's point: -2000 + 225 =
             // -1775. The other two axes take the point as it is.
             EXPECT_EQ(w.actor(kControlHeroSlot).position, (Vector3<int32_t>{700, -2000 + 225, 300}));
             // While riding, the aim is kept equal to the hero's own facing.
             EXPECT_EQ(w.world.items.aim.direction, forward(w, kControlHeroSlot));
         }},
        {.name = "a pushed actor lets go of the hook",
         .action = 0x0804,
         .item = 0,
         .frame = 3,
         .setup =
             [](ControlWorld& w, ItemCalls& calls) {
                 calls.grapple = 2;
                 // The one thing that sets this row apart from riding. The hook is still attached,
                 // but with this flag the body asks for its release and never for its point.
                 w.actor(kControlHeroSlot).flags |= 0x40000;
             },
         .actions = {act::GrappleState{}, act::ReleaseGrapple{}}},
        {.name = "the hook attached: the pull starts",
         .action = 0x0803,
         .item = 0,
         .frame = 6,
         .loops = 1,
         .setup = [](ControlWorld&, ItemCalls& calls) { calls.grapple = 2; },
         .actions = {act::GrappleState{}, act::PlaceRoot{}, act::Voice{22}},
         .check = [](ControlWorld& w, const ControlStep& s) {
             // The pull takes over as a new motion of kind 2 held at loops -1, so it lasts until
             // the hook lets go and does not end with its clip.
             EXPECT_EQ(s.request, (Request{0x0804, 2}));
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.mask, 0xFFFFFFFEu);
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.loops, -1);
         }},
        {.name = "the hook in flight: no recovery",
         .action = 0x0803, .item = 0, .frame = 6, .loops = 1,
         .setup = [](ControlWorld&, ItemCalls& calls) { calls.grapple = 1; },
         .actions = {act::GrappleState{}}},
        {.name = "no hook fired: the turn undone",
         .action = 0x0803,
         .item = 0,
         .frame = 4,
         .mode = 20,
         .setup =
             [](ControlWorld& w, ItemCalls&) {
                 // A full unit toward +x, a quarter turn from the hero's facing, so a turn that
                 // was not undone would show clearly in the rotation. The launch is recorded but
                 // inserts no hook, so the state asked for next finds none and the body recovers.
                 w.world.items.aim.direction = {4096, 0, 0};
                 w.world.controls.previous_camera = 2;
             },
         .actions = {act::LaunchGrapple{Vector3<int32_t>{4096, 0, 0}}, act::GrappleState{}, act::Recover{}},
         .check = [](ControlWorld& w, const ControlStep& s) {
             EXPECT_EQ(w.actor(kControlHeroSlot).rotation.y, 0);
             // The mode set aside in previous_camera returns in place of the aiming mode 20.
             EXPECT_EQ(s.input.mode, 2);
         }},
        {.name = "the area-18 story box",
         .action = 0x0807,
         .item = 11,
         .frame = 15,
         .setup =
             [](ControlWorld& w, ItemCalls&) {
                 // The area number and the position are set together to bring the hero to the box,
                 // and the rice is used there as well.
                 w.world.area = 18;
                 w.actor(kControlHeroSlot).position = {31500, 0, -54500};
             },
         .actions = {act::Use{std::nullopt, 11}, act::Medicine{0}, act::Sound{0, 1}},
         .check = [](ControlWorld& w, const ControlStep&) {
             EXPECT_TRUE(w.world.controls.story_triggered);
             // The most rises from the loop's 100 to 150, and the health is filled to the new
             // limit.
             EXPECT_EQ(w.actor(kControlHeroSlot).max_health, 150);
             EXPECT_EQ(w.actor(kControlHeroSlot).health, 150);
         }},
        {.name = "the story box acts once",
         .action = 0x0807,
         .item = 11,
         .frame = 15,
         .setup =
             [](ControlWorld& w, ItemCalls&) {
                 w.world.area = 18;
                 // Otherwise the same as the row before. With this already set, the use of the
                 // rice is the only action left, so the larger health cannot be gained twice.
                 w.world.controls.story_triggered = true;
                 w.actor(kControlHeroSlot).position = {31500, 0, -54500};
             },
         .actions = {act::Use{std::nullopt, 11}}},
        {.name = "square over the held aim cancels",
         .action = 0x0802,
         .item = 4,
         .frame = 7,
         .loops = -1,
         .held = 0x9000,
         .mode = 20,
         .setup = [](ControlWorld& w, ItemCalls&) { w.world.controls.previous_camera = 5; },
         .actions = {act::Sound{1, 6}, act::Held{}, act::Recover{}},
         .check = [](ControlWorld& w, const ControlStep& s) {
             // The cancelled shuriken goes back, 1 to 2. FinishItem covers the same rule on its
             // own; here it has to hold through the whole body, with the saved mode 5 coming from
             // the world.
             EXPECT_EQ(w.actor(kControlHeroSlot).inventory.counts[4], 2);
             EXPECT_EQ(s.input.mode, 5);
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.loops, 1);
         }},
        {.name = "darts: triangle released before the aim frame",
         .action = 0x080B, .item = 8, .frame = 14,
         .check = [](ControlWorld& w, const ControlStep&) {
             // With triangle up the aim is not entered: the frame stays put and loops stay 0. The
             // next row differs in holding the button, and there the motion moves on to frame 15
             // and stops there as a held aim.
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.frame, 14);
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.loops, 0);
         }},
        {.name = "darts: the aim held",
         .action = 0x080B,
         .item = 8,
         .frame = 14,
         .held = kTriangle,
         .mode = 4,
         .check = [](ControlWorld& w, const ControlStep& s) {
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.frame, 15);
             EXPECT_EQ(w.actor(kControlHeroSlot).motion.loops, -1);
             EXPECT_EQ(s.input.mode, 20);
         }},
        {.name = "a guard's darts need a target", .action = 0x080B, .item = 8, .frame = 16,
         .slot = kControlGuardSlot, .error = "Morvek 2 item has no target"},
        {.name = "a guard's fire arrow along its facing",
         .action = 0x080C,
         .item = 9,
         .frame = 19,
         .slot = kControlGuardSlot,
         .actions = {act::Use{Vector3<int32_t>{0, 0, -4096}, 9}}},
        {.name = "a failing handler leaves the record unwritten",
         .action = 0x0805,
         .item = 6,
         .frame = 15,
         .mode = 6,
         .setup =
             [](ControlWorld& w, ItemCalls& calls) {
                 // A value no real direction is needed to recognise. If the body wrote the record
                 // back despite the failure, it would be overwritten.
                 w.world.camera.direction[1] = 77;
                 w.world.items.aim.direction = {4096, 0, 0};
                 calls.fail_at = 1;
             },
         .error = "handler refused",
         .check = [](ControlWorld& w, const ControlStep&) {
             // The camera direction reaches the world only with the record, and the record is
             // written back only after success.
             EXPECT_EQ(w.world.camera.direction[1], 77);
             // The turn is made on the actor itself before the handler is asked. A failure does
             // not undo it, so a caller must not expect the actor to be as it was.
             EXPECT_NE(w.actor(kControlHeroSlot).rotation.y, 0) << "the turn stays";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = item_world();
        m2::actor::Actor& a = w.actor(c.slot);
        // Motion, stock and health limit come before the row's setup, so that a setup can replace
        // any of them, as the row with kind 0x40 and the story box do with other fields.
        play_item(a, c.action, c.frame, c.loops, w.tables());
        a.inventory = inventory_of({{c.item, 1}}, c.item, c.item);
        a.max_health = 100;
        ItemCalls calls;
        c.setup(w, calls);
        ControlRecord sink;
        Driver driver = Driver::create(w.world, w.assets, c.slot, sink, {});
        ControlStep step;
        step.input.held = c.held;
        step.input.mode = c.mode;
        // Both flags follow the slot, so a row makes a guard the user simply by naming its slot.
        step.input.is_player = c.slot == kControlHeroSlot;
        step.input.is_focus = c.slot == kControlHeroSlot;
        step.request = {c.action, 1};
        // The recorder takes the place of the real item handler, so uses, sounds and hook changes
        // are collected in order but have no effect on the world. Whatever a check finds changed
        // was done by the body.
        step.status = m2::world::controls::item_body(driver, a, step.request, step.input, w.tables(), calls);
        if (c.error) {
            ASSERT_FALSE(step.status.ok());
            // The actions are not compared for a failing row, only the error text and then the
            // state of the world.
            EXPECT_EQ(step.status.error(), c.error);
        } else {
            ASSERT_TRUE(step.status.ok()) << step.status.error();
            EXPECT_EQ(calls.actions, c.actions);
        }
        c.check(w, step);
    }
}

TEST(ItemBody, MissingMotion) {
    ControlWorld w = item_world();
    m2::actor::Actor& a = w.actor(kControlHeroSlot);
    a.state = m2::actor::State::Item;
    ControlRecord sink;
    ControlStep step = w.drive(kControlHeroSlot, sink);
    // The two broken states have different messages. An actor with no clip at all gives "No",
    // while a clip number that leads to nothing gives "Missing".
    a.motion.clip.reset();
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "No Morvek 2 item motion");
    a.motion.clip = 0x7FFF;
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "Missing Morvek 2 item motion");
    (void)step;
}

// A grenade pressed, thrown at half the clip and the hero back at idle,
// through the real handler.
TEST(ItemBody, AGrenadeFromPressToRecovery) {
    ControlWorld w = item_world();
    m2::actor::Actor& a = w.actor(kControlHeroSlot);
    // Two in stock, so that the one taken by the press leaves 1 and not an empty slot.
    a.inventory = inventory_of({{6, 2}}, 6);
    ControlRecord sink;
    a.pad.previous = 0;
    Request request{0x0000, 1};
    {
        // The driver is limited to this block, so that it is gone before the frames below work on
        // the same world.
        Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
        ASSERT_TRUE(driver.context.item(a, request, kTriangle, false, w.tables(), w.world.random).ok());
    }
    ASSERT_EQ(uint16_t(a.motion.action), 0x0805);
    EXPECT_EQ(a.inventory.counts[6], 1);
    // Starts at 1 to count the press. The limit of 100 ends the loop if the motion never recovers,
    // and the check for idle then fails instead of the test hanging.
    size_t frames = 1;
    while (uint16_t(a.motion.action) == 0x0805 && frames < 100) {
        // No button is held after the press, so the throw has to run to its end without any
        // further input.
        ASSERT_TRUE(w.frame({0}, sink).ok());
        ++frames;
    }
    EXPECT_EQ(uint16_t(a.motion.action), 0x0000);
    EXPECT_EQ(kinds(w.world.items), (std::vector<std::string>{"Grenade"}));
    const auto& g = std::get<it::grenade::Grenade>(w.world.items.entries[0].state);
    EXPECT_EQ(g.flight.speed, 300);
    const Strings heard = sink_texts(sink);
    // Only looks for the voice somewhere among the events, because the frames may report other
    // sounds before and after it.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "Voice(10)"), heard.end());
}

// --- A scripted use of every item ---------------------------------------------

// Ten items used in turn, 40 updates each, long enough for the 30-frame
// use motions to play through: the hero back at idle, the item pressed,
// then triangle held for 20 updates and released.
constexpr uint8_t kScriptItems[] = {2, 6, 7, 8, 9, 11, 12, 14, 17, 18};
// Splits an update number into an item and a step within its turn. Update 85 is 85 / 40 = 2, the
// third item, at step 85 % 40 = 5.
constexpr int kStretch = 40;

// Runs the updates from `from` up to but not including `to`, which may not pass 400, the end of
// the item list. `from` should be a multiple of 40: the item is pressed only at step 0, so a start
// in the middle would skip it. `heard` is filled only if all updates succeed, since MORVEK_TRY
// returns early on an error.
morvek_assets::Status run_items(ControlWorld& w, int from, int to, Strings* heard = nullptr) {
    ControlRecord sink;
    for (int update = from; update < to; ++update) {
        const int i = update % kStretch;
        m2::actor::Actor& hero = w.actor(kControlHeroSlot);
        if (i == 0) {
            const uint8_t item = kScriptItems[update / kStretch];
            // Puts the hero back at idle where it stands, so that one item's motion cannot run on
            // into the next turn, while the world and its items carry on.
            stand(w, kControlHeroSlot, hero.position, 0, 0x0000);
            // Replaces the whole stock, so what earlier turns used up or got back has no influence
            // on this one.
            hero.inventory = inventory_of({{item, 3}}, item);
            // The button was released at step 20 of the turn before, but this makes the press
            // count as new regardless of what the pad last held.
            hero.pad.previous = 0;
            Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
            Request request{0x0000, 1};
            MORVEK_TRY(driver.context.item(hero, request, kTriangle, false, w.tables(), w.world.random));
        }
        // One entry for each agent, so that the others explicitly press nothing. The list is built
        // anew each time to follow the current number of agents.
        std::vector<uint16_t> buttons(w.world.agents.size(), 0);
        // The press at step 0 comes from the direct call above; these buttons then keep triangle
        // down through step 19. Letting go at step 20 is what releases the items that wait in a
        // held aim.
        buttons[kControlHeroSlot] = i < 20 ? kTriangle : 0;
        MORVEK_TRY(w.frame(buttons, sink));
    }
    if (heard) *heard = sink_texts(sink);
    return {};
}

TEST(ItemScript, FourHundredUpdatesRunTheSameTwiceAndAcrossASaveState) {
    constexpr int kLength = kStretch * int(std::size(kScriptItems));
    ASSERT_EQ(kLength, 400);
    // Two worlds built and run alike. Any difference at the end would have to come from something
    // that is not part of the starting state.
    ControlWorld once = item_world();
    ControlWorld twice = item_world();
    look_along(once.world, {0, 0, -4096});
    look_along(twice.world, {0, 0, -4096});
    const auto status = run_items(once, 0, kLength);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(run_items(twice, 0, kLength).ok());
    // Comparing the encoded bytes covers everything the codec writes, down to single fields,
    // without listing them here.
    const auto bytes = morvek_assets::codec::encode(once.world);
    EXPECT_EQ(morvek_assets::codec::encode(twice.world), bytes);
    // The script's items reached the table.
    std::vector<std::string> seen = kinds(once.world.items);
    // Nine kinds for ten items: item 2 heals its user and leaves no entry. Without this check two
    // runs in which nothing happened would also be equal.
    for (const char* kind : {"Grenade", "Mine", "Dart", "Arrow", "Rice", "Marker", "Powder", "FireBreath", "SleepBomb"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), kind), seen.end()) << kind;

    ControlWorld resumed = item_world();
    look_along(resumed.world, {0, 0, -4096});
    // 200 is five full turns of 40, so the second half begins with a fresh press and not in the
    // middle of a use.
    ASSERT_TRUE(run_items(resumed, 0, 200).ok());
    // Only the world goes through the codec. The rest of this ControlWorld comes new from
    // item_world, so state kept outside the world would be lost here and show up as different
    // bytes.
    ControlWorld restored = item_world();
    restored.world =
        morvek_assets::codec::decode<m2::world::World>(morvek_assets::codec::encode(resumed.world)).value();
    ASSERT_TRUE(run_items(restored, 200, kLength).ok());
    // Compared with the uninterrupted run: encoding and decoding halfway must not change anything
    // that affects the next 200 updates.
    EXPECT_EQ(morvek_assets::codec::encode(restored.world), bytes);
}

}  // namespace
