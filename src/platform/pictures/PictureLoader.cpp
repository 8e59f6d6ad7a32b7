#include "PictureLoader.h"

#include "platform/core/Error.h"
#include "platform/core/FileNames.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/ReadFile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <optional>

namespace platform {

namespace {

using Decoder = pictures::Decoded (*)(const QString&, const pictures::DecodeRequest&);

// The row of the formats' table for the extension (any case); null when
// there is none.
const pictures::PictureFormat* FormatFor(const QString& extension) {
    const QString e = extension.toLower();
    for (const pictures::PictureFormat& format : pictures::kPictureFormats)
        if (e == QLatin1String(format.extension)) return &format;
    return nullptr;
}

// The decoder for the file name's extension; throws when there is none.
Decoder DecoderOf(const QString& path) {
    const pictures::PictureFormat* format = FormatFor(PictureExtension(path));
    if (!format)
        throw Error(QString("Unknown picture file extension (.%1)").arg(PictureExtension(path)));
    return format->decode;
}

// The photographs' decoders run on any thread (each decode has its own
// state); the metafile helper's launcher and the icon reader stay on the
// interface thread.
bool DecodesAhead(const QString& path) {
    const pictures::PictureFormat* format = FormatFor(PictureExtension(path));
    return format && format->decodedAhead;
}

// Asked by the name's bytes, so a name that is not valid UTF-8 is found too.
FileStamp StampOf(const QString& path, const FileFacts& facts) {
    return {AbsoluteFileName(path), facts.size, facts.modifiedMs};
}

// A picture kept for a later load of the same file.
struct Kept {
    FileStamp stamp;
    pictures::DecodeTarget decodedFor;
    pictures::Decoded picture;
};

// What the pictures kept beside the newest may hold together.
constexpr qint64 kMaxKeptBytes = pictures::kMaxDecodedBytes / 2;

qint64 BytesOf(const pictures::Decoded& p) { return p.image.sizeInBytes(); }

// The pictures kept, the latest first, and the files being decoded ahead.
// Shared with the decoding thread, so everything is under the mutex. Never
// destroyed: a decode ahead may still be running while the process ends.
struct Store {
    QMutex mutex;
    QWaitCondition decodeEnded;
    std::deque<Kept> kept;
    QSet<QString> decodingAhead;  // absolute paths
    QThreadPool pool;

    // Two: the picture being composed need not wait for a decode ahead that
    // is running.
    Store() { pool.setMaxThreadCount(2); }

    // The kept picture of this file that covers `need`, moved to the front.
    const Kept* Find(const FileStamp& stamp, const pictures::DecodeRequest& need) {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!CanReuse(it->stamp, it->decodedFor, stamp,
                          pictures::Resolve(need, it->picture.size)))
                continue;
            std::rotate(kept.begin(), it, it + 1);
            return &kept.front();
        }
        return nullptr;
    }
    const Kept* AnyOf(const FileStamp& stamp) const {
        for (const Kept& k : kept)
            if (k.stamp == stamp) return &k;
        return nullptr;
    }

    // Keeps the picture first; older pictures of the same path go, and the
    // oldest ones while there are too many or they hold too much: the newest
    // is always kept.
    void Keep(Kept entry) {
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const Kept& k) { return k.stamp.path == entry.stamp.path; }),
                   kept.end());
        kept.push_front(std::move(entry));
        qint64 bytes = 0;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            bytes += BytesOf(it->picture);
            if (it != kept.begin() &&
                (it - kept.begin() >= kKeptPictures || bytes > kMaxKeptBytes)) {
                kept.erase(it, kept.end());
                break;
            }
        }
    }

    void WaitWhileDecodingAhead(const QString& path, QMutexLocker<QMutex>& lock) {
        while (decodingAhead.contains(path)) decodeEnded.wait(lock.mutex());
    }
};

Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

}  // namespace

QString PictureExtension(const QString& path) {
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool IsPictureFileName(const QString& path) { return FormatFor(PictureExtension(path)) != nullptr; }

bool CanReuse(const FileStamp& decoded, const pictures::DecodeTarget& decodedFor,
              const FileStamp& now, const pictures::DecodeTarget& wanted) {
    return decoded.size >= 0 && decoded == now && pictures::Covers(decodedFor, wanted);
}

void ForgetLoadedPictures() {
    WaitForDecodesAhead();
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    store.kept.clear();
}

void WaitForDecodesAhead() {
    // Decodes ahead queued to start from the event loop start now.
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    TheStore().pool.waitForDone();
}

pictures::Decoded LoadPicture(const QString& path, const QSize& maxDisplay) {
    pictures::DecodeRequest request;
    request.maxDisplay = maxDisplay;
    return LoadPicture(path, ViewRequest{request, request}).picture;
}

LoadedPicture LoadPicture(const QString& path, const ViewRequest& request) {
    const Decoder decode = DecoderOf(path);
    const FileFacts facts = pictures::PictureFileFacts(path);
    if (!facts.isFile) throw Error(QString("Cannot open file \"%1\"").arg(path));
    const FileStamp stamp = StampOf(path, facts);

    Store& store = TheStore();
    {
        QMutexLocker lock(&store.mutex);
        store.WaitWhileDecodingAhead(stamp.path, lock);
        if (const Kept* k = store.Find(stamp, request.shows)) return {k->picture, k->decodedFor};
        // Its size is known already: the decode that covers what shows follows.
        if (request.shows.sizeOnly)
            if (const Kept* k = store.AnyOf(stamp))
                return {pictures::Decoded{QImage(), k->picture.size, {}}, std::nullopt};
    }
    pictures::DecodeRequest largest = request.largest;
    largest.sizeOnly = request.shows.sizeOnly;
    pictures::Decoded picture = decode(path, largest);
    if (picture.isNull()) return {picture, std::nullopt};  // its size alone
    const pictures::DecodeTarget decodedFor = pictures::Resolve(request.largest, picture.size);
    QMutexLocker lock(&store.mutex);
    store.Keep({stamp, decodedFor, picture});
    return {picture, decodedFor};
}

namespace {

// Starts decoding the file on the loader's threads unless it is kept for
// the request already or being decoded; false where its format is decoded
// only on the interface thread, or it is not a file.
bool StartDecode(const QString& path, const pictures::DecodeRequest& request, int priority) {
    if (!DecodesAhead(path)) return false;
    const FileFacts facts = pictures::PictureFileFacts(path);
    if (!facts.isFile) return false;
    const FileStamp stamp = StampOf(path, facts);
    Store& store = TheStore();
    {
        QMutexLocker lock(&store.mutex);
        if (store.decodingAhead.contains(stamp.path) || store.Find(stamp, request)) return true;
        store.decodingAhead.insert(stamp.path);
    }
    const Decoder decode = DecoderOf(path);
    store.pool.start(
        [&store, decode, path, stamp, request] {
            std::optional<Kept> done;
            try {
                pictures::Decoded picture = decode(path, request);
                if (!picture.isNull())
                    done = {stamp, pictures::Resolve(request, picture.size), std::move(picture)};
            } catch (...) {
                // Not kept: the load that needs it decodes it and says why.
            }
            QMutexLocker lock(&store.mutex);
            if (done) store.Keep(std::move(*done));
            store.decodingAhead.remove(stamp.path);
            store.decodeEnded.wakeAll();
        },
        priority);
    return true;
}

}  // namespace

void DecodeAhead(const QStringList& paths, const pictures::DecodeRequest& request) {
    for (const QString& path : paths) StartDecode(path, request, 0);
}

bool DecodeInBackground(const QString& path, const pictures::DecodeRequest& request) {
    return StartDecode(path, request, 1);
}

pictures::Decoded DecodePicture(const QString& path, const pictures::DecodeRequest& request) {
    return DecoderOf(path)(path, request);
}

}  // namespace platform
