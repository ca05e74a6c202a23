// The Environment page: the project's graphics group, which stands in for
// the user's own graphics settings in the studio's preview and playtests, so
// weather, sky, lighting and fog belong to the map. A preset or the user's
// settings replace the whole group; the other controls edit one setting
// each and leave every setting they do not show as it is.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>

#include "assets/format.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/level_editor/ui/controls.h"
#include "pc/settings_window/overlay/weather.h"
#include "pc/settings/presets.h"

namespace morvek_pc::level_editor {

namespace environment_page {

using settings::weather::WeatherMode;

// 1439 is the last minute that clock shows within one day: 1439 / 60 is 23 and 1439 % 60 is 59, so
// "23:59". The heading stops at 359 because 360 would be the same direction as 0.
constexpr uint16_t kLastMinute = 1439, kLastHeading = 359, kFullStrength = 200, kFull = 100;
constexpr uint16_t kNearestFog = 25, kFarthestFog = 400;
constexpr float kSpace = 4, kSeparatorSpace = 6;

// "HH:MM" of a minute of the day.
std::string clock(uint16_t minute) { return morvek_assets::format("{:02}:{:02}", minute / 60, minute % 60); }

// Has to run straight after BeginTable, before the first row, because ImGui fixes the columns
// then. The label column takes the width of its text and the value column gets the rest, which the
// sliders fill.
void grid_columns() {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
}

// The position in builtin_names is also the number set_preset takes, so the names must stay in the
// presets' own order.
void preset_menu(settings::Graphics& group) {
    namespace presets = settings::presets;
    const uint16_t shown = group.preset();
    // Tall enough for all thirteen without scrolling.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // EndCombo may only follow a BeginCombo that returned true, so a closed menu leaves here.
    if (!ImGui::BeginCombo("##studio-preset", presets::builtin_names[shown].data(), ImGuiComboFlags_HeightLargest))
        return;
    for (uint16_t n = 0; n < presets::kBuiltins; ++n) {
        ImGui::PushID(int(n));
        // The Selectable comes first in the condition so that each row is drawn. Picking the
        // preset already shown does nothing, so the group is written only for a different one.
        if (ImGui::Selectable(presets::builtin_names[n].data(), n == shown) && n != shown) group.set_preset(n);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void weather_section(Editor& editor, ImGuiContext& context) {
    settings::weather::Weather& weather = editor.project.graphics.weather;
    constexpr auto kModes = enum_names(WeatherMode{});
    // Taken once before the menu, so the highlighted row stays the same for the whole frame even
    // when a pick changes weather.mode. A mode beyond the names shows an empty text and highlights
    // no row.
    const size_t mode = size_t(weather.mode);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##studio-weather", mode < kModes.size() ? kModes[mode].data() : "")) {
        for (size_t m = 0; m < kModes.size(); ++m) {
            ImGui::PushID(int(m));
            if (ImGui::Selectable(kModes[m].data(), m == mode)) weather.mode = WeatherMode(m);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // A dimmed control cannot ask; the mode is read again after the menu.
    const bool original = weather.mode == WeatherMode::Original;
    ImGui::BeginDisabled(original);
    const auto asked = settings::overlay::weather::preview(context, editor.weather_preview_time);
    ImGui::EndDisabled();
    // The seek is left as a request to the editor; nothing in the weather settings changes by it.
    if (asked && !original) editor.request(Command{Command::SeekWeather{*asked}});
    ImGui::Dummy(ImVec2(0, kSeparatorSpace));
    ImGui::Separator();
    // BeginTable returns false when the table is out of view. The rows are then skipped, and with
    // them the pull into range that each slider does when drawn.
    if (ImGui::BeginTable("##studio-weather-grid", 2)) {
        grid_columns();
        // This is the table-row slider defined at the end of the file, not the one in
        // ui::controls; it starts its own row and so needs the open grid.
        ui::slider(context, "Precipitation", weather.amount, 0, kFull);
        ui::slider(context, "Wind", weather.wind, 0, kFull);
        ui::slider(context, "Wetness", weather.wetness, 0, kFull);
        ui::slider(context, "Snow cover", weather.snow, 0, kFull);
        ui::slider(context, "Lightning", weather.lightning, 0, kFull);
        ui::slider(context, "Thunder", weather.thunder, 0, kFull);
        ImGui::EndTable();
    }
    ImGui::Checkbox("Lightning bolts", &weather.storm_bolts);
}

void lighting_section(settings::Graphics& group, ImGuiContext& context) {
    ImGui::Checkbox("Sun and moon lighting", &group.sky.enabled);
    if (ImGui::BeginTable("##studio-lighting-grid", 2)) {
        grid_columns();
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Time of day");
        ImGui::TableNextColumn();
        uint16_t& time = group.sky.time;
        // Pulled into range before the clock text is made, so a stored 1500 becomes 1439 and reads
        // "23:59" at once.
        time = std::min(time, kLastMinute);
        const uint16_t first = 0, last = kLastMinute;
        // The clock is the slider's whole text (it holds no format sign).
        const std::string shown = clock(time);
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Drawn by hand rather than through ui::slider, which has no way to pass a text of its
        // own. The text was made before the slider ran, so during a drag it follows the new value
        // one frame later.
        ImGui::SliderScalar("##time-of-day", ImGuiDataType_U16, &time, &first, &last, shown.c_str(),
                            ImGuiSliderFlags_AlwaysClamp);
        ui::slider(context, "Sun heading", group.sky.heading, 0, kLastHeading);
        ui::slider(context, "Sun strength", group.sky.sun, 0, kFullStrength);
        ui::slider(context, "Night ambient", group.sky.night_ambient, 0, kFull);
        ui::slider(context, "Directional light", group.lighting.directional.intensity, 0, kFullStrength);
        ImGui::EndTable();
    }
    ImGui::Checkbox("Local lights", &group.lighting.enabled);
    ImGui::SameLine();
    ImGui::Checkbox("Cast shadows", &group.lighting.shadows);
    // 4-5. The distance is pulled into range also while dimmed.
    ImGui::Checkbox("Fog", &group.fog);
    // Reads the flag after the checkbox, so ticking Fog frees the slider in the same frame.
    ImGui::BeginDisabled(!group.fog);
    // A stored distance of 10 becomes 25 and one of 900 becomes 400.
    ui::controls::slider<uint16_t>("Fog distance", group.fog_distance, kNearestFog, kFarthestFog);
    ImGui::EndDisabled();
}

}  // namespace environment_page

// Inside this method environment_page is both the member holding the open tab and the namespace
// above. Before "::" the language looks up only namespaces and types, so the two uses do not
// clash.
void Editor::environment(ImGuiContext& context) {
    const CurrentContext current(context);
    settings::Graphics& group = project.graphics;
    ImGui::TextUnformatted("Environment");
    campaign_view::note("New maps start with your game settings. Changes here belong to this project.");
    // Copies the editor's graphics over the project's group, so later edits on this page leave the
    // user's settings alone. It comes before the preset menu, which therefore shows the copied
    // preset in the same frame.
    if (ImGui::Button("Use my game settings")) group = graphics;
    ImGui::Dummy(ImVec2(0, environment_page::kSpace));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(IM_COL32(213, 184, 127, 255)), "Graphics preset");
    environment_page::preset_menu(group);
    // A Selectable fills the row by default; the text's own size leaves room for the second tab
    // beside it.
    if (ImGui::Selectable("Lighting", environment_page == 0, 0, ImGui::CalcTextSize("Lighting"))) environment_page = 0;
    ImGui::SameLine();
    if (ImGui::Selectable("Weather", environment_page == 1, 0, ImGui::CalcTextSize("Weather"))) environment_page = 1;
    // Tested after both tabs are drawn, so a click changes the section in the same frame.
    if (environment_page == 1) {
        if (ImGui::CollapsingHeader("Weather & surfaces", ImGuiTreeNodeFlags_DefaultOpen))
            environment_page::weather_section(*this, context);
    } else if (environment_page == 0) {
        if (ImGui::CollapsingHeader("Sun, moon & lighting", ImGuiTreeNodeFlags_DefaultOpen))
            environment_page::lighting_section(group, context);
    }
}

namespace ui {

// Draws one labelled row and must be called inside an open table with two columns. The value is
// pulled into start..end on each draw, edited or not.
void slider(ImGuiContext& context, const char* label, uint16_t& value, uint16_t start, uint16_t end) {
    const CurrentContext current(context);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The sliders share the name "##value", so the label is what keeps their ids apart; two rows
    // of one table need different labels.
    ImGui::PushID(label);
    controls::slider<uint16_t>("##value", value, start, end);
    ImGui::PopID();
}

}  // namespace ui

}  // namespace morvek_pc::level_editor
