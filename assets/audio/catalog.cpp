/*
 * Reads the executable's music and voice tables into tracks, then resolves event and music numbers
 * to one of them. Each record goes through the same steps: its cue times are converted, its path
 * is cleaned and the finished track is validated. Voice lookups try a specific table first and
 * fall back to the shared one. A number that matches nothing gives an empty result, whereas a
 * malformed table makes the whole load fail.
 */
#include "assets/audio/catalog.h"

#include "assets/executable.h"

namespace morvek_assets::audio::catalog {

namespace {

// The first table wins when both hold the key, and within a table the earliest record wins.
std::optional<Track> voice(const Voices& first, const Voices& second, int32_t key) {
    for (const Voices* table : {&first, &second})
        for (const auto& [k, t] : *table)
            if (k == key) return t;
    return std::nullopt;
}

Result<std::string> file_name(const executable::Executable& exe, size_t entry) {
    const ByteSpan pointer = MORVEK_TRY(exe.bytes(uint32_t(kVoiceFileNames + 4 * entry), 4));
    return exe.string(load_u32_le(pointer.data()));
}

Result<Voices> voice_table(const executable::Executable& exe, uint32_t address, size_t name_entry) {
    const std::string path = MORVEK_TRY(file_name(exe, name_entry));
    return voices(exe, address, path);
}

}  // namespace

Catalog::Catalog(std::vector<Track> music, std::array<uint8_t, kMusicCount> music_numbers, Voices stage_voices,
                 Voices low_voices, Voices high_voices, Voices shared_voices)
    : music_(std::move(music)),
      music_numbers_(music_numbers),
      stage_voices_(std::move(stage_voices)),
      low_voices_(std::move(low_voices)),
      high_voices_(std::move(high_voices)),
      shared_voices_(std::move(shared_voices)) {}

// Both bytes are binary-coded decimal, one digit in each half: minutes 0x01 and seconds 0x23 mean
// 83 seconds, giving 83 * 150 = 12450. The largest input, 99:59, gives 899850, well inside 32
// bits.
Result<uint32_t> time(uint8_t minutes, uint8_t seconds) {
    if ((seconds >> 4) > 9 || (seconds & 15) > 9) return fail("Invalid XA cue time");
    const uint32_t s = (seconds >> 4) * 10u + (seconds & 15);
    if (s >= 60) return fail("XA cue seconds outside minute");
    if ((minutes >> 4) > 9 || (minutes & 15) > 9) return fail("Invalid XA cue time");
    const uint32_t m = (minutes >> 4) * 10u + (minutes & 15);
    return (m * 60 + s) * 150;
}

// The five bytes are the channel, then minutes and seconds of the start, then of the end.
Result<Track> track(std::string_view path, std::span<const uint8_t, 5> record, bool repeat) {
    Track t;
    t.path.reserve(path.size());
    for (char c : path) {
        // Drops the version suffix of a CD-ROM file name, so "A.XA;1" becomes "A.XA".
        if (c == ';') break;
        t.path += c == '\\' ? '/' : c;
    }
    t.channel = record[0];
    t.start = MORVEK_TRY(time(record[1], record[2]));
    t.end = MORVEK_TRY(time(record[3], record[4]));
    t.repeat = repeat;
    MORVEK_TRY(t.validate());
    return t;
}

Result<Voices> voices(const executable::Executable& exe, uint32_t address, std::string_view path) {
    Voices out;
    for (size_t r = 0; r < kMaxVoiceRecords; ++r) {
        // Each record is a one-byte key followed by the five track bytes. Key 255 ends the table
        // and so can never name a voice; the end mark must come within the first kMaxVoiceRecords
        // records.
        const ByteSpan record = MORVEK_TRY(exe.bytes(uint32_t(address + 6 * r), 6));
        if (record[0] == 255) return out;
        Track t = MORVEK_TRY(track(path, record.subspan<1, 5>(), false));
        out.emplace_back(record[0], std::move(t));
    }
    return fail("Unterminated XA voice table");
}

Result<Catalog> Catalog::load(const executable::Executable& exe, uint8_t sound_stage) {
    std::vector<Track> music;
    music.reserve(kMusicCount);
    for (size_t i = 0; i < kMusicCount; ++i) {
        const ByteSpan record = MORVEK_TRY(exe.bytes(uint32_t(kMusicTable + 12 * i), 12));
        const std::string name = MORVEK_TRY(exe.string(load_u32_le(record.data())));
        // The name pointer fills bytes 0 to 3 and the track bytes are 4 to 8. Music repeats, while
        // the voice tables' tracks do not.
        music.push_back(MORVEK_TRY(track("MORVEK/XA/" + name, record.subspan<4, 5>(), true)));
    }

    const ByteSpan numbers = MORVEK_TRY(exe.bytes(kMusicNumbersTable, kMusicCount));
    std::array<uint8_t, kMusicCount> music_numbers{};
    std::copy(numbers.begin(), numbers.end(), music_numbers.begin());

    const ByteSpan stage_pointer = MORVEK_TRY(exe.bytes(uint32_t(kStageVoiceTables + 4u * sound_stage), 4));
    // Name entries 0 and 1 belong to the low and high tables, and the sound stages' entries start
    // at 2. The shared table also uses entry 2, the same file name as sound stage 0.
    Voices stage = MORVEK_TRY(voice_table(exe, load_u32_le(stage_pointer.data()), 2 + size_t(sound_stage)));
    Voices low = MORVEK_TRY(voice_table(exe, kLowVoiceTable, 0));
    Voices high = MORVEK_TRY(voice_table(exe, kHighVoiceTable, 1));
    Voices shared = MORVEK_TRY(voice_table(exe, kSharedVoiceTable, 2));
    return Catalog(std::move(music), music_numbers, std::move(stage), std::move(low), std::move(high),
                   std::move(shared));
}

std::optional<Track> Catalog::event(int16_t number) const {
    if (number < 100) return voice(stage_voices_, shared_voices_, number);
    const int32_t n = number - 100;
    // The number table takes precedence over the plain numbering. For event 107, if entry 3 of the
    // table holds 7, track 3 is chosen; if no entry does, music(7) decides.
    for (size_t i = 0; i < kMusicCount; ++i)
        if (music_numbers_[i] == n) return i < music_.size() ? std::optional<Track>(music_[i]) : std::nullopt;
    return music(n);
}

std::optional<Track> Catalog::music(int32_t number) const {
    if (number < 0) return std::nullopt;
    // The size is tested because the constructor accepts a music list of any length.
    if (number <= 18) return size_t(number) < music_.size() ? std::optional<Track>(music_[number]) : std::nullopt;
    // Numbers 19 to 60 become low keys 1 to 42, 61 to 99 name nothing, and 100 upward become high
    // keys from 0.
    if (number <= 60) return voice(low_voices_, shared_voices_, number - 18);
    if (number < 100) return std::nullopt;
    return voice(high_voices_, shared_voices_, number - 100);
}

// Music comes first, then the four voice tables; a track listed twice appears twice.
std::vector<Track> Catalog::tracks() const {
    std::vector<Track> out(music_.begin(), music_.end());
    for (const Voices* table : {&stage_voices_, &low_voices_, &high_voices_, &shared_voices_})
        for (const auto& [k, t] : *table) out.push_back(t);
    return out;
}

}  // namespace morvek_assets::audio::catalog
