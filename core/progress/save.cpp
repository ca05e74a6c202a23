/*
 * Turns a Save into bytes and back. encode appends the fields in one fixed order and closes with a
 * digest of everything before it. decode checks that digest first, then the magic and version, and
 * only then walks the remaining fields through a Cursor. The two share no layout table, so a field
 * added, moved or resized in one must change the same way in the other. decode fills a local Save
 * and returns an error at the first bad field, so a caller never receives half a save.
 */
#include "core/progress/save.h"

#include <cstring>
#include <string_view>

#include "assets/sha256.h"

namespace morvek_core::progress::save {

using morvek_assets::append_u16_le;
using morvek_assets::append_u32_le;
using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr std::string_view kMagic = "MORVEKPC";
constexpr uint32_t kVersion = 1;
constexpr size_t kDigest = 32;

// Reads the fields between the version and the digest, in file order.
class Cursor {
public:
    // Holds a view of the bytes, not a copy, so they must outlive the cursor.
    explicit Cursor(ByteSpan body) : body_(body) {}
    // Like the other reads, it tests the remaining length first: a short read returns false and
    // leaves the output and the position untouched.
    bool u8(uint8_t& v) {
        if (at_ + 1 > body_.size()) return false;
        v = body_[at_++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (at_ + 2 > body_.size()) return false;
        v = morvek_assets::load_u16_le(body_.data() + at_);
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (at_ + 4 > body_.size()) return false;
        v = morvek_assets::load_u32_le(body_.data() + at_);
        at_ += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool bytes(uint8_t* out, size_t n) {
        if (at_ + n > body_.size()) return false;
        std::memcpy(out, body_.data() + at_, n);
        at_ += n;
        return true;
    }
    // The reads notice only missing bytes; this exact match is what catches extra ones.
    bool done() const { return at_ == body_.size(); }

private:
    ByteSpan body_;
    size_t at_ = 0;
};

}  // namespace

Bytes Save::encode() const {
    Bytes out;
    out.reserve(kFileSize);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    append_u32_le(out, kVersion);
    out.push_back(character);
    out.push_back(mission);
    // A random layout, -1, is stored as 0xFF.
    out.push_back(static_cast<uint8_t>(layout));
    out.push_back(difficulty);
    out.push_back(language);
    append_u32_le(out, rng);
    append_u32_le(out, progress.completed);
    // A negative entry would encode without complaint but not load again: -1 becomes 65535, and
    // decode refuses values above 10.
    for (int16_t m : progress.mission_progress) append_u16_le(out, static_cast<uint16_t>(m));
    for (const Stock& stock : progress.stock) out.insert(out.end(), stock.begin(), stock.end());
    for (const CharacterRecords& character_records : progress.records)
        for (const StageRecords& stage : character_records)
            for (const game::score::Record& r : stage) {
                // Six single bytes and a four-byte clock, ten bytes a record. decode must read
                // them in this same order.
                out.insert(out.end(), {r.bosses, r.enemies, r.found, r.murders, r.criticals, r.friend_hits});
                append_u32_le(out, static_cast<uint32_t>(r.clock));
            }
    for (const Training& t : progress.trainings) {
        out.push_back(t.character);
        out.push_back(t.grade);
        append_u32_le(out, static_cast<uint32_t>(t.clock));
    }
    // Taken before the digest itself is appended, because decode hashes everything except the last
    // 32 bytes.
    const auto digest = morvek_assets::sha256::digest(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

Result<Save> Save::decode(ByteSpan bytes) {
    const size_t n = bytes.size();
    // Sizes are unsigned, so without this test a 31-byte input would wrap in the subtraction
    // below. Exactly 32 bytes pass here with an empty body.
    if (n < kDigest) return fail("Truncated save");
    const ByteSpan body = bytes.first(n - kDigest);
    const auto digest = morvek_assets::sha256::digest(body);
    // Comes before the format tests, so a file with a damaged magic reports a checksum mismatch,
    // not an unsupported format.
    if (std::memcmp(digest.data(), bytes.data() + body.size(), kDigest) != 0) return fail("Save checksum mismatch");
    if (body.size() < kMagic.size()) return fail("Truncated save");
    if (std::memcmp(body.data(), kMagic.data(), kMagic.size()) != 0) return fail("Unsupported save format");
    // Eight bytes of magic and four of version. A body of 8 to 11 bytes has to stop here, or the
    // version load would read into the digest.
    if (body.size() < 12) return fail("Truncated save");
    if (morvek_assets::load_u32_le(body.data() + 8) != kVersion) return fail("Unsupported save format");

    Cursor in(body.subspan(12));
    const auto truncated = [] { return fail("Truncated save"); };
    Save save;
    uint8_t layout = 0;
    if (!in.u8(save.character) || !in.u8(save.mission) || !in.u8(layout)) return truncated();
    // The layout is tested as the raw byte, before the signed cast: 0 to 2 and 0xFF pass, 3 to 254
    // are refused.
    if (save.character >= 2 || save.mission >= 11 || (layout != 0xFF && layout > 2))
        return fail("Invalid saved mission selection");
    save.layout = static_cast<int8_t>(layout);
    if (!in.u8(save.difficulty)) return truncated();
    if (save.difficulty >= 3) return fail("Invalid saved difficulty");
    if (!in.u8(save.language)) return truncated();
    if (save.language >= 4) return fail("Invalid saved language");
    if (!in.u32(save.rng) || !in.u32(save.progress.completed)) return truncated();
    for (int16_t& m : save.progress.mission_progress) {
        uint16_t value = 0;
        if (!in.u16(value)) return truncated();
        if (value > 10) return fail("Invalid saved mission progress");
        m = static_cast<int16_t>(value);
    }
    for (Stock& stock : save.progress.stock)
        if (!in.bytes(stock.data(), stock.size())) return truncated();
    for (CharacterRecords& character_records : save.progress.records)
        for (StageRecords& stage : character_records)
            for (game::score::Record& r : stage) {
                if (!in.u8(r.bosses) || !in.u8(r.enemies) || !in.u8(r.found) || !in.u8(r.murders) ||
                    !in.u8(r.criticals) || !in.u8(r.friend_hits) || !in.i32(r.clock))
                    return truncated();
            }
    for (Training& t : save.progress.trainings) {
        if (!in.u8(t.character) || !in.u8(t.grade) || !in.i32(t.clock)) return truncated();
        if (t.character >= 2 || t.grade >= 5) return fail("Invalid training record");
    }
    if (!in.done()) return fail("Unexpected data at end of save");

    // A campaign that was started but never got past its first mission.
    if ((save.progress.completed & 1) == 0) {
        // Each character is judged alone: progress 1 with no filled record drops to 0, while a
        // single filled record keeps it at 1. A decoded save can therefore differ from the one
        // that was encoded.
        for (size_t c = 0; c < kCharacters; ++c) {
            if (save.progress.mission_progress[c] != 1) continue;
            bool any = false;
            for (const StageRecords& stage : save.progress.records[c])
                for (const game::score::Record& r : stage) any = any || r.filled();
            if (!any) save.progress.mission_progress[c] = 0;
        }
    }
    return save;
}

}  // namespace morvek_core::progress::save
