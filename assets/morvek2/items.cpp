/*
 * Loads the item textures and models from the volume and picks the model for an item kind.
 * Textures are uploaded in archive order into one video-memory image owned by the result, and
 * models are stored by id.
 */
#include "assets/morvek2/items.h"

#include <string>

#include "assets/bytes.h"
#include "assets/checkpoint.h"
#include "assets/model/arc.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::items {

Result<Items> Items::load(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes archive = MORVEK_TRY(volume.read(kFolder, kArchive));
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    if (count < kMinTextures || count > kMaxTextures) return fail("Invalid Morvek 2 item texture archive");

    Items out;
    out.textures.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        // The position in textures equals the position in the archive, so a failing entry ends the
        // load and is not skipped.
        const ByteSpan entry = MORVEK_TRY(morvek_assets::model::arc_entry(archive, index));
        out.textures.push_back(MORVEK_TRY(texture::upload(out.vram, entry)));
    }
    for (const auto& [id, stem] : kModelStems) {
        const Bytes file = MORVEK_TRY(volume.read(kFolder, std::string(stem) + ".mdl"));
        out.models.emplace(id, MORVEK_TRY(model::rig(file)));
    }
    return out;
}

const std::vector<Part>* Items::model(uint8_t kind) const {
    if (kind > kMaxKind) return nullptr;
    // Substitution comes before the lookup: kind 12 finds id 7, while kind 3 has no entry and gets
    // id 4. The returned pointer refers into models and is valid only while that map entry lives.
    const uint8_t id = kind == 12 ? 7 : kind == 9 ? 22 : kind;
    if (const auto it = models.find(id); it != models.end()) return &it->second;
    if (const auto it = models.find(kFallbackId); it != models.end()) return &it->second;
    return nullptr;
}

Status Items::capture(checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.shared(vram));
    MORVEK_TRY(capture.shared(textures));
    return capture.shared(models);
}

}  // namespace morvek_assets::morvek2::items
