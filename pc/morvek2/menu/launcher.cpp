// The quick launcher: its window drawn over a copy of the launch options, and
// the main window's menu commands stepped through the rows of the current
// situation.
#include "pc/morvek2/menu/launcher.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "assets/format.h"
#include "pc/controls/menu_command.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/themes.h"

namespace morvek_pc::morvek2::menu::launcher {

using morvek_assets::format;

std::string layout_name(uint64_t layout) { return layout == 0 ? std::string("Random") : format("{}", layout); }

// Mission 0 has a fixed name. Stages with a negative number are skipped before the cast, which
// would turn them into huge unsigned values. A number without a stage, say 7, still gets a usable
// label, "Mission 7".
std::string mission_name(std::span<const morvek_assets::game::Stage> missions, uint64_t mission) {
    if (mission == 0) return "Training";
    for (const morvek_assets::game::Stage& stage : missions)
        if (stage.mission >= 0 && uint64_t(stage.mission) == mission) return format("{}. {}", mission, stage.title);
    return format("Mission {}", mission);
}

namespace {

using Difficulty = morvek_core::ai::Difficulty;
using Language = morvek_assets::script::Language;

// Which rows the launcher shows, and in which order Up and Down visit them:
// the order they are drawn in, top to bottom and left to right.
enum class Situation : uint8_t { OwnRules, SecondGameRules, Europe, JapanSandbox, JapanNative };

// The numbers are row ids compared with the shell's focused row. The first entry of a list is also
// the row that navigation falls back to when the focused one is not in the list, so a list must
// not be empty.
constexpr std::array<uint64_t, 10> kOwnRulesRows = {7, 13, 4, 5, 2, 3, 6, 1, 0, 8};
constexpr std::array<uint64_t, 9> kSecondGameRulesRows = {7, 13, 4, 5, 2, 3, 14, 1, 8};
constexpr std::array<uint64_t, 10> kEuropeRows = {7, 4, 5, 2, 3, 6, 9, 10, 1, 8};
constexpr std::array<uint64_t, 11> kJapanSandboxRows = {7, 11, 4, 5, 2, 3, 6, 9, 10, 1, 8};
constexpr std::array<uint64_t, 8> kJapanNativeRows = {7, 11, 12, 4, 5, 3, 1, 8};

constexpr std::array<size_t, 3> kHeroes = {0, 1, 2};
// Layout 0, shown as "Random", is left out here because it is not offered under the second game's
// rules.
constexpr std::array<uint64_t, 3> kRuleLayouts = {1, 2, 3};
// Guard kinds and the names below are matched by index, so an entry added or moved in one array
// needs the same change in the other.
constexpr std::array<std::optional<int16_t>, 4> kGuardKinds = {std::nullopt, int16_t(16), int16_t(18), int16_t(17)};
constexpr std::array<const char*, 4> kGuardNames = {"None", "Sword", "Spear", "Archer"};
// Stops for the menu commands. The slider is finer and can leave a value between them, such as
// 1230.
constexpr std::array<int16_t, 9> kWaterDepths = {0, 400, 800, 2000, 4000, 6000, 8000, 12000, 16000};
constexpr int16_t kMaxWaterDepth = 16000;
constexpr int kWaterDepthStep = 10;

constexpr const auto& kTrackNames = kThemeNames;
constexpr const char* kAmbience = "Stage ambience (retail)";
constexpr const char* kMainGame = "Kelvash Dravel";
constexpr std::array<const char*, 3> kHeroNames = {"Vendaryo", "Quira", "Brennomar"};
constexpr std::array<const char*, 3> kDifficultyNames = {"Easy", "Normal", "Hard"};
constexpr std::array<const char*, 4> kLanguageNames = {"English", "French", "Italian", "Japanese"};

constexpr float kMaxWidth = 560.0f;
constexpr float kMinWidth = 260.0f;
constexpr float kMaxHeight = 590.0f;
constexpr float kSideMargin = 40.0f;
constexpr float kTopMargin = 70.0f;
constexpr float kLabelColumn = 150.0f;
constexpr float kSeparatorSpacing = 6.0f;
constexpr float kSmallScale = 0.85f;

// The rules flag counts only while no edition is chosen, and the sandbox flag only for an edition
// other than Europe. Both keep their value while another game is selected.
Situation situation_of(const Menu& menu) {
    if (!menu.game) return menu.second_game_rules ? Situation::SecondGameRules : Situation::OwnRules;
    if (*menu.game == Edition::Europe) return Situation::Europe;
    return menu.scenery_sandbox ? Situation::JapanSandbox : Situation::JapanNative;
}

// The returned span points into the constant arrays above, so it stays valid after the call.
std::span<const uint64_t> rows_of(Situation situation) {
    switch (situation) {
    case Situation::OwnRules: return kOwnRulesRows;
    case Situation::SecondGameRules: return kSecondGameRulesRows;
    case Situation::Europe: return kEuropeRows;
    case Situation::JapanSandbox: return kJapanSandboxRows;
    case Situation::JapanNative: return kJapanNativeRows;
    }
    // Reached only by a value outside the enumeration, since the switch returns for the named
    // ones.
    return kOwnRulesRows;
}

// The sequence numbers of the area's layouts, in stored order.
std::vector<std::optional<size_t>> area_sequences(const Menu& menu, uint32_t area) {
    // The elements are optional, although each holds a number, so that they have the same type as
    // the patrol layout they are cycled against.
    std::vector<std::optional<size_t>> out;
    for (const auto& layout : menu.layouts)
        if (layout.map == area) out.push_back(layout.sequence);
    return out;
}

// Used when the area changes: the old sequence number belongs to the previous area and must be
// replaced, or cleared if the new area has no layouts.
std::optional<size_t> first_layout(const Menu& menu, uint32_t area) {
    for (const auto& layout : menu.layouts)
        if (layout.map == area) return layout.sequence;
    return std::nullopt;
}

// No track and a track number past the named ones both read as the stage's ambience, so the lookup
// stays within the array.
std::string_view track_name(std::optional<size_t> track) {
    return track && *track < kTrackNames.size() ? kTrackNames[*track] : std::string_view(kAmbience);
}

std::string_view game_name(std::optional<Edition> game) {
    return game ? morvek_assets::morvek2::edition::label(*game) : std::string_view(kMainGame);
}

// "> " before the label of the focused row; the id after "###" stays the
// same either way, so a drop-down keeps its list open while the focus moves.
std::string row_label(const Shell& shell, uint64_t row, std::string_view label) {
    return format("{}{}###row-{}", shell.row == row ? "> " : "", label, row);
}

// The label of a row whose control follows it on the same line.
void row_heading(const Shell& shell, uint64_t row, std::string_view label) {
    const std::string text = row_label(shell, row, label);
    ImGui::AlignTextToFramePadding();
    // The row label includes its "###" id, which plain text output would print. The end of the
    // visible part is therefore looked up and passed along.
    ImGui::TextUnformatted(text.c_str(), ImGui::FindRenderedTextEnd(text.c_str()));
    ImGui::SameLine(kLabelColumn);
}

void small_text(std::string_view text) {
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    // The current scale is saved and multiplied rather than overwritten, so the text shrinks
    // relative to a window that is already scaled. At a scale of 2 it is drawn at 1.7 and then set
    // back to 2.
    const float scale = window.FontWindowScale;
    ImGui::SetWindowFontScale(scale * kSmallScale);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(scale);
}

void plain_text(std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

void separator() {
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
}

// One radio button of a row's side-by-side choices; true when clicked.
bool choice(const char* name, const char* row, bool active, bool first) {
    if (!first) ImGui::SameLine();
    // The row name after "##" separates the ids of buttons in different rows, as in
    // "Vendaryo##character".
    const std::string label = format("{}##{}", name, row);
    return ImGui::RadioButton(label.c_str(), active);
}

// A drop-down filling the rest of the row.
bool begin_list(const char* id, std::string_view preview) {
    ImGui::SetNextItemWidth(-FLT_MIN);
    // A view need not end in a null character, which the combo call expects, so the preview is
    // copied into a string first. When this returns true the caller must end the combo.
    const std::string text(preview);
    return ImGui::BeginCombo(id, text.c_str());
}

// The rows of the current game, drawn over the copied options.
struct Drawing {
    // Edits take two paths. Settings held by the menu are written to it at once, while launch
    // options change only in the copy, which the launcher compares with the real options after the
    // pass.
    Menu& menu;
    const Shell& shell;
    session::Options& copy;
    std::optional<Action>& request;

    void game_row() {
        row_heading(shell, rows::kGame, "Game");
        if (begin_list("##game", game_name(menu.game))) {
            // The outer optional tells whether an entry was clicked, the inner one which game it
            // was. A single optional could not tell a click on the main game from no click.
            std::optional<std::optional<Edition>> chosen;
            if (ImGui::Selectable(kMainGame, !menu.game)) chosen = std::optional<Edition>();
            for (size_t i = 0; i < menu.discs.size(); ++i) {
                const Edition edition = menu.discs[i].first;
                // Two discs of the same edition share a name, so the index keeps their entries
                // apart. Selection is judged by edition, and both would be highlighted.
                const std::string label = format("{}##game-{}", game_name(edition), i);
                if (ImGui::Selectable(label.c_str(), menu.game == edition)) chosen = edition;
            }
            ImGui::EndCombo();
            // Only a real change is requested. The menu's own game is not altered here, so the
            // remaining rows of this pass still belong to the old game.
            if (chosen && *chosen != menu.game) request = Action{Action::SelectGame{*chosen}};
        }
        separator();
    }

    void main_game() {
        const bool japanese = menu.japanese_disc().has_value();
        row_heading(shell, rows::kRules, "Gameplay rules");
        if (choice(kMainGame, "rules", !menu.second_game_rules, true)) menu.second_game_rules = false;
        ImGui::BeginDisabled(!japanese);
        if (choice("Morvek 2 (JP)", "rules", menu.second_game_rules, false)) {
            menu.second_game_rules = true;
            // These rules have no random layout, so 0 becomes 1, while a layout such as 3 is kept.
            // Switching back to the other rules leaves the layout as it is.
            copy.layout = std::max<uint64_t>(copy.layout, 1);
        }
        ImGui::EndDisabled();
        if (!japanese) small_text("Connect a Japanese M2 disc to use its gameplay rules.");
        if (menu.second_game_rules)
            small_text(
                "Experimental: M1 missions and cutscenes with M2 guards, movement, AI and HUD. Cutscenes retain the "
                "original cast; Brennomar follows Vendaryo's story.");
        row_heading(shell, rows::kMission, "Mission");
        if (begin_list("##mission", mission_name(shell.missions, copy.mission))) {
            // The list runs from 0, the training mission, to 10, whether or not a stage exists for
            // the number, since the name lookup has a fallback.
            for (uint64_t mission = 0; mission <= 10; ++mission)
                if (ImGui::Selectable(mission_name(shell.missions, mission).c_str(), copy.mission == mission))
                    copy.mission = mission;
            ImGui::EndCombo();
        }
        row_heading(shell, rows::kLayout, "Layout");
        if (begin_list("##layout", layout_name(copy.layout))) {
            // The first entry depends on the rules chosen just above, so "Random" disappears from
            // the list in the pass where the rules are switched.
            for (uint64_t layout = menu.second_game_rules ? 1 : 0; layout <= 3; ++layout)
                if (ImGui::Selectable(layout_name(layout).c_str(), copy.layout == layout)) copy.layout = layout;
            ImGui::EndCombo();
        }
    }

    void edition(bool native) {
        if (menu.game == Edition::Japan) {
            const std::string label = row_label(shell, rows::kSandbox, "Use Dravel scenery sandbox");
            ImGui::Checkbox(label.c_str(), &menu.scenery_sandbox);
            // The checkbox may have changed a moment ago, so the argument is worked out again from
            // it. The text below follows at once, while the choice of later rows still uses the
            // situation taken before drawing.
            native = !menu.scenery_sandbox;
        }
        if (native) {
            plain_text("Japanese gameplay, actors, voices and campaign progression");
            small_text(
                "The quick start sequence determines the player character. Use the original mission selector to "
                "start from each mission's opening scene.");
            const std::string label = row_label(shell, rows::kNativeSelection, "Original JP mission selection\xE2\x80\xA6");
            if (ImGui::Button(label.c_str())) request = Action{Action::NativeMissionSelection{}};
        } else {
            plain_text("Scenery sandbox \xC2\xB7 Dravel gameplay and AI");
            small_text("Story events, cutscenes and mission objectives are not simulated here.");
        }
        row_heading(shell, rows::kMission, "Area");
        if (begin_list("##area", format("Area {}", menu.area))) {
            for (size_t i = 0; i < menu.areas.size(); ++i) {
                const uint32_t area = menu.areas[i];
                const std::string label = format("Area {}##area-{}", area, i);
                // Picking the area that is already current does nothing. Otherwise the patrol
                // layout would jump back to the area's first one.
                if (ImGui::Selectable(label.c_str(), menu.area == area) && area != menu.area) {
                    menu.area = area;
                    menu.patrol_layout = first_layout(menu, area);
                }
            }
            ImGui::EndCombo();
        }
        row_heading(shell, rows::kLayout, "Patrol layout");
        const std::string shown = menu.patrol_layout ? format("Sequence {}", *menu.patrol_layout) : std::string("None");
        if (begin_list("##patrol-layout", shown)) {
            for (size_t i = 0; i < menu.layouts.size(); ++i) {
                const auto& layout = menu.layouts[i];
                if (layout.map != menu.area) continue;
                // The id uses the index in the full layout list, which stays unique even if two
                // layouts of an area carry the same sequence number.
                const std::string label = format("Sequence {} \xC2\xB7 {} actors##layout-{}", layout.sequence,
                                                 layout.actors.size(), i);
                if (ImGui::Selectable(label.c_str(), menu.patrol_layout == layout.sequence))
                    menu.patrol_layout = layout.sequence;
            }
            ImGui::EndCombo();
        }
    }

    void character() {
        row_heading(shell, rows::kCharacter, "Character");
        // The two cases store to different places: under the second game's rules any of three
        // heroes goes into the menu, otherwise one of the first two names goes into the launch
        // options as 0 or 1.
        if (!menu.game && menu.second_game_rules) {
            for (size_t hero = 0; hero < kHeroNames.size(); ++hero)
                if (choice(kHeroNames[hero], "character", menu.hero == hero, hero == 0)) menu.hero = hero;
        } else {
            for (int16_t character = 0; character < 2; ++character)
                if (choice(kHeroNames[size_t(character)], "character", copy.character == character, character == 0))
                    copy.character = character;
        }
    }

    void difficulty() {
        row_heading(shell, rows::kDifficulty, "Difficulty");
        // The index is cast straight to the enumeration, so the names must stand in the order of
        // its values.
        for (size_t i = 0; i < kDifficultyNames.size(); ++i)
            if (choice(kDifficultyNames[i], "difficulty", copy.difficulty == Difficulty(i), i == 0))
                copy.difficulty = Difficulty(i);
    }

    void water_depth() {
        row_heading(shell, rows::kWaterDepth, "Water depth");
        // The slider works on an int, while the menu stores 16 bits, so the value goes through a
        // local variable.
        int depth = menu.water_depth;
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::SliderInt("##water-depth", &depth, 0, kMaxWaterDepth, "%d units")) {
            // A value typed into the slider can lie outside its range, hence the clamp. Adding
            // half a step before the integer division rounds to the nearest 10: 1234 becomes 1230
            // and 1235 becomes 1240.
            depth = (std::clamp(depth, 0, int(kMaxWaterDepth)) + kWaterDepthStep / 2) / kWaterDepthStep * kWaterDepthStep;
            menu.water_depth = int16_t(std::min(depth, int(kMaxWaterDepth)));
        }
        small_text("Added depth allows swimming and diving. 0 disables it; M1 has no underwater floor artwork.");
    }

    void language() {
        row_heading(shell, rows::kLanguage, "Language");
        // An unset language is shown as the first name, English. Picking the name already shown
        // changes nothing, so choosing English then leaves the option unset rather than storing
        // it.
        const size_t shown = copy.language ? size_t(*copy.language) : 0;
        if (begin_list("##language", kLanguageNames[shown])) {
            for (size_t i = 0; i < kLanguageNames.size(); ++i)
                if (ImGui::Selectable(kLanguageNames[i], i == shown) && i != shown) copy.language = Language(i);
            ImGui::EndCombo();
        }
    }

    void sandbox_rows() {
        // Music shares its row id with Language. The two are never drawn in the same situation,
        // and navigation tells them apart by whether the main game is selected.
        row_heading(shell, rows::kLanguage, "Music");
        if (begin_list("##music", track_name(menu.music))) {
            // The count is capped by the number of names, so the loop cannot read past the name
            // array.
            const size_t tracks = std::min(menu.music_tracks, kTrackNames.size());
            for (size_t track = 0; track < tracks; ++track)
                if (ImGui::Selectable(kTrackNames[track].data(), menu.music == track)) menu.music = track;
            // The displayed names are compared instead of testing for no track, so a track number
            // without a name also marks this entry as selected.
            if (ImGui::Selectable(kAmbience, track_name(menu.music) == kAmbience)) menu.music.reset();
            ImGui::EndCombo();
        }
        row_heading(shell, rows::kGuards, "Guards");
        for (size_t i = 0; i < kGuardKinds.size(); ++i)
            if (choice(kGuardNames[i], "guards", menu.guards == kGuardKinds[i], i == 0)) menu.guards = kGuardKinds[i];
        const std::string label = row_label(shell, rows::kGuardModels, "Use Morvek 2 guard models");
        ImGui::Checkbox(label.c_str(), &menu.guard_models);
    }

    void buttons(Situation situation) {
        separator();
        const bool native = situation == Situation::JapanNative;
        const std::string primary =
            row_label(shell, rows::kStart, !menu.game || native ? "Start mission" : "Explore area");
        if (ImGui::Button(primary.c_str())) {
            // The character is noted in the menu before the start is requested, because the
            // edition request carries no data. It is read from the copy, which holds this pass's
            // choice.
            menu.sandbox_character = copy.character;
            if (situation == Situation::OwnRules)
                request = Action{Action::StartMission{false}};
            else if (situation == Situation::SecondGameRules)
                request = Action{Action::StartWithSecondGameRules{}};
            else
                request = Action{Action::StartEdition{}};
        }
        if (situation == Situation::OwnRules) {
            ImGui::SameLine();
            // Without a saved game the button is still drawn, but greyed out and not clickable.
            ImGui::BeginDisabled(!shell.saved_game);
            const std::string label = row_label(shell, rows::kContinue, "Continue saved game");
            if (ImGui::Button(label.c_str())) request = Action{Action::StartMission{true}};
            ImGui::EndDisabled();
        }
        ImGui::SameLine();
        const std::string connect = row_label(shell, rows::kConnect, "Connect another disc\xE2\x80\xA6");
        if (ImGui::Button(connect.c_str())) request = Action{Action::OpenConnection{}};
        small_text(
            "Arrows / D-pad: select and change \xC2\xB7 Confirm: start \xC2\xB7 Back: title \xC2\xB7 F1: settings "
            "\xC2\xB7 F7: randomizer");
        if (!menu.notice.empty()) small_text(menu.notice);
    }
};

}  // namespace
}  // namespace morvek_pc::morvek2::menu::launcher

namespace morvek_pc::morvek2::menu {

std::optional<Action> Menu::show_launcher(ImGuiContext& context, const launcher::Shell& shell) {
    using launcher::Situation;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    if (!discs_loaded) refresh_discs();
    // The rows edit this copy, and the shell's options stay untouched. If the two differ at the
    // end, the whole copy goes out as one request, and a start clicked in the same pass is
    // dropped.
    session::Options copy = shell.options;
    std::optional<Action> request;
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The margin applies between the two bounds: a screen 1280 wide gives 560, one 400 wide gives
    // 360, and one 280 wide gives 260.
    const float width = std::min(launcher::kMaxWidth, std::max(launcher::kMinWidth, screen.x - launcher::kSideMargin));
    // The height is at most 590, so a screen 500 high gives 430. The floor of 1 matters on a tiny
    // screen, because ImGui takes a size of 0 as a request to fit the contents.
    const float height = std::max(std::min(launcher::kMaxHeight, screen.y - launcher::kTopMargin), 1.0f);
    placement.centre_next_window();
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin(kLauncherTitle, nullptr, flags)) {
        ImGui::BeginChild("##launcher-rows");
        // Taken once, before any row can change the menu. A click that alters the situation
        // therefore takes full effect in the next pass.
        const Situation situation = launcher::situation_of(*this);
        launcher::Drawing rows{*this, shell, copy, request};
        rows.game_row();
        if (!game)
            rows.main_game();
        else
            rows.edition(situation == Situation::JapanNative);
        // The Japanese game started natively takes its player character from the start sequence,
        // so no choice is offered for it.
        if (situation != Situation::JapanNative) rows.character();
        rows.difficulty();
        if (situation == Situation::SecondGameRules) rows.water_depth();
        if (situation == Situation::OwnRules) rows.language();
        if (situation == Situation::Europe || situation == Situation::JapanSandbox) rows.sandbox_rows();
        rows.buttons(situation);
        ImGui::EndChild();
    }
    ImGui::End();
    ImGui::SetCurrentContext(before);
    // An edited option wins over whatever else the frame asked for.
    if (!(copy == shell.options)) return Action{Action::SetOptions{copy}};
    return request;
}

// Unlike the drawn window, this writes option changes straight into the shell instead of
// requesting them. A false first value passes the command on to the main game's launcher, so a row
// handled there must not be reported as handled here.
std::pair<bool, std::optional<Action>> Menu::navigate(campaign::Command command, launcher::Shell& shell) {
    using campaign::Command;
    using launcher::cycle;
    namespace rows = launcher::rows;
    const std::pair<bool, std::optional<Action>> not_handled{false, std::nullopt};
    const std::pair<bool, std::optional<Action>> handled{true, std::nullopt};
    if (!discs_loaded) refresh_discs();
    const launcher::Situation situation = launcher::situation_of(*this);
    const std::span<const uint64_t> list = launcher::rows_of(situation);
    // Moving the focus is settled before the other commands are examined, since it depends on the
    // row list alone.
    if (command == Command::Up || command == Command::Down) {
        shell.row = cycle(list, shell.row, command == Command::Up ? -1 : 1);
        return handled;
    }
    // Confirm and Start leave the step at 1, so on a row with a value they act like Right. The
    // separate flag serves the rows that must not react to Left or Right.
    int step = 1;
    bool activating = false;
    switch (command) {
    case Command::Left: step = -1; break;
    case Command::Right: break;
    case Command::Confirm:
    case Command::Start: activating = true; break;
    default: return not_handled;
    }
    // A row the list does not hold counts as its first.
    const uint64_t row = std::ranges::find(list, shell.row) != list.end() ? shell.row : list.front();
    const bool main_game = !game;
    const bool rules = main_game && second_game_rules;
    switch (row) {
    case rows::kStart:
        // Left and Right must not start anything. Under the main game's own rules even Confirm is
        // passed on, because its own launcher does that start.
        if (!activating || (main_game && !rules)) return not_handled;
        if (rules) return {true, Action{Action::StartWithSecondGameRules{}}};
        sandbox_character = shell.options.character;
        return {true, Action{Action::StartEdition{}}};
    case rows::kCharacter:
        // Under the main game's rules and for the second game's editions the character is a launch
        // option, which is left to the other launcher.
        if (!rules) return not_handled;
        hero = cycle<size_t>(launcher::kHeroes, hero, step);
        return handled;
    case rows::kMission:
        if (main_game) return not_handled;
        // With no areas the command still counts as handled and changes nothing. Otherwise the
        // patrol layout is renewed along with the area, as in the drawn list.
        if (!areas.empty()) {
            area = cycle<uint32_t>(areas, area, step);
            patrol_layout = launcher::first_layout(*this, area);
        }
        return handled;
    case rows::kLayout:
        if (main_game) {
            if (!rules) return not_handled;
            shell.options.layout = cycle<uint64_t>(launcher::kRuleLayouts, shell.options.layout, step);
            return handled;
        }
        // An area without layouts keeps the current value, since there is nothing to step through.
        if (const auto sequences = launcher::area_sequences(*this, area); !sequences.empty())
            patrol_layout = cycle<std::optional<size_t>>(sequences, patrol_layout, step);
        return handled;
    case rows::kLanguage: {
        if (main_game) return not_handled;
        // Builds the stops from the track count with "no track" as the last one: two tracks give
        // 0, 1 and none. The ambience is thus reachable by stepping.
        std::vector<std::optional<size_t>> tracks;
        for (size_t track = 0; track < music_tracks; ++track) tracks.push_back(track);
        tracks.push_back(std::nullopt);
        music = cycle<std::optional<size_t>>(tracks, music, step);
        return handled;
    }
    case rows::kGame: {
        // The main game comes first, followed by the edition of each connected disc in list order.
        // The result is only requested, and the menu keeps its current game until the request is
        // carried out.
        std::vector<std::optional<Edition>> games = {std::nullopt};
        for (const auto& disc : discs) games.push_back(disc.first);
        return {true, Action{Action::SelectGame{cycle<std::optional<Edition>>(games, game, step)}}};
    }
    // Left and Right open the view as well, since this row has no value to step.
    case rows::kConnect: return {true, Action{Action::OpenConnection{}}};
    case rows::kGuards: guards = cycle<std::optional<int16_t>>(launcher::kGuardKinds, guards, step); return handled;
    case rows::kGuardModels: guard_models = !guard_models; return handled;
    case rows::kSandbox: scenery_sandbox = !scenery_sandbox; return handled;
    case rows::kNativeSelection:
        // Both conditions are needed: Left and Right must not leave the menu, and the row belongs
        // to the native Japanese situation alone.
        if (activating && situation == launcher::Situation::JapanNative)
            return {true, Action{Action::NativeMissionSelection{}}};
        return not_handled;
    case rows::kRules:
        // Without a Japanese disc the rules cannot be toggled here, so the command leads to the
        // view where one can be connected.
        if (!japanese_disc()) return {true, Action{Action::OpenConnection{}}};
        second_game_rules = !second_game_rules;
        // Layout 0 is raised to 1 when the rules are switched on, the same adjustment the drawn
        // row makes. Switching them off keeps the layout.
        if (second_game_rules) shell.options.layout = std::max<uint64_t>(shell.options.layout, 1);
        return handled;
    case rows::kWaterDepth: water_depth = cycle<int16_t>(launcher::kWaterDepths, water_depth, step); return handled;
    default: return not_handled;  // Continue, Difficulty
    }
}

}  // namespace morvek_pc::morvek2::menu
