// The GUI pieces of the update check and the artwork download, drawn by the
// settings window into its current ImGui window every frame. Each piece is a
// model computed from states copied once per frame, and a thin drawing of
// it; nothing here waits on a worker or the network.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/visuals/pack/artwork.h"
#include "pc/online/download.h"
#include "pc/online/updates.h"
#include "pc/settings/edit.h"

namespace morvek_pc::online::ui {

// The shortest wait before the next frame that the frame's pieces asked
// for: ImGui cannot wake the program, so the window's event loop sleeps at
// most this long.
struct Repaint {
    std::optional<std::chrono::milliseconds> within;
    void ask(std::chrono::milliseconds wait) {
        if (!within || wait < *within) within = wait;
    }
};

inline constexpr std::chrono::milliseconds kCheckingRepaint{250};
inline constexpr std::chrono::milliseconds kDownloadRepaint{100};

// Opens an address in the system's browser; SDL_OpenURL, which hands it to
// the opener as one argument. Tests replace it.
using OpenUrl = int (*)(const char* url);
extern OpenUrl open_url;

// The update option's status line.
struct StatusLine {
    std::string text;  // empty: no line
    std::string hover;
    bool repaint = false;  // within kCheckingRepaint
};
StatusLine status_line(const updates::Status& status);

// The check box and the status line. On a change, the edit for the settings
// window to apply; `updates.start` has been called with the new value.
std::optional<settings::edit::Preference> update_option(
    bool current, Repaint& repaint, updates::Updates& updates = updates::Updates::instance());

// The update notice: only for `Available` with a tag that passed the check.
struct Notice {
    std::string label;
    std::string url;
};
std::optional<Notice> notice(const updates::Status& status, std::string_view page = publication::project_page());
void update_notice(const updates::Status& status);

// One game's download row.
struct RowInputs {
    bool busy = false;  // the slot's task is active, for either game
    bool current = false;
    bool installed = false;
    std::optional<download::Downloads::Snapshot> snapshot;
};
struct Row {
    enum class Shown { Nothing, Connecting, Progress, Checking, Ready, Cancelled, Failed };
    std::string button;
    bool button_enabled = false;
    bool local_shown = false;
    bool local_enabled = false;
    Shown shown = Shown::Nothing;
    float fraction = 0;  // of the progress bar
    std::string text;
    std::string hover;
    bool cancel = false;
};
Row row(artwork::Artwork game, const RowInputs& inputs, uint64_t bytes);
void download(artwork::Artwork game, const RowInputs& inputs, download::Downloads& slot);

// The HD artwork section.
struct Block {
    artwork::Artwork game;
    std::string heading;
    RowInputs row;
    std::string variable_line;  // empty when the variable is unset
};
struct Section {
    std::vector<Block> blocks;  // the shown game first
    bool repaint = false;       // within kDownloadRepaint
};
std::string heading(artwork::Artwork game, const artwork::Release& release);
// Copies the slot's snapshot and each game's installed archive once.
Section section(artwork::Artwork shown, const download::Downloads& slot);
void artwork_section(artwork::Artwork shown, Repaint& repaint,
                     download::Downloads& slot = download::Downloads::instance());

// True once per change of the slot's change counter, storing the new value.
bool artwork_changed(uint64_t& last_seen, const download::Downloads& slot = download::Downloads::instance());

}  // namespace morvek_pc::online::ui
