// The "Performance" window: stacked-bar charts of the monitor's histories
// with their legends and notes.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "assets/format.h"
#include "pc/performance/performance.h"

namespace morvek_pc::performance {

namespace {

using morvek_assets::format;

constexpr float kChartHeight = 85;
// The least value the chart's full height stands for. At this scale the guide lies at 16.667 /
// 33.34, about half the height; slower frames raise the scale and move the guide down.
constexpr float kMinimumScale = 33.34f;
constexpr float kGuide = 16.667f;

// Chart and legend index this by the same series number, which ties a bar to its name. Eight
// entries cover the widest chart, the GPU scene breakdown; one with more series would read past
// the end.
constexpr std::array<ImU32, 8> kColours = {
    IM_COL32(120, 202, 150, 255), IM_COL32(98, 177, 244, 255),  IM_COL32(225, 174, 95, 255),
    IM_COL32(198, 140, 230, 255), IM_COL32(170, 180, 192, 255), IM_COL32(222, 125, 125, 255),
    IM_COL32(198, 203, 110, 255), IM_COL32(95, 205, 210, 255)};

// ImGui's own font, the first of the atlas, is the monospace one.
ImFont* monospace() {
    ImFontAtlas* const fonts = ImGui::GetIO().Fonts;
    return fonts->Fonts.empty() ? ImGui::GetFont() : fonts->Fonts[0];
}

// Rows of N series values, oldest first, copied out of a history.
template <size_t N>
using Rows = std::vector<std::array<float, N>>;

// Draws one stacked bar per row and, when `intervals` is given, a line over them. `intervals` must
// have one value per row, as the line's starting point is worked out from the row count.
template <size_t N>
void chart(const Rows<N>& rows, const std::vector<float>* intervals) {
    const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kChartHeight);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Drawing through the draw list does not move ImGui's cursor, so this reserves the space;
    // without it the legend would land on top of the chart.
    ImGui::Dummy(size);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    list.AddRectFilled(min, max, IM_COL32(14, 17, 22, 255), 3);
    float scale = kMinimumScale;
    const auto consider = [&](float v) {
        // One infinite value would otherwise flatten every bar to nothing.
        if (std::isfinite(v)) scale = std::max(scale, v);
    };
    for (const auto& row : rows) {
        float sum = 0;
        for (const float v : row) sum += v;
        consider(sum);
    }
    // The line can rise above the bars or stay below them, so both have a say in the scale.
    if (intervals)
        for (const float v : *intervals) consider(v);
    // Screen y grows downwards, so a larger value gives a smaller y. At a scale of 50 ms, 25 ms
    // lies 42.5 pixels above the bottom edge; the clamp keeps anything else inside the box.
    const auto height = [&](float v) { return max.y - size.y * std::clamp(v / scale, 0.0f, 1.0f); };
    // 4.-5.
    const float slot = size.x / float(kHistory);
    const size_t n = rows.size();
    for (size_t k = 0; k < n; ++k) {
        // Bars are aligned to the right, with the newest ending at the right edge. In a chart 600
        // pixels wide a slot is 2 pixels, so 100 rows start 200 pixels from that edge and a short
        // history leaves the left side empty.
        const float x0 = max.x - float(n - k) * slot;
        const float x1 = max.x - float(n - k - 1) * slot;
        float sum = 0;
        for (size_t s = 0; s < N; ++s) {
            const float before = sum;
            sum += rows[k][s];
            // Each segment spans the running sum before and after its value, so series 0 is at the
            // bottom. Zero values get no rectangle.
            if (rows[k][s] > 0) list.AddRectFilled(ImVec2(x0, height(sum)), ImVec2(x1, height(before)), kColours[s]);
        }
    }
    // Drawn after the bars, and the interval line after this, so that neither is hidden.
    list.AddLine(ImVec2(min.x, height(kGuide)), ImVec2(max.x, height(kGuide)), IM_COL32(143, 143, 143, 70), 1);
    if (intervals && intervals->size() >= 2) {
        std::vector<ImVec2> points;
        points.reserve(intervals->size());
        for (size_t k = 0; k < intervals->size(); ++k)
            points.emplace_back(max.x - float(n) * slot + (float(k) + 0.5f) * slot, height((*intervals)[k]));
        list.AddPolyline(points.data(), int(points.size()), IM_COL32(255, 255, 255, 255), 0, 1);
    }
    const std::string text = format("{:.0f} ms", scale);
    list.AddText(monospace(), 11, ImVec2(min.x + 4, min.y + 2), IM_COL32(255, 255, 255, 255), text.c_str());
}

template <size_t N>
void legend(const char* id, const Rows<N>& rows, const std::array<const char*, N>& names) {
    // `EndTable` may be called only when `BeginTable` returned true, hence the early return.
    if (!ImGui::BeginTable(id, 3)) return;
    ImGui::TableSetupColumn("Stage");
    ImGui::TableSetupColumn("Avg ms");
    ImGui::TableSetupColumn("p95 ms");
    ImGui::TableHeadersRow();
    // One buffer serves all the columns: each pass overwrites every element, and `p95` takes its
    // own copy, so its reordering does not reach this one.
    std::vector<float> values(rows.size());
    for (size_t s = 0; s < N; ++s) {
        for (size_t k = 0; k < rows.size(); ++k) values[k] = rows[k][s];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kColours[s]), "%s", names[s]);
        ImGui::PushFont(monospace());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(format("{:.2f}", average(values)).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(format("{:.2f}", p95(values)).c_str());
        ImGui::PopFont();
    }
    ImGui::EndTable();
}

// Sums each sample before any statistic is taken, because percentiles do not add up. Two samples
// of two stages, {1, 3} and {3, 1}, have a p95 total of 4, while the stages' own p95 values would
// add up to 6.
template <size_t N>
std::vector<float> totals(const Rows<N>& rows) {
    std::vector<float> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        float sum = 0;
        for (const float v : row) sum += v;
        out.push_back(sum);
    }
    return out;
}

template <class T>
Rows<std::tuple_size_v<T>> copy(const History<T>& history) {
    Rows<std::tuple_size_v<T>> rows(history.size());
    for (size_t k = 0; k < history.size(); ++k) rows[k] = history[k];
    return rows;
}

std::string summary(const char* label, const std::vector<float>& values) {
    return format("{}: {:.2f} ms average · {:.2f} ms p95", label, average(values), p95(values));
}

}  // namespace

void Performance::show(ImGuiContext& context, bool& open, bool interactive, bool gpu_timing, bool capture) {
    // The caller may be working in another ImGui context, so the current one is kept and put back
    // at the end. An early return in between would leave the wrong context current.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(440, 900), ImGuiCond_FirstUseEver);
    // The height limit follows the screen on every frame, but does not fall below 200 pixels on a
    // very low one.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, std::max(200.0f, screen.y - 30)));
    // On a screen 1920 wide the window first opens at x = 1450, which leaves 30 pixels beside its
    // 440. On a narrow screen x stops at 10.
    placement.next_window(ImVec2(std::max(10.0f, screen.x - 470), 10), ImVec2(0, 0), ImGuiCond_FirstUseEver);
    const ImGuiWindowFlags flags = interactive ? ImGuiWindowFlags_None : ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove;
    if (ImGui::Begin("Performance", &open, flags)) {
        ImGui::Checkbox("Freeze", &frozen);
        ImGui::SameLine();
        // Clearing comes before the rows are copied below, so this same frame already draws empty
        // charts and summaries of 0.
        if (ImGui::Button("Clear")) clear();
        ImGui::SameLine();
        ImGui::TextUnformatted("F1 to interact · 300 frame history");
        Rows<7> cpu_rows(cpu.size());
        std::vector<float> interval(cpu.size());
        for (size_t k = 0; k < cpu.size(); ++k) {
            const CpuFrame& f = cpu[k];
            // The order here is that of the legend's names below, not that of the fields in
            // `CpuFrame`; the two lists must change together. The interval is left out because it
            // is drawn as the line, and the seventh series fills the bar up to it.
            cpu_rows[k] = {f.simulation_audio, f.rewind, f.geometry_uploads, f.overlay,
                           f.submit,           f.present_wait, event_loop_other(f)};
            interval[k] = f.interval;
        }
        ImGui::TextUnformatted(summary(capture ? "Capture interval" : "Frame interval", interval).c_str());
        // 3.-4.
        chart(cpu_rows, &interval);
        legend<7>("cpu", cpu_rows,
                  {"Simulation + audio", "Rewind recording / playback", "Geometry + uploads", "Overlay CPU",
                   "Encode + submit", capture ? "Capture + encoder wait" : "Acquire + present wait",
                   "Event loop + other"});
        // 5.-6.
        ImGui::TextUnformatted("Event loop + other includes compositor pacing, scheduling and untimed host work.");
        ImGui::Separator();
        if (gpu_timing) {
            const Rows<4> gpu_rows = copy(gpu);
            // The summary covers the four passes together, sample by sample. The scene breakdown
            // is not added, since its time is already part of the second pass.
            ImGui::TextUnformatted(summary("GPU scene", totals(gpu_rows)).c_str());
            chart(gpu_rows, nullptr);
            legend<4>("gpu", gpu_rows, {"Shadow maps", "World + effects", "Image effects", "Game HUD"});
            if (ImGui::CollapsingHeader("World + effects breakdown")) {
                // This history can be empty while `gpu` is not, because a sample may come without
                // scene sections.
                if (!gpu_scene.empty()) {
                    const Rows<8> scene_rows = copy(gpu_scene);
                    chart(scene_rows, nullptr);
                    legend<8>("gpu_scene", scene_rows,
                              {"Visibility + material preparation", "Sky + clear", "Terrain + static props",
                               "Characters + moving objects", "Blood decals", "Particles + effects",
                               "In-scene overlays", "MSAA resolve + finish"});
                    ImGui::TextWrapped(
                        "Included in World + effects above. Terrain includes static props, vegetation and water. "
                        "Lighting and surface shaders are charged to the objects they shade.");
                } else {
                    ImGui::TextWrapped("Detailed samples need in-pass GPU timestamps; not available on every backend.");
                }
            }
            ImGui::TextWrapped("GPU samples arrive asynchronously. Uploads, presentation and F1/fonts are excluded.");
        } else {
            ImGui::TextWrapped("GPU timestamps unavailable on this adapter; CPU timing still works.");
        }
        ImGui::TextWrapped("CPU and GPU overlap. White line: frame interval; guide: 16.7 ms.");
    }
    // Unlike `EndTable`, `End` is required even when `Begin` returned false, so it stands outside
    // the condition.
    ImGui::End();
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::performance
