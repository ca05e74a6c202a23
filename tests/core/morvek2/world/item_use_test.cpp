// Item use by actors: the press that takes an item and starts its use
// motion, what using each item leaves in the item table, the item handler's
// actions and the nearest actor a teleport moves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/items/teleport.h"
#include "core/morvek2/world/controls/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;
using morvek_core::math::Vector3;

constexpr uint16_t kTriangle = m2::input::kTriangle;

// --- Taking an item ----------------------------------------------------------

TEST(ItemPress, TakesTheSelectedItemAndStartsItsUseMotion) {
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
        Request request{0x0000, 1};
        Strings events = {};
        bool bandaged = false;
    };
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
        if (c.action != 0) ASSERT_TRUE(a.change_motion(int16_t(c.action), 1, w.tables()).ok());
        a.motion.frame = c.frame;
        a.inventory = inventory_of({{c.item, c.count}}, c.item);
        if (c.bleeding) {
            a.bleeding.emplace();
            a.bleeding->active = true;
            a.bleeding->bandages = 1;
        }
        a.pad.previous = c.press ? 0 : kTriangle;
        w.world.controls.hud.bandage_selected = c.bandage;
        w.world.camera.mode = c.mode;
        const uint64_t draws = w.world.random.calls;
        ControlRecord sink;
        auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, c.slot, sink, {});
        Request request{c.action, 1};
        ASSERT_TRUE(driver.context.item(a, request, kTriangle, c.phase, w.tables(), w.world.random).ok());
        EXPECT_EQ(a.inventory.count(m2::inventory::Item{c.item}), c.left);
        EXPECT_EQ(a.inventory.active.number, c.active);
        EXPECT_EQ(request, c.request);
        if (c.request.kind == 2) EXPECT_EQ(uint16_t(a.motion.action), c.request.action) << "the use motion plays";
        EXPECT_EQ(sink_texts(sink), c.events);
        if (c.bleeding) EXPECT_EQ(!a.bleeding->active, c.bandaged);
        EXPECT_EQ(w.world.random.calls, draws);
    }
}

}  // namespace
