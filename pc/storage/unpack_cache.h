// A content-addressed cache of unpacked archives: root / key is filled in a
// staging folder of its own, stamped complete by a marker file and published
// by one rename that never replaces a folder. What a cache unpacks, what a
// complete folder holds and what a damaged one becomes are the caller's.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "assets/result.h"

namespace morvek_pc::storage {

using morvek_assets::Result;

// The lock of a name, made on first use and dropped with its last holder.
using NamedLocks = std::map<std::filesystem::path, std::weak_ptr<std::mutex>>;
std::shared_ptr<std::mutex> named_lock(std::mutex& guard, NamedLocks& locks, const std::filesystem::path& name);

struct Unpacked {
    std::string marker;               // the completeness stamp's text
    std::filesystem::path inside;     // what to hand back, relative to the folder; empty: the folder
};

struct UnpackParts {
    // The completeness stamp's file name inside a folder.
    std::string_view marker;
    // What to hand back for a complete folder; nothing when it is not one.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder)> found;
    // Fills the empty staging folder (named as the key folder will be).
    std::function<Result<Unpacked>(const std::filesystem::path& staging)> fill;
    // A key folder that is there but not complete is moved aside and the
    // rename tried once more; otherwise it is left as it is and refused.
    bool replace_damaged = false;
    // Names the cache in a refused install: "Cannot install {what}: …".
    std::string_view what;
    // Called with the staging folder just before its rename (tests only).
    std::function<void(const std::filesystem::path& staging)> before_rename;
};

// Makes root / key complete and returns what `found` gives for it. Unpacks
// of one folder in this process run one at a time; other processes are kept
// apart by the rename. Staging folders left by processes that are gone are
// swept. A failure leaves no staging folder behind.
Result<std::filesystem::path> unpack_cached(const std::filesystem::path& root, const std::string& key,
                                            const UnpackParts& parts);

}  // namespace morvek_pc::storage
