// Files a project carries: PNG textures, OBJ models and sound files, each
// kept as its bytes under its SHA-256 and shared by every copy of the
// project; and the custom-model settings that show an OBJ model as scenery.
//
// Checking a file decodes it once and keeps only what was measured (its
// decoded size and dimensions, or the decoder's message), so a library of
// any size opens in the memory of its files; a PNG texture is measured from
// its header alone, so the library also opens in the time of its files,
// and is decoded whole when it is imported and when something draws it. The decoded form is made again
// when something draws or plays it, shared while anything holds it, and the
// most recently used are kept between uses within one project's decoded
// budget.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/json_pull.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "pc/level_editor/custom/audio.h"
#include "pc/visuals/obj.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::level_editor::custom {

using audio::SharedBytes;

inline constexpr uint64_t kMaxFile = 33554432;  // 32 MiB
// The base64 length of 32 MiB: a longer text is refused before decoding.
inline constexpr uint64_t kMaxData = 44739244;
inline constexpr size_t kMaxAssets = 128;
inline constexpr uint64_t kMaxFiles = 67108864;     // 64 MiB of files in one project
inline constexpr uint64_t kMaxDecoded = 201326592;  // 192 MiB decoded
// Decoded forms alive at once, whoever holds them: the open project's whole
// budget and the one a rebuild or an open is replacing.
inline constexpr uint64_t kMaxInUse = 2 * kMaxDecoded;  // 384 MiB
inline constexpr size_t kMaxName = 512;
inline constexpr size_t kMaxTriangles = 100000;
inline constexpr size_t kMaxMaterialName = 256;
inline constexpr size_t kMaxMaterials = 256;
inline constexpr uint32_t kMaxScale = 100000;
// Built models stay within 32 metres of their origin, in game units.
inline constexpr float kModelReach = 32000.0f;
// Bytes a decoded triangle counts for.
inline constexpr uint64_t kTriangleBytes = 192;

enum class Kind : uint8_t { Texture, Model, Audio };
MORVEK_ENUM_NAMES(Kind, "Texture", "Model", "Audio")

// "PNG texture", "OBJ model", "Audio".
std::string_view label(Kind kind);
// The file extensions an import of the kind offers.
std::span<const std::string_view> extensions(Kind kind);

// A decoded file. Each form is shared and counted against kMaxInUse while
// any copy of it lives.
struct Decoded {
    std::variant<visuals::pixels::SharedImage, std::shared_ptr<const std::vector<visuals::obj::Triangle>>,
                 std::shared_ptr<const audio::Clip>>
        form;
    // Pixel bytes, 192 per triangle or 4 per frame.
    uint64_t size() const;
    Kind kind() const { return Kind(form.index()); }
};

// What decoding a file found, kept once its decoded form is let go.
struct Measure {
    Kind kind = Kind::Texture;  // the form the file decoded as
    uint64_t size = 0;          // decoded bytes
    std::string description;    // its dimensions for the asset list
};

// One imported file; never changed once made, but for what decoding it
// found, which is filled once (a measure or a message) by whichever thread
// needs it first and decides how the file decodes after: as the kind it was
// first reached through, and a file that failed is not decoded again.
struct Contents {
    Contents(std::string content_id, SharedBytes file, const audio::Facility& audio_facility)
        : id(std::move(content_id)), bytes(std::move(file)), audio(&audio_facility) {}
    ~Contents();
    Contents(const Contents&) = delete;
    Contents& operator=(const Contents&) = delete;

    std::string id;  // SHA-256 of the bytes, 64 lower-case hexadecimal digits
    SharedBytes bytes;
    const audio::Facility* audio;  // decodes sound files

    // Decodes to measure on the first call (a texture reads its header);
    // keeps no decoded form.
    const morvek_assets::Result<Measure>& measured(Kind kind) const;
    // The form a holder still has, or decoded again; refused past kMaxInUse.
    morvek_assets::Result<Decoded> decoded(Kind kind) const;
    // The measure's check and, for a texture measured from its header, the
    // whole decode, kept no longer than the check.
    morvek_assets::Status check(Kind kind) const;

private:
    mutable std::mutex mutex_;
    mutable std::optional<morvek_assets::Result<Measure>> measured_;
    // A decode that failed after the measure read well (a texture's header
    // over damaged image data); the measure's answer from then on.
    mutable std::optional<morvek_assets::Result<Measure>> failed_;
    mutable std::weak_ptr<const void> form_;  // the last decoded form, while held
};

class Payload {
public:
    Payload() = default;
    static morvek_assets::Result<Payload> create(morvek_assets::Bytes bytes,
                                                 const audio::Facility& audio = audio::system_facility());

    const std::string& id() const;
    const SharedBytes& bytes() const;
    bool shares(const Payload& other) const { return contents_ == other.contents_; }
    // Measured as `kind` on the first call, kept after.
    const morvek_assets::Result<Measure>& measured(Kind kind) const;
    morvek_assets::Result<Decoded> decoded(Kind kind) const;
    morvek_assets::Status check(Kind kind) const;

    bool operator==(const Payload& other) const { return shares(other) || id() == other.id(); }

    // The bytes as base64 text; read back through create.
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);

private:
    std::shared_ptr<const Contents> contents_;
};

struct Asset {
    static constexpr std::string_view json_name = "Asset";
    std::string name;
    Kind kind = Kind::Texture;
    Payload data;
    MORVEK_FIELDS(name, kind, data)
    bool operator==(const Asset&) const = default;

    // Checked whole: a texture's image data is decoded once here too.
    static morvek_assets::Result<Asset> import(std::string name, Kind kind, morvek_assets::Bytes bytes,
                                               const audio::Facility& audio = audio::system_facility());
    // The decoded size, or the first problem.
    morvek_assets::Result<uint64_t> validate() const;
    const morvek_assets::Result<Measure>& measured() const { return data.measured(kind); }
    morvek_assets::Result<Decoded> decoded() const { return data.decoded(kind); }
    std::string description() const;
    morvek_assets::Result<std::shared_ptr<const audio::Clip>> clip() const;
    morvek_assets::Result<std::shared_ptr<const std::vector<visuals::obj::Triangle>>> model() const;
    // A model's triangle count, from its measure.
    morvek_assets::Result<uint64_t> triangles() const;
};

// By asset ID, in the IDs' byte order.
using Assets = std::map<std::string, Asset>;

morvek_assets::Result<const Asset*> get(const Assets& assets, const std::string& id, Kind kind);
morvek_assets::Status validate(const Assets& assets);
// Entries of `project` equal to the pool's under the same ID and kind take
// the pool's payload; the others enter the pool.
void share_payloads(Assets& project, Assets& pool);

// While one is alive on this thread, a payload text read that equals one read
// before takes that payload's contents instead of decoding again: a library
// whose projects hold the same file decodes, hashes and keeps it once.
class SharedReading {
public:
    SharedReading();
    ~SharedReading();
    SharedReading(const SharedReading&) = delete;
    SharedReading& operator=(const SharedReading&) = delete;
};

// An OBJ model asset shown as scenery.
struct Model {
    static constexpr std::string_view json_name = "Model";
    std::string asset;
    uint32_t scale = 1000;  // game units per OBJ unit
    bool y_up = true;       // the OBJ's vertical axis points up
    std::map<std::string, std::optional<std::string>> materials;  // material → texture asset
    MORVEK_FIELDS(asset, scale, y_up, materials)
    auto operator<=>(const Model&) const = default;

    morvek_assets::Status validate(const Assets& assets) const;

    struct Built {
        morvek_assets::model::Part part;  // the model's box in game units
        std::shared_ptr<const visuals::pack::Pack> pack;
    };
    morvek_assets::Result<Built> build(const Assets& assets, const std::string& key) const;
};

}  // namespace morvek_pc::level_editor::custom
