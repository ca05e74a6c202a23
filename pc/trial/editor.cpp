/*
 * Keeps one trial mission under edit and turns keys, pad commands and playtest results into
 * changes to it. A tool press goes through `use_cell`, which stores the mission's earlier state in
 * `stroke`; `commit` then hands that state to `edit`, which adds the undo step. `enter` has to
 * succeed in reading the disc before anything can be saved, because `persist` takes an empty
 * `tables` to mean that the library was never read. Missions become current through `select`,
 * which starts the tool state afresh. After a playtest, `finished` adds a time that counts to the
 * mission and to the library, then saves.
 */
#include "pc/trial/editor.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <system_error>
#include <variant>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "core/actor/kinds.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/trial/status.h"

namespace morvek_pc::trial {

namespace {

using morvek_assets::format;
using morvek_assets::Status;
using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;
using morvek_assets::trial::mission::Point;
using morvek_assets::trial::mission::Record;
namespace game_trial = morvek_core::game::trial;
namespace fs = std::filesystem;

// The theme's default ground tile.
uint8_t default_brush(uint64_t theme) { return theme == 4 ? 11 : theme == 7 ? 1 : 0; }

// The sum is made in `int` and held at the map's edge: 31 plus 1 stays 31 and 0 minus 1 stays 0.
// The cursor therefore stops at a border, where tabs and missions wrap round.
int16_t step(int16_t value, int delta) { return int16_t(std::clamp(int(value) + delta, 0, 31)); }

// The library's form of best times, ticks before name; `enter` turns the same pairs back into
// `Record` values.
std::vector<std::pair<int32_t, std::string>> pairs_of(const std::vector<Record>& records) {
    std::vector<std::pair<int32_t, std::string>> pairs;
    for (const Record& r : records) pairs.emplace_back(r.ticks, r.name);
    return pairs;
}

}  // namespace

// Phase and end state are read separately. A mission already cleared whose game has not yet
// reported `Complete` gives outcome 1 with end 0, which `finished` treats as practice. A game
// without a trial gives the all-zero result, the same as a run ended early.
PlaytestResult playtest_result(const morvek_core::game::Game& game) {
    PlaytestResult result;
    if (!game.trial) return result;
    const game_trial::State& state = *game.trial;
    result.ticks = state.final_clock;
    if (std::holds_alternative<game_trial::phase::Cleared>(state.phase)) {
        result.outcome = 1;
    } else if (const auto* failed = std::get_if<game_trial::phase::Failed>(&state.phase)) {
        result.outcome = 2;
        result.reason = uint8_t(failed->reason);
    }
    using morvek_core::game::events::Outcome;
    result.end = game.events.outcome == Outcome::Complete ? 1 : game.events.outcome == Outcome::GameOver ? 2 : 0;
    return result;
}

// Only stores the path. No file is touched until `enter`, so the library holds its defaults up to
// then.
morvek_assets::Result<Editor> Editor::create(std::filesystem::path path) {
    Editor editor;
    editor.library_path = std::move(path);
    return editor;
}

// `tables` doubles as the mark of the first opening: once it is set, later calls only reopen the
// editor and leave mission, undo list and library as they were.
Status Editor::enter(const morvek_assets::game::GameAssets& disc) {
    if (!tables) {
        morvek_assets::trial::Tables loaded = MORVEK_TRY(morvek_assets::trial::Tables::load(disc));
        // Both disc reads finish in locals before either member is assigned. If one fails,
        // `tables` stays empty and the next `enter` reads again.
        std::vector<Mission> presets = MORVEK_TRY(morvek_assets::trial::Tables::presets(disc));
        builtins = std::move(presets);
        tables = std::move(loaded);
        // An unreadable library does not keep the editor from opening. The defaults stay in use,
        // the message goes to the status line, and the flag makes `persist` move the old file away
        // before writing.
        auto read = library::Library::load(library_path);
        if (read.ok()) {
            library = std::move(read).value();
        } else {
            status = read.error();
            library_unreadable = true;
        }
        // The user's saved times replace those that came with the presets. The loop ends at the
        // shortest of the three limits, so a challenge without a saved row keeps its preset times.
        for (size_t i = 0; i < library.records.size() && i < builtins.size() && i < kBuiltIns; ++i) {
            builtins[i].records.clear();
            for (const auto& [ticks, name] : library.records[i]) builtins[i].records.push_back(Record{ticks, name});
        }
        // This draft is already a `Mission` and needs no decoding. It is looked at before the
        // encoded one, which is why `persist` clears whichever of the two it does not set. Its
        // message is shown once and then dropped.
        if (library.unwritten_draft) {
            MORVEK_TRY(select(*library.unwritten_draft, Origin::Draft, 0, disc));
            if (library.draft_problem) status = *library.draft_problem;
            library.draft_problem.reset();
        } else if (library.draft) {
            Mission draft = MORVEK_TRY(Mission::decode(*library.draft));
            MORVEK_TRY(select(std::move(draft), Origin::Draft, 0, disc));
        } else {
            if (builtins.empty()) return morvek_assets::fail("Invalid trial presets");
            MORVEK_TRY(select(builtins.front(), Origin::BuiltIn, 0, disc));
        }
        record_name = library.record_name;
    }
    open = true;
    return {};
}

// The candidate comes by value, so passing an element of `builtins` edits a copy and leaves the
// challenge itself alone. Loading and validating come before the first member is written; moving
// them down would leave a half-switched editor after a failure.
Status Editor::select(Mission candidate, Origin origin, size_t index, const morvek_assets::game::GameAssets& disc) {
    morvek_assets::trial::Theme loaded = MORVEK_TRY(morvek_assets::trial::Theme::load(disc, candidate.theme));
    MORVEK_TRY(loaded.validate(candidate));
    // The kind offered for new work is the theme's third character. A theme with fewer than three
    // leaves the earlier kind in place.
    if (tables && candidate.theme < tables->theme_characters.size() &&
        tables->theme_characters[candidate.theme].size() > 2)
        actor_kind = tables->theme_characters[candidate.theme][2];
    brush = default_brush(candidate.theme);
    theme_choice = candidate.theme;
    objective_choice = candidate.objective;
    // A mission with a password starts locked, and `use_cell` does nothing while it is.
    unlocked = candidate.password.empty();
    password_entry.clear();
    if (!candidate.placements.empty()) cursor = candidate.placements.front().point;
    // The candidate is empty after this move, so whatever is read from it has to be read above.
    mission = std::move(candidate);
    selection = Selection{origin, origin == Origin::Draft ? 0 : index};
    theme = std::move(loaded);
    // These pictures belong to the previous theme's tiles; an empty list has them made again for
    // the new one.
    textures.clear();
    // Old undo states belong to another mission and would bring it back under the new selection. A
    // stroke still in progress is dropped without being committed.
    undo.clear();
    stroke.reset();
    selected = 0;
    layer = Layer::Ground;
    share_code.clear();
    return {};
}

// Takes the state from before the change, while `mission` already holds the new one. Equal states
// add no undo step and keep the best times.
void Editor::edit(Mission before) {
    if (!mission) return;
    if (*mission == before) return;
    if (undo.size() >= kUndoStates) undo.erase(undo.begin());
    // Stored before the records are cleared, so undoing the edit also brings back the best times.
    // With 64 states held, the oldest has just made room.
    undo.push_back(std::move(before));
    mission->records.clear();
    // An edited challenge turns into a draft, since its index would otherwise let a time on the
    // changed map count for the original. An edited library mission keeps its entry.
    if (selection.origin == Origin::BuiltIn) selection = Selection{Origin::Draft, 0};
}

void Editor::commit() {
    if (!stroke) return;
    Mission before = std::move(*stroke);
    // A moved-from optional still holds a value, so this reset is what ends the stroke. Without it
    // the next `use_cell` would find a stroke in progress and not store its own starting state.
    stroke.reset();
    edit(std::move(before));
}

void Editor::undo_edit() {
    if (undo.empty() || !mission) return;
    mission = std::move(undo.back());
    undo.pop_back();
    // A mission without placements never selects one past its end.
    const size_t count = mission->placements.size();
    // The restored mission may have fewer characters: with 5 selected and 4 placements left, the
    // selection becomes 3.
    selected = count == 0 ? 0 : std::min(selected, count - 1);
}

size_t Editor::objective_count() const {
    return mission && mission->objective == Objective::ProtectPrincess ? 3 : 2;
}

// Works on the mission directly and falls back to a copy if the tool fails. It adds no undo step
// itself; the caller ends the stroke with `commit`, so several cells changed before that are
// undone together.
void Editor::use_cell(bool erase) {
    if (!unlocked || !mission || !theme) return;
    const Mission copy = *mission;
    Status result;
    const int16_t x = cursor.x, z = cursor.z;
    switch (tab) {
        case Tab::Terrain: {
            namespace editing = morvek_assets::trial::editing;
            // Erasing writes the empty byte to the chosen layer. Otherwise brush and rotation may
            // have no byte between them, and that ends as a message instead of a painted cell.
            const std::optional<uint8_t> byte =
                erase ? std::optional<uint8_t>(editing::kEmptyCell) : editing::tile_byte(brush, rotation);
            result = byte ? editing::paint(*mission, *theme, x, z, layer == Layer::Ornament, *byte)
                          : Status(morvek_assets::fail(std::string(editing::kNoFourthFacing)));
            break;
        }
        case Tab::Characters: {
            const auto& placements = mission->placements;
            const auto on = std::find_if(placements.begin(), placements.end(),
                                         [&](const auto& p) { return p.point == Point{x, z}; });
            // An occupied cell selects its character, whether placing or erasing; an empty one
            // receives the character selected before. Erasing removes it only from index
            // `objective_count()` on, so with a princess to protect 0, 1 and 2 stay.
            if (on != placements.end()) {
                const size_t i = size_t(on - placements.begin());
                selected = i;
                if (erase && i >= objective_count()) {
                    mission->placements.erase(mission->placements.begin() + ptrdiff_t(i));
                    // Later characters have moved down one index, so the old number could now mean
                    // a different one.
                    selected = 0;
                }
            } else if (!erase) {
                result = morvek_assets::trial::editing::move_actor(*mission, *theme, selected, x, z);
            }
            break;
        }
        case Tab::Patrols: {
            if (selected == 0) break;
            if (!erase) {
                const morvek_assets::trial::mission::Waypoint waypoint{{x, z}, new_facing, new_wait};
                result = morvek_assets::trial::editing::patrol(*mission, *theme, selected, waypoint);
            } else if (selected < mission->placements.size()) {
                auto& route = mission->placements[selected].route;
                if (!route.empty()) route.pop_back();
                // A single waypoint is not kept as a route: erasing from three leaves two, erasing
                // from two leaves none.
                if (route.size() == 1) route.clear();
            }
            break;
        }
        default:
            break;
    }
    if (!result.ok()) {
        status = result.error();
        *mission = copy;
        return;
    }
    // Only the first change of a stroke stores its starting state; later cells must not overwrite
    // it, or undo would go back just one cell.
    if (*mission != copy && !stroke) stroke = copy;
}

// The fixed labels come before the character table, and a kind found in neither still gets a label
// with its number.
std::string Editor::name(int16_t kind) const {
    switch (kind) {
        case 0: return "Player start";
        case 5: return "Princess Lunn";
        case 6: return "Lord Pelmo";
        case morvek_core::actor::kHerbKind: return "Medicinal herb";
        default: break;
    }
    if (tables)
        for (const auto& character : tables->character_table)
            if (character.kind == kind) return format("{} ({})", character.name, kind);
    return format("Character {}", kind);
}

// Switches to the given GUI context for the rows and puts the caller's back at the end, so a
// return added in between must restore it too.
void Editor::actor_list(ImGuiContext& context) {
    if (!mission) return;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const size_t fixed = objective_count();
    for (size_t i = 0; i < mission->placements.size(); ++i) {
        const auto& p = mission->placements[i];
        const std::string row =
            format("{}: {} · {}, {}{}", i, name(p.kind), p.point.x, p.point.z, i < fixed ? " · objective" : "");
        ImGui::PushID(int(i));
        if (ImGui::Selectable(row.c_str(), selected == i)) {
            selected = i;
            cursor = p.point;
        }
        ImGui::PopID();
    }
    ImGui::SetCurrentContext(before);
}

void Editor::next_tab(int delta) {
    const int n = int(kTabs);
    // `%` keeps the sign of a negative number in C++, hence the second step: from tab 0 going
    // back, -1 % 6 is -1, plus 6 is 5, the last tab.
    tab = Tab(((int(tab) + delta) % n + n) % n);
}

void Editor::keyboard(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiIO& io = ImGui::GetIO();
    // The GUI's key states are indexed by SDL's scancodes. Held arrows
    // repeat as the system's key repeat would.
    const auto pressed = [](SDL_Scancode key, bool repeat = false) { return ImGui::IsKeyPressed(key, repeat); };
    if (pressed(SDL_SCANCODE_F5)) action = Action::Play;
    if (io.KeyCtrl && pressed(SDL_SCANCODE_Z)) undo_edit();
    // Handled before the tab is tested below, so other keys of the same frame already act on the
    // new tab.
    if (pressed(SDL_SCANCODE_TAB)) next_tab(io.KeyShift ? -1 : 1);
    const bool enter = pressed(SDL_SCANCODE_RETURN) || pressed(SDL_SCANCODE_KP_ENTER);
    if (tab == Tab::Missions) {
        if (pressed(SDL_SCANCODE_UP, true)) next_mission(-1, disc);
        if (pressed(SDL_SCANCODE_DOWN, true)) next_mission(1, disc);
        if (enter) action = Action::Play;
    } else if (tab == Tab::Terrain || tab == Tab::Characters || tab == Tab::Patrols) {
        if (pressed(SDL_SCANCODE_LEFT, true)) cursor.x = step(cursor.x, -1);
        if (pressed(SDL_SCANCODE_RIGHT, true)) cursor.x = step(cursor.x, 1);
        if (pressed(SDL_SCANCODE_UP, true)) cursor.z = step(cursor.z, -1);
        if (pressed(SDL_SCANCODE_DOWN, true)) cursor.z = step(cursor.z, 1);
        if (pressed(SDL_SCANCODE_R)) rotation = uint8_t((rotation + 1) & 3);
        const bool erase = pressed(SDL_SCANCODE_DELETE);
        // With both keys down in one frame, erasing wins. The commit follows at once, which makes
        // each key press its own undo step.
        if (enter || erase) {
            use_cell(erase);
            commit();
        }
    }
    ImGui::SetCurrentContext(before);
}

void Editor::next_mission(int delta, const morvek_assets::game::GameAssets& disc) {
    // Nothing to step through before the challenges are read.
    const size_t total = builtins.size() + library.missions.size();
    if (total == 0) return;
    // Challenges and library missions form one row of positions. A draft has none and counts as 0:
    // with 16 challenges and 3 library missions, one step back gives 18, library entry 2, and one
    // step forward gives challenge 1.
    const int64_t position = selection.origin == Origin::BuiltIn   ? int64_t(selection.index)
                             : selection.origin == Origin::Library ? int64_t(builtins.size() + selection.index)
                                                                   : 0;
    const int64_t n = int64_t(total);
    const size_t p = size_t(((position + delta) % n + n) % n);
    if (p < builtins.size()) {
        if (Status chosen = select(builtins[p], Origin::BuiltIn, p, disc); !chosen.ok()) status = chosen.error();
    } else {
        // Library missions are held encoded and decoded on each visit. If decoding or selecting
        // fails, the current mission stays and the status line says why.
        auto decoded = Mission::decode(library.missions[p - builtins.size()]);
        if (!decoded.ok()) {
            status = decoded.error();
        } else if (Status chosen = select(std::move(decoded).value(), Origin::Library, p - builtins.size(), disc);
                   !chosen.ok()) {
            status = chosen.error();
        }
    }
    scroll_to_selection = true;
}

// Requests are returned to the caller here, while `keyboard` leaves them in `action`. Left and
// Right move the cursor on every tab; Up and Down step through missions on the Missions tab.
std::optional<Action> Editor::controller(campaign::Command command, const morvek_assets::game::GameAssets& disc) {
    using campaign::Command;
    const bool missions = tab == Tab::Missions;
    switch (command) {
        case Command::Up:
            if (missions)
                next_mission(-1, disc);
            else
                cursor.z = step(cursor.z, -1);
            return std::nullopt;
        case Command::Down:
            if (missions)
                next_mission(1, disc);
            else
                cursor.z = step(cursor.z, 1);
            return std::nullopt;
        case Command::Left: cursor.x = step(cursor.x, -1); return std::nullopt;
        case Command::Right: cursor.x = step(cursor.x, 1); return std::nullopt;
        case Command::Confirm:
            if (missions) return Action::Play;
            if (unlocked) {
                use_cell(false);
                commit();
            }
            return std::nullopt;
        case Command::Start: return Action::Play;
        case Command::Back: return Action::Title;
        case Command::Retry: undo_edit(); return std::nullopt;
    }
    return std::nullopt;
}

Status Editor::persist(bool keep) {
    // Never opened in this run: the library was never read, and writing
    // now would replace the user's file with an empty one.
    if (!tables) return {};
    if (mission) {
        // At exit the draft is the user's whatever its form; validation is
        // for Save and Play.
        auto encoded = mission->encode();
        // An encodable mission becomes the stored draft. One that only validates is kept whole,
        // and only when `keep` is set. One that does neither is an error even then, and returns
        // before anything is written.
        if (encoded.ok()) {
            library.draft = std::move(encoded).value();
            library.unwritten_draft.reset();
        } else if (keep && mission->validate().ok()) {
            library.unwritten_draft = *mission;
            library.draft.reset();
        } else {
            return morvek_assets::fail(encoded.error());
        }
    }
    library.record_name = record_name;
    // A damaged trials.json is kept aside once, before it is replaced.
    if (library_unreadable) {
        std::error_code error;
        if (fs::exists(library_path, error)) {
            fs::path aside = library_path;
            aside += ".unreadable";
            // Has to come before the write, which would replace the damaged file. If the rename
            // fails, nothing is written and the flag stays set, so the next call tries again.
            fs::rename(library_path, aside, error);
            if (error) return morvek_assets::fail(format("Keep unreadable trial library: {}", error.message()));
        }
        library_unreadable = false;
    }
    return library.write(library_path);
}

void Editor::finished(const PlaytestResult& result) {
    open = true;
    const std::string time = library::time(result.ticks);
    if (result.outcome == 1)
        status = format("Mission complete — {}", time);
    else if (result.outcome == 2)
        status = format("{} — {}", kFailureReasons[result.reason < kFailureReasons.size() ? result.reason : 0], time);
    else
        status = "Returned to editor; your map is unchanged";
    // A time counts only for a cleared mission whose ending sequence has run, outside a preview
    // and with records allowed. A cleared run that misses one of these is called practice below.
    if (result.outcome == 1 && result.end == 1 && records_allowed && !preview && mission) {
        // `position` counts from 0, so the best time is shown as Record #1. A time that does not
        // make the list adds nothing to the message.
        const auto [inserted, position] = mission->record(result.ticks, record_name);
        if (inserted) {
            status += format(" · Record #{}", position + 1);
            if (selection.origin == Origin::BuiltIn && selection.index < builtins.size()) {
                builtins[selection.index].records = mission->records;
                // The library may hold fewer rows than there are challenges; without the resize,
                // the index below could lie past the end.
                if (library.records.size() < kBuiltIns) library.records.resize(kBuiltIns);
                library.records[selection.index] = pairs_of(mission->records);
            } else if (selection.origin == Origin::Library && selection.index < library.missions.size()) {
                // An entry that no longer encodes keeps its old bytes.
                if (auto encoded = mission->encode(); encoded.ok())
                    library.missions[selection.index] = std::move(encoded).value();
            }
        }
    } else if (result.outcome == 1) {
        status += " · Practice: no time record";
    }
    // A failed save is added to the message, so the result of the run stays readable.
    if (Status saved = persist(); !saved.ok()) status += format(" · {}", saved.error());
}

// `enter` comes first because it reads the tables and library. It may select the stored draft,
// which the snapshot then replaces.
Status Editor::restore_playtest(const morvek_assets::game::GameAssets& disc, const Mission& snapshot, int16_t player) {
    MORVEK_TRY(enter(disc));
    MORVEK_TRY(select(snapshot, Origin::Draft, 0, disc));
    hero = player;
    // A resumed run can still be completed, but `finished` then reports it as practice.
    records_allowed = false;
    // Must follow `enter`, which sets it to true.
    open = false;
    preview = false;
    return {};
}

}  // namespace morvek_pc::trial
