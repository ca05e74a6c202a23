#include "pc/startup/supported_build.h"

#include "pc/startup/profile.h"
#include "pc/storage/storage.h"

namespace morvek_pc::startup {

namespace fs = std::filesystem;

namespace {

// The per-user profile's path when the file exists; nothing when it does not
// or when no per-user folder can be named.
std::optional<fs::path> user_profile(storage::UserFile file) {
    const auto path = storage::UserFile::path(file);
    std::error_code ec;
    if (!path.ok() || !fs::exists(*path, ec)) return std::nullopt;
    return *path;
}

// A variable that names a profile which is not there: the shipped
// profile's message would otherwise name only the shipped file.
std::string missing_named(storage::UserFile file) {
    const std::optional<fs::path> named = storage::path_variable(file.variable());
    std::error_code ec;
    if (!named || fs::exists(*named, ec)) return {};
    return "; " + std::string(file.variable()) + " names " + named->string() + ", which does not exist";
}

// Where no edition can be verified, the message says how to record one.
constexpr std::string_view kMorvek2Hint = "; to play your own copy, record its profile with: ";

}  // namespace

morvek_assets::Result<fs::path> data_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return morvek_assets::fail("Cannot find the program's own folder: " + ec.message());
    return exe.parent_path() / "data";
}

morvek_assets::Result<morvek_assets::game::BuildProfile> supported_build() {
    const fs::path folder = MORVEK_TRY(data_folder());
    auto shipped = morvek_assets::game::BuildProfile::load(folder / std::string(morvek_assets::game::kProfileFileName));
    if (shipped.ok() && configured(*shipped)) return shipped;
    // The program's own digests come first; one the user recorded stands in
    // while it has none.
    if (const auto user = user_profile(storage::UserFile::Profile)) return morvek_assets::game::BuildProfile::load(*user);
    if (shipped.ok()) shipped->origin += missing_named(storage::UserFile::Profile);
    return shipped;
}

morvek_assets::Result<morvek_assets::morvek2::BuildProfile> morvek2_supported_build() {
    const fs::path folder = MORVEK_TRY(data_folder());
    auto shipped =
        morvek_assets::morvek2::BuildProfile::load(folder / std::string(morvek_assets::morvek2::kProfileFileName));
    const auto user = user_profile(storage::UserFile::M2Profile);
    if (!user && !shipped.ok()) return shipped;
    morvek_assets::morvek2::BuildProfile chosen =
        user ? MORVEK_TRY(morvek_assets::morvek2::BuildProfile::load(*user)) : std::move(*shipped);
    // Edition by edition, as each is recorded from its own disc.
    if (user && shipped.ok())
        for (const auto edition : {morvek_assets::morvek2::edition::Edition::Europe,
                                   morvek_assets::morvek2::edition::Edition::Japan})
            if (shipped->proof(edition).executable_digest) chosen.proof(edition) = shipped->proof(edition);
    if (!user) chosen.origin += missing_named(storage::UserFile::M2Profile);
    if (!chosen.europe.executable_digest || !chosen.japan.executable_digest)
        chosen.origin += std::string(kMorvek2Hint) + profile::save_command(std::nullopt);
    return chosen;
}

bool configured(const morvek_assets::game::BuildProfile& profile) {
    return profile.main_exe.sha256 && profile.data_vol.sha256 && profile.data_vol.size && profile.menu_exe.sha256 &&
           profile.menu_exe.size && profile.ending_exe.sha256 && profile.ending_exe.size;
}

std::string unconfigured_message(const morvek_assets::game::BuildProfile& profile,
                                 const std::optional<fs::path>& disc) {
    return profile.not_configured().message +
           "\nThe program holds no digests of the supported build, so no disc can be verified. To play your own "
           "copy of Kelvash Dravel, record its profile once; it is kept in your configuration folder, which a "
           "new build leaves alone:\n" +
           profile::save_command(disc);
}

}  // namespace morvek_pc::startup
