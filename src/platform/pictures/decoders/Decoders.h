#pragma once
// One decoder per picture format. Each reads the named file and throws
// platform::Error when it cannot make a picture of it.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

Decoded DecodeJpeg(const QString& path, const DecodeRequest& request);
Decoded DecodePng(const QString& path, const DecodeRequest& request);
Decoded DecodeBmp(const QString& path, const DecodeRequest& request);
Decoded DecodeIco(const QString& path, const DecodeRequest& request);
Decoded DecodeEmf(const QString& path, const DecodeRequest& request);
Decoded DecodeWmf(const QString& path, const DecodeRequest& request);

// The same decoders over bytes already in memory.
Decoded DecodeJpegData(const QByteArray& data, const DecodeRequest& request);
Decoded DecodePngData(const QByteArray& data, const DecodeRequest& request);
Decoded DecodeBmpData(const QByteArray& data, const DecodeRequest& request);
Decoded DecodeIcoData(const QByteArray& data, const DecodeRequest& request);

// Reads a whole picture file, bounded by kMaxFileBytes.
QByteArray ReadPictureFile(const QString& path);
// Whether the path names one of the program's own compiled-in pictures
// (":/logo.png"), which only Qt's file classes can open.
bool IsResourcePath(const QString& path);

} // namespace platform::pictures
