/*
 * Gathers the pictures and stream ranges of the movies, prologue, mission introductions and
 * results screen. The loaders settle the edition or verify an executable before they take anything
 * from the volume or a table. Pictures then come from the volume, while movie lengths and
 * narration cues come from tables inside the executables. A stream is returned only as a path,
 * channel and sector range; its data is not read here. The first failing step ends a load with its
 * own message.
 */
#include "assets/morvek2/frontend.h"

#include <algorithm>
#include <string>

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/selection.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/tutorial.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::frontend {

namespace {

using morvek_assets::executable::Executable;

constexpr size_t kResultsEntry = 15;
// Top bit of a 16-bit palette entry. An entry 0x1234 becomes 0x9234 with it.
constexpr uint16_t kBlendBit = 0x8000;
constexpr size_t kPrologueColumnsWidth = 256;
constexpr size_t kPrologueTailWidth = 64;
constexpr size_t kNarrationColumnsWidth = 256;
constexpr size_t kTitleSheetRows = 6;
constexpr size_t kSmallTitleSheetRows = 3;
constexpr size_t kNumbersWidth = 12;
constexpr size_t kNumberRows = 12;
constexpr size_t kRankRows = 7;

// Rounds up, so a partly filled last block counts: one byte more than a block gives 2, an empty
// file gives 0. The results serve as exclusive ends of stream ranges.
uint32_t sectors(const disc::DiscFile& file) {
    return uint32_t((file.len() + disc::kBlockSize - 1) / disc::kBlockSize);
}

// The whole stream file, as the movie player opens it.
Result<Movie> movie(const DiscInput& input, std::string path, uint32_t frames) {
    // The file is looked up before path is moved into the track on the next line; the other order
    // would look up a moved-from string.
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(path));
    return Movie{.track = {.path = std::move(path), .channel = kMovieChannel, .start = 0, .end = sectors(file)},
                 .frames = frames};
}

// What one introduction takes from the shared files: its place on the title sheets and its cue in
// the narration table. An entry without a cue has titles but no narration.
struct IntroductionEntry {
    uint16_t number = 0;
    uint8_t sheet_row = 0;
    std::optional<uint16_t> cue;
};
// Cue numbers are not introduction numbers: introduction 8 plays cue 4 and introduction 11 plays
// cue 6. Rows repeat as well, since 4, 8 and 11 all use row 2.
constexpr std::array<IntroductionEntry, 7> kIntroductions = {{
    {2, 0, 1},
    {3, 1, 2},
    {4, 2, 3},
    {8, 2, 4},
    {9, 0, std::nullopt},
    {10, 1, 5},
    {11, 2, 6},
}};

}  // namespace

Result<Image> image(const volume::Volume& volume, std::string_view folder, std::string_view name) {
    return texture::image(MORVEK_TRY(volume.read(folder, name)));
}

Result<Image> results_image(const volume::Volume& volume, std::string_view folder, std::string_view name) {
    // Parsed directly and not through image(), because entry 15 has to change before the blending
    // rule looks at the palette.
    Image picture = MORVEK_TRY(Image::parse(MORVEK_TRY(volume.read(folder, name))));
    if (picture.palette.size() <= kResultsEntry) return fail("Missing results palette");
    const uint16_t entry = picture.palette[kResultsEntry];
    // A recoloured entry above 0x8000 then makes the palette count as
    // authored, as the game's own order has it.
    if ((entry & kBlendBit) == 0) picture.recolor(kResultsEntry, entry | kBlendBit);
    texture::enable_image_blending(picture);
    return picture;
}

Result<std::optional<Movie>> Movie::load(const DiscInput& input, uint16_t number) {
    const VerifiedExecutable verified = MORVEK_TRY(morvek2::executable(input));
    // The bound on number also keeps the table read below inside its 13 words: number 12 reads at
    // 0x80085BA0 + 48 = 0x80085BD0.
    if (verified.edition != edition::Edition::Japan || number >= kMovies)
        return fail("Unsupported Japanese Morvek 2 movie");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const uint32_t frames = load_u32_le(MORVEK_TRY(exe.bytes(kMovieLengths + 4 * uint32_t(number), 4)).data());
    // A zero length is a successful answer of no movie. It must be tested before the minimum of 3
    // frames, which would turn it into an error.
    if (frames == 0) return std::optional<Movie>();
    if (frames < kMinMovieFrames || frames > kMaxMovieFrames) return fail("Invalid Japanese Morvek 2 movie length");
    return std::optional<Movie>(
        MORVEK_TRY(movie(input, morvek_assets::format("MORVEK2/MOVIE/MOV{:02}S.STR", number), frames)));
}

Result<Movie> Movie::title(const DiscInput& input, bool opening) {
    // Only success matters here; the returned bytes are dropped and a failure ends the call.
    MORVEK_TRY(selection::executable(input));
    return opening ? movie(input, std::string(kOpeningMovie), kOpeningFrames)
                   : movie(input, std::string(kTitleMovie), kTitleFrames);
}

// This reader ends the table at cue number 0 and takes the first match; the
// training narration reads the same GAME.EXE table by its own rule (a zero
// end word, a later record winning).
Result<Track> narration_track(const DiscInput& input, const Executable& exe, uint32_t table, uint16_t cue) {
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(tutorial::kNarrationPath));
    const uint32_t available = sectors(file);
    // Each pass asks for one record more than the last: at i = 2 the span holds three records and
    // the third is decoded. The table therefore has to be readable only as far as the match or the
    // end mark, not for the full record limit.
    for (size_t i = 0; i < tutorial::kMaxNarrationRecords; ++i) {
        // Read from the table's own address on, so no record address wraps.
        const ByteSpan records = MORVEK_TRY(exe.bytes(table, music::kCueRecordSize * (i + 1)));
        const music::Cue record = MORVEK_TRY(music::cue(records, music::kCueRecordSize * i));
        if (record.number == 0) break;
        if (record.number != cue) continue;
        // Times are converted and checked only for the matching record. Its end is exclusive and
        // may equal the file's sector count, but the range must not be empty.
        const uint32_t start = MORVEK_TRY(music::time(record.start));
        const uint32_t end = MORVEK_TRY(music::time(record.end));
        if (start >= end || record.channel > morvek_assets::audio::stream::kMaxChannel || end > available)
            return fail("Invalid Japanese Morvek 2 narration cue");
        return Track{.path = std::string(tutorial::kNarrationPath),
                     .channel = record.channel,
                     .start = start,
                     .end = end,
                     .repeat = false};
    }
    return fail("Missing Japanese Morvek 2 narration cue");
}

Result<Prologue> Prologue::load(const DiscInput& input) {
    const Bytes menu = MORVEK_TRY(selection::executable(input));
    // The prologue's cue is looked up in the menu executable, while the introductions search the
    // table of the game executable. The table address passed to narration_track must belong to the
    // executable passed with it.
    const Executable exe = MORVEK_TRY(Executable::create(menu));
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    Prologue out;
    out.columns = MORVEK_TRY(image(volume, selection::kFolder, "kmozi01.tim"));
    out.columns_tail = MORVEK_TRY(image(volume, selection::kFolder, "kmozi02.tim"));
    if (out.columns.width != kPrologueColumnsWidth || out.columns_tail.width != kPrologueTailWidth)
        return fail("Invalid Japanese prologue columns");
    out.narration_image = MORVEK_TRY(image(volume, selection::kFolder, "katari.tim"));
    out.narration = MORVEK_TRY(narration_track(input, exe, kMenuNarrationTable, kPrologueCue));
    return out;
}

Result<Introduction> Introduction::load(const DiscInput& input, uint16_t number) {
    const VerifiedExecutable verified = MORVEK_TRY(morvek2::executable(input));
    if (verified.edition != edition::Edition::Japan)
        return fail("Native Morvek 2 introductions require the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    // An unknown number is refused before the volume is opened. The entry found also decides
    // whether narration is loaded at all.
    const auto entry = std::ranges::find(kIntroductions, number, &IntroductionEntry::number);
    if (entry == kIntroductions.end())
        return fail(morvek_assets::format("Unknown Japanese Morvek 2 introduction {}", number));

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    Introduction out;
    out.sheet_row = entry->sheet_row;
    out.title_sheet = MORVEK_TRY(image(volume, kIntroFolder, "introx.tim"));
    out.title_sheet_small = MORVEK_TRY(image(volume, kIntroFolder, "introxx.tim"));
    // The sheets are cut into equal rows, so each height must divide evenly: a title sheet 192
    // high has six rows of 32, and one 190 high is refused.
    if (out.title_sheet.height % kTitleSheetRows != 0 || out.title_sheet_small.height % kSmallTitleSheetRows != 0)
        return fail("Invalid Japanese Morvek 2 title sheet");
    // Introduction 9 ends here, complete with its title sheets and an empty narration.
    if (!entry->cue) return out;

    Introduction::Narration narration;
    narration.columns = MORVEK_TRY(image(volume, kIntroFolder, morvek_assets::format("intro{}.tim", number)));
    if (narration.columns.width != kNarrationColumnsWidth) return fail("Invalid Japanese Morvek 2 narration columns");
    narration.background = MORVEK_TRY(image(volume, kIntroFolder, morvek_assets::format("nback{}.tim", number)));
    narration.track = MORVEK_TRY(narration_track(input, exe, tutorial::kNarrationTable, *entry->cue));
    out.narration = std::move(narration);
    return out;
}

Result<Results> Results::load(const DiscInput& input) {
    // Nothing is taken from an executable on this path, so the edition is detected directly and no
    // digest is checked.
    const edition::Edition edition = MORVEK_TRY(edition::detect(input.disc));
    if (edition != edition::Edition::Japan) return fail("Native Morvek 2 results require the Japanese disc");
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    Results out;
    out.result = MORVEK_TRY(results_image(volume, kGameImageFolder, "result.tim"));
    out.numbers = MORVEK_TRY(results_image(volume, kGameImageFolder, "rsltnum.tim"));
    // The rank sheet follows the ordinary picture rule; its palette entry 15 is not altered as in
    // the two sheets above.
    out.rank = MORVEK_TRY(image(volume, kGameImageFolder, "rank.tim"));
    if (out.numbers.width != kNumbersWidth || out.numbers.height % kNumberRows != 0 || out.rank.height % kRankRows != 0)
        return fail("Invalid Japanese results image sheets");
    return out;
}

}  // namespace morvek_assets::morvek2::frontend
