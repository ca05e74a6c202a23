// Everything one story scene of the second game draws and plays, from the
// Japanese disc: its script, the models of its actors with their own copies
// of the textures, the face patches, the 2-D sprites, the portraits and
// pictures, the held weapons, the audio cue and the area. The scene's files
// are members of its bundle "E{n}.CAB"; the story code module "event.bin"
// names the models and holds the per-scene and per-area tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/story/faces.h"
#include "assets/morvek2/story/script.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::story::resources {

inline constexpr std::string_view kBundleFolder = "o:\\cdimage\\game\\cab\\event";
inline constexpr std::string_view kSceneFolder = "o:\\cdimage\\game\\event";
inline constexpr std::string_view kModuleFolder = "o:\\cdimage\\game\\module";
inline constexpr std::string_view kModuleFile = "event.bin";
// The story module loads where the Japanese data module does; its pointers
// are addresses from there.
inline constexpr uint32_t kModuleBase = edition::kJapanAddresses.module_base;

// Offsets of the story module's tables.
inline constexpr uint64_t kStreamPathAt = 0x094C;
inline constexpr uint64_t kAreaValuesAt = 0x68E4;
inline constexpr uint64_t kFaceOriginAt = 0x6920;
inline constexpr uint64_t kLowNamesAt = 0x699C;
inline constexpr uint64_t kHighNamesAt = 0x6B44;
inline constexpr uint64_t kSceneTableAt = 0x6F98;
inline constexpr size_t kSceneRecords = 142;

// Model numbers by what they are.
inline constexpr int32_t kLastModel = 293;
inline constexpr int16_t kLastAbsoluteFace = 10;  // face patches at atlas positions
inline constexpr int16_t kLastCharacter = 105;    // the last with a name in the low table
inline constexpr int16_t kLastWeaponFolder = 231;
inline constexpr int16_t kLastOwnArchive = 284;
inline constexpr int16_t kFirstSprite = 285;
inline constexpr int16_t kLastSprite = 289;
inline constexpr int16_t kLastPlain = 290;  // above: clothing

// A scene holds at most this many texture groups and face patches.
inline constexpr uint32_t kMaxTextureGroups = 32;
inline constexpr uint32_t kMinFacePatches = 26;
inline constexpr uint32_t kMaxFacePatches = 256;

// The scene bundle's members.
struct Files {
    Bytes bundle;

    // The first member keyed by both names' hashes, or nothing: "Excessive
    // Morvek 2 event bundle entries" above 4,096 entries.
    Result<std::optional<ByteSpan>> optional(std::string_view folder, std::string_view name) const;
    // "Missing Morvek 2 story resource {folder}/{name}" when absent.
    Result<ByteSpan> read(std::string_view folder, std::string_view name) const;
};

// The zero-terminated UTF-8 text at a module offset: "Morvek 2 story string
// outside module", "Unterminated Morvek 2 story string", "Invalid Morvek 2
// story string".
Result<std::string> module_string(ByteSpan module, uint64_t offset);

// The lower-cased file name stem of model 0 to 293: "Invalid Morvek 2 story
// model" outside them, "Invalid Morvek 2 story model name" for an address
// before the module or a name that is empty or holds other than ASCII
// letters, digits and '_'.
Result<std::string> model_name(ByteSpan module, int32_t number);

// The textures of an archive into an image: "Excessive Morvek 2 story
// texture count" above 256.
Status upload(morvek_assets::texture::Vram& vram, ByteSpan archive);

struct Model {
    std::string name{};                               // the story model's name
    std::vector<morvek_assets::model::Part> parts{};  // with the joint hierarchy, transparency resolved
    morvek_assets::texture::Vram vram{};              // its own copy of its textures

    MORVEK_FIELDS(name, parts, vram)
    bool operator==(const Model&) const = default;
};

struct SpriteImage {
    morvek_assets::texture::Vram vram{};
    morvek_assets::texture::Image placement{};

    MORVEK_FIELDS(vram, placement)
    bool operator==(const SpriteImage&) const = default;
};

// A flat sprite: the drawing converts its texels through texture::rgba8.
struct Sprite {
    std::string name{};
    std::optional<SpriteImage> image{};
    int16_t size = 0;  // 8, 32 or 192; the playback's "scale"

    MORVEK_FIELDS(name, image, size)
    bool operator==(const Sprite&) const = default;
};

struct Picture {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels{};  // RGBA, row by row

    MORVEK_FIELDS(width, height, pixels)
    bool operator==(const Picture&) const = default;

    // A TIM converted through a scratch image, texel by texel, carried into
    // the next texture page where the picture reaches past its own.
    static Result<Picture> parse(ByteSpan tim);
};

struct Attachment {
    std::string model{};  // the weapon model's name, a key of weapon_models
    size_t owner = 0;     // the holder's index in the script's actors
    uint16_t joint = 0;   // of the holder's model
    uint16_t slot = 0;    // the registry row's kind, 0 to 4

    MORVEK_FIELDS(model, owner, joint, slot)
    bool operator==(const Attachment&) const = default;
};

// No binary form: the story's save state keeps its own texture map and
// loads the scene again.
struct Resources {
    Script script{};
    std::map<int16_t, Model> models{};
    std::map<int16_t, std::optional<Sprite>> sprites{};  // none: nothing to draw
    std::map<std::string, Model> weapon_models{};
    std::vector<Attachment> attachments{};
    std::map<int16_t, std::vector<faces::Patch>> faces{};
    std::optional<morvek_assets::audio::stream::Track> audio{};
    std::vector<Picture> portraits{};  // one per script portrait
    std::vector<Picture> pictures{};   // one per script picture
    uint8_t area = 0;                  // 0 to 23
    int16_t area_value = 0;            // the closing fade's length on leaving

    bool operator==(const Resources&) const = default;

    static Result<Resources> load(const DiscInput& input, uint16_t scene);
};

}  // namespace morvek_assets::morvek2::story::resources
