// The tile-mission editor: the mission being edited with its undo list, the
// sixteen built-in challenges, the user's trial library (trials.json) with
// the draft, the tool state of the editor's window and the request it hands
// to the application. Every change to the mission is undoable and clears
// its best times; every failure ends as the one-line `status`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"
#include "assets/trial/card_save.h"
#include "assets/trial/mission.h"
#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "pc/modal/quit.h"
#include "pc/renderer/overlay.h"
#include "pc/trial/library.h"

struct ImGuiContext;

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::campaign {
enum class Command : uint8_t;
}
namespace morvek_pc::startup {
class Dialogs;
}

namespace morvek_pc::trial {

// What the editor asks of the application: a playtest, a 3-D preview, the
// return from a playtest that ended (2), leaving to the title.
enum class Action : uint8_t { Play, Preview, Return, Title };

// Where the current mission came from.
enum class Origin : uint8_t { BuiltIn, Library, Draft };
struct Selection {
    Origin origin = Origin::Draft;
    size_t index = 0;  // the challenge or library entry; 0 for a draft
    bool operator==(const Selection&) const = default;
};

enum class Layer : uint8_t { Ground, Ornament };
enum class Tab : uint8_t { Missions, Terrain, Characters, Patrols, Settings, Share };
inline constexpr size_t kTabs = 6;

inline constexpr size_t kBuiltIns = 16;
inline constexpr size_t kUndoStates = 64;

// What a playtest's game reports at its end: outcome 0 ended early, 1
// complete, 2 failed; the failure reason 0 to 3; the final time in updates
// with the run's bonuses and penalties; end state 1 after the mission's
// ending sequence, 2 after another end, 0 while running.
struct PlaytestResult {
    uint8_t outcome = 0;
    uint8_t reason = 0;
    int32_t ticks = 0;
    uint8_t end = 0;
};
PlaytestResult playtest_result(const morvek_core::game::Game& game);

struct Editor : modal::UnsavedWork {
    Selection selection;
    std::string status;
    library::Library library = library::Library::defaults();
    std::filesystem::path library_path;
    std::vector<morvek_assets::trial::mission::Mission> builtins;
    std::vector<morvek_assets::trial::mission::Mission> undo;  // oldest first
    std::vector<std::optional<renderer::overlay::TextureId>> textures;  // per tile of `theme`
    std::string share_code;
    std::string password_entry;
    std::string record_name = "Player";
    std::optional<morvek_assets::trial::Tables> tables;
    std::optional<morvek_assets::trial::Theme> theme;
    std::optional<morvek_assets::trial::mission::Mission> mission;
    // The mission before the first change of the stroke in progress.
    std::optional<morvek_assets::trial::mission::Mission> stroke;
    size_t selected = 0;
    uint64_t theme_choice = 0;
    morvek_assets::trial::mission::Point cursor{16, 16};
    int16_t hero = 0;
    int16_t actor_kind = 0;
    int16_t new_wait = 0;
    int16_t new_facing = 0;
    bool open = false;
    bool preview = false;
    bool records_allowed = false;
    bool scroll_to_selection = false;
    Layer layer = Layer::Ground;
    bool unlocked = true;
    morvek_assets::trial::mission::Objective objective_choice = morvek_assets::trial::mission::Objective::ReachLord;
    std::optional<Action> action;
    Tab tab = Tab::Missions;
    uint8_t brush = 0;
    uint8_t rotation = 0;
    // trials.json could not be read: it is kept aside as
    // trials.json.unreadable before the first write replaces it.
    bool library_unreadable = false;

    static morvek_assets::Result<Editor> create(std::filesystem::path path);

    // Opens the editor; the first opening of a run reads the disc's tables,
    // the built-in challenges and the library, and makes the draft (or the
    // first challenge) current.
    morvek_assets::Status enter(const morvek_assets::game::GameAssets& disc);
    // Makes a mission current once its theme loads and accepts it; nothing
    // changes otherwise.
    morvek_assets::Status select(morvek_assets::trial::mission::Mission candidate, Origin origin, size_t index,
                                 const morvek_assets::game::GameAssets& disc);
    // Commits an edit, given the mission as it was before it.
    void edit(morvek_assets::trial::mission::Mission before);
    // The stroke in progress committed, if any.
    void commit();
    // The last undo state back (Ctrl+Z, the pad's Retry and the window's
    // button).
    void undo_edit();
    // The current tool at the cursor.
    void use_cell(bool erase);

    // The label of a character kind.
    std::string name(int16_t kind) const;
    // The character list of the Characters and Patrols tabs; picking a row
    // selects that character and moves the cursor onto it.
    void actor_list(ImGuiContext& context);
    // The placements that can be neither removed nor (mostly) replaced.
    size_t objective_count() const;

    void next_tab(int delta);
    // The shortcuts of one frame, in their order; each key acts once
    // however often it was pressed.
    void keyboard(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
    // Built-in challenges, then library missions, wrapping round.
    void next_mission(int delta, const morvek_assets::game::GameAssets& disc);
    // A menu command of a pad while the editor is open.
    std::optional<Action> controller(campaign::Command command, const morvek_assets::game::GameAssets& disc);

    // The draft and the record name into the library, and the library
    // written; nothing is written before the library was ever read. A draft
    // without a memory-card form is refused, unless `keep` (program exit)
    // asks for it whatever its form; the next `enter` opens it with its
    // message.
    morvek_assets::Status persist(bool keep = false);
    // The window's close writes the open editor's mission as exit does; a
    // closed editor saved it when it closed.
    bool holds_work() const override { return open; }
    morvek_assets::Status save_at_quit() override { return persist(true); }
    std::filesystem::path work_file() const override { return library_path; }
    // Back from a playtest: the status line, a best time where it counts,
    // the library saved.
    void finished(const PlaytestResult& result);
    void finished(const morvek_core::game::Game& game) { finished(playtest_result(game)); }
    // A save state of a playtest restored: its mission becomes the draft and
    // the editor closes, since that game runs.
    morvek_assets::Status restore_playtest(const morvek_assets::game::GameAssets& disc,
                                           const morvek_assets::trial::mission::Mission& snapshot, int16_t player);

    // The toolbar's "Save" (into the selected library entry) and "Save a
    // copy" (a new entry); success is shown in `status`.
    morvek_assets::Status save_copy(bool copy);
    // Mission bytes (an .msn or a memory-card block) as the draft.
    morvek_assets::Status import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc);
    // The same from a file the user picks; a dismissed dialog is a success
    // that changes nothing.
    morvek_assets::Status file_import(const morvek_assets::game::GameAssets& disc, startup::Dialogs& dialogs);

    // One frame of the open editor: the tile pictures made when there are
    // none, the shortcuts unless a text field has the keyboard, the window
    // over the whole screen; the pending request is taken out.
    std::optional<Action> show(ImGuiContext& context, const morvek_assets::game::GameAssets& disc,
                               startup::Dialogs& dialogs);
    // The window's content, filling the current window: the toolbar, the
    // tabs, the header, the lock row, the status line and the tab's page.
    void content(ImGuiContext& context, const morvek_assets::game::GameAssets& disc, startup::Dialogs& dialogs);
    // The current theme's tile pictures registered in the frame's changes.
    void prepare_textures(renderer::overlay::TextureChanges& changes);
    // The toolbar's player box, the Characters tab's kind box and the
    // Terrain tab's tile grid.
    void hero_box(ImGuiContext& context);
    void actors(ImGuiContext& context);
    void palette(ImGuiContext& context);
};

// The full-screen window of the open editor.
inline constexpr const char* kWindowName = "##trial-editor";
inline constexpr const char* kQuitQuestion = "Quit without saving?##trial-quit";
inline constexpr const char* kKeepOpen = "Keep the editor open";

// Larger files are no mission: an .msn, one 8 KiB memory-card block, or a
// memory-card manager's save of one block behind its directory frame.
inline constexpr size_t kMaxMissionFile = morvek_assets::trial::mission::kSaveFileSize;
inline constexpr size_t kMaxRecordName = 9;  // characters
inline constexpr std::string_view kLibraryFull = "Library is full (128 missions). Export or remove a mission first.";
inline constexpr std::string_view kNotAMissionFile =
    "Select a single .msn mission (7484 bytes) or .mcs memory-card save (8192 or 8320 bytes)";
// A mission file read whole, reading at most one byte past the limit:
// more than the limit is refused.
morvek_assets::Result<morvek_assets::Bytes> read_mission_file(const std::filesystem::path& path);

}  // namespace morvek_pc::trial
