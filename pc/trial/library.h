// The user's tile missions, the best times on the sixteen preset missions,
// the mission open in the editor and the name new best times go under, kept
// in trials.json (compact JSON); and share codes, the text form in which
// missions travel between users.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/trial/mission.h"

namespace morvek_pc::trial::library {

using morvek_assets::Bytes;

inline constexpr uint64_t kMaxFile = 8 << 20;
inline constexpr size_t kMaxMissions = 128;
inline constexpr size_t kMaxRecordLists = 16;
inline constexpr size_t kMaxRecords = 10;
inline constexpr uint32_t kMaxTicks = 107999;  // under an hour at 30 updates a second
inline constexpr size_t kMaxName = 36;         // bytes of UTF-8
inline constexpr std::string_view kSharePrefix = "morvek-trial-v1:";

struct Library {
    uint8_t version = 1;
    std::vector<Bytes> missions;  // memory-card bytes
    std::vector<std::vector<std::pair<int32_t, std::string>>> records;  // per preset: (ticks, name)
    std::optional<Bytes> draft;   // the mission open in the editor
    // The draft kept at program exit while it has no memory-card form (a
    // title past its bytes, say), field by field; it stands in for `draft`.
    std::optional<morvek_assets::trial::mission::Mission> unwritten_draft;
    std::string record_name = "Player";

    MORVEK_FIELDS(version, missions, records, draft, unwritten_draft, record_name)
    static constexpr std::array<std::string_view, 1> json_omitted = {"unwritten_draft"};
    // Why the unwritten draft read from the file still has no memory-card
    // form; not stored.
    std::optional<std::string> draft_problem;
    static constexpr bool json_defaults = true;
    static constexpr bool json_validate = false;
    bool operator==(const Library&) const = default;

    static Library defaults() { return Library{}; }
    // A missing file is the empty library. Every stored mission and the draft
    // must decode; an unwritten draft must keep the rules every playable
    // mission keeps, and one that now has a memory-card form becomes the
    // draft.
    static morvek_assets::Result<Library> load(const std::filesystem::path& path);
    morvek_assets::Status write(const std::filesystem::path& path) const;
};

// The prefix and two lowercase hexadecimal digits per byte.
std::string share(morvek_assets::ByteSpan bytes);
// The bytes of a pasted share code: all white space in it (around it, after
// the prefix, line breaks of a wrapped code) and the prefix (exact case)
// dropped; the caller decodes them.
morvek_assets::Result<Bytes> unshare(std::string_view text);
// A completion time in updates as minutes, seconds and hundredths; a
// negative one is 0:00.00.
std::string time(int32_t ticks);

}  // namespace morvek_pc::trial::library
