// STR movie files: the video sectors of each picture gathered from the disc
// and decoded; the interleaved audio sectors are skipped here (the players
// read them as an XA stream).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::disc {
class Disc;
}

namespace morvek_assets::movie {

inline constexpr uint32_t kMaxChunks = 512;
inline constexpr size_t kChunkPayload = 2016;

// One decoded picture: width * height RGBA pixels, rows top to bottom.
struct Frame {
    Bytes pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t number = 0;
};

class Stream {
public:
    // Positions a stream at the movie file's first sector.
    static Result<Stream> open(const disc::Disc& disc, std::string_view path);
    // The next picture, or none at the end of the file.
    Result<std::optional<std::shared_ptr<const Frame>>> next(const disc::Disc& disc);

private:
    Stream(uint32_t next, uint32_t end) : next_(next), end_(end) {}

    // The current picture's bitstream, kept between pictures.
    Bytes buffer_;
    uint32_t next_;
    uint32_t end_;
};

}  // namespace morvek_assets::movie
