#include "pc/debug/debug.h"

#include <gtest/gtest.h>

#include <string_view>

namespace morvek_pc::debug {
namespace {

// The table's defaults, field by field.
TEST(DebugDefaults, EveryFieldAsTheTableGivesIt) {
    const Debug d = Debug::defaults();
    EXPECT_FALSE(d.camera_actor);
    EXPECT_EQ(d.selected_actor, 0u);
    EXPECT_FALSE(d.free_camera);
    EXPECT_FALSE(d.orbit_camera);
    EXPECT_FALSE(d.bookmark);
    EXPECT_FALSE(d.looking);
    EXPECT_EQ(d.flight_speed, 12);
    EXPECT_EQ(d.simulation_speed_percent, 100);
    EXPECT_EQ(d.sight_percent, 100);
    EXPECT_EQ(d.target, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_TRUE(d.snap_to_floor);
    EXPECT_FALSE(d.teleport_armed);
    EXPECT_FALSE(d.place_actor);
    EXPECT_FALSE(d.click_teleport);
    EXPECT_FALSE(d.click_kill);
    for (bool flag : {d.hitboxes, d.sight, d.collision, d.collision_only, d.patrols, d.events, d.sound_triggers,
                      d.labels, d.xray, d.show_trail, d.inspect_actor, d.photo_mode})
        EXPECT_FALSE(flag);
    EXPECT_EQ(d.sight_stance, 0);
    EXPECT_FALSE(d.light);
    EXPECT_FALSE(d.light_follow);
    EXPECT_FALSE(d.god_mode);
    EXPECT_FALSE(d.stealth);
    EXPECT_FALSE(d.armor);
    EXPECT_FALSE(d.bandages);
    EXPECT_EQ(d.combat_override, 254);
    EXPECT_EQ(d.idle_override, 0);
    EXPECT_EQ(d.combat_profile, 255);
    EXPECT_TRUE(d.inventory.empty());
    EXPECT_TRUE(d.surfaces.empty());
    EXPECT_TRUE(d.trail.empty());
    EXPECT_EQ(d.trail_tick, 0u);
    EXPECT_FALSE(d.occluders);
    EXPECT_FALSE(d.notice);
    EXPECT_TRUE(d.imported_actor_models.empty());
    EXPECT_FALSE(d.actors_edited);
    EXPECT_FALSE(d.pause_view);
    EXPECT_FALSE(d.rewind_view.present());  // an empty history
    EXPECT_EQ(d.rewind_view.bytes, 0u);
    EXPECT_FALSE(d.rewind_playing);
    EXPECT_EQ(d.savestate_slot, 0);
}

TEST(InventorySlots, NamesBySlot) {
    const std::string_view want[] = {
        "Grappling hook", "Shuriken", "Caltrops", "Healing potion", "Grenade", "Smoke bomb", "Mine", "Poisoned rice",
        "Colored rice", "Sleeping gas", "Resurrection", "Disguise", "Protection", "Speed scroll", "Decoy",
        "Eight-way shuriken", "Ninja dog", "Fire-eater scroll", "Ninja flute", "Ninja armour",
    };
    ASSERT_EQ(kInventoryNames.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(kInventoryNames[i], want[i]) << i;
}

}  // namespace
}  // namespace morvek_pc::debug
