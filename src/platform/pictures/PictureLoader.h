#pragma once
// The picture loader: picks the decoder by the file name's extension.

#include "platform/pictures/Decoded.h"

#include <QSize>
#include <QString>
#include <QStringList>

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
// A picture kept from before of the same unchanged file (same path, size and
// modification time) is reused when it covers maxDisplay.
Picture LoadPicture(const QString& path, const QSize& maxDisplay = QSize());

// Loads the picture for what the request `need` asks (see DecodeRequest: a
// placement, a target size, a region). A picture kept from before (the last
// ones loaded, or decoded ahead) is reused when it covers the need for the
// same unchanged file; otherwise the file is decoded for `ample`, a request at
// least as large (the largest the view can take), so that a larger need
// later does not decode again. `decodedFor`, when given, receives the
// resolved request the returned picture was decoded for.
// With need.sizeOnly, a format that can tell its size from the header gives
// the size alone (no pixels); the others decode for `ample`.
Picture LoadPicture(const QString& path, const pictures::DecodeRequest& need,
                    const pictures::DecodeRequest& ample,
                    pictures::DecodeRequest* decodedFor = nullptr);

// Decodes the pictures in the background for `request` (on two threads at
// most, behind any DecodeInBackground) and keeps them (at most kKeptPictures, the latest first) for
// a later LoadPicture of the same files. Only photographs (JPEG, PNG, BMP) are decoded ahead; a
// picture that fails is simply not kept. A load of a file being decoded ahead waits for that decode
// instead of starting its own.
void DecodeAhead(const QStringList& paths, const pictures::DecodeRequest& request);
// Starts decoding the picture for `request` in the background, before any
// decode ahead still waiting, for a LoadPicture that follows soon (it waits
// for this decode instead of starting its own). False, and nothing started,
// where the format is decoded only on the calling thread (not a
// photograph) or the path is not a file.
bool DecodeInBackground(const QString& path, const pictures::DecodeRequest& request);
// Waits until every decode ahead has ended, those queued to start from the
// event loop included (tests and benchmarks).
void WaitForDecodesAhead();
inline constexpr int kKeptPictures = 3;

// Decodes the picture with the decoder its extension picks, within the
// request's bounds, every time (no reuse). Throws platform::Error.
Picture DecodePicture(const QString& path, const pictures::DecodeRequest& request);

// Drops the pictures kept for reuse (the next load decodes again); waits for
// the decodes ahead to end first.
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

// Whether a picture decoded for the resolved request `decodedFor` from the
// file `decoded` can stand in for one the resolved request `wanted` asks of
// the file `now`: the same unchanged file, and a decode that covers the need.
bool CanReuse(const FileStamp& decoded, const pictures::DecodeRequest& decodedFor,
              const FileStamp& now, const pictures::DecodeRequest& wanted);

}  // namespace platform
