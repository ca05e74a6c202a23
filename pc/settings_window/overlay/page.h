// The body of the settings window beside its page list: the page's special
// sections, the list of its rows with their controls, help and reset menu,
// the selected row's help, and the sections after the list (the rewind
// timeline, the inline appearance picker). Like the rest of the window it
// changes nothing itself; every change becomes an edit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/online/ui.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/runtime.h"

struct ImGuiContext;

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::online::updates {
class Updates;
}
namespace morvek_pc::online::download {
class Downloads;
}

namespace morvek_pc::settings::overlay {

// What the window hands the page body each frame.
struct PageInputs {
    menu::Menu& menu;
    const Settings& settings;
    std::vector<Edit>& edits;
    runtime::Runtime runtime = runtime::Runtime::Main;
    const debug::Debug& debug;
    bool paused = false;
    uint64_t scene_lights = 0;  // dynamic lights of the current scene
    std::optional<float> height_limit;  // the compact layout's body height
    float screen_height = 0;
    visuals::appearance::picker::State* picker = nullptr;  // with the library the actor tools list
    const library::Library* presets = nullptr;
    std::span<const uint32_t> samples;  // the multisample counts the GPU offers
    online::ui::Repaint& repaint;
    online::updates::Updates& updates;
    online::download::Downloads& downloads;
    bool preparing = false;  // a graphics change is being prepared
};

// The rows list's height without a height limit, on a screen that high.
float rows_height(float screen_height);
// The height `rows` one-line rows take in the list with that spacing
// between them: the least the list shows, even in the first frame of a page.
float rows_list_height(size_t rows, float spacing);

// The Lighting page's summary: its line and whether the warning follows.
struct LightSummary {
    std::string line;
    bool warning = false;
};
LightSummary light_summary(const Settings& settings, uint64_t scene_lights);

// The Simulation page's rewind section: whether the timeline shows, the
// note shown instead (empty for none), whether the size line shows.
struct RewindSection {
    bool timeline = false;
    const char* note = nullptr;
    bool size_line = false;
};
RewindSection rewind_section(uint16_t rewind_seconds, bool status_present);
// "12.3 MiB stored".
std::string stored(uint64_t bytes);

// The body of the current page.
void page_body(ImGuiContext& context, PageInputs& in);
// The rows list, one row line (its label `label_width` wide) and a row's
// right-click menu.
void rows_list(PageInputs& in, const std::vector<menu::Row>& rows);
void row_line(PageInputs& in, const menu::Row& row, size_t index, float label_width);
void row_context_menu(PageInputs& in, const menu::Row& row);

}  // namespace morvek_pc::settings::overlay
