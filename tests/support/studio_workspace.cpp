#include "tests/support/studio_workspace.h"

#include <gtest/gtest.h>

#include "assets/format.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/trial_files.h"

namespace morvek_test {

const morvek_assets::game::GameAssets& studio_disc() {
    static const morvek_assets::game::GameAssets assets = [] {
        TrialFiles trial;
        for (int t = 1; t < 12; ++t)
            for (const char* ext : {"LND", "TPD"})
                trial.volume[morvek_assets::format("TRIAL/THEME/THEME{}.{}", t, ext)] =
                    trial.volume.at(morvek_assets::format("TRIAL/THEME/THEME0.{}", ext));
        DravelDisc game;
        catalog::poke(game.main, catalog::sample());
        trial.install(game);
        return game.open(game.files()).value();
    }();
    return assets;
}

StudioWorkspace::StudioWorkspace(bool entered)
    : editor(morvek_pc::level_editor::Editor::create(dir / "level-studio.json")) {
    if (!entered) return;
    const morvek_assets::Status status = editor.enter(studio_disc());
    if (!status.ok()) ADD_FAILURE() << "enter: " << status.error();
}

}  // namespace morvek_test
