// The release check: asks the project's release listing, once per run and on
// a background thread, whether a newer stable version of the program exists.
// It only reports; nothing is downloaded or installed.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/online/http.h"
#include "pc/online/semver.h"

namespace morvek_pc::online::updates {

using morvek_assets::Result;

namespace newer_release {

// One element of the release listing; its other keys are ignored.
struct Entry {
    std::string tag_name;
    bool draft = false;
    bool prerelease = false;
    MORVEK_FIELDS(tag_name, draft, prerelease)
};

// The listing: a JSON array of entries, each with all three keys. The
// failure is the JSON reader's message.
Result<std::vector<Entry>> read(std::span<const uint8_t> bytes);

}  // namespace newer_release

struct Release {
    std::string tag;          // as published, with its "v"
    semver::Version version;  // the tag without the "v"
    bool operator==(const Release&) const = default;
};

struct NotStarted {
    bool operator==(const NotStarted&) const = default;
};
struct Checking {
    bool operator==(const Checking&) const = default;
};
struct UpToDate {
    bool operator==(const UpToDate&) const = default;
};
struct Available {
    Release release;
    bool operator==(const Available&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
using Status = std::variant<NotStarted, Checking, UpToDate, Available, Failed>;

// The greatest stable release newer than the program: drafts, pre-releases,
// tags without a lower-case "v" or without a full version after it, versions
// with a pre-release part and versions not above the program's are skipped;
// among equal versions the later entry wins.
std::optional<Release> pick(std::span<const newer_release::Entry> entries, const semver::Version& program);

// The built-in listing address: the first 30 releases of the project.
std::string listing_url();

class Updates {
public:
    // The process-wide checker over the built-in listing, made on first use.
    static Updates& instance();

    explicit Updates(std::string listing_url, http::Options options = {});

    // Nothing when `enabled` is false or a check was started before (its
    // outcome stands for the whole run); else `Checking` and one detached
    // worker thread.
    void start(bool enabled);
    // A copy, taken under the lock.
    Status status() const;

private:
    // Shared with the worker, which may outlive the checker.
    struct Shared {
        mutable std::mutex mutex;
        Status status;
    };
    std::shared_ptr<Shared> shared_;
    std::string url_;
    http::Options options_;
};

}  // namespace morvek_pc::online::updates
