/*
 * Fetches the release listing over HTTP, picks the greatest stable version above the program's own
 * and keeps the outcome as one status. `start` moves that status from `NotStarted` to `Checking`
 * and hands the work to a detached thread, which runs `check`: fetch, bounded read, JSON parse,
 * then `pick`. The thread stores its outcome under the mutex that `status` takes to copy it, so a
 * reader never sees a half-written value. A failure on the way ends as `Failed` with its message.
 */
#include "pc/online/updates.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "assets/json_read.h"
#include "pc/program/version.h"
#include "pc/program/publication.h"

namespace morvek_pc::online::updates {

using morvek_assets::fail;

namespace {

// The listing is read whole; a longer answer is no listing of 30 releases.
constexpr size_t kListingLimit = 2 * 1024 * 1024;
constexpr size_t kReadPiece = 64 * 1024;
constexpr std::chrono::seconds kListingTime{20};

// The buffer may grow one byte past the limit, which tells a listing of exactly 2 MiB from a
// longer one: at 2,097,152 bytes the loop asks for one more byte, then either gets 0 and accepts,
// or holds 2,097,153 and fails.
Result<std::vector<uint8_t>> read_listing(http::Body& body) {
    std::vector<uint8_t> bytes;
    while (bytes.size() <= kListingLimit) {
        const size_t at = bytes.size();
        bytes.resize(std::min(at + kReadPiece, kListingLimit + 1));
        const size_t n = MORVEK_TRY(body.read(std::span(bytes).subspan(at)));
        bytes.resize(at + n);
        if (n == 0) break;
    }
    if (bytes.size() > kListingLimit) return fail("Release information exceeds 2 MiB");
    return bytes;
}

Status check(const std::string& url, const http::Options& options) {
    auto body = http::get(url, kListingTime, options);
    if (!body) return Failed{body.error()};
    const auto bytes = read_listing(*body);
    if (!bytes) return Failed{bytes.error()};
    const auto entries = newer_release::read(*bytes);
    if (!entries) return Failed{entries.error()};
    const auto program = semver::parse(program_version());
    if (!program) return Failed{"Invalid program version"};
    if (auto release = pick(*entries, *program)) return Available{std::move(*release)};
    return UpToDate{};
}

}  // namespace

Result<std::vector<newer_release::Entry>> newer_release::read(std::span<const uint8_t> bytes) {
    return morvek_assets::codec::read_json<std::vector<Entry>>(bytes);
}

std::optional<Release> pick(std::span<const newer_release::Entry> entries, const semver::Version& program) {
    std::optional<Release> best;
    for (const auto& entry : entries) {
        if (entry.draft || entry.prerelease) continue;
        if (entry.tag_name.empty() || entry.tag_name[0] != 'v') continue;
        auto version = semver::parse(std::string_view(entry.tag_name).substr(1));
        // For program 1.2.0, v1.2.0 and v1.3.0-rc.1 drop out here and v1.2.1 stays.
        if (!version || !version->pre_release.empty() || *version <= program) continue;
        if (!best || *version >= best->version) best = Release{entry.tag_name, std::move(*version)};
    }
    return best;
}

std::string listing_url() {
    return std::string("https://") + std::string(publication::release_api_host()) + "/repos/" +
           std::string(publication::project_owner()) + "/" + std::string(publication::project_repository()) +
           "/releases?per_page=30";
}

Updates& Updates::instance() {
    static Updates checker(listing_url());
    return checker;
}

Updates::Updates(std::string listing_url, http::Options options)
    : shared_(std::make_shared<Shared>()), url_(std::move(listing_url)), options_(std::move(options)) {}

void Updates::start(bool enabled) {
    if (!enabled) return;
    {
        std::lock_guard lock(shared_->mutex);
        // Test and change share one lock, so two callers cannot both start a worker. The lock is
        // released before the thread is made, because the handler below locks the same mutex.
        if (!std::holds_alternative<NotStarted>(shared_->status)) return;
        shared_->status = Checking{};
    }
    try {
        std::thread([shared = shared_, url = url_, options = options_] {
            // The check runs before the lock is taken, so `status` does not wait on the network.
            Status outcome = check(url, options);
            std::lock_guard lock(shared->mutex);
            shared->status = std::move(outcome);
        }).detach();
    } catch (const std::system_error& error) {
        // Without this a thread that could not start would leave the status at `Checking` for the
        // whole run.
        std::lock_guard lock(shared_->mutex);
        shared_->status = Failed{error.code().message()};
    }
}

Status Updates::status() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->status;
}

}  // namespace morvek_pc::online::updates
