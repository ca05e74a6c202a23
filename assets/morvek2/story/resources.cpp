/*
 * Gathers the data of one story scene into a single value, or fails as a whole at the first bad
 * input. The parsed script drives the rest: its actors, portraits, pictures and weapons decide
 * which files are read, while the code module turns model numbers into file names and supplies the
 * table values. Textures come before models, because models copy the shared image or take over one
 * of the scene's own. Clothing, transparency and held weapons follow once the models they refer to
 * are loaded.
 */
#include "assets/morvek2/story/resources.h"

#include <algorithm>
#include <utility>

#include "assets/ascii.h"
#include "assets/disc.h"
#include "assets/model/arc.h"
#include "assets/morvek2/cab.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/names.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/weapons.h"
#include "assets/utf8.h"

namespace morvek_assets::morvek2::story::resources {

namespace {

using morvek_assets::audio::stream::Track;
using morvek_assets::texture::Image;
using morvek_assets::texture::Vram;

// Two 16-bit values: the scene number, then its area.
constexpr uint64_t kSceneRecordSize = 4;
constexpr uint8_t kMaxChannel = 31;

// The image of a texel of a picture: u and v carried into the next texture
// page instead of wrapping inside the picture's own, so that a picture wider
// or taller than a page converts whole; inside one page this is the drawing's
// addressing.
uint16_t picture_texel(const Vram& vram, const Image& at, uint32_t column, uint32_t row) {
    // Texture page x units (64 words) that 256 texels take, by depth.
    static constexpr uint32_t kPageUnits[] = {1, 2, 4, 4};
    // With uv[0] = 250, column 10 gives u = 260: texel 4 of the next page, which lies 1, 2 or 4
    // units to the right depending on the depth bits.
    const uint32_t u = at.uv[0] + column;
    const uint32_t v = at.uv[1] + row;
    const uint32_t page_x = (at.page & 0xF) + (u / 256) * kPageUnits[(at.page >> 7) & 3];
    // Only the low four bits move, wrapping from 15 to 0, so a carry in x cannot spill into the
    // page's row and depth bits.
    uint16_t page = uint16_t((at.page & ~0xF) | (page_x & 0xF));
    if (v >= 256) page |= 0x10;
    return vram.texel(page, at.clut, uint16_t(u % 256), uint16_t(v % 256));
}

// An empty result means that the scene has no cue, which is not a failure; a cue that is present
// must lie inside its stream file.
Result<std::optional<Track>> audio_cue(const DiscInput& input, ByteSpan module, const Script& script) {
    // The narration tables' record; its unread byte is the repeat flag here.
    const music::Cue cue = MORVEK_TRY(music::cue(script.cue, 0));
    if (cue.ends_table()) return std::optional<Track>{};
    const std::string path = music::stream_path(MORVEK_TRY(module_string(module, kStreamPathAt)));
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(path));
    const uint32_t start = MORVEK_TRY(music::time(cue.start));
    const uint32_t end = MORVEK_TRY(music::time(cue.end));
    // Rounded up, so a last partial block counts as a sector. `end` may equal this count but not
    // pass it.
    const uint64_t sectors = (file.len() + disc::kBlockSize - 1) / disc::kBlockSize;
    if (start >= end || cue.channel > kMaxChannel || end > sectors) return fail("Invalid Morvek 2 story audio cue");
    return std::optional<Track>(
        Track{.path = path, .channel = cue.channel, .start = start, .end = end, .repeat = cue.flag != 0});
}

// The script's own area wins over the module's table. In the table the first record for the scene
// decides: if its area is out of range the search stops and fails, without trying later records.
Result<uint8_t> scene_area(ByteSpan module, const Script& script, uint16_t scene) {
    if (script.area) return *script.area;
    for (uint64_t record = 0; record < kSceneRecords; ++record) {
        const uint64_t at = kSceneTableAt + kSceneRecordSize * record;
        // A negative stored scene never equals a scene number.
        if (MORVEK_TRY(i16_le(module, at)) != int32_t(scene)) continue;
        const int16_t area = MORVEK_TRY(i16_le(module, at + 2));
        if (area < 0 || uint32_t(area) > kMaxArea) break;
        return uint8_t(area);
    }
    return fail("Missing Morvek 2 story area");
}

// The texture group archive's count, its header checked.
Result<uint32_t> group_count(ByteSpan archive) {
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    if (count > kMaxTextureGroups) return fail("Excessive Morvek 2 story texture groups");
    // The archive starts with the count, one kind word per group, the count again and one start
    // per group. For three groups the second count is at 16 and the header takes 32 bytes.
    const uint64_t base = 4 * uint64_t(count) + 4;
    // Checking the whole header here is what lets texture_groups read kinds and starts without
    // bounds checks of its own.
    if (archive.size() < base + 4 * uint64_t(count) + 4) return fail("Truncated Morvek 2 story textures");
    if (load_u32_le(&archive[base]) != count) return fail("Mismatched Morvek 2 story texture groups");
    return count;
}

// The scene's texture groups: kind 0 goes into the shared image, every other
// group into an image of its own, in order. Starts count from the second
// count word.
Result<std::vector<Vram>> texture_groups(ByteSpan archive, uint32_t count, Vram& shared) {
    // `count` has to come from group_count on the same archive.
    const uint64_t base = 4 * uint64_t(count) + 4;
    std::vector<Vram> own;
    for (uint64_t group = 0; group < count; ++group) {
        const uint64_t start = base + load_u32_le(&archive[base + 4 + 4 * group]);
        // A group ends where the next one starts, and the last at the archive's end. With two
        // groups `base` is 12, the starts are at 16 and 20, and group 0 takes its end from 20.
        const uint64_t end = group + 1 < count ? base + load_u32_le(&archive[base + 8 + 4 * group]) : archive.size();
        // Tested before the subtraction below, which is unsigned and would wrap to a huge length.
        if (start > end) return fail("Reversed Morvek 2 story texture groups");
        const ByteSpan textures = MORVEK_TRY(slice(archive, start, end - start));
        if (load_u32_le(&archive[4 + 4 * group]) == 0) {
            MORVEK_TRY(upload(shared, textures));
        } else {
            MORVEK_TRY(upload(own.emplace_back(), textures));
        }
    }
    return own;
}

// One bad patch fails the whole set. The same origin is added to every patch.
Result<std::vector<faces::Patch>> face_patches(ByteSpan archive, std::array<uint16_t, 2> origin) {
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    if (count < kMinFacePatches || count > kMaxFacePatches) return fail("Invalid Morvek 2 facial texture count");
    std::vector<faces::Patch> patches;
    patches.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        patches.push_back(
            MORVEK_TRY(faces::Patch::parse(MORVEK_TRY(morvek_assets::model::arc_entry(archive, i)), origin)));
    }
    return patches;
}

Result<Picture> picture(const Files& files, const std::string& name) {
    return Picture::parse(MORVEK_TRY(files.read(kSceneFolder, name)));
}

// Gives 286 a size without an image, and 287 and 288 an image of their own. An empty result is
// still a valid answer that the caller stores.
Result<std::optional<Sprite>> sprite(const Files& files, int16_t number, std::string name) {
    switch (number) {
        case 286: return std::optional<Sprite>(Sprite{.name = std::move(name), .image = std::nullopt, .size = 32});
        case 287:
        case 288: {
            const ByteSpan file = MORVEK_TRY(files.read(kSceneFolder, name + ".spr"));
            SpriteImage image;
            image.placement = MORVEK_TRY(texture::upload(image.vram, file));
            return std::optional<Sprite>(
                Sprite{.name = std::move(name), .image = std::move(image), .size = int16_t(number == 287 ? 8 : 192)});
        }
        default: return std::optional<Sprite>{};  // 285 and 289: empty entries
    }
}

// A model file of the scene with its joint hierarchy, its failure named.
Result<std::vector<morvek_assets::model::Part>> model_parts(const Files& files, std::string_view folder,
                                                            const std::string& name) {
    const ByteSpan mdl = MORVEK_TRY(files.read(folder, name + ".mdl"));
    return MORVEK_TRY_CONTEXT(name + ": ", model::rig(mdl));
}

}  // namespace

Result<std::optional<ByteSpan>> Files::optional(std::string_view folder, std::string_view name) const {
    const uint32_t count = MORVEK_TRY(u32_le(bundle, 0));
    if (count > kMaxCabEntries) return fail("Excessive Morvek 2 event bundle entries");
    return cab_find(bundle, volume::hash(folder), volume::hash(name));
}

Result<ByteSpan> Files::read(std::string_view folder, std::string_view name) const {
    // A damaged bundle fails inside optional with its own message; only a clean lookup that finds
    // nothing becomes the missing-resource failure.
    const std::optional<ByteSpan> member = MORVEK_TRY(optional(folder, name));
    if (!member) return fail("Missing Morvek 2 story resource " + std::string(folder) + "/" + std::string(name));
    return *member;
}

Result<std::string> module_string(ByteSpan module, uint64_t offset) {
    // An offset equal to the size passes, finds no terminator and fails as unterminated. A larger
    // one has to stop here, before an iterator is formed past the end.
    if (offset > module.size()) return fail("Morvek 2 story string outside module");
    const auto from = module.begin() + ptrdiff_t(offset);
    const auto end = std::find(from, module.end(), uint8_t(0));
    if (end == module.end()) return fail("Unterminated Morvek 2 story string");
    std::string text(from, end);
    if (!utf8::valid(text)) return fail("Invalid Morvek 2 story string");
    return text;
}

Result<std::string> model_name(ByteSpan module, int32_t number) {
    if (number < 0 || number > kLastModel) return fail("Invalid Morvek 2 story model");
    // Both tables hold 4-byte addresses, and the high one restarts its index at 106: number 105
    // reads 0x699C + 420 = 0x6B40, and number 106 reads 0x6B44.
    const uint64_t at = number <= kLastCharacter ? kLowNamesAt + 4 * uint64_t(number)
                                                 : kHighNamesAt + 4 * uint64_t(number - kLastCharacter - 1);
    const uint32_t address = MORVEK_TRY(u32_le(module, at));
    // Keeps the subtraction below from wrapping; module_string checks the upper end.
    if (address < kModuleBase) return fail("Invalid Morvek 2 story model name");
    std::string name = MORVEK_TRY(module_string(module, address - kModuleBase));
    // Qualified because the plain name would find this function and not the check on the text.
    if (!morvek2::model_name(name)) return fail("Invalid Morvek 2 story model name");
    return ascii::lower(std::move(name));
}

Status upload(Vram& vram, ByteSpan archive) {
    return texture::upload_archive(vram, archive, "Excessive Morvek 2 story texture count");
}

Result<Picture> Picture::parse(ByteSpan tim) {
    Vram scratch;
    const Image at = MORVEK_TRY(texture::upload(scratch, tim));
    Picture out{.width = at.width, .height = at.height, .pixels = {}};
    // Four bytes per texel, with the product widened first so that two large 16-bit sides do not
    // overflow int.
    out.pixels.reserve(size_t(at.width) * at.height * 4);
    for (uint32_t row = 0; row < at.height; ++row) {
        for (uint32_t column = 0; column < at.width; ++column) {
            const auto rgba = morvek_assets::texture::rgba8(picture_texel(scratch, at, column, row));
            out.pixels.insert(out.pixels.end(), rgba.begin(), rgba.end());
        }
    }
    return out;
}

Result<Resources> Resources::load(const DiscInput& input, uint16_t scene) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    // The table offsets and the module base used below are those of the Japanese module, so
    // another edition has to be refused before any of them is read.
    if (volume.edition() != edition::Edition::Japan) return fail("Native Morvek 2 story requires the Japanese disc");
    const std::string number = std::to_string(scene);
    const Files files{MORVEK_TRY(volume.read(kBundleFolder, "E" + number + ".CAB"))};
    Resources out;
    out.script = MORVEK_TRY(Script::parse(MORVEK_TRY(files.read(kSceneFolder, "E" + number + ".EVT"))));
    // Refers into `out`, so `out.script` must stay as parsed until the end of the function.
    const Script& script = out.script;
    const Bytes module = MORVEK_TRY(volume.read(kModuleFolder, kModuleFile));

    out.audio = MORVEK_TRY(audio_cue(input, module, script));
    out.area = MORVEK_TRY(scene_area(module, script, scene));

    const Bytes groups = MORVEK_TRY(volume.read(kBundleFolder, "E" + number + ".ARC"));
    const uint32_t group_total = MORVEK_TRY(group_count(groups));
    Vram shared = MORVEK_TRY(weapons::textures(input));
    // Groups of kind 0 are laid over the weapon textures. This has to finish before the actor
    // loop, where models take copies of `shared` that later uploads would not reach.
    std::vector<Vram> own = MORVEK_TRY(texture_groups(groups, group_total, shared));

    for (int16_t portrait : script.portraits) {
        out.portraits.push_back(MORVEK_TRY(picture(files, MORVEK_TRY(model_name(module, portrait)) + ".tim")));
    }
    for (int16_t slot : script.pictures)
        out.pictures.push_back(MORVEK_TRY(picture(files, "P" + std::to_string(slot) + ".tim")));

    // Own images are handed out in the order in which characters 11 to 105 first appear among the
    // actors, so the order of that loop matters.
    size_t next_group = 0;
    for (const Animation& actor : script.actors) {
        const int16_t m = actor.model;
        // Several actors may use one model. A repeat must not load it again, nor take a second own
        // image; an empty sprite entry counts as loaded too.
        if (out.models.contains(m) || out.sprites.contains(m)) continue;
        // Fails for a negative number, so the range tests below can check upper limits alone.
        std::string name = MORVEK_TRY(model_name(module, m));
        if (m >= kFirstSprite && m <= kLastSprite) {
            out.sprites.emplace(m, MORVEK_TRY(sprite(files, m, std::move(name))));
            continue;
        }
        if (m <= kLastCharacter) {
            // A character without this archive is accepted and simply gets no entry in `faces`.
            const std::optional<ByteSpan> archive = MORVEK_TRY(files.optional(kSceneFolder, name + ".arc"));
            if (archive) {
                std::array<uint16_t, 2> origin{};
                // Characters 0 to 10 keep a zero origin, as their patches already carry atlas
                // positions; 11 to 105 are shifted by the pair stored in the module.
                if (m > kLastAbsoluteFace) {
                    origin = {MORVEK_TRY(u16_le(module, kFaceOriginAt)), MORVEK_TRY(u16_le(module, kFaceOriginAt + 2))};
                }
                out.faces.emplace(m, MORVEK_TRY(face_patches(*archive, origin)));
            }
        }
        // True for 106 to 231; characters and the numbers above 231 come from the actor folder.
        const bool weapon_folder = m > kLastCharacter && m <= kLastWeaponFolder;
        Model model{
            .name = name,
            .parts = MORVEK_TRY(model_parts(files, weapon_folder ? weapons::kFolder : characters::kActorFolder, name)),
            .vram = {}};
        // Picks the image by number: 11 to 105 take the next own group, 232 to 284 their own
        // archive, and 0 to 10, 106 to 231 and 290 a copy of the shared image. 291 to 293 stay
        // blank for now.
        if (m > kLastAbsoluteFace && m <= kLastCharacter) {
            if (next_group == own.size()) return fail("Missing Morvek 2 story character textures");
            model.vram = std::move(own[next_group++]);
        } else if (m > kLastWeaponFolder && m <= kLastOwnArchive) {
            MORVEK_TRY(upload(model.vram, MORVEK_TRY(files.read(characters::kActorFolder, name + ".arc"))));
        } else if (m <= kLastPlain) {
            model.vram = shared;
        }  // clothing: the owner's, below
        out.models.emplace(m, std::move(model));
    }

    // A second pass, because an owner may come later in the actor list than its clothing.
    // `clothing_owner` is a model number, not an actor index, and an owner that is a sprite is not
    // found here.
    for (const Animation& actor : script.actors) {
        if (actor.model <= kLastPlain) continue;
        const auto owner = out.models.find(actor.clothing_owner);
        if (owner == out.models.end()) return fail("Missing Morvek 2 story clothing owner");
        out.models.at(actor.model).vram = owner->second.vram;
    }
    // Has to follow the clothing pass, since it works with the image each model ends up with. The
    // loop variable does not hide the namespace: a name before `::` is looked up among namespaces
    // and types only.
    for (auto& [m, model] : out.models) model::resolve_transparency(model.parts, model.vram);

    const weapons::Weapons registry = MORVEK_TRY(weapons::Weapons::load(input));
    for (const Weapon& held : script.weapons) {
        // The script's weapon list ends at the first negative number, so this cast cannot turn one
        // into a huge index.
        if (size_t(held.weapon) >= registry.parts.size()) return fail("Missing Morvek 2 story weapon");
        const weapons::Part& row = registry.parts[size_t(held.weapon)];
        // A row without a model attaches nothing, and its holder is not checked.
        if (!row.model) continue;
        // Script::parse has already limited `owner` to the actor list. The lookup can still fail,
        // because an actor drawn as a sprite has no model.
        const auto holder = out.models.find(script.actors[held.owner].model);
        if (holder == out.models.end()) return fail("Missing Morvek 2 story weapon owner");
        if (size_t(row.joint) >= holder->second.parts.size()) return fail("Missing Morvek 2 story weapon joint");
        // Keyed by name: two actors holding the same weapon share one model, but each gets an
        // attachment below.
        if (!out.weapon_models.contains(*row.model)) {
            // Held weapons are read from the scene bundle like every model of
            // the scene, not from the volume's weapon folder: the bundle is
            // where a scene's models are, and the weapon folder is among its
            // paths. A real disc may show otherwise; this is the one place.
            Model weapon{.name = *row.model,
                         .parts = MORVEK_TRY(model_parts(files, weapons::kFolder, *row.model)),
                         .vram = shared};
            model::resolve_transparency(weapon.parts, weapon.vram);
            out.weapon_models.emplace(*row.model, std::move(weapon));
        }
        out.attachments.push_back({.model = *row.model, .owner = held.owner, .joint = row.joint, .slot = row.kind});
    }

    // One 16-bit value per area: area 3 reads 0x68E4 + 6 = 0x68EA.
    out.area_value = MORVEK_TRY(i16_le(module, kAreaValuesAt + 2 * uint64_t(out.area)));
    return out;
}

}  // namespace morvek_assets::morvek2::story::resources
