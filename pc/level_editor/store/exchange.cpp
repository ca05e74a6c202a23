// The open project leaving as a file and a file's bytes becoming the open
// project, the current work kept in the library first.
#include <string>
#include <string_view>
#include <utility>

#include "assets/game/game_assets.h"
#include "assets/json_pull.h"
#include "pc/level_editor/editor.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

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

// Longest name the suggestion takes from the project's title.
constexpr size_t kMaxSuggestedStem = 48;

}  // namespace

std::string suggested_stem(std::string_view title) {
    std::string stem;
    bool gap = false;
    for (const char c : title) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter) {
            gap = !stem.empty();
            continue;
        }
        if (stem.size() + (gap ? 2 : 1) > kMaxSuggestedStem) break;
        if (gap) stem += '-';
        gap = false;
        stem += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return stem.empty() ? std::string("mission") : stem;
}

Status Editor::export_file(bool retail_only) {
    // 1. An encoding failure returns before any dialog.
    morvek_assets::Bytes bytes;
    std::string extension, suggested;
    if (retail_only) {
        if (project.campaign) return fail("Campaign maps need a Studio project; retail .msn only supports tile challenges");
        bytes = MORVEK_TRY(project.mission.encode());
        extension = "msn";
    } else {
        bytes = MORVEK_TRY(project.encode());
        extension = "morvek";
    }
    suggested = suggested_stem(project.mission.title) + "." + extension;
    const char* title = retail_only ? kExportRetailTitle : kExportProjectTitle;
    const auto chosen =
        MORVEK_TRY(startup::native_dialogs().save_file(title, {"Morvek mission", {extension}}, suggested));
    if (!chosen) return {};
    return storage::atomic_write(*chosen, bytes);
}

Status Editor::import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc) {
    project::Project imported;
    if (is_project(bytes))
        imported = MORVEK_TRY(project::Project::decode(bytes));
    else
        imported = new_project(MORVEK_TRY(mission::Mission::decode(bytes)));
    MORVEK_TRY(save(true));
    MORVEK_TRY(select(std::move(imported), disc));
    status = "Imported project; previous work is saved in the library";
    return {};
}

}  // namespace morvek_pc::level_editor
