#include "pc/startup/supported_build.h"

namespace morvek_pc::startup {

morvek_assets::Result<std::filesystem::path> data_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return morvek_assets::fail("Cannot find the program's own folder: " + ec.message());
    return exe.parent_path() / "data";
}

morvek_assets::Result<morvek_assets::game::BuildProfile> supported_build() {
    const std::filesystem::path folder = MORVEK_TRY(data_folder());
    return morvek_assets::game::BuildProfile::load(folder / std::string(morvek_assets::game::kProfileFileName));
}

morvek_assets::Result<morvek_assets::morvek2::BuildProfile> morvek2_supported_build() {
    const std::filesystem::path folder = MORVEK_TRY(data_folder());
    return morvek_assets::morvek2::BuildProfile::load(folder / std::string(morvek_assets::morvek2::kProfileFileName));
}

bool configured(const morvek_assets::game::BuildProfile& profile) {
    return profile.main_exe.sha256 && profile.data_vol.sha256 && profile.data_vol.size && profile.menu_exe.sha256 &&
           profile.menu_exe.size && profile.ending_exe.sha256 && profile.ending_exe.size;
}

std::string unconfigured_message(const morvek_assets::game::BuildProfile& profile) {
    return profile.not_configured().message +
           "\nThe file must hold the SHA-256 digests of the supported disc's MORVEK/MAIN.EXE, MORVEK/DATA.VOL, "
           "MORVEK/MENU.EXE and MORVEK/ENDING.EXE and the sizes of the last three; the README describes its "
           "format. No disc can be verified until it does.";
}

}  // namespace morvek_pc::startup
