#include "assets/audio/stream.h"

#include "assets/format.h"

namespace morvek_assets::audio::stream {

Status Track::validate() const {
    if (end < start || (start != end && channel > max_channel)) return fail("Invalid XA cue channel or range");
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

}  // namespace morvek_assets::audio::stream
