/*
 * Uses the monotonic clock, so setting the system's date moves no deadline.
 */
#include "Deadline.h"
#include "Decoded.h"

#include <ctime>

namespace platform::pictures {

namespace {

qint64 NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

Deadline Deadline::For(const DecodeRequest& request) {
    // A budget of 250 ms adds 250000000 ns; the flag is borrowed, not owned.
    return Deadline{NowNs() + qint64(request.budgetMs) * 1000000, request.cancel.get()};
}

bool Deadline::Passed() const {
    return (cancelled && cancelled->load(std::memory_order_relaxed)) || NowNs() > endNs;
}

}  // namespace platform::pictures
