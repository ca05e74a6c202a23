// The randomizer menu of the main game: its setup, kept in randomizer.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/randomizer/generate.h"
#include "pc/ui/theme.h"

struct ImGuiContext;

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::randomizer::menu {

inline constexpr const char* kWindowTitle = "Randomizer (F7)";
inline constexpr std::string_view kUnavailable = "The randomizer is not available in this build";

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

// The setup menu's state file of one game: the document being set up and
// the run in progress.
struct Saved {
    static constexpr std::string_view json_name = "Saved";
    static constexpr bool json_deny_unknown = true;

    generate::Run setup;
    std::optional<generate::Run> current;

    MORVEK_FIELDS(setup, current)
    bool operator==(const Saved&) const = default;
};

struct Editor {
    std::filesystem::path path;
    bool open = false;
    std::string notice;  // the window's status line
    std::optional<generate::Run> current;  // the run in progress, as last saved


    // The setup saved at `path`, for the main game as source.
    static morvek_assets::Result<Editor> for_source(std::filesystem::path path,
                                                    const morvek_assets::game::GameAssets& source) {
        (void)source;
        Editor editor;
        editor.path = std::move(path);
        return editor;
    }
    // The setup window for one GUI pass while open, over the run in
    // progress (if any), the plan and whether the setup is saved; the event
    // of the frame.
    // Until the window is built, an open menu shows a stand-in that says so.
    std::optional<Event> show(ImGuiContext& context, const generate::Run* run, const generate::Plan* plan,
                              bool persist, bool no_showcase) {
        (void)run, (void)plan, (void)persist, (void)no_showcase;
        if (!open) return std::nullopt;
        std::vector<std::string> lines = {std::string(kUnavailable)};
        if (!notice.empty() && notice != kUnavailable) lines.push_back(notice);
        lines.push_back("F7 / Esc: close");
        ui::theme::placeholder(context, kWindowTitle, lines);
        return std::nullopt;
    }
    // Writes the setup and the run in progress to `path`; the file's
    // contents come with the setup window, so nothing is written yet.
    morvek_assets::Status save() const { return {}; }
    // Notes that the run handed over has started; the note comes with the
    // setup window.
    void started() {}
    // Shows a showcase's randomizer document on one of the window's tabs;
    // the window's tabs come with the randomizer's setup.
    void stage_showcase(const generate::Run& document, uint8_t tab) { (void)document, (void)tab; }
};

}  // namespace morvek_pc::randomizer::menu
