// A mission's weapon data: the weapon models and their grips, hit volumes,
// one timing row per attack motion and the bow's frame windows, read from
// tables at fixed addresses of the game executable and one TMD per model;
// plus what an imported moveset installs later.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_assets::weapon {

using GeometryMap = std::map<int16_t, std::vector<model::Geometry>>;

// One hit sphere, with the ends of the weapon-trail ribbon, in the space of
// the part that carries it.
struct Hitbox {
    int16_t model = 0;  // the weapon model number it belongs to
    model::Short3 offset{};
    int16_t radius = 0;
    model::Short3 trail_from{};
    model::Short3 trail_to{};

    MORVEK_FIELDS(model, offset, radius, trail_from, trail_to)
    bool operator==(const Hitbox&) const = default;
};

// The timing row of one attack motion; clip −1 is the terminating row, which
// serves every motion without a row of its own.
struct Attack {
    int16_t clip = 0;
    int16_t power = 0;
    int16_t start = 0;
    int16_t end = 0;
    int16_t combo = 0;
    int16_t steering = 0;
    int16_t trail_start = 0;
    int16_t trail_end = 0;

    MORVEK_FIELDS(clip, power, start, end, combo, steering, trail_start, trail_end)
    static constexpr std::string_view json_name = "Attack";
    bool operator==(const Attack&) const = default;
};

// A contact of an imported attack: the attacker's part and the volume on it.
struct Contact {
    size_t part = 0;
    Hitbox hitbox;

    MORVEK_FIELDS(part, hitbox)
    bool operator==(const Contact&) const = default;
};

// The weapon switch inside an imported draw or sheathe motion.
struct WeaponTransition {
    int16_t frame = 0;
    bool sound = false;

    MORVEK_FIELDS(frame, sound)
    bool operator==(const WeaponTransition&) const = default;
};

// How drawing or sheathing moves a character's weapon models.
enum class Draw : uint8_t { Fixed, Single, Twin };
MORVEK_ENUM_NAMES(Draw, "Fixed", "Single", "Twin")

struct ImportedAttack {
    std::array<std::optional<Contact>, 2> contacts;
    std::array<std::optional<int16_t>, 3> clips;
    bool align_yaw = false;
    std::optional<std::pair<int16_t, int16_t>> swap_frames;  // (first, end)

    MORVEK_FIELDS(contacts, clips, align_yaw, swap_frames)
    bool operator==(const ImportedAttack&) const = default;
};

struct ImportedModel {
    std::string key;
    std::string name;
    std::vector<model::Geometry> geometry;
    std::shared_ptr<const texture::Vram> vram = std::make_shared<const texture::Vram>();

    MORVEK_FIELDS(key, name, geometry, vram)
    bool operator==(const ImportedModel& other) const;
};

using ImportedModels = std::map<int16_t, std::shared_ptr<const ImportedModel>>;

// RAM addresses of the four tables in one executable.
struct TableAddresses {
    uint32_t models = 0;        // 12-byte records
    uint32_t hitboxes = 0;      // 24-byte records
    uint32_t attacks = 0;       // 16-byte records
    uint32_t arrow_frames = 0;  // four i16
};

inline constexpr TableAddresses kMainTables{0x8008986C, 0x80089AAC, 0x800891DC, 0x80097714};
inline constexpr TableAddresses kTrialTables{0x8008ABB8, 0x8008ADF8, 0x8008A528, 0x800971CC};
inline constexpr std::string_view kMainFolder = "HUMAN/WEAPON";
inline constexpr std::string_view kTrialFolder = "TRIAL/HUMAN/WEAPON";

struct Weapons {
    std::shared_ptr<const GeometryMap> models = std::make_shared<const GeometryMap>();
    std::shared_ptr<const GeometryMap> grips = std::make_shared<const GeometryMap>();
    std::map<int16_t, std::string> names;
    std::vector<Hitbox> hitboxes;
    std::vector<Attack> attacks;  // ends with the terminating row
    std::array<std::array<int16_t, 2>, 2> arrow_frames{};  // per bow action: (first, end)
    std::map<int16_t, ImportedAttack> imported_attacks;
    std::map<int16_t, WeaponTransition> transitions;
    std::shared_ptr<const ImportedModels> imported_models = std::make_shared<const ImportedModels>();

    MORVEK_FIELDS(models, grips, names, hitboxes, attacks, arrow_frames, imported_attacks, transitions,
                  imported_models)
    // Shared parts compare by content.
    bool operator==(const Weapons& other) const;

    // The tables of the main executable, the models under "HUMAN/WEAPON" of
    // the game's data volume.
    static Result<Weapons> load(const AssetReader& assets, const executable::Executable& exe);
    // The same layout in the tile-mission executable, under "TRIAL/HUMAN/WEAPON".
    static Result<Weapons> load_trial(const AssetReader& assets, const executable::Executable& exe);
    // The common reader: the tables at `at`, each model read from
    // "{folder}/{stem}.TMD" of the data volume.
    static Result<Weapons> load_tables(const AssetReader& assets, const executable::Executable& exe,
                                       std::string_view folder, const TableAddresses& at);

    // Writes the value into a rewind frame or save state: the geometry maps
    // and imported models shared, the rest by value.
    Status capture(checkpoint::Capture& capture) const;
};

// The grip geometry of models 19 and 4 (those the map holds): each model's
// faces that lie in the middle half along its longest axis.
GeometryMap grips(const GeometryMap& models);

}  // namespace morvek_assets::weapon
