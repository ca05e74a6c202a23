/*
 * Checks that a long scripted run of hero and guard moves is repeatable: the same 900 updates must
 * give the same encoded world in two fresh runs, and again when the world is saved and restored at
 * update 450. The script is a table of stretches, each putting one actor into a move and then
 * feeding it water and buttons for a number of frames. One runner plays a range of updates from
 * that table, so both halves of a split run keep the update numbers of the unbroken one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;
using physics::Depth;

// One stretch of the script: an actor put into a move, the water, the
// buttons (pressed on even frames of each four when `pulse`) and a length.
struct Stretch {
    size_t slot;
    uint16_t action;
    Vector3<int32_t> at;
    int16_t yaw;
    std::optional<Depth> depth;
    int32_t height;
    uint16_t buttons;
    // With pulse the buttons are down where i % 4 is 0 or 1 and up where it is 2 or 3, so the
    // kick's 120 frames give 30 separate presses of cross. Without it they stay down for the whole
    // stretch.
    bool pulse;
    int frames;
};

// Order and lengths matter, because a stretch starts at the sum of the lengths before it. The
// climb out covers updates 390 to 479, so the split at 450 falls 60 updates into a move.
std::vector<Stretch> stunt_script() {
    namespace t = morvek_test;
    const Vector3<int32_t> pool{t::kStuntPoolX, 0, t::kStuntMiddleZ};
    const Vector3<int32_t> deep{t::kStuntPoolX, 1000, t::kStuntMiddleZ};
    const Vector3<int32_t> bank{t::kStuntBankEdge + 600, 0, t::kStuntMiddleZ};
    const Vector3<int32_t> wall{t::kStuntCorridorX, -1000, t::kStuntNearWall};
    const Vector3<int32_t> floor{t::kStuntCorridorX, 0, t::kStuntOpenZ};
    return {
        {kControlHeroSlot, 0x0510, pool, 0, Depth::Swimming, 2000, 0, false, 90},                // tread
        {kControlHeroSlot, 0x0512, pool, 0, Depth::Swimming, 2000, pad::kUp, false, 60},         // swim
        {kControlHeroSlot, 0x0512, pool, 0, Depth::Swimming, 3000, pad::kCross, false, 60},      // dive
        {kControlHeroSlot, 0x0530, deep, 0, Depth::Submerged, 3000, pad::kCross, true, 120},     // kick
        {kControlHeroSlot, 0x0522, pool, 0, Depth::Swimming, 3000, 0, false, 60},                // surface
        {kControlHeroSlot, 0x0511, bank, t::kStuntFaceBank, Depth::Swimming, 2000, 0, false, 90},  // climb out
        {kControlHeroSlot, 0x0601, wall, 0, std::nullopt, 0, pad::kCross, true, 60},             // wall jump
        {kControlHeroSlot, 0x0702, floor, 0, std::nullopt, 0, 0, false, 60},                     // fall
        {kControlHeroSlot, 0x0703, floor, 0, std::nullopt, 0, 0, false, 30},                     // land
        {kControlHeroSlot, 0x0700, floor, 0, std::nullopt, 0, 0, false, 90},                     // draw
        {kControlHeroSlot, 0x0701, floor, 0, std::nullopt, 0, 0, false, 90},                     // sheathe
        {kControlGuardSlot, 0x070D, floor, 1024, std::nullopt, 0, 0, false, 90},                 // taunt
    };
}

// Runs updates [from, to) of the script, noting the actions the stretch's
// actor plays after each update.
morvek_assets::Status run_script(ControlWorld& w, int from, int to, std::set<int16_t>* played = nullptr) {
    ControlRecord sink;
    int start = 0;
    for (const Stretch& s : stunt_script()) {
        for (int i = 0; i < s.frames; ++i) {
            const int update = start + i;
            // The range is tested for each update, so start still advances past skipped stretches
            // and a range may begin or end inside one.
            if (update < from || update >= to) continue;
            // Only the first update of a stretch places the actor. A range that begins later in
            // the stretch relies on the given world to hold the actor's state already.
            if (i == 0) {
                morvek_test::stand(w, s.slot, s.at, s.yaw, s.action);
                if (s.action == 0x0601) {
                    w.actor(s.slot).terrain.height = 1000;
                    w.actor(s.slot).motion.frame = 12;
                }
                // Set here so that the sheathe starts with the weapon drawn, whatever the
                // stretches before it left.
                if (s.action == 0x0701) w.actor(s.slot).flags |= actor::kWeaponDrawn;
            }
            morvek_test::swim(w, s.depth, s.height);
            const bool down = !s.pulse || (i % 4) < 2;
            // One entry for each agent; those other than the stretch's actor get no buttons.
            std::vector<uint16_t> buttons(w.world.agents.size(), 0);
            buttons[s.slot] = down ? s.buttons : 0;
            MORVEK_TRY(w.frame(buttons, sink));
            if (played) played->insert(w.actor(s.slot).motion.action);
        }
        start += s.frames;
    }
    return {};
}

int script_length() {
    int n = 0;
    for (const Stretch& s : stunt_script()) n += s.frames;
    return n;
}

TEST(Morvek2StuntScript, NineHundredUpdatesRunTheSameTwiceAndAcrossASaveState) {
    ASSERT_EQ(script_length(), 900);
    ControlWorld once = morvek_test::stunt_world();
    ControlWorld twice = morvek_test::stunt_world();
    // Several of the actions expected below, such as 0x0521, 0x0533 and 0x0100, start no stretch,
    // so they must be reached through the moves themselves.
    std::set<int16_t> played;
    const auto status = run_script(once, 0, 900, &played);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(run_script(twice, 0, 900).ok());
    // The moves the script means to reach.
    for (const int16_t action : {0x0510, 0x0511, 0x0521, 0x0530, 0x0533, 0x0534, 0x0522, 0x0520, 0x0605, 0x0702,
                                 0x0703, 0x0700, 0x0100, 0x0701, 0x070D})
        EXPECT_TRUE(played.count(action)) << std::hex << action;
    const auto bytes = morvek_assets::codec::encode(once.world);
    EXPECT_EQ(morvek_assets::codec::encode(twice.world), bytes);
    // Without any random draws, the equal bytes would not show that the random state repeats too.
    EXPECT_GT(once.world.random.calls, 0u);

    ControlWorld resumed = morvek_test::stunt_world();
    ASSERT_TRUE(run_script(resumed, 0, 450).ok());
    ControlWorld restored = morvek_test::stunt_world();
    // Only the world member comes from the save; the rest of restored is a fresh stunt world.
    // State kept elsewhere that affects the outcome would make the bytes differ.
    restored.world = morvek_assets::codec::decode<World>(morvek_assets::codec::encode(resumed.world)).value();
    ASSERT_TRUE(run_script(restored, 450, 900).ok());
    EXPECT_EQ(morvek_assets::codec::encode(restored.world), bytes);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
