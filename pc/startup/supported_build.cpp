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

}  // namespace morvek_pc::startup
