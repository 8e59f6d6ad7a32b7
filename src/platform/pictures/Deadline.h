#pragma once
// The moment by which a decode must have ended: a plain value, so that it
// can live in the C structures shared with libjpeg's and libpng's callbacks.

#include <QtGlobal>

namespace platform::pictures {

struct DecodeRequest;

struct Deadline {
    qint64 endNs;
    // Now plus the request's time budget.
    static Deadline For(const DecodeRequest& request);
    bool passed() const;
};

}  // namespace platform::pictures
