/*
 * Searches greedily for graphics settings that meet a frame-rate target, one change per pass over
 * the scenes. `advance` condenses a pass into excess over budget, keeps the tried change or goes
 * back to `best`, then takes the first untried change from the list for the more loaded processor.
 * The fields prefixed `best`, with `met`, `gpu_timed` and `presentation_limited`, describe the
 * last accepted pass, not the last one run. The caller renders a pass with the graphics it was
 * left, then calls `advance` again until it returns false.
 */
#include "pc/host/benchmark/tuning.h"

#include <algorithm>
#include <array>

#include "assets/format.h"
#include "pc/host/benchmark.h"

namespace morvek_pc::host::benchmark::tuning {

using morvek_assets::format;

namespace {

using K = ChangeKind;

// Order is priority: the search takes the first usable entry. Steps of one kind go from the higher
// limit to the lower, because after the lower one is kept the higher would change nothing and be
// skipped.
constexpr std::array<Change, 16> kGpuChanges = {{
    {K::LocalShadowMaps, 1024}, {K::Multisampling, 2},  {K::LocalShadows, 4},    {K::SunShadowMap, 2048},
    {K::ContactShading, 0},     {K::LocalShadowMaps, 512}, {K::LocalShadows, 2}, {K::Multisampling, 1},
    {K::SunShadowMap, 1024},    {K::SurfaceRelief, 0},  {K::Anisotropy, 4},      {K::LocalShadows, 1},
    {K::PostProcessing, 0},     {K::LocalLights, 4},    {K::SunShadowMap, 512},  {K::LocalLights, 2},
}};

// As above, the milder step of a kind comes first: character detail is capped at 1 before 0,
// foliage at 3 before 0.
constexpr std::array<Change, 5> kCpuChanges = {{
    {K::HeroDetail, 0},
    {K::CharacterDetail, 1},
    {K::Foliage, 3},
    {K::CharacterDetail, 0},
    {K::Foliage, 0},
}};

// The kinds without a parameter count as tried by kind alone.
bool tuning_same_try(const Change& a, const Change& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case K::ContactShading:
        case K::SurfaceRelief:
        case K::PostProcessing:
        case K::HeroDetail: return true;
        default: return a.limit == b.limit;
    }
}

template <class T>
void lower_to(T& value, uint32_t limit) {
    // The cast loses nothing: the limit is below a value that `T` already holds.
    if (value > limit) value = static_cast<T>(limit);
}

// max(x, 0) where a NaN fails the comparison and counts nothing.
float tuning_over(float ratio) {
    // A ratio of 1.2 gives 0.2, and anything within budget gives 0, so a fast scene cannot offset
    // a slow one in the sums.
    const float excess = ratio - 1.0f;
    return excess > 0.0f ? excess : 0.0f;
}

// Excesses are summed over the scenes as fractions of the budget, not milliseconds. `gpu_timed`
// holds only while no scene lacks GPU samples.
struct PassJudgement {
    float cpu = 0;
    float gpu = 0;
    float frame = 0;
    float total = 0;
    bool gpu_timed = true;
    bool met = false;
};

PassJudgement tuning_judge(std::span<const SceneResult> results, uint16_t target_fps, bool offscreen) {
    // At 60 FPS the budget is 16.67 ms, the CPU and GPU work must each stay within 14.17 ms, and
    // the frame interval may reach 18.67 ms.
    const float budget = 1000.0f / static_cast<float>(target_fps);
    const float work = 0.85f * budget;
    const float frame_limit = budget * 1.12f;
    PassJudgement j;
    // A pass without scenes never meets the target, although its excess is 0.
    j.met = !results.empty();
    for (const SceneResult& r : results) {
        const bool gpu_samples = r.gpu.samples > 0;
        j.cpu += tuning_over(r.cpu_work.p95_ms / work);
        j.gpu += tuning_over(r.gpu.p95_ms / work);
        // Offscreen, frame intervals stand in only for scenes that have no GPU samples; otherwise
        // they always count.
        if (!offscreen || !gpu_samples) j.frame += tuning_over(r.frame.p95_ms / frame_limit);
        if (!gpu_samples) j.gpu_timed = false;
        bool scene_met = r.frame.samples >= kWarmupFrames && r.cpu_work.p95_ms <= work;
        if (!offscreen)
            scene_met = scene_met && r.frame.p95_ms <= frame_limit && (!gpu_samples || r.gpu.p95_ms <= work);
        else
            scene_met = scene_met && (gpu_samples ? r.gpu.p95_ms <= work : r.frame.p95_ms <= frame_limit);
        // One scene over a limit fails the whole pass, however small the summed excess.
        if (!scene_met) j.met = false;
    }
    j.total = (j.cpu + j.gpu) + j.frame;
    return j;
}

}  // namespace

std::span<const Change> gpu_changes() { return kGpuChanges; }
std::span<const Change> cpu_changes() { return kCpuChanges; }

std::string Change::label() const {
    switch (kind) {
        case K::LocalShadowMaps: return format("Local shadow maps \u2264 {}", limit);
        case K::Multisampling: return format("MSAA \u2264 {}\u00d7", limit);
        case K::LocalShadows: return format("Local shadows \u2264 {}", limit);
        case K::SunShadowMap: return format("Sun/moon shadow map \u2264 {}", limit);
        case K::ContactShading: return "Contact shading off";
        case K::SurfaceRelief: return "Surface relief off";
        case K::Anisotropy: return format("Anisotropy \u2264 {}\u00d7", limit);
        case K::PostProcessing: return "Post-processing off";
        case K::LocalLights: return format("Local lights \u2264 {}", limit);
        case K::CharacterDetail: return limit == 0 ? "Character detail: Original" : "Character detail: Refined";
        case K::HeroDetail: return "High-detail heroes off";
        case K::Foliage: return limit == 0 ? "Foliage: Original" : "Foliage: Botanical";
    }
    return {};
}

void Change::apply(settings::Graphics& g, std::span<const uint32_t> sample_counts) const {
    switch (kind) {
        case K::LocalShadowMaps: lower_to(g.lighting.resolution, limit); break;
        case K::Multisampling: {
            // Picks the highest device count within both the current setting and the limit. With 8
            // samples set, a limit of 2 and device counts 1, 4 and 8, the result is 1; with no
            // count that low it also falls back to 1.
            const uint32_t ceiling = std::min(g.samples, limit);
            uint32_t chosen = 0;
            for (const uint32_t count : sample_counts)
                if (count <= ceiling) chosen = std::max(chosen, count);
            g.samples = chosen == 0 ? 1 : chosen;
            break;
        }
        case K::LocalShadows: lower_to(g.lighting.shadow_count, limit); break;
        case K::SunShadowMap: lower_to(g.lighting.directional.resolution, limit); break;
        case K::ContactShading: g.post.occlusion = 0; break;
        case K::SurfaceRelief: g.surface_detail = 0; break;
        case K::Anisotropy: lower_to(g.anisotropy, limit); break;
        case K::PostProcessing: g.post.enabled = false; break;
        case K::LocalLights: lower_to(g.lighting.count, limit); break;
        case K::CharacterDetail: lower_to(g.models.characters, limit); break;
        case K::HeroDetail: g.models.heroes = false; break;
        case K::Foliage: lower_to(g.models.foliage, limit); break;
    }
}

Tuner Tuner::make(std::vector<uint32_t> sample_counts, uint16_t target_fps, bool offscreen) {
    Tuner t;
    t.sample_counts = std::move(sample_counts);
    t.target_fps = target_fps;
    t.offscreen = offscreen;
    return t;
}

bool Tuner::advance(settings::Graphics& graphics, std::span<const SceneResult> results, uint64_t first) {
    const PassJudgement j = tuning_judge(results, target_fps, offscreen);
    bool accepted = false;
    std::string reason;
    // The first pass has nothing to compare with and becomes the baseline. A pass that meets the
    // target is kept without the 3% test.
    if (j.met || trials.empty()) {
        accepted = true;
        // With a best excess of 0.50, a pass must come in under 0.485 to be kept; a smaller gain
        // counts as noise and is reverted.
        reason = j.met ? "All scenes meet the target" : "Initial measurement";
    } else if (j.total < best_excess * 0.97f) {
        accepted = true;
        reason = "Reduced time over budget by at least 3%";
    } else {
        reason = "No clear improvement across the scenes; reverted";
    }
    // The trial is recorded before `current` is cleared, as its label comes from there, and before
    // `selected` is set to its index.
    trials.push_back(Trial{first, results.size(), current ? current->label() : std::string("Modern Ultra"), accepted,
                           j.total, std::move(reason)});
    if (accepted) {
        selected = trials.size() - 1;
        best = graphics;
        best_cpu_excess = j.cpu;
        best_gpu_excess = j.gpu;
        best_excess = j.total;
        met = j.met;
        gpu_timed = j.gpu_timed;
        // True only when both processors fit and just the frame intervals miss, where lower
        // quality would not help. It stays false offscreen, since frame excess there needs a scene
        // without GPU samples, which clears `gpu_timed`.
        presentation_limited = j.frame > 0.0f && j.gpu_timed && j.cpu == 0.0f && j.gpu == 0.0f;
    }
    // Undoes a rejected change; after an accepted one both sides are already equal.
    graphics = best;
    current.reset();
    if (met || presentation_limited.value_or(false)) return false;

    std::vector<std::span<const Change>> lists;
    // The busier processor's list goes first. When the CPU leads, GPU changes are added only if
    // the GPU is over budget or was not fully timed; a tie starts with the GPU.
    if (best_cpu_excess > best_gpu_excess) {
        lists.push_back(kCpuChanges);
        if (best_gpu_excess > 0.0f || !gpu_timed) lists.push_back(kGpuChanges);
    } else {
        lists.push_back(kGpuChanges);
        lists.push_back(kCpuChanges);
    }
    for (const std::span<const Change> list : lists) {
        for (const Change& change : list) {
            if (std::any_of(tried.begin(), tried.end(), [&](const Change& t) { return tuning_same_try(t, change); }))
                continue;
            settings::Graphics changed = best;
            change.apply(changed, sample_counts);
            // A change with no effect on `best` would waste a pass. It is not marked as tried, so
            // it is looked at again next time.
            if (changed == best) continue;
            // Each further pass uses up one entry for good, so with 16 GPU and 5 CPU changes the
            // tuning ends after at most 21 of them.
            tried.push_back(change);
            current = change;
            graphics = changed;
            return true;
        }
    }
    return false;
}

std::string Tuner::label(size_t trials_so_far, const std::optional<Change>& change) {
    if (!change) return "Modern Ultra";
    // The number is that of the pass about to run: with the baseline done, the first change shows
    // as "Trial 2".
    return format("Trial {} \u00b7 {}", trials_so_far + 1, change->label());
}

std::string Tuner::note() const {
    std::string note;
    if (met)
        note = "Validated every scene with measured timing headroom. Kept only adjustments that helped on this device.";
    else if (presentation_limited.value_or(false))
        note = "CPU/GPU work fits the budget, but observed frames miss the target. Kept visual quality; check display "
               "refresh, compositor or browser pacing.";
    else
        note = "The target was not reached. Kept the best measured configuration; try a lower resolution or frame "
               "target, and close background workloads.";
    // The timing remarks are added to any of the three outcomes, and a timed interactive run gets
    // neither.
    if (gpu_timed && offscreen)
        note += " Offscreen selection uses CPU/GPU work, not serialized frame intervals; confirm interactive frame "
                "pacing in the game.";
    else if (!gpu_timed)
        note += " GPU timestamps unavailable: selection uses observed frames and CPU work; display limits can hide GPU "
                "improvements.";
    note += " Artwork, weather, hair/cloth, interpolation, modern water and gameplay are preserved. Re-run after "
            "changing resolution, artwork or hardware.";
    return note;
}

}  // namespace morvek_pc::host::benchmark::tuning
