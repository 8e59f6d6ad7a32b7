#pragma once
// Makes chosen allocations fail, as they do when memory runs out: this test
// program replaces the global operator new, which throws std::bad_alloc (or,
// for the nothrow forms, returns null) for the allocation a test asks for.
// Allocations are counted only while a failure is armed, on the threads it
// names.

namespace failing_allocations {

enum class Threads {
    Any,     // every thread
    Others,  // every thread but the one that armed it
};

// From now on the nth allocation counted (from 1) fails, and every one after
// it when `andAfter` is set.
void Arm(Threads threads, long nth, bool andAfter = false);

// Counts no more and fails nothing; returns the allocations counted since
// Arm.
long Disarm();

}  // namespace failing_allocations
