#pragma once
// Follows a few files and tells when one of them is there with new content:
// rewritten in place, replaced by a rename, or created again after it was
// removed. A file that goes away is not a change: what it gave stays.
//
// The system's change notification (inotify, through Qt) answers at once
// where the filesystem delivers it; it watches each file and its folder,
// since a rename or a removal takes the file's own watch with it. The files
// are also looked at every kFilePollMs, whatever the notification says:
// network and FUSE folders never notify a change made by another machine
// or under the mount. A look runs on a thread of its own, so that a folder
// that hangs never stops the window; there is one look at a time.

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace platform {

// What tells one version of a file from another without reading it.
struct FileMark {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // since the epoch
    qint64 changedNs = 0;   // its status: a rewrite that sets the old time back
    quint64 device = 0;
    quint64 inode = 0;  // a replacement by rename is another file
    bool operator==(const FileMark& o) const {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs && device == o.device && inode == o.inode;
    }
    bool operator!=(const FileMark& o) const { return !(*this == o); }
};

// The file's mark, asked by the name's bytes (links followed).
FileMark MarkOf(const QString& path);

// A followed file is looked at this often, whatever the notification says.
constexpr int kFilePollMs = 2000;

class FileFollower : public QObject {
    Q_OBJECT

public:
    explicit FileFollower(QObject* parent = nullptr);
    ~FileFollower() override;
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

    // Follows these files from now on (the ones before no longer), each
    // from the content it has now: looked at on the spot, unless its folder
    // is slow to answer (then in the background, right away).
    void Follow(const QStringList& paths);
    // Follows nothing.
    void Stop();
    QStringList Files() const { return files_; }
    // Whether the files were looked at since Follow: the marks they are
    // followed from are taken.
    bool Looked() const { return !first_; }
    // How often the files are looked at: kFilePollMs unless a test says.
    void SetPollIntervalMs(int ms);
    // Stops following when the window is hidden (closed).
    void StopWhenHidden(QWidget* window);
    // The file counts as unseen: the next look reports it if it is there,
    // changed or not (a picture that was half written when it was read).
    void LookAgainAt(const QString& path);
    // Whether the system's notification is asked for besides the polling;
    // on unless switched off (tests that see the polling alone).
    void SetNotified(bool notified);

signals:
    void fileChanged(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Link;
    using Marks = std::map<QString, FileMark>;
    static Marks MarksOf(const QStringList& files);
    // Looks at the files on a thread of its own, unless a look is out: then
    // one more follows it.
    void Look();
    void Seen(int generation, const Marks& marks);
    // Watches the files the look found, and their folders.
    void Watch(const Marks& marks);

    QStringList files_;
    Marks last_;          // each file's mark when last seen there
    int generation_ = 0;  // counts the Follow calls, to drop a look at older files
    bool looking_ = false;
    bool lookAgain_ = false;
    bool first_ = true;  // the first look only takes the marks
    bool notified_ = true;
    std::shared_ptr<Link> link_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* poll_;
};

}  // namespace platform
