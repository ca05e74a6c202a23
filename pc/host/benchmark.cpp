/*
 * Turns command-line arguments into a benchmark request, collects CPU and GPU times frame by
 * frame, and reduces them to summaries that are printed and optionally written as JSON. A run goes
 * through `Run::make`, then for each scene `start_scene`, `record` after each drawn frame and
 * `finish_scene`. `next_trial` follows a pass over the scenes, and `Benchmarks::finish` ends the
 * run. The sample lists in Run hold one scene at a time, while its summaries pile up in
 * `report.scenes`, where the tuner reads the newest pass. The caller has to advance `frames`,
 * which is only reset and read here.
 */
#include "pc/host/benchmark.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "assets/ascii.h"
#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/utf8.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/timing.h"
#include "pc/settings/presets.h"
#include "pc/storage/storage.h"

namespace morvek_pc::host::benchmark {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

namespace {

// A whole decimal number of type T, nothing else around it.
template <class T>
std::optional<T> benchmark_number(std::string_view text) {
    // `from_chars` skips no spaces and stops at the first foreign character, so the end check
    // refuses "60fps". A value too large for T sets `ec`: "70000" fails as a uint16_t instead of
    // wrapping.
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

// Every option but `--offscreen` takes the argument after it as its value, whatever that looks
// like. A repeated option overwrites the earlier value, and the first error ends the parse.
Result<Options> Options::parse(std::span<const std::string> args) {
    Options options;
    options.close_when_done = true;
    bool automatic = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--offscreen") {
            options.offscreen = true;
            continue;
        }
        if (i + 1 >= args.size()) return fail("Benchmark options need a value");
        const std::string& value = args[++i];
        if (!morvek_assets::utf8::valid(name) || !morvek_assets::utf8::valid(value))
            return fail("Invalid benchmark option");
        if (name == "--auto") {
            const auto target = benchmark_number<uint16_t>(value);
            if (!target || (*target != 30 && *target != 60 && *target != 120))
                return fail("--auto needs a target of 30, 60 or 120 FPS");
            options.automatic = automatic = true;
            options.target_fps = *target;
        } else if (name == "--size") {
            // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves
            // "720x2" for the height, which is not a whole number and fails.
            const size_t x = value.find('x');
            if (x == std::string::npos) return fail("--size needs WIDTHxHEIGHT");
            const auto width = benchmark_number<uint32_t>(std::string_view(value).substr(0, x));
            const auto height = benchmark_number<uint32_t>(std::string_view(value).substr(x + 1));
            const auto fits = [](const std::optional<uint32_t>& side) { return side && *side >= 320 && *side <= 7680; };
            if (!fits(width) || !fits(height)) return fail("Benchmark dimensions must be 320\u20137680 pixels");
            options.size = std::array<uint32_t, 2>{*width, *height};
        } else if (name == "--seconds") {
            const auto seconds = benchmark_number<uint16_t>(value);
            if (!seconds || *seconds < 2 || *seconds > 120) return fail("--seconds needs 2\u2013120 seconds per scene");
            options.seconds = *seconds;
        } else if (name == "--preset") {
            std::optional<uint16_t> found;
            for (uint16_t p = 0; p < settings::presets::kBuiltins; ++p)
                if (morvek_assets::ascii::iequal(value, settings::presets::builtin_names[p])) found = p;
            if (!found) return fail("Unknown visual preset name");
            options.preset = found;
        } else if (name == "--output") {
            options.output = std::filesystem::path(value);
        } else {
            return fail(format("Unknown benchmark option {}", name));
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (automatic && options.preset) return fail("Choose --auto or --preset, not both");
    return options;
}

// NaN, infinite and negative values are dropped before anything is counted, so `samples` can be
// smaller than the input.
Distribution Distribution::make(std::span<const float> values) {
    std::vector<float> kept;
    kept.reserve(values.size());
    for (const float v : values)
        if (std::isfinite(v) && !(v < 0.0f)) kept.push_back(v);
    Distribution d;
    const uint64_t n = kept.size();
    // With nothing kept, the summary stays all zeros; going on would divide by zero and index
    // before the first element.
    if (n == 0) return d;
    // IEEE total order: -0 before +0.
    std::sort(kept.begin(), kept.end(), [](float a, float b) {
        if (a == b) return std::signbit(a) && !std::signbit(b);
        return a < b;
    });
    // Negative zero is the neutral start of a float sum: a column of only -0 keeps its sign.
    // Adding in sorted order makes the mean independent of the order in which the samples came.
    float sum = -0.0f;
    for (const float v : kept) sum += v;
    // The rank is n * p / 100 rounded up in integers, less one for the index. For 420 samples, p95
    // is (39900 + 99) / 100 = 399, so index 398; a single sample gives index 0 for each
    // percentile.
    const auto rank = [&](uint64_t p) { return kept[(n * p + 99) / 100 - 1]; };
    d.samples = n;
    d.mean_ms = sum / static_cast<float>(n);
    d.p50_ms = rank(50);
    d.p95_ms = rank(95);
    d.p99_ms = rank(99);
    return d;
}

std::string Report::text() const { return morvek_assets::codec::to_json_text(*this); }

std::optional<std::string> Report::publish(const std::optional<std::filesystem::path>& output,
                                           std::ostream& out) const {
    for (const SceneResult& scene : scenes) {
        // The floor keeps a mean of 0, as an empty summary has, from dividing by zero; it prints
        // as 1000000 FPS. A mean of 20 ms gives 50.
        const float fps = 1000.0f / std::max(scene.frame.mean_ms, 0.001f);
        // The frames timed after the warm-up, the frames drawn with it (the
        // report's `frames_per_scene`) and the GPU's own samples, which a
        // timer that lags the frames or is missing makes fewer.
        out << format("Benchmark {} / {}: {:.1} FPS, frame p95 {:.2} ms, CPU p95 {:.2} ms, GPU p95 {:.2} ms ({} frames "
                      "timed of {} drawn, {} GPU samples)\n",
                      scene.quality, scene.id, double(fps), double(scene.frame.p95_ms), double(scene.cpu_work.p95_ms),
                      double(scene.gpu.p95_ms), scene.frame.samples, frames_per_scene, scene.gpu.samples);
    }
    // The summary lines are out before the file is tried, so a failed write does not lose them.
    out.flush();
    if (!output) return std::nullopt;
    const std::string document = text();
    const morvek_assets::Status written = storage::atomic_write(
        *output, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(document.data()), document.size()));
    if (written.ok()) return std::nullopt;
    const std::string reason =
        written.os_error() != 0 ? morvek_assets::os_text(written.os_error()) : std::string(written.error());
    return format("Benchmark report {}: {}", output->string(), reason);
}

Run Run::make(std::any saved, Options options, const settings::Settings& current, renderer::Renderer& renderer,
              const gpu::AdapterInfo& adapter, std::array<uint32_t, 2> size, std::string artwork) {
    Run run;
    run.saved = std::move(saved);
    settings::Settings& s = run.settings;
    if (options.automatic) {
        s = current;
        s.retro = false;
        // The tuner starts from built-in preset 9 and not from the player's own graphics; only the
        // asset pack and weather are carried over.
        settings::Graphics ultra = settings::presets::preset(9);
        ultra.asset_pack = current.graphics.asset_pack;
        ultra.weather = current.graphics.weather;
        s.graphics = ultra;
        s.sharp_text = true;
    } else {
        s = *current.rendering();
        if (options.preset) {
            s.retro = false;
            s.graphics.set_preset(*options.preset);
            s.sharp_text = settings::presets::sharp_text(*options.preset);
        }
    }
    // These hold for either branch above. With vsync on, the frame intervals would follow the
    // display's refresh instead of the work done, and the performance displays would add their own
    // drawing to the times.
    s.retro = false;
    s.show_fps = false;
    s.show_performance = false;
    s.vsync = false;
    s.pause_on_defocus = true;
    s.volume = 0;
    // Takes the largest supported count that does not exceed the wanted one: with 1, 2 and 4
    // supported, 8 becomes 4 and 3 becomes 2. This comes before the report copies the graphics, so
    // the report names the count in use.
    uint32_t samples = 0;
    for (const uint32_t count : renderer.sample_counts)
        if (count <= s.graphics.samples) samples = std::max(samples, count);
    s.graphics.samples = samples == 0 ? 1 : samples;

    Report& r = run.report;
    r.adapter = adapter.name;
    r.backend = std::string(gpu::backend_name(adapter.backend));
    r.size = size;
    r.offscreen = options.offscreen;
    // Seconds become frames at a nominal 60 per second, whatever the real rate: 8 seconds are 480
    // frames, warm-up included.
    r.frames_per_scene = uint64_t(options.seconds) * 60;
    r.graphics = s.graphics;
    r.artwork = std::move(artwork);

    if (options.offscreen) {
        gpu::TextureDescriptor d;
        d.label = "Benchmark target";
        d.size = {size[0], size[1], 1};
        d.mip_level_count = 1;
        d.sample_count = 1;
        d.dimension = gpu::TextureDimension::D2;
        d.format = renderer.surface_format;
        d.usage = gpu::TextureUsage::RenderAttachment;
        run.target = renderer.device.create_texture(d).create_view();
    }
    if (options.automatic) run.tuner = tuning::Tuner::make(renderer.sample_counts, options.target_fps, options.offscreen);
    run.options = std::move(options);
    // GPU times exist only on frames drawn with timing on.
    run.timing_before = renderer.timing;
    renderer.timing = true;
    return run;
}

// The sample lists are not cleared here; `finish_scene` leaves them empty. The reservation is for
// the full scene, so `record` need not reallocate between measured frames.
void Run::start_scene(std::string scene_title, std::string scene_artwork) {
    title = std::move(scene_title);
    artwork = std::move(scene_artwork);
    frames = 0;
    const size_t measured = size_t(options.seconds) * 60;
    cpu_frames.reserve(measured);
    gpu_passes.reserve(measured);
    gpu_scene.reserve(measured);
}

void Run::record(const performance::CpuFrame& cpu, const renderer::timing::Timer* timer) {
    if (frames <= kWarmupFrames) {
        // Samples of frames begun during the warm-up never count.
        last_gpu_sequence = timer ? timer->frame_counter : 0;
        return;
    }
    cpu_frames.push_back(cpu);
    // GPU results arrive some frames late. If the warm-up ended at counter 1000, a late result for
    // frame 998 is skipped and one for 1001 is taken; a result still standing at the next call is
    // not counted twice.
    if (timer && timer->has_results() && timer->result_frame > last_gpu_sequence) {
        gpu_passes.push_back(timer->stages);
        // These stages can be absent from a result, so `gpu_scene` may end up shorter than
        // `gpu_passes`.
        if (timer->scene_stages) gpu_scene.push_back(*timer->scene_stages);
        last_gpu_sequence = timer->result_frame;
    }
}

// The tuner's label depends on its trial count and current trial, so a scene must be finished
// before `next_trial` advances the tuner.
std::string Run::label() const {
    if (tuner) return tuning::Tuner::label(tuner->trials.size(), tuner->current);
    if (options.preset) return std::string(settings::presets::builtin_names[std::min<uint16_t>(*options.preset, settings::presets::kCustom)]);
    return "Current graphics";
}

namespace {

template <class Rows, class Value>
Distribution benchmark_column(const Rows& rows, std::vector<float>& scratch, Value value) {
    // Clearing keeps the capacity, so the columns of a scene share one allocation.
    scratch.clear();
    for (const auto& row : rows) scratch.push_back(value(row));
    return Distribution::make(scratch);
}

}  // namespace

bool Run::finish_scene(const std::string& id) {
    const std::string quality = label();
    // GPU samples are only added after a CPU frame, so an empty CPU list means the GPU lists are
    // empty too and nothing needs clearing.
    if (cpu_frames.empty()) return false;
    using performance::CpuFrame;
    using Passes = std::array<float, 4>;
    using Columns = std::array<float, 8>;
    SceneResult result;
    result.quality = quality;
    result.graphics = settings.graphics;
    result.id = id;
    result.title = title;
    result.artwork = artwork;
    std::vector<float> scratch;
    scratch.reserve(cpu_frames.size());
    result.frame = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.interval; });
    // The parts are added per frame before ranking, so this p95 is generally not the sum of the
    // parts' p95 values. The wait for presenting is left out.
    result.cpu_work = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) {
        return ((f.simulation_audio + f.geometry_uploads) + f.overlay) + f.submit;
    });
    result.simulation_audio = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.simulation_audio; });
    result.geometry_uploads = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.geometry_uploads; });
    result.overlay = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.overlay; });
    result.submit = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.submit; });
    result.present_wait = benchmark_column(cpu_frames, scratch, [](const CpuFrame& f) { return f.present_wait; });
    result.gpu = benchmark_column(gpu_passes, scratch, [](const Passes& p) { return ((p[0] + p[1]) + p[2]) + p[3]; });
    for (size_t i = 0; i < 4; ++i)
        result.gpu_passes[i] = benchmark_column(gpu_passes, scratch, [i](const Passes& p) { return p[i]; });
    for (size_t i = 0; i < 8; ++i)
        result.gpu_scene[i] = benchmark_column(gpu_scene, scratch, [i](const Columns& c) { return c[i]; });
    report.scenes.push_back(std::move(result));
    cpu_frames.clear();
    gpu_passes.clear();
    gpu_scene.clear();
    return true;
}

bool Run::next_trial(std::ostream& out) {
    if (!tuner) return false;
    // Only the scenes of the newest pass: with three scenes per pass, the second trial starts at
    // index 3 of 6. The clamp is needed because `subspan` past the end is undefined.
    const std::span<const SceneResult> results =
        std::span<const SceneResult>(report.scenes).subspan(std::min<size_t>(trial_start, report.scenes.size()));
    const bool more = tuner->advance(settings.graphics, results, trial_start);
    const tuning::Trial& newest = tuner->trials.back();
    out << "\rAuto tuning: " << newest.change << " \u2014 " << newest.reason << "\n";
    out.flush();
    if (more) {
        // Moved only after the tuner has read the pass, so the next pass begins behind the results
        // stored so far.
        trial_start = report.scenes.size();
        return true;
    }
    report.selected_trial = tuner->selected;
    settings::library::Auto recommendation;
    recommendation.visual = {settings.graphics, settings.sharp_text};
    // Trial 0 is the untuned starting point, so any other selection means that the tuner changed
    // something.
    recommendation.quality = tuner->selected != 0 ? "Selectively tuned Ultra" : "Modern Ultra";
    recommendation.adapter = report.adapter;
    recommendation.size = report.size;
    recommendation.target_fps = options.target_fps;
    recommendation.met_target = tuner->met;
    recommendation.note = tuner->note();
    report.recommendation = std::move(recommendation);
    return false;
}

std::optional<Finished> Benchmarks::finish(std::optional<std::string> cancelled, std::ostream& out) {
    if (!run) return std::nullopt;
    // The run is taken out first, so `running()` is already false while the report is written.
    Run ended = std::move(*run);
    run.reset();
    ended.report.cancelled = cancelled;
    // The trials must be in the report before `publish`, which builds the JSON document from it.
    if (ended.tuner) ended.report.trials = ended.tuner->trials;
    Finished finished;
    finished.saved = std::move(ended.saved);
    // Copied, not moved, because `publish` below still needs the output path.
    finished.options = ended.options;
    if (!cancelled) finished.recommendation = ended.report.recommendation;
    finished.cancelled = std::move(cancelled);
    finished.error = ended.report.publish(ended.options.output, out);
    finished.timing = ended.timing_before;
    // The report is moved only after `publish` has read it; it then stays here for the window,
    // which `open` brings up.
    report = std::move(ended.report);
    open = true;
    return finished;
}

}  // namespace morvek_pc::host::benchmark
