// The main game's record of how many bytes of GPU packets the console
// renderer would have built in the current update, and the value sampled
// from it once a second. The actor activation reads the sample to decide how
// many actors stay active, so the whole count must match the console's.
//
// Per update the owner sets `step` and clears `bytes`, and calls
// begin_counts() before the first count; unless the update is skipped it
// sets `far` and adds the scenery's count; it adds the other models' counts,
// calls effects() after the effect table's step and finish() at the end.
//
// The game reads the total only on a sampling update, so the others leave
// the models uncounted (everything else they do is done) unless a host that
// reads every update's total asks for all (`Counting::every_update`).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "core/packets.h"

namespace morvek_core::drawing {

using morvek_assets::Status;
using morvek_assets::stage::MissionAssets;

enum class Step : uint8_t {
    Normal = 0,
    Skipped = 1,    // the scenery is not counted
    AfterLoad = 2,  // counted, but no sample is taken
};
MORVEK_ENUM_NAMES(Step, "Normal", "Skipped", "AfterLoad")

std::string_view debug_text(Step step);

inline constexpr uint32_t kSampleLimit = 65536;
inline constexpr uint32_t kSampleInterval = 30;
// Numbered models of the mission drawn by the effects.
inline constexpr uint32_t kShadowModel = 25;
inline constexpr uint32_t kHookModel = 26;

// The bytes each shadow of the effect table's output adds, remembered by
// its place in the list and everything that decides them: its ground point,
// tilt and size, the camera, the shadow model and the tables its model and
// turn come from. A standing cast leaves the same shadows under a camera at
// rest. Never saved and changes no result: equal to any other memo, a copy
// starts empty, and a failed count is not kept.
class ShadowMemo {
public:
    ShadowMemo() = default;
    ShadowMemo(const ShadowMemo&) {}
    ShadowMemo& operator=(const ShadowMemo&) { return *this; }
    bool operator==(const ShadowMemo&) const { return true; }

    // Shadows further down the list are always counted.
    static constexpr size_t kShadows = 256;

    // The tables the next look-ups are made under; a change forgets all.
    void use(const std::shared_ptr<const void>& models, const std::shared_ptr<const void>& math);
    // The bytes shadow `k` added when it was last drawn with these inputs.
    std::optional<uint32_t> bytes(size_t k, const effects::Shadow& s, const void* model,
                                  const math::Matrix& camera) const;
    void keep(size_t k, const effects::Shadow& s, const void* model, const math::Matrix& camera, uint32_t bytes);

private:
    struct Entry {
        bool set = false;
        const void* model = nullptr;
        math::Matrix camera;
        math::Vector3<int32_t> position{};
        std::array<int16_t, 3> params{};
        int32_t size = 0;
        uint32_t bytes = 0;
    };
    std::shared_ptr<const void> models_, math_;
    std::vector<Entry> entries_;
};

// Whether the models' packets are counted. Not state: never saved and equal
// in every record, so a restored game counts as its host asks again.
struct Counting {
    bool every_update = false;  // set by hosts that read each update's total
    bool now = true;            // this update's models are counted
    bool operator==(const Counting&) const { return true; }
};

struct Drawing {
    Step step = Step::Normal;
    // Far flag of the last counted model pass: set for the scenery, and to a
    // rope hook's flag when a hook is counted.
    bool far = false;
    // This update's packet bytes (wrapping); 0 once an uncounted update
    // finishes.
    uint32_t bytes = 0;
    uint32_t sampled = 0;  // `bytes` at the last sampling update, at most 65,536
    packets::Subdivision subdivision = packets::kGameSubdivision;
    Counting counting;

    // Whether finish() at this mission clock takes the sample.
    bool samples(int32_t counter) const { return counter % int32_t(kSampleInterval) == 0 && step == Step::Normal; }
    // Decides whether this update counts, from `step` and the clock that
    // finish() will be given.
    void begin_counts(int32_t counter) { counting.now = counting.every_update || samples(counter); }
    bool counted() const { return counting.now; }
    // Adds the TMD count of `g` seen under `m` where this update counts.
    Status tmd(const packets::Geometry& g, const math::Matrix& m, bool far_rule);

    // Adds the shadows, ropes, sprites, fades and texture moves of the
    // effect table's output, seen through the camera's view matrix.
    // A memo, where given, remembers what each shadow added.
    Status effects(const effects::Effects& output, const MissionAssets& assets, const math::Math& math,
                   const math::Matrix& camera, ShadowMemo* shadows = nullptr);

    // Takes the sample on every 30th update of kind Normal; an uncounted
    // update's `bytes` becomes 0.
    void finish(int32_t counter);

    MORVEK_FIELDS(step, far, bytes, sampled, subdivision)
    bool operator==(const Drawing&) const = default;
};
MORVEK_CODEC_COMPILED(Drawing)

}  // namespace morvek_core::drawing
