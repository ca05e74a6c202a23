// The practice tools' player, inventory and guard edits: the rows' mirrors
// and queued edits, their refusals, and what `apply` does with the queue.
#include "pc/morvek2/native/tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ai/profiles.h"
#include "core/game/bleeding.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/menu.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::tools {
namespace edits_test {
namespace {

using Kind = settings::menu::Item::Kind;
using settings::menu::Item;
using morvek_test::SessionDisc;
namespace edit = experiment::edit;
namespace ai = morvek_core::morvek2::ai;
namespace profiles = morvek_core::ai::profiles;

// Exercises the path of a practice edit: `sync` copies the world into the mirror that the rows
// show, `change` alters the mirror and queues an edit, and `apply` carries the queue into the
// world. Some tests stop at the queue, others apply it and read the world back with another
// `sync`. Every mission here starts as a copy of one session that is loaded once, so a test can
// change its copy freely. Guard edits also need a selected actor that qualifies, which the helpers
// prepare.
const Session& edit_mission() {
    // A function-local static is loaded on the first call and shared afterwards, which spares each
    // case its own load. It is const, so callers have to copy it before editing.
    static const Session session = [] {
        auto s = Session::load(SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
        // EXPECT is used because ASSERT returns without a value and wouldn't compile in a lambda
        // that returns a session.
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// Refers into the content, so edits made through it are what the next `sync` reads. It throws if
// the content isn't gameplay.
Session& edited_session(campaign::Content& content) { return std::get<campaign::content::Gameplay>(content.value).session; }

// The first living actor beside the player, made an ordinary guard the
// behaviour profiles may steer, with profiles on.
size_t make_guard(Session& s) {
    auto& world = s.world;
    for (size_t i = 0; i < world.agents.size(); ++i) {
        // The player and the dead can never take a guard override, so they are passed over.
        if (i == world.player_id || world.agents[i].actor.health <= 0) continue;
        auto& agent = world.agents[i];
        // Whatever the actor was in the mission, it gets a guard kind here. Kind 96, used further
        // down, is already past the guard kinds.
        agent.actor.kind = 40;
        agent.actor.flags |= 0x10;
        agent.behavior.programs.idle = ai::Program::Patrol;
        agent.behavior.programs.combat = ai::Program::Combat;
        agent.behavior.profile.protected_ = false;
        // A mission target isn't an ordinary guard, so targets that name this actor are cleared.
        for (auto& t : world.mission.targets)
            if (t == i) t.reset();
        // An actor hidden by a script would count as part of a scripted scene.
        world.script_hidden.erase(i);
        // This switch is global. Without it the guard rows are refused even for a suitable guard.
        world.ai.profiles.enabled = true;
        return i;
    }
    // The function has to return an index, so it can't use ASSERT. It records the failure and
    // returns 0.
    ADD_FAILURE() << "no guard";
    return 0;
}

void bleed(Session& s, uint16_t bandages) {
    morvek_core::game::bleeding::Settings bleeding;
    bleeding.enabled = true;
    bleeding.bandages = bandages;
    s.world.set_bleeding(bleeding);
    // Enabling the setting is expected to give the player a bleeding state. A failure here leaves
    // only this helper, and the calling test goes on.
    ASSERT_TRUE(s.world.player()->bleeding);
    // The count is written to the player directly too, so the test starts from exactly this
    // number.
    s.world.player()->bleeding->bandages = bandages;
}

// Success becomes an empty string, so one comparison covers both outcomes and prints the error
// text when they differ.
std::string message(const morvek_assets::Status& s) { return s.ok() ? std::string() : s.error(); }

// The edits expected from the rows that fill or empty everything: one per listed slot, in row
// order. Slot 0, the grappling hook, has its own amount.
std::vector<experiment::Edit> amounts(uint8_t hook, uint8_t others) {
    std::vector<experiment::Edit> out;
    // Codes 3 and 19 are left out because they have no row, which leaves 19 of the 21 codes from 0
    // to 20.
    for (const uint8_t code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20})
        out.push_back(edit::InventoryAmount{code, code == 0 ? hook : others});
    return out;
}

constexpr const char* kNoMission = "Start a mission before editing the player or equipment.";
constexpr const char* kNoGuard =
    "Enable behavior profiles and select an ordinary living guard outside a scripted scene";
constexpr const char* kNoDefault = "This action has no default value.";

TEST(Morvek2NativeEdits, TheInventoryRowsInTheirFixedOrderWithTheExtraSlot) {
    campaign::Content content{campaign::content::Gameplay{edit_mission()}};
    Session& s = edited_session(content);
    s.world.player()->inventory.set_amount({4}, 7);
    s.world.player()->inventory.set_amount({20}, 2);
    s.world.player()->inventory.set_amount({3}, 9);  // never listed
    Tools tools;
    tools.sync(content, 1);
    // Rows and slots drift apart at the two gaps. Slot 3 has no row, so row 3 is slot 4 and row 11
    // is slot 12; slot 19 has none either, so row 18 is slot 20.
    ASSERT_EQ(tools.debug.inventory.size(), 19u);
    // The hook's amount is whatever the mission gives, so it is read from the world instead of
    // being written out.
    EXPECT_EQ(tools.debug.inventory[0], (debug::InventorySlot{"Grappling hook", 0, s.world.player()->inventory.count({0})}));
    EXPECT_EQ(tools.debug.inventory[3], (debug::InventorySlot{"Shuriken", 4, 7}));
    EXPECT_EQ(tools.debug.inventory[11], (debug::InventorySlot{"Coloured rice", 12, s.world.player()->inventory.count({12})}));
    EXPECT_EQ(tools.debug.inventory[18], (debug::InventorySlot{"Resurrection leaf", 20, 2}));
    for (const auto& row : tools.debug.inventory) EXPECT_NE(row.slot, 3u);
}

// One row offered once, over a mission set up by `setup`.
struct RowCase {
    const char* name;
    Item item;
    int32_t delta;
    // A reset ignores the step, so those cases pass a delta of 0.
    bool reset;
    // Runs after the first `sync` and before the second, so it can change both the world and the
    // selected actor.
    std::function<void(Session&, Tools&)> setup;
    std::string message;  // empty: handled
    // Left empty for guard rows, whose expected edit is built from the mirror after the change.
    std::vector<experiment::Edit> edits;
    // Looks at the mirror after a change that was accepted; it isn't called for refusals.
    std::function<void(const debug::Debug&)> shown;
};

TEST(Morvek2NativeEdits, RowsUpdateTheirMirrorAndQueueOneEditPerChange) {
    const auto none = [](Session&, Tools&) {};
    const auto nothing = [](const debug::Debug&) {};
    const auto with_bandages = [](uint16_t n) { return [n](Session& s, Tools&) { bleed(s, n); }; };
    const auto guard = [](Session& s, Tools& t) { t.debug.selected_actor = make_guard(s); };
    // Selects a guard that already carries an idle override, or none, to set where the cycling
    // starts.
    const auto guard_with = [](std::optional<profiles::Idle> idle) {
        return [idle](Session& s, Tools& t) {
            const size_t g = make_guard(s);
            s.world.agents[g].behavior.profile.overrides.idle = idle;
            t.debug.selected_actor = g;
        };
    };
    // Sight moves in steps of 25 from the default of 100, so one step gives 125, and it stays
    // between 0 and 400. The huge deltas check the limits: -2000000000 steps of 25 don't fit in 32
    // bits and must still end at 0, not wrap round. Inventory slots stop at 0 and 255 and bandages
    // at 0 and 99.
    const std::vector<RowCase> cases = {
        {"god mode toggles on", Kind::GodMode, 1, false, none, "", {edit::GodMode{true}},
         [](const debug::Debug& d) { EXPECT_TRUE(d.god_mode); }},
        {"never noticed resets off", Kind::NeverNoticed, 0, true,
         [](Session& s, Tools&) { s.world.ai.ignore_player = true; }, "", {edit::NeverNoticed{false}},
         [](const debug::Debug& d) { EXPECT_FALSE(d.stealth); }},
        {"armour toggles on", Kind::ArmourProtection, -1, false, none, "", {edit::Armour{true}},
         [](const debug::Debug& d) { EXPECT_TRUE(d.armor); }},
        {"sight steps by 25", Kind::EnemySightDistance, 1, false, none, "", {edit::SightPercent{125}},
         [](const debug::Debug& d) { EXPECT_EQ(d.sight_percent, 125); }},
        {"sight stops at 400", Kind::EnemySightDistance, 1000000, false, none, "", {edit::SightPercent{400}},
         nothing},
        {"sight stops at 0", Kind::EnemySightDistance, -2000000000, false, none, "", {edit::SightPercent{0}},
         nothing},
        {"sight resets to 100", Kind::EnemySightDistance, 0, true,
         [](Session& s, Tools&) { s.world.ai.sight_percent = 300; }, "", {edit::SightPercent{100}}, nothing},
        {"give all: the hook 1, the rest 10", Kind::GiveAllEquipment, 1, false, none, "", amounts(1, 10),
         [](const debug::Debug& d) {
             // Row 0 is the hook, of which one is given; row 18 stands for the others, which get
             // ten.
             EXPECT_EQ(d.inventory[0].count, 1);
             EXPECT_EQ(d.inventory[18].count, 10);
         }},
        {"clear empties every row", Kind::ClearEquipment, 1, false, none, "", amounts(0, 0),
         [](const debug::Debug& d) { EXPECT_EQ(d.inventory[5].count, 0); }},
        {"give all has no default", Kind::GiveAllEquipment, 0, true, none, kNoDefault, {}, nothing},
        {"clear has no default", Kind::ClearEquipment, 0, true, none, kNoDefault, {}, nothing},
        {"a slot saturates at 255", Item::inventory(5), 2000000000, false, none, "", {edit::InventoryAmount{5, 255}},
         [](const debug::Debug& d) { EXPECT_EQ(d.inventory[4].count, 255); }},
        {"a slot saturates at 0", Item::inventory(5), -2000000000, false,
         [](Session& s, Tools&) { s.world.player()->inventory.set_amount({5}, 3); }, "",
         {edit::InventoryAmount{5, 0}}, nothing},
        {"a slot resets to 0", Item::inventory(20), 0, true,
         [](Session& s, Tools&) { s.world.player()->inventory.set_amount({20}, 3); }, "",
         {edit::InventoryAmount{20, 0}}, nothing},
        {"an unlisted slot", Item::inventory(3), 1, false, none, "Invalid native equipment slot", {}, nothing},
        {"bandages without bleeding", Kind::CarriedBandages, 1, false, none, "Enable Player bleeding first", {},
         nothing},
        {"bandages reset without bleeding", Kind::CarriedBandages, 0, true, none, "Enable Player bleeding first",
         {}, nothing},
        {"bandages saturate at 99", Kind::CarriedBandages, 2000000000, false, with_bandages(3), "",
         {edit::CarriedBandages{99}}, [](const debug::Debug& d) { EXPECT_EQ(d.bandages, 99); }},
        {"bandages saturate at 0", Kind::CarriedBandages, -2000000000, false, with_bandages(3), "",
         {edit::CarriedBandages{0}}, nothing},
        {"bandages reset to 0", Kind::CarriedBandages, 0, true, with_bandages(3), "", {edit::CarriedBandages{0}},
         nothing},
        {"use bandage", Kind::UseBandage, 1, false, with_bandages(1), "", {edit::UseBandage{}}, nothing},
        {"use bandage with none left", Kind::UseBandage, 1, false, with_bandages(0), "No bandages left", {},
         nothing},
        {"use bandage has no default", Kind::UseBandage, 0, true, with_bandages(1), kNoDefault, {}, nothing},
        {"guard rows with profiles off", Kind::GuardIdleOverride, 1, false,
         [](Session& s, Tools& t) {
             t.debug.selected_actor = make_guard(s);
             // The guard itself qualifies, so the refusal can only come from the switch being off.
             s.world.ai.profiles.enabled = false;
         },
         kNoGuard, {}, nothing},
        {"guard rows with the player selected", Kind::GuardCombatOverride, 1, false,
         [](Session& s, Tools& t) {
             // Called for its side effect of turning the profiles on; the guard it returns isn't
             // selected. The refusal then comes from the player being the selected actor.
             make_guard(s);
             t.debug.selected_actor = s.world.player_id;
         },
         kNoGuard, {}, nothing},
        {"guard rows with a protected guard", Kind::GuardCombatOverride, 1, false,
         [](Session& s, Tools& t) {
             t.debug.selected_actor = make_guard(s);
             // Only the protection is changed, so this one condition is enough for a refusal.
             s.world.agents[t.debug.selected_actor].behavior.profile.protected_ = true;
         },
         kNoGuard, {}, nothing},
        {"idle forward from 3 wraps to follow global", Kind::GuardIdleOverride, 1, false,
         guard_with(profiles::Idle::TracePlayer), "", {}, [](const debug::Debug& d) {
             // The choices form a ring that starts with follow global. Idle has 0 to 3 after it,
             // so a step past 3 returns to the start and a step back from the start gives 3.
             // Combat has 0 to 6, eight places in all, so nine steps back equal one step back and
             // give 6.
             EXPECT_EQ(d.idle_override, kFollowGlobal);
             EXPECT_TRUE(d.actors_edited);
         }},
        {"idle back from follow global gives 3", Kind::GuardIdleOverride, -1, false, guard, "", {},
         [](const debug::Debug& d) { EXPECT_EQ(d.idle_override, 3); }},
        {"combat forward from follow global gives 0", Kind::GuardCombatOverride, 1, false, guard, "", {},
         [](const debug::Debug& d) { EXPECT_EQ(d.combat_override, 0); }},
        {"combat back past the list wraps", Kind::GuardCombatOverride, -9, false, guard, "", {},
         [](const debug::Debug& d) { EXPECT_EQ(d.combat_override, 6); }},
        {"idle reset follows global", Kind::GuardIdleOverride, 0, true, guard_with(profiles::Idle::Lookout), "",
         {}, [](const debug::Debug& d) { EXPECT_EQ(d.idle_override, kFollowGlobal); }},
        {"an unrelated row is not an edit", Kind::RecenterBehindPlayer, 1, false, none, "", {}, nothing},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        campaign::Content content{campaign::content::Gameplay{edit_mission()}};
        Tools tools;
        tools.sync(content, 1);  // a new content selects the player
        c.setup(edited_session(content), tools);
        // Brings the setup's changes into the mirror. Without this the row would step from the
        // values of the untouched mission.
        tools.sync(content, 1);
        // Kept to show that a refusal leaves the mirror as it was.
        const debug::Debug before = tools.debug;
        std::vector<experiment::Edit> edits;
        // Goes to the function below `Tools` with a queue of its own, so each case sees just the
        // edits of one call.
        const auto handled = experiment::change(tools.debug, edits, c.item, c.delta, c.reset);
        if (!c.message.empty()) {
            ASSERT_FALSE(handled.ok());
            EXPECT_EQ(handled.error(), c.message);
            EXPECT_TRUE(edits.empty());
            EXPECT_TRUE(tools.debug == before) << "a refusal changes nothing";
            continue;
        }
        ASSERT_TRUE(handled.ok()) << handled.error();
        const bool guard_row = c.item.kind() == Kind::GuardIdleOverride || c.item.kind() == Kind::GuardCombatOverride;
        // A row that isn't an edit succeeds with false, which leaves it for other code to handle.
        // That is different from a refusal, which is an error.
        EXPECT_EQ(*handled, c.item.kind() != Kind::RecenterBehindPlayer);
        if (guard_row) {
            ASSERT_EQ(edits.size(), 1u);
            // A guard edit carries both overrides and the actor, whichever of the two rows was
            // changed, so it is compared with the whole state of the mirror.
            EXPECT_EQ(edits[0], experiment::Edit(edit::GuardOverride{tools.debug.idle_override,
                                                                     tools.debug.combat_override,
                                                                     tools.debug.selected_actor}));
        } else {
            EXPECT_EQ(edits, c.edits);
        }
        c.shown(tools.debug);
    }
}

TEST(Morvek2NativeEdits, OutsideAMissionOnlyTheGuardRowsAnswerOtherwise) {
    campaign::Content menu{campaign::content::Title{}};
    Tools tools;
    // The title has no session, so the mirror has nothing to copy from.
    tools.sync(menu, 1);
    const std::vector<Item> rows = {Kind::CarriedBandages, Kind::UseBandage,       Kind::GodMode,
                                    Kind::NeverNoticed,    Item::inventory(4),     Kind::GiveAllEquipment,
                                    Kind::ClearEquipment,  Kind::ArmourProtection, Kind::EnemySightDistance};
    for (const bool reset : {false, true}) {
        for (const Item& row : rows) {
            std::vector<experiment::Edit> edits;
            // The delta is 1 in the first pass and -1 in the second, so both directions are
            // refused; the reset itself is tried on the next line.
            EXPECT_EQ(message(tools.change(row, 1 - 2 * reset)), kNoMission) << int(row.kind());
            // `error()` is read straight away, which is valid only because a refusal is certain
            // here.
            EXPECT_EQ(experiment::change(tools.debug, edits, row, 1, reset).error(), kNoMission);
            EXPECT_TRUE(edits.empty());
        }
        // Without a mission there is no guard either, and these rows answer with that message
        // instead of the general one.
        for (const Item row : {Item(Kind::GuardIdleOverride), Item(Kind::GuardCombatOverride)})
            EXPECT_EQ(message(reset ? tools.reset(row) : tools.change(row, 1)), kNoGuard);
    }
    // The refused calls through `tools` must not have queued anything.
    EXPECT_TRUE(tools.edits.empty());
}

TEST(Morvek2NativeEdits, SyncShowsTheWorldAndTheSelectedGuardsProfiles) {
    campaign::Content content{campaign::content::Gameplay{edit_mission()}};
    Session& s = edited_session(content);
    const size_t g = make_guard(s);
    bleed(s, 4);
    s.world.player()->invulnerable = true;
    s.world.controls.armor = true;
    s.world.ai.sight_percent = 175;
    s.world.ai.ignore_player = true;
    s.world.agents[g].behavior.profile.overrides.combat = profiles::Combat::Flanker;
    Tools tools;
    tools.sync(content, 1);
    // The first `sync` of a new content selects the player, so the guard is chosen after it and a
    // second `sync` reads the guard's profiles.
    tools.debug.selected_actor = g;
    tools.sync(content, 1);
    EXPECT_TRUE(tools.debug.god_mode);
    EXPECT_TRUE(tools.debug.armor);
    EXPECT_TRUE(tools.debug.stealth);
    EXPECT_EQ(tools.debug.sight_percent, 175);
    EXPECT_EQ(tools.debug.bandages, 4);
    EXPECT_EQ(tools.debug.idle_override, kFollowGlobal);
    EXPECT_EQ(tools.debug.combat_override, uint8_t(profiles::Combat::Flanker));
    // The effective profile is asked of the world itself. It may have none for the guard, and the
    // mirror then shows follow global.
    const auto selection = s.world.profile_selection(g);
    EXPECT_EQ(tools.debug.combat_profile, selection ? uint8_t(selection->combat) : kFollowGlobal);

    // Not bleeding-enabled, a guard past the guard kinds: no count, no guard.
    s.world.agents[g].actor.kind = 96;
    morvek_core::game::bleeding::Settings off;
    s.world.set_bleeding(off);
    tools.sync(content, 1);
    // No count is different from a count of 0: the optional is empty while bleeding is off.
    EXPECT_FALSE(tools.debug.bandages);
    // Only the idle override tells that no guard qualifies; the combat override falls back to
    // follow global.
    EXPECT_EQ(tools.debug.idle_override, kNoEligibleGuard);
    EXPECT_EQ(tools.debug.combat_override, kFollowGlobal);

    // A first-game cinematic: the defaults, no rows.
    s.director.emplace();
    // The content is still gameplay, yet during the cinematic the mirror drops the world's values,
    // such as the sight of 175 set above, and shows the defaults.
    s.director->director.cinematic = true;
    tools.sync(content, 1);
    EXPECT_FALSE(tools.debug.god_mode);
    EXPECT_EQ(tools.debug.sight_percent, 100);
    EXPECT_TRUE(tools.debug.inventory.empty());
}

TEST(Morvek2NativeEdits, ApplyCarriesTheQueueIntoTheWorld) {
    campaign::Content content{campaign::content::Gameplay{edit_mission()}};
    Session& s = edited_session(content);
    const size_t g = make_guard(s);
    Tools tools;
    tools.sync(content, 1);
    tools.debug.selected_actor = g;
    tools.sync(content, 1);
    ASSERT_TRUE(tools.change(Kind::GodMode, 1).ok());
    ASSERT_TRUE(tools.change(Kind::ArmourProtection, 1).ok());
    ASSERT_TRUE(tools.change(Kind::NeverNoticed, 1).ok());
    // Two steps down from the default: 100 - 2 * 25 = 50.
    ASSERT_TRUE(tools.change(Kind::EnemySightDistance, -2).ok());
    ASSERT_TRUE(tools.change(Item::inventory(6), 4).ok());
    ASSERT_TRUE(tools.change(Kind::GuardCombatOverride, 3).ok());  // 255, 0, 1, 2
    // The guard edit queued before holds combat 2 with idle still following global. This one holds
    // combat 2 again along with idle 1, so applying both in order keeps the combat choice.
    ASSERT_TRUE(tools.change(Kind::GuardIdleOverride, 2).ok());    // 255, 0, 1
    // Row 5 is slot 6. The mission decides how many there were before the four were added, so the
    // expected count is taken from the mirror.
    const uint8_t grenades = tools.debug.inventory[5].count;
    ASSERT_EQ(message(tools.apply(content, 1280, 720)), "");
    // A successful `apply` leaves the queue empty, so nothing is carried out twice.
    EXPECT_TRUE(tools.edits.empty());
    const auto& world = s.world;
    EXPECT_TRUE(world.player()->invulnerable);
    EXPECT_TRUE(world.controls.armor);
    EXPECT_TRUE(world.ai.ignore_player);
    EXPECT_EQ(world.ai.sight_percent, 50);
    EXPECT_EQ(world.player()->inventory.count({6}), grenades);
    // The override numbers turn into profile names here: 2 is Reckless, and idle 1 is Patrol.
    EXPECT_EQ(world.agents[g].behavior.profile.overrides.combat, profiles::Combat::Reckless);
    EXPECT_EQ(world.agents[g].behavior.profile.overrides.idle, profiles::Idle::Patrol);
    // Read back, the world shows what the rows showed.
    const debug::Debug shown = tools.debug;
    tools.sync(content, 1);
    // The mirror was changed before the world was. That they still match after a fresh read shows
    // that no edit was altered or lost on the way.
    EXPECT_TRUE(tools.debug == shown);
}

TEST(Morvek2NativeEdits, AFailingEditDropsTheRestOfItsBatch) {
    struct Case {
        const char* name;
        std::function<void(Session&)> setup;
        experiment::Edit failing;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"bandages without bleeding", [](Session&) {}, edit::CarriedBandages{5}, "Enable Player bleeding first"},
        {"a bandage without bleeding", [](Session&) {}, edit::UseBandage{}, "Enable Player bleeding first"},
        {"a bandage with no wound", [](Session& s) { bleed(s, 2); }, edit::UseBandage{}, "No bleeding to treat"},
        {"a bandage with none left",
         [](Session& s) {
             bleed(s, 0);
             // With an open wound the treatment gets as far as the count of bandages, so the
             // refusal is about the missing bandage and not the missing wound.
             s.world.player()->bleeding->active = true;
         },
         edit::UseBandage{}, "No bandages left"},
        {"an item past 20", [](Session&) {}, edit::InventoryAmount{21, 3}, "Invalid Morvek 2 inventory item"},
        {"the player as a guard",
         [](Session& s) { s.world.ai.profiles.enabled = true; },
         edit::GuardOverride{1, 1, 0}, "Behavior overrides require an ordinary living guard outside a scripted scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        campaign::Content content{campaign::content::Gameplay{edit_mission()}};
        Session& s = edited_session(content);
        // The setup comes before the `sync`, so the mirror already knows about the bleeding or the
        // profiles.
        c.setup(s);
        Tools tools;
        tools.sync(content, 1);
        experiment::Edit failing = c.failing;
        // The table is built before the session exists, so the player's index is filled in here.
        if (std::holds_alternative<edit::GuardOverride>(failing)) failing = edit::GuardOverride{1, 1, s.world.player_id};
        // The queue is written directly, because `change` would refuse some of these edits before
        // they got there. The failing one sits between two harmless ones, to show what happens on
        // either side of it.
        tools.edits = {edit::Armour{true}, failing, edit::GodMode{true}};
        EXPECT_EQ(message(tools.apply(content, 1280, 720)), c.message);
        // The queue is emptied on failure too, so a bad edit can't come back with the next
        // `apply`.
        EXPECT_TRUE(tools.edits.empty());
        // Edits take effect one after another and nothing is rolled back.
        EXPECT_TRUE(s.world.controls.armor) << "the edit before it stands";
        EXPECT_FALSE(s.world.player()->invulnerable) << "the edit behind it is dropped";
    }
}

TEST(Morvek2NativeEdits, UsingABandageRaisesThePlayersRequest) {
    campaign::Content content{campaign::content::Gameplay{edit_mission()}};
    Session& s = edited_session(content);
    bleed(s, 2);
    // Treatment needs an open wound; `bleed` only provides the bandages.
    s.world.player()->bleeding->active = true;
    Tools tools;
    tools.sync(content, 1);
    ASSERT_TRUE(tools.change(Kind::UseBandage, 1).ok());
    // The mirror's count is still 2 after the bandage row was used, so five more make 7.
    ASSERT_TRUE(tools.change(Kind::CarriedBandages, 5).ok());
    ASSERT_EQ(message(tools.apply(content, 1280, 720)), "");
    // Applying only raises the request. The bandage isn't taken off the count here, which is why
    // the next check expects the full 2 + 5 = 7.
    EXPECT_TRUE(s.world.player()->bleeding->requested);
    EXPECT_EQ(s.world.player()->bleeding->bandages, 7);
    EXPECT_EQ(s.world.controls.hud.bandages, 7) << "the HUD follows";
}

}  // namespace
}  // namespace edits_test
}  // namespace morvek_pc::morvek2::native::tools
