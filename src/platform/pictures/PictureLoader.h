#pragma once
// The picture loader: picks the decoder by the file name's extension.

#include "platform/pictures/Decoded.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The text after the last "." of the file name, without the dot.
QString PictureExtension(const QString& path);
// Whether the file name's extension is one a decoder is chosen for.
bool IsPictureFileName(const QString& path);

// Loads the whole picture, no larger than maxDisplay in device pixels
// (empty: at its own size). Throws platform::Error. A picture kept from
// before of the same unchanged file (same path, size and modification time)
// is reused when it covers maxDisplay.
pictures::Decoded LoadPicture(const QString& path, const QSize& maxDisplay = QSize());

// What a view that may grow asks for: the picture as it shows now, and as
// it would show at the largest size the view can take on its screen. A
// decode is made for the largest, so that growing later does not decode
// again. With shows.sizeOnly, a format that can tell its size from the
// header gives the size alone (no pixels); the others decode for largest.
struct ViewRequest {
    pictures::DecodeRequest shows;
    pictures::DecodeRequest largest;
};

// A picture loaded for a view, and what it was decoded for (nothing when
// only its size was read).
struct LoadedPicture {
    pictures::Decoded picture;
    std::optional<pictures::DecodeTarget> decodedFor;
};

// Loads the picture for the view. A picture kept from before (the last ones
// loaded, or decoded ahead) is reused when it covers what shows, for the
// same unchanged file; otherwise the file is decoded for request.largest.
// Throws platform::Error.
LoadedPicture LoadPicture(const QString& path, const ViewRequest& request);

// Decodes the pictures in the background for `request` (on two threads at
// most, behind any DecodeInBackground) and keeps them (at most kKeptPictures, the latest first) for
// a later LoadPicture of the same files. Only the formats the table decodes ahead are; a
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
pictures::Decoded DecodePicture(const QString& path, const pictures::DecodeRequest& request);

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

// Whether a picture decoded for `decodedFor` from the file `decoded` can
// stand in for one `wanted` of the file `now`: the same unchanged file, and
// a decode that covers what is wanted.
bool CanReuse(const FileStamp& decoded, const pictures::DecodeTarget& decodedFor,
              const FileStamp& now, const pictures::DecodeTarget& wanted);

}  // namespace platform
