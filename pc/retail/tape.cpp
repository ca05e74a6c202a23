/*
 * Loads, checks and completes replay tapes. Opening a tape is a bounded read, a JSON decode and
 * then the timeline check. Saving starts from a tape whose missions already hold their updates,
 * adds the duration, the digests and the results spans from the archive's metadata, and passes the
 * same timeline check before the output file is created. Each step returns at the first failure,
 * and saving fills the tape in place, so a failed save can leave it partly completed in memory.
 */
#include "pc/retail/tape.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/os_error.h"
#include "assets/sha256.h"
#include "pc/diagnostics/encode.h"
#include "pc/process/process.h"
#include "pc/storage/storage.h"

namespace morvek_pc::retail::tape {

using morvek_assets::fail;

namespace {

// A tape of a ten-hour run is some 100 MiB; the bound keeps a wrong file from
// taking the memory.
constexpr uint64_t kTapeLimit = uint64_t(1) << 30;
// The archive's metadata document is small: sections and hashes.
constexpr uint64_t kArchiveLimit = uint64_t(64) << 20;
// Archive numbers are read as 64 bits and tape fields hold 32, so each is compared with this bound
// before it is narrowed.
constexpr uint64_t kFieldLimit = std::numeric_limits<uint32_t>::max();

// A member of an object, none for anything else.
const nlohmann::json* member(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// A negative, fractional or quoted number gives none, just like a key that is absent, so callers
// report all of these as missing and keep "invalid" for numbers that are too large.
std::optional<uint64_t> unsigned_member(const nlohmann::json& value, const char* key) {
    const nlohmann::json* m = member(value, key);
    if (!m || !m->is_number_unsigned()) return std::nullopt;
    return m->get<uint64_t>();
}

// A whole 32-bit field number of a results section.
Result<uint32_t> results_value(const nlohmann::json& section, const char* key, const char* missing,
                               const char* invalid) {
    const auto value = unsigned_member(section, key);
    if (!value) return fail(missing);
    if (*value > kFieldLimit) return fail(invalid);
    return uint32_t(*value);
}

// Hashes the file's bytes as they are stored, 64 KiB at a time, so memory use does not grow with
// the length of a recording.
Result<std::string> digest_file(const std::filesystem::path& path) {
    const process::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return morvek_assets::os_fail(errno);
    morvek_assets::sha256::Hasher hasher;
    std::array<uint8_t, 64 << 10> buffer;
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        // A signal can interrupt the read before it delivers a byte; nothing was consumed, so the
        // read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return morvek_assets::os_fail(errno);
        if (n == 0) break;
        hasher.update(std::span<const uint8_t>(buffer.data(), size_t(n)));
    }
    return morvek_assets::sha256::hex(hasher.finish());
}

}  // namespace

Result<Tape> Tape::open(const std::filesystem::path& path) {
    const morvek_assets::Bytes bytes = MORVEK_TRY(storage::read(path, kTapeLimit));
    Tape tape = MORVEK_TRY(morvek_assets::codec::read_json<Tape>(bytes));
    MORVEK_TRY(tape.validate());
    return tape;
}

// `boundary` is the last field taken by the missions so far, and each mission must enter after it.
// A mission entering at 100 with updates at 103 and 106 and results from 110 to 150 moves it to
// 106 and then 150, so the next one may enter at 151 at the earliest. As it starts at 0, the first
// entry field is at least 1.
Status Tape::validate() const {
    if (version != kVersion || length == 0 || missions.empty()) return fail("Invalid retail replay");
    uint32_t boundary = 0;
    for (size_t m = 0; m < missions.size(); ++m) {
        const Mission& mission = missions[m];
        if (mission.entry_field <= boundary || mission.updates.empty()) return fail("Invalid mission boundary");
        uint32_t previous = mission.entry_field;
        for (const Update& u : mission.updates) {
            // Equal fields pass: two updates may end in the same field, and the first may end in
            // the entry field itself.
            if (u.field < previous || u.skip > 2) return fail("Invalid update timeline");
            previous = u.field;
        }
        boundary = previous;
        // Results may start in the last update's field and may last zero fields. The last mission
        // alone may lack them, and an end without a start is refused everywhere.
        if (mission.result_field) {
            if (!mission.result_end || *mission.result_field < boundary || *mission.result_end < *mission.result_field)
                return fail("Invalid results boundary");
            boundary = *mission.result_end;
        } else if (m + 1 != missions.size() || mission.result_end) {
            return fail("Invalid results boundary");
        }
    }
    if (boundary > length) return fail("Recording ends before the replay timeline");
    return {};
}

Status Tape::save(const std::filesystem::path& archive_path, const std::filesystem::path& recording,
                  const std::filesystem::path& replay, bool scenario) {
    const morvek_assets::Bytes archive_bytes = MORVEK_TRY(storage::read(archive_path, kArchiveLimit));
    const nlohmann::json archive = MORVEK_TRY(diagnostics::parse_value(
        std::string_view(reinterpret_cast<const char*>(archive_bytes.data()), archive_bytes.size())));
    version = kVersion;
    // The top-level duration wins; the scenario's end field is consulted when that one is absent
    // or not an unsigned number.
    std::optional<uint64_t> archived = unsigned_member(archive, "fields");
    if (!archived)
        if (const nlohmann::json* s = member(archive, "scenario")) archived = unsigned_member(*s, "end_field");
    if (!archived) return fail("Missing archived duration");
    if (*archived > kFieldLimit) return fail("Invalid archived duration");
    length = uint32_t(*archived);
    const nlohmann::json* inputs = member(archive, "input_sha256");
    if (!inputs || !inputs->is_string()) return fail("Missing input hash");
    source_inputs_sha256 = inputs->get<std::string>();
    source_updates_sha256 = MORVEK_TRY(digest_file(recording));
    if (scenario) {
        if (missions.size() != 1) return fail("Scenario export requires a single mission");
        const Mission& mission = missions.front();
        if (mission.updates.empty()) return fail("No finished updates");
        // Added in 64 bits, so a last field of 4294967295 is capped instead of wrapping to 0. A
        // last update at 500 in an archive of 9000 fields gives a length of 501; an archive of 400
        // fields stays at 400 and then fails `validate`.
        const uint64_t after = std::min<uint64_t>(uint64_t(mission.updates.back().field) + 1, kFieldLimit);
        length = uint32_t(std::min<uint64_t>(length, after));
    } else {
        const nlohmann::json* sections = member(archive, "sections");
        if (!sections || !sections->is_array()) return fail("Missing archived sections");
        // Pointers into `archive`, which outlives them and is not changed here.
        std::vector<const nlohmann::json*> finished;
        for (const nlohmann::json& section : *sections) {
            const nlohmann::json* results = member(section, "results");
            if (results && !results->is_null()) finished.push_back(&section);
        }
        // Sections and missions are paired by position alone, so a differing count would give
        // missions the results of others.
        if (finished.size() != missions.size()) return fail("Archived mission count disagrees with replay");
        for (size_t i = 0; i < finished.size(); ++i) {
            const uint32_t from =
                MORVEK_TRY(results_value(*finished[i], "from_field", "Missing results field", "Invalid results field"));
            const uint32_t span =
                MORVEK_TRY(results_value(*finished[i], "fields", "Missing results duration", "Invalid results duration"));
            // Both parts fit 32 bits but their sum may not: 4294967290 plus 10 would wrap to 4.
            if (uint64_t(from) + span > kFieldLimit) return fail("Results duration overflow");
            missions[i].result_field = from;
            missions[i].result_end = from + span;
        }
    }
    // Comes before the file is opened, so a refused timeline leaves no file behind.
    MORVEK_TRY(validate());
    const std::string text = morvek_assets::codec::compact(morvek_assets::codec::to_json(*this));
    // O_EXCL makes the open fail when `replay` already exists, so an earlier tape is not
    // overwritten.
    process::Descriptor out(::open(replay.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out) return morvek_assets::os_fail(errno);
    MORVEK_TRY(out.write_all(morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    // A failed close can be the write's own failure, reported late.
    if (::close(out.release()) != 0) return morvek_assets::os_fail(errno);
    return {};
}

}  // namespace morvek_pc::retail::tape
