#include "tests/support/guarded_fifo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace morvek_test {

GuardedFifo::GuardedFifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << path_ << ": " << std::strerror(errno);
        return;
    }
    watcher_ = std::thread([this] {
        while (!stop_.load()) {
            // A write end opens without waiting only while a reader holds
            // the FIFO (else ENXIO); opened and closed, it lets a waiting
            // open return, and the reader then meets the end of the data.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_.store(true);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

GuardedFifo::~GuardedFifo() {
    stop_.store(true);
    if (watcher_.joinable()) watcher_.join();
}

}  // namespace morvek_test
