/*
 * Wraps the system's open and extract functions so that their work is added to one shared tally. A
 * cache built from these parts gets each file it opens wrapped in a CountingInput, which adds up
 * the bytes as they are read. The cache's functions, the wrapped files and CountedCache share
 * ownership of the tally, so it outlives any single cache.
 */
#include "tests/support/counted_cache.h"

#include <algorithm>
#include <utility>

namespace morvek_test {

namespace archive = morvek_pc::source::platform::archive;
using archive::ArchiveInput;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

class CountingInput final : public ArchiveInput {
public:
    CountingInput(std::unique_ptr<ArchiveInput> inner, std::shared_ptr<ArchiveCounts> counts)
        : inner_(std::move(inner)), counts_(std::move(counts)) {}

    uint64_t size() const override { return inner_->size(); }
    int64_t modified() const override { return inner_->modified(); }
    std::optional<morvek_pc::source::platform::archive::FileIdentity> identity() const override {
        return inner_->identity();
    }
    Result<size_t> read(std::span<uint8_t> buffer) override { return counted(inner_->read(buffer)); }
    Result<size_t> read_at(uint64_t offset, std::span<uint8_t> buffer) override {
        return counted(inner_->read_at(offset, buffer));
    }
    Status rewind() override { return inner_->rewind(); }

private:
    // Counts what the read returned, not the size of the buffer: 100 bytes read into a 4096-byte
    // buffer add 100. A failed read is passed on uncounted.
    Result<size_t> counted(Result<size_t> n) {
        if (n.ok()) {
            counts_->read += *n;
            counts_->largest = std::max<uint64_t>(counts_->largest, *n);
        }
        return n;
    }
    std::unique_ptr<ArchiveInput> inner_;
    std::shared_ptr<ArchiveCounts> counts_;
};

archive::CacheParts counting_parts(const std::shared_ptr<ArchiveCounts>& counts) {
    const archive::CacheParts system = archive::system_parts();
    return archive::CacheParts{
        [counts, open = system.open](const std::filesystem::path& path) -> Result<std::unique_ptr<ArchiveInput>> {
            std::unique_ptr<ArchiveInput> file = MORVEK_TRY(open(path));
            return std::unique_ptr<ArchiveInput>(new CountingInput(std::move(file), counts));
        },
        [counts, extract = system.extract](ArchiveInput& file, archive::Kind kind,
                                           const std::filesystem::path& destination) {
            // Counted before the call, so an extraction that fails is counted too.
            ++counts->extractions;
            return extract(file, kind, destination);
        },
    };
}

}  // namespace

std::unique_ptr<ArchiveInput> counting_input(std::unique_ptr<ArchiveInput> inner,
                                             std::shared_ptr<ArchiveCounts> counts) {
    return std::make_unique<CountingInput>(std::move(inner), std::move(counts));
}

CountedCache::CountedCache() : counts_(std::make_shared<ArchiveCounts>()) { new_run(); }

// The tally is kept, so counts not yet taken from the previous cache carry over into the new run.
// The new cache is built before the old one is destroyed.
void CountedCache::new_run() { cache_ = std::make_unique<archive::DiscCache>(counting_parts(counts_)); }

// Zeroes the tally in place instead of allocating another, because the cache and its open files
// hold pointers to this same object and must keep counting into it.
ArchiveCounts CountedCache::take() { return std::exchange(*counts_, ArchiveCounts{}); }

}  // namespace morvek_test
