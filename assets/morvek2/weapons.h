// The second game's weapons: the registry in GAME.EXE telling which model
// parts and contact spheres each weapon id has and which joint of the
// wielder carries them, the attack table, the weapon models and the weapon
// textures of the volume's weapon folder. Both editions hold the registry,
// at their own addresses. Save states carry a `Weapons` as a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::weapons {

using Short3 = morvek_assets::model::Short3;

inline constexpr std::string_view kFolder = "o:\\cdimage\\game\\weapon";
inline constexpr std::string_view kAttackFile = "atktbl.dat";
inline constexpr std::string_view kTextureFile = "weapon.arc";

inline constexpr uint64_t kRecordSize = 36;
// The terminator lies within the first 512 records.
inline constexpr size_t kMaxRows = 511;
inline constexpr uint64_t kAttackSize = 16;
// The wielder's code indexes its joints by `joint` and its behaviours by
// `kind`.
inline constexpr uint16_t kJoints = 64;
inline constexpr uint16_t kMaxKind = 4;
// The weapon textures share one image; more would overwrite it.
inline constexpr uint16_t kMaxTextures = 256;

// One registry row.
struct Part {
    int16_t id = 0;  // several rows share an id
    std::optional<std::string> model;
    uint16_t joint = 0;  // of the wielder, below 64
    uint16_t kind = 0;   // 0 to 4
    Short3 vector_a{};
    Short3 vector_b{};
    Short3 centre{};     // of the contact sphere, relative to the joint
    int16_t radius = 0;  // 0: no contact

    MORVEK_FIELDS(id, model, joint, kind, vector_a, vector_b, centre, radius)
    bool operator==(const Part&) const = default;

    // What the registry reader guarantees, asked of a decoded row too, since
    // the wielder's code takes `joint` and `kind` unchecked.
    Status validate() const;
};

// One row of atktbl.dat.
struct Attack {
    int16_t id = 0;
    uint8_t power = 0;
    uint8_t steering = 0;
    uint8_t combo = 0;
    uint8_t start = 0;
    uint8_t end = 0;
    uint8_t trail_start = 0;
    uint8_t trail_end = 0;
    uint32_t flags = 0;

    MORVEK_FIELDS(id, power, steering, combo, start, end, trail_start, trail_end, flags)
    bool operator==(const Attack&) const = default;
};

// The rows of one weapon id in table order, read in place.
class Rows {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Part;
        using difference_type = std::ptrdiff_t;
        using pointer = const Part*;
        using reference = const Part&;

        iterator() = default;
        iterator(const Part* at, const Part* end, int16_t id) : at_(at), end_(end), id_(id) { skip(); }
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        void skip() {
            while (at_ != end_ && at_->id != id_) ++at_;
        }
        const Part* at_ = nullptr;
        const Part* end_ = nullptr;
        int16_t id_ = 0;
    };

    Rows(const std::vector<Part>& parts, int16_t id) : parts_(&parts), id_(id) {}
    iterator begin() const { return {parts_->data(), parts_->data() + parts_->size(), id_}; }
    iterator end() const {
        const Part* last = parts_->data() + parts_->size();
        return {last, last, id_};
    }
    bool empty() const { return begin() == end(); }

private:
    const std::vector<Part>* parts_;
    int16_t id_;
};

struct Weapons {
    edition::Edition edition = edition::Edition::Japan;
    std::vector<Part> parts;  // the registry, in table order
    std::vector<Attack> attacks;

    MORVEK_FIELDS(edition, parts, attacks)
    bool operator==(const Weapons&) const = default;

    // The registry of the disc's GAME.EXE and the attack table.
    static Result<Weapons> load(const DiscInput& input);

    // The registry rows of the id.
    Rows parts_of(int16_t id) const { return {parts, id}; }
    // The first attack row of the id.
    std::optional<Attack> attack(int16_t id) const;
};

// atktbl.dat: whole 16-byte records up to the one whose id is -1.
Result<std::vector<Attack>> attacks(ByteSpan table);

// name.mdl of the weapon folder with its own joint hierarchy. The name
// (name bytes, any length) is checked before the disc is touched.
Result<std::vector<morvek_assets::model::Part>> model(const DiscInput& input, std::string_view name);

// weapon.arc uploaded into a fresh image.
Result<morvek_assets::texture::Vram> textures(const DiscInput& input);

}  // namespace morvek_assets::morvek2::weapons
