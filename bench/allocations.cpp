/*
 * Replaces the global new and delete operators with counting versions on top of malloc and free.
 * The operators all lead to counted_new and counted_delete, which share the atomics below; the
 * allocation count always runs, the byte totals only while counting is set.
 */
#include "bench/allocations.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace morvek_bench {

std::atomic<uint64_t> allocations{0};
std::atomic<bool> counting{false};
// Signed, since a block allocated before counting was set is still subtracted when freed under it.
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

namespace {

void* counted_new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like a failure here.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        // The usable size can exceed the request, but delete can ask for the same figure without a
        // stored size.
        const int64_t live = live_bytes += int64_t(malloc_usable_size(p));
        int64_t peak = peak_bytes.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once another thread has stored a peak
        // at least as high.
        while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void counted_delete(void* p) {
    // The size must be read before free gives the block up.
    if (p && counting.load(std::memory_order_relaxed)) live_bytes -= int64_t(malloc_usable_size(p));
    std::free(p);
}

}  // namespace
}  // namespace morvek_bench

// The replacement delete frees what the replacement new took from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return morvek_bench::counted_new(size); }
void* operator new[](std::size_t size) { return morvek_bench::counted_new(size); }
void operator delete(void* p) noexcept { morvek_bench::counted_delete(p); }
void operator delete[](void* p) noexcept { morvek_bench::counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { morvek_bench::counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { morvek_bench::counted_delete(p); }
// The nothrow forms too (std::stable_sort's buffer takes one), or their
// blocks would come from the sanitizer's new and reach the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return morvek_bench::counted_new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { morvek_bench::counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { morvek_bench::counted_delete(p); }
#pragma GCC diagnostic pop
