/*
 * Loads and writes the user's trial library as JSON, turns mission bytes into share codes and
 * back, and formats completion times. Loading goes from the size limit through parsing and the
 * count limits to decoding the stored missions, and the first step that fails ends it with an
 * error. Writing makes no such checks, so a library over the limits is written but refused at the
 * next load.
 */
#include "pc/trial/library.h"

#include <algorithm>
#include <system_error>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/parse.h"
#include "assets/trial/mission.h"
#include "core/clock.h"
#include "pc/storage/storage.h"

namespace morvek_pc::trial::library {

namespace {

using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::format;

namespace fs = std::filesystem;

bool valid(const Library& l) {
    if (l.version != 1 || l.missions.size() > kMaxMissions || l.records.size() > kMaxRecordLists) return false;
    for (const auto& list : l.records) {
        if (list.size() > kMaxRecords) return false;
        // The cast folds two tests into one: a negative time such as -1 becomes 4294967295 and
        // fails the upper limit too.
        for (const auto& [ticks, name] : list)
            if (uint32_t(ticks) > kMaxTicks || name.size() > kMaxName) return false;
    }
    return true;
}

// Comparing the characters directly keeps the locale out of it and takes negative char values,
// which std::isspace does not.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

morvek_assets::Result<Library> Library::load(const fs::path& path) {
    std::error_code ec;
    // file_size returns the largest value when it fails, so ec is tested after it; otherwise a
    // failed size query would be reported as a file that is too large.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > kMaxFile && !ec)
        return fail("Trial library is too large");
    auto read = storage::read_if_exists(path, kMaxFile);
    if (!read.ok()) return fail(format("Read trial library: {}", read.error()));
    if (!*read) return defaults();
    auto parsed = morvek_assets::codec::read_json<Library>(ByteSpan(**read));
    if (!parsed.ok()) return fail(format("Read trial library: {}", parsed.error()));
    if (!valid(*parsed)) return fail("Invalid trial library");
    // Decoding is a check here: the decoded missions are dropped and the library keeps the bytes.
    for (const Bytes& mission : parsed->missions) MORVEK_TRY(morvek_assets::trial::mission::Mission::decode(mission));
    if (parsed->draft) MORVEK_TRY(morvek_assets::trial::mission::Mission::decode(*parsed->draft));
    if (parsed->unwritten_draft) {
        MORVEK_TRY(parsed->unwritten_draft->validate());
        auto encoded = parsed->unwritten_draft->encode();
        // A draft that encodes now replaces whatever `draft` held. One that still does not stays
        // in its field form, with the reason beside it for the editor's user.
        if (encoded.ok()) {
            parsed->draft = std::move(encoded).value();
            parsed->unwritten_draft.reset();
        } else {
            parsed->draft_problem = encoded.error();
        }
    }
    return std::move(*parsed);
}

morvek_assets::Status Library::write(const fs::path& path) const {
    const std::string text = morvek_assets::codec::compact(morvek_assets::codec::to_json(*this));
    return storage::atomic_write(path, ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string share(morvek_assets::ByteSpan bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(kSharePrefix);
    out.reserve(out.size() + 2 * bytes.size());
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

morvek_assets::Result<Bytes> unshare(std::string_view pasted) {
    // Mail and forums wrap a long line and may break it with CRLF; no white
    // space belongs to a code, so all of it goes.
    std::string compact;
    compact.reserve(pasted.size());
    for (const char c : pasted)
        if (!space(c)) compact.push_back(c);
    std::string_view text = compact;
    if (text.starts_with(kSharePrefix)) text.remove_prefix(kSharePrefix.size());
    // Tested on the whole text before any pair of digits is read. The length must match one of two
    // forms, a block or a whole image, at two digits per byte.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
    if ((text.size() != 2 * morvek_assets::trial::mission::kBlockSize &&
         text.size() != 2 * morvek_assets::trial::mission::kImageSize) ||
        !ascii)
        return fail("Paste a complete Morvek mission share code");
    Bytes out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // The reader takes a leading sign, which is no digit of a code.
        const auto byte = morvek_assets::parse_int<uint8_t>(text.substr(2 * i, 2), 16);
        if (!byte.ok() || text[2 * i] == '+') return fail("Invalid mission share code");
        out[i] = *byte;
    }
    return out;
}

std::string time(int32_t ticks) {
    constexpr int32_t second = int32_t(morvek_core::clock::kUpdatesPerSecond);
    ticks = std::max(ticks, 0);
    // Hundredths are cut off, not rounded: at 30 updates a second 107999 ticks give 59 minutes,
    // 3599 % 60 = 59 seconds and 29 * 100 / 30 = 96, so "59:59.96". Minutes do not wrap into
    // hours.
    return format("{}:{:02}.{:02}", ticks / (60 * second), (ticks / second) % 60, (ticks % second) * 100 / second);
}

}  // namespace morvek_pc::trial::library
