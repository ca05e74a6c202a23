/*
 * Draws the weather preview: a time slider, four preset buttons and Apply. `elapsed` belongs to
 * the caller and is both the time shown and the time changed, while the return value says that a
 * preview was asked for in this frame. clock() and typed() are the two directions of the slider's
 * text and are handed to text_slider() together.
 */
#include "pc/settings_window/overlay/weather.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "assets/format.h"
#include "assets/parse.h"
#include "pc/settings_window/overlay/widget.h"

namespace morvek_pc::settings::overlay::weather {

namespace {

// A button stores its seconds without a clamp, so each value has to stay within kLongest.
constexpr std::array<std::pair<const char*, uint16_t>, 4> kPresets = {
    {{"Dry", 0}, {"30 s", 30}, {"1 min", 60}, {"5 min", 300}}};

// A typed time: m:ss or plain seconds.
std::optional<double> typed(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        const morvek_assets::Result<uint32_t> seconds = morvek_assets::parse_int<uint32_t>(text);
        if (!seconds.ok()) return std::nullopt;
        return double(*seconds);
    }
    const morvek_assets::Result<uint32_t> minutes = morvek_assets::parse_int<uint32_t>(text.substr(0, colon));
    const morvek_assets::Result<uint32_t> seconds = morvek_assets::parse_int<uint32_t>(text.substr(colon + 1));
    // "1:30" gives 90 and "1:75" is refused, but "75" without a colon is accepted as 75 seconds.
    if (!minutes.ok() || !seconds.ok() || *seconds >= 60) return std::nullopt;
    return double(*minutes) * 60 + double(*seconds);
}

}  // namespace

std::string clock(double seconds) {
    // NaN would pass through the clamp, and neither it nor a value out of range has a defined
    // conversion to an integer, so both are dealt with before the cast. 90.7 reads "1:30".
    double limited = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, double(std::numeric_limits<uint32_t>::max()));
    const auto whole = static_cast<uint32_t>(limited);
    return morvek_assets::format("{}:{:02}", whole / 60, whole % 60);
}

std::optional<uint16_t> preview(ImGuiContext& context, uint16_t& elapsed) {
    const Current current_context(context);
    ImGui::TextUnformatted("Preview weather elapsed time");
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", "Start from dry ground at the current weather settings. Preview snow, wetness and "
                              "puddles without advancing the mission.");
    ImGui::PopTextWrapPos();

    std::optional<uint16_t> asked;
    double value = elapsed;
    const bool changed = text_slider("##weather-elapsed", value, 0, kLongest, clock(value), typed);
    if (changed) elapsed = static_cast<uint16_t>(std::clamp(std::round(value), 0.0, double(kLongest)));
    const bool held = ImGui::IsAnyMouseDown();
    // Dragging only moves `elapsed`; the request follows on release. A value entered while no
    // mouse button is down asks at once.
    if (ImGui::IsItemDeactivatedAfterEdit() || (changed && !held)) asked = elapsed;

    Flow flow;
    for (const auto& [label, seconds] : kPresets) {
        flow.next(label);
        if (ImGui::Button(label)) {
            elapsed = seconds;
            asked = seconds;
        }
    }
    flow.next("Apply");
    if (ImGui::Button("Apply")) asked = elapsed;
    return asked;
}

}  // namespace morvek_pc::settings::overlay::weather
