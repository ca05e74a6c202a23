/*
 * Draws the benchmark interface with Dear ImGui: a small progress window during a run, otherwise
 * the idle window with its buttons and the last report. The `texts` functions turn run and report
 * data into strings, and the drawing helpers lay them out. Nothing here starts or stops a run:
 * `show` returns whether Cancel was pressed and leaves a wanted run in `request`, which
 * `Controller::take_request` collects.
 */
#include "pc/host/benchmark/window.h"

#include <imgui.h>

#include <algorithm>

#include "assets/format.h"

namespace morvek_pc::host::benchmark {

using morvek_assets::format;

namespace texts {

std::string progress(const Run& run) {
    return format("Scene {} \u00b7 {} / {} frames", run.scene_index + 1, run.frames, run.report.frames_per_scene);
}

std::string_view status(uint64_t frames) { return frames <= kWarmupFrames ? kWarmingUp : kMeasuring; }

std::string target(uint16_t fps) { return format("{} FPS", fps); }

std::string adapter(const Report& report) {
    return format("{} \u00b7 {} \u00b7 {} \u00d7 {}", report.adapter, report.backend, report.size[0], report.size[1]);
}

std::string recommendation(const settings::library::Auto& chosen) {
    return "Auto-optimised: " + chosen.quality;
}

std::string trial(const tuning::Trial& trial, size_t index, std::optional<uint64_t> selected) {
    const std::string line = format("{}. {}: {}", index + 1, trial.change, trial.reason);
    // `selected` counts from 0 like `index`, while the printed number counts from 1: selected 2
    // marks the line that starts with "3.".
    return selected && *selected == index ? "Selected \u00b7 " + line : line;
}

SceneRow scene_row(const SceneResult& scene) {
    // The rate comes from the mean frame time, unlike the p95 columns: 16.67 ms gives "60". The
    // floor of 0.001 ms keeps a scene with a zero mean from dividing by zero.
    const float fps = 1000.0f / std::max(scene.frame.mean_ms, 0.001f);
    return {scene.quality + "\n" + scene.title, format("{:.0}", double(fps)), format("{:.2}", double(scene.frame.p95_ms)),
            format("{:.2}", double(scene.cpu_work.p95_ms)),
            scene.gpu.samples == 0 ? std::string("Unavailable") : format("{:.2}", double(scene.gpu.p95_ms))};
}

}  // namespace texts

namespace {

constexpr float kIdleWidth = 520.0f;
constexpr float kRunningOffset = 16.0f;
constexpr float kSideMargin = 32.0f;
constexpr float kTopMargin = 64.0f;
constexpr float kSeparatorSpacing = 6.0f;
constexpr float kDecisionsHeight = 160.0f;
constexpr float kTableHeight = 260.0f;
const ImVec4 kYellow{1.0f, 1.0f, 0.0f, 1.0f};

// The strong style is the full text colour, the weak one the disabled text's.
void strong(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }
void weak(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    // A wrap position of 0 wraps at the right edge of the window's content area. Each push needs
    // its pop, or the style leaks into later widgets.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}
void wrapped(std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

// The height of wrapped lines at the current width, with the item spacing
// between them.
float lines_height(const std::vector<std::string>& lines) {
    const float width = ImGui::GetContentRegionAvail().x;
    float height = 0;
    // Measures with the wrap width the lines are drawn with, so a line that wraps counts at its
    // full height. The `false` keeps text after "##" in the measurement, as the drawing shows it
    // too.
    for (const std::string& line : lines)
        height += ImGui::CalcTextSize(line.c_str(), nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
    return height;
}

void running_window(const Run& run, bool& cancelled) {
    // Set on each draw, which pins the window to the corner whatever its automatic size becomes.
    ImGui::SetNextWindowPos(ImVec2(kRunningOffset, kRunningOffset), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin(texts::kRunningTitle, nullptr, flags)) {
        strong(run.title);
        if (run.tuner) strong(run.label());
        strong(texts::progress(run));
        weak(texts::status(run.frames));
        if (ImGui::Button(texts::kCancel)) cancelled = true;
    }
    // `End` must follow `Begin` even when it returns false for a clipped window, so it stays
    // outside the condition. `EndCombo` and `EndTable` are the opposite: they may be called only
    // after their begin returned true.
    ImGui::End();
}

void report_section(const Report& report) {
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
    strong(texts::adapter(report));
    wrapped(report.artwork);
    if (report.cancelled) {
        ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
        wrapped(*report.cancelled);
        ImGui::PopStyleColor();
    }
    weak(texts::kTimes);
    if (report.recommendation) {
        strong(texts::recommendation(*report.recommendation));
        wrapped(report.recommendation->note);
    }
    if (!report.trials.empty() && ImGui::CollapsingHeader(texts::kTuningDecisions)) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < report.trials.size(); ++i)
            lines.push_back(texts::trial(report.trials[i], i, report.selected_trial));
        // The area is as high as its lines up to 160 pixels, then scrolls. `EndChild` is due
        // whatever `BeginChild` returns.
        ImGui::BeginChild("##tuning-decisions", ImVec2(0, std::min(lines_height(lines), kDecisionsHeight)));
        for (const std::string& line : lines) wrapped(line);
        ImGui::EndChild();
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeight();
    // One header line plus two lines per scene, each row padded above and below: three scenes give
    // 7 text lines and 4 rows of padding. Names that wrap further are not counted; the table
    // scrolls for them.
    const float rows = float(1 + 2 * report.scenes.size()) * line +
                       float(1 + report.scenes.size()) * (2 * style.CellPadding.y);
    if (ImGui::BeginTable("##benchmark-scenes", int(texts::kColumns.size()),
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY,
                          ImVec2(0, std::min(rows + 2 * style.CellPadding.y, kTableHeight)))) {
        // Keeps the header row in view while the scenes scroll beneath it.
        ImGui::TableSetupScrollFreeze(0, 1);
        // The figures keep their widths; the names take the rest and wrap
        // in a window too narrow for them.
        for (size_t c = 0; c < texts::kColumns.size(); ++c)
            ImGui::TableSetupColumn(texts::kColumns[c],
                                    c == 0 ? ImGuiTableColumnFlags_WidthStretch : ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableHeadersRow();
        // Rows are two lines high (more only where a name wraps): only
        // those in view are laid out.
        ImGuiListClipper clipper;
        // Without a given height the clipper measures the first row and assumes it for the others,
        // so scroll positions are approximate where a name wraps.
        clipper.Begin(int(report.scenes.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const texts::SceneRow row = texts::scene_row(report.scenes[size_t(i)]);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                wrapped(row.scene);
                // The figures must follow the order of `kColumns` after the scene name, as cells
                // are matched to headings by position alone.
                for (const std::string* cell : {&row.fps, &row.frame, &row.cpu, &row.gpu}) {
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(cell->c_str());
                }
            }
        }
        ImGui::EndTable();
    }
    weak(texts::kFootnote);
}

}  // namespace

bool Benchmarks::show(ImGuiContext& context) {
    // The caller's context is put back at the end, so other ImGui code goes on with its own.
    // Leaving early in between would skip that.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    bool cancelled = false;
    // A run takes precedence over the idle window, even if `open` is set.
    if (run) {
        running_window(*run, cancelled);
    } else if (open) {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        // The width applies only when the window appears, so it can be resized afterwards; a
        // height of 0 fits the content.
        ImGui::SetNextWindowSize(ImVec2(kIdleWidth, 0), ImGuiCond_Appearing);
        // Keeps the window smaller than the screen. The floor of 1 covers tiny screens: at 20
        // pixels wide, 20 - 32 would make the maximum negative.
        ImGui::SetNextWindowSizeConstraints(
            ImVec2(0, 0), ImVec2(std::max(screen.x - kSideMargin, 1.0f), std::max(screen.y - kTopMargin, 1.0f)));
        // The close button clears `open` through the pointer, and later draws then skip this
        // window.
        if (ImGui::Begin(texts::kIdleTitle, &open, ImGuiWindowFlags_NoSavedSettings)) {
            wrapped(description);
            weak(texts::kExclusions);
            if (ImGui::Button(texts::kCurrentGraphics)) request = Options{};
            // Zero means no target chosen yet. It is replaced before the label is built, so both
            // the list and an automatic run see a real rate.
            if (target_fps == 0) target_fps = 60;
            const std::string shown = texts::target(target_fps);
            // Wide enough for the longest entry, the arrow button and the padding, so the box
            // keeps its width whichever target is shown.
            ImGui::SetNextItemWidth(ImGui::CalcTextSize("120 FPS").x + ImGui::GetFrameHeight() +
                                    2 * ImGui::GetStyle().FramePadding.x);
            if (ImGui::BeginCombo(texts::kTargetCombo, shown.c_str())) {
                for (const uint16_t fps : texts::kTargets)
                    if (ImGui::Selectable(texts::target(fps).c_str(), fps == target_fps)) target_fps = fps;
                ImGui::EndCombo();
            }
            ImGui::SameLine();
            if (ImGui::Button(texts::kAutoOptimise)) {
                Options automatic;
                automatic.automatic = true;
                automatic.target_fps = target_fps;
                automatic.seconds = 5;
                request = automatic;
            }
            weak(texts::kOptimisation);
            if (report) report_section(*report);
        }
        ImGui::End();
    }
    ImGui::SetCurrentContext(before);
    return cancelled;
}

}  // namespace morvek_pc::host::benchmark
