/*
 * Drives the launch of items from an actor's rig: kunai and shuriken from joint 11, the grappling
 * hook from joint 1. Thrower sets up a control world and sends each event or grapple call through
 * a fresh driver; the tests then read the item pool, the ribbons that trail the items and the
 * sounds the sink recorded. Expected items come from the same launch functions, given a start and
 * direction worked out in the test, so what is checked is the choice of joint, direction and kind,
 * not the flight itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/ai/steering.h"
#include "core/morvek2/items/grapple.h"
#include "core/morvek2/items/projectile.h"
#include "core/morvek2/world/move_bodies/actions.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

using control::sequence::Projectile;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;
namespace thrown = morvek2::items::projectile;
namespace fx = morvek_core::morvek2::effects;

// The hero throwing in the control world, its events heard by a recorder.
struct Thrower {
    // Both members outlive the driver made for each call, so a second call meets the items,
    // effects and sounds left by the first.
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;

    actor::Actor& hero() { return w.actor(kControlHeroSlot); }
    Status emit(const Event& e) {
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
        return driver.context.emit(hero(), e, w.world.random);
    }
    Status grapple(const Vector3<int32_t>& aim) {
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
        return driver.context.launch_grapple(hero(), aim, w.world.random);
    }
    // Takes the joint's place from the scene as it is now. at() throws for a joint that has been
    // trimmed away, so ask only for joints the rig still has.
    Vector3<int32_t> joint(size_t j) {
        return w.world.scene.world(w.world.instances[kControlHeroSlot].rig.joints.at(j)).value().translation;
    }
    std::vector<thrown::Projectile> blades() const {
        std::vector<thrown::Projectile> out;
        for (const auto& e : w.world.items.entries)
            if (const auto* p = std::get_if<thrown::Projectile>(&e.state)) out.push_back(*p);
        return out;
    }
    // The scene models whose ribbons trail them, in the pool's order.
    std::vector<size_t> trails() const {
        std::vector<size_t> out;
        for (const auto& e : w.world.effects.effects)
            if (const auto* r = std::get_if<fx::ribbon::Ribbon>(&e))
                if (const auto* p = std::get_if<fx::ribbon::source::Projectile>(&r->source)) out.push_back(p->item);
        return out;
    }
    // Has an element for every item whatever its state; equality with trails() therefore says that
    // each item has one ribbon and that both pools hold them in the same order.
    std::vector<size_t> models() const {
        std::vector<size_t> out;
        for (const auto& e : w.world.items.entries) out.push_back(size_t(e.model));
        return out;
    }
    std::vector<std::string> heard() const {
        std::vector<std::string> out;
        for (const auto& call : sink.calls) out.push_back(call.what);
        return out;
    }
};

TEST(Morvek2HandLaunch, AKunaiFanThrowsFourThenTheVoice) {
    Thrower t;
    t.hero().target = kControlGuardSlot;
    const Vector3<int32_t> d =
        math::vector::minus(t.w.actor(kControlGuardSlot).position, t.hero().position);
    // The count must be the same after the throw, which may take nothing from the world's random
    // stream.
    const uint64_t draws = t.w.world.random.calls;
    const Status s = t.emit(event::Fire{Projectile::KunaiFan});
    ASSERT_TRUE(s.ok()) << s.error();

    const math::Math& math = t.w.tables().math;
    const int16_t heading = ai::steering::direction(math, d.x, d.z, 0).value();
    const std::vector<thrown::Projectile> blades = t.blades();
    ASSERT_EQ(blades.size(), 4u);
    // The blades lie evenly 128 apart about the heading, with none on the heading itself. A full
    // turn is 4096, so neighbours differ by 11.25 degrees.
    const int16_t offsets[] = {-192, -64, 64, 192};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto [sn, cs] = math.pair(int16_t(heading + offsets[i]));
        // Only the horizontal part turns with the fan. The height difference goes in unscaled and
        // is the same for all four blades.
        const Vector3<int16_t> along{int16_t(-sn), int16_t(d.y), int16_t(-cs)};
        EXPECT_EQ(blades[i], thrown::Projectile::launch(thrown::Kind::Kunai, kControlHeroSlot, t.joint(11), along, math));
    }
    EXPECT_EQ(t.trails(), t.models());
    // One voice for the whole fan, not one per blade.
    EXPECT_EQ(t.heard(), (std::vector<std::string>{"Voice(33)"}));
    EXPECT_EQ(t.w.world.random.calls, draws);
}

TEST(Morvek2HandLaunch, OneBladeAlongItsDirection) {
    struct Case {
        std::string name;
        Event event;
        thrown::Kind kind;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"kunai at the target", event::Fire{Projectile::Kunai}, thrown::Kind::Kunai, {"Voice(33)"}},
        {"shuriken thrown", event::ThrowItem{{4}, {300, -20, -400}}, thrown::Kind::Shuriken, {}},
        {"shuriken used", event::UseItem{{4}, Vector3<int32_t>{300, -20, -400}}, thrown::Kind::Shuriken, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thrower t;
        // The shuriken cases have a target as well, yet must fly along the direction in their
        // event; only the kunai is aimed at the target.
        t.hero().target = kControlGuardSlot;
        const Status s = t.emit(c.event);
        ASSERT_TRUE(s.ok()) << s.error();
        const Vector3<int32_t> d = c.kind == thrown::Kind::Kunai
                                       ? math::vector::minus(t.w.actor(kControlGuardSlot).position, t.hero().position)
                                       : Vector3<int32_t>{300, -20, -400};
        EXPECT_EQ(t.blades(), (std::vector<thrown::Projectile>{thrown::Projectile::launch(
                                  c.kind, kControlHeroSlot, t.joint(11), morvek2::items::as_short(d),
                                  t.w.tables().math)}));
        EXPECT_EQ(t.trails(), t.models());
        EXPECT_EQ(t.heard(), c.heard);
    }
}

TEST(Morvek2HandLaunch, RefusedThrows) {
    struct Case {
        std::string name;
        Event event;
        std::optional<size_t> target;
        size_t joints;
        std::string message;
    };
    // A rig of 11 joints ends at joint 10, so joint 11 is missing. Target 99 is treated like no
    // target at all, and the shuriken row has none because its event carries the direction.
    const std::vector<Case> cases = {
        {"kunai without a target", event::Fire{Projectile::Kunai}, std::nullopt, 15,
         "Morvek 2 kunai throw has no target"},
        {"fan at a target past the actors", event::Fire{Projectile::KunaiFan}, 99, 15,
         "Morvek 2 kunai throw has no target"},
        {"kunai from a short rig", event::Fire{Projectile::Kunai}, kControlGuardSlot, 11,
         "Missing Morvek 2 throwing hand"},
        {"shuriken from a short rig", event::ThrowItem{{4}, {1, 0, 0}}, std::nullopt, 11,
         "Missing Morvek 2 throwing hand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thrower t;
        t.hero().target = c.target;
        morvek_test::trim_rig(t.w, kControlHeroSlot, c.joints);
        const Status s = t.emit(c.event);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), c.message);
        // A refused throw must leave nothing half done: no item, no ribbon and no voice.
        EXPECT_TRUE(t.w.world.items.entries.empty());
        EXPECT_TRUE(t.trails().empty());
        EXPECT_TRUE(t.heard().empty());
    }
}

TEST(Morvek2HandLaunch, TheHookLeavesJointOne) {
    Thrower t;
    t.w.world.items.aim.reach = 5000;
    t.w.world.items.aim.distance = 6000;
    const Vector3<int32_t> up{0, -2000, 4000};
    ASSERT_TRUE(t.grapple(up).ok());
    ASSERT_EQ(t.w.world.items.entries.size(), 1u);
    Vector3<int32_t> d = up;
    // Set up afresh, because the launch has already moved the world's own aim to phase 1.
    morvek2::items::aim::Aim aim;
    aim.reach = 5000;
    aim.distance = 6000;
    const auto hook = morvek2::items::grapple::Grapple::launch(kControlHeroSlot, t.joint(1), d, aim, t.w.tables().math);
    EXPECT_EQ(t.w.world.items.entries[0].state, morvek2::items::State(*hook));
    EXPECT_EQ(t.w.world.items.aim.phase, 1);
    // One hook at a time.
    ASSERT_TRUE(t.grapple(up).ok());
    // The second call reports success but adds nothing, so ok alone does not tell a caller that a
    // hook flew.
    EXPECT_EQ(t.w.world.items.entries.size(), 1u);
    EXPECT_EQ(t.w.world.items.aim.phase, 1);
    EXPECT_TRUE(t.heard().empty());

    // Aimed downward: refused with sound 6 at the joint.
    Thrower low;
    low.w.world.items.aim = t.w.world.items.aim;
    // y grows downward, so 100 aims below the joint. This refusal is an ok status with a sound,
    // unlike the error for a missing joint.
    ASSERT_TRUE(low.grapple({0, 100, 4000}).ok());
    EXPECT_TRUE(low.w.world.items.entries.empty());
    const Vector3<int32_t> at = low.joint(1);
    EXPECT_EQ(low.heard(), (std::vector<std::string>{"SoundPosition { id: 6, position: Vector3 { x: " +
                                                      std::to_string(at.x) + ", y: " + std::to_string(at.y) +
                                                      ", z: " + std::to_string(at.z) + " } }"}));

    Thrower bare;
    bare.w.world.items.aim = t.w.world.items.aim;
    // Only joint 0 remains. The direction is the one that launched before, so the joint is what
    // the error is about.
    morvek_test::trim_rig(bare.w, kControlHeroSlot, 1);
    EXPECT_EQ(bare.grapple(up).error(), "Missing Morvek 2 grapple joint");
    EXPECT_TRUE(bare.w.world.items.entries.empty());
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
