// A Level Studio workspace over a synthetic main-game disc carrying the
// mission editor's files (every theme a copy of theme 0) and the music
// catalog, its library file in a temporary folder. Shared by the studio's
// workspace, window and benchmark code.
//
//     morvek_test::StudioWorkspace w;          // entered: "New mission", no file yet
//     w.editor.project.mission.title = "Keep";
//     ASSERT_TRUE(w.editor.persist().ok());    // writes w.library()
//     morvek_test::StudioWorkspace fresh(false);  // created, not entered
#pragma once

#include <filesystem>

#include "assets/game/game_assets.h"
#include "pc/level_editor/editor.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// The disc, opened once.
const morvek_assets::game::GameAssets& studio_disc();

struct StudioWorkspace {
    explicit StudioWorkspace(bool entered = true);

    std::filesystem::path library() const { return dir / "level-studio.json"; }

    TempDir dir;
    morvek_pc::level_editor::Editor editor;
};

}  // namespace morvek_test
