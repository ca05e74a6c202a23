/*
 * Drives the native preferences menu with key and pad presses, edits and clicks on drawn widgets,
 * then checks settings, menu state, notices and the returned Action. Rig ties the menu to
 * settings, controls and presets through Services, so a test prepares the rig, calls apply or
 * show, and reads the rig again. Presses are only recorded at first; the next show turns them into
 * navigation or edits. What the menu cannot do alone is requested through the Action. The host
 * tests add a campaign playback for spawning, exports, campaign slots and the randomizer.
 */
#include "pc/morvek2/native/preferences.h"

#include <gtest/gtest.h>

#include "assets/format.h"

#include <SDL_scancode.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/campaign/campaign.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/controls/bindings.h"
#include "pc/controls/controls.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings_rows/rows.h"
#include "pc/sheathing/imports.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/visuals/pack/pack.h"
#include "pc/settings/library.h"
#include "pc/settings_window/overlay/actors.h"
#include "pc/settings_window/overlay/rewind.h"
#include "pc/settings_window/runtime.h"
#include "pc/settings/settings.h"
#include "pc/startup/dialogs.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/pack_folder.h"
#include "tests/support/preset_library.h"

namespace morvek_pc::morvek2::native::preferences {
namespace {

using Kind = settings::menu::Item::Kind;
using Item = settings::menu::Item;
using Edit = settings::overlay::Edit;
using Page = settings::menu::Page;
using Command = ::morvek_pc::campaign::Command;
using ::morvek_pc::controls::bindings::pad_bit;
using ::morvek_pc::controls::bindings::Target;

// Fills in only the item of each row. The navigation tests depend on which item a row holds and
// how many rows there are, so the three texts stay empty.
std::vector<settings::menu::Row> rows_of(std::initializer_list<Item> items) {
    std::vector<settings::menu::Row> rows;
    for (const Item& item : items) rows.push_back({item, "", "", ""});
    return rows;
}

// The menu, the settings and what the services lend, built in code.
struct Rig {
    morvek_test::TempDir folder;
    settings::Settings settings;
    bool paused = false;
    ::morvek_pc::controls::Controls controls;
    // Lives in the rig's temporary folder, so a test that replaces the presets works on its own
    // file and not on a user's library.
    settings::library::Manager presets = settings::library::Manager::make(folder.path() / "presets.json");
    Menu menu = Menu::create(settings);
    // Has to stay below the members it is given, because members are built in declaration order.
    // Edits made through it show up in those members, for example in paused after the pause row.
    // The numbers 1, 2, 4, 8 are the sample counts the anti-aliasing row steps through.
    Services services{nullptr, nullptr, settings, paused, controls, presets, {1, 2, 4, 8}};

    // Starts from an empty Action, so whatever the result holds was asked for by this one edit.
    // Settings and menu state carry over between calls on the same rig.
    Action apply(const Edit& edit) {
        Action action;
        menu.apply(edit, services, action);
        return action;
    }
    Action step(Item item, int32_t step) { return apply(Edit{Edit::Apply{item, step}}); }
    Action reset(Item item) { return apply(Edit{Edit::Reset{item}}); }
};

// navigate changes the state in place and returns an edit only when a row's item is to be changed.
// Moving between pages or rows must therefore return nothing.
TEST(NativePreferencesNavigation, PagesWrapAndSelectionsClampAndStep) {
    struct Case {
        const char* name;
        Page page;
        size_t selected;
        size_t rows;
        PendingInput input;
        Page page_after;
        size_t selected_after;
    };
    // With 3 rows the last index is 2, so up from 0 wraps to 2 and down from 2 wraps to 0. An
    // index left over from a longer list is first cut to the last row: 7 becomes 2, and up then
    // gives 1, not 6.
    const Case cases[] = {
        {"page back from the first", Page::General, 0, 3, PendingInput::paging(-1), Page::Morvek2, 0},
        {"page on from the last", Page::Morvek2, 0, 3, PendingInput::paging(1), Page::General, 0},
        {"up on the first row", Page::General, 0, 3, PendingInput::navigation(Command::Up), Page::General, 2},
        {"down on the last row", Page::General, 2, 3, PendingInput::navigation(Command::Down), Page::General, 0},
        {"clamped before the step", Page::General, 7, 3, PendingInput::navigation(Command::Up), Page::General, 1},
    };
    for (const Case& c : cases) {
        settings::menu::Menu state;
        state.page = c.page;
        state.selected = c.selected;
        // The same item fills each row, because only the number of rows matters to these moves.
        std::vector<settings::menu::Row> rows(c.rows, settings::menu::Row{Item(Kind::KeepEnemiesActive), "", "", ""});
        EXPECT_FALSE(navigate(state, c.input, rows).has_value()) << c.name;
        EXPECT_EQ(state.page, c.page_after) << c.name;
        EXPECT_EQ(settings::menu::label(state.page), settings::menu::label(c.page_after)) << c.name;
        EXPECT_EQ(state.selected, c.selected_after) << c.name;
    }
}

TEST(NativePreferencesNavigation, ActionRowsTakeOnlyActivateAndStart) {
    const auto rows = rows_of({Item(Kind::ClearBlood), Item(Kind::KeepEnemiesActive)});
    struct Case {
        size_t row;
        Command command;
        std::optional<int32_t> step;
    };
    // Row 0 holds a one-shot action and row 1 a value. Left and Right give no edit on the action,
    // while Confirm and Start send it with step 1. On the value row Left means -1 and Right means
    // 1, and Retry means nothing.
    const Case cases[] = {
        {0, Command::Left, std::nullopt}, {0, Command::Right, std::nullopt}, {0, Command::Confirm, 1},
        {0, Command::Start, 1},           {1, Command::Left, -1},            {1, Command::Right, 1},
        {1, Command::Retry, std::nullopt},
    };
    for (const Case& c : cases) {
        settings::menu::Menu state;
        state.selected = c.row;
        const std::optional<Edit> edit = navigate(state, PendingInput::navigation(c.command), rows);
        // An assertion, not an expectation, because the edit is dereferenced next.
        ASSERT_EQ(edit.has_value(), c.step.has_value()) << c.row << " " << int(c.command);
        if (c.step) {
            EXPECT_EQ(*edit, (Edit{Edit::Apply{rows[c.row].item, *c.step}}));
        }
    }
}

TEST(NativePreferencesNavigation, ResetTakesTheHeldItemAndTheModalFlagStopsCommands) {
    const auto rows = rows_of({Item(Kind::KeepEnemiesActive), Item(Kind::ReinforcementLimit)});
    settings::menu::Menu state;
    state.selected = 1;
    // A reset input names no item; navigate picks it from the menu's state.
    const PendingInput reset{PendingInput::Kind::Reset, std::nullopt, 0};
    EXPECT_EQ(navigate(state, reset, rows), (Edit{Edit::Reset{Item(Kind::ReinforcementLimit)}}));
    // A hovered item wins over the selected row, and it does not have to be among the rows passed
    // in: CombatProfile is not in this list, yet the reset names it.
    state.hovered = Item(Kind::CombatProfile);
    EXPECT_EQ(navigate(state, reset, rows), (Edit{Edit::Reset{Item(Kind::CombatProfile)}}));
    // Both commands would do something here without the flag: row 1 holds a changeable value, and
    // with 2 rows Down would wrap to 0. No edit and a selection still at 1 show that the flag
    // stopped them.
    state.subwindow_open = true;
    EXPECT_FALSE(navigate(state, PendingInput::navigation(Command::Right), rows).has_value());
    EXPECT_FALSE(navigate(state, PendingInput::navigation(Command::Down), rows).has_value());
    EXPECT_EQ(state.selected, 1u);
}

TEST(NativePreferencesKeyboard, EachListedPressIsAnInputInTheOrderMade) {
    using Key = ::morvek_pc::controls::bindings::Key;
    const PendingInput reset{PendingInput::Kind::Reset, std::nullopt, 0};
    struct Case {
        const char* name;
        std::vector<KeyPress> presses;
        std::vector<PendingInput> expected;
    };
    // A KeyPress holds the key, then shift, then control. Shift turns Tab into a step back, but
    // shift with R or control with Tab matches no entry and gives no input, rather than acting
    // like the plain key. An unknown key drops out without ending the list: down, Q, up gives down
    // and up.
    const Case cases[] = {
        {"shift tab, then page up", {{Key::Tab, true}, {Key::PageUp}},
         {PendingInput::paging(-1), PendingInput::paging(-1)}},
        {"tab, then space", {{Key::Tab}, {Key::Space}},
         {PendingInput::paging(1), PendingInput::navigation(Command::Confirm)}},
        {"page down, then R", {{Key::PageDown}, {Key::KeyR}}, {PendingInput::paging(1), reset}},
        {"two downs", {{Key::ArrowDown}, {Key::ArrowDown}},
         {PendingInput::navigation(Command::Down), PendingInput::navigation(Command::Down)}},
        {"a key of no entry between two", {{Key::ArrowDown}, {Key::KeyQ}, {Key::ArrowUp}},
         {PendingInput::navigation(Command::Down), PendingInput::navigation(Command::Up)}},
        {"R held with shift is no key of the table", {{Key::KeyR, true}}, {}},
        {"control tab is no key of the table", {{Key::Tab, false, true}}, {}},
        {"enter", {{Key::Enter}}, {PendingInput::navigation(Command::Confirm)}},
        {"left", {{Key::ArrowLeft}}, {PendingInput::navigation(Command::Left)}},
    };
    for (const Case& c : cases) EXPECT_EQ(keyboard_inputs(c.presses), c.expected) << c.name;
}

TEST(NativePreferencesController, PadPressesRecordTheirCommand) {
    Rig rig;
    rig.menu.controller(pad_bit(Target::Cross), false);
    EXPECT_EQ(rig.menu.pending_input, PendingInput{}) << "a closed menu records nothing";
    rig.menu.settings.open = true;
    // pending_input holds a single press, so each call here replaces the one before it and the
    // checks need no clearing in between.
    rig.menu.controller(pad_bit(Target::L1), false);
    EXPECT_EQ(rig.menu.pending_input, PendingInput::paging(-1));
    rig.menu.controller(pad_bit(Target::R1), false);
    EXPECT_EQ(rig.menu.pending_input, PendingInput::paging(1));
    rig.menu.controller(pad_bit(Target::Square), false);
    EXPECT_EQ(rig.menu.pending_input.kind, PendingInput::Kind::Reset);
    rig.menu.controller(pad_bit(Target::Cross), false);
    EXPECT_EQ(rig.menu.pending_input.command(), Command::Confirm);
    // The flag swaps confirm and cancel, so the same button that recorded Confirm one call earlier
    // now records Back.
    rig.menu.controller(pad_bit(Target::Cross), true);
    EXPECT_EQ(rig.menu.pending_input.command(), Command::Back);
    // A modal takes only the cancel button, as Back.
    rig.menu.pending_input = {};
    rig.menu.settings.subwindow_open = true;
    rig.menu.controller(pad_bit(Target::Up), false);
    // The field was cleared beforehand, so finding it empty shows that Up was dropped while the
    // subwindow is open.
    EXPECT_EQ(rig.menu.pending_input, PendingInput{});
    rig.menu.controller(pad_bit(Target::Circle), false);
    EXPECT_EQ(rig.menu.pending_input.command(), Command::Back);
}

TEST(NativePreferencesController, TheCancelButtonStopsARunningBenchmark) {
    for (const bool swap : {false, true}) {
        Rig rig;
        rig.menu.settings.open = true;
        // An engaged run is all the controller needs to treat a benchmark as running; the test
        // executes none.
        rig.menu.benchmark.shared.run.emplace();
        const Target cancel = swap ? Target::Cross : Target::Circle;
        const Target other = swap ? Target::Circle : Target::Cross;
        // The confirm button goes first, to show that it does not cancel the run. Since the
        // pending input is still empty at the end, neither press was queued, and the cancel press
        // cannot close the menu one frame later.
        rig.menu.controller(pad_bit(other), swap);
        EXPECT_FALSE(rig.menu.benchmark.cancel.has_value()) << swap;
        rig.menu.controller(pad_bit(cancel), swap);
        EXPECT_EQ(rig.menu.benchmark.cancel, std::optional<std::string>("Cancelled by user")) << swap;
        EXPECT_TRUE(rig.menu.open()) << swap;
        EXPECT_EQ(rig.menu.pending_input, PendingInput{}) << swap;
    }
}

TEST(NativePreferencesBack, TheCascadeClosesTheInnermostFirst) {
    Rig rig;
    Menu& menu = rig.menu;
    menu.settings.open = true;
    // All layers are opened together, so each call has a choice. The order in which they must
    // close is randomizer, presets, touch, picker and then the menu; a new layer needs its place
    // in this chain.
    menu.settings.picker_open = true;
    menu.settings.touch_open = true;
    rig.presets.open = true;
    menu.randomizer.emplace();
    menu.randomizer->open = true;
    menu.diagnostics = true;
    rig.controls.held_keys.insert(::morvek_pc::controls::Key::KeyW);

    menu.back(rig.controls, rig.presets);
    EXPECT_FALSE(menu.randomizer->open);
    EXPECT_TRUE(rig.presets.open);
    EXPECT_TRUE(rig.controls.held_keys.empty()) << "the button that caused it never reaches the game";
    menu.back(rig.controls, rig.presets);
    EXPECT_FALSE(rig.presets.open);
    EXPECT_TRUE(menu.settings.touch_open);
    menu.back(rig.controls, rig.presets);
    EXPECT_FALSE(menu.settings.touch_open);
    EXPECT_TRUE(menu.settings.picker_open);
    menu.back(rig.controls, rig.presets);
    EXPECT_FALSE(menu.settings.picker_open);
    EXPECT_TRUE(menu.open());
    menu.back(rig.controls, rig.presets);
    EXPECT_FALSE(menu.open());
    // By the fifth call, which closes the menu itself, the diagnostics view has to be off too.
    EXPECT_FALSE(menu.diagnostics);
}

TEST(NativePreferencesBack, BackThroughShowClosesTheEditorBeforeTheMenu) {
    Rig rig;
    rig.menu.settings.open = true;
    rig.menu.randomizer.emplace();
    rig.menu.randomizer->open = true;
    morvek_test::GuiHarness gui(1280, 720);
    // Set directly, as a pad press would leave it, and carried out by the next show. One Back
    // closes one layer: the editor goes and the menu stays. The input must be empty afterwards, or
    // the following frame would close the menu as well.
    rig.menu.pending_input = PendingInput::navigation(Command::Back);
    gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
    EXPECT_FALSE(rig.menu.randomizer->open);
    EXPECT_TRUE(rig.menu.open());
    EXPECT_EQ(rig.menu.pending_input, PendingInput{});
}

// The page and row index of an item among the shared window's rows.
std::optional<std::pair<Page, size_t>> find_row(const Rig& rig, Kind kind) {
    // Goes through the pages in order and returns the first match, or nothing when no page lists
    // the kind. The rows are built from the rig's settings, debug state and pause flag at this
    // moment, so take the index after setting those up.
    for (const Page page : settings::menu::kPages) {
        const std::vector<settings::menu::Row> rows =
            settings::menu::rows(page, rig.settings, rig.menu.tools.debug, rig.paused);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].item.kind() == kind) return std::pair{page, i};
    }
    return std::nullopt;
}

TEST(NativePreferencesShow, KeysThroughTheFrameStepThePages) {
    using Key = ::morvek_pc::controls::bindings::Key;
    struct Case {
        Key key;
        bool shift;
        Page page;
    };
    // A new menu begins on the first page, so Tab and PageDown reach kPages[1], while Shift+Tab
    // and PageUp wrap round to Morvek2, the last page.
    const Case cases[] = {{Key::Tab, false, settings::menu::kPages[1]},
                          {Key::Tab, true, Page::Morvek2},
                          {Key::PageUp, false, Page::Morvek2},
                          {Key::PageDown, false, settings::menu::kPages[1]}};
    for (const Case& c : cases) {
        Rig rig;
        rig.menu.settings.open = true;
        morvek_test::GuiHarness gui(1280, 720);
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        rig.menu.key_pressed({c.key, c.shift});
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        EXPECT_EQ(rig.menu.settings.page, c.page) << int(c.key) << " " << c.shift;
        // A key the bindings editor takes never steps the menu.
        rig.controls.editor.open = true;
        // The same key would move the page once more if it got through, so an unchanged page shows
        // that the open editor held it back.
        rig.menu.key_pressed({c.key, c.shift});
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        EXPECT_EQ(rig.menu.settings.page, c.page) << int(c.key) << " " << c.shift;
    }
}

// The window's key events keep each press for the next frame, which reads
// every one once, in the order made, however many a slow frame gathered.
// The table's modifier rule holds for kept presses too.
TEST(NativePreferencesShow, KeptPressesStepTheMenuOnceAndOnlyWhileOpen) {
    using Key = ::morvek_pc::controls::bindings::Key;
    struct Case {
        const char* name;
        std::vector<KeyPress> presses;
        Page page;
        size_t selected;
    };
    const Case cases[] = {
        {"tab", {{Key::Tab}}, settings::menu::kPages[1], 0},
        {"shift tab", {{Key::Tab, true}}, Page::Morvek2, 0},
        {"control tab is no key of the table", {{Key::Tab, false, true}}, settings::menu::kPages[0], 0},
        {"two downs in one frame: both", {{Key::ArrowDown}, {Key::ArrowDown}}, settings::menu::kPages[0], 2},
        {"tab then down in one frame: the page, then the row", {{Key::Tab}, {Key::ArrowDown}},
         settings::menu::kPages[1], 1},
        {"a key of no entry", {{Key::KeyQ}}, settings::menu::kPages[0], 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        morvek_test::GuiHarness gui(1280, 720);
        // These come while the menu is still closed and must be dropped at once. If they were
        // kept, the first open frame would replay them and the same presses made again below would
        // count twice.
        for (const KeyPress& p : c.presses) rig.menu.key_pressed(p);
        EXPECT_TRUE(rig.menu.presses.empty()) << c.name << ": a closed menu keeps nothing";
        rig.menu.settings.open = true;
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        for (const KeyPress& p : c.presses) rig.menu.key_pressed(p);
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        EXPECT_EQ(rig.menu.settings.page, c.page) << c.name;
        EXPECT_EQ(rig.menu.settings.selected, c.selected) << c.name;
        EXPECT_TRUE(rig.menu.presses.empty()) << c.name;
        // A frame without new presses: if the list were read again here, the two downs would move
        // the selection on from 2.
        gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
        EXPECT_EQ(rig.menu.settings.page, c.page) << c.name << ": read once";
        EXPECT_EQ(rig.menu.settings.selected, c.selected) << c.name << ": read once";
    }
    // Presses made while the bindings editor is open are dropped with the
    // frame, not read once it closes.
    Rig rig;
    morvek_test::GuiHarness gui(1280, 720);
    rig.menu.settings.open = true;
    rig.controls.editor.open = true;
    // With the editor closed again, a Tab that had been saved up would move the menu to kPages[1]
    // in the second frame.
    rig.menu.key_pressed({Key::Tab});
    gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
    rig.controls.editor.open = false;
    gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
    EXPECT_EQ(rig.menu.settings.page, settings::menu::kPages[0]);
}

TEST(NativePreferencesShow, KeysThroughTheFrameTriggerTheSelectedActionRow) {
    using Key = ::morvek_pc::controls::bindings::Key;
    struct Case {
        Key key;
        bool triggers;
    };
    const Case cases[] = {{Key::ArrowLeft, false}, {Key::ArrowRight, false}, {Key::Enter, true}, {Key::Space, true}};
    for (const Case& c : cases) {
        Rig rig;
        // Looked up rather than written as numbers, so the test survives added or moved rows. The
        // assertion guards the uses of the result below.
        const std::optional<std::pair<Page, size_t>> row = find_row(rig, Kind::ClearBlood);
        ASSERT_TRUE(row.has_value());
        rig.menu.settings.open = true;
        // The page is chosen first, because the selected index counts within that page's rows.
        rig.menu.settings.select_page(row->first);
        rig.menu.settings.selected = row->second;
        morvek_test::GuiHarness gui(1280, 720);
        Action action;
        // action is overwritten by each frame's result. This frame has no press and shows that
        // selecting the row triggers nothing; the second frame then reports what the key did.
        gui.frame([&] { action = rig.menu.show(*gui.context(), rig.services); });
        EXPECT_FALSE(action.clear_blood);
        rig.menu.key_pressed({c.key});
        gui.frame([&] { action = rig.menu.show(*gui.context(), rig.services); });
        EXPECT_EQ(action.clear_blood, c.triggers) << int(c.key);
        EXPECT_EQ(rig.menu.settings.selected, row->second) << int(c.key);
    }
    // The pad's Start through the next frame.
    Rig rig;
    const std::optional<std::pair<Page, size_t>> row = find_row(rig, Kind::ClearBlood);
    rig.menu.settings.open = true;
    rig.menu.settings.select_page(row->first);
    rig.menu.settings.selected = row->second;
    // The press is stored as pending input, so the very first show call carries it out and no
    // earlier frame is needed.
    rig.menu.controller(pad_bit(Target::Start), false);
    morvek_test::GuiHarness gui(1280, 720);
    Action action;
    gui.frame([&] { action = rig.menu.show(*gui.context(), rig.services); });
    EXPECT_TRUE(action.clear_blood);
}

TEST(NativePreferencesTitleTools, CampaignSavesOpensTheMenuAndTheStudioIsChosen) {
    morvek_test::TempDir home;
    // Both XDG variables point into the temporary folder, so whatever looks up its data or
    // configuration directory through them finds that folder and not the user's own. env is
    // declared after home and is therefore destroyed before the folder.
    morvek_test::ScopedEnv env{{{"XDG_DATA_HOME", home.path().string()}, {"XDG_CONFIG_HOME", home.path().string()}}};
    Rig probe;
    morvek_test::GuiHarness gui(1280, 720);
    // The probe menu serves only to find the panel's buttons and their positions. The clicks below
    // use new rigs, so neither button is tested on a menu the other has already changed.
    const morvek_test::GuiHarness::Sweep buttons =
        gui.sweep("##morvek2-title-tools", [&] { (void)probe.menu.title_tools(*gui.context(), true, true); });
    ASSERT_EQ(buttons.size(), 2u);
    size_t opened = 0, studio = 0;
    for (const auto& [id, button] : buttons) {
        Rig rig;
        bool chosen = false;
        // The body may run for several frames, so a hit is kept with ||; a later frame without a
        // click would otherwise overwrite it. title_tools stands on the left so that it is still
        // called, and the panel still drawn, once chosen is true.
        gui.click(button.at, [&] { chosen = rig.menu.title_tools(*gui.context(), true, true) || chosen; });
        opened += rig.menu.open();
        studio += chosen;
        EXPECT_EQ(rig.menu.settings.campaign_saves.visible, rig.menu.open());
        if (rig.menu.open()) {
            EXPECT_EQ(rig.menu.settings.campaign_saves.game, ::morvek_pc::campaign_saves::Game::Second);
        }
        // Each button must do one of the two things, never both or neither. The sums after the
        // loop then show that the two buttons do different things.
        EXPECT_NE(rig.menu.open(), chosen);
    }
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(studio, 1u);
    // Hidden, or while the menu is open, the panel is not there.
    Rig rig;
    rig.menu.settings.open = true;
    gui.frame([&] { EXPECT_FALSE(rig.menu.title_tools(*gui.context(), true, true)); });
    // ImGui keeps a window after it was once drawn, so the lookup still finds it. Active tells
    // whether the latest frame drew it.
    EXPECT_FALSE(gui.window("##morvek2-title-tools")->Active);
}

TEST(NativePreferencesShow, PendingInputIsCarriedOutAndTheListsRefreshed) {
    Rig rig;
    rig.menu.settings.open = true;
    // Morvek2 is the last page, so one page step on has to wrap to General.
    rig.menu.settings.page = Page::Morvek2;
    rig.menu.pending_input = PendingInput::paging(1);
    morvek_test::GuiHarness gui(1280, 720);
    gui.frame([&] { (void)rig.menu.show(*gui.context(), rig.services); });
    EXPECT_EQ(rig.menu.settings.page, Page::General);
    // Without a gallery only the selected body lends moves.
    EXPECT_EQ(rig.menu.settings.movesets,
              (std::vector<settings::menu::Entry>{{"", "Selected player body"}}));
    // The test never sets this text, so finding some shows that show refreshes the artwork status
    // along with the lists.
    EXPECT_FALSE(rig.menu.settings.artwork_status.empty());
}

TEST(NativePreferencesActions, RowStepsAndEditsTakeEffect) {
    using settings::Settings;
    // before prepares the rig, the edits then run in order, and check reads the outcome. message
    // is the notice expected at the end; an empty one means that the edits must not leave a
    // notice.
    struct Case {
        const char* name;
        std::function<void(Rig&)> before;
        std::vector<Edit> edits;
        std::function<void(const Rig&, const Action&)> check;
        std::string message;
    };
    const auto step = [](Item item, int32_t n) { return Edit{Edit::Apply{item, n}}; };
    const auto reset = [](Item item) { return Edit{Edit::Reset{item}}; };
    // Teleport targets are cut to 320000 either way on each axis, so 400000 becomes 320000 and
    // -400000 becomes -320000. Valid axes are 0 to 2; axis 3 is refused with a notice and the
    // three coordinates stay as they were.
    const Case cases[] = {
        {"teleport beyond the limit", [](Rig&) {}, {Edit{Edit::TeleportAxis{1, 400000}}},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.menu.tools.debug.target[1], 320000); }, ""},
        {"teleport below the limit", [](Rig&) {}, {Edit{Edit::TeleportAxis{0, -400000}}},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.menu.tools.debug.target[0], -320000); }, ""},
        {"teleport on a fourth axis", [](Rig& r) { r.menu.tools.debug.target = {1, 2, 3}; },
         {Edit{Edit::TeleportAxis{3, 5}}},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.menu.tools.debug.target, (std::array<int32_t, 3>{1, 2, 3})); },
         "Invalid coordinate"},
        {"sheathed speed by its slider step", [](Rig& r) { r.settings.sheathing.speed = 100; },
         {step(Kind::SheathedSpeed, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.sheathing.speed, 105); }, ""},
        {"sheathed damage stops at its top", [](Rig& r) { r.settings.sheathing.damage = 390; },
         {step(Kind::SheathedDamage, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.sheathing.damage, 400); }, ""},
        {"a shared row through the settings edits", [](Rig& r) { r.settings.graphics.weather.heading = 345; },
         {step(Kind::WindCompass, 1), step(Kind::MasterVolume, -2)},
         [](const Rig& r, const Action&) {
             // One heading step is 15, and 345 + 15 = 360 wraps to 0. The volume is not prepared
             // by the case, so 90 is counted from the default settings and changes if that default
             // does.
             EXPECT_EQ(r.settings.graphics.weather.heading, 0);
             EXPECT_EQ(r.settings.volume, 90);
         },
         ""},
        {"slot 5 + 1", [](Rig& r) { r.menu.tools.debug.savestate_slot = 4; }, {step(Kind::SavestateSlot, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.menu.tools.debug.savestate_slot, 0); }, ""},
        {"slot + 7 is one slot", [](Rig&) {}, {step(Kind::SavestateSlot, 7)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.menu.tools.debug.savestate_slot, 1); }, ""},
        {"combat profile back from the first",
         [](Rig& r) { r.settings.behavior_profiles.combat = morvek_core::ai::profiles::Combat::Original; },
         {step(Kind::CombatProfile, -1)},
         [](const Rig& r, const Action&) {
             // Original is the first profile, so one step back wraps to the last, Mixed. The slot
             // cases above wrap in the same way over five slots, 4 to 0. They also show that a
             // step of 7 moves one slot, from 0 to 1; seven single steps would end on 2.
             EXPECT_EQ(r.settings.behavior_profiles.combat, morvek_core::ai::profiles::Combat::Mixed);
         },
         ""},
        {"undetected behaviour back from the first", [](Rig&) {}, {step(Kind::UndetectedBehavior, -1)},
         [](const Rig& r, const Action&) {
             // The rig is left at its default, the first idle behaviour, so stepping back wraps to
             // the last one.
             EXPECT_EQ(r.settings.behavior_profiles.idle, morvek_core::ai::profiles::Idle::TracePlayer);
         },
         ""},
        {"population limit up to its top", [](Rig& r) { r.settings.reinforcement_limit = 995; },
         {step(Kind::ReinforcementLimit, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.reinforcement_limit, 1000); }, ""},
        {"population limit down to zero", [](Rig& r) { r.settings.reinforcement_limit = 5; },
         {step(Kind::ReinforcementLimit, -1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.reinforcement_limit, 0); }, ""},
        {"damage per detection at its top", [](Rig& r) { r.settings.damage_escalation.increment = 100; },
         {step(Kind::RepeatDetectionDamage, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.damage_escalation.increment, 100); }, ""},
        {"maximum bonus at zero", [](Rig& r) { r.settings.damage_escalation.maximum = 0; },
         {step(Kind::MaximumDetectionBonus, -1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.damage_escalation.maximum, 0); }, ""},
        {"a step then a reset in one frame", [](Rig&) {},
         {step(Kind::KeepEnemiesActive, 1), reset(Kind::KeepEnemiesActive), step(Kind::ReinforcementCount, 5),
          reset(Kind::ReinforcementCount)},
         [](const Rig& r, const Action&) {
             // Edits of one frame run in the order given: each step changes the value and the
             // reset behind it brings the default back. In the other order the step would win. The
             // number rows in the cases above stop at their ends instead of wrapping, so 100 stays
             // 100 and 0 stays 0.
             EXPECT_FALSE(r.settings.keep_enemies_active);
             EXPECT_EQ(r.settings.reinforcement_call.count, Settings{}.reinforcement_call.count);
         },
         ""},
        {"moveset source off the list",
         [](Rig& r) {
             // A value missing from its list counts as the first entry, so one step on from gone
             // lands on index 1, body-a. The anti-aliasing cases further down do the same over 1,
             // 2, 4, 8: the unlisted 3 steps back to 8, just as 1 would.
             r.settings.moveset_model = "gone";
             r.menu.settings.movesets = {{"", "Selected player body"}, {"body-a", "A"}, {"body-b", "B"}};
         },
         {step(Kind::MovesetSource, 1)},
         [](const Rig& r, const Action&) {
             EXPECT_EQ(r.settings.moveset_model, "body-a");
             // Choosing a body from the list also switches its moveset on.
             EXPECT_TRUE(r.settings.model_moveset);
         },
         ""},
        {"voice without choices", [](Rig& r) { r.settings.voice_model = "kept"; }, {step(Kind::PlayerVoice, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.voice_model, "kept"); },
         "Load the model gallery first."},
        {"player body without a gallery", [](Rig&) {}, {step(Kind::PlayerBody, 1)},
         [](const Rig& r, const Action&) { EXPECT_FALSE(r.menu.settings.picker_open); },
         "Open through play with the Dravel disc to load the cross-game model gallery."},
        {"edge anti-aliasing through the GPU's counts", [](Rig& r) { r.settings.graphics.samples = 8; },
         {step(Kind::EdgeAntiAliasing, 1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.graphics.samples, 1u); }, ""},
        {"edge anti-aliasing from a count the GPU lacks", [](Rig& r) { r.settings.graphics.samples = 3; },
         {step(Kind::EdgeAntiAliasing, -1)},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings.graphics.samples, 8u); }, ""},
        {"restore defaults",
         [](Rig& r) {
             // These live in three places, the menu's folder text, the settings and the menu's
             // fast forward. Restoring defaults has to reach them all, where the narrower reset in
             // the next case does not.
             r.menu.settings.model_folder = "/models";
             r.settings.sight_percent = 150;
             r.menu.fast_forward = true;
         },
         {step(Kind::RestoreDefaults, 1)},
         [](const Rig& r, const Action&) {
             EXPECT_EQ(r.menu.settings.model_folder, "");
             EXPECT_EQ(r.settings, Settings{});
             EXPECT_FALSE(r.menu.fast_forward);
         },
         ""},
        {"reset simulation tweaks",
         [](Rig& r) {
             r.menu.settings.model_folder = "/models";
             r.settings.cutscene_speed = 4;
             r.settings.keep_enemies_active = true;
         },
         {step(Kind::ResetSimulationTweaks, 1)},
         [](const Rig& r, const Action&) {
             // The model folder and the cutscene speed are not simulation tweaks and must survive;
             // only keep_enemies_active goes back to its default.
             EXPECT_EQ(r.menu.settings.model_folder, "/models");
             EXPECT_EQ(r.settings.cutscene_speed, 4);
             EXPECT_FALSE(r.settings.keep_enemies_active);
         },
         ""},
        {"clear weather", [](Rig&) {}, {step(Kind::ClearWeather, 1)},
         [](const Rig& r, const Action& a) {
             // The row works twice: it changes the stored weather mode and also asks the caller,
             // through the Action, to clear the weather.
             EXPECT_TRUE(a.clear_weather);
             EXPECT_EQ(r.settings.graphics.weather.mode, settings::weather::WeatherMode::Clear);
         },
         ""},
        {"pause closes the menu", [](Rig& r) { r.menu.settings.open = true; }, {step(Kind::PauseSimulation, 1)},
         [](const Rig& r, const Action&) {
             // The pause flag belongs to the rig, not the menu; the row reaches it through
             // Services.
             EXPECT_TRUE(r.paused);
             EXPECT_FALSE(r.menu.open());
         },
         ""},
        {"advance one tick", [](Rig& r) { r.menu.settings.open = true; }, {step(Kind::AdvanceOneTick, 1)},
         [](const Rig& r, const Action& a) {
             // Advancing also sets the pause flag. The tick itself is only requested through the
             // Action, since apply has no simulation to run.
             EXPECT_TRUE(r.paused);
             EXPECT_TRUE(a.advance);
             EXPECT_FALSE(r.menu.open());
         },
         ""},
        {"place a new actor",
         [](Rig& r) {
             r.menu.settings.spawn_key = "native:12";
             r.menu.settings.spawn_facing = 90;
             r.menu.tools.debug.target = {10, -20, 30};
         },
         {step(Kind::PlaceNewActor, 1)},
         [](const Rig& r, const Action& a) {
             // The key native:12 becomes the source number 12. The facing goes from degrees to
             // 4096 units a turn: 90 * 4096 / 360 = 1024. The assertion leaves this check early
             // when no spawn was requested, before the optional is read.
             ASSERT_TRUE(a.spawn.has_value());
             EXPECT_EQ(a.spawn->source, spawning::Source{int16_t(12)});
             EXPECT_EQ(a.spawn->facing, 1024);
             EXPECT_EQ(a.spawn->destination.x, 10);
             EXPECT_EQ(a.spawn->destination.z, 30);
             EXPECT_EQ(a.spawn->snap, r.menu.tools.debug.snap_to_floor);
         },
         ""},
        {"diagnostics show their view and close the menu", [](Rig& r) { r.menu.settings.open = true; },
         {step(Kind::IntegrationDiagnostics, 1)},
         [](const Rig& r, const Action&) {
             EXPECT_TRUE(r.menu.diagnostics);
             EXPECT_FALSE(r.menu.open());
         },
         ""},
        {"the moves import is refused", [](Rig&) {}, {Edit{Edit::ImportMoves{}}},
         [](const Rig&, const Action& a) { EXPECT_FALSE(a.export_unarmed); },
         std::string(*settings::runtime::unavailable_edit(settings::runtime::Runtime::Native,
                                                         Edit{Edit::ImportMoves{}}))},
        {"an unknown gameplay preset", [](Rig&) {}, {Edit{Edit::GameplayPreset{5}}},
         [](const Rig& r, const Action&) { EXPECT_EQ(r.settings, Settings{}); }, "Unknown gameplay preset"},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.before(rig);
        // One Action serves all edits of a case, so requests from several edits gather in it.
        Action action;
        for (const Edit& edit : c.edits) rig.menu.apply(edit, rig.services, action);
        c.check(rig, action);
        EXPECT_EQ(rig.menu.message(), c.message) << c.name;
        // The check functions report failures without the case's name, so it is added here.
        if (::testing::Test::HasFailure()) ADD_FAILURE() << "in case: " << c.name;
    }
}

TEST(NativePreferencesActions, TheTimelinesRewindButtonReachesTheRewinder) {
    Rig rig;
    morvek_test::GuiHarness gui(900, 600);
    std::vector<Edit> edits;
    settings::overlay::rewind::TimelineStatus status;
    // The current tick 60 lies inside a timeline that ends at 90, with room on both sides of it.
    status.latest = status.export_end = 90;
    status.current = 60;
    const auto body = [&] {
        // Position and size are set again on each frame, so the places found by the sweep still
        // hold when click draws the window again.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 400));
        ImGui::Begin("Timeline");
        settings::overlay::rewind::timeline(*gui.context(), status, edits);
        ImGui::End();
    };
    const morvek_test::GuiHarness::Sweep sweep = gui.sweep("Timeline", body);
    gui.click(sweep.at(morvek_test::GuiHarness::id(gui.window("Timeline"), "Rewind")).at, body);
    ASSERT_EQ(edits.size(), 1u);
    const Action action = rig.apply(edits[0]);
    ASSERT_TRUE(action.rewind.has_value());
    // The same position in the variant that the Rewind row gives, so button and row ask for the
    // same thing.
    EXPECT_EQ(action.rewind->index(), 0u) << "play backward";
}

TEST(NativePreferencesActions, TheActorToolsReachTheTools) {
    // "Move selected here" from the drawn tools, handed to the menu: one
    // call of the tools, refused without a mission.
    Rig rig;
    morvek_test::GuiHarness gui(900, 600);
    std::vector<Edit> edits;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 500));
        ImGui::Begin("Tools");
        settings::overlay::actors::show(*gui.context(), rig.menu.settings, nullptr, settings::runtime::Runtime::Native,
                                        edits);
        ImGui::End();
    };
    morvek_test::GuiHarness::Sweep sweep = gui.sweep("Tools", body);
    gui.click(sweep.at(morvek_test::GuiHarness::id(gui.window("Tools"), "Place / edit mission actors")).at, body);
    // The first click changes what the window shows, so the earlier positions are out of date and
    // the window is swept again before the move button is looked up.
    sweep = gui.sweep("Tools", body);
    gui.click(sweep.at(morvek_test::GuiHarness::id(gui.window("Tools"), "Move selected here")).at, body);
    // Exactly one edit in the list also shows that opening the section made none of its own.
    ASSERT_EQ(edits, (std::vector<Edit>{Edit{Edit::Apply{Kind::MoveSelectedHere, 1}}}));
    rig.apply(edits[0]);
    EXPECT_EQ(rig.menu.message(), "Start a mission and select an actor first");
}

TEST(NativePreferencesActions, TheRewindRequestsKeepTheirOrder) {
    Rig rig;
    // The number is the place of the request's type in the rewind variant, so adding or moving a
    // type there shifts these cases. RecordedView stands last in this table but has place 5,
    // before export at 6 and import at 7.
    const std::pair<Edit, size_t> cases[] = {
        {Edit{Edit::Apply{Item(Kind::Rewind), 1}}, 0}, {Edit{Edit::SeekRewind{42}}, 1},
        {Edit{Edit::Resume{}}, 2},                     {Edit{Edit::PlayRewindForward{}}, 3},
        {Edit{Edit::RewindRange{2, 9}}, 4},            {Edit{Edit::ExportRewind{}}, 6},
        {Edit{Edit::ImportRewind{}}, 7},               {Edit{Edit::RecordedView{true}}, 5},
    };
    for (const auto& [edit, kind] : cases) {
        const Action action = rig.apply(edit);
        ASSERT_TRUE(action.rewind.has_value()) << kind;
        EXPECT_EQ(action.rewind->index(), kind);
    }
    // The place in the variant says nothing about the contents, so the tick carried by a seek is
    // checked as well.
    EXPECT_EQ(std::get<rewind::Seek>(*rig.apply(Edit{Edit::SeekRewind{42}}).rewind).tick, 42u);
}

TEST(NativePreferencesActions, GameplayPresetsFollowTheTools) {
    // No mission: the tools refuse, and nothing changes.
    {
        Rig rig;
        // Two settings that presets also write are changed beforehand, so a preset applied in
        // spite of the refusal would be noticed in the comparison.
        rig.settings.keep_enemies_active = true;
        rig.settings.sight_percent = 80;
        const settings::Settings before = rig.settings;
        (void)rig.step(Kind::GameplayPreset, 1);
        EXPECT_EQ(rig.settings, before);
        EXPECT_FALSE(rig.menu.message().empty());
    }
    // An editable player: no match goes to "Practice" backwards and
    // "Original" forwards.
    for (const int32_t step : {-1, 1}) {
        Rig rig;
        rig.menu.tools.player_editable = true;
        {
            // Tried on a copy, which shows that tools with an editable player accept a preset and
            // leaves the rig's own tools as they were. If this holds, a failure further down lies
            // in the menu's step.
            tools::Tools probe = rig.menu.tools;
            const Status taken = probe.gameplay_preset(settings::gameplay::kPresets[0]);
            ASSERT_TRUE(taken.ok()) << "the tools of an editable player take a preset: " << taken.error();
        }
        rig.settings.sight_percent = 80;  // matches no preset
        // A preset has to overwrite or switch off all three of these as well as the sight value.
        // They are set before the check that no preset matches, because the step's starting point
        // depends on that.
        rig.settings.cutscene_speed = 3;
        rig.settings.walking.enabled = true;
        rig.menu.fast_forward = true;
        ASSERT_FALSE(settings::gameplay::current(rig.settings, rig.menu.tools.debug).has_value());
        (void)rig.step(Kind::GameplayPreset, step);
        // With no current preset a step back goes to the last one, index 4, and a step on to index
        // 0. Index 5 is the one refused as unknown in the table test above.
        const settings::gameplay::Preset& expected = settings::gameplay::kPresets[step < 0 ? 4 : 0];
        EXPECT_EQ(rig.menu.message(), "") << step;
        EXPECT_EQ(rig.settings.sight_percent, expected.sight_percent) << step;
        EXPECT_EQ(rig.settings.cutscene_speed, expected.cutscene_speed) << step;
        EXPECT_EQ(rig.settings.keep_enemies_active, expected.keep_enemies_active) << step;
        EXPECT_FALSE(rig.settings.walking.enabled) << step;
        EXPECT_FALSE(rig.menu.fast_forward) << step;
    }
}

TEST(NativePreferencesActions, TheGraphicsPresetCyclesThroughTheLibrary) {
    Rig rig;
    // The two added presets come after the built-in looks in the cycle. The last choice is
    // therefore preset_look(1), which a step back from an unknown look has to reach.
    ASSERT_TRUE(rig.presets.replace(morvek_test::preset_library(2)).ok());
    rig.settings.graphics.samples = 2;  // a look of the user's own
    ASSERT_FALSE(rig.presets.library.current(rig.settings).has_value());
    (void)rig.step(Kind::VisualPreset, -1);
    EXPECT_EQ(rig.settings.graphics, morvek_test::preset_look(1).graphics);
    (void)rig.step(Kind::VisualPreset, 1);  // from the last back to built-in 0
    EXPECT_EQ(rig.presets.library.current(rig.settings),
              std::optional<settings::library::Choice>(settings::library::Choice{settings::library::Choice::BuiltIn{0}}));
    // Resetting the row takes retro and sharp_text back to off, since they belong to the look, but
    // it must keep the false given to asset_pack here.
    rig.settings.retro = true;
    rig.settings.sharp_text = true;
    rig.settings.graphics.asset_pack = false;
    (void)rig.reset(Kind::VisualPreset);
    EXPECT_FALSE(rig.settings.retro);
    EXPECT_FALSE(rig.settings.sharp_text);
    EXPECT_FALSE(rig.settings.graphics.asset_pack) << "the artwork pack switch stays";
}

TEST(NativePreferencesActions, TheModelFolderReload) {
    Rig rig;
    rig.settings.player_model = "pack:hero";
    rig.settings.model_directory = "/old";
    // An empty folder text loads no bodies: the folder body is no longer worn.
    Action action;
    // An empty folder text is a valid request and not an error: it succeeds with 0 models and
    // still hands a pack to the caller. The pack:hero choice has no body any more, so it is
    // cleared together with the stored directory.
    ASSERT_TRUE(rig.menu.reload_models(rig.settings, action).ok());
    EXPECT_EQ(rig.settings.player_model, "");
    EXPECT_EQ(rig.settings.model_directory, "");
    EXPECT_EQ(rig.menu.message(), "0 folder models loaded");
    EXPECT_TRUE(action.pack.has_value());
    // A folder without bodies fails as the loader says, changing nothing.
    rig.settings.player_model = "pack:hero";
    // The text in the menu and the stored model_directory are separate values. The text is copied
    // into the settings only when the load succeeds.
    rig.menu.settings.model_folder = (rig.folder.path() / "missing").string();
    const settings::Settings before = rig.settings;
    Action failed;
    EXPECT_FALSE(rig.menu.reload_models(rig.settings, failed).ok());
    // All settings are compared, so even a partial change made before the failure would show, such
    // as a cleared player_model.
    EXPECT_EQ(rig.settings, before);
    EXPECT_FALSE(failed.pack.has_value());
}

TEST(NativePreferencesActions, AFolderOfBodiesIsLoadedThroughItsRow) {
    Rig rig;
    morvek_test::PackFolder folder(rig.folder.path() / "bodies");
    folder.text("arm.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n");
    // json::array is spelled out because nested brace lists can otherwise be read as an object.
    // The first part brings the mesh, and the loop adds 14 with only a position, which makes 15 in
    // all.
    nlohmann::json parts = nlohmann::json::array({{{"file", "arm.obj"}, {"position", {0, 0, 0}}}});
    for (int i = 1; i < 15; ++i) parts.push_back({{"position", {0, 0, 0}}});
    // skin is the material that the usemtl line in arm.obj refers to.
    folder.manifest["materials"] = {{"skin", nlohmann::json::object()}};
    folder.manifest["player_models"] = {{"runner", {{"name", "Runner"}, {"parts", parts}}}};
    folder.write();
    rig.menu.settings.model_folder = folder.root().string();
    // Only choices starting with pack: depend on the folder. pack:runner is in the manifest and
    // stays, pack:gone is not and is cleared, and disc:A comes from elsewhere and is left alone.
    for (const auto& [worn, kept] : {std::pair{"pack:runner", "pack:runner"}, std::pair{"pack:gone", ""},
                                     std::pair{"disc:A", "disc:A"}}) {
        rig.settings.player_model = worn;
        const Action action = rig.step(Kind::ReloadModelFolder, 1);
        EXPECT_EQ(rig.menu.message(), "1 folder models loaded") << worn;
        EXPECT_EQ(rig.settings.player_model, kept) << worn;
        EXPECT_EQ(rig.settings.model_directory, folder.root().string()) << worn;
        ASSERT_TRUE(action.pack.has_value()) << worn;
        EXPECT_TRUE((*action.pack)->player_models.contains("runner")) << worn;
    }
    // A folder without bodies: the loader's message through the row.
    rig.settings.model_directory = "/before";
    // This folder exists, unlike the missing one in the test before, but the bodies lie one level
    // down in its subfolder, so there is nothing to load from the folder itself.
    rig.menu.settings.model_folder = rig.folder.path().string();
    const Action refused = rig.step(Kind::ReloadModelFolder, 1);
    EXPECT_FALSE(refused.pack.has_value());
    EXPECT_FALSE(rig.menu.message().empty());
    EXPECT_EQ(rig.settings.model_directory, "/before");
}

// Each result is also a line on standard output, as the main game's
// notices are, and the same notice again is not printed twice.
TEST(NativePreferencesMessages, StateResultsNameTheSlot) {
    Rig rig;
    // Capturing starts before the first result, because the whole output is compared at the end:
    // four results make three lines, as the repeated save is printed once.
    testing::internal::CaptureStdout();
    // Slots count from 0 in the state and from 1 in the text, so 2 is announced as state 3 and 0
    // as state 1.
    rig.menu.tools.debug.savestate_slot = 2;
    rig.menu.state_result(true, {});
    rig.menu.state_result(true, {});
    EXPECT_EQ(rig.menu.message(), "Saved M2 state 3");
    rig.menu.tools.debug.savestate_slot = 0;
    rig.menu.state_result(false, {});
    // The two escapes are the UTF-8 bytes of a middle dot. The space behind them matters to the
    // compiler too: a hex escape takes in as many hex digits as follow, and would otherwise
    // swallow the F of F3.
    EXPECT_EQ(rig.menu.message(), "Loaded M2 state 1 \xC2\xB7 F3 to resume");
    ASSERT_TRUE(rig.menu.tools.debug.notice.has_value());
    EXPECT_EQ(rig.menu.tools.debug.notice->text, rig.menu.message());
    // A failed result shows the error's own text in place of the saved or loaded wording, and
    // names no slot.
    rig.menu.state_result(true, morvek_assets::fail("No such slot"));
    EXPECT_EQ(rig.menu.message(), "No such slot");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Saved M2 state 3\nLoaded M2 state 1 \xC2\xB7 F3 to resume\nNo such slot\n");
}

TEST(NativePreferencesGraphics, ShopLightingAndLightningAreForcedOff) {
    settings::Settings s;
    s.graphics.shop_lighting = true;
    s.graphics.effects.lightning = true;
    s.graphics.samples = 4;
    // Copied from the settings, so the other fields, the 4 samples among them, have to come
    // through unchanged.
    settings::Graphics expected = s.graphics;
    expected.shop_lighting = false;
    expected.effects.lightning = false;
    EXPECT_EQ(graphics(s), expected);
    s.retro = true;
    // With retro on, graphics() has to start from the look that rendering() gives and not from the
    // stored graphics, and then switch the same two effects off. The assertion makes sure the two
    // looks differ, without which the last check would prove nothing new.
    settings::Graphics retro = s.rendering()->graphics;
    ASSERT_NE(retro, s.graphics) << "the retro look is a look of its own";
    retro.shop_lighting = false;
    retro.effects.lightning = false;
    EXPECT_EQ(graphics(s), retro);
}

TEST(NativePreferencesHost, APlacedActorIsNamedAndSelected) {
    for (const int16_t kind : {morvek_test::kSpawnAnimal, morvek_test::kSpawnGuard}) {
        Rig rig;
        const morvek_test::SessionDisc& disc = morvek_test::spawning_disc();
        // Builds the same area on each call, from the same disc, sequence and seed 7. The
        // spawnable kinds are added before the session is moved into the playback. Two such
        // playbacks have to number a new actor alike.
        const auto area = [&] {
            Session session = Session::load(disc.input(), morvek_test::kSessionSequences[0], 7).value();
            morvek_test::add_spawn_kinds(session.assets.resources.registry);
            return morvek_test::session_playback(disc.input(), std::move(session));
        };
        campaign::Playback playback = area();
        campaign::Playback alone = area();
        Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
        const spawning::Request request{spawning::Source{kind}, {}, 0, false};
        // The expected number comes from spawning the same request directly in the twin area. No
        // actor number is written into the test, which would break as soon as the area held more
        // or fewer actors.
        const Result<size_t> expected = alone.spawn_actor(request, nullptr);
        rig.menu.apply_spawn(host, request, nullptr);
        ASSERT_TRUE(expected.ok()) << expected.error();
        EXPECT_EQ(rig.menu.message(),
                  morvek_assets::format("Placed actor #{}. Retry restores the original layout.", expected.value()));
        EXPECT_TRUE(rig.menu.changed);
        EXPECT_TRUE(rig.menu.tools.debug.actors_edited);
        EXPECT_EQ(rig.menu.tools.debug.selected_actor, expected.value());
        ASSERT_TRUE(rig.menu.tools.debug.notice.has_value());
        EXPECT_EQ(rig.menu.tools.debug.notice->text, rig.menu.message());
    }
    // A kind the disc does not define: the session's refusal, nothing changed.
    {
        Rig rig;
        campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
        Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
        // add_spawn_kinds was not called for this playback, so the guard's kind is unknown to it.
        // A refusal may set neither changed nor actors_edited, and the message is the session's
        // own.
        rig.menu.apply_spawn(host, spawning::Request{spawning::Source{morvek_test::kSpawnGuard}, {}, 0, false},
                             nullptr);
        EXPECT_EQ(rig.menu.message(), "Unknown Morvek 2 actor definition");
        EXPECT_FALSE(rig.menu.changed);
        EXPECT_FALSE(rig.menu.tools.debug.actors_edited);
    }
    Rig rig;
    campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    // Results take the place of the mission. The guard's kind is unknown here as well, yet the
    // message speaks of the mission, so the check for a running mission comes before the one for
    // the kind.
    playback.content.value = campaign::content::Results{};
    Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
    rig.menu.apply_spawn(host, spawning::Request{spawning::Source{morvek_test::kSpawnGuard}, {}, 0, false}, nullptr);
    EXPECT_EQ(rig.menu.message(), "Start a mission before placing actors");
    EXPECT_FALSE(rig.menu.changed);
}

// A save dialog answering in place of a user, recording what it was asked.
struct AnsweringDialogs : startup::Dialogs {
    // Empty stands for a cancelled dialog, a path for the file the user picked.
    std::optional<std::filesystem::path> answer;
    std::vector<std::string> asked;
    void message_box(std::string_view, std::string_view, startup::BoxLevel) override {}
    using startup::Dialogs::open_file;
    // Answers as if cancelled. The using declaration above keeps other open_file overloads of the
    // base callable, which an override of the same name would hide.
    Result<std::optional<std::filesystem::path>> open_file(std::string_view,
                                                           std::span<const startup::FileFilter>) override {
        return std::optional<std::filesystem::path>();
    }
    Result<std::optional<std::filesystem::path>> save_file(std::string_view title, const startup::FileFilter& filter,
                                                           std::string_view suggested) override {
        // Replaced on each call, so it describes the latest dialog only, in the order title,
        // filter name, first extension, suggested name. at(0) throws if a filter comes without
        // extensions.
        asked = {std::string(title), filter.name, filter.extensions.at(0), std::string(suggested)};
        return answer;
    }
};

// The running disc's moves go where the dialog points; a cancel leaves the
// notice as it was.
TEST(NativePreferencesHost, ExportingTheMovesWritesThroughTheDialog) {
    Rig rig;
    morvek_test::Morvek2Disc game;
    const morvek_test::BrennomarFiles files = morvek_test::brennomar_files();
    game.add_brennomar(morvek_test::mot(files.mot), morvek_test::attack_table(files.attacks));
    const morvek_test::Morvek2Disc::Files written = game.files();
    // The session is loaded from the shared test disc, but the playback is given the input of
    // game, the disc that holds the Brennomar files. The comparison at the end is made against
    // that input.
    Session session = Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7).value();
    campaign::Playback playback = morvek_test::session_playback(game.input(written), std::move(session));
    Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};

    AnsweringDialogs dialogs;
    // A known notice to start from, so that a cancelled dialog can be seen to leave it alone.
    rig.menu.notice("before");
    rig.menu.export_unarmed(host, dialogs);
    EXPECT_EQ(rig.menu.message(), "before");
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Export Brennomar moves (game data; for personal use)",
                                                       "Brennomar moves", "m2moves", "brennomar.m2moves"}));

    dialogs.answer = rig.folder / "out.m2moves";
    rig.menu.export_unarmed(host, dialogs);
    EXPECT_EQ(rig.menu.message(),
              "Exported Brennomar moves from the running JP disc. Import the .m2moves file in M1 on your other "
              "devices; native M2 already has these moves.");
    // A round trip: the written file, read back through the import, must equal the moves taken
    // straight from the disc's files.
    const Result<morvek_assets::morvek2::Moves> back = sheathing::imports::from_path(*dialogs.answer);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), morvek_assets::morvek2::import(game.input(written)).value());
}

TEST(NativePreferencesHost, CampaignSlotsNeedTheCatalog) {
    Rig rig;
    campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
    rig.menu.settings.open = true;
    // The rig never loads a catalog, so there is nothing in which to look up slot 1. A failed
    // switch must leave the menu open.
    const Status selected = rig.menu.select_campaign(host, 1);
    ASSERT_FALSE(selected.ok());
    EXPECT_EQ(selected.error(), "Campaign catalog unavailable");
    EXPECT_TRUE(rig.menu.open());
}

TEST(NativePreferencesHost, ACampaignSlotSwitchStartsTheMenuAfresh) {
    Rig rig;
    morvek_test::TempDir dir;
    // The folder is new and holds no m2.json, and load still gives a usable catalog. The second
    // slot is added by hand with id 1, and next moves to 2 so that it lies past the id just used.
    auto catalog = ::morvek_pc::campaign_saves::Catalog::load(dir / "m2.json").value();
    catalog.index.slots.push_back({1, "Second"});
    catalog.index.next = 2;
    rig.menu.settings.campaign_saves.catalog = catalog;
    auto made = campaign::Playback::create(morvek_test::CampaignDisc::shared().input(), true,
                                           morvek_test::kCampaignIntroduction, 2, 7, std::nullopt, std::nullopt);
    ASSERT_TRUE(made.ok()) << made.error();
    campaign::Playback playback = std::move(made).value();
    ASSERT_TRUE(playback.load_current().ok());
    Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
    rig.menu.settings.open = true;
    rig.menu.settings.campaign_saves.visible = true;
    // State left from the old campaign. The failed switch has to keep the randomizer and slot 3,
    // and the successful one has to drop them all.
    rig.menu.fast_forward = true;
    rig.menu.randomizer.emplace();
    rig.menu.tools.debug.savestate_slot = 3;
    // A slot the catalog lacks: the playback's answer, nothing else changes.
    const Status missing = rig.menu.select_campaign(host, 5);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Campaign no longer exists");
    EXPECT_TRUE(rig.menu.open());
    EXPECT_TRUE(rig.menu.settings.campaign_saves.visible);
    EXPECT_TRUE(rig.menu.randomizer.has_value());
    EXPECT_EQ(rig.menu.tools.debug.savestate_slot, 3);

    const Status switched = rig.menu.select_campaign(host, 1);
    ASSERT_TRUE(switched.ok()) << switched.error();
    EXPECT_FALSE(rig.menu.open());
    EXPECT_FALSE(rig.menu.settings.campaign_saves.visible);
    EXPECT_FALSE(rig.menu.fast_forward);
    EXPECT_FALSE(rig.menu.randomizer.has_value());
    // The whole tools state is compared with a new one, so the slot goes back from 3 and no other
    // tool state of the old campaign is carried over.
    EXPECT_EQ(rig.menu.tools, tools::Tools{});
    EXPECT_EQ(rig.menu.settings.campaign_saves.catalog->index.active, 1u);
}

TEST(NativePreferencesHost, TheRandomizerEditorOpensAndEndsARun) {
    Rig rig;
    morvek_test::TempDir home;
    // Points the editor's setup file into the temporary folder, away from any file of the user's
    // own.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_RANDOMIZER", (home.path() / "morvek2-randomizer.json").string()}}};
    campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    Host host{playback, rig.settings, rig.controls, nullptr, nullptr, rig.paused};
    rig.menu.settings.open = true;
    rig.menu.benchmark.shared.open = true;
    // Opening the editor closes the menu and the benchmark window, both of which were opened just
    // before to show it.
    ASSERT_TRUE(rig.menu.toggle_randomizer(host, std::nullopt).ok());
    ASSERT_TRUE(rig.menu.randomizer_open());
    EXPECT_FALSE(rig.menu.open());
    EXPECT_FALSE(rig.menu.benchmark.shared.open);
    EXPECT_EQ(rig.menu.randomizer->path.filename(), "morvek2-randomizer.json");
    // Ending a run closes the editor and sets changed, the opposite of the refused start further
    // down on both counts.
    const Status ended = rig.menu.randomizer_action(host, ::morvek_pc::randomizer::menu::Event{
                                                              ::morvek_pc::randomizer::menu::Event::End{}});
    EXPECT_TRUE(ended.ok());
    EXPECT_FALSE(rig.menu.randomizer_open());
    EXPECT_TRUE(rig.menu.changed);

    // A run the playback refuses keeps the editor open with its answer.
    rig.menu.changed = false;
    ASSERT_TRUE(rig.menu.toggle_randomizer(host, std::nullopt).ok());
    ::morvek_pc::randomizer::generate::Run refused;
    // This format name makes the playback refuse the run. The error goes back to the caller and is
    // also kept as the editor's notice, so it can be read in the editor, which stays open.
    refused.document.format = "not-a-randomizer";
    const Status start = rig.menu.randomizer_action(host, ::morvek_pc::randomizer::menu::Event::start(refused));
    ASSERT_FALSE(start.ok());
    EXPECT_EQ(rig.menu.randomizer->notice, start.error());
    EXPECT_TRUE(rig.menu.randomizer_open());
    EXPECT_FALSE(rig.menu.changed);
    // A run started elsewhere is remembered with the setup.
    playback.runtime.randomizer = randomizer::Active{};
    // Round 3 tells this run from a default one, so the comparison below shows that it was taken
    // from the playback.
    playback.runtime.randomizer->run.round = 3;
    morvek_test::GuiHarness gui(1280, 720);
    // Drawing without a click returns no event, yet the same call brings the playback's run into
    // the editor.
    gui.frame([&] { EXPECT_FALSE(rig.menu.show_randomizer(*gui.context(), host).has_value()); });
    EXPECT_EQ(rig.menu.randomizer->current, std::optional(playback.runtime.randomizer->run));
    // Closing it again keeps the editor for the next time.
    ASSERT_TRUE(rig.menu.toggle_randomizer(host, std::nullopt).ok());
    // Closing clears the open state but keeps the object, so randomizer_open() and
    // randomizer.has_value() can differ. Only a campaign switch, in the test before, drops the
    // object itself.
    EXPECT_FALSE(rig.menu.randomizer_open());
    EXPECT_TRUE(rig.menu.randomizer.has_value());
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::preferences
