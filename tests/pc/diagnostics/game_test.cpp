// The report's simulation snapshot of the kit's state: which slots it
// describes, the values the snapshot derives rather than copies (profiles,
// bonus, halt, charm) and the members a reader finds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/diagnostics/game.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::diagnostics {
namespace {

using nlohmann::json;
using morvek_core::game::Game;
namespace items = morvek_core::items;
namespace profiles = morvek_core::ai::profiles;

// Takes snapshots of a mission state as json and compares them with the state they came from. Each
// test starts from the mission kit, changes the few fields it is about and reads the snapshot's
// members back by name. Actors are looked up by id and items by their place in the list, because
// both lists leave out unused slots. Member counts are checked beside the values, so a member
// added or dropped shows up even where its value is not compared.
std::vector<std::string> keys(const json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

// Searches by id because the list skips empty slots, so an actor's index can be lower than its id.
// The pointer leads into the snapshot passed in: with a temporary snapshot it is good only until
// the end of that full expression. Null means that no row has the id.
const json* actor_of(const json& snapshot, size_t id) {
    for (const json& a : snapshot["actors"])
        if (a["id"] == id) return &a;
    return nullptr;
}

// A guard the profiles may steer: a fighting kind, its sight on, alive,
// not scripted, no story part.
size_t eligible_guard(const Game& state) {
    const profiles::Mission mission = profiles::Mission::of(state.assets);
    for (size_t i = 0; i < state.roster.slots.size(); ++i)
        if (const auto* a = state.roster.get(i); a && profiles::eligible(*a, mission, state.player)) return i;
    // The slot count stands for "none found"; the caller has to check for it before using the
    // number as a slot.
    return state.roster.slots.size();
}

TEST(GameSnapshot, MembersAndSlots) {
    Game state = morvek_test::MissionKit::shared();
    ASSERT_GE(state.roster.slots.size(), 3u);
    // An empty slot between occupied ones.
    size_t emptied = 0;
    // Ends with the last occupied slot that is not the player's. Slot 0 cannot be told from "none
    // found", so the check below refuses 0.
    for (size_t i = 0; i < state.roster.slots.size(); ++i)
        if (i != state.player && state.roster.get(i)) emptied = i;
    ASSERT_NE(emptied, 0u);
    state.roster.slots[emptied].reset();
    // The roster keeps the slot numbers in a second list, so the number is taken out there as
    // well; otherwise the list would still name the emptied slot.
    std::erase(state.roster.live, emptied);
    size_t occupied = 0;
    // Counted from the slots themselves, as a figure independent of the snapshot to hold its actor
    // list against.
    for (size_t i = 0; i < state.roster.slots.size(); ++i) occupied += state.roster.get(i) != nullptr;

    // The optional members are emptied here so that the checks below can see them written as null
    // rather than left out.
    state.hud.selected.reset();
    state.intelligence.action_halt = morvek_core::ai::Halt::All;
    state.roster.reinforcement_limit.reset();
    const json g = diagnostics::game(state);
    // nlohmann's json keeps object keys sorted, so the expected names are in alphabetical order,
    // whatever order the snapshot writes them in.
    EXPECT_EQ(keys(g), (std::vector<std::string>{"activation", "actors", "ai", "armor", "camera", "cinematic", "clock",
                                                 "drawing", "event_time", "hud", "input", "items", "outcome",
                                                 "player_id", "rng", "roster_order", "statistics", "tick",
                                                 "visible_actors"}));
    EXPECT_EQ(keys(g["ai"]).size(), 23u);
    EXPECT_EQ(g["ai"]["action_halt"], -1);
    EXPECT_EQ(g["ai"]["difficulty"], "normal");
    EXPECT_EQ(g["hud"]["selected_item"], nullptr);
    EXPECT_EQ(g["activation"]["reinforcement_limit"], nullptr);
    EXPECT_EQ(g["activation"]["reinforcement_call"], (json{{"count", 1}, {"random", false}, {"witnessed_kills", false}}));
    EXPECT_EQ(g["rng"], state.random.seed);
    EXPECT_EQ(g["outcome"], "Running");
    EXPECT_EQ(g["drawing"]["step"], "Normal");
    EXPECT_EQ(g["camera"]["view_rotation"].size(), 3u);
    EXPECT_EQ(g["camera"]["position"], (json{{"x", state.camera.position.x}, {"y", state.camera.position.y},
                                             {"z", state.camera.position.z}}));

    // One element per occupied slot, in slot order, the emptied one absent.
    ASSERT_EQ(g["actors"].size(), occupied);
    // Makes sure the gap is really there; with every slot occupied, the checks for skipped slots
    // would prove nothing.
    EXPECT_LT(occupied, state.roster.slots.size());
    size_t last = 0;
    for (size_t k = 0; k < g["actors"].size(); ++k) {
        const size_t id = g["actors"][k]["id"];
        // Strictly greater, so a slot described twice fails as well as one out of order. The first
        // row has nothing before it to compare with.
        if (k > 0) { EXPECT_GT(id, last); }
        EXPECT_NE(id, emptied);
        last = id;
    }
    const json& player = *actor_of(g, state.player);
    EXPECT_EQ(keys(player).size(), 40u);
    EXPECT_EQ(player["inventory"].size(), 26u);
    EXPECT_EQ(player["script_kind"], nullptr);
    EXPECT_EQ(player["combat_profile"], nullptr);  // profiles are off
    EXPECT_EQ(player["position"]["x"], state.player_actor().position.x);

    // The same state, the same snapshot; the state is not changed.
    const Game before = state;
    EXPECT_EQ(diagnostics::game(state), g);
    EXPECT_TRUE(state == before);

    // An update that left its packets uncounted has no total to show: its
    // 0 is not the count.
    EXPECT_EQ(g["drawing"]["bytes"], state.drawing.bytes);
    // Only the total turns to null; the sampled figure is still reported.
    state.drawing.counting.now = false;
    EXPECT_EQ(diagnostics::game(state)["drawing"]["bytes"], nullptr);
    EXPECT_EQ(diagnostics::game(state)["drawing"]["sampled_bytes"], state.drawing.sampled);
}

TEST(GameSnapshot, DerivedActorValues) {
    Game state = morvek_test::MissionKit::shared();
    const size_t guard = eligible_guard(state);
    ASSERT_LT(guard, state.roster.slots.size()) << "the kit has no guard the profiles may steer";
    auto& a = *state.roster.get_mut(guard);
    // With these numbers the first detection adds nothing and each later one 50, so 2 give 50 and
    // 3 give 100. The bonus levels off below the maximum: 11 detections would make 10 × 50 = 500
    // but show 400, and so do 65535.
    state.intelligence.damage_escalation = {.increment = 50, .maximum = 1000};
    const struct {
        const char* name;
        bool enabled;
        bool progression;
        std::optional<profiles::Combat> override_;
        profiles::Combat chosen;
        uint16_t detections;
        // What combat_profile should hold. Null is expected while profiles are off or progression
        // is not yet open, even though a profile is chosen; "mix" is only a mark for the loop
        // below, not a name the snapshot writes.
        json profile;
        uint16_t bonus;
    } cases[] = {
        {"off", false, false, std::nullopt, profiles::Combat::Coward, 11, nullptr, 400},
        {"on", true, false, std::nullopt, profiles::Combat::Reckless, 0, "reckless", 0},
        {"an override", true, false, profiles::Combat::Watchman, profiles::Combat::Reckless, 1, "watchman", 0},
        {"two detections", true, false, std::nullopt, profiles::Combat::Original, 2, "original", 50},
        {"the seeded mix", true, false, std::nullopt, profiles::Combat::Mixed, 65535, "mix", 400},
        // The kit's mission number is below normal's first mission.
        {"progression not yet open", true, true, std::nullopt, profiles::Combat::Coward, 3, nullptr, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row sets all five inputs, the override included, so nothing carries over from the
        // row before.
        state.intelligence.behavior_profiles.enabled = c.enabled;
        state.intelligence.behavior_profiles.progression = c.progression;
        state.intelligence.behavior_profiles.combat = c.chosen;
        a.behavior_overrides.combat = c.override_;
        a.encounters.detections = c.detections;
        // Copied into a json of its own, because the snapshot that actor_of points into is gone
        // after this statement.
        const json row = *actor_of(diagnostics::game(state), guard);
        if (c.profile == "mix") {
            // One of the five profiles, the one the AI deals this guard.
            const auto dealt = profiles::combat(state.intelligence.behavior_profiles, a);
            EXPECT_NE(dealt, profiles::Combat::Original);
            EXPECT_NE(dealt, profiles::Combat::Mixed);
            EXPECT_EQ(row["combat_profile"], std::string(enum_names(dealt)[size_t(dealt)]));
        } else {
            EXPECT_EQ(row["combat_profile"], c.profile);
        }
        EXPECT_EQ(row["damage_bonus_percent"], c.bonus);
    }
    // The seeded mix by the formula: e = kind × 65536 + seed,
    // h = (id × 0x9E3779B9) ^ e, h = h × 1103515245 + 12345.
    uint32_t h = uint32_t(uint64_t(guard) * 0x9E3779B9u) ^ (uint32_t(uint16_t(a.kind)) * 65536u + 1u);
    // Unsigned arithmetic wraps at 32 bits, which the formula relies on.
    h = h * 1103515245u + 12345u;
    const std::string_view names[] = {"original", "coward", "reckless", "cautious", "flanker", "watchman"};
    a.behavior_overrides.combat.reset();
    // The last row of the table left progression on, which would make the profile null here.
    state.intelligence.behavior_profiles.progression = false;
    state.intelligence.behavior_profiles.combat = profiles::Combat::Mixed;
    state.intelligence.behavior_profiles.seed = 1;
    // Index 0, "original", is never dealt, hence the 1 added to the remainder. If the shifted and
    // masked bits are 8, then 8 % 5 = 3 and names[4] is "flanker".
    EXPECT_EQ((*actor_of(diagnostics::game(state), guard))["combat_profile"], names[1 + ((h >> 16) & 0x7FFF) % 5]);

    // The maximum and the increment's cap of 100.
    state.intelligence.damage_escalation = {.increment = 500, .maximum = 250};
    // The increment of 500 counts as 100: two detections after the first make 200, still under the
    // maximum of 250.
    a.encounters.detections = 3;
    EXPECT_EQ((*actor_of(diagnostics::game(state), guard))["damage_bonus_percent"], 200);
    // Three times 100 would be 300, so the maximum of 250 cuts it.
    a.encounters.detections = 4;
    EXPECT_EQ((*actor_of(diagnostics::game(state), guard))["damage_bonus_percent"], 250);

    // A set value keeps its sign, where an actor without one, like the player in the first test,
    // shows null.
    a.script_kind = int16_t(-7);
    EXPECT_EQ((*actor_of(diagnostics::game(state), guard))["script_kind"], -7);
}

TEST(GameSnapshot, Items) {
    Game state = morvek_test::MissionKit::shared();
    // Clears the kit's own behaviours, so the five items given one below are the whole list.
    for (auto& item : state.items.items) item.behavior = {};
    using Charm = items::state::Used<items::state::Charm>;
    auto& charm = state.items.items[4];
    charm.kind = items::kind::Kind::ProtectionCharm;
    charm.behavior.value = Charm{2, items::state::charm::Protecting{45}};
    charm.lightning.start = {1, -2, 3};
    auto& waiting = state.items.items[7];
    // The same processor without a running time: charm_remaining has to be 0, not a value left
    // from the other charm.
    waiting.behavior.value = Charm{2, items::state::Bare<1>{}};
    auto& shuriken = state.items.items[9];
    shuriken.behavior.value = items::state::behavior::Shuriken{state.player};
    auto& pickup = state.items.items[11];
    pickup.behavior.value = items::state::behavior::Pickup{std::nullopt, items::state::pickup::Waiting{}};
    auto& mine = state.items.items[12];
    // Owner 0 is a real owner and has to come out as 0, unlike the pickup's missing owner, which
    // comes out as null.
    mine.behavior.value = items::state::Used<items::state::Mine>{0, items::state::Mine::Phase3};
    // Far beyond the scene's models, so the snapshot has to give null for the parent and the local
    // position instead of looking the model up.
    pickup.model = 1'000'000;  // a number from a broken state

    const json list = diagnostics::game(state)["items"];
    // Stops the test on a wrong size, since the loop below uses the list's size to index the table
    // of five.
    ASSERT_EQ(list.size(), 5u);
    const struct {
        size_t slot;
        const char* processor;
        json owner;
        int mode;
        int charm;
    } expected[] = {
        {4, "Charm", 2, 2, 45},
        {7, "Charm", 2, 1, 0},
        {9, "Shuriken", state.player, 0, 0},
        {11, "Pickup", nullptr, 1, 0},
        {12, "Mine", 0, 3, 0},
    };
    for (size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(list[k]["slot"], expected[k].slot);
        EXPECT_EQ(list[k]["processor"], expected[k].processor);
        EXPECT_EQ(list[k]["owner"], expected[k].owner);
        EXPECT_EQ(list[k]["mode"], expected[k].mode);
        EXPECT_EQ(list[k]["charm_remaining"], expected[k].charm);
        // The same 15 members whatever the processor, so a reader finds each of them even where it
        // does not apply.
        EXPECT_EQ(list[k].size(), 15u);
    }
    EXPECT_EQ(list[0]["kind"], 12);
    EXPECT_EQ(list[0]["lightning_start"], (json{{"x", 1}, {"y", -2}, {"z", 3}}));
    EXPECT_EQ(list[3]["parent"], nullptr);
    EXPECT_EQ(list[3]["local_position"], nullptr);
    EXPECT_EQ(list[0]["local_position"]["x"], state.scene.models[charm.model].local.translation.x);
}

}  // namespace
}  // namespace morvek_pc::diagnostics
