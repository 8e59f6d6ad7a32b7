#pragma once
// The picture loader: picks the decoder by the file name's extension.

#include "platform/core/BoundedWait.h"
#include "platform/pictures/Decoded.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// Loads the picture for the view on a thread of its own, whatever its
// format, and waits for it until `until` (the picture's time budget on the
// wall clock), answering the windows meanwhile where `style` says so.
// Throws platform::Error when it fails, when its time ends first (the load
// is then abandoned: a read that blocks is never waited for again), or at
// once while an earlier load of the same file is still blocked.
LoadedPicture LoadPictureUntil(const QString& path, const ViewRequest& request,
                               WaitClock::time_point until, WaitStyle style);

// A picture being loaded on a thread of its own.
struct PictureJob;
using PictureJobHandle = std::shared_ptr<PictureJob>;
// Starts decoding the picture for `request` on a thread of its own, ahead of
// every decode ahead (those of other files are cancelled; one of the same
// file is waited for), to end by `until`. Throws platform::Error at once
// while an earlier load of the file is still blocked, or when no thread
// can be started.
PictureJobHandle DecodeInBackground(const QString& path, const pictures::DecodeRequest& request,
                                    WaitClock::time_point until);
// Whether the job has ended, its picture (or why not) ready to take.
bool PictureJobEnded(const PictureJobHandle& job);
// The job's picture once it has ended, waiting at most until `until`.
// Throws platform::Error when it failed or did not end in time.
LoadedPicture WaitForPicture(const PictureJobHandle& job, WaitClock::time_point until,
                             WaitStyle style);

// Decodes the pictures in the background for `request` (on two threads at
// most, never while a picture the user asked for is decoding, and within the
// process's memory bound, below) and keeps them (at most kKeptPictures, the
// latest first) for a later LoadPicture of the same files. Only the formats
// the table decodes ahead are; a picture that fails, or that decodes only in
// part (Decoded::complete), is simply not kept. A load of a file being
// decoded ahead waits for that decode instead of starting its own; a load of
// another file cancels the decodes ahead, which were guesses.
//
// Memory: every decode reserves what it may cost (4 bytes for each pixel of
// the whole picture, at most the bound of one decode) before it starts, and
// the kept pictures and the reservations together stay within
// kMaxDecodedBytes: the kept pictures go first, the oldest first, and then a
// decode ahead waits (at most its budget, then it is dropped). A giant (one
// that may cost more than half the bound) is decoded only while no other is.
// A picture whose size shows only once it is decoded (an icon's bitmap
// entry, a metafile without a frame) is decoded as its size is read, within
// its decoder's bounds, and counts from when it is kept.
void DecodeAhead(const QStringList& paths, const pictures::DecodeRequest& request);
// Waits until every decode ahead has ended, those queued to start from the
// event loop included (tests and benchmarks).
void WaitForDecodesAhead();
// The decodes of a whole picture the loader has started (its header reads
// are not counted), for tests that check a picture is decoded once.
int DecodesStarted();
inline constexpr int kKeptPictures = 3;

// Called on the loader's thread with the file's path before each load looks
// at the file: a test's stand-in for a folder whose reads block. Empty: none.
using FileGate = std::function<void(const QString& path)>;
void SetFileGateForTests(FileGate gate);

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
