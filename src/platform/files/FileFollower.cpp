#include "FileFollower.h"

#include "platform/core/BoundedWait.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCodec.h"

#include <QEvent>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

FileMark MarkOf(const QString& path) {
    struct stat info {};
    FileMark mark;
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &info) != 0) return mark;
    mark.exists = true;
    mark.size = info.st_size;
    mark.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    mark.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    mark.device = quint64(info.st_dev);
    mark.inode = quint64(info.st_ino);
    return mark;
}

// What a look's thread and the follower share: the thread hands its marks
// over only while the follower lives.
struct FileFollower::Link {
    std::mutex mutex;
    FileFollower* follower = nullptr;
};

namespace {

// How long Follow waits for the files' marks before it looks in the background.
constexpr int kFirstLookMs = 250;

}  // namespace

FileFollower::Marks FileFollower::MarksOf(const QStringList& files) {
    Marks marks;
    for (const QString& file : files) marks[file] = MarkOf(file);
    return marks;
}

FileFollower::FileFollower(QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>()), poll_(new QTimer(this)) {
    link_->follower = this;
    poll_->setInterval(kFilePollMs);
    connect(poll_, &QTimer::timeout, this, &FileFollower::Look);
}

FileFollower::~FileFollower() {
    const std::lock_guard<std::mutex> lock(link_->mutex);
    link_->follower = nullptr;
}

void FileFollower::Follow(const QStringList& paths) {
    Stop();
    for (const QString& path : paths)
        if (!path.isEmpty() && !files_.contains(path)) files_ << path;
    if (files_.isEmpty()) return;
    poll_->start();
    // Taken on the spot where the files answer at once (they were just read
    // for the composition): a change right after Follow is then told. A
    // folder slower than that is looked at in the background.
    const QStringList files = files_;
    const std::optional<Marks> now = WaitAtMost<Marks>(std::chrono::milliseconds(kFirstLookMs),
                                                       [files] { return MarksOf(files); });
    if (!now) return Look();
    last_ = *now;
    first_ = false;
    Watch(*now);
}

void FileFollower::Stop() {
    ++generation_;
    files_.clear();
    last_.clear();
    first_ = true;
    lookAgain_ = false;
    poll_->stop();
    delete std::exchange(watcher_, nullptr);
}

void FileFollower::StopWhenHidden(QWidget* window) { window->installEventFilter(this); }

bool FileFollower::eventFilter(QObject* watched, QEvent* event) {
    // Minimised, the window hides by the window system's doing and comes
    // back as it was: only a hide of the program's own ends the following.
    if (event->type() == QEvent::Hide && !event->spontaneous()) Stop();
    return QObject::eventFilter(watched, event);
}

void FileFollower::SetPollIntervalMs(int ms) { poll_->setInterval(ms); }

void FileFollower::LookAgainAt(const QString& path) { last_.erase(path); }

void FileFollower::SetNotified(bool notified) {
    notified_ = notified;
    delete std::exchange(watcher_, nullptr);
    Watch(last_);
}

void FileFollower::Watch(const Marks& marks) {
    if (!notified_ || files_.isEmpty()) return;
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileFollower::Look);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileFollower::Look);
    }
    // Only what the look found there (Qt warns of a path that is not): a
    // file replaced or removed lost its watch and is asked for again; its
    // folder's watch stays and tells when it comes back.
    const QStringList watched = watcher_->files() + watcher_->directories();
    for (const auto& [file, mark] : marks) {
        if (!mark.exists) continue;
        // A name Qt cannot give the system is polled only.
        for (const QString& path : {file, AbsoluteFolderOf(file)})
            if (QtCanName(path) && !watched.contains(path)) watcher_->addPath(path);
    }
}

void FileFollower::Look() {
    if (files_.isEmpty()) return;
    if (looking_) {
        lookAgain_ = true;
        return;
    }
    looking_ = true;
    const int generation = generation_;
    const QStringList files = files_;
    const std::shared_ptr<Link> link = link_;
    try {
        std::thread([link, files, generation] {
            const Marks marks = MarksOf(files);
            const std::lock_guard<std::mutex> lock(link->mutex);
            if (FileFollower* follower = link->follower)
                QMetaObject::invokeMethod(
                    follower, [follower, generation, marks] { follower->Seen(generation, marks); },
                    Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        looking_ = false;  // no thread now: the next poll tries again
    }
}

void FileFollower::Seen(int generation, const Marks& marks) {
    looking_ = false;
    if (generation == generation_) {
        QStringList changed;
        for (const auto& [file, mark] : marks) {
            if (!mark.exists) continue;  // gone: what it gave stays
            const auto last = last_.find(file);
            if (!first_ && (last == last_.end() || last->second != mark)) changed << file;
            last_[file] = mark;
        }
        first_ = false;
        Watch(marks);
        // A receiver may follow other files: the rest is then not theirs.
        for (const QString& file : changed)
            if (generation == generation_) emit fileChanged(file);
    }
    if (std::exchange(lookAgain_, false)) Look();
}

}  // namespace platform
