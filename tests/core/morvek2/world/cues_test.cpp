// The control cues the world hands a driver outside the state step: the
// code's kind and arguments, what each kind carries out, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;

TEST(Morvek2ControlCue, EachKindCarriesOutItsEffect) {
    struct Case {
        const char* name;
        size_t slot;
        // The low byte is the kind, the next byte one argument and the upper 16 bits another.
        // 0x1A04 is kind 4 with byte 0x1A, hence Voice(26). 0x00280005 is kind 5 with word 0x28,
        // hence 40. In 0x00020705 the byte 7 is ignored and the word gives 2.
        uint32_t code;
        int16_t health;
        uint16_t held;
        // Cues that ask for no move leave {0, 1}.
        Request request;  // after the cue
        Strings events;
    };
    const Case cases[] = {
        {"a voice takes its byte", kControlHeroSlot, 0x1A04, 100, 0, {0, 1}, {"Voice(26)"}},
        {"the drowning rumble its word", kControlHeroSlot, 0x00280005, 100, 0, {0, 1}, {"DrowningRumble(40)"}},
        {"the word is not the byte", kControlHeroSlot, 0x00020705, 100, 0, {0, 1}, {"DrowningRumble(2)"}},
        {"the selection sound", kControlGuardSlot, 0x7, 100, 0, {0, 1}, {"Sound(5)"}},
        {"a splash of kind 3 is a quiet ripple", kControlGuardSlot, 0x303, 100, 0, {0, 1}, {}},
        {"recovery of a living actor", kControlGuardSlot, 0x2, 100, 0, {0x000, 2}, {}},
        {"recovery of a dead actor", kControlGuardSlot, 0x2, 0, m2::input::kR1, {0x0B00, 2}, {}},
        {"recovery holding r1 crouches", kControlGuardSlot, 0x2, 100, m2::input::kR1, {0x0200, 2}, {}},
        {"a ledge cue with no ledge ahead", kControlHeroSlot, 0x1, 100, 0, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        m2::actor::Actor& a = w.actor(c.slot);
        // Recovery looks at health before the pad: a dead actor holding r1 gets 0x0B00, and only a
        // living one crouches with 0x0200.
        a.health = c.health;
        a.pad.held = c.held;
        ControlRecord sink;
        const ControlStep step = cue_step(w, c.slot, c.code, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        EXPECT_EQ(sink_texts(sink), c.events);
    }
}

TEST(Morvek2ControlCue, APlayersSplashIsHeardAndRaisesTheAlert) {
    ControlWorld w = ControlWorld::create();
    // Cleared so that the 150 below can only come from the splash.
    w.world.ai.global.perception.alert.remaining = 0;
    // Three different values show which entry was used, since their halves are 150, 225 and 300.
    w.assets.combat_rules.alert_raise = {300, 450, 600};
    ControlRecord sink;
    // Kind 3 with argument 1. The table above sends the same kind with argument 3, which makes no
    // sound.
    const ControlStep step = cue_step(w, kControlHeroSlot, 0x103, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(sink_texts(sink), Strings{"Voice(28)"});
    EXPECT_EQ(w.world.ai.global.perception.alert.remaining, 150);  // half the first difficulty's
}

// The player's selection moves through the HUD's strip, which also offers
// the bandage; anyone else's through the inventory alone.
TEST(Morvek2ControlCue, SelectionGoesThroughTheHudOnlyForThePlayer) {
    for (const size_t slot : {kControlHeroSlot, kControlGuardSlot}) {
        // Kind 6 in both. The second byte gives the direction: 0 is forward and 1 backward.
        for (const uint32_t code : {0x006u, 0x106u}) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " code " << code);
            ControlWorld w = ControlWorld::create();
            m2::inventory::Inventory& inventory = w.actor(slot).inventory;
            inventory.counts = {};
            inventory.counts[3] = 1;
            inventory.counts[5] = 2;
            inventory.selected = m2::inventory::Item{5};
            // One bandage makes the two routes differ: forward from item 5 the strip stops at the
            // bandage, which the inventory does not know of.
            w.world.controls.hud.bandages = 1;
            // Both copies are taken before the cue and moved by direct calls, so they predict its
            // result.
            m2::inventory::Inventory expected = inventory;
            m2::hud::Hud hud = w.world.controls.hud;
            const bool backward = (code & 0x100) != 0;
            // For the guard the HUD copy is left alone, so comparing it later proves that a
            // guard's selection never touches the player's strip.
            if (slot == kControlHeroSlot)
                hud.select(expected, backward);
            else
                expected.select(backward);
            ControlRecord sink;
            const ControlStep step = cue_step(w, slot, code, sink);
            ASSERT_TRUE(step.status.ok()) << step.status.error();
            EXPECT_EQ(inventory, expected);
            EXPECT_EQ(w.world.controls.hud, hud);
            EXPECT_TRUE(sink.calls.empty());
        }
    }
}

TEST(Morvek2ControlCue, AnUnknownKindIsRefused) {
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;
    // The kind is the low byte, 8, but the message shows the whole code with its argument.
    EXPECT_EQ(cue_step(w, kControlHeroSlot, 0x1208, sink).status.error(), "Unknown Morvek 2 control cue: 0x1208");
}

}  // namespace
