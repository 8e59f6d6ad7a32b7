#pragma once
// The moment by which a decode must have ended: a plain value, so that it
// can live in the C structures shared with libjpeg's and libpng's callbacks.
// A decode that is no longer wanted (a guess that the user's click made
// useless) is stopped the same way, between two rows.

#include <QtGlobal>

#include <atomic>

namespace platform::pictures {

struct DecodeRequest;

struct Deadline {
    qint64 endNs;
    // Set by whoever no longer wants the decode; null: nobody can.
    const std::atomic<bool>* cancelled = nullptr;
    // Now plus the request's time budget, cancelled with the request.
    static Deadline For(const DecodeRequest& request);
    // Whether the time is up or the decode was cancelled.
    bool Passed() const;
};

}  // namespace platform::pictures
