/*
 * Loads the settings file into a validated document and saves it back, with the store object
 * carrying state from one step to the other. A load records whether the file was absent or
 * unusable, and the next write acts on the unusable mark before it replaces anything. Run-time
 * overrides sit in the live document and are swapped out of a copy during a write, so the caller's
 * document keeps them.
 */
#include "pc/settings/store.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/os_error.h"
#include "pc/settings/presets.h"

namespace morvek_pc::settings::store {

namespace fs = std::filesystem;
using morvek_assets::Error;
using morvek_assets::format;

Settings first_run() {
    Settings s;
    s.set_visual_preset(11);
    return s;
}

Result<Store> Store::make() { return Store(MORVEK_TRY(storage::UserFile::path(storage::UserFile::Settings))); }

std::optional<std::string> choose_for_renderer(Settings& document, std::string_view renderer, bool software) {
    // Comparing with a fresh first_run() tells whether the graphics group is still untouched. One
    // changed graphics value, retro mode or a GPU leaves the document alone.
    if (!software || document.retro || !(document.graphics == first_run().graphics)) return std::nullopt;
    document.set_visual_preset(0);
    return format("Graphics preset {}: {} is a software renderer, which draws the modern presets too slowly",
                  presets::builtin_names[0], renderer);
}

Result<Settings> Store::read_document(bool& missing) const {
    missing = false;
    const std::string prefix = path_.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, storage::read_document(path_, kMaxFileBytes >> 20));
    // A failed read has already returned with `missing` still false, so an unreadable file does
    // not count as a first run.
    missing = !bytes;
    if (!bytes) return first_run();
    Settings document = MORVEK_TRY_CONTEXT(prefix, morvek_assets::codec::read_json<Settings>(*bytes));
    document.validate();
    return document;
}

Result<Settings> Store::load() {
    auto document = read_document(first_run_);
    unreadable_ = !document.ok();
    return document;
}

Result<std::optional<fs::path>> Store::write(const Settings& document) {
    return write(document, storage::detail::system_rename());
}

namespace {

// The user's value back in place of an override still in effect; an
// override the user has edited away is dropped.
template <class T>
void put_back(std::optional<Override<T>>& override, T& value) {
    if (!override) return;
    if (value == override->in_effect)
        value = override->user;
    else
        override.reset();
}

}  // namespace

void Store::override_model_directory(Settings& document, std::string directory) {
    // With an override already in place the document holds that override's value, so the user's
    // own has to come from the earlier record.
    const std::string user = overrides_.model_directory ? overrides_.model_directory->user : document.model_directory;
    overrides_.model_directory = Override<std::string>{user, directory};
    document.model_directory = std::move(directory);
}

void Store::override_unarmed_style(Settings& document, morvek_core::game::sheathing::UnarmedStyle style) {
    const auto user = overrides_.unarmed_style ? overrides_.unarmed_style->user : document.sheathing.unarmed_style;
    overrides_.unarmed_style = Override<morvek_core::game::sheathing::UnarmedStyle>{user, style};
    document.sheathing.unarmed_style = style;
}

Result<std::optional<fs::path>> Store::write(const Settings& document, const storage::detail::RenameOps& ops) {
    std::optional<fs::path> kept;
    if (unreadable_) {
        kept = MORVEK_TRY(storage::keep_unreadable(path_, ops));
        // Cleared after the move has succeeded. If the move fails, the mark stays set and the next
        // write tries again instead of replacing the file.
        unreadable_ = false;
    }
    // put_back() edits this copy; `document` goes on holding the values in effect for the run.
    Settings written = document;
    put_back(overrides_.model_directory, written.model_directory);
    put_back(overrides_.unarmed_style, written.sheathing.unarmed_style);
    const std::string text = morvek_assets::codec::pretty(morvek_assets::codec::to_json(written));
    MORVEK_TRY(storage::detail::atomic_write(
        path_, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ops));
    return kept;
}

}  // namespace morvek_pc::settings::store
