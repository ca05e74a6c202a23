/*
 * Turns settings-menu rows about the player, equipment and a selected guard into queued edits, and
 * carries those edits out on the running session. A row handled by `change` updates the shown
 * value in `debug::Debug` at once and appends an `Edit`, while the world itself stays untouched
 * until `apply` visits that edit. `sync` runs the other way and overwrites the shown values from
 * the world, so a shown value lasts only if its edit reached the world first. It also leaves the
 * markers `change` relies on: an empty inventory list, absent bandages and an idle byte of 254
 * each make the rows that need them refuse.
 */
#include "pc/morvek2/native/tools/experiment.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/ai/profiles.h"
#include "core/morvek2/items/inventory.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/tools.h"
#include "pc/morvek2/native/tools/internal.h"
#include "pc/settings/menu.h"

namespace morvek_pc::morvek2::native::tools::experiment {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using Kind = settings::menu::Item::Kind;
namespace inventory = morvek_core::morvek2::inventory;
namespace profiles = morvek_core::ai::profiles;

namespace {

constexpr const char* kNoMission = "Start a mission before editing the player or equipment.";
constexpr const char* kNoDefault = "This action has no default value.";
// Shared by `change` and `apply`, because bleeding can be switched off between queueing an edit
// and carrying it out.
constexpr const char* kNoBleeding = "Enable Player bleeding first";
constexpr const char* kNoBandages = "No bandages left";
constexpr const char* kNoGuard =
    "Enable behavior profiles and select an ordinary living guard outside a scripted scene";

// Serves both as the reset value of the sight row and as the shown value while no gameplay session
// supplies one.
constexpr uint16_t kDefaultSight = 100;
constexpr int64_t kMostBandages = 99;
// The largest count the one-byte `InventoryAmount::amount` can hold, so the narrowing cast after
// clamping loses nothing.
constexpr int64_t kMostItems = 255;
constexpr uint8_t kHook = 0;
constexpr uint8_t kHookGiven = 1;
constexpr uint8_t kOtherGiven = 10;

// One row of the equipment list. The label is a view, so it has to point at storage that outlives
// the table, as the literals below do. Codes 3 and 19 are not in the table and therefore get no
// row.
struct Listed {
    uint8_t code;
    std::string_view label;
};

// The second game's items in the order the tools list them; code 20 is the
// inventory's extra slot.
constexpr std::array<Listed, 19> kItems = {{
    {0, "Grappling hook"}, {1, "Healing potion"}, {2, "Antidote"},       {4, "Shuriken"},
    {5, "Caltrops"},       {6, "Grenade"},        {7, "Mine"},           {8, "Poison dart"},
    {9, "Fire arrow"},     {10, "Smoke bomb"},    {11, "Poisoned rice"}, {12, "Coloured rice"},
    {13, "Invisibility"},  {14, "Confusion powder"}, {15, "Rice ball"},  {16, "Teleport"},
    {17, "Fire breath"},   {18, "Sleeping bomb"}, {20, "Resurrection leaf"},
}};

// 255 follows the global setting; the codes after it are the profiles'.
constexpr std::array<uint8_t, 8> kCombatCycle = {kFollowGlobal, 0, 1, 2, 3, 4, 5, 6};
// The last code here and in the combat cycle must agree with `kLastIdle` and `kLastCombat` in
// `apply`; a code added only here would be shown and then refused.
constexpr std::array<uint8_t, 5> kIdleCycle = {kFollowGlobal, 0, 1, 2, 3};

// `value + delta`, held in `lo..hi` however large the delta.
int64_t saturated(int64_t value, int64_t delta, int64_t lo, int64_t hi) {
    // The sum is formed in 64 bits, so a full 32-bit step cannot wrap before the clamp. With 98
    // bandages and a step of 5 the result is 99. `lo` must not exceed `hi`, which `std::clamp`
    // requires.
    return std::clamp(value + delta, lo, hi);
}

// The entry `delta` places from the value's place (the first when it is not
// listed), wrapping either way.
uint8_t cycled(std::span<const uint8_t> list, uint8_t value, int32_t delta) {
    const auto at = std::ranges::find(list, value);
    const int64_t from = at == list.end() ? 0 : int64_t(at - list.begin());
    const int64_t n = int64_t(list.size());
    // The remainder of a negative number is negative in C++, hence the added `n` and second
    // remainder. In the idle cycle, a step of -1 from 255 (place 0) gives (-1 + 5) % 5 = 4, which
    // is code 3.
    return list[size_t(((from + int64_t(delta)) % n + n) % n)];
}

// Looks a row up by item code, not by its place in the list, since the codes have gaps. The
// pointer is into the vector and is valid only until the list is rebuilt.
debug::InventorySlot* slot_of(debug::Debug& tools, uint64_t code) {
    for (auto& row : tools.inventory)
        if (row.slot == code) return &row;
    return nullptr;
}

// The rows that toggle a world switch, and the edit each queues.
Result<bool> toggle(bool& shown, std::vector<Edit>& edits, bool reset, Edit (*make)(bool)) {
    // A step flips the switch whatever its size or sign, and a reset turns it off. The edit
    // carries the resulting state rather than a flip, so applying it twice does no harm.
    shown = reset ? false : !shown;
    edits.push_back(make(shown));
    return true;
}

// Steps or resets one of the two override bytes. The idle byte doubles as the marker for both
// rows: 254 there means no guard can be steered, so the combat row checks it too.
Result<bool> guard_row(debug::Debug& tools, std::vector<Edit>& edits, Kind kind, int32_t delta, bool reset) {
    if (tools.idle_override == kNoEligibleGuard) return fail(kNoGuard);
    uint8_t& shown = kind == Kind::GuardCombatOverride ? tools.combat_override : tools.idle_override;
    if (reset)
        shown = kFollowGlobal;
    else if (kind == Kind::GuardCombatOverride)
        shown = cycled(kCombatCycle, shown, delta);
    else
        shown = cycled(kIdleCycle, shown, delta);
    // Both bytes go into the edit even though one changed, because `apply` sets idle and combat
    // together. The actor is captured now, so a later change of selection does not redirect the
    // edit.
    edits.push_back(edit::GuardOverride{tools.idle_override, tools.combat_override, tools.selected_actor});
    tools.actors_edited = true;
    return true;
}

// An ordinary living guard the overrides may steer: one the behaviour
// profiles could pick, while they are on and the player plays freely.
bool steerable(const morvek_core::morvek2::world::World& world, size_t selected) {
    // The player and free-play conditions come first; the index is checked against the agents
    // before it is used, since the selection may still refer to a longer list.
    const auto* p = world.player();
    if (!world.ai.profiles.enabled || !world.free_play() || !p || p->health <= 0) return false;
    return selected != world.player_id && selected < world.agents.size() && world.profile_eligible(selected);
}

}  // namespace

// Returns false for rows that belong elsewhere before any check can fail, so a foreign row never
// produces an error from here. Failures leave both the shown value and the queue unchanged.
Result<bool> change(debug::Debug& tools, std::vector<Edit>& edits, const settings::menu::Item& item, int32_t delta,
                    bool reset) {
    const Kind kind = item.kind();
    switch (kind) {
        case Kind::GuardCombatOverride:
        case Kind::GuardIdleOverride:
            return guard_row(tools, edits, kind, delta, reset);
        case Kind::CarriedBandages:
        case Kind::UseBandage:
        case Kind::GodMode:
        case Kind::NeverNoticed:
        case Kind::InventorySlot:
        case Kind::GiveAllEquipment:
        case Kind::ClearEquipment:
        case Kind::ArmourProtection:
        case Kind::EnemySightDistance:
            break;
        default:
            return false;
    }
    // `sync` fills the list only for a gameplay session with a player, so an empty list stands for
    // having nothing to edit. The guard rows were handled above because they have their own
    // marker.
    if (tools.inventory.empty()) return fail(kNoMission);
    switch (kind) {
        case Kind::GodMode:
            return toggle(tools.god_mode, edits, reset, [](bool on) -> Edit { return edit::GodMode{on}; });
        case Kind::NeverNoticed:
            return toggle(tools.stealth, edits, reset, [](bool on) -> Edit { return edit::NeverNoticed{on}; });
        case Kind::ArmourProtection:
            return toggle(tools.armor, edits, reset, [](bool on) -> Edit { return edit::Armour{on}; });
        case Kind::EnemySightDistance: {
            if (reset) {
                tools.sight_percent = kDefaultSight;
            } else if (const std::optional<settings::menu::Slider> range = item.slider()) {
                // The slider's limits are narrowed to what the 16-bit percentage can hold. `delta`
                // counts slider steps: with a step size of 5, two steps from 100 give 110.
                const int64_t lo = std::max<int64_t>(range->minimum, 0);
                const int64_t hi = std::min<int64_t>(range->maximum, std::numeric_limits<uint16_t>::max());
                tools.sight_percent =
                    uint16_t(saturated(tools.sight_percent, int64_t(delta) * range->step, lo, std::max(lo, hi)));
            }
            edits.push_back(edit::SightPercent{tools.sight_percent});
            return true;
        }
        case Kind::CarriedBandages: {
            // An absent value means bleeding is off, which differs from zero bandages carried.
            if (!tools.bandages) return fail(kNoBleeding);
            tools.bandages = uint16_t(reset ? 0 : saturated(*tools.bandages, delta, 0, kMostBandages));
            edits.push_back(edit::CarriedBandages{*tools.bandages});
            return true;
        }
        case Kind::UseBandage:
            if (reset) return fail(kNoDefault);
            if (!tools.bandages) return fail(kNoBleeding);
            if (*tools.bandages == 0) return fail(kNoBandages);
            // The shown count is left alone; the world decides whether the bandage is used and the
            // next `sync` shows the outcome.
            edits.push_back(edit::UseBandage{});
            return true;
        case Kind::InventorySlot: {
            debug::InventorySlot* row = slot_of(tools, item.payload());
            if (!row) return fail("Invalid native equipment slot");
            row->count = uint8_t(reset ? 0 : saturated(row->count, delta, 0, kMostItems));
            edits.push_back(edit::InventoryAmount{uint8_t(row->slot), row->count});
            return true;
        }
        case Kind::GiveAllEquipment:
        case Kind::ClearEquipment:
            if (reset) return fail(kNoDefault);
            // Each listed item gets its own edit, so one press queues as many edits as there are
            // rows.
            for (auto& row : tools.inventory) {
                if (kind == Kind::ClearEquipment)
                    row.count = 0;
                else
                    row.count = row.slot == kHook ? kHookGiven : kOtherGiven;
                edits.push_back(edit::InventoryAmount{uint8_t(row.slot), row.count});
            }
            return true;
        default:
            return false;
    }
}

// Everything is set to its outside-gameplay value first, so the early returns below leave no
// values from an earlier session.
void sync(debug::Debug& tools, Content kind, const Session* session) {
    tools.inventory.clear();
    tools.sight_percent = kDefaultSight;
    tools.god_mode = false;
    tools.stealth = false;
    tools.armor = false;
    tools.bandages.reset();
    tools.idle_override = kNoEligibleGuard;
    tools.combat_override = kFollowGlobal;
    tools.combat_profile = kFollowGlobal;
    if (kind != Content::Gameplay || !session || detail::cinematic(*session)) return;
    const auto& world = session->world;
    const auto* p = world.player();
    tools.god_mode = p && p->invulnerable;
    tools.armor = world.controls.armor;
    tools.sight_percent = world.ai.sight_percent;
    tools.stealth = world.ai.ignore_player;
    if (p && p->bleeding) tools.bandages = p->bleeding->bandages;
    const size_t selected = tools.selected_actor;
    // Only a steerable guard replaces the 254 marker, which is what opens the two override rows.
    if (steerable(world, selected)) {
        const profiles::Overrides& overrides = world.agents[selected].behavior.profile.overrides;
        tools.idle_override = overrides.idle ? uint8_t(*overrides.idle) : kFollowGlobal;
        tools.combat_override = overrides.combat ? uint8_t(*overrides.combat) : kFollowGlobal;
        // The profile in effect is shown apart from the override, as it can be set while the
        // override follows the global setting.
        const auto selection = world.profile_selection(selected);
        tools.combat_profile = selection ? uint8_t(selection->combat) : kFollowGlobal;
    }
    if (!p) return;
    for (const Listed& listed : kItems)
        tools.inventory.push_back(debug::InventorySlot{listed.label, listed.code,
                                                       p->inventory.count(inventory::Item{listed.code})});
}

// A player is required even for edits that touch only world settings, so every edit is refused
// while there is none.
Status apply(const Edit& edit, Session& session) {
    auto& world = session.world;
    auto* p = world.player();
    if (!p) return fail("Player edits require a living player outside scripted transitions.");
    return std::visit(
        [&](const auto& e) -> Status {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, edit::GodMode>) {
                p->invulnerable = e.on;
            } else if constexpr (std::is_same_v<E, edit::Armour>) {
                world.controls.armor = e.on;
            } else if constexpr (std::is_same_v<E, edit::SightPercent>) {
                world.ai.sight_percent = e.percent;
            } else if constexpr (std::is_same_v<E, edit::NeverNoticed>) {
                world.ai.ignore_player = e.on;
            } else if constexpr (std::is_same_v<E, edit::InventoryAmount>) {
                if (e.item > inventory::kResurrection) return fail("Invalid Morvek 2 inventory item");
                p->inventory.set_amount(inventory::Item{e.item}, e.amount);
            } else if constexpr (std::is_same_v<E, edit::CarriedBandages>) {
                if (!p->bleeding) return fail(kNoBleeding);
                // Capped again because an edit can hold a larger count than the row would have
                // queued.
                p->bleeding->bandages = uint16_t(std::min<int64_t>(e.count, kMostBandages));
                world.sync_bandages();
            } else if constexpr (std::is_same_v<E, edit::UseBandage>) {
                if (!p->bleeding) return fail(kNoBleeding);
                // The row cannot see whether a wound is open, so this is first checked here.
                if (!p->bleeding->active) return fail("No bleeding to treat");
                if (p->bleeding->bandages == 0) return fail(kNoBandages);
                p->bleeding->requested = true;
            } else {
                // Makes a new `Edit` alternative without its own branch a compile error instead of
                // treating it as a guard override.
                static_assert(std::is_same_v<E, edit::GuardOverride>);
                constexpr uint8_t kLastIdle = 3;
                constexpr uint8_t kLastCombat = 6;
                // Checked before the casts to the enumerations. Only 255 passes as a non-profile
                // byte, so the 254 marker is refused too; 255 becomes an empty override.
                if ((e.idle != kFollowGlobal && e.idle > kLastIdle) ||
                    (e.combat != kFollowGlobal && e.combat > kLastCombat))
                    return fail("Unknown behavior override");
                const auto idle =
                    e.idle == kFollowGlobal ? std::nullopt : std::optional<profiles::Idle>(profiles::Idle(e.idle));
                const auto combat = e.combat == kFollowGlobal
                                        ? std::nullopt
                                        : std::optional<profiles::Combat>(profiles::Combat(e.combat));
                MORVEK_TRY(world.set_actor_behavior(e.actor, idle, combat));
            }
            return {};
        },
        edit);
}

}  // namespace morvek_pc::morvek2::native::tools::experiment
