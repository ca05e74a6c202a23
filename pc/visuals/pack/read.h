// The one way into a pack's files: a name the pack gives is opened only when
// it passes the path rule, resolves inside the pack and stays within the
// size limit of its kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::visuals::pack {

// The largest file of each kind a pack may hold, in bytes.
inline constexpr uint64_t kManifestLimit = uint64_t{4} << 20;  // pack.json
inline constexpr uint64_t kImageLimit = uint64_t{32} << 20;    // PNG textures, recipe layers, height images
inline constexpr uint64_t kObjLimit = uint64_t{64} << 20;      // OBJ models
inline constexpr uint64_t kSkinLimit = uint64_t{64} << 20;     // skin-weight files of player bodies

// The whole of the pack file `name` under `root` (a canonical folder). The
// file is opened once, at its resolved path, without waiting, and must be a
// regular file of at most `limit` bytes, also while it is read. Every message
// names the file as the pack gives it.
morvek_assets::Result<morvek_assets::Bytes> read(const std::filesystem::path& root, std::string_view name,
                                                 uint64_t limit);

// While one lives, the name of every read call, on any thread, in call
// order, whether or not the read succeeds: loading promises to open only
// what a selection names, and this is how that is checked. Logs nest; each
// live log sees every call.
class ReadLog {
public:
    ReadLog();
    ~ReadLog();
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;
    std::vector<std::string> names() const;

private:
    friend void log_read(std::string_view name);
    ReadLog* outer_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace morvek_pc::visuals::pack
