/*
 * Fills the model gallery from the disc image remembered by an earlier start and from the model
 * directory.
 */
#include "pc/morvek2/native/gallery.h"

#include <optional>
#include <string>
#include <utility>

#include "core/game/game.h"
#include "pc/morvek2/native/models.h"
#include "pc/startup/disc.h"
#include "pc/startup/select.h"
#include "pc/storage/storage.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::models {

morvek_assets::Result<Gallery> Gallery::remembered(const std::filesystem::path& model_directory) {
    const std::filesystem::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::LastDisc));
    const std::optional<std::filesystem::path> disc = startup::remembered_path(file);
    // Without a remembered disc this fails with a message of its own, before anything is opened.
    if (!disc) return morvek_assets::fail(std::string(kNoGalleryDisc));
    // The disc is opened for its library and donor only, not kept.
    const morvek_assets::game::GameAssets assets = MORVEK_TRY(startup::open(*disc));
    // Each part is filled in turn and the first failure returns its error, so a caller never
    // receives a half-filled gallery.
    Gallery gallery;
    gallery.library = MORVEK_TRY(visuals::appearance::library::Library::load(assets));
    gallery.game = MORVEK_TRY(donor(assets));
    gallery.bodies = MORVEK_TRY(visuals::pack::Pack::bodies(model_directory));
    return gallery;
}

}  // namespace morvek_pc::morvek2::native::models
