#include "assets/morvek2/moves.h"

#include <algorithm>

#include "assets/format.h"

namespace morvek_assets::morvek2 {
namespace {

bool striking(size_t part) {
    return std::find(kStrikingParts.begin(), kStrikingParts.end(), part) != kStrikingParts.end();
}

bool within(int16_t value, int16_t low, int16_t high) { return value >= low && value <= high; }

bool attack_fits(const Move& move, int16_t motion) {
    const motion::Clip& clip = move.clip;
    const weapon::Attack& hit = move.attack;
    const int16_t frames = clip.duration;
    if (clip.id != motion || hit.clip != motion) return false;
    if (!within(frames, 1, kMaxMoveFrames) || clip.bones.size() != kMoveBones) return false;
    if (!striking(move.part)) return false;
    if (move.secondary_part && (!striking(*move.secondary_part) || *move.secondary_part == move.part)) return false;
    if (!within(hit.power, 1, 100)) return false;
    if (hit.end > frames || hit.start < 1 || hit.start >= hit.end) return false;
    if (!within(hit.combo, 0, frames) || !within(hit.steering, 0, frames)) return false;
    return hit.trail_start == 0 && hit.trail_end == 0;
}

bool track_fits(const std::vector<motion::Key>& keys, int16_t frames) {
    if (keys.empty() || keys.size() > kMaxMoveTrackKeys) return false;
    if (keys.front().time != 0) return false;
    if (!within(keys.back().time, frames, kMaxMoveKeyTime)) return false;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time <= keys[i - 1].time) return false;
    return true;
}

bool tracks_fit(const motion::Clip& clip) {
    if (!track_fits(clip.root, clip.duration)) return false;
    return std::all_of(clip.bones.begin(), clip.bones.end(),
                       [&](const auto& bone) { return track_fits(bone, clip.duration); });
}

}  // namespace

Status Moves::validate() const {
    if (format != kBrennomarFormat || attacks.size() != kBrennomarMoves) return fail("Not a supported Brennomar moveset");
    for (size_t k = 0; k < kBrennomarMoves; ++k) {
        const int16_t motion = kBrennomarMotions[k];
        const uint16_t number = uint16_t(motion);
        if (!attack_fits(attacks[k], motion)) return fail(morvek_assets::format("Invalid Brennomar attack 0x{:x}", number));
        if (!tracks_fit(attacks[k].clip))
            return fail(morvek_assets::format("Invalid Brennomar motion track 0x{:x}", number));
    }
    return {};
}

}  // namespace morvek_assets::morvek2
