#pragma once
// The picture loader: picks the decoder by the file name's extension.

#include "platform/pictures/Decoded.h"

#include <QSize>
#include <QString>

namespace platform {

// The pixels (smaller than size when decoded scaled down) and the picture's
// own size, as placement sees it.
using Picture = pictures::Decoded;

// The text after the last "." of the file name, without the dot.
QString PictureExtension(const QString& path);
// Whether the file name's extension is one a decoder is chosen for.
bool IsPictureFileName(const QString& path);

// Loads the picture; maxDisplay is the largest size, in device pixels, at
// which it can be shown (empty: its own size). Throws platform::Error.
// Loading the same unchanged file again (same path, size and modification
// time) reuses the picture decoded last time when that covers maxDisplay.
Picture LoadPicture(const QString& path, const QSize& maxDisplay = QSize());

// Decodes the picture with the decoder its extension picks, within the
// request's bounds, every time (no reuse). Throws platform::Error.
Picture DecodePicture(const QString& path, const pictures::DecodeRequest& request);

// Drops the picture kept for reuse (the next load decodes again).
void ForgetLoadedPictures();

// What identifies a file's content for reuse.
struct FileStamp {
    QString path;
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const FileStamp& o) const {
        return path == o.path && size == o.size && modifiedMs == o.modifiedMs;
    }
};

// Whether a picture decoded for `decodedFor` (empty: at full size) from the
// file `decoded` can stand in for one decoded for `wanted` from `now`.
bool CanReuse(const FileStamp& decoded, const QSize& decodedFor, const FileStamp& now,
              const QSize& wanted);

}  // namespace platform
