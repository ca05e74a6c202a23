// The open project leaving as a file and a file's bytes becoming the open
// project, the current work kept in the library first.
#include <string>
#include <utility>

#include "assets/game/game_assets.h"
#include "assets/json_pull.h"
#include "pc/level_editor/editor.h"
#include "pc/startup/dialogs.h"
#include "pc/storage.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Status;
namespace mission = morvek_assets::trial::mission;

namespace {

// A project file is JSON: "{" after optional white space, with or without a
// byte-order mark before it.
bool is_project(morvek_assets::ByteSpan bytes) {
    for (const uint8_t byte : morvek_assets::codec::without_byte_order_mark(bytes)) {
        if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ') continue;
        return byte == '{';
    }
    return false;
}

}  // namespace

Status Editor::export_file(bool retail_only) {
    // 1. An encoding failure returns before any dialog.
    morvek_assets::Bytes bytes;
    std::string extension, suggested;
    if (retail_only) {
        if (project.campaign) return fail("Campaign maps need a Studio project; retail .msn only supports tile challenges");
        bytes = MORVEK_TRY(project.mission.encode());
        extension = "msn";
        suggested = "mission.msn";
    } else {
        bytes = MORVEK_TRY(project.encode());
        extension = "morvek";
        suggested = "mission.morvek";
    }
    // 2.
    const auto chosen = MORVEK_TRY(startup::native_dialogs().save_file("", {"Morvek mission", {extension}}, suggested));
    // 3.
    if (!chosen) return {};
    // 4.
    return storage::atomic_write(*chosen, bytes);
}

Status Editor::import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc) {
    // 1-3.
    project::Project imported;
    if (is_project(bytes))
        imported = MORVEK_TRY(project::Project::decode(bytes));
    else
        imported = new_project(MORVEK_TRY(mission::Mission::decode(bytes)));
    // 4.
    MORVEK_TRY(save(true));
    // 5.
    MORVEK_TRY(select(std::move(imported), disc));
    // 6.
    status = "Imported project; previous work is saved in the library";
    return {};
}

}  // namespace morvek_pc::level_editor
