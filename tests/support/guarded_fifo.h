// A FIFO that nothing may open for reading. A reader's open waits for a
// writer for ever; while the guard lives, a watcher opens the FIFO for
// writing whenever a reader holds it, so such an open returns (and
// `opened()` tells) instead of hanging the test.
//
//     const GuardedFifo fifo(dir / "disc.bin");
//     EXPECT_EQ(open_disc(fifo.path()).error(), ...);
//     EXPECT_FALSE(fifo.opened());
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace morvek_test {

class GuardedFifo {
public:
    // Makes the FIFO; a failure fails the running test.
    explicit GuardedFifo(std::filesystem::path path);
    ~GuardedFifo();
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether a reader has held the FIFO open since it was made.
    bool opened() const { return opened_.load(); }

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

}  // namespace morvek_test
