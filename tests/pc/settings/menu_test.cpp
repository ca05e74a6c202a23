/*
 * Pins the numbers, labels, wrapping and stored bytes of the settings menu's pages and items
 * against literal tables. A page's number is its place in kPages, and moving between pages counts
 * through those places modulo 24. An item is a kind number plus a payload; that pair decides
 * equality and is also what the codec writes and reads back. The Menu checks start from one
 * deliberately non-default state, so a field that is reset by mistake shows up as clearly as one
 * that is not reset.
 */
#include "pc/settings/menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/codec.h"

namespace morvek_pc::settings::menu {
namespace {

namespace codec = morvek_assets::codec;
using Kind = Item::Kind;
using morvek_core::effects::RumbleAction;

TEST(Pages, LabelsInTheirOrder) {
    const std::string_view want[] = {
        "General", "Graphics", "Overlays", "Camera", "Teleport / actor", "Simulation", "Lighting", "Visual assets",
        "Sky lighting", "Image effects", "Player model", "Persistent effects", "Time of day", "Weather", "Water",
        "Model refinement", "Secondary motion", "Experiment", "Contact effects", "Vibration", "Movement",
        "Enemy behavior", "Bleeding", "Morvek 2",
    };
    // Stops the test on a count mismatch, because the loop below indexes want with positions taken
    // from kPages.
    ASSERT_EQ(kPages.size(), std::size(want));
    for (size_t i = 0; i < kPages.size(); ++i) {
        // The enum value has to equal the position, so inserting or moving a page means changing
        // the enum, kPages and this list together.
        EXPECT_EQ(static_cast<size_t>(kPages[i]), i);
        EXPECT_EQ(label(kPages[i]), want[i]) << i;
    }
}

TEST(Pages, OffsetWrapsBothWays) {
    struct Case {
        Page from;
        int32_t n;
        Page want;
    };
    // Steps are taken modulo 24 with a result that is never negative: General is 0, so -25 leaves
    // -1, which wraps to 23, Morvek2. INT32_MIN leaves -8, which wraps to 16, SecondaryMotion.
    // Bleeding is 22, and 22 + 7 = 29 wraps to 5, Simulation. Adding 22 to INT32_MAX before
    // reducing it would overflow a signed 32-bit sum.
    const Case cases[] = {
        {Page::General, -1, Page::Morvek2},
        {Page::Morvek2, 1, Page::General},
        {Page::Camera, 24, Page::Camera},
        {Page::Camera, -24, Page::Camera},
        {Page::General, -25, Page::Morvek2},
        {Page::Simulation, 3, Page::SkyLighting},
        {Page::General, INT32_MIN, Page::SecondaryMotion},  // -2147483648 = -89478485 * 24 - 8
        {Page::Bleeding, INT32_MAX, Page::Simulation},      // 2147483647 = 89478485 * 24 + 7
    };
    for (const Case& c : cases) EXPECT_EQ(offset(c.from, c.n), c.want) << label(c.from) << " " << c.n;
}

// Gives each page-state field a value that differs from its reset value, which is why moved is
// false here: a page change sets it to true. The open flag, model_folder and spawn_facing are
// filled in so that a reset reaching too far would lose them.
Menu busy_menu() {
    Menu menu;
    menu.page = Page::Camera;
    menu.selected = 7;
    menu.hovered = Item(Kind::FlightSpeed);
    menu.moved = false;
    menu.editing = Editing{Item::teleport(1), "-120"};
    menu.notice = "Start a mission before teleporting";
    menu.open = true;
    menu.model_folder = "packs/bodies";
    menu.spawn_facing = 90;
    return menu;
}

// Both operations reset exactly the five page-state fields, even when the
// page shown does not change; a typed value is dropped, never applied.
TEST(MenuPages, PageChangesResetThePageStateOnly) {
    struct Case {
        const char* name;
        void (*change)(Menu&);
        Page want;
    };
    // Camera is page 3, so 24 steps give 27, which wraps back to 3. That case and selecting the
    // shown page leave page unchanged, and the reset must still happen. The lambdas capture
    // nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"one forward", [](Menu& m) { m.step_page(1); }, Page::TeleportActor},
        {"one back", [](Menu& m) { m.step_page(-1); }, Page::Overlays},
        {"a whole turn", [](Menu& m) { m.step_page(24); }, Page::Camera},
        {"the shown page", [](Menu& m) { m.select_page(Page::Camera); }, Page::Camera},
        {"another page", [](Menu& m) { m.select_page(Page::Morvek2); }, Page::Morvek2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu menu = busy_menu();
        c.change(menu);
        // The expected menu starts from the same busy state and changes only page and the five
        // reset fields, so comparing whole menus also proves that the remaining fields were kept.
        Menu want = busy_menu();
        want.page = c.want;
        want.selected = 0;
        want.hovered.reset();
        want.moved = true;
        want.notice.clear();
        want.editing.reset();
        EXPECT_EQ(menu, want);
    }
}

// (number, kind) transcribed from the shell's numbered list of items, not
// from the declaration: the shell relies on these numbers.
TEST(Items, KindsHaveTheShellsNumbers) {
    struct Fixed {
        uint16_t number;
        Kind kind;
    };
    // These numbers are also the first part of an item's stored form, so renumbering a kind would
    // make bytes already stored decode as a different item. Add new kinds without shifting the
    // existing numbers.
    const Fixed fixed[] = {
        {0, Kind::JpMissionSelection},
        {4, Kind::SeveredHeadRestingPose},
        {22, Kind::CarriedBandages},
        {23, Kind::UseBandage},
        {25, Kind::SavestateSlot},
        {26, Kind::SaveState},
        {27, Kind::LoadState},
        {30, Kind::Rewind},
        {32, Kind::CircleAction},
        {37, Kind::DrawSheathe},
        {44, Kind::StaySheathed},
        {56, Kind::InventorySlot},
        {147, Kind::PlayerBody},
        {156, Kind::VisualPreset},
        {157, Kind::GameplayPreset},
        {160, Kind::CleanPhotoView},
        {180, Kind::Rumble},
        {181, Kind::RestoreDefaults},
        {192, Kind::EdgeAntiAliasing},
        {194, Kind::SoundTriggers},
        {204, Kind::FreeCamera},
        {209, Kind::FollowSelectedActor},
        {211, Kind::SaveCameraBookmark},
        {215, Kind::Teleport},
        {219, Kind::TeleportPlayer},
        {220, Kind::PickTeleportDestination},
        {221, Kind::PlaceNewActor},
        {222, Kind::MoveSelectedHere},
        {223, Kind::RemoveSelected},
        {224, Kind::KillSelectedActor},
        {225, Kind::ClickToKill},
        {226, Kind::CopySelectedPosition},
        {227, Kind::PickPointOnFloor},
        {228, Kind::PauseSimulation},
        {229, Kind::AdvanceOneTick},
        {230, Kind::SimulationSpeed},
        {231, Kind::EnemySightDistance},
        {251, Kind::GuardIdleOverride},
        {252, Kind::AutoCutsceneSpeed},
        {254, Kind::ResetSimulationTweaks},
        {270, Kind::InspectNearestLight},
        {273, Kind::PlaceLightAbovePlayer},
        {275, Kind::Light},
        {277, Kind::PreviewModelShadows},
        {282, Kind::ReloadAssetPack},
        {283, Kind::TextureReconstruction},
        {306, Kind::AtmosphericHaze},
    };
    // Going through Item checks both that the constructor keeps the kind and that the kind has the
    // listed number.
    for (const Fixed& f : fixed) EXPECT_EQ(static_cast<uint16_t>(Item(f.kind).kind()), f.number);
    EXPECT_EQ(Item::kKinds, 307u);
    // Ties the count to the last kind, 306 + 1 = 307, so a kind appended after AtmosphericHaze
    // must update this line as well as kKinds.
    EXPECT_EQ(static_cast<size_t>(Kind::AtmosphericHaze) + 1, Item::kKinds);
}

TEST(Items, EqualityComparesOnlyThePayloadsItemsCarry) {
    struct Case {
        const char* name;
        Item a;
        Item b;
        bool equal;
    };
    // Teleport X and light X both carry payload 0 and differ only by kind, 215 against 275, so the
    // payload alone must not decide. The identifier 1 << 40 needs more than 32 bits. An item made
    // from the bare InventorySlot kind equals inventory(0), so a missing payload compares as zero.
    const Case cases[] = {
        {"inventory rows of two identifiers", Item::inventory(3), Item::inventory(4), false},
        {"inventory rows of one identifier", Item::inventory(1ull << 40), Item::inventory(1ull << 40), true},
        {"rumble rows of two actions", Item::rumble(RumbleAction::Carry), Item::rumble(RumbleAction::Drowning),
         false},
        {"rumble rows of one action", Item::rumble(RumbleAction::Landing), Item::rumble(RumbleAction::Landing), true},
        {"teleport X and light X", Item::teleport(0), Item::light(0), false},
        {"teleport X and Y", Item::teleport(0), Item::teleport(1), false},
        {"light Z and Z", Item::light(2), Item::light(2), true},
        {"a plain kind", Item(Kind::GodMode), Item(Kind::GodMode), true},
        {"two plain kinds", Item(Kind::GodMode), Item(Kind::NeverNoticed), false},
        {"payload kind and plain kind of one number", Item::inventory(0), Item(Kind::InventorySlot), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Swapping the operands checks that equality is symmetric.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(Items, StoredFormIsTheKindAndThePayload) {
    struct Case {
        const char* name;
        Item item;
        std::vector<uint8_t> bytes;
    };
    // Kinds and inventory identifiers are written seven bits at a time, low bits first, with the
    // top bit set when another byte follows. AtmosphericHaze is 306 = 50 + 2 * 128, giving 0xB2,
    // 0x02; identifier 300 = 44 + 2 * 128 gives 0xAC, 0x02. A plain kind is followed by no payload
    // byte.
    const Case cases[] = {
        {"plain kind below 128", Item(Kind::GodMode), {53}},
        {"plain kind above 127", Item(Kind::AtmosphericHaze), {0xB2, 0x02}},
        {"inventory slot", Item::inventory(300), {56, 0xAC, 0x02}},
        {"rumble action as one byte", Item::rumble(RumbleAction::Detection), {0xB4, 0x01, 20}},
        {"teleport axis", Item::teleport(2), {0xD7, 0x01, 2}},
        {"light axis", Item::light(1), {0x93, 0x02, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::encode(c.item), c.bytes);
        const auto back = codec::decode<Item>(c.bytes);
        // A failed decode has no item to look at, so the test ends here instead of dereferencing
        // it.
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->kind(), c.item.kind());
        EXPECT_EQ(back->payload(), c.item.payload());
    }
}

// The first two inputs are well-formed numbers one past the accepted range: 306 is the last kind,
// and action 20 still decodes in the test above. The third ends before the payload its kind
// requires.
TEST(Items, StoredFormRefusesWhatNoItemIs) {
    EXPECT_FALSE(codec::decode<Item>(std::vector<uint8_t>{0xB3, 0x02}).ok());  // kind 307
    EXPECT_FALSE(codec::decode<Item>(std::vector<uint8_t>{0xB4, 0x01, 21}).ok());  // rumble action 21
    EXPECT_FALSE(codec::decode<Item>(std::vector<uint8_t>{56}).ok());  // inventory without its identifier
}

}  // namespace
}  // namespace morvek_pc::settings::menu
