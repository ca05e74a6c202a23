// MOT motions of the second game: a table of clip records, each a root track
// and one track per joint, kept in the CAB bundle of each hero and map. Clips
// are gathered from the bundles, and converted for the main game: to its
// 15-bone body, to its update rate, and a clip's blend to its sweep.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/motion/clip.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2 {

// A clip's blend as the main game's signed sweep byte: −127 to 128 negated,
// 128 giving −128; "Morvek 2 motion blend exceeds Dravel range" otherwise.
Result<int8_t> sweep(ByteSpan mot, uint64_t offset);

}  // namespace morvek_assets::morvek2

namespace morvek_assets::morvek2::motions {

using morvek_assets::motion::Key;

inline constexpr uint64_t kHeaderSize = 16;
inline constexpr uint16_t kMaxFrames = 4096;
inline constexpr uint16_t kMaxJoints = 64;
inline constexpr uint32_t kHeroes = 3;
inline constexpr uint32_t kMaps = 24;
inline constexpr uint64_t kSplineBasisSize = 264;

inline constexpr std::string_view kBundleFolder = "o:\\cdimage\\game\\cab\\game";
inline constexpr std::string_view kMemberFolder = "o:\\graphic\\motion\\bin\\mot";

// Where a clip table must end: the bytes its slots and the terminating 0 may
// occupy, and the refusal when they hold no 0.
struct TableLimit {
    uint64_t bytes = 0;
    std::string_view unterminated;
};
// A bundle's MOT holds at most 4,095 clips.
inline constexpr TableLimit kBundleTable{16384, "Unterminated Morvek 2 motion bundle"};

struct Clip {
    int16_t id = 0;
    int16_t frames = 0;
    int16_t blend = 0;
    int16_t value_8 = 0;
    int16_t value_10 = 0;
    std::vector<Key> root;
    std::vector<std::vector<Key>> joints;

    MORVEK_FIELDS(id, frames, blend, value_8, value_10, root, joints)
    bool operator==(const Clip&) const = default;

    // The per-update displacement in the model's frame, x then z.
    int16_t speed_x() const { return value_8; }
    int16_t speed_z() const { return value_10; }

    // What `clip` guarantees of a file's clip, asked of a decoded one too,
    // since playback indexes the tracks directly and save states travel:
    // 0 to 4,096 frames, 1 to 64 joints, every track non-empty, from time 0,
    // never going back in time.
    Status validate() const;

    // The main game's clip: bones by kCharacterRoots, a still two-key track
    // for a joint the clip lacks; blend and speeds are not carried over.
    morvek_assets::motion::Clip dravel_pose() const;
    // Rescaled from 30 to 25 updates a second, five sixths truncating; with
    // `keep_rate` or no frames, unchanged.
    Clip at_gameplay_rate(bool keep_rate) &&;
};

using Clips = std::map<int16_t, Clip>;

// "v_05.cab" and "v_05.mot" for hero 0, map 5 (hero below 3, map below 24).
std::string bundle_name(uint32_t hero, uint32_t map);
std::string member_name(uint32_t hero, uint32_t map);

// The clip offsets in table order, each with room for a header.
Result<std::vector<uint32_t>> offsets(ByteSpan mot, const TableLimit& limit = kBundleTable);
Result<Clip> clip(ByteSpan mot, uint64_t offset);
// Every clip by id; "Duplicate Morvek 2 motion ID" for an id seen before.
Result<Clips> parse(ByteSpan mot);

// The wanted clips found in the 72 bundles (hero 0 maps 00 to 23, then
// heroes 1 and 2), taking each from the first bundle and record that has it.
// Only wanted clips are decoded, and the search stops once every one is
// found. A failure gives no clips.
Result<Clips> collect_from(const volume::Volume& volume, std::set<int16_t> wanted);
Result<Clips> collect(const DiscInput& input, std::set<int16_t> wanted);
// Every clip of one hero's map bundle.
Result<Clips> for_map(const DiscInput& input, uint32_t hero, uint32_t map);

// The 264 bytes of the motion spline basis in GAME.EXE, unchanged.
Result<Bytes> spline_basis(const DiscInput& input);
// The same from an executable already verified as the edition's.
Result<Bytes> spline_basis(const morvek_assets::executable::Executable& exe, edition::Edition edition);

}  // namespace morvek_assets::morvek2::motions
