#include "tests/support/morvek2_disc.h"

#include "assets/morvek2/volume.h"
#include "assets/sha256.h"
#include "pc/source/disc_source.h"
#include "tests/support/pattern.h"

namespace morvek_test {

namespace morvek2 = morvek_assets::morvek2;

std::string morvek2_system_cnf(Edition edition) {
    return "BOOT = cdrom:\\" + std::string(morvek2::edition::boot_name(edition)) +
           ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n";
}

Morvek2Disc::Morvek2Disc(Edition e)
    : edition(e), system_cnf(morvek2_system_cnf(e)), module(pattern_bytes(0x9000, 0x4D32 + uint32_t(e))) {
    game.poke_text(ExeBuilder::kDefaultLoad, e == Edition::Europe ? "MORVEK2 EUROPE" : "MORVEK2 JAPAN")
        .extend_to(ExeBuilder::kDefaultLoad + 0x4000);
}

Morvek2Disc::Files Morvek2Disc::files() const {
    Morvek2Volume v = volume;
    v.add(std::string(morvek2::volume::kModuleFolder), std::string(morvek2::volume::kModuleName), module);
    return Files{Bytes(system_cnf.begin(), system_cnf.end()), game.build(), morvek2_volume(v)};
}

morvek2::BuildProfile Morvek2Disc::profile(const Files& f) const {
    morvek2::BuildProfile p;
    p.proof(edition) = {morvek_assets::sha256::hex_digest(f.game_exe), morvek_assets::sha256::hex_digest(module),
                        volume.identity};
    p.origin = "test profile";
    return p;
}

BuiltIso Morvek2Disc::iso(const Files& f) const {
    IsoBuilder b;
    b.volume_id(edition == Edition::Europe ? "MORVEK2_EU" : "MORVEK2_JP");
    b.add("SYSTEM.CNF", f.system_cnf);
    b.add("MORVEK2/GAME.EXE", f.game_exe);
    b.add("MORVEK2/VOLUME.DAT", f.volume_dat);
    for (const auto& [path, data] : extra_files) b.add(path, data);
    return b.build_iso();
}

morvek2::DiscInput Morvek2Disc::input(const Files& f) const {
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(iso(f).image);
    return {morvek_assets::disc::Disc::detect(std::move(source)).value(), profile(f)};
}

WrittenDisc Morvek2Disc::write(const std::filesystem::path& folder, const Files& f, SectorFormat format,
                               const std::string& stem) const {
    return write_disc(folder, iso(f), format, stem);
}

morvek_assets::Result<morvek2::DiscInput> Morvek2Disc::open(const WrittenDisc& disc, const Files& f) const {
    auto opened = MORVEK_TRY(morvek_pc::source::platform::open_disc(disc.cue));
    return morvek2::DiscInput{std::move(opened), profile(f)};
}

}  // namespace morvek_test
