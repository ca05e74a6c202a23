/*
 * Holds an editable game in memory and turns it into files, a matching profile and a disc image.
 * files() renders the stages and builders into bytes, and the profile, image and opened game are
 * made from those bytes. Edits to the stages or builders after files() therefore need another
 * files() call, while extra files and sectors are read directly when iso() runs.
 */
#include "tests/support/dravel_disc.h"

#include "assets/game/stage.h"
#include "assets/sha256.h"
#include "tests/support/math_tables.h"
#include "tests/support/pattern.h"

namespace morvek_test {

namespace game = morvek_assets::game;

DravelDisc::DravelDisc() {
    for (int32_t i = 0; i < int32_t(game::kStageCount); ++i) {
        DravelStage s;
        s.mission = i;
        s.title = i == 0 ? "Training" : "Mission " + std::to_string(i);
        const std::string folder = (i < 10 ? "ST0" : "ST") + std::to_string(i);
        s.folder_path = "\\DATA\\STAGE\\" + folder + "\\";
        s.focus = {1000 * i, -250 * i, 3000 - 10 * i};
        s.param = 9 + i;  // the reward item slots 9 to 19
        // Starts at -2, so the table holds negative values as well.
        s.aux = int16_t(i - 2);
        stages.push_back(std::move(s));
    }
    plant_math_tables(main, synthetic_math_tables());

    volume.directory("K:/WORK/CDIMAGE");
    // Ends the recursion in directory_for, which would call itself with "" forever without this
    // entry. It must be in place before the first add_asset.
    directories_[""] = 0;
    // Each file has its own length, 100 bytes for stage 0 and 101 for stage 1, so files of
    // different stages can be told apart.
    for (size_t i = 0; i < stages.size(); ++i)
        add_asset("STAGE/" + game::folder_of(stages[i].folder_path) + "/TEST.BIN", pattern_bytes(100 + i, uint32_t(i)));

    menu.poke_text(0x80010000, "MENU").extend_to(0x80018000);
    ending.poke_text(0x80010000, "ENDING").extend_to(0x80014000);
}

// Returns the record of a folder, making missing parents first because a child is named by its
// parent's record number. For "STAGE/ST03", "@0:STAGE" is added under the root, then ST03 under
// the record that returned. The map keeps a folder from being added twice.
size_t DravelDisc::directory_for(const std::string& path) {
    if (auto it = directories_.find(path); it != directories_.end()) return it->second;
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t parent_record = directory_for(parent);
    const size_t record = volume.directory("@" + std::to_string(parent_record) + ":" + name);
    directories_[path] = record;
    return record;
}

void DravelDisc::add_asset(const std::string& short_path, Bytes data) {
    const size_t slash = short_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : short_path.substr(0, slash);
    const std::string name = slash == std::string::npos ? short_path : short_path.substr(slash + 1);
    volume.file("@" + std::to_string(directory_for(folder)) + ":" + name, std::move(data));
}

DravelDisc::Files DravelDisc::files() const {
    // Works on a copy, so main keeps only the test's own pokes and repeated calls start afresh.
    // The stage table is written last and overrides pokes at the same addresses.
    ExeBuilder exe = main;
    uint32_t text = kStageTextAddress;
    auto put_text = [&](const std::string& s) {
        const uint32_t at = text;
        exe.poke_text(at, s);
        // Counts the NUL and rounds up to a multiple of 4: "Training" takes 8 + 1 = 9 bytes, so
        // the next text starts 12 bytes on.
        text += uint32_t(s.size() + 1 + 3) & ~3u;
        return at;
    };
    // Stages beyond the table's size are left out. With fewer stages, the remaining records keep
    // whatever main holds there.
    for (size_t i = 0; i < stages.size() && i < game::kStageCount; ++i) {
        const DravelStage& s = stages[i];
        const uint32_t record = game::kStageTableAddress + uint32_t(game::kStageRecordSize * i);
        exe.poke_u32(record, uint32_t(s.mission));
        // The record stores the RAM address of the text, not the text itself. The three focus
        // words follow at offsets 12, 16 and 20.
        exe.poke_u32(record + 4, put_text(s.title));
        exe.poke_u32(record + 8, put_text(s.folder_path));
        for (size_t k = 0; k < 3; ++k) exe.poke_u32(record + 12 + 4 * uint32_t(k), uint32_t(s.focus[k]));
        exe.poke_u32(record + 24, uint32_t(s.param));
        exe.poke_i16(game::kStageAuxAddress + 2 * uint32_t(i), s.aux);
    }
    return Files{exe.build(), volume.build(), menu.build(), ending.build(), trial};
}

game::BuildProfile DravelDisc::profile(const Files& f) {
    namespace sha = morvek_assets::sha256;
    game::BuildProfile p;
    p.main_exe.sha256 = sha::hex_digest(f.main);
    p.data_vol = {f.data_vol.size(), sha::hex_digest(f.data_vol)};
    p.menu_exe = {f.menu.size(), sha::hex_digest(f.menu)};
    p.ending_exe = {f.ending.size(), sha::hex_digest(f.ending)};
    // An empty trial leaves the profile's entry unset, just as iso() then adds no TRIAL.EXE.
    if (!f.trial.empty()) p.trial_exe = game::VerifiedFile{f.trial.size(), sha::hex_digest(f.trial)};
    p.origin = "test profile";
    return p;
}

std::string DravelDisc::profile_json(const Files& files) { return profile(files).json_text(); }

BuiltIso DravelDisc::iso(const Files& f) const {
    IsoBuilder b;
    b.volume_id("DRAVEL");
    b.add("MORVEK/MAIN.EXE", f.main);
    b.add("MORVEK/DATA.VOL", f.data_vol);
    b.add("MORVEK/MENU.EXE", f.menu);
    b.add("MORVEK/ENDING.EXE", f.ending);
    if (!f.trial.empty()) b.add("MORVEK/TRIAL.EXE", f.trial);
    for (const auto& [path, data] : extra_files) b.add(path, data);
    for (const auto& [path, sectors] : extra_sectors) b.add_sectors(path, sectors);
    return b.build_iso();
}

morvek_assets::Result<game::GameAssets> DravelDisc::open(const Files& files) const {
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(iso(files).image);
    auto disc = MORVEK_TRY(morvek_assets::disc::Disc::detect(std::move(source)));
    // The profile comes from the same bytes as the image, so the digests agree with what is on the
    // disc. Extra files have no entry in it.
    return game::GameAssets::open(std::move(disc), profile(files));
}

WrittenDisc DravelDisc::write(const std::filesystem::path& folder, const Files& files, SectorFormat format,
                              const std::string& stem) const {
    return write_disc(folder, iso(files), format, stem);
}

}  // namespace morvek_test
