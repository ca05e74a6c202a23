// The control of one settings row: a button, a label, a model choice, a
// checkbox, a coordinate field, a slider, a choice list or a stepper,
// chosen from the row alone and drawn at the GUI's cursor. Like every part
// of the window it changes nothing: what the user does becomes edits
// appended to the frame's list, and the control shows the new value once
// the caller has applied them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/runtime.h"

namespace morvek_pc::settings::overlay {

// A tooltip of `text` that replaces any other of the frame, its lines
// wrapped so that a long help stays on the screen.
void tooltip(std::string_view text);

// What a drawn control (or group of them) covers and whether the pointer
// rests on it, also while it is disabled.
struct Response {
    bool hovered = false;
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
};

// The width of a choice list's box.
inline constexpr float kChoiceWidth = 143;

// The kinds of control a row can get, in the order they are tried.
enum class Control : uint8_t { Button, ModelLabel, ModelChoice, Checkbox, Coordinate, Slider, Choice, Stepper };

// The control a row gets; "Edge anti-aliasing" lists one option per
// multisample count and is a stepper without any.
Control control(const menu::Row& row, std::span<const uint32_t> samples);

// The options of a choice row in order, or none for a row without a list.
std::optional<std::vector<std::string>> choices(const menu::Item& item, std::span<const uint32_t> samples);

// A choice list's box width: kChoiceWidth, or more where an option's text
// needs it. A row's control asks that much room of its line (kChoiceWidth
// for any other control).
float choice_width(std::span<const std::string> options);
float control_width(const menu::Row& row, std::span<const uint32_t> samples);

// Draws the row's control and appends its edits.
Response widget(ImGuiContext& context, const menu::Row& row, menu::Menu& menu, std::span<const uint32_t> samples,
                std::vector<Edit>& edits);

// The number a value text starts with: trailing non-digits dropped, the
// rest read as a decimal number, 0 when that fails.
double number(std::string_view text);
// Minutes of the day of an "hh:mm" text (or a plain number of minutes).
std::optional<double> clock_minutes(std::string_view text);

// A slider's value box: its text for slider value `x`, and the slider value
// a typed text stands for (none when refused).
std::string slider_text(const menu::Item& item, int32_t scale, double x);
std::optional<double> slider_value(const menu::Item& item, int32_t scale, std::string_view text);

// Draws `contents` enabled only when the runtime can use `item`; otherwise
// disabled, with the reason on hover.
Response available_ui(ImGuiContext& context, runtime::Runtime runtime, const menu::Item& item,
                      const std::function<void()>& contents);

// A slider over `value` from `minimum` to `maximum` whose box shows
// `shown`; Ctrl+click or a double-click types a value instead, read by
// `parse` on Enter (a refused text changes nothing). Whether the value
// changed.
bool text_slider(const char* id, double& value, double minimum, double maximum, const std::string& shown,
                 const std::function<std::optional<double>(std::string_view)>& parse);

// Makes a GUI context current for a scope and puts the caller's back.
class Current {
public:
    explicit Current(ImGuiContext& context) : before_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(&context); }
    ~Current() { ImGui::SetCurrentContext(before_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    ImGuiContext* before_;
};

// Buttons laid out left to right that continue on the next line when the
// next one would not fit.
class Flow {
public:
    // Before a button of this text: on the same line when it fits.
    void next(const char* label);

private:
    bool first_ = true;
};

}  // namespace morvek_pc::settings::overlay
