#pragma once
// The silent error guard of the routines that touch pictures and files: any
// error is swallowed and the rest of the guarded steps is skipped.

#include <exception>

namespace platform {

template <class Steps>
bool Silently(Steps&& steps) {
    try {
        steps();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace platform
