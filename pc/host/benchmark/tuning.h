// The automatic graphics tuner: after each pass over the benchmark scenes it
// judges the pass against a frame-time budget, keeps or reverts the one
// change it tried and picks the next one, relieving the GPU or the CPU.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::host::benchmark {
struct SceneResult;
}

namespace morvek_pc::host::benchmark::tuning {

// One finished pass.
struct Trial {
    uint64_t first_scene = 0;  // index in the report's scenes
    uint64_t scene_count = 0;
    std::string change;
    bool accepted = false;
    float budget_excess = 0;
    std::string reason;

    MORVEK_FIELDS(first_scene, scene_count, change, accepted, budget_excess, reason)
    bool operator==(const Trial&) const = default;
};

enum class ChangeKind : uint8_t {
    LocalShadowMaps,
    Multisampling,
    LocalShadows,
    SunShadowMap,
    ContactShading,
    SurfaceRelief,
    Anisotropy,
    PostProcessing,
    LocalLights,
    CharacterDetail,
    HeroDetail,
    Foliage,
};

// One adjustment; applying it never raises a setting.
struct Change {
    ChangeKind kind = ChangeKind::ContactShading;
    uint32_t limit = 0;  // unused by the parameterless kinds

    bool operator==(const Change&) const = default;

    std::string label() const;
    // Lowers the setting to the limit; `sample_counts` are the device's.
    void apply(settings::Graphics& graphics, std::span<const uint32_t> sample_counts) const;
};

std::span<const Change> gpu_changes();
std::span<const Change> cpu_changes();

struct Tuner {
    std::vector<uint32_t> sample_counts;
    std::vector<Change> tried;
    std::vector<Trial> trials;
    std::optional<Change> current;
    uint64_t selected = 0;
    settings::Graphics best;
    float best_cpu_excess = 0;
    float best_gpu_excess = 0;
    float best_excess = 0;
    bool met = false;
    bool gpu_timed = false;
    std::optional<bool> presentation_limited;
    uint16_t target_fps = 0;
    bool offscreen = false;

    static Tuner make(std::vector<uint32_t> sample_counts, uint16_t target_fps, bool offscreen);

    // Judges the pass just finished (`results`, the first at index `first`
    // of the report) and leaves `graphics` as the next pass must run; true
    // when another pass must run.
    bool advance(settings::Graphics& graphics, std::span<const SceneResult> results, uint64_t first);

    // "Modern Ultra" before any change, else the trial's number and label.
    static std::string label(size_t trials_so_far, const std::optional<Change>& change);

    // The closing note; after the advance that ended the tuning.
    std::string note() const;
};

}  // namespace morvek_pc::host::benchmark::tuning
