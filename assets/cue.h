// CUE sheets: which file holds the data track, where its INDEX 01 starts and
// which sector layout it has; and the list of track files a sheet names.
// Only FILE, TRACK and INDEX 01 lines are read; every other line is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/disc.h"
#include "assets/result.h"

namespace morvek_assets::cue {

struct DataTrack {
    std::string file;     // name on the FILE line in force for the data track
    uint64_t start = 0;   // INDEX 01 in sectors from the start of that file
    disc::SectorFormat format = disc::SectorFormat::Iso;

    bool operator==(const DataTrack&) const = default;
    MORVEK_FIELDS(file, start, format)
};

struct FileEntry {
    std::string_view name;
    std::string_view type;
};

// The rest of a FILE line: a quoted name, or everything before the last
// space; then the file type.
Result<FileEntry> file_entry(std::string_view rest);

// The first data track that has an INDEX 01.
Result<DataTrack> data_track(std::string_view text);

// The names of every FILE line, in order of first appearance, each once;
// every FILE must be BINARY.
Result<std::vector<std::string_view>> binary_files(std::string_view text);

}  // namespace morvek_assets::cue
