#pragma once
// JPEG pictures, through libjpeg-turbo. Each decoder throws platform::Error
// when it cannot make a picture of what it is given.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

// How many threads one picture may be decoded on: a large baseline JPEG
// with restart markers at the starts of its MCU rows is decoded in bands
// at once.
struct JpegThreads {
    int max = 0;  // at most this many bands; 0: QThread::idealThreadCount()
    // When set, receives the number of bands the whole picture was decoded
    // in (1: one pass; untouched for a part or a size only).
    int* bands = nullptr;
};

// Reads the named file as decoding goes.
Decoded DecodeJpeg(const QString& path, const DecodeRequest& request);
// The same over bytes already in memory.
Decoded DecodeJpegData(const QByteArray& data, const DecodeRequest& request);

// The same two with the threads chosen (tests and benchmarks).
Decoded DecodeJpegOnThreads(const QString& path, const DecodeRequest& request, JpegThreads threads);
Decoded DecodeJpegDataOnThreads(const QByteArray& data, const DecodeRequest& request,
                                JpegThreads threads);

}  // namespace platform::pictures
