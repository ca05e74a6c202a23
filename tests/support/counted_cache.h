// Disc caches whose parts count what they do: the bytes read from archive
// files (and the largest single read) and the extractions started.
//
//     morvek_test::CountedCache counted;
//     counted.cache().resolve(archive);
//     EXPECT_EQ(counted.take().extractions, 1);
#pragma once

#include <cstdint>
#include <memory>

#include "pc/source/archive.h"

namespace morvek_test {

struct ArchiveCounts {
    uint64_t read = 0;
    uint64_t largest = 0;  // the largest single read
    int extractions = 0;
};

// The archive file read through a counter.
std::unique_ptr<morvek_pc::source::platform::archive::ArchiveInput> counting_input(
    std::unique_ptr<morvek_pc::source::platform::archive::ArchiveInput> inner, std::shared_ptr<ArchiveCounts> counts);

class CountedCache {
public:
    CountedCache();

    morvek_pc::source::platform::archive::DiscCache& cache() { return *cache_; }
    // A fresh cache with the same parts: what a new run of the program has.
    void new_run();
    // The counts since the last take.
    ArchiveCounts take();

private:
    std::shared_ptr<ArchiveCounts> counts_;
    std::unique_ptr<morvek_pc::source::platform::archive::DiscCache> cache_;
};

}  // namespace morvek_test
