/*
 * Turns a cue into sound in one forward pass: open checks the cue against its file's disc entry
 * and makes the file-relative range absolute, next decodes one matching sector per call, and load
 * joins the pieces. Each sector starts from the predictors the previous one left, so sectors can't
 * be decoded out of order. The stream keeps no disc; the caller passes the same one to open and
 * next.
 */
#include "assets/audio/stream.h"

#include "assets/disc.h"
#include "assets/format.h"

namespace morvek_assets::audio::stream {

namespace {

constexpr size_t kGroupsPerSector = 18;
constexpr size_t kSubheaderBytes = 8;
constexpr uint8_t kSubmodeAudio = 0x04;
constexpr uint8_t kSubmodeForm2 = 0x20;
// Emphasis and the reserved bits.
constexpr uint8_t kUnsupportedCoding = 0xEA;

}  // namespace

Status Track::validate() const {
    // An empty cue (start == end) passes with any channel, since it has no sector to read.
    if (end < start || (start != end && channel > kMaxChannel)) return fail("Invalid XA cue channel or range");
    return {};
}

std::string describe(const Track& t) {
    std::string path = "\"";
    for (char c : t.path) {
        if (c == '"' || c == '\\') path += '\\';
        path += c;
    }
    path += '"';
    return format("Track {{ path: {}, channel: {}, start: {}, end: {}, repeat: {} }}", path, t.channel, t.start,
                  t.end, t.repeat);
}

Result<Stream> Stream::open(const disc::Disc& disc, const Track& track) {
    const disc::Entry entry = MORVEK_TRY(disc.find(track.path));
    // Rounds up, so a partly filled last block still counts as a sector the cue may reach.
    const uint64_t sectors = (uint64_t(entry.size) + disc::kBlockSize - 1) / disc::kBlockSize;
    if (entry.directory || track.end < track.start || track.end > sectors)
        return fail("XA cue outside " + track.path);
    // Added in 64 bits, so a sum past UINT32_MAX is caught before the narrowing below.
    const uint64_t first = uint64_t(entry.extent) + track.start;
    const uint64_t end = uint64_t(entry.extent) + track.end;
    if (first > UINT32_MAX || end > UINT32_MAX) return fail("XA extent overflow");
    return Stream(uint32_t(first), uint32_t(end), track.channel);
}

Result<std::optional<Clip>> Stream::next(const disc::Disc& disc) {
    while (next_ < end_) {
        const disc::XaSector sector = MORVEK_TRY(disc.xa_sector(next_));
        // Advanced before the filters, so a skipped or refused sector isn't read again by the next
        // call.
        ++next_;
        const uint8_t file = sector[0], channel = sector[1], submode = sector[2], coding = sector[3];
        if (file != 1 || channel != channel_ ||
            (submode & (kSubmodeAudio | kSubmodeForm2)) != (kSubmodeAudio | kSubmodeForm2))
            continue;
        if (coding & kUnsupportedCoding) return fail(format("Unsupported XA coding 0x{:02x}", coding));
        // load keeps a single rate for the whole cue, so the coding can't switch midway.
        if (coding_seen_ && coding != coding_) return fail("XA coding changes within a cue");
        coding_seen_ = true;
        coding_ = coding;

        const bool stereo = coding & 0x01, eight_bit = coding & 0x10;
        const size_t per_group = adpcm::Xa::frames_per_group(stereo, eight_bit);
        Clip clip;
        clip.rate = (coding & 0x04) ? kHalfRate : kFullRate;
        clip.frames.resize(per_group * kGroupsPerSector);
        for (size_t g = 0; g < kGroupsPerSector; ++g) {
            // Groups lie back to back after the subheader: group 2 starts at 8 + 2 * kGroupBytes
            // and fills the frames from 2 * per_group.
            const ByteSpan group(sector.data() + kSubheaderBytes + g * adpcm::kGroupBytes, adpcm::kGroupBytes);
            MORVEK_TRY(adpcm::Xa::group_into(predictors_, group, stereo, eight_bit,
                                             std::span(clip.frames).subspan(g * per_group, per_group)));
        }
        return std::optional<Clip>(std::move(clip));
    }
    return std::optional<Clip>();
}

Result<Clip> Clip::load(const disc::Disc& disc, const Track& track) {
    Stream stream = MORVEK_TRY(Stream::open(disc, track));
    Clip whole;
    while (auto part = MORVEK_TRY(stream.next(disc))) {
        whole.rate = part->rate;
        whole.frames.insert(whole.frames.end(), part->frames.begin(), part->frames.end());
    }
    // An empty cue gives an empty clip at kFullRate; a non-empty range without one matching sector
    // is an error.
    if (whole.frames.empty() && track.start != track.end)
        return fail(format("No XA audio in {} channel {}", track.path, track.channel));
    return whole;
}

}  // namespace morvek_assets::audio::stream
