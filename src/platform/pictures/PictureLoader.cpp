#include "PictureLoader.h"

#include "platform/core/Error.h"
#include "platform/core/FileNames.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/ReadFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include <malloc.h>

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

// Every decoder runs on any thread (each decode has its own state); the
// loader guesses only at the formats the table decodes ahead.
bool DecodesAhead(const QString& path) {
    const pictures::PictureFormat* format = FormatFor(PictureExtension(path));
    return format && format->decodedAhead;
}

// Asked by the name's bytes, so a name that is not valid UTF-8 is found too.
FileStamp StampOf(const QString& path, const FileFacts& facts) {
    return {AbsoluteFileName(path), facts.size, facts.modifiedMs};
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

namespace {

// A picture kept for a later load of the same file.
struct Kept {
    FileStamp stamp;
    pictures::DecodeTarget decodedFor;
    pictures::Decoded picture;
};

// What the pictures kept beside the newest may hold together.
constexpr qint64 kMaxKeptBytes = pictures::kMaxDecodedBytes / 2;
// A decode that may cost more than this is a giant: one at a time.
constexpr qint64 kGiantBytes = pictures::kMaxDecodedBytes / 2;

qint64 BytesOf(const pictures::Decoded& p) { return p.image.sizeInBytes(); }

// What a decode of a whole picture of `size` may cost, reserved before it
// starts: its pixels at full size (an interlaced PNG, a progressive JPEG's
// coefficients, a rotated copy), at most the bound of one decode.
qint64 CostOf(QSize size, const pictures::DecodeRequest& request) {
    const qint64 pixels = qint64(std::max(0, size.width())) * std::max(0, size.height());
    return std::min(std::max<qint64>(pixels * 4, 1), request.maxBytes);
}

// A decode running or waiting to run, as the memory bound counts it.
struct Running {
    QString path;
    bool ahead = false;
    qint64 bytes = 0;  // reserved; 0 until admitted
    std::shared_ptr<std::atomic<bool>> cancel;
};

std::atomic<int> decodesStarted{0};

// Set by tests before any load runs, so read without a lock.
FileGate& TheFileGate() {
    static auto* gate = new FileGate;
    return *gate;
}
void PassGate(const QString& path) {
    if (TheFileGate()) TheFileGate()(path);
}

// The pictures kept, the latest first, the files being decoded ahead and the
// decodes running. Shared with the decoding threads, so everything is under
// the mutex. Never destroyed: a decode may still be running while the
// process ends.
struct Store {
    QMutex mutex;
    QWaitCondition decodeEnded;
    std::deque<Kept> kept;
    QSet<QString> decodingAhead;  // absolute paths
    // What stops each decode ahead, queued or running, by absolute path.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> guesses;
    // Absolute paths: the files a load is decoding, and those whose load was
    // given up by its view while it still ran (a read that blocks).
    QSet<QString> busy;
    QSet<QString> abandoned;
    std::vector<std::shared_ptr<Running>> running;
    // Copies of the pictures handed to views: while a view still holds one
    // (the copy here is not alone), its pixels count against the bound
    // whether it is kept or not.
    std::vector<QImage> handedOut;
    int wantedRunning = 0;
    QThreadPool pool;

    // Two: a guess that waits for memory does not hold up the other.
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
    // is always kept. A picture that decoded only in part is not kept: its
    // file may still be being written, and on a filesystem whose times are
    // coarse the rest may come without a new modification time.
    void Keep(Kept entry) {
        if (!entry.picture.complete) return;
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

    // The pixels held by the kept pictures and by the views, each once.
    qint64 HeldBytes(bool withViews) {
        handedOut.erase(std::remove_if(handedOut.begin(), handedOut.end(),
                                       [](const QImage& i) { return i.isDetached(); }),
                        handedOut.end());
        QSet<qint64> seen;
        qint64 bytes = 0;
        auto count = [&](const QImage& image) {
            if (!image.isNull() && !seen.contains(image.cacheKey())) {
                seen.insert(image.cacheKey());
                bytes += image.sizeInBytes();
            }
        };
        for (const Kept& k : kept) count(k.picture.image);
        if (withViews)
            for (const QImage& image : handedOut) count(image);
        return bytes;
    }
    void HandOut(const QImage& image) {
        if (!image.isNull()) handedOut.push_back(image);
    }
    qint64 ReservedBytes() const {
        qint64 bytes = 0;
        for (const auto& r : running) bytes += r->bytes;
        return bytes;
    }
    bool GiantRunning() const {
        return std::any_of(running.begin(), running.end(),
                           [](const auto& r) { return r->bytes > kGiantBytes; });
    }

    // Whether `bytes` more fit in the bound, once the kept pictures that
    // stand in the way are dropped, the oldest first.
    // A picture asked for counts the kept pictures alone: the view that
    // asks lets go of its own first.
    bool MakeRoom(qint64 bytes, bool ahead) {
        if (bytes > kGiantBytes && GiantRunning()) return false;
        const qint64 reserved = ReservedBytes();
        while (!kept.empty() && HeldBytes(ahead) + reserved + bytes > pictures::kMaxDecodedBytes)
            kept.pop_back();
        return HeldBytes(ahead) + reserved + bytes <= pictures::kMaxDecodedBytes;
    }

    // Cancels the decodes ahead of other files than `path`: the user asked
    // for a picture, and guesses must not make it wait.
    void CancelGuessesBut(const QString& path) {
        for (auto it = guesses.cbegin(); it != guesses.cend(); ++it)
            if (it.key() != path) it.value()->store(true);
    }

    // Reserves `bytes` for the decode once they fit, waiting for other
    // decodes to end until `until`; false when they do not fit in time, or
    // when the decode was cancelled meanwhile.
    bool Admit(const std::shared_ptr<Running>& decode, qint64 bytes, QDeadlineTimer until,
               QMutexLocker<QMutex>& lock) {
        for (;;) {
            if (decode->cancel->load()) return false;
            if ((!decode->ahead || wantedRunning == 0) && MakeRoom(bytes, decode->ahead)) break;
            if (!decodeEnded.wait(lock.mutex(), until)) return false;
        }
        decode->bytes = bytes;
        running.push_back(decode);
        if (!decode->ahead) ++wantedRunning;
        return true;
    }
    void Release(const std::shared_ptr<Running>& decode) {
        const auto it = std::find(running.begin(), running.end(), decode);
        if (it == running.end()) return;
        running.erase(it);
        if (!decode->ahead) --wantedRunning;
        decodeEnded.wakeAll();
    }

    // Waits while a decode ahead of the file runs; false when it still runs
    // at `until`.
    bool WaitWhileDecodingAhead(const QString& path, QDeadlineTimer until,
                                QMutexLocker<QMutex>& lock) {
        while (decodingAhead.contains(path))
            if (!decodeEnded.wait(lock.mutex(), until)) return false;
        return true;
    }
};

Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

// The time left until `until`, in whole milliseconds (at least one).
QDeadlineTimer TimerFor(WaitClock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - WaitClock::now());
    return QDeadlineTimer(std::max<qint64>(1, left.count()));
}

[[noreturn]] void FailOutOfTime(const QString& path) {
    throw Error(QString("The picture %1 did not load within its time").arg(path));
}

// Decodes the whole picture for `request` within the memory bound: its size
// from the header first, then the decode once its cost fits (until the
// request's budget ends). Throws platform::Error; a decode ahead that was
// cancelled or did not fit ends with a null picture.
pictures::Decoded DecodeWithinBound(const QString& path, const pictures::DecodeRequest& request,
                                    bool ahead) {
    const Decoder decode = DecoderOf(path);
    pictures::DecodeRequest header = request;
    header.sizeOnly = true;
    pictures::Decoded told = decode(path, header);
    // A format that tells its size only by decoding (an icon's bitmap, a
    // metafile without a frame) has been decoded for the request already,
    // within its decoder's own bounds: it is not decoded again.
    if (!told.IsNull()) {
        ++decodesStarted;
        if (request.cancel && request.cancel->load()) return {};
        return told;
    }
    const QSize size = told.size;
    auto self = std::make_shared<Running>();
    self->path = AbsoluteFileName(path);
    self->ahead = ahead;
    self->cancel = request.cancel ? request.cancel : std::make_shared<std::atomic<bool>>(false);
    Store& store = TheStore();
    {
        QMutexLocker lock(&store.mutex);
        if (!ahead) store.CancelGuessesBut(self->path);
        if (!store.Admit(self, CostOf(size, request), QDeadlineTimer(request.budgetMs), lock)) {
            if (ahead) return {};
            FailOutOfTime(path);
        }
    }
    struct Releaser {
        Store& store;
        std::shared_ptr<Running> decode;
        ~Releaser() {
            // A giant's rows were freed in its thread's heap, which keeps
            // them unless told: the next giant, on another thread, would
            // add its own.
            if (decode->bytes > kGiantBytes) malloc_trim(0);
            QMutexLocker lock(&store.mutex);
            store.Release(decode);
        }
    } releaser{store, self};
    ++decodesStarted;
    pictures::DecodeRequest admitted = request;
    admitted.cancel = self->cancel;
    pictures::Decoded picture = decode(path, admitted);
    // A cancelled decode may have stopped part way: it is not the picture.
    if (self->cancel->load()) return {};
    return picture;
}

// A file marked as being decoded by a load while it lives.
class BusyFile {
public:
    BusyFile(Store& store, QString path) : store_(store), path_(std::move(path)) {
        store_.busy.insert(path_);  // under the store's lock, held by the caller
    }
    ~BusyFile() {
        QMutexLocker lock(&store_.mutex);
        store_.busy.remove(path_);
        store_.decodeEnded.wakeAll();
    }
    BusyFile(const BusyFile&) = delete;
    BusyFile& operator=(const BusyFile&) = delete;

private:
    Store& store_;
    QString path_;
};

// Loads the picture for the view on the calling thread, until `until`.
LoadedPicture LoadNow(const QString& path, const ViewRequest& request, QDeadlineTimer until) {
    DecoderOf(path);
    PassGate(path);
    const FileFacts facts = pictures::PictureFileFacts(path);
    if (!facts.isFile) throw Error(QString("Cannot open file \"%1\"").arg(path));
    const FileStamp stamp = StampOf(path, facts);

    Store& store = TheStore();
    std::optional<BusyFile> busy;
    {
        QMutexLocker lock(&store.mutex);
        // One decode of a file at a time: a second load of it (a double
        // click) takes what the first one keeps.
        while (store.decodingAhead.contains(stamp.path) || store.busy.contains(stamp.path))
            if (!store.decodeEnded.wait(lock.mutex(), until)) FailOutOfTime(path);
        if (const Kept* k = store.Find(stamp, request.shows)) {
            store.HandOut(k->picture.image);
            return {k->picture, k->decodedFor};
        }
        // Its size is known already: the decode that covers what shows follows.
        if (request.shows.sizeOnly)
            if (const Kept* k = store.AnyOf(stamp))
                return {pictures::Decoded{QImage(), k->picture.size, {}}, std::nullopt};
        busy.emplace(store, stamp.path);
    }
    pictures::DecodeRequest largest = request.largest;
    largest.budgetMs = int(std::max<qint64>(1, until.remainingTime()));
    if (request.shows.sizeOnly) {
        largest.sizeOnly = true;
        pictures::Decoded picture = DecoderOf(path)(path, largest);
        if (picture.IsNull()) return {picture, std::nullopt};  // its size alone
        ++decodesStarted;  // a format that tells its size only by decoding
        const pictures::DecodeTarget decodedFor = pictures::Resolve(request.largest, picture.size);
        QMutexLocker lock(&store.mutex);
        store.Keep({stamp, decodedFor, picture});
        store.HandOut(picture.image);
        return {picture, decodedFor};
    }
    pictures::Decoded picture = DecodeWithinBound(path, largest, false);
    if (picture.IsNull()) FailOutOfTime(path);
    const pictures::DecodeTarget decodedFor = pictures::Resolve(request.largest, picture.size);
    QMutexLocker lock(&store.mutex);
    store.Keep({stamp, decodedFor, picture});
    store.HandOut(picture.image);
    return {picture, decodedFor};
}

// What a load on a thread of its own hands back: the picture, or why not.
struct LoadOutcome {
    std::optional<LoadedPicture> loaded;
    QString error;
};

}  // namespace

struct PictureJob {
    QString path;
    QString key;         // its absolute path
    bool ended = false;  // under the store's lock
    std::shared_ptr<WorkResult<LoadOutcome>> result = std::make_shared<WorkResult<LoadOutcome>>();
};

namespace {

// Starts loading the picture on a thread of its own, to end by `until`.
// Throws at once while an earlier load of the file has not ended.
PictureJobHandle StartLoad(const QString& path, const ViewRequest& request,
                           WaitClock::time_point until) {
    DecoderOf(path);
    const QString key = AbsoluteFileName(path);
    Store& store = TheStore();
    {
        QMutexLocker lock(&store.mutex);
        if (store.abandoned.contains(key))
            throw Error(QString("The picture %1 is still being read").arg(path));
        store.CancelGuessesBut(key);
    }
    auto job = std::make_shared<PictureJob>();
    job->path = path;
    job->key = key;
    std::function<LoadOutcome()> work = [path, request, until, key, job, &store] {
        LoadOutcome outcome;
        try {
            outcome.loaded = LoadNow(path, request, TimerFor(until));
        } catch (const Error& e) {
            outcome.error = e.Message();
        } catch (...) {
            outcome.error = QString("The picture %1 could not be decoded").arg(path);
        }
        QMutexLocker lock(&store.mutex);
        job->ended = true;
        store.abandoned.remove(key);
        return outcome;
    };
    if (!StartWork(job->result, std::move(work)))
        throw Error(QString("No thread to read the picture %1").arg(path));
    return job;
}

}  // namespace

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

int DecodesStarted() { return decodesStarted.load(); }

void SetFileGateForTests(FileGate gate) { TheFileGate() = std::move(gate); }

pictures::Decoded LoadPicture(const QString& path, const QSize& maxDisplay) {
    pictures::DecodeRequest request;
    request.maxDisplay = maxDisplay;
    return LoadPicture(path, ViewRequest{request, request}).picture;
}

LoadedPicture LoadPicture(const QString& path, const ViewRequest& request) {
    {
        Store& store = TheStore();
        QMutexLocker lock(&store.mutex);
        store.CancelGuessesBut(AbsoluteFileName(path));
    }
    return LoadNow(path, request, QDeadlineTimer(request.largest.budgetMs));
}

LoadedPicture LoadPictureUntil(const QString& path, const ViewRequest& request,
                               WaitClock::time_point until, WaitStyle style) {
    return WaitForPicture(StartLoad(path, request, until), until, style);
}

PictureJobHandle DecodeInBackground(const QString& path, const pictures::DecodeRequest& request,
                                    WaitClock::time_point until) {
    return StartLoad(path, ViewRequest{request, request}, until);
}

bool PictureJobEnded(const PictureJobHandle& job) { return job->result->Over(); }

LoadedPicture WaitForPicture(const PictureJobHandle& job, WaitClock::time_point until,
                             WaitStyle style) {
    if (!job->result->WaitUntil(until, style)) {
        // Given up: until it ends, the next load of the file fails at once.
        Store& store = TheStore();
        QMutexLocker lock(&store.mutex);
        if (!job->ended) store.abandoned.insert(job->key);
        FailOutOfTime(job->path);
    }
    const std::lock_guard<std::mutex> lock(job->result->mutex);
    const std::optional<LoadOutcome>& outcome = job->result->value;
    if (!outcome) FailOutOfTime(job->path);
    if (!outcome->loaded) throw Error(outcome->error);
    return *outcome->loaded;
}

namespace {

// Decodes the file ahead on the loader's threads unless it is kept for the
// request already or being decoded; its file is looked at there, since the
// folder may hang.
void StartDecodeAhead(const QString& path, const pictures::DecodeRequest& request) {
    if (!DecodesAhead(path)) return;
    const QString key = AbsoluteFileName(path);
    pictures::DecodeRequest guess = request;
    guess.cancel = std::make_shared<std::atomic<bool>>(false);
    Store& store = TheStore();
    {
        QMutexLocker lock(&store.mutex);
        if (store.decodingAhead.contains(key) || store.busy.contains(key) ||
            store.abandoned.contains(key))
            return;
        store.decodingAhead.insert(key);
        store.guesses.insert(key, guess.cancel);
    }
    store.pool.start([&store, path, key, request = guess] {
        std::optional<Kept> done;
        try {
            PassGate(path);
            const FileFacts facts = pictures::PictureFileFacts(path);
            const FileStamp stamp = StampOf(path, facts);
            bool kept = !facts.isFile;
            {
                QMutexLocker lock(&store.mutex);
                kept = kept || store.Find(stamp, request);
            }
            pictures::Decoded picture;
            if (!kept && !request.cancel->load()) picture = DecodeWithinBound(path, request, true);
            if (!picture.IsNull())
                done = {stamp, pictures::Resolve(request, picture.size), std::move(picture)};
        } catch (...) {
            // Not kept: the load that needs it decodes it and says why.
        }
        QMutexLocker lock(&store.mutex);
        if (done && !request.cancel->load()) store.Keep(std::move(*done));
        store.decodingAhead.remove(key);
        store.guesses.remove(key);
        store.decodeEnded.wakeAll();
    });
}

}  // namespace

void DecodeAhead(const QStringList& paths, const pictures::DecodeRequest& request) {
    for (const QString& path : paths) StartDecodeAhead(path, request);
}

pictures::Decoded DecodePicture(const QString& path, const pictures::DecodeRequest& request) {
    return DecoderOf(path)(path, request);
}

}  // namespace platform
