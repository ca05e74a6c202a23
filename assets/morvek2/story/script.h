// A second-game story scene's script ("E{n}.EVT"): the camera and actor
// animations with their key tracks, the weapons the actors hold, the facial
// timeline, the timed commands, the portrait and picture lists, the area and
// the audio cue. Parsing is a pure function of the bytes: a whole Script or
// one message. Where the story playback names a field otherwise, its name is
// in the comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/story/commands.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::story {

// The camera and up to 32 actors.
inline constexpr uint32_t kMaxEntries = 33;
// Frame times are 13 bits.
inline constexpr uint16_t kTimeMask = 0x1FFF;
inline constexpr uint32_t kMaxDuration = kTimeMask;
inline constexpr uint32_t kNoArea = 0xFFFFFFFF;
inline constexpr uint32_t kMaxArea = 23;
inline constexpr uint32_t kMaxJoints = 64;
inline constexpr size_t kMaxPortraits = 7;
// Portraits are character models, numbered below the weapons'.
inline constexpr int16_t kMaxPortraitModel = 105;
inline constexpr size_t kPictureSlots = 8;
inline constexpr size_t kCueSize = 8;
inline constexpr uint64_t kKeySize = 8;
inline constexpr uint64_t kWeaponRecordSize = 4;
inline constexpr uint64_t kExpressionRecordSize = 8;
// The time that ends the expression list.
inline constexpr int16_t kExpressionEnd = 30000;
// The highest eyes and mouth code; kKeepFace leaves the channel as it is.
inline constexpr uint8_t kMaxFaceCode = 14;
inline constexpr uint8_t kKeepFace = 255;

struct Key {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint16_t word = 0;  // time, linear flag and shift, kept whole

    MORVEK_FIELDS(x, y, z, word)
    bool operator==(const Key&) const = default;

    uint16_t time() const { return word & kTimeMask; }
    // The segment ending at this key is interpolated linearly.
    bool linear() const { return (word & 0x2000) != 0; }
    // The left shift of the blended root values of the segment ending here.
    unsigned shift() const { return word >> 14; }
};

struct Animation {
    std::array<int32_t, 3> origin{};  // "start position" to the playback
    int16_t model = 0;
    // The stored word's low 13 bits; the playback's "end" (i16, last moving frame).
    uint16_t duration = 0;
    // For clothing models, the model whose textures they wear.
    int16_t clothing_owner = 0;
    std::vector<Key> root{};
    std::vector<std::vector<Key>> joints{};

    MORVEK_FIELDS(origin, model, duration, clothing_owner, root, joints)
    bool operator==(const Animation&) const = default;

    // One animation block at a file offset; the block's reads carry offsets
    // relative to it. "Invalid Morvek 2 story joint count" outside 1 to 64.
    static Result<Animation> parse(ByteSpan file, uint64_t offset);
};

// The keys of one track at `offset` of its block, until a key whose time
// reaches `duration` once there are two: "Invalid Morvek 2 story key times"
// unless the first key is at 0 and times never decrease.
Result<std::vector<Key>> track(ByteSpan block, uint64_t offset, uint16_t duration);

// The index of the first key whose time is not below `frame`; the key count
// when every key is earlier.
size_t find_key(std::span<const Key> keys, uint32_t frame);

struct Weapon {
    size_t owner = 0;    // index into the script's actors
    int16_t weapon = 0;  // a row of the weapon registry
    MORVEK_FIELDS(owner, weapon)
    bool operator==(const Weapon&) const = default;
};

// One facial event; the playback reads the four fields as "frame", "face
// model", "eye code" and "mouth code".
struct Expression {
    int16_t time = 0;
    int16_t model = 0;
    uint8_t eyes = 0;   // 0 to 14, or kKeepFace
    uint8_t mouth = 0;  // 0 to 14, or kKeepFace
    MORVEK_FIELDS(time, model, eyes, mouth)
    bool operator==(const Expression&) const = default;
};

struct Script {
    std::optional<uint8_t> area{};  // none: looked up by scene number
    Animation camera{};
    std::vector<Animation> actors{};
    std::vector<Weapon> weapons{};
    std::vector<Expression> expressions{};
    std::vector<commands::TimedCommand> commands{};
    std::vector<int16_t> portraits{};  // model numbers
    std::vector<int16_t> pictures{};   // picture numbers
    std::array<uint8_t, kCueSize> cue{};  // a narration cue record's bytes
    uint16_t duration = 0;                // frames

    MORVEK_FIELDS(area, camera, actors, weapons, expressions, commands, portraits, pictures, cue, duration)
    bool operator==(const Script&) const = default;

    // "Invalid Morvek 2 story duration or actor count", "... area",
    // "... camera", "... portrait", "... weapon owner", "Invalid Morvek 2
    // facial animation", the animations', the commands' and the readers'
    // messages; the first in reading order.
    static Result<Script> parse(ByteSpan file);
};

}  // namespace morvek_assets::morvek2::story
