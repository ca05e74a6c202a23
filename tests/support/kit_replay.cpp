#include "tests/support/kit_replay.h"

#include "tests/support/files.h"
#include "tests/support/mission_kit.h"

namespace morvek_test {

const char* const kKitSampleInputs =
    "# The kit's full-cast mission: morvek-pc replay dravel.cue run.txt --mission 3\n"
    "30 0x1000\n"
    "20 0x3000\n"
    "5 0\n"
    "3 0x0040\n"
    "12 0x1000\n"
    "4 0x0080\n"
    "6 0x4000\n"
    "10 0000\n";

KitReplayFiles write_kit_replay(const std::filesystem::path& folder) {
    const DravelDisc disc = MissionKit(true).dravel();
    const auto files = disc.files();
    KitReplayFiles out;
    out.cue = disc.write(folder, files, SectorFormat::Mode2, "dravel").cue;
    out.profile_json = DravelDisc::profile_json(files);
    out.profile = folder / "supported-build.json";
    write_text(out.profile, out.profile_json);
    out.inputs = folder / "run.txt";
    write_text(out.inputs, kKitSampleInputs);
    return out;
}

}  // namespace morvek_test
