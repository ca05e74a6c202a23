// Benchmark measurement: the request that starts a run, the per-scene
// summaries of its frame times and the JSON report a run leaves behind.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/performance/performance.h"
#include "pc/settings/graphics.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"
#include "pc/host/benchmark/tuning.h"

struct ImGuiContext;

namespace morvek_pc::renderer {
struct Renderer;
namespace timing {
struct Timer;
}
}  // namespace morvek_pc::renderer

namespace morvek_pc::host::benchmark {

inline constexpr uint64_t kWarmupFrames = 60;
inline constexpr uint8_t kReportSchema = 3;
inline constexpr std::array<const char*, 8> kSceneColumns = {
    "visibility",   "sky_clear", "terrain_props",     "actors",
    "blood_decals", "particles_effects", "in_scene_overlays", "resolve_finish",
};

// One benchmark request, from the benchmark window's buttons or the
// `benchmark` sub-command.
struct Options {
    std::optional<std::filesystem::path> output;  // where the JSON report goes
    std::optional<std::array<uint32_t, 2>> size;  // window width and height, physical pixels
    std::optional<uint16_t> preset;               // built-in visual preset 0-12
    bool automatic = false;                       // the run carries the graphics tuner
    uint16_t target_fps = 0;                      // the tuner's frame-rate target
    uint16_t seconds = 8;                         // length of every scene
    bool offscreen = false;                       // frames drawn into an offscreen target
    bool close_when_done = false;                 // the sub-command's run: the program ends with it

    bool operator==(const Options&) const = default;

    // A run that names its look (a preset or the tuner's) measures that
    // look alone: a first run's choice by renderer is neither made nor
    // announced for it.
    bool names_its_look() const { return preset.has_value() || automatic; }

    // The `benchmark` sub-command's options (the arguments after DISC),
    // which always close the program when the run ends.
    static morvek_assets::Result<Options> parse(std::span<const std::string> args);
};

// The summary of one column over one scene: nearest-rank percentiles and
// the mean of the finite, non-negative values.
struct Distribution {
    uint64_t samples = 0;
    float mean_ms = 0;
    float p50_ms = 0;
    float p95_ms = 0;
    float p99_ms = 0;

    MORVEK_FIELDS(samples, mean_ms, p50_ms, p95_ms, p99_ms)
    bool operator==(const Distribution&) const = default;

    static Distribution make(std::span<const float> values);
};

// One scene of one pass over the scene list.
struct SceneResult {
    std::string quality;  // label of the configuration measured
    settings::Graphics graphics;
    std::string id;
    std::string title;
    std::string artwork;
    Distribution frame;
    Distribution cpu_work;
    Distribution simulation_audio;
    Distribution geometry_uploads;
    Distribution overlay;
    Distribution submit;
    Distribution present_wait;
    Distribution gpu;
    std::array<Distribution, 4> gpu_passes{};  // shadows, world effects, post-processing, HUD
    std::array<Distribution, 8> gpu_scene{};   // in the order of kSceneColumns

    MORVEK_FIELDS(quality, graphics, id, title, artwork, frame, cpu_work, simulation_audio, geometry_uploads, overlay,
                  submit, present_wait, gpu, gpu_passes, gpu_scene)
};

// Everything a run measured; its field order is the JSON document's key
// order.
struct Report {
    uint8_t schema = kReportSchema;
    std::array<std::string, 8> gpu_scene_columns = {kSceneColumns[0], kSceneColumns[1], kSceneColumns[2],
                                                    kSceneColumns[3], kSceneColumns[4], kSceneColumns[5],
                                                    kSceneColumns[6], kSceneColumns[7]};
    std::string adapter;
    std::string backend;  // "Vulkan", "Dx12" or "Gl"
    std::array<uint32_t, 2> size{};
    bool browser = false;
    bool offscreen = false;
    uint64_t warmup_frames = kWarmupFrames;
    uint64_t frames_per_scene = 0;
    settings::Graphics graphics;  // the group the run started with
    std::string artwork;
    std::vector<SceneResult> scenes;
    std::vector<tuning::Trial> trials;
    std::optional<uint64_t> selected_trial;
    std::optional<std::string> cancelled;
    std::optional<settings::library::Auto> recommendation;

    MORVEK_FIELDS(schema, gpu_scene_columns, adapter, backend, size, browser, offscreen, warmup_frames,
                  frames_per_scene, graphics, artwork, scenes, trials, selected_trial, cancelled, recommendation)

    // The pretty JSON document, two spaces per level, no final line end.
    std::string text() const;

    // Prints one summary line per scene to `out`, then, with a path, writes
    // the document there in one replacing write; the error text on failure.
    std::optional<std::string> publish(const std::optional<std::filesystem::path>& output, std::ostream& out) const;
};

// What `Benchmarks::finish` hands back to the driver.
struct Finished {
    std::any saved;
    Options options;
    std::optional<settings::library::Auto> recommendation;  // absent for a cancelled run
    std::optional<std::string> error;                       // the report could not be written
    std::optional<std::string> cancelled;
    bool timing = false;  // the renderer's timing switch before the run; the driver puts it back
};

// One run: the settings it draws with, the current scene's samples and the
// report being filled.
struct Run {
    std::any saved;  // handed back in Finished
    Report report;
    settings::Settings settings;
    std::vector<performance::CpuFrame> cpu_frames;
    std::vector<std::array<float, 4>> gpu_passes;
    std::vector<std::array<float, 8>> gpu_scene;
    uint64_t last_gpu_sequence = 0;
    std::string artwork;
    std::string title;
    Options options;
    std::optional<tuning::Tuner> tuner;
    std::optional<gpu::TextureView> target;
    uint64_t frames = 0;
    uint64_t scene_index = 0;
    uint64_t trial_start = 0;
    bool timing_before = false;

    // Prepares the settings, the report and, on request, the offscreen
    // target and the tuner; switches the renderer's GPU timing on.
    static Run make(std::any saved, Options options, const settings::Settings& current, renderer::Renderer& renderer,
                    const gpu::AdapterInfo& adapter, std::array<uint32_t, 2> size, std::string artwork);

    // A scene begins: its title and artwork, the frame count from 0 and
    // the sample lists reserved for the whole scene.
    void start_scene(std::string scene_title, std::string scene_artwork);
    // After a drawn frame; GPU samples only once the warm-up is over and
    // each sample only once.
    void record(const performance::CpuFrame& cpu, const renderer::timing::Timer* timer);
    // False when the scene measured no frame.
    bool finish_scene(const std::string& id);
    // True when the scene list must run again for another tuner trial.
    bool next_trial(std::ostream& out);
    // The label of the configuration being measured.
    std::string label() const;
};

// The benchmark state of the main window.
struct Benchmarks {
    std::optional<Run> run;
    std::optional<Report> report;    // the last finished run's report
    std::optional<Options> request;  // asked for by the window, not yet taken
    std::string description;
    uint16_t target_fps = 60;
    bool open = false;
    // The sub-command's request handed over at start-up, until the first
    // frame takes it.
    std::optional<Options> queued;

    bool running() const { return run.has_value(); }

    // One frame of the benchmark's window: the progress of the active run,
    // else, while `open`, the two ways to start one and the last report.
    // True in the frame "Cancel (Esc)" was clicked; a start button leaves
    // its request in `request`.
    bool show(ImGuiContext& context);

    // Ends the active run (`cancelled`: why it stopped early), publishes its
    // report and keeps it; nothing without a run.
    std::optional<Finished> finish(std::optional<std::string> cancelled, std::ostream& out);
};

}  // namespace morvek_pc::host::benchmark
