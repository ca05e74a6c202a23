/*
 * Decodes the executable's tables once, then loads the stages for both heroes and puts their
 * models and motion tracks through the pose and sampling code. The computed poses and samples are
 * thrown away, since only a failure matters. One executable and one motion basis serve the whole
 * run. Lines already written stay in the stream when a later mission fails.
 */
#include "pc/session/audit.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/executable.h"
#include "assets/executable_tables.h"
#include "assets/stage/mission_assets.h"
#include "core/motion/pose.h"
#include "core/motion/sampling.h"

namespace morvek_pc::session {

namespace {

using morvek_assets::Status;
using morvek_assets::stage::MissionAssets;

// Stages are numbered 0 to 10, so with two heroes a full run loads 22 missions.
constexpr size_t kStages = 11;
// A name's position is the hero number given to the loader, so the order matters.
constexpr std::array<std::string_view, 2> kHeroes = {"Vendaryo", "Quira"};
constexpr uint32_t kLayout = 1;
constexpr int8_t kNormalOutfit = 0;

// Every model posed once, every non-empty track of every clip sampled from
// frame 0 to its last frame.
Status exercise(const MissionAssets& mission, const morvek_core::motion::Basis& basis) {
    namespace motion = morvek_core::motion;
    // The model number is not needed; the cast to void keeps the compiler from warning about it.
    for (const auto& [number, parts] : *mission.models) {
        (void)number;
        MORVEK_TRY(motion::Pose::create(parts));
    }
    const auto sample = [&](std::span<const morvek_assets::motion::Key> track, int16_t end) -> Status {
        if (track.empty()) return {};
        // The counter is wider than `end` so that it can pass 32767, the largest int16_t, and end
        // the loop. With `end` 3, frames 0, 1, 2 and 3 are sampled.
        for (int32_t frame = 0; frame <= end; ++frame)
            MORVEK_TRY(motion::sample_with(track, int16_t(frame), end, basis, motion::evaluate));
        return {};
    };
    for (const auto& clip : *mission.motions) {
        // The root track and the bone tracks share the clip's duration as their last frame.
        MORVEK_TRY(sample(clip.root, clip.duration));
        for (const auto& bone : clip.bones) MORVEK_TRY(sample(bone, clip.duration));
    }
    return {};
}

}  // namespace

Status audit(const morvek_assets::game::GameAssets& assets, std::ostream& out) {
    using morvek_assets::executable::Executable;
    const auto executable = MORVEK_TRY(Executable::create(assets.main_executable()));
    const auto math = MORVEK_TRY(executable.math_tables());
    const auto characters = MORVEK_TRY(executable.characters_at(morvek_assets::executable::kCharacterTableAddress));
    const auto commands = MORVEK_TRY(executable.commands());
    out << characters.size() << " characters, " << commands.size() << " command patterns\n";
    for (size_t stage = 0; stage < kStages; ++stage) {
        for (uint16_t hero = 0; hero < kHeroes.size(); ++hero) {
            const auto mission =
                MORVEK_TRY(MissionAssets::load_equipped(assets, executable, stage, hero, kLayout,
                                                        morvek_assets::script::Language::English, kNormalOutfit));
            MORVEK_TRY(exercise(mission, math.motion_basis));
            out << mission.stage.title << ' ' << kHeroes[hero] << ": " << mission.triangle_count() << " triangles, "
                << mission.enemies.size() << " enemies, " << mission.motions->size() << " clips\n";
        }
    }
    return {};
}

}  // namespace morvek_pc::session
