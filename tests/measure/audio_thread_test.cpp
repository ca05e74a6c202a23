// The audio thread measured: every allocation, deallocation and mutex lock
// made while the data callback runs is counted. This program replaces
// operator new and delete and interposes pthread_mutex_lock (forwarding to
// the next definition), counting only while the output says the callback is
// running on the calling thread; SDL's own lock around the callback lies
// outside that.
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#include "assets/audio/bank.h"
#include "pc/audio/output.h"
#include "tests/support/audio_capture.h"
#include "tests/support/audio_clips.h"
#include "tests/support/env.h"
#include "tests/support/sound_bank.h"
#include "tests/support/test_paths.h"

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<uint64_t> g_locks{0};

bool counting() { return morvek_pc::audio::output::in_data_callback(); }

void* counted_new(std::size_t size) {
    if (counting()) g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void counted_delete(void* p) {
    if (p && counting()) g_frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

using LockFn = int (*)(pthread_mutex_t*);
LockFn next_lock() {
    static LockFn next = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return next;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
#pragma GCC diagnostic pop

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (counting()) g_locks.fetch_add(1, std::memory_order_relaxed);
    return next_lock()(mutex);
}

namespace morvek_pc::audio::output {
namespace {

using namespace morvek_audio;

TEST(AudioThread, CountersSeeAllocationsAndLocks) {
    // The counters themselves work: outside the callback nothing counts,
    // and a lock taken here reaches the interposed function.
    const uint64_t before = g_locks.load();
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_EQ(g_locks.load(), before);
    EXPECT_NE(next_lock(), nullptr);
    EXPECT_NE(next_lock(), &pthread_mutex_lock);
}

// Inside the callback the counters do count: the tests' command log
// allocates and locks there.
TEST(AudioThread, CountersCountInsideTheCallback) {
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env(
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "log.raw").string()}, {"SDL_DISKAUDIODELAY", "0"}});
    const uint64_t allocations = g_allocations.load(), locks = g_locks.load();
    morvek_test::CommandLog log;
    {
        auto out = Output::make(sdl_device(), &log);
        ASSERT_TRUE(out) << out.error();
        for (int i = 0; i < 100; ++i) out->send(PlayUi{0});
        while (log.entries().size() < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(g_allocations.load() - allocations, 0u);
    EXPECT_GE(g_locks.load() - locks, 100u);
}

// The traffic the callback must have met: bursts of commands sent and
// buffers mixed.
constexpr uint32_t kRounds = 200;
constexpr uint64_t kBuffers = 2000;

TEST(AudioThread, TheCallbackNeverAllocatesFreesOrLocks) {
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "out.raw").string()},
                                {"SDL_DISKAUDIODELAY", "0"}});
    const uint64_t allocations = g_allocations.load(), frees = g_frees.load(), locks = g_locks.load();
    uint64_t overflows = 0;
    uint32_t rounds = 0;
    {
        auto out = Output::make();
        ASSERT_TRUE(out) << out.error();

        const auto a = morvek_test::vab::sine_bank(20000, 36);
        const auto b = morvek_test::vab::sine_bank(9000, 40);
        const auto music = morvek_test::sine_clip(37800, 330, 20000, 0.3);
        const thunder::ThunderStyle styles[] = {thunder::ThunderStyle::Simple, thunder::ThunderStyle::Rolling,
                                                thunder::ThunderStyle::Retro, thunder::ThunderStyle::Natural};
        // At least 4 s of traffic, and on a loaded machine until enough
        // bursts and buffers have passed (a stalled stream ends at the limit).
        const auto start = std::chrono::steady_clock::now();
        const auto enough = [&](uint32_t round) {
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) return false;
            std::error_code ec;
            const uintmax_t bytes = std::filesystem::file_size(dir / "out.raw", ec);
            return round > kRounds && !ec && bytes / (kBufferFrames * 8) > kBuffers + kBuffers / 8;
        };
        uint32_t round = 0;
        while (!enough(round) && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            const auto& bank = round % 2 ? a : b;
            out->send(SetBank{bank});
            for (int i = 0; i < 30; ++i) out->send(Play{i % 3 ? nullptr : a, 0, uint8_t(40 + i), uint8_t(i * 4)});
            out->send(PlayAt{b, uint8_t(round % 26), 0, 100, 20, 60});
            out->send(PlayUi{0});
            out->send(PlayNote{0});
            // Short clips that end, and enough of them to evict.
            for (int i = 0; i < 20; ++i)
                out->send(PlayClip{morvek_test::level_clip(48000, 300 + 50 * i, 900), 90, 64, false});
            out->send(PlayClip{morvek_test::ramp_clip(22050, 500), 100, 30, true});
            out->send(SetMusic{round % 5 == 4 ? nullptr : music, round % 2 == 0});
            out->send(SeekMusic{0.1 * (round % 7)});
            out->send(PreviewClip{morvek_test::sine_clip(44100, 700, 400, 0.2)});
            out->send(PreviewEffect{0});
            out->send(PreviewFrom{b, 0, 100, 100});
            out->send(StartThunder{thunder::ThunderCue{round, 0.8f, 0.2f, styles[round % 4]}, {}});
            if (round % 9 == 0) out->send(StartThunder{});
            out->send(SetAmbience{{round % 3 ? 0.7f : 0.0f, 0.4f * float(round % 2), 0.5f}});
            out->send(SetSoundscape{{round % 2 ? a : b, 300, int16_t(round % 2 ? -1 : 3), round % 4 < 2}});
            out->send(Pause{round % 6 == 5, round % 4 == 0});
            out->send(SetVolume{uint16_t(60 + round % 50)});
            out->send(SetMix{uint8_t(90 + round % 10), 96, round % 8 != 7});
            if (round % 11 == 10) out->send(ClearEffects{});
            out->collect();
            ++round;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        out->send(Pause{false, false});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        out->collect();
        overflows = out->overflows();
        rounds = round;
    }
    // The stream is closed: no callback runs any more.
    EXPECT_EQ(g_allocations.load() - allocations, 0u);
    EXPECT_EQ(g_frees.load() - frees, 0u);
    EXPECT_EQ(g_locks.load() - locks, 0u);
    EXPECT_EQ(overflows, 0u);
    const uint64_t buffers = std::filesystem::file_size(dir / "out.raw") / (kBufferFrames * 8);
    std::cout << rounds << " bursts over " << buffers << " buffers\n";
    EXPECT_GT(buffers, kBuffers);
    EXPECT_GT(rounds, kRounds);
}


}  // namespace
}  // namespace morvek_pc::audio::output
