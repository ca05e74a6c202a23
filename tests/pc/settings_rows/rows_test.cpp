/*
 * Checks the rows the settings menu shows for its pages. rows() takes a page, the settings, the
 * debug tools and a paused flag, and returns rows with a label, a value text, a help text and the
 * Item they stand for. The tests cover the labels and their order, which items are shared between
 * pages or act as buttons, and how stored values turn into text. The expected tables are written
 * out here, so a changed page also needs a changed table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/debug/debug.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"

namespace morvek_pc::settings::menu {
namespace {

using Kind = Item::Kind;
using morvek_core::effects::RumbleAction;

// Twelve slots of the main game's inventory, in the tools' order.
debug::Debug with_slots(size_t count) {
    debug::Debug d;
    // The quantity is three times the slot number, so slot 5 holds 15 and a row that shows another
    // slot's quantity is noticed. The count must not exceed the number of names in
    // debug::kInventoryNames, and the product fits a uint8_t up to slot 85.
    for (size_t slot = 0; slot < count; ++slot)
        d.inventory.push_back(debug::InventorySlot{debug::kInventoryNames[slot], slot, uint8_t(slot * 3)});
    return d;
}

// Keeps the order of the rows, since the page test compares the order as well as the content. The
// result holds views, so the caller keeps the row list in a variable while using them.
std::vector<std::string_view> labels(const std::vector<Row>& list) {
    std::vector<std::string_view> out;
    for (const Row& row : list)
        out.push_back(row.label);
    return out;
}

// Returns the first row with this label, or nullptr when there is none. The pointer leads into the
// list that was passed in and is valid only as long as that list. Callers therefore either keep
// the list in a variable or finish with the pointer inside the same full expression, at whose end
// a temporary list is destroyed.
const Row* find(const std::vector<Row>& list, std::string_view label) {
    for (const Row& row : list)
        if (row.label == label) return &row;
    return nullptr;
}

// Whole lists are compared, so a missing, extra or moved row fails. The settings and tools are
// left at their defaults, which means an empty inventory: the Experiment page is expected to show
// its seven fixed rows and nothing more.
TEST(PageRows, EveryPageListsItsLabelsInOrder) {
    struct Case {
        Page page;
        // For the Vibration page this holds just the two fixed labels; the loop below adds those
        // of the rumble actions.
        std::vector<std::string_view> labels;
    };
    // Shortcut hints such as "/ F3" are part of the compared text. The last Morvek2 label contains
    // a character outside ASCII, so the encoding of this source must give the same bytes as the
    // label in the rows. Labels should stay unique within a page, because find() stops at the
    // first match and would hide a second row from the other tests.
    const Case cases[] = {
        {Page::General,
         {"Subtitle language (M1)",
          "Circle confirms in menus",
          "Randomizer (F7)",
          "Gameplay preset",
          "Graphics preset",
          "Retro comparison (F8)",
          "FPS and tick counter",
          "Performance charts",
          "Pause on defocus",
          "Pause while settings are open",
          "Music while paused",
          "Wait after death",
          "Keep world running after death",
          "Shop window and lighting",
          "Fullscreen",
          "VSync",
          "Gameplay HUD",
          "Custom map timer",
          "Master volume",
          "Local burning-body sound",
          "Burning-body volume",
          "Burning-body hearing range",
          "English item name: Shuriken",
          "Restore defaults"}},
        {Page::Graphics,
         {"Retro comparison (F8)", "Visual preset", "Black distance fog", "Fog distance", "Distant scenery without fog",
          "Textures", "Vertex shading", "Exposure", "Texture filtering", "Close-up textures", "Surface depth",
          "Depth strength", "Smooth model motion", "Edge anti-aliasing"}},
        {Page::Overlays,
         {"Body / attack hitboxes", "Enemy sight bounds", "Sight target stance", "Collision surfaces", "Collision only",
          "Patrol paths", "Event regions", "Sound triggers", "Actor labels", "X-ray overlays", "Player trail"}},
        {Page::Camera,
         {"Free camera / F2", "Flight speed", "Camera field of view", "Focus player", "Focus selected actor",
          "Selected actor", "Follow selected actor", "Follow distance", "Overhead view", "Save camera bookmark",
          "Recall camera bookmark", "Clean photo view / F10"}},
        {Page::TeleportActor,
         {"Selected actor", "Actor state display", "Kill selected actor", "Click to kill", "Teleport X", "Teleport Y",
          "Teleport Z", "Copy player position", "Copy camera position", "Snap to collision floor", "Teleport player",
          "Pick teleport destination"}},
        {Page::Simulation,
         {"Gameplay preset",
          "Pause simulation / F3",
          "Advance one tick / F4",
          "Simulation speed",
          "Auto cutscene speed",
          "Enemy sight distance",
          "Keep all enemies active",
          "Independent enemy attacks",
          "Multi-target player attacks",
          "Forward melee assist",
          "Strict corpse visibility",
          "Quick shuriken evasion",
          "Damage per repeat detection",
          "Maximum detection damage bonus",
          "Guards per reinforcement call",
          "Random reinforcement count",
          "Call aid after witnessed kills",
          "Reinforcement population limit",
          "Rewind history (seconds)",
          "Rewind speed (%)",
          "Rewind / Ctrl+F12",
          "Savestate slot",
          "Save state / F11",
          "Load state / F12",
          "Screenshot / F9",
          "Reset simulation tweaks"}},
        {Page::PlayerModel,
         {"Alternate player deaths", "Player body", "Override moveset", "Moveset source", "Weapon equipment",
          "Player voice", "Use player movement", "Disable idle taunts", "Load / reload folder"}},
        {Page::Experiment,
         {"God mode", "Never noticed", "Click to teleport", "Click to kill", "Give all equipment", "Clear equipment",
          "Armour protection"}},
        {Page::Vibration, {"Controller vibration", "Global intensity"}},
        {Page::Movement,
         {"Analog / modifier walking",
          "Walk / run threshold",
          "Draw / sheathe weapons",
          "Unarmed attacks while sheathed",
          "Unarmed style",
          "Sheathed movement speed",
          "Sheathed detection range",
          "Sheathed damage taken",
          "Sheathed one-hit death",
          "Stay sheathed after damage",
          "Shift / Circle action",
          "R1 guard / dash / roll",
          "Guard stance draws weapon",
          "Camera-relative controls",
          "Start aiming toward camera",
          "Mouse sensitivity",
          "Right-stick sensitivity",
          "Stick deadzone",
          "Invert camera vertical axis",
          "Follow distance",
          "Recenter behind player"}},
        {Page::EnemyBehavior,
         {"Enemy behavior profiles", "Combat profile", "Undetected behavior", "Patrol quick turns",
          "Later-mission progression", "Assignment seed", "Selected actor", "Guard combat override",
          "Guard idle override", "Inspect selected actor", "Focus selected actor"}},
        {Page::Bleeding,
         {"Player bleeding", "Chance per damaging hit", "Bleeding duration", "Blood loss per second",
          "Bandages per mission", "Medicine also stops bleeding", "Carried bandages", "Use bandage"}},
        {Page::Morvek2, {"JP mission selection", "Integration diagnostics", "Quick launcher · F6"}},
        {Page::Lighting,
         {"Dynamic lighting",
          "Model / weapon shadows",
          "Preview model shadows",
          "Original blob shadows",
          "Fire / explosion lights",
          "Lights per region",
          "Light radius",
          "Light intensity",
          "Ambient brightness",
          "Shadow resolution",
          "Movable light",
          "Place light at camera",
          "Place light above player",
          "Light follows camera",
          "Light X",
          "Light Y",
          "Light Z",
          "Lantern / prop lights",
          "Shadowed point lights",
          "Light source markers",
          "Inspect nearest light",
          "Light source size",
          "Shadow filtering radius",
          "Flame light / shadow motion",
          "Flame heat shimmer"}},
        {Page::VisualAssets,
         {"High-definition text", "Replacement artwork", "Reload asset pack", "Texture reconstruction",
          "Smooth model lighting", "Character contours"}},
        {Page::SkyLighting,
         {"Dynamic lighting", "Sun / moon strength", "Sun / moon color", "Light compass angle", "Light elevation",
          "Shadow coverage radius", "Sky shadow resolution", "Cool ambient tint", "Distance fog color",
          "Atmospheric haze"}},
        {Page::ImageEffects,
         {"Image effects", "Highlight bloom", "Bloom threshold", "Contact shading", "Contact shading radius",
          "Filmic tone curve", "Contrast", "Saturation", "Warm / cool balance", "Shadow brightness", "Vignette",
          "Sharpen"}},
        {Page::PersistentEffects,
         {"Ostravin dismemberment",
          "Rear stealth kill: head",
          "Dive attack kill: head",
          "Ordinary kill: forearm",
          "Right arm preference",
          "Player dismemberment",
          "Player death: head",
          "Player death: forearm",
          "Player right arm preference",
          "Severed head resting pose",
          "OV Drelwin execution scene",
          "Severed blood style",
          "Severed wound bleeding",
          "Severed wound duration",
          "Blood spurts on hit",
          "Wound drips",
          "Death pool / star",
          "Death pool beneath player",
          "Death pool size",
          "Ground blood spots",
          "Retain original blood",
          "Retained original blood follows surfaces",
          "Stain wounded models",
          "Blood on weapons",
          "Weapon blood on metal only",
          "Weapon blood coverage",
          "Wet weapon blood flow",
          "Metal weapon reflections",
          "Blood amount",
          "Blood runs down surfaces",
          "Wound bleeding",
          "Wound spurt strength",
          "Death gush style",
          "Death gush strength",
          "Death gush duration",
          "Retained stains",
          "Clear blood"}},
        {Page::TimeOfDay,
         {"Sun / moon cycle", "Start time", "Time lapse", "Sun strength", "Moon strength", "Day ambient",
          "Night ambient", "Sun path compass", "Daylight relighting", "Dynamic shadows", "Sky shadow resolution",
          "Shadow coverage radius"}},
        {Page::Weather,
         {"Weather",
          "Clear weather now",
          "Precipitation",
          "Wind strength",
          "Storm lightning strength",
          "Visible storm bolts",
          "Storm lightning interval",
          "Blizzard wind volume",
          "Rain ambience volume",
          "Thunder sound",
          "Storm thunder volume",
          "Wind compass",
          "Weather detail",
          "Particle distance",
          "Surface wetness",
          "Wet reflections",
          "Puddle coverage",
          "Pooling speed",
          "Rain haze",
          "Rain streak visibility",
          "Snow cover",
          "Snow drift softness",
          "Snow footprints",
          "Tracks on existing snow",
          "Fresh-snow burial",
          "Clear footprints",
          "Roof runoff",
          "Roof drip amount"}},
        {Page::Water,
         {"Modern water", "Reflective water", "Ripple strength", "Reflection strength", "Visual flow", "Foam",
          "Waterfall spray", "Waterfall curves"}},
        {Page::ModelRefinement,
         {"High-detail heroes", "Character surfaces", "Varied tree shapes", "Vegetation volume"}},
        {Page::SecondaryMotion,
         {"Hair motion", "Loose cloth", "Equipment flex", "Motion strength", "Spring stiffness", "Breeze"}},
        {Page::ContactEffects,
         {"Detailed rope / hook", "Modern impact sparks", "Modern gunfire", "Modern lightning", "Spark amount",
          "Water contact splashes", "Footstep / landing scatter", "Falling petals / leaves", "Falling foliage amount"}},
    };
    // A page added without an entry in the table makes the counts differ and stops the test here,
    // so new pages cannot go unchecked by accident.
    ASSERT_EQ(std::size(cases), kPageCount);
    const Settings settings;
    const debug::Debug tools;
    for (const Case& c : cases) {
        // A copy, because the table is const and the list for Vibration still has to grow.
        std::vector<std::string_view> want = c.labels;
        // The action labels must follow the numbering of RumbleAction. A later test expects action
        // n in row 2 + n, so "Weapon swing" is action 0 in row 2 and "Enemy detection" is action
        // 20 in row 22. Inserting an action in the middle moves all that follow, here and there.
        if (c.page == Page::Vibration)
            for (const char* action : {"Weapon swing",
                                       "Weapon clash",
                                       "Landing a hit",
                                       "Attack blocked",
                                       "Blocking an attack",
                                       "Melee damage",
                                       "Item / trap damage",
                                       "Animal / target hit",
                                       "Body slam / hard fall",
                                       "Stealth kill",
                                       "Uneven-ground stealth kill",
                                       "Jump collision",
                                       "Normal landing",
                                       "Heavy landing",
                                       "Flip landing",
                                       "Ledge grab",
                                       "Entering water",
                                       "Carrying a body",
                                       "Drowning",
                                       "Scenery contact",
                                       "Enemy detection"})
                want.push_back(action);
        // The last argument is the paused flag, which changes the value of the pause row and has
        // no part in the labels compared here.
        const std::vector<Row> list = rows(c.page, settings, tools, false);
        EXPECT_EQ(labels(list), want) << label(c.page);
        // The help texts are not compared here, but none may be empty. The message names the page
        // and the row, because many rows are checked in one run.
        for (const Row& row : list)
            EXPECT_FALSE(row.help.empty()) << label(c.page) << ": " << row.label;
    }
}

TEST(PageRows, ExperimentAddsOneRowPerInventorySlotAndVibrationOnePerAction) {
    const Settings settings;
    // Without slots just the seven fixed rows remain. This is the base from which the inventory
    // rows are counted below.
    EXPECT_EQ(rows(Page::Experiment, settings, with_slots(0), false).size(), 7u);
    const std::vector<Row> twelve = rows(Page::Experiment, settings, with_slots(12), false);
    // Seven fixed rows and twelve slots make 19. The check has to stop the test on a mismatch,
    // because the loop indexes up to row 18.
    ASSERT_EQ(twelve.size(), 19u);
    for (size_t slot = 0; slot < 12; ++slot) {
        // Inventory rows come after the fixed ones in slot order: slot 0 is row 7 with value "0",
        // and slot 11 is row 18 with value "33". The item must carry the slot number, so that an
        // edit reaches the slot the row shows.
        const Row& row = twelve[7 + slot];
        EXPECT_EQ(row.item, Item::inventory(slot));
        EXPECT_EQ(row.label, debug::kInventoryNames[slot]);
        EXPECT_EQ(row.value, std::to_string(slot * 3));
        EXPECT_EQ(row.help,
                  "Edit the mission quantity: 0 removes the item, up to 255 carried. Active items and timers are "
                  "preserved; the grappling hook is not consumed.");
    }
    // The flag on its own switches the help text. In one inventory 255 is the largest quantity
    // carried, in the other it means unlimited, so the two texts must not be exchanged.
    debug::Debug hosted = with_slots(1);
    hosted.morvek2_inventory = true;
    EXPECT_EQ(rows(Page::Experiment, settings, hosted, false)[7].help,
              "Edit the mission quantity: 0 removes the item, 255 is unlimited. Internal item timers are preserved.");

    const std::vector<Row> vibration = rows(Page::Vibration, settings, debug::Debug{}, false);
    // Two fixed rows and 21 actions make 23. As above, a wrong count has to stop the test before
    // the rows are indexed.
    ASSERT_EQ(vibration.size(), 23u);
    // Ties the position of a row to the number of its action. The labels were compared with their
    // order in the page test, so together the two tests fix which label belongs to which action.
    for (size_t action = 0; action < 21; ++action)
        EXPECT_EQ(vibration[2 + action].item, Item::rumble(RumbleAction(action))) << action;
}

// Every item but the actor tools' five buttons is a row of some page.
TEST(PageRows, EveryItemButTheActorButtonsIsListed) {
    const Settings settings;
    // Inventory rows exist only when the tools hold slots. With an empty inventory their kind
    // would not be listed and the check at the end would fail.
    const debug::Debug tools = with_slots(3);
    // Collects kinds and not whole items, so kinds that carry a payload count once: the three
    // teleport axes, for instance, are one entry.
    std::set<Kind> listed;
    for (Page page : kPages)
        for (const Row& row : rows(page, settings, tools, false))
            listed.insert(row.item.kind());
    const std::set<Kind> buttons = {Kind::PlaceNewActor, Kind::MoveSelectedHere, Kind::RemoveSelected,
                                    Kind::CopySelectedPosition, Kind::PickPointOnFloor};
    // Comparing the two booleans for inequality demands that exactly one of them is true. A new
    // kind that is on no page and not among the buttons gives false and false and fails; a button
    // that also appears as a row gives true and true and fails too. The loop relies on the kinds
    // being numbered from 0 without gaps.
    for (size_t kind = 0; kind < Item::kKinds; ++kind)
        EXPECT_NE(listed.contains(Kind(kind)), buttons.contains(Kind(kind))) << kind;
}

TEST(PageRows, SharedItemsAreOneItemOnEveryPage) {
    struct Case {
        Page page;
        std::string_view label;
        // A plain Kind converts to an Item here. Axis rows are built with teleport() or light(),
        // whose argument tells X, Y and Z apart: 0 is X and 2 is Z.
        Item item;
    };
    // The same item may have a different label on another page, such as "Visual preset" and
    // "Graphics preset", or "Dynamic shadows" and "Model / weapon shadows". What the pages must
    // agree on is the item, because a change made on one page has to show on the other.
    const Case cases[] = {
        {Page::General, "Retro comparison (F8)", Kind::RetroComparison},
        {Page::Graphics, "Retro comparison (F8)", Kind::RetroComparison},
        {Page::General, "Graphics preset", Kind::VisualPreset},
        {Page::Graphics, "Visual preset", Kind::VisualPreset},
        {Page::General, "Gameplay preset", Kind::GameplayPreset},
        {Page::Simulation, "Gameplay preset", Kind::GameplayPreset},
        {Page::Camera, "Follow distance", Kind::FollowDistance},
        {Page::Movement, "Follow distance", Kind::FollowDistance},
        {Page::Camera, "Selected actor", Kind::SelectedActor},
        {Page::TeleportActor, "Selected actor", Kind::SelectedActor},
        {Page::EnemyBehavior, "Selected actor", Kind::SelectedActor},
        {Page::TeleportActor, "Actor state display", Kind::ActorStateDisplay},
        {Page::EnemyBehavior, "Inspect selected actor", Kind::ActorStateDisplay},
        {Page::Camera, "Focus selected actor", Kind::FocusSelectedActor},
        {Page::EnemyBehavior, "Focus selected actor", Kind::FocusSelectedActor},
        {Page::TeleportActor, "Click to kill", Kind::ClickToKill},
        {Page::Experiment, "Click to kill", Kind::ClickToKill},
        {Page::Lighting, "Dynamic lighting", Kind::DynamicLighting},
        {Page::SkyLighting, "Dynamic lighting", Kind::DynamicLighting},
        {Page::Lighting, "Model / weapon shadows", Kind::DynamicShadows},
        {Page::TimeOfDay, "Dynamic shadows", Kind::DynamicShadows},
        {Page::SkyLighting, "Shadow coverage radius", Kind::ShadowCoverageRadius},
        {Page::TimeOfDay, "Shadow coverage radius", Kind::ShadowCoverageRadius},
        {Page::SkyLighting, "Sky shadow resolution", Kind::SkyShadowResolution},
        {Page::TimeOfDay, "Sky shadow resolution", Kind::SkyShadowResolution},
        {Page::TeleportActor, "Teleport X", Item::teleport(0)},
        {Page::TeleportActor, "Teleport Z", Item::teleport(2)},
        {Page::Lighting, "Light X", Item::light(0)},
        {Page::Lighting, "Light Y", Item::light(1)},
    };
    const Settings settings;
    const debug::Debug tools;
    for (const Case& c : cases) {
        const std::vector<Row> list = rows(c.page, settings, tools, false);
        const Row* row = find(list, c.label);
        // Stops before the pointer is used, and names the page and label that were not found.
        ASSERT_NE(row, nullptr) << label(c.page) << ": " << c.label;
        EXPECT_EQ(row->item, c.item) << label(c.page) << ": " << c.label;
        // The payload is compared separately, so a wrong axis is reported even if the equality of
        // items did not look at it.
        EXPECT_EQ(row->item.payload(), c.item.payload()) << label(c.page) << ": " << c.label;
    }
}

TEST(PageRows, CommandRowsAreTheButtonRows) {
    struct Case {
        Page page;
        // A set, because this test asks which rows are commands; their order is already covered by
        // the page test.
        std::set<std::string_view> labels;
    };
    // Rows that merely sound like commands are left out on purpose. "Inspect selected actor"
    // stands for the actor state display, which is a value to switch, whereas "Inspect nearest
    // light" is a command. The gameplay and visual presets are choices with a value and not
    // commands either.
    const Case cases[] = {
        {Page::General, {"Randomizer (F7)", "Restore defaults"}},
        {Page::Camera,
         {"Focus player", "Focus selected actor", "Overhead view", "Save camera bookmark", "Recall camera bookmark"}},
        {Page::TeleportActor,
         {"Copy player position", "Copy camera position", "Teleport player", "Pick teleport destination",
          "Kill selected actor"}},
        {Page::Simulation,
         {"Save state / F11", "Load state / F12", "Rewind / Ctrl+F12", "Pause simulation / F3", "Advance one tick / F4",
          "Screenshot / F9", "Reset simulation tweaks"}},
        {Page::Lighting,
         {"Inspect nearest light", "Place light at camera", "Place light above player", "Preview model shadows"}},
        {Page::VisualAssets, {"Reload asset pack"}},
        {Page::PlayerModel, {"Load / reload folder"}},
        {Page::PersistentEffects, {"Clear blood"}},
        {Page::Weather, {"Clear footprints", "Clear weather now"}},
        {Page::Experiment, {"Give all equipment", "Clear equipment"}},
        {Page::Movement, {"Recenter behind player"}},
        {Page::Bleeding, {"Use bandage"}},
        {Page::EnemyBehavior, {"Focus selected actor"}},  // the camera page's item, shared
        {Page::Morvek2, {"JP mission selection", "Integration diagnostics", "Quick launcher · F6"}},
    };
    const Settings settings;
    // Two slots put inventory rows on the Experiment page. They must not count as commands, since
    // the table names just the two equipment buttons there.
    const debug::Debug tools = with_slots(2);
    for (Page page : kPages) {
        // Stays empty for pages without an entry in the table. Such a page, Water for example,
        // must then have no command row at all, so a new button there fails until it is added
        // above.
        std::set<std::string_view> want;
        for (const Case& c : cases)
            if (c.page == page) want = c.labels;
        std::set<std::string_view> got;
        // action_row() judges the item and not the label, so a shared item is a command on every
        // page that shows it. That is why the EnemyBehavior page has an entry for the actor focus.
        for (const Row& row : rows(page, settings, tools, false))
            if (action_row(row.item)) got.insert(row.label);
        EXPECT_EQ(got, want) << label(page);
    }
}

// Compares the exact text a row shows for a given state. The cases concentrate on the values where
// a text departs from the plain number: zeros with a meaning of their own, missing values, numbers
// past the end of a list, and values with a unit or a changed scale.
TEST(PageRows, ValueTextsFollowTheirForms) {
    using Setup = std::function<void(Settings&, debug::Debug&, bool&)>;
    struct Case {
        std::string_view name;
        // The page matters beyond finding the row. With selected actor 12 the Camera case expects
        // "#12", while the EnemyBehavior cases add the combat profile to the same item, as in "#12
        // · Coward".
        Page page;
        std::string_view label;
        // Sets up everything a text depends on, which can be several fields. Texture filtering is
        // worked out from mipmaps, bilinear and anisotropy together: the first two give
        // "Trilinear", and anisotropy 16 on top gives "16x aniso". The combat override also
        // depends on its neighbour: 255 reads "Follow global" when the idle override is 255 too,
        // but "Unavailable" when the idle override is 254.
        Setup setup;
        // The stored number and the shown one often differ. A start time of 365 minutes is 6 hours
        // and 5 minutes, shown as "06:05"; a pooling of 35 is in hundredths and shown as "0.35x";
        // an occlusion radius of 3 is shown as "300"; save-state slot 0 is shown as "1". Fractions
        // are rounded to the nearest whole number: a field of view of 62.6 gives "63", and a light
        // at -2.6 gives "-3".
        std::string_view want;
    };
    using morvek_assets::script::Language;
    // Zero has no common meaning: it reads "Max" for the cutscene speed, "Unlimited" for the
    // population limit, "Until treated" for the bleeding time and "+0%" for the damage bonus. A
    // missing rumble entry counts as 100%, unlike a stored 0. Numbers outside a list fall back to
    // a fixed name: weather 9 and upscale 3 read "Original", stance 5 reads "Player". The sight
    // row shows the tools' 125 and not the 100 in the settings.
    const Case cases[] = {
        {"paused", Page::Simulation, "Pause simulation / F3", [](auto&, auto&, bool& p) { p = true; }, "On"},
        {"running", Page::Simulation, "Pause simulation / F3", [](auto&, auto&, bool& p) { p = false; }, "Off"},
        {"unpaced cutscenes", Page::Simulation, "Auto cutscene speed", [](Settings& s, auto&, auto&) { s.cutscene_speed = 0; }, "Max"},
        {"4x cutscenes", Page::Simulation, "Auto cutscene speed", [](Settings& s, auto&, auto&) { s.cutscene_speed = 4; }, "4x"},
        {"no population limit", Page::Simulation, "Reinforcement population limit", [](Settings& s, auto&, auto&) { s.reinforcement_limit = 0; }, "Unlimited"},
        {"population limit", Page::Simulation, "Reinforcement population limit", [](Settings& s, auto&, auto&) { s.reinforcement_limit = 40; }, "40"},
        {"no escalation", Page::Simulation, "Damage per repeat detection", [](Settings& s, auto&, auto&) { s.damage_escalation.increment = 0; }, "Off"},
        {"escalation", Page::Simulation, "Damage per repeat detection", [](Settings& s, auto&, auto&) { s.damage_escalation.increment = 25; }, "+25%"},
        {"escalation cap", Page::Simulation, "Maximum detection damage bonus", [](Settings& s, auto&, auto&) { s.damage_escalation.maximum = 0; }, "+0%"},
        {"unlimited speed", Page::Simulation, "Simulation speed", [](auto&, debug::Debug& d, auto&) { d.simulation_speed_percent = 0; }, "Unlimited"},
        {"double speed", Page::Simulation, "Simulation speed", [](auto&, debug::Debug& d, auto&) { d.simulation_speed_percent = 200; }, "200%"},
        {"sight is the tools' copy", Page::Simulation, "Enemy sight distance", [](Settings& s, debug::Debug& d, auto&) { s.sight_percent = 100; d.sight_percent = 125; }, "125%"},
        {"first save-state slot", Page::Simulation, "Savestate slot", [](auto&, debug::Debug& d, auto&) { d.savestate_slot = 0; }, "1"},
        {"last save-state slot", Page::Simulation, "Savestate slot", [](auto&, debug::Debug& d, auto&) { d.savestate_slot = 4; }, "5"},
        {"one sample", Page::Graphics, "Edge anti-aliasing", [](Settings& s, auto&, auto&) { s.graphics.samples = 1; }, "Off"},
        {"eight samples", Page::Graphics, "Edge anti-aliasing", [](Settings& s, auto&, auto&) { s.graphics.samples = 8; }, "8x"},
        {"16x anisotropy", Page::Graphics, "Texture filtering", [](Settings& s, auto&, auto&) { s.graphics.mipmaps = true; s.graphics.bilinear = true; s.graphics.anisotropy = 16; }, "16x aniso"},
        {"trilinear", Page::Graphics, "Texture filtering", [](Settings& s, auto&, auto&) { s.graphics.mipmaps = true; s.graphics.bilinear = true; s.graphics.anisotropy = 1; }, "Trilinear"},
        {"nearest", Page::Graphics, "Texture filtering", [](Settings& s, auto&, auto&) { s.graphics.mipmaps = false; s.graphics.bilinear = false; }, "Nearest"},
        {"bilinear", Page::Graphics, "Texture filtering", [](Settings& s, auto&, auto&) { s.graphics.mipmaps = false; s.graphics.bilinear = true; }, "Bilinear"},
        {"out-of-list surface detail", Page::Graphics, "Surface depth", [](Settings& s, auto&, auto&) { s.graphics.surface_detail = 7; }, "Off"},
        {"fog distance", Page::Graphics, "Fog distance", [](Settings& s, auto&, auto&) { s.graphics.fog_distance = 85; }, "85%"},
        {"game camera's field of view", Page::Camera, "Camera field of view", [](auto&, auto&, auto&) {}, "44"},
        {"free camera's field of view", Page::Camera, "Camera field of view", [](auto&, debug::Debug& d, auto&) { d.free_camera = debug::camera::Camera{}; d.free_camera->fov = 62.6f; }, "63"},
        {"free camera on", Page::Camera, "Free camera / F2", [](auto&, debug::Debug& d, auto&) { d.free_camera = debug::camera::Camera{}; }, "On"},
        {"flight speed", Page::Camera, "Flight speed", [](auto&, debug::Debug& d, auto&) { d.flight_speed = 12; }, "12k/s"},
        {"selected actor", Page::Camera, "Selected actor", [](auto&, debug::Debug& d, auto&) { d.selected_actor = 12; }, "#12"},
        {"teleport x", Page::TeleportActor, "Teleport X", [](auto&, debug::Debug& d, auto&) { d.target = {-1500, 0, 7}; }, "-1500"},
        {"teleport z", Page::TeleportActor, "Teleport Z", [](auto&, debug::Debug& d, auto&) { d.target = {-1500, 0, 7}; }, "7"},
        {"missing rumble entry", Page::Vibration, "Weapon swing", [](auto&, auto&, auto&) {}, "100%"},
        {"stored rumble 0", Page::Vibration, "Weapon swing", [](Settings& s, auto&, auto&) { s.vibration.actions[RumbleAction(0)] = 0; }, "0%"},
        {"global intensity", Page::Vibration, "Global intensity", [](Settings& s, auto&, auto&) { s.vibration.overall = 150; }, "150%"},
        {"bleeding until treated", Page::Bleeding, "Bleeding duration", [](Settings& s, auto&, auto&) { s.bleeding.seconds = 0; }, "Until treated"},
        {"bleeding seconds", Page::Bleeding, "Bleeding duration", [](Settings& s, auto&, auto&) { s.bleeding.seconds = 10; }, "10 s"},
        {"blood loss", Page::Bleeding, "Blood loss per second", [](Settings& s, auto&, auto&) { s.bleeding.damage = 1; }, "1 HP"},
        {"no bandage count", Page::Bleeding, "Carried bandages", [](auto&, auto&, auto&) {}, "Disabled"},
        {"carried bandages", Page::Bleeding, "Carried bandages", [](auto&, debug::Debug& d, auto&) { d.bandages = 5; }, "5"},
        {"actor without a profile", Page::EnemyBehavior, "Selected actor", [](auto&, debug::Debug& d, auto&) { d.selected_actor = 12; d.combat_profile = 255; }, "#12 · Inactive / protected"},
        {"actor with a profile", Page::EnemyBehavior, "Selected actor", [](auto&, debug::Debug& d, auto&) { d.selected_actor = 12; d.combat_profile = 1; }, "#12 · Coward"},
        {"no guard: combat", Page::EnemyBehavior, "Guard combat override", [](auto&, auto&, auto&) {}, "Unavailable"},
        {"no guard: idle", Page::EnemyBehavior, "Guard idle override", [](auto&, auto&, auto&) {}, "Unavailable"},
        {"second game's no guard", Page::EnemyBehavior, "Guard combat override", [](auto&, debug::Debug& d, auto&) { d.idle_override = 254; d.combat_override = 255; }, "Unavailable"},
        {"combat follows global", Page::EnemyBehavior, "Guard combat override", [](auto&, debug::Debug& d, auto&) { d.combat_override = 255; d.idle_override = 255; }, "Follow global"},
        {"idle follows global", Page::EnemyBehavior, "Guard idle override", [](auto&, debug::Debug& d, auto&) { d.combat_override = 255; d.idle_override = 255; }, "Follow global"},
        {"combat override", Page::EnemyBehavior, "Guard combat override", [](auto&, debug::Debug& d, auto&) { d.combat_override = 2; d.idle_override = 2; }, "Reckless"},
        {"idle override", Page::EnemyBehavior, "Guard idle override", [](auto&, debug::Debug& d, auto&) { d.combat_override = 2; d.idle_override = 2; }, "Stationary lookout"},
        {"seeded mix", Page::EnemyBehavior, "Combat profile", [](Settings& s, auto&, auto&) { s.behavior_profiles.combat = morvek_core::ai::profiles::Combat::Mixed; }, "Seeded mix"},
        {"start time", Page::TimeOfDay, "Start time", [](Settings& s, auto&, auto&) { s.graphics.sky.time = 365; }, "06:05"},
        {"midnight", Page::TimeOfDay, "Start time", [](Settings& s, auto&, auto&) { s.graphics.sky.time = 0; }, "00:00"},
        {"last minute", Page::TimeOfDay, "Start time", [](Settings& s, auto&, auto&) { s.graphics.sky.time = 1439; }, "23:59"},
        {"time lapse", Page::TimeOfDay, "Time lapse", [](Settings& s, auto&, auto&) { s.graphics.sky.speed = 0; }, "0 min/s"},
        {"pooling 100", Page::Weather, "Pooling speed", [](Settings& s, auto&, auto&) { s.graphics.weather.pooling = 100; }, "1.00x"},
        {"pooling 35", Page::Weather, "Pooling speed", [](Settings& s, auto&, auto&) { s.graphics.weather.pooling = 35; }, "0.35x"},
        {"pooling 1000", Page::Weather, "Pooling speed", [](Settings& s, auto&, auto&) { s.graphics.weather.pooling = 1000; }, "10.00x"},
        {"particle distance", Page::Weather, "Particle distance", [](Settings& s, auto&, auto&) { s.graphics.weather.distance = 160; }, "160k units"},
        {"wind compass", Page::Weather, "Wind compass", [](Settings& s, auto&, auto&) { s.graphics.weather.heading = 45; }, "45 deg"},
        {"lightning interval", Page::Weather, "Storm lightning interval", [](Settings& s, auto&, auto&) { s.graphics.weather.lightning_interval = 25; }, "25 s"},
        {"out-of-list weather", Page::Weather, "Weather", [](Settings& s, auto&, auto&) { s.graphics.weather.mode = settings::weather::WeatherMode(9); }, "Original"},
        {"blizzard", Page::Weather, "Weather", [](Settings& s, auto&, auto&) { s.graphics.weather.mode = settings::weather::WeatherMode::Blizzard; }, "Blizzard"},
        {"natural thunder", Page::Weather, "Thunder sound", [](Settings& s, auto&, auto&) { s.graphics.weather.thunder_style = settings::weather::ThunderStyle::Natural; }, "Natural"},
        {"cool balance", Page::ImageEffects, "Warm / cool balance", [](Settings& s, auto&, auto&) { s.graphics.post.temperature = -20; }, "-20"},
        {"warm balance", Page::ImageEffects, "Warm / cool balance", [](Settings& s, auto&, auto&) { s.graphics.post.temperature = 15; }, "15"},
        {"occlusion radius", Page::ImageEffects, "Contact shading radius", [](Settings& s, auto&, auto&) { s.graphics.post.occlusion_radius = 3; }, "300"},
        {"upscale 3", Page::VisualAssets, "Texture reconstruction", [](Settings& s, auto&, auto&) { s.graphics.upscale = 3; }, "Original"},
        {"upscale 2", Page::VisualAssets, "Texture reconstruction", [](Settings& s, auto&, auto&) { s.graphics.upscale = 2; }, "Scale2x"},
        {"upscale 4", Page::VisualAssets, "Texture reconstruction", [](Settings& s, auto&, auto&) { s.graphics.upscale = 4; }, "Scale4x"},
        {"no movable light", Page::Lighting, "Movable light", [](auto&, auto&, auto&) {}, "Off"},
        {"no light x", Page::Lighting, "Light X", [](auto&, auto&, auto&) {}, "0"},
        {"movable light", Page::Lighting, "Movable light", [](auto&, debug::Debug& d, auto&) { d.light = debug::Vec3{1.4f, -2.6f, 3}; }, "On"},
        {"light y", Page::Lighting, "Light Y", [](auto&, debug::Debug& d, auto&) { d.light = debug::Vec3{1.4f, -2.6f, 3}; }, "-3"},
        {"light radius", Page::Lighting, "Light radius", [](Settings& s, auto&, auto&) { s.graphics.lighting.radius = 12; }, "12k"},
        {"shadow resolution", Page::Lighting, "Shadow resolution", [](Settings& s, auto&, auto&) { s.graphics.lighting.resolution = 1024; }, "1024"},
        {"sight stance past its list", Page::Overlays, "Sight target stance", [](auto&, debug::Debug& d, auto&) { d.sight_stance = 5; }, "Player"},
        {"sneak stance", Page::Overlays, "Sight target stance", [](auto&, debug::Debug& d, auto&) { d.sight_stance = 2; }, "Sneak"},
        {"follow game language", Page::General, "Subtitle language (M1)", [](auto&, auto&, auto&) {}, "Follow game language"},
        {"japanese subtitles", Page::General, "Subtitle language (M1)", [](Settings& s, auto&, auto&) { s.subtitle_language = Language::Japanese; }, "Japanese"},
        {"master volume", Page::General, "Master volume", [](Settings& s, auto&, auto&) { s.volume = 85; }, "85%"},
        {"hearing range", Page::General, "Burning-body hearing range", [](Settings& s, auto&, auto&) { s.burning_sound.range = 6000; }, "6000"},
        {"fixed action", Page::General, "Randomizer (F7)", [](auto&, auto&, auto&) {}, "Open…"},
        {"stored body", Page::PlayerModel, "Player body", [](Settings& s, auto&, auto&) { s.player_model = "hero-b"; }, "hero-b"},
        {"unarmed style", Page::Movement, "Unarmed style", [](Settings& s, auto&, auto&) { s.sheathing.unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Brennomar; }, "Brennomar (Morvek 2)"},
        {"circle action", Page::Movement, "Shift / Circle action", [](Settings& s, auto&, auto&) { s.circle_action = morvek_core::input::CircleAction::Guard; }, "Block / dodge"},
        {"blood style", Page::PersistentEffects, "Wound drips", [](Settings& s, auto&, auto&) { s.graphics.blood.drips = blood::Style::OriginalHd; }, "Original HD"},
        {"head rest", Page::PersistentEffects, "Severed head resting pose", [](Settings& s, auto&, auto&) { s.dismemberment.head_rest = morvek_core::game::dismemberment::HeadRest::FaceUp; }, "Face up"},
    };
    for (const Case& c : cases) {
        // Fresh defaults for each case. Several cases have an empty setup and depend on them: no
        // movable light gives "Off" and a Light X of "0", no bandage count gives "Disabled", and
        // without a free camera the field of view is 44.
        Settings settings;
        debug::Debug tools;
        bool paused = false;
        // The flag is part of the setup because the paused state is in neither the settings nor
        // the tools and has to be handed to rows() separately.
        c.setup(settings, tools, paused);
        const std::vector<Row> list = rows(c.page, settings, tools, paused);
        const Row* row = find(list, c.label);
        // Separates a missing or renamed row from a wrong text, and keeps the next line from using
        // a null pointer.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->value, c.want) << c.name;
    }
}

TEST(PageRows, PresetRowsNameThePresetOrCustom) {
    Settings settings;
    const debug::Debug tools;
    // Applying a preset by its index must be recognised again from the settings it wrote, and both
    // pages must show the same name for it.
    settings.set_visual_preset(2);
    EXPECT_EQ(find(rows(Page::General, settings, tools, false), "Graphics preset")->value, "Cinematic");
    EXPECT_EQ(find(rows(Page::Graphics, settings, tools, false), "Visual preset")->value, "Cinematic");
    // Moves two values away from the preset. The name is worked out from the present values, so
    // the row must stop claiming "Cinematic" even though that preset was the last one applied.
    settings.graphics.exposure = 275;
    settings.graphics.fog_distance = 375;
    EXPECT_EQ(find(rows(Page::Graphics, settings, tools, false), "Visual preset")->value, "Custom");

    // Asks current() for the index and does not assume one, so this part checks the link between
    // the row and the preset table. The assertion below must come before the optional is
    // dereferenced.
    const std::optional<size_t> matched = gameplay::current(Settings{}, tools);
    ASSERT_TRUE(matched.has_value());
    for (Page page : {Page::General, Page::Simulation}) {
        // Kept in a variable because the pointer from find() is used in two statements, and a
        // temporary list would be gone after the first.
        const std::vector<Row> list = rows(page, Settings{}, tools, false);
        const Row* preset = find(list, "Gameplay preset");
        EXPECT_EQ(preset->value, gameplay::kPresets[*matched].name);
        // With a match, the help is the description of the active preset, so it changes along with
        // the value.
        EXPECT_EQ(preset->help, gameplay::kPresets[*matched].description);
    }
    Settings custom;
    // A cutscene speed of 2 is in no preset, since they use 1 or 4, so this state cannot match.
    // The assertion below confirms that before the texts are checked.
    custom.cutscene_speed = 2;
    custom.keep_enemies_active = true;
    ASSERT_FALSE(gameplay::current(custom, tools).has_value());
    const std::vector<Row> list = rows(Page::Simulation, custom, tools, false);
    const Row* preset = find(list, "Gameplay preset");
    EXPECT_EQ(preset->value, "Custom");
    // Without a match there is no description to show, and the row falls back to a general text
    // about what the presets change.
    EXPECT_EQ(preset->help,
              "Group enemy activation, sight, cutscene shortcut and practice tools. Graphics and inventory stay "
              "unchanged.");
}

TEST(PageRows, BothShadowRowsShowOneSwitch) {
    // Both positions are tried, since with one alone a row that always showed the same text could
    // pass.
    for (bool on : {true, false}) {
        Settings settings;
        // The one field behind both rows. The lighting page and the time-of-day page label it
        // differently, but neither has a switch of its own.
        settings.graphics.lighting.shadows = on;
        const debug::Debug tools;
        // Copied into a string, because the row belongs to a temporary list that is destroyed at
        // the end of this statement, while the text is still needed for the two comparisons below.
        const std::string lighting =
            find(rows(Page::Lighting, settings, tools, false), "Model / weapon shadows")->value;
        EXPECT_EQ(lighting, on ? "On" : "Off");
        // Compared with the text of the other row and not with a literal, so the two pages have to
        // agree in wording as well as in state.
        EXPECT_EQ(find(rows(Page::TimeOfDay, settings, tools, false), "Dynamic shadows")->value, lighting);
    }
}

}  // namespace
}  // namespace morvek_pc::settings::menu
