#pragma once
// The file list: the names of the ordinary files of one folder that match its
// masks, sorted without regard to case, one of them selectable. The folder is
// the working folder at the moment the list is created until SetDirectory
// names another; the list reads it once when it is made (when its mask is
// set, else before it is first shown, else once the event loop turns after
// it is polished), and again when asked to refresh.
//
// The folder is read on a thread of its own: a folder on a share that hangs
// never stops the window. A refresh waits for the names a short while, so a
// small folder is listed when Refresh returns; a large or slow one fills the
// list when its names arrive, within kListingBudgetMs of the refresh. A
// reading that takes longer is abandoned (its thread is left to end when the
// system answers) and the list stays as it was until the next refresh.
//
// The lists of a window being made may put their readings off
// (FileListBox::DeferredReadings), so that the start of the program is not
// held by a large folder, nor shares its core with the threads that read it.

#include "platform/files/FileFollower.h"

#include <QListView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QFileSystemWatcher;
class QStringListModel;
class QTimer;

namespace platform {

// True when the name matches one of the ";"-separated masks ("*.txt;*.eti"),
// without regard to case; "*" stands for any run of characters, "?" for one.
bool MatchesMask(const QString& name, const QString& masks);

// The sorted names of the regular, non-hidden files of the folder that match
// the masks. Folders, fifos, sockets, devices and dangling links are left out.
// Names are decoded with DecodeFileName, so each gives back its file's bytes.
QStringList ListFolder(const QString& folder, const QString& masks);

// How a list reads its folder: ListFolder, unless a test stands in for it.
using FolderListing = QStringList (*)(const QString& folder, const QString& masks);
// Sets how every list reads its folder from now on; gives back the one before.
FolderListing ReplaceFolderListing(FolderListing listing);

// How long a refresh waits on the spot, and how long the names may take at all.
constexpr int kListingQuickWaitMs = 200;
constexpr int kListingBudgetMs = 3000;
// While following, the folder is read again this often, whatever the watcher
// says: as often as a followed file is looked at, the one 2 s documented.
constexpr int kFollowPollMs = kFilePollMs;

// The folder and the entry joined by "/", without doubling a trailing one.
QString JoinFolder(const QString& folder, const QString& entry);

class FileListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(QString fileMask READ fileMask WRITE setFileMask)
    Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)

public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Directory() const { return directory_; }
    // Lists that folder from now on (read at once if the list was read
    // before), with no entry selected.
    void SetDirectory(const QString& folder);
    QString fileMask() const { return mask_; }
    void setFileMask(const QString& mask);
    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height);

    // Reads the folder again; the selected entry stays selected if still listed.
    void Refresh();
    // Whether the list follows its folder: a file added, removed or renamed
    // shows without a refresh. Off until set: by default the list is read
    // only when created and when asked to refresh.
    void SetFollowing(bool following);
    bool Following() const { return following_; }

    // The entries' names as DecodeFileName gives them; each is shown as
    // DisplayFileName reads it.
    QStringList Items() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected entry's full path, or the empty string when none is selected.
    QString FileName() const;
    // The full paths of the entries just above and below the selected one
    // (those there are), the ones a user is likely to pick next.
    QStringList NeighbourFileNames() const;

    // While one lives, a list asked to read its folder (its mask set, a
    // refresh) puts the reading off: it starts when the event loop next runs
    // or when the list's window is first shown, whichever comes first, and
    // that show waits for the names as a refresh does. Made around the
    // making of a window, on the interface thread; they may nest.
    class DeferredReadings {
    public:
        DeferredReadings();
        ~DeferredReadings();
        DeferredReadings(const DeferredReadings&) = delete;
        DeferredReadings& operator=(const DeferredReadings&) = delete;
    };

protected:
    bool event(QEvent* event) override;
    // Enter or Space on the current entry loads it, as a click does; the
    // arrow keys only move the selection.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Listing;
    void StartListing();
    // The reading put off while DeferredReadings lived.
    void PutOffReading();
    void AwaitWindowShown();
    void StartReadingPutOff();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Waits for the listing on the spot, at most waitMs; true when it came.
    bool TakeListingWithin(int waitMs);
    void TakeListing(const std::shared_ptr<Listing>& listing);
    void ShowNames(const QStringList& names);
    // A refresh of its own while following, unless a reading is still out.
    void FollowFolder();

    QString directory_;
    QString mask_ = "*.*";
    int itemHeight_ = 13;
    bool read_ = false;
    bool putOff_ = false;            // a reading waits for the loop or the show
    QPointer<QWidget> awaitedShow_;  // the window whose first show takes the names
    QStringListModel* model_;
    std::shared_ptr<Listing> listing_;  // the reading last started, until taken
    bool following_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace platform
