// The randomizer's setup window of one game: the seed document and roll
// being edited, kept with the last started run in a preferences file, its
// preview, the shared seed text, and the events it hands to its host.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "pc/modal/placed.h"
#include "pc/randomizer/generate.h"

struct ImGuiContext;

namespace morvek_pc::randomizer::menu {

inline constexpr const char* kWindowTitle = "Randomizer";
// Larger preferences files are refused before they are read.
inline constexpr uint64_t kPreferencesLimit = 131072;

// What the setup window hands to its host; at most one a frame.
namespace events {
// Start this run now; the run moves to the host.
struct Start {
    static constexpr std::string_view variant_name = "Start";
    generate::Run run;
    MORVEK_FIELDS(run)
    bool operator==(const Start&) const = default;
};
// End the randomized run in progress.
struct End {
    static constexpr std::string_view variant_name = "End";
    MORVEK_NO_FIELDS()
    bool operator==(const End&) const = default;
};
}  // namespace events

struct Event {
    using Start = events::Start;
    using End = events::End;

    std::variant<Start, End> change;
    MORVEK_FIELDS(change)
    bool operator==(const Event&) const = default;

    static Event start(generate::Run run) { return Event{Start{std::move(run)}}; }
};

// The preferences file of one game: the setup being edited and the last
// run started from it.
struct Saved {
    static constexpr std::string_view json_name = "Saved";
    static constexpr bool json_deny_unknown = true;

    generate::Run setup;
    std::optional<generate::Run> current;

    MORVEK_FIELDS(setup, current)
    bool operator==(const Saved&) const = default;
};

// The run being played and the plan of its round.
struct Active {
    const generate::Run* run = nullptr;
    const generate::Plan* plan = nullptr;
};

// The window's pages, in tab order.
enum class Tab : uint8_t { Setup, Player, Enemies, Stages, Items, Preview, Share };
inline constexpr size_t kTabs = 7;

struct Editor {
    generate::Run setup;  // its round is the roll index
    std::string notice;
    std::string search;  // the pool lists' filter, cleared by a tab choice
    std::string share;   // the share page's text
    std::filesystem::path path;
    std::optional<generate::Run> current;  // the last run started from here
    uint8_t tab = 0;
    bool open = false;
    modal::Placement placement;  // centred

    // A closed editor of the game on its first page: the game's default
    // document at roll 0, then what the preferences at `path` hold; a file
    // that cannot be used becomes the notice.
    static Editor for_source(std::filesystem::path path, Source source);
    // The main game's.
    static Editor create(std::filesystem::path path) { return for_source(std::move(path), Source::main_game()); }

    // One frame of the window while open, over the catalog of the editor's
    // game (none while it is prepared) and the run in progress; a changed
    // setup is saved at the end of the frame when `persist` holds. The event
    // a button chose.
    std::optional<Event> show(ImGuiContext& context, const Catalog* catalog, std::optional<Active> active,
                              bool persist);
    // Writes the setup and `current`; a failure becomes the notice.
    void save();
    // The host started `run`: it becomes `current`, is saved, and the window
    // closes.
    void started(const generate::Run& run);
    // Poses the window for a showcase clip: open or closed, and when open
    // the clip's run on `tab`, shared, with no saved run or notice. Nothing
    // is saved.
    void stage_showcase(const generate::Run& run, bool open_flag, uint8_t tab_shown);
};

// "ninja-" and the time's nanoseconds since 1970 in lowercase hexadecimal
// (0 before 1970).
std::string new_seed(std::chrono::system_clock::time_point now);

// The widgets the pages are built from. The name of a stage: the second game's catalog name or "Unavailable
// mission"; the main game's "Training" / "Mission {n}" · name or "Unknown".
std::string stage_name(const Catalog& catalog, uint64_t mission);
// A check box ticked while `key` is not blocked; true when changed.
bool allowed(std::set<uint64_t>& blocked, uint64_t key, const char* label);
bool allowed(std::set<std::string>& blocked, const std::string& key, const char* label);
// Two number fields over the range, clamped to lowest–highest, the other
// bound following an edited one; true when changed.
bool range(const char* label, config::Range& value, uint16_t lowest, uint16_t highest);
// The role's pool: the groups, the search, the quick buttons and the
// entries' list.
void pool(std::string& search, config::Pool& value, const Catalog& catalog, bool enemy);

// The training stages of the catalog: the main game's mission 0; the
// second game's multiples of 11 below 100, and 100.
std::set<uint64_t> training_stages(const Catalog& catalog);
// The entries a role's list shows for a search: those the role may take
// whose lowercased name holds the lowercased search, by name bytes, stable.
std::vector<const Entry*> listed(const Catalog& catalog, std::string_view search, bool enemy);
// The preset's rules over the source's defaults; none for an unknown name.
std::optional<config::Rules> preset(std::string_view name, Source source);

}  // namespace morvek_pc::randomizer::menu
