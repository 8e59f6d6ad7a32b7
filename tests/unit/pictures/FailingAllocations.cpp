#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocations {

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> othersOnly{false};
std::atomic<bool> failAfter{false};
std::atomic<long> failing{0};
std::atomic<long> counted{0};
thread_local bool armingThread = false;

// Whether this allocation is the one (or one of those) to fail.
bool ShouldFail() {
    if (!armed.load(std::memory_order_acquire)) return false;
    if (othersOnly.load(std::memory_order_relaxed) && armingThread) return false;
    const long n = counted.fetch_add(1) + 1;
    const long nth = failing.load(std::memory_order_relaxed);
    return n == nth || (n > nth && failAfter.load(std::memory_order_relaxed));
}

// malloc(0) may return null, which operator new may not.
void* Allocate(std::size_t size) noexcept {
    if (ShouldFail()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void Arm(Threads threads, long nth, bool andAfter) {
    armingThread = true;
    othersOnly.store(threads == Threads::Others);
    failAfter.store(andAfter);
    failing.store(nth);
    counted.store(0);
    armed.store(true, std::memory_order_release);
}

long Disarm() {
    armed.store(false, std::memory_order_release);
    armingThread = false;
    return counted.load();
}

}  // namespace failing_allocations

// Every form that pairs with free(), so that no allocation of one kind is
// released by another (the sanitizers' allocator checks the pairs); the
// aligned forms are left to the library, which pairs them itself.
void* operator new(std::size_t size) { return failing_allocations::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return failing_allocations::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return failing_allocations::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return failing_allocations::Allocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
