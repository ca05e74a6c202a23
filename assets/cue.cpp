/*
 * Reads a CUE sheet line by line and turns the lines of interest into track data or a list of file
 * names. Both public readers hand a callback to each_line, which trims each line and stops at the
 * first error; the callbacks recognise a line by its leading keyword. Because an INDEX line means
 * nothing without the FILE and TRACK lines before it, data_track carries the current file and
 * layout from line to line. Names are passed around as views into the sheet's text.
 */
#include "assets/cue.h"

#include <algorithm>
#include <optional>

#include "assets/format.h"
#include "assets/parse.h"
#include "assets/utf8.h"

namespace morvek_assets::cue {

namespace {

using disc::SectorFormat;

using utf8::trim;

// The results are views into s, so the text behind it must outlive them. Runs of white space yield
// no empty words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        s = trim(s);
        if (s.empty()) return out;
        // After the trim the word starts at s[0]. The scan moves by whole UTF-8 characters, and by
        // at least one byte, so it cannot stall on a decoded length of 0.
        size_t i = 0;
        while (i < s.size() && utf8::white_space_at(s, i) == 0) i += std::max<size_t>(1, utf8::decode(s, i).length);
        out.push_back(s.substr(0, i));
        s.remove_prefix(i);
    }
}

// Calls line(text) for every trimmed line; stops at the first failure.
template <class F>
Status each_line(std::string_view text, F&& line) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    while (true) {
        const size_t newline = text.find('\n');
        std::string_view current = text.substr(0, newline);
        if (newline != std::string_view::npos && current.ends_with('\r')) current.remove_suffix(1);
        MORVEK_TRY(line(trim(current)));
        // Checked after the call, so a last line without a newline is still handled. Empty text
        // gives one call with an empty line.
        if (newline == std::string_view::npos) return {};
        text.remove_prefix(newline + 1);
    }
}

// Leaves the line untouched when the keyword does not match, so callers can try several keywords
// in turn. The match is case-sensitive.
bool take_keyword(std::string_view& line, std::string_view keyword) {
    if (!line.starts_with(keyword)) return false;
    line.remove_prefix(keyword.size());
    return true;
}

// The data layout of a TRACK mode; no layout for AUDIO.
Result<std::optional<SectorFormat>> track_format(std::string_view mode) {
    if (mode == "MODE1/2048") return std::optional(SectorFormat::Iso);
    if (mode == "MODE1/2352") return std::optional(SectorFormat::Mode1);
    if (mode == "MODE2/2352") return std::optional(SectorFormat::Mode2);
    if (mode == "MODE2/2336") return std::optional(SectorFormat::Mode2_2336);
    if (mode == "AUDIO") return std::optional<SectorFormat>();
    return fail(format("Unsupported CUE track mode {}", mode));
}

// Converts minutes:seconds:frames to sectors at 75 per second: "00:02:16" gives 2 * 75 + 16 = 166.
Result<uint64_t> index_position(std::string_view time) {
    std::vector<uint64_t> pieces;
    for (size_t begin = 0;;) {
        const size_t colon = time.find(':', begin);
        auto value = parse_int<uint64_t>(time.substr(begin, colon == std::string_view::npos ? colon : colon - begin));
        if (!value) return fail("Invalid CUE index time");
        pieces.push_back(*value);
        if (colon == std::string_view::npos) break;
        begin = colon + 1;
    }
    if (pieces.size() != 3) return fail("CUE index must be minutes:seconds:frames");
    const uint64_t minutes = pieces[0], seconds = pieces[1], frames = pieces[2];
    if (seconds >= 60 || frames >= 75) return fail("CUE index time out of range");
    // Minutes have no upper limit of their own, so both multiplications are checked before they
    // are made.
    if (minutes > (UINT64_MAX - seconds) / 60) return fail("CUE index overflow");
    const uint64_t total_seconds = minutes * 60 + seconds;
    if (total_seconds > (UINT64_MAX - frames) / 75) return fail("CUE index overflow");
    return total_seconds * 75 + frames;
}

}  // namespace

Result<FileEntry> file_entry(std::string_view rest) {
    FileEntry entry;
    if (rest.starts_with('"')) {
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return fail("Unclosed CUE filename");
        entry.name = rest.substr(1, close - 1);
        entry.type = trim(rest.substr(close + 1));
    } else {
        // Splitting at the last space lets an unquoted name hold spaces: GAME DISC.BIN BINARY
        // gives the name "GAME DISC.BIN".
        const size_t space = rest.rfind(' ');
        if (space == std::string_view::npos) return fail("Missing CUE file type");
        entry.name = rest.substr(0, space);
        entry.type = trim(rest.substr(space + 1));
    }
    if (entry.name.empty()) return fail("Empty CUE filename");
    return entry;
}

Result<DataTrack> data_track(std::string_view text) {
    std::optional<std::string_view> file;
    std::optional<SectorFormat> layout;
    std::optional<DataTrack> found;
    MORVEK_TRY(each_line(text, [&](std::string_view line) -> Status {
        // Later lines are still visited but no longer parsed, so errors after the found track go
        // unreported.
        if (found) return {};
        if (take_keyword(line, "FILE ")) {
            const FileEntry entry = MORVEK_TRY(file_entry(line));
            // Another file type is no error yet; it becomes one if a data track's INDEX 01 follows
            // under it.
            file = entry.type == "BINARY" ? std::optional(entry.name) : std::nullopt;
            // A layout from the previous file must not apply to an INDEX line of this one.
            layout.reset();
        } else if (take_keyword(line, "TRACK ")) {
            const auto parts = words(line);
            if (parts.size() < 2) return fail("Missing track mode");
            // The first word is the track number. AUDIO leaves the layout empty, so the INDEX 01
            // of an audio track is passed over below.
            layout = MORVEK_TRY(track_format(parts[1]));
        } else if (layout && take_keyword(line, "INDEX 01 ")) {
            const uint64_t start = MORVEK_TRY(index_position(trim(line)));
            if (!file) return fail("Data track has no BINARY file");
            // The name is copied here, so the result does not depend on the sheet's text.
            found = DataTrack{std::string(*file), start, *layout};
        }
        return {};
    }));
    if (!found) return fail("CUE has no supported data track with INDEX 01");
    return std::move(*found);
}

// The returned views point into text, which must outlive them. Names are compared exactly, so two
// spellings that differ in case count as two files.
Result<std::vector<std::string_view>> binary_files(std::string_view text) {
    std::vector<std::string_view> files;
    MORVEK_TRY(each_line(text, [&](std::string_view line) -> Status {
        if (!take_keyword(line, "FILE ")) return {};
        const FileEntry entry = MORVEK_TRY(file_entry(line));
        if (entry.type != "BINARY") return fail(format("Unsupported CUE file type {}", entry.type));
        if (std::find(files.begin(), files.end(), entry.name) == files.end()) files.push_back(entry.name);
        return {};
    }));
    if (files.empty()) return fail("CUE has no BINARY files");
    return files;
}

}  // namespace morvek_assets::cue
