#include "tests/support/kit_replay.h"

#include "tests/support/files.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"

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

const char* const kKitTraceInputs =
    "# The kit's full-cast mission for 3,000 updates: morvek-pc replay dravel.cue trace.txt --mission 3\n"
    "90 0x1000\n"      // forward
    "40 0x3000\n"      // forward and right
    "10 0\n"
    "4 0x0040\n"       // jump
    "60 0x1000\n"
    "6 0x0080\n"       // attack
    "20 0\n"
    "6 0x0080\n"
    "30 0x9000\n"      // forward and left
    "8 0x0020\n"
    "50 0x4000\n"      // back
    "5 0x0010\n"
    "40 0x1000\n"
    "12 0x0004\n"      // shoulder buttons
    "12 0x0008\n"
    "6 0x0001\n"
    "6 0x0002\n"
    "80 0x2000\n"      // right
    "4 0x0040\n"
    "100 0x1000\n"
    "3 0x0080\n"
    "3 0\n"
    "3 0x0080\n"
    "3 0\n"
    "3 0x0080\n"
    "150 0\n"          // rest
    "200 0x1000\n"
    "60 0x8000\n"
    "200 0x1000\n"
    "4 0x1040\n"       // a running jump
    "120 0x3000\n"
    "10 0x0080\n"
    "300 0x1000\n"
    "60 0x6000\n"
    "250 0x1000\n"
    "30 0x0020\n"
    "400 0x9000\n"
    "8 0x0080\n"
    "604 0\n";

KitReplayFiles write_kit_replay(const std::filesystem::path& folder, bool movies) {
    // The library variant: a body choice on the written disc loads the
    // appearance library.
    MissionKit kit(true);
    kit.library = true;
    DravelDisc disc = kit.dravel();
    if (movies) {
        for (const MovieFile& m : {MovieFile{"MORVEK/MOVIE/OPEN06.STR", 1878}, MovieFile{"MORVEK/MOVIE/TRAINING.STR", 246}})
            disc.extra_sectors[m.path] = movie_sectors(m);
        disc.add_asset("ANIM/ENGLISH/STAGE14V.CAD", CadBuilder()
                                                       .wait(30)
                                                       .text("NINJA TRAINING")
                                                       .wait(90)
                                                       .text("WATCH AND LEARN")
                                                       .wait(150)
                                                       .blank()
                                                       .wait(0)
                                                       .bytes());
    }
    const auto files = disc.files();
    KitReplayFiles out;
    out.cue = disc.write(folder, files, SectorFormat::Mode2, "dravel").cue;
    out.profile_json = DravelDisc::profile_json(files);
    out.profile = folder / "supported-build.json";
    write_text(out.profile, out.profile_json);
    out.inputs = folder / "run.txt";
    write_text(out.inputs, kKitSampleInputs);
    out.trace_inputs = folder / "trace.txt";
    write_text(out.trace_inputs, kKitTraceInputs);
    return out;
}

}  // namespace morvek_test
