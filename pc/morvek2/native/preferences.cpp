// The native settings menu's frame: the shared settings window driven by
// the pad and the keyboard, the back cascade, the title tools, the
// cutscene fast-forward and the messages after states and screenshots.
#include "pc/morvek2/native/preferences.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <iostream>

#include "assets/format.h"
#include "pc/controls/menu_command.h"
#include "pc/controls/bindings.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"
#include "pc/startup/select.h"
#include "pc/ui/theme.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/pack/location.h"

namespace morvek_pc::morvek2::native::preferences {

namespace {

using Kind = settings::menu::Item::Kind;
using Command = ::morvek_pc::campaign::Command;
using ::morvek_pc::controls::bindings::pad_bit;
using ::morvek_pc::controls::bindings::Target;

constexpr std::string_view kCancelled = "Cancelled by user";
constexpr std::string_view kNoArtwork =
    "No Morvek 2 artwork installed. Download it below, or import a local archive. The Dravel pack does not "
    "contain Morvek 2 artwork.";
constexpr std::string_view kArtworkPrefix = "Morvek 2 artwork: ";
constexpr std::string_view kSelectedBody = "Selected player body";
constexpr const char* kCampaignSaves = "Campaign saves";
constexpr const char* kStudio = "Level Studio";
constexpr const char* kStudioShortcut = "Shift+F10";
// The escapes are the UTF-8 bytes of a middle dot. The space after them is needed: a hex escape
// takes in every hex digit that follows, and the B, a and c of the next word are hex digits.
constexpr const char* kFastForward = "Fast-forward \xC2\xB7 Backspace";
// ImGui does not display text after ## but still uses it to identify the window, so the two names
// here must differ.
constexpr const char* kTitleToolsWindow = "##morvek2-title-tools";
constexpr const char* kCutsceneWindow = "##morvek2-cutscene";

// Moveset characters of these actor kinds cannot lend their moves.
constexpr std::array<int16_t, 4> kNoMovesetKinds = {48, 49, 50, 53};

// An input that carries no command compares unequal, so paging, reset and empty inputs are not
// Back.
bool is_back(const PendingInput& input) { return input.command() == Command::Back; }

// A tool button counts when clicked or when a primary release lands on it,
// so touch taps work.
bool activated(ImGuiContext& context, std::string_view label, std::string_view shortcut) {
    // The button must be drawn first, because the hover test below refers to the last item
    // submitted.
    const bool clicked = ui::theme::tool(context, label, shortcut);
    return clicked || (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left));
}

// The second game's moveset sources of the gallery: the selected body, then
// the library's bodies with moves of their own.
std::vector<settings::menu::Entry> moveset_sources(const visuals::appearance::library::Library* library) {
    // The selected body is offered first, even when there is no library.
    std::vector<settings::menu::Entry> sources = {{std::string(), std::string(kSelectedBody)}};
    if (!library) return sources;
    for (const visuals::appearance::library::Body& body : library->bodies) {
        // A body without a character passes the kind test below and is kept if it has moves.
        if (!body.has_moveset()) continue;
        if (body.character &&
            std::find(kNoMovesetKinds.begin(), kNoMovesetKinds.end(), body.character->kind) != kNoMovesetKinds.end())
            continue;
        sources.push_back({body.key, body.label});
    }
    return sources;
}

std::vector<settings::menu::Entry> entries(const visuals::appearance::library::Choices& choices) {
    std::vector<settings::menu::Entry> list;
    list.reserve(choices.size());
    for (const auto& [key, label] : choices) list.push_back({key, label});
    return list;
}

}  // namespace

PendingInput PendingInput::navigation(Command command) {
    PendingInput input;
    input.kind = Kind::Navigate;
    input.navigate = ::morvek_pc::controls::MenuInput{command};
    return input;
}

PendingInput PendingInput::paging(int32_t step) {
    PendingInput input;
    input.kind = Kind::Page;
    input.page = step;
    return input;
}

// Yields nothing for paging, reset or empty inputs, and also nothing for a menu input that holds
// something other than a Command.
std::optional<Command> PendingInput::command() const {
    if (kind != Kind::Navigate || !navigate) return std::nullopt;
    if (const Command* named = std::get_if<Command>(&*navigate)) return *named;
    return std::nullopt;
}

// Only the model folder is carried over from the settings; the rest of the menu starts at its
// defaults.
Menu Menu::create(const settings::Settings& settings_) {
    Menu menu;
    menu.settings.model_folder = settings_.model_directory;
    return menu;
}

// A running benchmark does not count unless its window is open, which is why title_tools() and
// cutscene_controls() test running() as well.
bool Menu::modal_open() const { return settings.subwindow_open || randomizer_open() || benchmark.shared.open; }

// A text equal to the current notice is not printed again, but the tools are still notified of it.
// Empty text clears the notice without printing a line.
void Menu::notice(const std::string& text) {
    // Every notice is also a line on standard output, as in the main game.
    if (!text.empty() && text != settings.notice) startup::print_line(stdout, text);
    settings.notice = text;
    tools.notify(text);
}

// Turns one input into at most one edit for the caller to apply. Paging changes the state directly
// and yields no edit.
std::optional<settings::overlay::Edit> navigate(settings::menu::Menu& state, const PendingInput& input,
                                                const std::vector<settings::menu::Row>& rows) {
    using Edit = settings::overlay::Edit;
    // The row list can shrink between inputs, so the selection is pulled back to the last row. The
    // empty case is skipped because size() - 1 would wrap around to a huge index.
    if (!rows.empty()) state.selected = std::min(state.selected, rows.size() - 1);
    switch (input.kind) {
        case PendingInput::Kind::None:
            return std::nullopt;
        case PendingInput::Kind::Page:
            state.step_page(input.page);
            return std::nullopt;
        case PendingInput::Kind::Reset:
            // A hovered row takes the reset ahead of the selected one.
            if (state.hovered) return Edit{Edit::Reset{*state.hovered}};
            if (rows.empty()) return std::nullopt;
            return Edit{Edit::Reset{rows[state.selected].item}};
        case PendingInput::Kind::Navigate:
            break;
    }
    const std::optional<Command> command = input.command();
    if (!command) return std::nullopt;
    return settings::overlay::navigate(state, *command, rows);
}

// Keeps the order of the presses and drops those that match no entry. Shift has to match exactly:
// Tab pages forward, Shift+Tab pages back, and Shift+R does nothing. A press with `other` set
// matches no entry. The table has no key for Back, so Back never comes from here.
std::vector<PendingInput> keyboard_inputs(std::span<const KeyPress> presses) {
    using Key = ::morvek_pc::controls::bindings::Key;
    struct Entry {
        Key key;
        bool shift;
        PendingInput input;
    };
    static const Entry kTable[] = {
        {Key::Tab, true, PendingInput::paging(-1)},
        {Key::Tab, false, PendingInput::paging(1)},
        {Key::PageUp, false, PendingInput::paging(-1)},
        {Key::PageDown, false, PendingInput::paging(1)},
        {Key::KeyR, false, PendingInput{PendingInput::Kind::Reset, std::nullopt, 0}},
        {Key::ArrowUp, false, PendingInput::navigation(Command::Up)},
        {Key::ArrowDown, false, PendingInput::navigation(Command::Down)},
        {Key::ArrowLeft, false, PendingInput::navigation(Command::Left)},
        {Key::ArrowRight, false, PendingInput::navigation(Command::Right)},
        {Key::Enter, false, PendingInput::navigation(Command::Confirm)},
        {Key::Space, false, PendingInput::navigation(Command::Confirm)},
    };
    std::vector<PendingInput> inputs;
    for (const KeyPress& p : presses)
        for (const Entry& e : kTable)
            if (p.key == e.key && p.shift == e.shift && !p.other) {
                inputs.push_back(e.input);
                break;
            }
    return inputs;
}

// Presses made while the menu is closed are not kept, so they cannot act on it once it opens. The
// queue is emptied by the next show().
void Menu::key_pressed(const KeyPress& press) {
    if (settings.open) presses.push_back(press);
}

// Runs one frame of the menu: a benchmark or randomizer that holds the menu comes first, then the
// closed menu, then the open one. For the open menu it refreshes the lists, applies pad and key
// inputs, and then draws, so the frame shows the result of its own inputs. Edits from inputs, the
// overlay and the presets all go through apply(), which shares the one action returned to the
// caller.
Action Menu::show(ImGuiContext& context, Services& services) {
    // The presses since the last frame are this frame's, read or not.
    Action action;
    const std::vector<KeyPress> typed_keys = std::exchange(presses, {});
    const auto apply_all = [&](const std::vector<settings::overlay::Edit>& edits) {
        for (const settings::overlay::Edit& edit : edits) apply(edit, services, action);
    };
    // A benchmark or the randomizer editor holds the menu.
    if (!settings.subwindow_open && (benchmark.shared.running() || benchmark.shared.open || randomizer_open())) {
        // The pad input is taken whatever it is, but only Back acts; another command is dropped
        // instead of reaching the menu after the window closes.
        const PendingInput input = std::exchange(pending_input, PendingInput{});
        if (is_back(input)) back(services.controls, services.presets);
        if (benchmark.shared.show(context)) benchmark.cancel = std::string(kCancelled);
        return action;
    }
    tools.hint(context, settings.open);
    // The overlay is still drawn with the menu closed, but without the preset library and picker,
    // and the lists below are left as they were.
    if (!settings.open) {
        apply_all(settings::overlay::show(context, settings, services.sample_counts, services.scene_lights,
                                          services.settings, tools.debug, settings::runtime::Runtime::Native,
                                          services.paused, nullptr, nullptr));
        return action;
    }
    // The lists the rows show.
    settings.actor_catalog = tools.bodies;
    // The pack is looked up only while the status text is empty. Both outcomes fill it in, so the
    // lookup does not run every frame; clearing the text makes it run again.
    if (settings.artwork_status.empty()) {
        const std::optional<std::filesystem::path> pack = visuals::pack::location::configured(true);
        settings.artwork_status = pack ? std::string(kArtworkPrefix) + pack->string() : std::string(kNoArtwork);
    }
    if (services.bodies) settings.bodies = *services.bodies;
    if (services.picker && services.body) services.picker->original = services.body;
    settings.movesets = moveset_sources(services.gallery);
    if (services.gallery) {
        settings.equipment_sets = entries(services.gallery->equipment_choices());
        settings.voices = entries(services.gallery->voice_choices());
    }
    // The pad's command, then each key press in the order it was made.
    std::vector<PendingInput> inputs{std::exchange(pending_input, PendingInput{})};
    const bool editor_open = services.controls.editor.open;
    {
        // GetIO() reads the current ImGui context, so the menu's own is made current for the query
        // and the previous one is put back.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(&context);
        // While an ImGui widget such as a text field wants the keyboard, typed keys belong to it
        // and must not move the selection as well.
        const bool gui_keyboard = ImGui::GetIO().WantCaptureKeyboard;
        ImGui::SetCurrentContext(previous);
        if (!gui_keyboard && !editor_open && !services.presets.open && !settings.touch_open &&
            !settings.subwindow_open)
            for (PendingInput& typed : keyboard_inputs(typed_keys)) inputs.push_back(std::move(typed));
    }
    // The open windows are tested again for each input because an earlier one can change them: if
    // the pad's command opens the touch editor, the key presses of the same frame no longer reach
    // the rows behind it. Back is exempt from the test, since it is what closes those windows.
    for (const PendingInput& input : inputs) {
        if (is_back(input)) {
            back(services.controls, services.presets);  // the modal flag is its first step
        } else if (input.kind != PendingInput::Kind::None && !services.controls.editor.open &&
                   !services.presets.open && !settings.touch_open) {
            // The rows are built anew for each input. After Tab has changed the page, a Down in
            // the same frame has to move within the new page's rows.
            const std::vector<settings::menu::Row> list =
                settings::menu::rows(settings.page, services.settings, tools.debug, services.paused);
            if (std::optional<settings::overlay::Edit> edit = navigate(settings, input, list))
                apply(*edit, services, action);
        }
    }
    apply_all(settings::overlay::show(context, settings, services.sample_counts, services.scene_lights,
                                      services.settings, tools.debug, settings::runtime::Runtime::Native,
                                      services.paused, &services.presets.library, services.picker));
    // A chosen preset is wrapped as an ordinary edit, so it takes the same path as a change made
    // in the rows.
    if (std::optional<settings::library::Choice> chosen = services.presets.show(context, services.settings))
        apply(settings::overlay::Edit{settings::overlay::Edit::VisualPreset{*chosen}}, services, action);
    // A finished or changed capture never leaks its key into the game.
    services.controls.show_morvek2_bindings(context);
    return action;
}

// Turns newly pressed pad buttons into the single pending input that show() takes up; a later call
// before that frame replaces it. Cancel is Circle, or Cross when `swap` is set. A running
// benchmark accepts only cancel, which stops it directly, and an open modal window accepts only
// cancel, as Back.
void Menu::controller(uint16_t pressed, bool swap) {
    const uint16_t cancel = uint16_t(pad_bit(swap ? Target::Cross : Target::Circle));
    if (benchmark.shared.running()) {
        if (pressed & cancel) benchmark.cancel = std::string(kCancelled);
        return;
    }
    if (settings.subwindow_open || randomizer_open() || benchmark.shared.open) {
        if (pressed & cancel) pending_input = PendingInput::navigation(Command::Back);
        return;
    }
    if (!settings.open) return;
    // Paging is tested before the general mapping, and L1 before R1, so pressing both at once
    // pages back.
    if (pressed & pad_bit(Target::L1)) {
        pending_input = PendingInput::paging(-1);
        return;
    }
    if (pressed & pad_bit(Target::R1)) {
        pending_input = PendingInput::paging(1);
        return;
    }
    const std::optional<::morvek_pc::controls::MenuInput> command =
        ::morvek_pc::controls::gamepad_command(pressed, false, false, swap);
    if (!command) return;
    const Command* named = std::get_if<Command>(&*command);
    if (!named) return;
    // Retry has no meaning of its own in this menu and stands for resetting a row.
    if (*named == Command::Retry)
        pending_input = PendingInput{PendingInput::Kind::Reset, std::nullopt, 0};
    else
        pending_input = PendingInput::navigation(*named);
}

// Closes one layer per call, the first open one in this order, so the order decides what a single
// Back dismisses. With a subwindow open over the menu, the first Back closes the subwindow and a
// later one the menu. A new window needs its branch before the final else, or Back would close the
// whole menu instead.
void Menu::back(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets) {
    if (settings.subwindow_open) {
        settings.subwindow_open = false;
    } else if (benchmark.shared.running() || benchmark.shared.open) {
        benchmark.shared.open = false;
        // Hiding the window does not end a run in progress, so the cancellation is requested
        // separately.
        if (benchmark.shared.running()) benchmark.cancel = std::string(kCancelled);
    } else if (randomizer_open()) {
        // The pointer is used without a test here, so randomizer_open() must be false when there
        // is no randomizer.
        randomizer->open = false;
    } else if (controls.editor.open) {
        controls.close_editor();
        controls.editor.capture.reset();
    } else if (presets.open) {
        presets.open = false;
    } else if (settings.campaign_saves.visible) {
        settings.campaign_saves.visible = false;
    } else if (settings.touch_open) {
        settings.touch_open = false;
    } else if (settings.picker_open) {
        settings.picker_open = false;
    } else {
        settings.open = false;
        diagnostics = false;
    }
    // The controls are cleared whichever layer was closed.
    controls.clear();
}

// Unlike back(), this closes several layers at once after a state is loaded. It also drops the row
// edit, the pending pad input and the key capture begun before the load, and stops any rumble
// still running.
void Menu::loaded_state(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets) {
    benchmark.shared.open = false;
    // The randomizer may not exist, and here its pointer is tested directly.
    if (randomizer) randomizer->open = false;
    settings.open = false;
    settings.touch_open = false;
    settings.picker_open = false;
    settings.editing.reset();
    diagnostics = fast_forward = screenshot = changed = false;
    pending_input = PendingInput{};
    controls.clear();
    controls.stop_rumble();
    controls.editor.capture.reset();
    controls.clear();
    presets.open = false;
}

// Draws the title buttons and returns true only when Level Studio was chosen; Campaign saves is
// handled inside and returns false. The early return comes before the context is switched, so
// there is nothing to restore on that path.
bool Menu::title_tools(ImGuiContext& context, bool visible, bool studio) {
    if (!visible || settings.open || modal_open() || benchmark.shared.running()) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport.WorkPos.x + 14, viewport.WorkPos.y + 14), ImGuiCond_Always);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    bool chosen = false;
    if (ImGui::Begin(kTitleToolsWindow, nullptr, kFlags)) {
        ui::theme::tools(context, [&] {
            if (activated(context, kCampaignSaves, "")) {
                // The menu opens even when the saves cannot be read, with the error as its notice.
                settings.open = true;
                if (const Status opened = settings.campaign_saves.open(campaign_saves::Game::Second); !opened.ok())
                    settings.notice = opened.error();
            }
            // Without `studio` the condition stops before activated(), so the button is not drawn
            // at all.
            if (studio && activated(context, kStudio, kStudioShortcut)) chosen = true;
        });
    }
    // ImGui requires End() after Begin() whatever Begin() returned, so it stays outside the
    // condition.
    ImGui::End();
    ImGui::SetCurrentContext(previous);
    return chosen;
}

void Menu::cutscene_controls(ImGuiContext& context, bool visible) {
    if (!visible) {
        // The switch is cleared when the controls are hidden, so one cutscene's fast-forward does
        // not carry into the next. An open menu or modal window only hides the button and leaves
        // the switch as it was.
        fast_forward = false;
        return;
    }
    if (settings.open || modal_open() || benchmark.shared.running()) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    // The pivot of (1, 0) places the window by its top right corner, so it stays 12 pixels from
    // the right edge whatever its width. In a work area 1280 wide starting at 0, that corner is at
    // x 1268.
    ImGui::SetNextWindowPos(ImVec2(viewport.WorkPos.x + viewport.WorkSize.x - 12, viewport.WorkPos.y + 42),
                            ImGuiCond_Always, ImVec2(1, 0));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // Pushed before Begin() and popped after End(), outside the condition, so push and pop balance
    // even when the window is collapsed or clipped.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 36));
    if (ImGui::Begin(kCutsceneWindow, nullptr, kFlags)) {
        // The colour is chosen before the click is handled, so a toggle shows on the next frame.
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(fast_forward ? ImGuiCol_ButtonActive
                                                                                    : ImGuiCol_Button));
        if (ImGui::Button(kFastForward)) fast_forward = !fast_forward;
        ImGui::PopStyleColor();
    }
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::SetCurrentContext(previous);
}

// A failure shows the error's own text and leaves out the slot.
void Menu::state_result(bool saved, const Status& result) {
    if (!result.ok()) {
        notice(result.error());
        return;
    }
    // The slot index wraps within five and is shown from 1: index 0 is slot 1, index 4 is slot 5
    // and index 7 is slot 3.
    const unsigned slot = unsigned(tools.debug.savestate_slot % 5) + 1;
    notice(morvek_assets::format("{} M2 state {}{}", saved ? "Saved" : "Loaded", slot,
                                 saved ? "" : " \xC2\xB7 F3 to resume"));
}

void Menu::screenshot_result(const Result<std::filesystem::path>& result) {
    if (result.ok()) {
        notice("Screenshot saved; path in terminal");
        return;
    }
    const std::string text = "Screenshot: " + result.error();
    // A failure goes to standard error as well as through notice(), which also prints it on
    // standard output if it differs from the current notice.
    std::cerr << text << std::endl;
    notice(text);
}

// Works on a copy of the chosen graphics, so turning off shop lighting and lightning here leaves
// the player's own settings unchanged.
settings::Graphics graphics(const settings::Settings& settings) {
    settings::Graphics graphics = settings.rendering()->graphics;
    graphics.shop_lighting = false;
    graphics.effects.lightning = false;
    return graphics;
}

}  // namespace morvek_pc::morvek2::native::preferences
