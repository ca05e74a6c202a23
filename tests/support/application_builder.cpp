#include "tests/support/application_builder.h"

#include "pc/storage.h"
#include "tests/support/files.h"

namespace morvek_test {

ApplicationBuilder::ApplicationBuilder()
    : env({{"HOME", home.path().string()},
           {"XDG_CONFIG_HOME", (home / "config").string()},
           {"XDG_DATA_HOME", (home / "data").string()},
           {"APPDATA", std::nullopt},
           {"LOCALAPPDATA", std::nullopt},
           {"MORVEK_MODEL_DIR", std::nullopt}}) {
    for (const auto& file : morvek_pc::storage::UserFile::all()) env.set(std::string(file.variable()), std::nullopt);
    options.mission = MissionKit::kMission;
}

void ApplicationBuilder::write_settings(std::string_view text) const {
    std::filesystem::create_directories(config());
    write_text(settings_file(), std::string(text));
}

morvek_assets::Result<std::unique_ptr<morvek_pc::window::Application>> ApplicationBuilder::build() {
    auto assets = MORVEK_TRY(kit.game_assets());
    return morvek_pc::window::Application::create(std::move(assets), options, disc_path, record_path, showcase,
                                                  startup, clock.clock());
}

}  // namespace morvek_test
